// A source folder on a share that stopped answering (a stopped FUSE daemon,
// a server gone: every call into it held until it comes back), in the
// running program's composition: the timed steps and the user's steps ask it
// first within a bound while the interface keeps running, tell it busy and
// touch nothing of it; the interface thread never makes a call into it.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>

#include "app/main_window_load.h"
#include "load_exit_fixture.h"
#include "platform/core/folder_answer.h"
#include "player/ui/dictation_opening.h"
#include "support/dead_mount.h"
#include "support/fault_injection.h"
#include "support/machine_delay.h"
#include "support/menu_command.h"
#include "support/silent_folder.h"
#include "support/wav_fixture.h"
#include "worklists/ui/available_refresh.h"

namespace velmora::test {
namespace {

// The bound and what else a step costs here (the fixture's pauses do not
// wait); far short of any outage.
constexpr qint64 kWithinBoundMs = FolderAnswer::kBoundMs + 1500;

QString Dictation(const char* number) {
    return QStringLiteral("%1 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav")
        .arg(QLatin1String(number));
}

QColor ListLight(const frmMain& window) {
    return window.shapeUpdateFileList->palette().color(QPalette::Window);
}

// What a step did, how long it took, and how much of that the machine's
// own load delayed it.
struct Outcome {
    qint64 ms = 0;
    int ticks = 0;
    qint64 delayMs = 0;
};

Outcome Timed(const std::function<void()>& step) {
    const InterfaceTicks heartbeat;
    MachineDelay machine;
    QElapsedTimer took;
    took.start();
    step();
    const qint64 ms = took.elapsed();
    return {ms, heartbeat.ticks, machine.StopMs()};
}

class SilentShareTest : public LoadedJobWindowTest {
  protected:
    void SetUp() override {
        LoadedJobWindowTest::SetUp();
        if (HasFatalFailure()) return;
        source = state().ActiveSourceFolder;
        dictation = Dictation("0001");
        WriteSineWav(source + dictation, 8000, 3000);
        window->cmdUpdateFileList->click();
        ASSERT_EQ(ListedNames(), QStringList{dictation});
        settings().WorkWaitingAlertMode = QStringLiteral("A");
    }
    QStringList ListedNames() const {
        QStringList names;
        for (int i = 0; i < window->listViewInQueue->topLevelItemCount(); ++i)
            names << window->listViewInQueue->topLevelItem(i)->text(11);
        return names;
    }
    QStringList SourceNames() const { return QDir(source).entryList(QDir::Files, QDir::Name); }
    QStringList BoxTitles(qsizetype from) const {
        QStringList titles;
        for (qsizetype i = from; i < dialogs.shown().size(); ++i)
            titles << dialogs.shown()[i].title;
        return titles;
    }
    // The share comes back before a test that waits beyond the bound would
    // hang.
    std::shared_ptr<SilentFolder> Silence(const QString& folder) {
        auto share = std::make_shared<SilentFolder>(folder);
        QTimer::singleShot(FolderAnswer::kBoundMs + 8000, window.get(),
                           [weak = std::weak_ptr<SilentFolder>(share)] {
                               if (const auto alive = weak.lock()) alive->Answer();
                           });
        return share;
    }
    QString source;
    QString dictation;
};

// Refresh pressed, the timed refresh, the Available menu and the new-work
// announcement's tick each return within the bound while the interface's
// timers tick, tell the source busy (the list's light red, the Path Busy box
// for a refresh), and ask it once in all; while that question is held a
// second run neither asks nor waits; once the share is back, the next run
// lists the folder.
TEST_F(SilentShareTest, TimedAndPressedRefreshesAreBusyWithinTheBound) {
    const struct {
        const char* what;
        std::function<void()> run;
        bool refresh;
    } steps[] = {
        {"Refresh pressed", [&] { window->cmdUpdateFileList->click(); }, true},
        {"the timed refresh", [&] { services->availableRefresh->tmrGetAllJobs_Timer(); }, true},
        {"the Available menu",
         [&] {
             window->mnuViewQueue->setEnabled(true);
             ChooseMenuCommand(window->mnuViewQueue);
         },
         true},
        {"the announcement's tick",
         [&] { services->availableRefresh->tmrWorkWaitingAlert_Timer(); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        state().LastAvailableCount = 0;
        state().AvailableCount = 0;
        window->SetLight(IntakeLight::UpdateFileList, LightColor::Green);
        std::shared_ptr<SilentFolder> share = Silence(source);
        const qsizetype boxes = dialogs.shown().size();

        const Outcome first = Timed(step.run);
        EXPECT_LT(first.ms, kWithinBoundMs);
        EXPECT_GT(first.ticks, 10);
        EXPECT_EQ(ListLight(*window), QColor(255, 0, 0));
        EXPECT_EQ(state().AvailableCount, 0); // the count kept
        EXPECT_FALSE(state().ListRefreshInProgress);
        if (step.refresh) {
            ASSERT_EQ(BoxTitles(boxes), QStringList{"Velmora - Path Busy"});
            EXPECT_TRUE(dialogs.shown().last().text.startsWith("The path " + source + " is busy."));
            EXPECT_TRUE(ListedNames().isEmpty());
            EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     0     00:00:00");
        } else {
            EXPECT_TRUE(BoxTitles(boxes).isEmpty());
            EXPECT_TRUE(window->tmrWorkWaitingAlert->isActive());
        }

        const Outcome again = Timed(step.run);
        EXPECT_LT(again.ms, 1000);
        EXPECT_EQ(share->Held(), 1);
        EXPECT_EQ(share->OnInterfaceThread(), 0);

        share.reset();
        const qsizetype before = dialogs.shown().size();
        if (!step.refresh) dialogs.Answer(DialogAnswer::Yes); // see it now
        step.run();
        EXPECT_EQ(ListedNames(), QStringList{dictation});
        EXPECT_EQ(ListLight(*window), QColor(0, 255, 0));
        EXPECT_EQ(BoxTitles(before),
                  step.refresh ? QStringList{} : QStringList{"Velmora - New Dictation"});
    }
}

// An eW2 queue on a share that does not answer is asked with the source,
// within the same bound, and met by its step as a queue that cannot be
// listed; the rest of the sweep and the build go on.
TEST_F(SilentShareTest, AQueueThatDoesNotAnswerIsOneItsStepCannotList) {
    settings().Ew2QueuePath = QStringLiteral("c:\\eW2Drop");
    state().Ew2QueueFolder = drive.Path("eW2Drop/");
    QDir().mkpath(state().Ew2QueueFolder);
    WriteOldFile(state().Ew2QueueFolder + Dictation("0009").chopped(4) + ".eW2", "wav");
    std::shared_ptr<SilentFolder> share = Silence(state().Ew2QueueFolder);
    const qsizetype boxes = dialogs.shown().size();
    const Outcome outcome = Timed([&] { window->cmdUpdateFileList->click(); });
    EXPECT_LT(outcome.ms, kWithinBoundMs);
    EXPECT_GT(outcome.ticks, 10);
    EXPECT_EQ(BoxTitles(boxes), QStringList{"Velmora - Intake Path (eW2) Offline"});
    EXPECT_EQ(window->shapeeW2->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(ListedNames(), QStringList{dictation});
    EXPECT_EQ(ListLight(*window), QColor(0, 255, 0));
    EXPECT_EQ(share->Held(), 1);
    EXPECT_EQ(share->OnInterfaceThread(), 0);
}

// Opening a dictation, Play, Complete, Save, Skip and the Completed actions
// on a share that does not answer: the Path Busy box, nothing renamed,
// moved or deleted, the job as it was.
TEST_F(SilentShareTest, UserStepsOnAShareThatDoesNotAnswerDoNothing) {
    const QString completed = source + "Completed/";
    const QString done = "0002 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 Completed 0_Tess 989 1 16 "
                         "2024 10 0 0.wav";
    WriteSineWav(completed + done, 8000, 1000);
    auto selectRow = [&] {
        QTreeWidget* list = window->listViewInQueue;
        ASSERT_EQ(list->topLevelItemCount(), 1);
        emit list->itemClicked(list->topLevelItem(0), 0);
    };
    auto openJob = [&] {
        selectRow();
        window->cmdPlay->click();
        ASSERT_TRUE(state().JobStarted);
    };
    const struct {
        const char* what;
        std::function<void()> before;
        std::function<void()> step;
        bool jobOpen;
    } steps[] = {
        {"Play", selectRow, [&] { window->cmdPlay->click(); }, false},
        {"Complete", openJob, [&] { emit window->cmdComplete->clicked(); }, true},
        {"Save", openJob, [&] { emit window->cmdSave->clicked(); }, true},
        {"Skip", openJob, [&] { emit window->cmdSkip->clicked(); }, true},
        // The click names the row (CurrentFileName); nothing is opened.
        {"a row clicked", [&] { state().CurrentFileName = dictation; }, selectRow, false},
        {"Move to AVAILABLE", [&] { state().CompletedFileName = done; },
         [&] { emit window->cmdMoveToQueue->clicked(); }, false},
        {"Delete One", [&] { state().CompletedFileName = done; },
         [&] { emit window->cmdDeleteOneCompleted->clicked(); }, false},
        {"the Completed preview", [&] { state().CompletedFileName = done; },
         [&] { services->opening->PreviewCompletedFile(); }, false},
        {"Send To",
         [&] {
             selectRow();
             window->comboUploadTo->addItem(QStringLiteral("Elsewhere"));
             window->comboUploadTo->setCurrentIndex(window->comboUploadTo->count() - 1);
         },
         [&] { emit window->cmdUploadTo[0]->clicked(); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        if (HasFatalFailure()) return;
        const QString open = state().CurrentFileName;
        std::shared_ptr<SilentFolder> share = Silence(source);
        const qsizetype boxes = dialogs.shown().size();

        const Outcome outcome = Timed(step.step);
        EXPECT_LT(outcome.ms, kWithinBoundMs);
        EXPECT_GT(outcome.ticks, 10);
        ASSERT_EQ(BoxTitles(boxes), QStringList{"Velmora - Path Busy"});
        EXPECT_EQ(share->OnInterfaceThread(), 0);
        EXPECT_EQ(state().JobStarted, step.jobOpen);
        EXPECT_EQ(state().CurrentFileName, open);
        EXPECT_FALSE(state().JobActionBusy);
        EXPECT_FALSE(window->tmrPlaySnipet->isActive()); // no preview began
        share.reset();
        EXPECT_EQ(SourceNames(), QStringList{dictation});
        EXPECT_TRUE(QFile::exists(completed + done));
        EXPECT_EQ(ListedNames(), QStringList{dictation});
        // What was open is closed as the user would close it.
        if (state().JobStarted) {
            emit window->cmdSkip->clicked();
            ASSERT_FALSE(state().JobStarted);
        }
        window->cmdUpdateFileList->click();
    }
}

// A refresh that met the source silent leaves the list empty and its light
// red; once the share answers again, the next tick of the announcement's
// timer lists the folder, without a Refresh and whether or not new work is
// announced, and asks nothing.
TEST_F(SilentShareTest, ASourceThatAnswersAgainIsListedByTheNextTick) {
    for (const char* mode : {"A", "0"}) {
        SCOPED_TRACE(mode);
        settings().WorkWaitingAlertMode = QString::fromLatin1(mode);
        settings().NewDictationAlertInterval = QStringLiteral("1");
        std::shared_ptr<SilentFolder> share = Silence(source);
        window->cmdUpdateFileList->click();
        ASSERT_TRUE(ListedNames().isEmpty());
        ASSERT_EQ(ListLight(*window), QColor(255, 0, 0));
        ASSERT_TRUE(window->tmrWorkWaitingAlert->isActive());
        const qsizetype boxes = dialogs.shown().size();
        share.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ListedNames().isEmpty(); },
                                    window->tmrWorkWaitingAlert->interval() + kWithinBoundMs));
        EXPECT_EQ(ListedNames(), QStringList{dictation});
        EXPECT_EQ(ListLight(*window), QColor(0, 255, 0));
        EXPECT_TRUE(BoxTitles(boxes).isEmpty());
        EXPECT_TRUE(window->tmrWorkWaitingAlert->isActive());
    }
}

// A question held by the share keeps nobody from leaving: with a job open
// (Save, pressed by the exit, tells the share busy and renames nothing) the
// exit ends the program at once, and the held question's thread is not
// waited for.
TEST_F(SilentShareTest, TheUserCanExitWhileAQuestionIsHeld) {
    QTreeWidget* list = window->listViewInQueue;
    emit list->itemClicked(list->topLevelItem(0), 0);
    window->cmdPlay->click();
    ASSERT_TRUE(state().JobStarted);
    window->cmdSkip->setEnabled(true);
    std::shared_ptr<SilentFolder> share = Silence(source);
    window->cmdUpdateFileList->setEnabled(true);
    Exit();
    const Outcome outcome = Timed([&] {
        ChooseMenuCommand(window->mnuExit);
        window->cmdExitYes->click();
    });
    EXPECT_EQ(ends, 1);
    EXPECT_LT(outcome.ms, kWithinBoundMs);
    EXPECT_EQ(BoxTitles(0).last(), "Velmora - Path Busy");
    EXPECT_EQ(SourceNames(), QStringList{dictation});
    EXPECT_EQ(FolderAnswer::Unreturned(), 1);
    EXPECT_EQ(share->OnInterfaceThread(), 0);
}

// The same on a real mount whose daemon answers nothing, where the machine
// allows one: the kernel holds every call into it from any thread, so a
// call of the interface thread would hold the test until the daemon's end
// (15 s). The start shows the window within the bound; the first refresh,
// Refresh pressed, the announcement's tick, the Completed view and the
// clean-up after the start then pass over the mount without waiting again.
class DeadMountTest : public LoadExitFixture {};

TEST_F(DeadMountTest, AStartWithASourceOnADeadMountShowsTheWindowWithinTheBound) {
    clock.SetNow(QDateTime::currentDateTime());
    settings().InQueuePath = QStringLiteral("C:\\Kelmor\\Share");
    settings().WorkWaitingAlertMode = QStringLiteral("A");
    DeadMount mount(drive.Root() + "/Kelmor/Share");
    if (!mount.Mounted()) GTEST_SKIP() << mount.Refusal().toStdString();
    MainWindowLoad load(*context, *window, *services);
    Outcome outcome = Timed([&] {
        load.frmMain_Load();
        window->show();
    });
    EXPECT_LT(outcome.ms, kWithinBoundMs);
    EXPECT_GT(outcome.ticks, 10);
    EXPECT_TRUE(window->isVisible());
    window->tmrGetAllJobs->stop();
    outcome = Timed([&] {
        services->availableRefresh->tmrGetAllJobs_Timer();
        window->cmdUpdateFileList->click();
        services->availableRefresh->tmrWorkWaitingAlert_Timer();
        ChooseMenuCommand(window->mnuViewCompleted);
        QTest::qWait(500);
    });
    EXPECT_LT(outcome.ms, 2000);
    EXPECT_EQ(ListLight(*window), QColor(255, 0, 0));
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Path Busy");
}

// A folder of the program's own on a mount whose daemon answers nothing (as
// the Files/InQueue folder of an office that mounted it from a server that
// went away): the start asks the folders it touches with the sources, within
// one bound, shows the window and tells the folder; no step touches it, and
// what lies in the queues stays (a recording the start would have moved into
// the silent folder waits in its queue); the other folders are made as at
// every start.
struct OwnFolderRow {
    const char* mounted;   // under the drive root
    const char* told;      // the folder the Path Busy box names; null: none
    bool quarantineSilent; // the recording's quarantine lies in the silent folder
};

void PrintTo(const OwnFolderRow& row, std::ostream* os) {
    *os << row.mounted;
}

class OwnFolderOnADeadMountTest : public LoadExitFixture,
                                  public ::testing::WithParamInterface<OwnFolderRow> {};

TEST_P(OwnFolderOnADeadMountTest, TheStartShowsTheWindowWithinTheBoundAndTellsIt) {
    const OwnFolderRow& row = GetParam();
    clock.SetNow(QDateTime::currentDateTime());
    settings().InQueuePath = QStringLiteral("C:\\Kelmor\\Velmora\\Files\\InQueue");
    const QString dss = programFolder + "/Files/PendingProcessing/dssQueue/memo.dss";
    WriteOldFile(dss, "recording");
    WriteOldFile(programFolder + "/Files/PendingProcessing/dssQueue/memo.wav", "");
    DeadMount mount(drive.Root() + '/' + row.mounted);
    if (!mount.Mounted()) GTEST_SKIP() << mount.Refusal().toStdString();
    MainWindowLoad load(*context, *window, *services);
    const Outcome outcome = Timed([&] {
        load.frmMain_Load();
        window->show();
    });
    // What the start made the window wait, the machine's own delay aside.
    EXPECT_LT(outcome.ms - outcome.delayMs, kWithinBoundMs)
        << outcome.ms << " ms, " << outcome.delayMs << " ms of them the machine's";
    EXPECT_GT(outcome.ticks, 10);
    EXPECT_TRUE(window->isVisible());
    const QString quarantined = programFolder + "/Files/InQueue/UnplayableDSS/memo.dss";
    EXPECT_EQ(QFile::exists(dss), row.quarantineSilent);
    if (!row.quarantineSilent) {
        EXPECT_TRUE(QFile::exists(quarantined));
    }
    EXPECT_TRUE(QDir(programFolder + "/Snapshots").exists());
    window->tmrGetAllJobs->stop();
    const Outcome refresh = Timed([&] { services->availableRefresh->tmrGetAllJobs_Timer(); });
    EXPECT_LT(refresh.ms - refresh.delayMs, kWithinBoundMs);
    EXPECT_EQ(QFile::exists(dss), row.quarantineSilent);
    // Told once in all, the start's steps and its first refresh together,
    // naming the folder that does not answer.
    QStringList told;
    for (const auto& box : dialogs.shown())
        if (box.title == "Velmora - Path Busy") told << box.text.section(" is busy.", 0, 0);
    EXPECT_EQ(told,
              row.told ? QStringList{"The path " + drive.Root() + '/' + row.told} : QStringList());
    // A refresh the user asks for tells it again.
    window->cmdUpdateFileList->click();
    if (row.quarantineSilent) {
        EXPECT_EQ(dialogs.shown().last().title, "Velmora - Path Busy");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, OwnFolderOnADeadMountTest,
    ::testing::Values(
        OwnFolderRow{"Kelmor/Velmora/Files/InQueue", "Kelmor/Velmora/Files/InQueue", true},
        OwnFolderRow{"Kelmor/Velmora/Reports", "Kelmor/Velmora/Reports", false},
        OwnFolderRow{"Kelmor/Velmora/Files/PendingProcessing/FtpQueue",
                     "Kelmor/Velmora/Files/PendingProcessing/FtpQueue", false},
        // Only removed when empty, never made: a removal looks into it.
        OwnFolderRow{"Kelmor/Velmora/TempFiles", "Kelmor/Velmora/TempFiles", false},
        // Made at every start, outside the program folder.
        OwnFolderRow{"Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data",
                     "Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data", false},
        // The Send To destinations are listed at start; no folder of the
        // program's own, and no step of the start tells it.
        OwnFolderRow{"Kelmor/Parcelry/Intake Paths/Velmora", nullptr, false}),
    [](const ::testing::TestParamInfo<OwnFolderRow>& info) {
        QString name = QString::fromLatin1(info.param.mounted);
        name.remove(QStringLiteral("Kelmor/Velmora/"));
        return name.replace(u'/', u'_').replace(u' ', u'_').toStdString();
    });

// Two folders of the program's own on two dead mounts: each is told once,
// by its own box.
TEST_F(DeadMountTest, EachOwnFolderThatDoesNotAnswerIsToldOnce) {
    clock.SetNow(QDateTime::currentDateTime());
    DeadMount reports(programFolder + "/Reports");
    if (!reports.Mounted()) GTEST_SKIP() << reports.Refusal().toStdString();
    DeadMount queue(programFolder + "/Files/PendingProcessing/FtpQueue");
    if (!queue.Mounted()) GTEST_SKIP() << queue.Refusal().toStdString();
    MainWindowLoad load(*context, *window, *services);
    const Outcome outcome = Timed([&] {
        load.frmMain_Load();
        window->show();
    });
    EXPECT_LT(outcome.ms - outcome.delayMs, kWithinBoundMs);
    window->tmrGetAllJobs->stop();
    services->availableRefresh->tmrGetAllJobs_Timer();
    QStringList told;
    for (const auto& box : dialogs.shown())
        if (box.title == "Velmora - Path Busy") told << box.text.section(" is busy.", 0, 0);
    told.sort();
    EXPECT_EQ(told, (QStringList{"The path " + programFolder + "/Files/PendingProcessing/FtpQueue",
                                 "The path " + programFolder + "/Reports"}));
}

// The same folder held by a share that comes back: the interface thread
// never calls into it during the start, and once the share answers, the
// next tick lists what it holds, without a Refresh.
class SilentOwnFolderTest : public LoadExitFixture {};

TEST_F(SilentOwnFolderTest, TheStartNeverWaitsOnItAndTheTickListsItOnceItAnswers) {
    settings().InQueuePath = QStringLiteral("C:\\Kelmor\\Velmora\\Files\\InQueue");
    settings().NewDictationAlertInterval = QStringLiteral("1");
    const QString inQueue = programFolder + "/Files/InQueue";
    const QString dictation = Dictation("0003");
    WriteSineWav(inQueue + '/' + dictation, 8000, 1000);
    auto share = std::make_shared<SilentFolder>(inQueue);
    MainWindowLoad load(*context, *window, *services);
    const Outcome outcome = Timed([&] {
        load.frmMain_Load();
        window->show();
    });
    EXPECT_LT(outcome.ms, kWithinBoundMs);
    window->tmrGetAllJobs->stop();
    services->availableRefresh->tmrGetAllJobs_Timer();
    EXPECT_EQ(share->OnInterfaceThread(), 0);
    EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 0);
    share.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->listViewInQueue->topLevelItemCount() == 1; },
                                window->tmrWorkWaitingAlert->interval() + kWithinBoundMs));
    ASSERT_EQ(window->listViewInQueue->topLevelItemCount(), 1);
    EXPECT_EQ(window->listViewInQueue->topLevelItem(0)->text(11), dictation);
}

// A busy machine: the first question to each folder of the drive (all on
// this computer's own disk) comes back only after the bound, as on a
// machine too busy to give it its turn. The start tells none of them busy,
// and none is passed over: the first refresh lists the source, the
// wallpapers are listed, the reports folder is there.
class LateOwnDiskTest : public LoadExitFixture {};

TEST_F(LateOwnDiskTest, AStartWhoseQuestionsComeLateTellsNoFolderOfTheDiskBusy) {
    clock.SetNow(QDateTime::currentDateTime());
    settings().InQueuePath = QStringLiteral("C:\\Kelmor\\Velmora\\Files\\InQueue");
    const QString dictation = Dictation("0004");
    WriteSineWav(programFolder + "/Files/InQueue/" + dictation, 8000, 1000);
    MakeOld(programFolder + "/Files/InQueue/" + dictation);
    WriteOldFile(programFolder + "/Fascia/Lake.bmp", "picture");
    struct Late {
        QString root;
        std::mutex mutex;
        QStringList asked;
    };
    auto late = std::make_shared<Late>();
    late->root = QDir::cleanPath(drive.Root());
    // Shared with a question that might outlive the test.
    ScopedListingFault fault([late](const QString& listed, ListingStep step) {
        const QString folder = QDir::cleanPath(listed);
        if (step != ListingStep::Open || !folder.startsWith(late->root + u'/') ||
            QThread::currentThread() == QCoreApplication::instance()->thread())
            return 0;
        {
            const std::lock_guard<std::mutex> guard(late->mutex);
            if (late->asked.contains(folder)) return 0;
            late->asked << folder;
        }
        QThread::msleep(FolderAnswer::kBoundMs + 1000);
        return 0;
    });
    MainWindowLoad load(*context, *window, *services);
    load.frmMain_Load();
    window->show();
    window->tmrGetAllJobs->stop();
    services->availableRefresh->tmrGetAllJobs_Timer();
    QStringList busy;
    for (const auto& box : dialogs.shown())
        if (box.title == "Velmora - Path Busy") busy << box.text;
    EXPECT_EQ(busy.join(" | "), "");
    ASSERT_EQ(window->listViewInQueue->topLevelItemCount(), 1);
    EXPECT_EQ(window->listViewInQueue->topLevelItem(0)->text(11), dictation);
    EXPECT_EQ(window->listFasciaImages, QStringList{"Lake.bmp"});
    EXPECT_TRUE(QDir(programFolder + "/Reports/Available").exists());
}

} // namespace
} // namespace velmora::test
