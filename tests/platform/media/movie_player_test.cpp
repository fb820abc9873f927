#include "platform/media/movie_player.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <mpv/client.h>

#include <cmath>
#include <memory>

#include "media_fixture.h"
#include "platform/core/file_in_use.h"
#include "platform/media/media_length.h"
#include "platform/media/mpv_handle.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

using velmora::IsFileInUse;
using velmora::MediaOpen;
using velmora::MediaOutputs;
using velmora::MoviePlayer;
using namespace velmora::test;

namespace {

MediaOutputs NullOutputs() {
    MediaOutputs o;
    o.audio = QStringLiteral("null");
    o.video = QStringLiteral("null");
    return o;
}

// Whether another process could lock the file for writing, the way another
// workstation's in-use test does.
bool ChildCanLock(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import fcntl,os,sys\n"
                            "fd=os.open(sys.argv[1],os.O_RDWR)\n"
                            "try:\n fcntl.lockf(fd,fcntl.LOCK_EX|fcntl.LOCK_NB)\nexcept OSError:\n"
                            " sys.exit(3)\n"),
             path});
    p.waitForFinished(10000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode() == 0;
}

class MoviePlayerTest : public ::testing::Test {
  protected:
    QString Wav(const QString& name, int ms, int rate = 8000, int channels = 1) {
        const QString f = drive_.Path(name);
        WriteSineWav(f, rate, ms, channels);
        return f;
    }
    TempDrive drive_;
};

TEST_F(MoviePlayerTest, OpenGivesLengthAtOnceAndHoldsTheFileUntilTheEmptyText) {
    MoviePlayer player(NullOutputs());
    ASSERT_TRUE(player.IsReady());
    const QString f = Wav("a.wav", 2000);
    ASSERT_TRUE(player.SetMediaFile(f));
    EXPECT_EQ(player.MediaFile(), f);
    EXPECT_NEAR(player.MediaDuration(), 2.0, 0.001);
    EXPECT_DOUBLE_EQ(player.MediaPositionMs(), 0.0);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(IsFileInUse(f, "Standard"));
    EXPECT_FALSE(ChildCanLock(f));

    ASSERT_TRUE(player.SetMediaFile(QString()));
    EXPECT_TRUE(player.MediaFile().isEmpty());
    EXPECT_EQ(player.MediaDuration(), 0.0);
    EXPECT_FALSE(IsFileInUse(f, "Standard"));
    EXPECT_TRUE(ChildCanLock(f));
}

// The program's own outputs, whether or not this machine has a sound device
// or a display: a dictation opened there has its length and plays on.
TEST_F(MoviePlayerTest, TheProgramsOwnOutputsGiveTheLengthAndPlay) {
    MoviePlayer player{MediaOutputs()};
    ASSERT_TRUE(player.IsReady());
    const QString f = Wav("a.wav", 3000);
    ASSERT_TRUE(player.SetMediaFile(f));
    EXPECT_NEAR(player.MediaDuration(), 3.0, 0.001);
    player.SetMediaPosition(1.0);
    player.PlayMedia();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.MediaPositionMs() >= 1500; }, 30000));
    player.StopMedia();
}

TEST_F(MoviePlayerTest, OpeningAnotherFileReleasesTheFirst) {
    MoviePlayer player(NullOutputs());
    const QString a = Wav("a.wav", 1000);
    const QString b = Wav("b.wav", 1500, 22050, 2);
    ASSERT_TRUE(player.SetMediaFile(a));
    ASSERT_TRUE(player.SetMediaFile(b));
    EXPECT_FALSE(IsFileInUse(a, "Standard"));
    EXPECT_TRUE(IsFileInUse(b, "Standard"));
    EXPECT_NEAR(player.MediaDuration(), 1.5, 0.001);
    // The quick length measurement agrees with the player.
    EXPECT_NEAR(*velmora::MeasureMediaDuration(b), player.MediaDuration(), 0.001);
}

// What kept a file from opening: a gone file is told from one another
// workstation holds, and both from one that cannot be played.
TEST_F(MoviePlayerTest, FileThatCannotBePlayedFailsAndLeavesNothingHeld) {
    MoviePlayer player(NullOutputs());
    WriteOldFile(drive_.Path("text.wav"), QByteArray("no sound in here\r\n").repeated(50));
    WriteOldFile(drive_.Path("empty.wav"), QByteArray());
    WriteOldFile(drive_.Path("list.wav"), "#EXTM3U\n" + Wav("other.wav", 500).toUtf8() + "\n");
    QDir().mkpath(drive_.Path("folder"));
    const QString good = Wav("good.wav", 500);
    const QString held = Wav("held.wav", 500);
    ChildHold other(held);
    ASSERT_TRUE(other.IsHeld());
    // Deleted by another workstation between the player's look and its hold.
    const QString gone = Wav("gone.wav", 500);
    const struct {
        const char* name;
        MediaOpen why;
    } cases[] = {{"text.wav", MediaOpen::CannotPlay}, {"empty.wav", MediaOpen::CannotPlay},
                 {"list.wav", MediaOpen::CannotPlay}, {"folder", MediaOpen::Missing},
                 {"missing.wav", MediaOpen::Missing}, {"held.wav", MediaOpen::Held},
                 {"gone.wav", MediaOpen::Missing}};
    for (const auto& c : cases) {
        ASSERT_TRUE(player.SetMediaFile(good));
        const QString f = drive_.Path(c.name);
        if (f == gone)
            SetOpenFault([gone](const QString& path, int) {
                if (path == gone) QFile::remove(gone);
                return 0;
            });
        EXPECT_EQ(player.OpenMediaFile(f), c.why) << c.name;
        SetOpenFault(nullptr);
        EXPECT_TRUE(player.MediaFile().isEmpty()) << c.name;
        EXPECT_EQ(player.MediaDuration(), 0.0) << c.name;
        EXPECT_FALSE(IsFileInUse(good, "Standard")) << c.name;
        if (QFileInfo(f).isFile() && f != held) {
            EXPECT_FALSE(IsFileInUse(f, "Standard")) << c.name;
        }
        EXPECT_FALSE(IsFileInUse(drive_.Path("other.wav"), "Standard")) << c.name;
    }
    // The player is still good for the next file.
    ASSERT_TRUE(player.SetMediaFile(good));
    EXPECT_NEAR(player.MediaDuration(), 0.5, 0.001);
}

TEST_F(MoviePlayerTest, RateIsKeptWhilePlayingAndOutOfRangeChangesNothing) {
    MoviePlayer player(NullOutputs());
    ASSERT_TRUE(player.SetMediaFile(Wav("long.wav", 5000)));
    // The speed itself is measured on the captured output; the wall clock
    // says nothing reliable on a busy machine.
    for (double rate : {0.5, 1.5}) {
        ASSERT_TRUE(player.SetMediaRate(rate));
        EXPECT_EQ(player.MediaRate(), rate);
        player.SeekMediaMs(0);
        QSignalSpy playing(&player, &MoviePlayer::OnPlaying);
        player.PlayMedia();
        while (player.MediaPositionMs() <= 0 && playing.wait(30000)) {
        }
        EXPECT_GT(player.MediaPositionMs(), 0) << rate;
        player.StopMedia();
        EXPECT_EQ(player.MediaRate(), rate);
    }
    EXPECT_FALSE(player.SetMediaRate(0.39));
    EXPECT_FALSE(player.SetMediaRate(2.01));
    EXPECT_EQ(player.MediaRate(), 1.5);
}

TEST_F(MoviePlayerTest, PlayingReportsPositionsOnTheInterfaceThread) {
    MoviePlayer player(NullOutputs());
    ASSERT_TRUE(player.SetMediaFile(Wav("a.wav", 3000)));
    QThread* seen = nullptr;
    QString text;
    double seconds = -1;
    QObject::connect(&player, &MoviePlayer::OnPlaying, [&](double s, const QString& t) {
        seen = QThread::currentThread();
        seconds = s;
        text = t;
    });
    QSignalSpy playing(&player, &MoviePlayer::OnPlaying);
    player.SeekMediaMs(1500);
    player.PlayMedia();
    ASSERT_TRUE(playing.wait(2000));
    EXPECT_EQ(seen, QThread::currentThread());
    // mpv may report the first position a few samples before the target.
    EXPECT_GE(seconds, 1.5 - 0.0005);
    EXPECT_EQ(text, QStringLiteral("00:00:01"));
    player.StopMedia();
}

TEST_F(MoviePlayerTest, StopKeepsThePositionAndPlayGoesOnFromIt) {
    MoviePlayer player(NullOutputs());
    ASSERT_TRUE(player.SetMediaFile(Wav("a.wav", 3000)));
    QSignalSpy playing(&player, &MoviePlayer::OnPlaying);
    player.PlayMedia();
    ASSERT_TRUE(playing.wait(2000));
    QTest::qWait(150);
    player.StopMedia();
    EXPECT_FALSE(player.IsPlaying());
    const double stopped = player.MediaPositionMs();
    EXPECT_GT(stopped, 100.0);
    // Nothing moves while stopped.
    QTest::qWait(200);
    EXPECT_NEAR(player.MediaPositionMs(), stopped, 1.0);
    playing.clear();
    player.PlayMedia();
    ASSERT_TRUE(playing.wait(2000));
    const double resumedAt = playing.first().at(0).toDouble() * 1000.0;
    EXPECT_GE(resumedAt, stopped - 1.0);
    EXPECT_LT(resumedAt, stopped + 150.0);
    player.StopMedia();
}

TEST_F(MoviePlayerTest, SeeksAreExactAndPlayStartsThere) {
    MoviePlayer player(NullOutputs());
    ASSERT_TRUE(player.SetMediaFile(Wav("a.wav", 3000, 44100)));
    QSignalSpy playing(&player, &MoviePlayer::OnPlaying);
    const struct {
        bool inSeconds;
        double value, ms;
    } cases[] = {{false, 1234, 1234}, {true, 0.5, 500}, {false, 2500.25, 2500.25}, {true, -1, 0}};
    for (const auto& c : cases) {
        if (c.inSeconds)
            player.SetMediaPosition(c.value);
        else
            player.SeekMediaMs(c.value);
        EXPECT_DOUBLE_EQ(player.MediaPositionMs(), c.ms);
        playing.clear();
        player.PlayMedia();
        ASSERT_TRUE(playing.wait(2000));
        const double reported = playing.first().at(0).toDouble() * 1000.0;
        EXPECT_GE(reported, c.ms - 0.5) << c.value;
        EXPECT_LT(reported, c.ms + 300) << c.value;
        player.StopMedia();
    }
}

// A stop stands exactly where it stopped (a seek), and the user goes back to
// the start at once: where the interface was busy meanwhile, the first seek
// lands unseen, and its reports must not start the play there.
TEST_F(MoviePlayerTest, APlayAfterTwoSeeksStartsWhereTheLastPutIt) {
    MoviePlayer player(NullOutputs());
    ASSERT_TRUE(player.SetMediaFile(Wav("a.wav", 3000, 44100)));
    QSignalSpy playing(&player, &MoviePlayer::OnPlaying);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        player.SeekMediaMs(2000);
        playing.clear();
        player.PlayMedia();
        ASSERT_TRUE(playing.wait(2000));
        player.StopMedia();
        QThread::msleep(200);
        player.SeekMediaMs(0);
        playing.clear();
        player.PlayMedia();
        ASSERT_TRUE(playing.wait(2000));
        EXPECT_LT(playing.first().at(0).toDouble() * 1000.0, 300);
        player.StopMedia();
    }
}

TEST_F(MoviePlayerTest, PlayingToTheEndRaisesCompletedOnceAndKeepsTheFile) {
    MoviePlayer player(NullOutputs());
    const QString f = Wav("a.wav", 2000);
    ASSERT_TRUE(player.SetMediaFile(f));
    QSignalSpy completed(&player, &MoviePlayer::OnCompleted);
    for (int round = 0; round < 2; ++round) {
        player.SeekMediaMs(1700);
        player.PlayMedia();
        ASSERT_TRUE(completed.wait(3000)) << round;
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_NEAR(player.MediaPositionMs(), 2000.0, 30.0);
        QTest::qWait(100);
        EXPECT_EQ(completed.count(), round + 1);
    }
    EXPECT_EQ(player.MediaFile(), f);
    EXPECT_TRUE(IsFileInUse(f, "Standard"));
}

// Closing the program mid-dictation: whatever mpv still had to report goes
// with the player, and the file is let go.
TEST_F(MoviePlayerTest, DestroyedWhilePlayingLetsGoOfTheFile) {
    const QString f = Wav("a.wav", 3000);
    auto player = std::make_unique<MoviePlayer>(NullOutputs());
    ASSERT_TRUE(player->SetMediaFile(f));
    QSignalSpy playing(player.get(), &MoviePlayer::OnPlaying);
    player->PlayMedia();
    ASSERT_TRUE(playing.wait(2000));
    player.reset();
    QTest::qWait(150); // anything still queued for the player would run here
    EXPECT_FALSE(IsFileInUse(f, "Standard"));
    EXPECT_TRUE(ChildCanLock(f));
}

TEST_F(MoviePlayerTest, SeekingToTheEndWhileStoppedIsNoCompletion) {
    MoviePlayer player(NullOutputs());
    ASSERT_TRUE(player.SetMediaFile(Wav("a.wav", 1000)));
    QSignalSpy completed(&player, &MoviePlayer::OnCompleted);
    player.SeekMediaMs(5000);
    EXPECT_DOUBLE_EQ(player.MediaPositionMs(), 1000.0);
    QTest::qWait(150);
    EXPECT_EQ(completed.count(), 0);
}

// mpv may let go of the file on its own (here stopped under the player): a
// seek asked then is refused, and no restart ever follows it. The player
// does not stay "seeking", its reads held at the refused target: they move
// on with a play as from any position it stands at.
TEST_F(MoviePlayerTest, ARefusedSeekLeavesNoSeekUnderWay) {
    MoviePlayer player(NullOutputs());
    ASSERT_TRUE(player.SetMediaFile(Wav("a.wav", 3000)));
    const auto* mpv = player.findChild<velmora::MpvHandle*>();
    ASSERT_NE(mpv, nullptr);
    const char* stop[] = {"stop", nullptr};
    ASSERT_GE(mpv_command(mpv->get(), stop), 0);
    // Let go once its length is gone with it ("idle-active" is told as the
    // stop is asked, before the file is let go).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            double length = 0;
            return mpv_get_property(mpv->get(), "duration", MPV_FORMAT_DOUBLE, &length) < 0;
        },
        MoviePlayer::kOpenTimeoutMs));
    player.PlayMedia();
    player.SeekMediaMs(1000);
    EXPECT_DOUBLE_EQ(player.MediaPositionMs(), 1000.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.MediaPositionMs() > 1000.0; },
                                MoviePlayer::kOpenTimeoutMs));
    player.StopMedia();
}

} // namespace

namespace {

// A timer that releases the file (as the keep-in-use delay does) may tick
// while an open waits for the file to load: the release wins.
TEST_F(MoviePlayerTest, ReleaseDuringAnOpenLeavesNothingOpen) {
    MoviePlayer player(NullOutputs());
    const QString a = Wav("a.wav", 1000);
    QTimer::singleShot(0, &player, [&] { EXPECT_TRUE(player.SetMediaFile(QString())); });
    EXPECT_FALSE(player.SetMediaFile(a));
    EXPECT_TRUE(player.MediaFile().isEmpty());
    EXPECT_FALSE(IsFileInUse(a, "Standard"));
    QTest::qWait(50); // the abandoned load's events come and go
    EXPECT_TRUE(player.MediaFile().isEmpty());
    ASSERT_TRUE(player.SetMediaFile(a));
    EXPECT_NEAR(player.MediaDuration(), 1.0, 0.001);
}

} // namespace
