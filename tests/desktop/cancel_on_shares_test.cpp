// The whole program starting on a source folder on a share full of
// recordings under a recorder's own names (the start's build renames each).
// The user's click on the refresh's Cancel, sent through the display while
// the build waits on the share, is taken while the rename step is still
// under way: on a share slowed call by call, and on an sshfs share whose
// server stopped answering, where the build ends as halted without waiting
// for it and the program ends through File, Exit typed (a second start
// meanwhile is told the program still ends); once the server answers again,
// the rename it left in hand ends whole. Every recording is there once,
// under its old name or its new one.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include <dirent.h>

#include "platform/core/file_system_clock.h"
#include "platform/core/folder_answer.h"
#include "seat_fixture.h"
#include "startup/program_ending.h"
#include "startup/startup_steps.h"
#include "support/display_input.h"
#include "support/freeze_watch.h"
#include "support/real_share.h"
#include "testfs/test_fs_mount.h"

namespace velmora::test {
namespace {

constexpr int kRecordings = 300;
// Each call through the slowed share costs this.
constexpr long kCallDelayUs = 5000;
// A step of the test (the window shown, a click taken) not come this long
// after the one before: the window is held by the silent server (far past
// what a busy machine delays).
constexpr int kHeldLimitMs = 60000;

QString Recording(int n) {
    return QStringLiteral("REC%1.wav").arg(n, 4, 10, QLatin1Char('0'));
}

class CancelOnSharesTest : public SeatTest {
  protected:
    // The recordings in `served` (the share's own side of `mounted`), and
    // the source set to `mounted`.
    void MakeShare(const QString& served, const QString& mounted) {
        backing = served;
        // Only the recordings of the share: no recording to import.
        ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
        for (int n = 1; n <= kRecordings; ++n) {
            WriteSineWav(backing + u'/' + Recording(n), 8000, 200);
            MakeOld(backing + u'/' + Recording(n));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "share");
            db.setDatabaseName(SettingsDatabase::LivePath(program));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE GeneralSettings SET InQueuePath = ?"));
            q.addBindValue(mounted + u'/');
            EXPECT_TRUE(q.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("share"));
    }

    // The files on the server: the recordings not yet renamed, and all.
    int LeftUnrenamed() const {
        return QDir(backing).entryList({QStringLiteral("REC*.wav")}, QDir::Files).size();
    }
    QStringList OnServer() const {
        return QDir(backing).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The build under way: the start's build has renamed a first recording
    // (the share answered its question), and its Cancel may be clicked.
    bool RenamingWithCancel(const RunState& s, const frmMain& w) const {
        return s.ListRefreshInProgress && w.cmdQueueRefreshHalt->isVisible() &&
               w.cmdQueueRefreshHalt->isEnabled() && LeftUnrenamed() < kRecordings;
    }

    // Nothing lost, nothing doubled, nothing half made, and the build
    // ended before it had renamed them all.
    void ExpectEveryRecordingOnce() const {
        const QStringList files = OnServer();
        EXPECT_EQ(files.size(), kRecordings) << files.join(" | ").toStdString();
        EXPECT_GT(LeftUnrenamed(), 0);
        for (const QString& name : files)
            EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    }

    // Every file of the drive's Kelmor tree (the programs' folders, not
    // the share, which would hold the walk), with its size and time.
    QStringList DriveFiles() const {
        QStringList files;
        QDirIterator it(drive.Root() + QStringLiteral("/Kelmor"),
                        QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            files << QStringLiteral("%1 %2 %3")
                         .arg(file.filePath())
                         .arg(file.size())
                         .arg(file.lastModified().toMSecsSinceEpoch());
        }
        files.sort();
        return files;
    }

    // How the run of CancelWhileSilentAndExit went.
    struct SilentRun {
        int exitCode = -1;
        bool takenWhileStopped = false;
        bool endedWhileStopped = false;
        bool stillStopped = false;
    };
    // The start's build on `share` (sshfs): its server stopped once the
    // build has renamed a first recording, the Cancel clicked through the
    // display once the build has been held a bound's time, and the program
    // ended by File, Exit typed, the server still silent (unless a program
    // deaf to the click kept it a minute). With `end`, what keeps the
    // program folder afterwards is handed there.
    // When the server stops, counted from the build's first rename, and
    // when the Cancel is clicked, counted from the stop.
    // `stoppedHere`: the test stops the server itself, from a thread of its
    // own, as the work the silence falls into begins; true once it has (by
    // default the server is stopped here once the build renames).
    struct Silence {
        int stopAfterMs = 0;
        int clickAfterMs = FolderAnswer::kBoundMs;
        std::function<bool()> stoppedHere;
    };
    SilentRun CancelWhileSilentAndExit(RealShare& share, std::unique_ptr<ProgramEnd>* end = nullptr,
                                       Silence silence = {0, FolderAnswer::kBoundMs}) {
        enum class Phase { Building, Renaming, Stopped, Clicked, Ended, Exiting };
        Phase phase = Phase::Building;
        SilentRun run;
        std::atomic<bool> stopped{false};
        DisplayInput input;
        QElapsedTimer since, clicked;
        // A window held by the silent server (the build not ending, or its
        // Cancel not taken): its stack, and the server answers again so that
        // the test ends.
        FreezeWatch watch(kHeldLimitMs, [&] {
            stopped = false;
            share.ContinueServer();
        });
        run.exitCode =
            Run([](VelmoraProgram&, frmMain&) {}, nullptr,
                [&](VelmoraProgram& velmora, frmMain& w) {
                    QString why;
                    ASSERT_TRUE(input.Open(&why)) << why.toStdString();
                    const RunState& s = velmora.Context().runState;
                    QObject::connect(w.cmdQueueRefreshHalt, &QPushButton::clicked, &w, [&] {
                        run.takenWhileStopped = stopped;
                        // A figure for the record, not a bound of the test.
                        std::printf("the Cancel was taken %lld ms after its click\n",
                                    static_cast<long long>(clicked.elapsed()));
                    });
                    auto* poll = new QTimer(&w);
                    QObject::connect(poll, &QTimer::timeout, &w, [&, poll, w = &w] {
                        switch (phase) {
                        case Phase::Building:
                            if (silence.stoppedHere ? !silence.stoppedHere()
                                                    : !RenamingWithCancel(s, *w))
                                return;
                            watch.Progress();
                            since.start();
                            phase = Phase::Renaming;
                            [[fallthrough]];
                        case Phase::Renaming:
                            if (since.elapsed() < silence.stopAfterMs) return;
                            ASSERT_GT(LeftUnrenamed(), 0)
                                << "the build renamed all before the stop";
                            if (!silence.stoppedHere) ASSERT_TRUE(share.StopServer());
                            stopped = true;
                            watch.Progress();
                            since.start();
                            phase = Phase::Stopped;
                            return;
                        case Phase::Stopped:
                            // Long enough for the build to be held by the share.
                            if (since.elapsed() < silence.clickAfterMs) return;
                            input.ClickAhead(w->cmdQueueRefreshHalt);
                            clicked.start();
                            watch.Progress();
                            phase = Phase::Clicked;
                            return;
                        case Phase::Clicked:
                            if (s.ListRefreshInProgress || !w->listViewInQueue->isVisible()) return;
                            watch.Progress();
                            run.endedWhileStopped = stopped;
                            phase = Phase::Ended;
                            return;
                        case Phase::Ended:
                            phase = Phase::Exiting;
                            poll->stop();
                            ExitByKeys(input, *w);
                            return;
                        case Phase::Exiting:
                            return;
                        }
                    });
                    poll->start(20);
                },
                nullptr, end);
        run.stillStopped = stopped;
        EXPECT_TRUE(watch.Stack().isEmpty()) << "the window was held:\n"
                                             << watch.Stack().toStdString();
        return run;
    }

    QString backing;
};

// On a share that answers each call slowly, the click is taken within the
// piece of work in hand, not renames later.
TEST_F(CancelOnSharesTest, ACancelClickedWhileASlowShareWorksIsTakenWithinTheRenameInHand) {
    ForgetFileSystemClocks();
    TestFsMount fs(drive.Path("fs"));
    if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
    ASSERT_TRUE(QDir().mkpath(fs.backing() + QStringLiteral("/InQueue")));
    MakeShare(fs.backing() + QStringLiteral("/InQueue"),
              fs.mountPoint() + QStringLiteral("/InQueue"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs.setDelayMicroseconds(kCallDelayUs));
    enum class Phase { Building, Clicked, Exiting };
    Phase phase = Phase::Building;
    int leftWhenSent = -1, leftWhenTaken = -1;
    bool ended = false;
    DisplayInput input;
    const int exitCode =
        Run([](VelmoraProgram&, frmMain&) {}, nullptr,
            [&](VelmoraProgram& velmora, frmMain& w) {
                QString why;
                ASSERT_TRUE(input.Open(&why)) << why.toStdString();
                const RunState& s = velmora.Context().runState;
                QObject::connect(w.cmdQueueRefreshHalt, &QPushButton::clicked, &w, [&] {
                    if (leftWhenTaken < 0) leftWhenTaken = LeftUnrenamed();
                });
                auto* poll = new QTimer(&w);
                QObject::connect(poll, &QTimer::timeout, &w, [&, poll, w = &w] {
                    switch (phase) {
                    case Phase::Building:
                        if (!RenamingWithCancel(s, *w)) return;
                        leftWhenSent = LeftUnrenamed();
                        input.ClickAhead(w->cmdQueueRefreshHalt);
                        phase = Phase::Clicked;
                        return;
                    case Phase::Clicked:
                        if (s.ListRefreshInProgress || !w->listViewInQueue->isVisible()) return;
                        ended = true;
                        phase = Phase::Exiting;
                        poll->stop();
                        ExitByKeys(input, *w);
                        return;
                    case Phase::Exiting:
                        return;
                    }
                });
                poll->start(20);
            });
    FolderAnswer::AwaitWorkLeft();
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(ended);
    // Taken at the next turn of the wait for the share: at most the rename
    // in hand ended meanwhile.
    EXPECT_LE(leftWhenSent - leftWhenTaken, 1)
        << "sent with " << leftWhenSent << " left, taken with " << leftWhenTaken;
    ExpectEveryRecordingOnce();
}

class CancelOnSilentServerTest : public CancelOnSharesTest,
                                 public ::testing::WithParamInterface<int> {};

TEST_P(CancelOnSilentServerTest, ACancelClickedWhileTheServerIsSilentEndsTheStartsBuild) {
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Sshfs, drive.Path("share"));
    if (!share.mounted()) GTEST_SKIP() << share.reason().toStdString();
    MakeShare(share.backing(), share.path());
    if (HasFatalFailure()) return;
    // The server stopped as the first rename ends and Cancel clicked once
    // the build has been held its bound; or stopped a little later, the
    // build left held by it longer before the click.
    const Silence silences[] = {{0, FolderAnswer::kBoundMs}, {300, 4 * FolderAnswer::kBoundMs}};
    const Silence silence = silences[GetParam()];
    const SilentRun run = CancelWhileSilentAndExit(share, nullptr, silence);
    // The program has ended; the server answers again, and the work the
    // Cancel left in hand ends.
    if (run.stillStopped) {
        ASSERT_TRUE(share.ContinueServer());
    }
    FolderAnswer::AwaitWorkLeft();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.takenWhileStopped) << "the click waited for the server";
    EXPECT_TRUE(run.endedWhileStopped) << "the build waited for the server";
    EXPECT_TRUE(run.stillStopped) << "the program did not end while the server was silent";
    ExpectEveryRecordingOnce();
}

INSTANTIATE_TEST_SUITE_P(Silences, CancelOnSilentServerTest, ::testing::Values(0, 1));

// Documents in the source on the share, which every refresh's sort moves to
// the program's documents folder: the server stops while the sort moves
// them; the Cancel is taken while it is silent, the refresh ends, and once
// the server answers each document is in one place, whole.
TEST_F(CancelOnSharesTest, ACancelClickedWhileTheServerIsSilentEndsTheSortOfItsDocuments) {
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Sshfs, drive.Path("share"));
    if (!share.mounted()) GTEST_SKIP() << share.reason().toStdString();
    MakeShare(share.backing(), share.path());
    if (HasFatalFailure()) return;
    constexpr int kDocuments = 200;
    const QByteArray text(64 * 1024, 'd');
    for (int n = 1; n <= kDocuments; ++n) {
        const QString name =
            backing + QStringLiteral("/Note%1.txt").arg(n, 2, 10, QLatin1Char('0'));
        WriteOldFile(name, text);
        MakeOld(name);
    }
    const QString documents = program + QStringLiteral("/Files/Documents/InQueue");
    const auto moved = [&] { return QDir(documents).entryList({"Note*.txt"}, QDir::Files); };
    // The sort lets no event in between its files: the server is stopped
    // from a thread of the test's own as the first document arrives.
    std::atomic<bool> stoppedHere{false}, watching{true};
    std::thread stopper([&] {
        const QByteArray folder = QFile::encodeName(documents);
        while (watching && !stoppedHere) {
            if (DIR* dir = ::opendir(folder.constData())) {
                while (const dirent* entry = ::readdir(dir))
                    if (std::strncmp(entry->d_name, "Note", 4) == 0 && share.StopServer()) {
                        stoppedHere = true;
                        break;
                    }
                ::closedir(dir);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Silence silence{0, FolderAnswer::kBoundMs, [&] { return stoppedHere.load(); }};
    const SilentRun run = CancelWhileSilentAndExit(share, nullptr, silence);
    watching = false;
    stopper.join();
    if (run.stillStopped) {
        ASSERT_TRUE(share.ContinueServer());
    }
    FolderAnswer::AwaitWorkLeft();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.takenWhileStopped) << "the click waited for the server";
    EXPECT_TRUE(run.endedWhileStopped) << "the refresh waited for the server";
    const QStringList left = QDir(backing).entryList({"Note*.txt"}, QDir::Files);
    EXPECT_GT(left.size(), 0) << "the sort moved all before the stop";
    EXPECT_EQ(left.size() + moved().size(), kDocuments);
    for (const QString& name : moved())
        EXPECT_FALSE(left.contains(name)) << name.toStdString();
    for (const QString& name : QDir(documents).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    for (const QString& name : moved())
        EXPECT_EQ(QFileInfo(documents + u'/' + name).size(), text.size()) << name.toStdString();
}

// A start whose source's server was stopped before it, the folder listed
// shortly before (as by the run before: sshfs still lists it from its
// cache): the window shows, tells the source busy and takes the user's
// keys, File, Exit included, while the server stays silent.
TEST_F(CancelOnSharesTest, AStartOnAServerStoppedBeforeItShowsTheWindowAndTakesKeys) {
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Sshfs, drive.Path("share"));
    if (!share.mounted()) GTEST_SKIP() << share.reason().toStdString();
    MakeShare(share.backing(), share.path());
    if (HasFatalFailure()) return;
    ASSERT_EQ(QDir(share.path()).entryList(QDir::Files).size(), kRecordings);
    ASSERT_TRUE(share.StopServer());
    std::atomic<bool> stopped{true};
    boxesExpected = true;
    DisplayInput input;
    int exitCode = -1;
    {
        // A window that does not show, or does not take the keys: its stack,
        // and the server answers again so that the test ends.
        FreezeWatch watch(kHeldLimitMs, [&] {
            if (stopped.exchange(false)) share.ContinueServer();
        });
        exitCode = Run(
            [&](VelmoraProgram&, frmMain& w) {
                watch.Progress();
                TakeKeys(input, w);
                ExitByKeys(input, w);
            },
            nullptr, [&](VelmoraProgram&, frmMain&) { watch.Progress(); });
        EXPECT_TRUE(watch.Stack().isEmpty()) << "the window was held:\n"
                                             << watch.Stack().toStdString();
    }
    const bool endedWhileStopped = stopped;
    if (stopped.exchange(false)) {
        ASSERT_TRUE(share.ContinueServer());
    }
    FolderAnswer::AwaitWorkLeft();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(endedWhileStopped) << "the program waited for the server";
    for (const auto& box : dialogs.shown())
        EXPECT_EQ(box.title, "Velmora - Path Busy") << box.text.toStdString();
    EXPECT_EQ(LeftUnrenamed(), kRecordings);
}

// While the program waits for the silent server after File, Exit (its
// window gone, the rename the Cancel left in hand not ended), the drive is
// still its own: the delivered program started again shows only the box that
// tells why, ends once it is answered and touches nothing of the drive. The
// first lets the drive go only once the server has answered and that work
// has ended.
TEST_F(CancelOnSharesTest, ASecondStartWhileTheProgramWaitsForTheServerIsToldWhyAndTouchesNothing) {
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Sshfs, drive.Path("share"));
    if (!share.mounted()) GTEST_SKIP() << share.reason().toStdString();
    MakeShare(share.backing(), share.path());
    if (HasFatalFailure()) return;
    std::unique_ptr<ProgramEnd> end;
    const SilentRun run = CancelWhileSilentAndExit(share, &end);
    ASSERT_TRUE(run.stillStopped) << "the program did not end while the server was silent";
    ASSERT_TRUE(end);
    ASSERT_FALSE(FolderAnswer::WorkLeft().isEmpty());
    const QStringList driveBefore = DriveFiles();
    const QStringList serverBefore = OnServer();

    DisplayInput input;
    QString why;
    ASSERT_TRUE(input.Open(&why)) << why.toStdString();
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(VELMORA_BINARY_DIR "/src/app/Velmora"), {QStringLiteral("1")});
    ASSERT_TRUE(second.waitForStarted(30000)) << second.errorString().toStdString();
    // Its windows until it ends: the box alone, answered by Enter once it
    // has the keys.
    QStringList seen;
    bool answered = false;
    QElapsedTimer since;
    since.start();
    while (second.state() != QProcess::NotRunning && since.elapsed() < 120000) {
        for (const QString& title : input.WindowTitlesOf(second.processId()))
            if (!seen.contains(title)) seen << title;
        if (!answered && input.HasActiveWindow(second.processId())) {
            input.TypeAhead(Qt::Key_Return);
            answered = true;
        }
        second.waitForFinished(20);
    }
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished(5000);
        ADD_FAILURE() << "the second start did not end; its windows: "
                      << seen.join(" | ").toStdString();
    }
    EXPECT_EQ(seen.join(" | "), "Velmora - Still Ending");
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(DriveFiles().join("\n"), driveBefore.join("\n"));
    EXPECT_EQ(OnServer().join(" | "), serverBefore.join(" | "));

    ASSERT_TRUE(share.ContinueServer());
    end->AwaitWorkLeft();
    EXPECT_TRUE(QFile::exists(InstanceLockPath(program)));
    end.reset();
    EXPECT_FALSE(QFile::exists(InstanceLockPath(program)));
    EXPECT_FALSE(QFile::exists(EndingNotePath(program)));
    ExpectEveryRecordingOnce();
}

} // namespace
} // namespace velmora::test
