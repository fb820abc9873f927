/*
 * Runs MpvHandle against a real mpv core that plays nothing. A test sends a script-message through
 * the handle; mpv's wakeup queues a drain, and the drain passes the waiting events to the handler
 * given at construction, which records or counts them. So no message reaches the handler until the
 * Qt event loop runs or Drain is called. Several tests vary what happens between the queuing and
 * the delivery: a direct drain, the handle's destruction, or a move to another thread.
 */
#include "platform/media/mpv_handle.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <mpv/client.h>

#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

#include "support/temp_drive.h"

using velmora::MediaOutputs;
using velmora::MpvHandle;
using velmora::MpvOption;
using namespace velmora::test;

namespace {

static_assert(!std::is_copy_constructible_v<MpvHandle>);
static_assert(!std::is_copy_assignable_v<MpvHandle>);

MediaOutputs NullOutputs() {
    MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    return o;
}

// With "idle" on, mpv stays up without a file to play, so it is there to take the script messages.
const std::vector<MpvOption> kQuiet = {
    {"config", "no"}, {"terminal", "no"}, {"idle", "yes"}, {"vo", "null"}};

// The client messages that reached the handler, and on which thread.
struct Seen {
    QStringList words;
    QList<QThread*> threads;
};

// The handler keeps a reference to seen, so a test declares its Seen before the handle and the
// handle goes first.
MpvHandle::EventHandler Record(Seen& seen) {
    return [&seen](const mpv_event& ev) {
        if (ev.event_id != MPV_EVENT_CLIENT_MESSAGE) return;
        const auto* m = static_cast<const mpv_event_client_message*>(ev.data);
        // script-message drops its own name: args[0] is already the word that was sent. A message
        // without arguments is recorded as an empty word, so words and threads stay the same
        // length.
        seen.words << (m->num_args > 0 ? QString::fromUtf8(m->args[0]) : QString());
        seen.threads << QThread::currentThread();
    };
}

// A client message to every handle of the player, this one included; mpv
// has queued it, and woken this handle, by the time this returns.
void Message(const MpvHandle& h, const char* word) {
    const char* args[] = {"script-message", word, nullptr};
    ASSERT_GE(mpv_command(h.get(), args), 0);
}

QString Property(const MpvHandle& h, const char* name) {
    // mpv allocates the string, so it is copied before mpv_free; a property that cannot be read
    // gives null, which mpv_free accepts.
    char* value = mpv_get_property_string(h.get(), name);
    const QString text = value ? QString::fromUtf8(value) : QString();
    mpv_free(value);
    return text;
}

TEST(MpvHandleTest, StartsWithTheOptionsAndTheOutputs) {
    TempDrive drive;
    MediaOutputs o = NullOutputs();
    o.audio = QStringLiteral("pcm");
    o.audioFile = drive.Path("out.wav");
    MpvHandle h({{"config", "no"}, {"idle", "yes"}, {"volume", "37"}}, o, {});
    ASSERT_TRUE(h.IsReady());
    EXPECT_TRUE(bool(h));
    ASSERT_NE(h.get(), nullptr);
    // Compared as a number, since mpv writes a volume out with decimals.
    EXPECT_EQ(Property(h, "volume").toDouble(), 37.0);
    EXPECT_EQ(Property(h, "options/ao"), QStringLiteral("pcm"));
    EXPECT_EQ(Property(h, "options/ao-pcm-file"), o.audioFile);
    // Started: it answers commands.
    Message(h, "started");
}

TEST(MpvHandleTest, NotReadyWhenMpvRefusesAnOption) {
    // Two ways to be refused: a name mpv does not know, and a known name with a value it does not
    // take.
    for (const MpvOption& bad : {MpvOption{"no-such-option", "1"}, MpvOption{"idle", "maybe"}}) {
        Seen seen;
        MpvHandle h({{"config", "no"}, bad}, NullOutputs(), Record(seen));
        EXPECT_FALSE(h.IsReady()) << bad.name;
        EXPECT_FALSE(bool(h));
        EXPECT_EQ(h.get(), nullptr);
        // Without an mpv behind it, a drain must still return quietly and call no handler.
        h.Drain();
        QCoreApplication::processEvents();
        EXPECT_TRUE(seen.words.isEmpty());
    }
}

TEST(MpvHandleTest, EventsWaitForTheEventLoopThenArriveOnceInOrder) {
    Seen seen;
    MpvHandle h(kQuiet, NullOutputs(), Record(seen));
    Message(h, "one");
    Message(h, "two");
    Message(h, "three");
    // mpv's wakeup has come and gone: it only queued the drain.
    EXPECT_TRUE(seen.words.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.words.size() >= 3; }, 5000));
    // One more pass of the loop, so that a message delivered twice would show up as a fourth word.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.words, QStringList({"one", "two", "three"}));
    for (QThread* t : seen.threads)
        EXPECT_EQ(t, QThread::currentThread());
}

TEST(MpvHandleTest, TheDrainIsQueuedOnTheHandleItself) {
    Seen seen;
    MpvHandle h(kQuiet, NullOutputs(), Record(seen));
    // Clears what the start itself queued, so that the deliveries below come from the messages
    // alone.
    QCoreApplication::processEvents();
    Message(h, "one");
    Message(h, "two");
    // Delivering only what was posted to the handle runs the drain, which
    // takes every waiting event.
    QCoreApplication::sendPostedEvents(&h, QEvent::MetaCall);
    EXPECT_EQ(seen.words, QStringList({"one", "two"}));
    // A finished drain must leave the handle able to queue another; otherwise this third word
    // would stay in mpv's queue.
    Message(h, "three");
    QCoreApplication::sendPostedEvents(&h, QEvent::MetaCall);
    EXPECT_EQ(seen.words, QStringList({"one", "two", "three"}));
}

TEST(MpvHandleTest, DrainCalledDirectlyDeliversWhatIsWaitingAtOnce) {
    Seen seen;
    MpvHandle h(kQuiet, NullOutputs(), Record(seen));
    Message(h, "now");
    h.Drain();
    EXPECT_EQ(seen.words, QStringList({"now"}));
    // The drain still queued finds nothing left.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.words, QStringList({"now"}));
}

TEST(MpvHandleTest, ADrainQueuedBeforeDestructionIsDropped) {
    Seen seen;
    auto h = std::make_unique<MpvHandle>(kQuiet, NullOutputs(), Record(seen));
    QCoreApplication::processEvents();
    Message(*h, "late");
    // Qt discards the events still posted to an object when it is destroyed, and the queued drain
    // goes with them.
    h.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(seen.words.isEmpty());
}

TEST(MpvHandleTest, AHandlerMayDestroyItsHandle) {
    std::unique_ptr<MpvHandle> h;
    int calls = 0;
    // The handler resets the pointer that owns it. That works because events wait for the loop: h
    // is already assigned when the first one arrives.
    h = std::make_unique<MpvHandle>(kQuiet, NullOutputs(), [&](const mpv_event& ev) {
        if (ev.event_id != MPV_EVENT_CLIENT_MESSAGE) return;
        ++calls;
        h.reset();
    });
    Message(*h, "one");
    // Still waiting when the handler destroys the handle at "one": the drain has to stop there,
    // without touching the handle again, so calls stays at 1.
    Message(*h, "two");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(MpvHandleTest, EventsArriveOnTheThreadTheHandleLivesOn) {
    QThread worker;
    worker.start();
    std::atomic<QThread*> seenOn{nullptr};
    std::atomic<int> messages{0};
    auto* h = new MpvHandle(kQuiet, NullOutputs(), [&](const mpv_event& ev) {
        if (ev.event_id != MPV_EVENT_CLIENT_MESSAGE) return;
        // Stored before the count goes up, so once the test thread sees a message, seenOn is set.
        seenOn = QThread::currentThread();
        ++messages;
    });
    ASSERT_TRUE(h->IsReady());
    // Possible because the handle has no parent; Qt moves the events already posted to it along to
    // the worker.
    h->moveToThread(&worker);
    // Deferred deletions still run as the thread ends, so the handle is destroyed on its own
    // thread, and wait() below returns after that, while the captured locals are still alive.
    QObject::connect(&worker, &QThread::finished, h, &QObject::deleteLater);
    Message(*h, "there");
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.load() > 0; }, 5000));
    EXPECT_EQ(seenOn.load(), &worker);
    worker.quit();
    worker.wait();
}

} // namespace
