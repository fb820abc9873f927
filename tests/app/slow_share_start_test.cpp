// The whole program started on a source folder on a share that answers
// each call slowly (the project's FUSE passthrough), holding what a start
// meets there: completed dictations still lying in the folder, recordings
// under a recorder's own names and empty files. The start's own build has
// the working Cancel of Refresh List, which ends it wherever it falls, and
// the program then exits through its own exit; the build's questions and
// writes of the share's files run off the interface thread.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "platform/core/file_system_clock.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "support/fault_injection.h"
#include "support/menu_command.h"
#include "support/wav_fixture.h"
#include "testfs/test_fs_mount.h"
#include "velmora_run_fixture.h"

namespace velmora::test {
namespace {

// Only keeps a broken start from hanging the test.
constexpr int kRunLimitMs = 300000;
// Each call through the share costs this, as a share over a slow link.
constexpr long kCallDelayUs = 3000;

QString Dictation(int number, const char* status) {
    return QStringLiteral("%1 0 Author 4711 3 7 2026 9 5 7 12 0 3 R %2 0_.wav")
        .arg(number, 4, 10, QLatin1Char('0'))
        .arg(QLatin1String(status));
}

bool OnInterfaceThread() {
    return QThread::currentThread() == qApp->thread();
}

class SlowShareStartTest : public VelmoraRunTest {
  protected:
    // The share's folder InQueue with `completed` completed dictations,
    // `waiting` ordinary ones, `recorded` recordings under a recorder's own
    // names and `empty` empty files, all from before the start; the
    // program's source set to it.
    bool MakeShare(int completed, int waiting, int recorded, int empty) {
        Install();
        if (HasFatalFailure()) return false;
        ForgetFileSystemClocks();
        fs = std::make_unique<TestFsMount>(drive.Path("fs"));
        if (!fs->mounted()) return false;
        backing = fs->backing() + QStringLiteral("/InQueue/");
        QDir().mkpath(backing);
        int n = 0;
        for (int i = 0; i < completed; ++i)
            WriteSineWav(backing + Dictation(++n, "Completed"), 8000, 200);
        for (int i = 0; i < waiting; ++i)
            WriteSineWav(backing + Dictation(++n, "0"), 8000, 200);
        for (int i = 0; i < recorded; ++i)
            WriteSineWav(backing + QStringLiteral("REC%1.wav").arg(i, 4, 10, QLatin1Char('0')),
                         8000, 200);
        for (int i = 0; i < empty; ++i) {
            const QString path = backing + QStringLiteral("EMPTY%1.wav").arg(i);
            WriteOldFile(path, QByteArray());
            MakeOld(path, 3600);
        }
        source = fs->mountPoint() + QStringLiteral("/InQueue/");
        Field(QStringLiteral("!UPDATE GeneralSettings SET InQueuePath = '%1'").arg(source));
        return fs->setDelayMicroseconds(kCallDelayUs);
    }

    // Runs the program until its first refresh has ended; `atEnd` sees the
    // window then, and the exit is asked with the window's own Yes.
    int RunFirstRefresh(const std::function<void(frmMain&)>& atEnd = nullptr) {
        bool refreshing = false;
        return Run(
            kRunLimitMs, [&](VelmoraProgram&, frmMain&) { refreshing = true; },
            [&](VelmoraProgram& velmora, frmMain& window) {
                auto* poll = new QTimer(&window);
                QObject::connect(poll, &QTimer::timeout, &window, [&, poll, w = &window] {
                    if (!refreshing || velmora.Context().runState.ListRefreshInProgress) return;
                    poll->stop();
                    if (atEnd) atEnd(*w);
                    ChooseMenuCommand(w->mnuExit);
                    w->cmdExitYes->click();
                });
                poll->start(20);
            });
    }

    int InBacking(const QString& sub = QString()) {
        return QDir(backing + sub).entryList(QDir::Files).size();
    }

    std::unique_ptr<TestFsMount> fs;
    QString backing;
    QString source;
};

// The user clicks Cancel while the start's first refresh relocates the
// completed dictations lying in the share: the relocation ends at the entry
// in hand, the build ends as halted, and the program's own exit then ends
// it. Nothing is pressed before: the build is the start's own.
TEST_F(SlowShareStartTest, ACancelInTheStartsRelocationEndsTheBuildAndTheProgramExits) {
    constexpr int kCompleted = 60;
    if (!MakeShare(kCompleted, 20, 0, 0)) {
        if (fs && !fs->mounted()) GTEST_SKIP() << fs->reason().toStdString();
        FAIL() << "the share could not be made";
    }
    bool clicked = false, refreshing = false, haltLeft = true;
    int movedAtClick = -1, movedAtEnd = -1;
    bool ended = false;
    const int exitCode = Run(
        kRunLimitMs, [&](VelmoraProgram&, frmMain&) { refreshing = true; },
        [&](VelmoraProgram& velmora, frmMain& window) {
            auto* poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, &window, [&, poll, w = &window] {
                const RunState& s = velmora.Context().runState;
                // The refresh ended with no Cancel to click.
                if (!clicked && refreshing && !s.ListRefreshInProgress) {
                    poll->stop();
                    ChooseMenuCommand(w->mnuExit);
                    w->cmdExitYes->click();
                    return;
                }
                if (!clicked) {
                    if (w->lblAutoRefreshQueueList1->text() !=
                            QLatin1String("Relocating completed files...") ||
                        !w->cmdQueueRefreshHalt->isVisible() ||
                        !w->cmdQueueRefreshHalt->isEnabled())
                        return;
                    movedAtClick = InBacking(QStringLiteral("Completed"));
                    clicked = true;
                    QTest::mouseClick(w->cmdQueueRefreshHalt, Qt::LeftButton);
                    return;
                }
                if (s.ListRefreshInProgress || !w->listViewInQueue->isVisible()) return;
                poll->stop();
                ended = true;
                haltLeft = s.HaltAvailableRefresh;
                movedAtEnd = InBacking(QStringLiteral("Completed"));
                ChooseMenuCommand(w->mnuExit);
                w->cmdExitYes->click();
            });
            poll->start(10);
        });
    ASSERT_TRUE(clicked) << "the relocation was never seen under way";
    ASSERT_TRUE(ended);
    ASSERT_EQ(exitCode, 0) << "Velmora did not end through its exit";
    // The dictation in hand when the click came may still have moved.
    EXPECT_LE(movedAtEnd, movedAtClick + 1);
    EXPECT_LT(movedAtEnd, kCompleted);
    // The Cancel ended with its build: a later job's sweep runs its steps.
    EXPECT_FALSE(haltLeft);
}

// From the start to the first refresh's end on the slow share, with
// completed dictations to relocate, recordings to rename and measure and
// empty files to delete: no open, status read, rename or delete of a file
// of the share is made on the interface thread; the window shows before the
// relocation, which the first refresh runs; the refresh lists them all.
TEST_F(SlowShareStartTest, TheStartsBuildAsksAndWritesTheSharesFilesOffTheInterfaceThread) {
    constexpr int kCompleted = 5, kWaiting = 10, kRecorded = 5, kEmpty = 3;
    if (!MakeShare(kCompleted, kWaiting, kRecorded, kEmpty)) {
        if (fs && !fs->mounted()) GTEST_SKIP() << fs->reason().toStdString();
        FAIL() << "the share could not be made";
    }
    std::atomic<int> here{0};
    QStringList seen;
    const QString share = fs->mountPoint();
    const auto count = [&](const QString& path) {
        if (path.startsWith(share) && OnInterfaceThread()) {
            if (++here <= 5) seen << path;
        }
        return 0;
    };
    SetFileSystemFault(count);
    SetRenameFault([&](const QString& from, const QString&) { return count(from); });
    SetDeleteFault(count);
    // Listings too: a share's folder read on the interface thread holds it a
    // call per block of names.
    SetListingFault([&](const QString& folder, ListingStep) { return count(folder); });
    int listed = -1, relocatedWhenShown = -1;
    bool refreshing = false;
    const int exitCode = Run(
        kRunLimitMs, [&](VelmoraProgram&, frmMain&) { refreshing = true; },
        [&](VelmoraProgram& velmora, frmMain& window) {
            auto* poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, &window, [&, poll, w = &window] {
                if (relocatedWhenShown < 0 && w->isVisible())
                    relocatedWhenShown = InBacking(QStringLiteral("Completed"));
                if (!refreshing || velmora.Context().runState.ListRefreshInProgress) return;
                poll->stop();
                SetFileSystemFault(nullptr);
                SetRenameFault(nullptr);
                SetDeleteFault(nullptr);
                SetListingFault(nullptr);
                listed = w->listViewInQueue->topLevelItemCount();
                ChooseMenuCommand(w->mnuExit);
                w->cmdExitYes->click();
            });
            poll->start(20);
        });
    SetFileSystemFault(nullptr);
    SetRenameFault(nullptr);
    SetDeleteFault(nullptr);
    SetListingFault(nullptr);
    ASSERT_EQ(exitCode, 0) << "Velmora did not end through its exit";
    EXPECT_EQ(here, 0) << seen.join(QLatin1Char('\n')).toStdString();
    // The window showed before the relocation, which the first refresh ran.
    EXPECT_EQ(relocatedWhenShown, 0);
    EXPECT_EQ(listed, kWaiting + kRecorded);
    EXPECT_EQ(InBacking(QStringLiteral("Completed")), kCompleted);
    EXPECT_EQ(InBacking(), kWaiting + kRecorded);
}

// A share that calls a file just closed busy to its first removal (smbnetfs
// while its client's release is on its way to the server): the start's
// build lists every dictation, and once the program has ended nothing of
// its own (the share clock's stamps, temps) stays in the share.
TEST_F(SlowShareStartTest, AShareThatCallsAFileJustClosedBusyKeepsNothingOfTheProgramsOwn) {
    constexpr int kWaiting = 5, kRecorded = 3;
    if (!MakeShare(0, kWaiting, kRecorded, 0)) {
        if (fs && !fs->mounted()) GTEST_SKIP() << fs->reason().toStdString();
        FAIL() << "the share could not be made";
    }
    ASSERT_TRUE(fs->setBusyAfterClose(true));
    const long probesBefore = FileSystemClockProbes();
    int listed = -1;
    const int exitCode =
        RunFirstRefresh([&](frmMain& w) { listed = w.listViewInQueue->topLevelItemCount(); });
    ASSERT_EQ(exitCode, 0) << "Velmora did not end through its exit";
    EXPECT_EQ(listed, kWaiting + kRecorded);
    // The share's clock was read there: its stamps were made and removed.
    EXPECT_GT(FileSystemClockProbes(), probesBefore);
    QStringList own;
    QDirIterator it(fs->backing(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        if (it.fileName().startsWith(QLatin1Char('.'))) own << name;
    }
    EXPECT_EQ(own.join(QStringLiteral(", ")).toStdString(), "");
}

// A Complete killed while it replaced a length file left its temp in the
// share's AuxFileData, a moment old: the next start of this workstation
// removes it as its own (its run noted it), while another workstation's
// temp there stays for the hourly clean-up.
TEST_F(SlowShareStartTest, TheTempAKilledRunLeftInTheShareGoesAtTheNextStart) {
    if (!MakeShare(0, 3, 0, 0)) {
        if (fs && !fs->mounted()) GTEST_SKIP() << fs->reason().toStdString();
        FAIL() << "the share could not be made";
    }
    QDir().mkpath(backing + QStringLiteral("AuxFileData"));
    const QString mine = QStringLiteral("AuxFileData/.0001 0 Author.aux.vtmp-Kill01");
    const QString others = QStringLiteral("AuxFileData/.0002 0 Author.aux.vtmp-Other1");
    WriteOldFile(backing + mine, "1");
    WriteOldFile(backing + others, "2");
    QFile journal(program + QStringLiteral("/Velmora.temps"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(QFile::encodeName(source + mine) + '\n');
    journal.close();
    ASSERT_EQ(RunFirstRefresh(), 0) << "Velmora did not end through its exit";
    EXPECT_FALSE(QFile::exists(backing + mine));
    EXPECT_TRUE(QFile::exists(backing + others));
}

} // namespace
} // namespace velmora::test
