// The Available refreshes in the running program's composition, with the
// real intake steps, real folders and the real list build.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>

#include "app/main_window_load.h"
#include "config/ui/frm_configuration.h"
#include "config/ui/pages/work_filters_page.h"
#include "intake/conversion_failure.h"
#include "load_exit_fixture.h"
#include "shell/filter_name_list.h"
#include "support/fault_injection.h"
#include "support/menu_command.h"
#include "support/temp_drive.h"
#include "worklists/ui/available_refresh.h"
#include "worklists/ui/work_list_busy_state.h"
#include "worklists/ui/work_list_events.h"
#include "worklists/work_list_build_core.h"

namespace velmora::test {
namespace {

QString Dictation(const char* number, const char* author = "Ann-Other") {
    return QStringLiteral("%1 0 %2 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav")
        .arg(QLatin1String(number), QLatin1String(author));
}

class AvailableRefreshTest : public LoadExitFixture {
  protected:
    void SetUp() override {
        LoadExitFixture::SetUp();
        if (HasFatalFailure()) return;
        settings().Ew2QueuePath = QStringLiteral("c:\\eW2Drop");
        load = std::make_unique<MainWindowLoad>(*context, *window, *services);
        load->frmMain_Load();
        refreshListOffAtLoad = !window->cmdUpdateFileList->isEnabled();
        SkipFirstRefresh();
        ASSERT_FALSE(state().Ds2QueueFolder.isEmpty());
        ASSERT_TRUE(QDir(state().ActiveSourceFolder).exists());
        state().Ew2QueueFolder = drive.Path("eW2Drop/");
        for (const QString& queue :
             {state().Ds2QueueFolder, state().Eu2QueueFolder, state().Ew2QueueFolder})
            QDir().mkpath(queue);
    }
    void TearDown() override {
        SetDeleteFault(nullptr);
        SetRenameFault(nullptr);
        SetLinkFault(nullptr);
        load.reset();
        LoadExitFixture::TearDown();
    }
    void Exec(const QString& sql) {
        QSqlQuery q(context->database.Connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // Refresh List was off as the load step left the window.
    bool refreshListOffAtLoad = false;
    // A refresh of its own with the program's hooks, changed by `adjust`.
    AvailableRefresh& Rebuild(const std::function<void(AvailableRefreshHooks&)>& adjust = {}) {
        AvailableRefreshHooks hooks = services->AvailableRefreshHooksFor();
        if (adjust) adjust(hooks);
        services->availableRefresh = std::make_unique<AvailableRefresh>(
            state(), settings(), context->database, dialogs, *window, *services->busyState,
            *services->availableList, *services->listEvents, std::move(hooks));
        return *services->availableRefresh;
    }
    QStringList SourceFiles() const {
        return QDir(context->runState.ActiveSourceFolder).entryList(QDir::Files, QDir::Name);
    }
    QStringList ListedNames() const {
        QStringList names;
        for (int i = 0; i < window->listViewInQueue->topLevelItemCount(); ++i)
            names << window->listViewInQueue->topLevelItem(i)->text(11);
        return names;
    }
    std::unique_ptr<MainWindowLoad> load;
};

// A rejected recording that cannot leave its queue ends the program after
// its message: nothing more of the sweep runs, whichever refresh started
// it, and nothing the workstation held is left held.
TEST_F(AvailableRefreshTest, NothingOfTheSweepRunsAfterTheProgramEnds) {
    const struct {
        const char* name;
        std::function<void()> start;
    } refreshes[] = {
        {"Refresh List", [&] { window->cmdUpdateFileList->click(); }},
        {"first refresh",
         [&] {
             window->tmrGetAllJobs->start(0);
             ASSERT_TRUE(QTest::qWaitFor([&] { return ends > 0; }, 10000));
         }},
        {"Available menu",
         [&] {
             window->mnuViewQueue->setEnabled(true);
             ChooseMenuCommand(window->mnuViewQueue);
         }},
    };
    for (const auto& r : refreshes) {
        SCOPED_TRACE(r.name);
        // A program of its own for each case: the end is for good.
        QStringList released;
        Rebuild(
            [&](AvailableRefreshHooks& h) { h.releaseMediaFile = [&] { released << "file"; }; });
        // The import's refresh enables the menus as it ends: off here, so
        // that the menus tell whether a step after the end ran.
        settings().WavQueuePath.clear();
        ends = 0;
        const qsizetype boxes = dialogs.shown().size();
        const QString ds2 = state().Ds2QueueFolder + "Memo.dS2";
        const QString eu2 = state().Eu2QueueFolder + "Talk.eU2";
        const QString ew2 = state().Ew2QueueFolder + "Note.eW2";
        WriteOldFile(ds2, "not a recording"); // no converter reads DS2
        WriteOldFile(eu2, QByteArray(800, char(0x80)));
        WriteOldFile(ew2, "wav");
        WriteOldFile(state().ActiveSourceFolder + "Waiting.wav", "dictation");
        window->listViewInQueue->clear();
        auto* earlier = new QTreeWidgetItem(window->listViewInQueue);
        earlier->setText(11, "earlier");
        window->SetWorkMenusEnabled(false);
        SetDeleteFault([](const QString& path) { return path.endsWith(".dS2") ? EACCES : 0; });

        r.start();

        SetDeleteFault(nullptr);
        EXPECT_EQ(ends, 1);
        ASSERT_EQ(dialogs.shown().size(), boxes + 1);
        EXPECT_EQ(dialogs.shown().last().title, "Velmora - DSS Conversion");
        EXPECT_TRUE(Exists(ds2));
        EXPECT_TRUE(Exists(ConversionErrorFolder("dS2Queue") + "/Memo.dS2"));
        // The later steps and the list build did not run.
        EXPECT_EQ(ReadAll(eu2).size(), 800);
        EXPECT_EQ(ReadAll(ew2), "wav");
        EXPECT_EQ(SourceFiles(), QStringList{"Waiting.wav"}); // not renamed by a list build
        EXPECT_EQ(ListedNames(), QStringList{"earlier"});
        EXPECT_FALSE(window->mnuFile->isEnabled());
        // Released before the end: the player's file and the refresh flag.
        EXPECT_FALSE(released.isEmpty());
        EXPECT_FALSE(state().ListRefreshInProgress);
        EXPECT_FALSE(window->tmrWorkWaitingAlert->isActive());

        // Events handled before the loop ends start no sweep either.
        window->cmdUpdateFileList->click();
        ChooseMenuCommand(window->mnuViewQueue);
        window->tmrWorkWaitingAlert->timeout({});
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(dialogs.shown().size(), boxes + 1);
        EXPECT_TRUE(Exists(eu2));
        EXPECT_EQ(ListedNames(), QStringList{"earlier"});

        for (const QString& folder : {state().ActiveSourceFolder, state().Ds2QueueFolder,
                                      state().Eu2QueueFolder, state().Ew2QueueFolder}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        QDir(ConversionErrorFolder("dS2Queue")).removeRecursively();
    }
}

// A press of Refresh List or of the Available menu while a refresh runs
// (from a pause inside it) nests no second sweep.
TEST_F(AvailableRefreshTest, ASecondRefreshDuringABuildIsIgnored) {
    WriteOldFile(state().ActiveSourceFolder + Dictation("0001"));
    // The pauses of one refresh, with nothing pressed meanwhile.
    pauses.clear();
    window->cmdUpdateFileList->click();
    const QList<double> single = pauses;
    int presses = 0;
    services->pause = [&](double seconds) {
        pauses << seconds;
        if (seconds == 0.1 && presses < 3) {
            ++presses;
            window->cmdUpdateFileList->click();
            services->availableRefresh->mnuViewQueue_Click();
        }
    };
    pauses.clear();
    window->cmdUpdateFileList->click();
    EXPECT_EQ(presses, 3); // during the sweep and during the build
    EXPECT_EQ(pauses, single);
    EXPECT_EQ(ListedNames(), QStringList{Dictation("0001")});
    EXPECT_FALSE(state().ListRefreshInProgress);
}

// Cancel pressed while the build walks a folder on a slow share ends the
// build at the next file: the rows found so far stay, the hourglass goes,
// and the exit question then shows and ends the program.
TEST_F(AvailableRefreshTest, CancelDuringALongBuildEndsItAndTheExitThenWorks) {
    Exit();
    window->show();
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i)
        WriteOldFile(state().ActiveSourceFolder +
                     Dictation(QByteArray::number(1000 + i).constData()));
    // Every open of a dictation pays a share's call: the walk outlasts many
    // turns of the interface.
    const QString folder = state().ActiveSourceFolder;
    SetOpenFault([&](const QString& path, int) {
        if (path.startsWith(folder))
            QThread::usleep(1000 * WorkListBuildCore::kInterfaceSliceMs / 25);
        return 0;
    });
    bool pressed = false;
    QTimer presser;
    presser.setInterval(0);
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (pressed || !window->lblAutoRefreshQueueList2->text().contains("files processed") ||
            !window->cmdQueueRefreshHalt->isEnabled())
            return;
        pressed = true;
        QTest::mouseClick(window->cmdQueueRefreshHalt, Qt::LeftButton);
    });
    presser.start();
    window->cmdUpdateFileList->click();
    presser.stop();
    SetOpenFault(nullptr);
    EXPECT_TRUE(pressed);
    EXPECT_LT(ListedNames().size(), kFiles);
    EXPECT_FALSE(state().ListRefreshInProgress);
    ChooseMenuCommand(window->mnuExit);
    ASSERT_TRUE(window->frameExit->isVisible());
    QTest::mouseClick(window->cmdExitYes, Qt::LeftButton);
    EXPECT_EQ(ends, 1);
}

TEST_F(AvailableRefreshTest, RefreshListEndsWithTheControlsBackAndANewBaseline) {
    settings().NewDictationAlertInterval = QStringLiteral("9");
    state().ReviewOnlySetting = true;
    state().HaltAvailableRefresh = true;
    state().LastAvailableCount = 0;
    WriteOldFile(state().ActiveSourceFolder + Dictation("0001"));
    WriteOldFile(state().ActiveSourceFolder + Dictation("0002"));
    window->cmdUpdateFileList->click();
    EXPECT_EQ(ListedNames().size(), 2); // the flag was cleared first
    EXPECT_FALSE(state().HaltAvailableRefresh);
    EXPECT_FALSE(state().ListRefreshInProgress);
    EXPECT_TRUE(window->cmdQueueRefreshHalt->isEnabled());
    EXPECT_EQ(state().LastAvailableCount, 2);
    EXPECT_TRUE(window->tmrWorkWaitingAlert->isActive());
    EXPECT_EQ(window->tmrWorkWaitingAlert->interval(), 9000);
    EXPECT_FALSE(window->listViewInQueue->isHidden());
    EXPECT_TRUE(window->cmdUploadTo[0]->isHidden()); // Send To, review only
    EXPECT_FALSE(window->cmdUploadTo[1]->isHidden());
    EXPECT_TRUE(window->cmdUploadTo[1]->isEnabled()); // rows are listed
    EXPECT_TRUE(window->mnuFile->isEnabled());
    EXPECT_FALSE(window->slPosition->isEnabled());
    EXPECT_FALSE(window->cmdPlay->isEnabled());
}

// Refresh List clicked over a source whose ".eW2" recording the folder will
// not let be renamed (this workstation may not change it): the rest is
// listed each time, the list's light green; the user is told once.
TEST_F(AvailableRefreshTest, ARecordingTheFolderWillNotLetBeRenamedLeavesTheRestListed) {
    const QString source = state().ActiveSourceFolder;
    WriteOldFile(source + Dictation("0001"));
    WriteOldFile(source + Dictation("0002").chopped(4) + ".eW2", "wav");
    const auto refused = [&](const QString& path) {
        return path.startsWith(source) && path.endsWith(QLatin1String(".eW2")) ? EACCES : 0;
    };
    SetRenameFault([&](const QString& from, const QString&) { return refused(from); });
    SetLinkFault([&](const QString& from, const QString&) { return refused(from); });
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        QTest::mouseClick(window->cmdUpdateFileList, Qt::LeftButton);
        EXPECT_EQ(ListedNames(), QStringList{Dictation("0001")});
        EXPECT_EQ(window->shapeUpdateFileList->palette().color(QPalette::Window),
                  QColor(0, 255, 0));
        EXPECT_FALSE(state().ListRefreshInProgress);
    }
    SetRenameFault(nullptr);
    SetLinkFault(nullptr);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Recording Not Renamed");
    QTest::mouseClick(window->cmdUpdateFileList, Qt::LeftButton);
    QStringList listed = ListedNames();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{Dictation("0001"), Dictation("0002")}));
}

// The edition marker: FTP routing, DSS import, DS2 and eU2 do nothing; the
// eW2 step and the build still run.
TEST_F(AvailableRefreshTest, EditionMarkerSkipsFtpDs2AndEu2) {
    state().FerrovantEdition = true;
    const QString ftp = state().FtpQueueFolder + "Fetched.wav";
    const QString ds2 = state().Ds2QueueFolder + "Memo.dS2";
    const QString eu2 = state().Eu2QueueFolder + "Talk.eU2";
    WriteOldFile(ftp, "ftp");
    WriteOldFile(ds2, "ds2");
    WriteOldFile(eu2, QByteArray(800, char(0x80)));
    WriteOldFile(state().Ew2QueueFolder + Dictation("0009").chopped(4) + ".eW2", "wav");
    window->cmdUpdateFileList->click();
    EXPECT_TRUE(Exists(ftp));
    EXPECT_TRUE(Exists(ds2));
    EXPECT_TRUE(Exists(eu2));
    EXPECT_EQ(ListedNames(), QStringList{Dictation("0009")});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// With auto-queue on, a dictation another workstation holds leaves the list
// and the next free one is opened.
TEST_F(AvailableRefreshTest, AutoSelectionPassesOverAHeldDictation) {
    QStringList opened;
    Rebuild([&](AvailableRefreshHooks& h) {
        h.getSelectedJob = [&] { opened << state().CurrentFileName; };
    });
    settings().AutoQueueDocumentFlag = QStringLiteral("Y");
    state().AutoQueueNext = true;
    for (const char* n : {"0001", "0002"})
        WriteOldFile(state().ActiveSourceFolder + Dictation(n));
    window->cmdUpdateFileList->click();
    ASSERT_EQ(ListedNames().size(), 2);
    const QString first = ListedNames().first();
    const QString second = ListedNames().last();
    opened.clear();
    ChildHold hold(state().ActiveSourceFolder + first);
    ASSERT_TRUE(hold.IsHeld());
    services->availableRefresh->AutoSelectNextJob();
    EXPECT_EQ(opened, QStringList{second});
    EXPECT_EQ(ListedNames(), QStringList{second});
    EXPECT_EQ(state().AvailableSelectedIndex, 1);
    EXPECT_EQ(state().AvailableRowCount, 1);
}

TEST_F(AvailableRefreshTest, FirstRefreshPurgesOnlySourcesWithDaysAndKeepsTheBaseline) {
    Exec("UPDATE GeneralSettings SET DeleteCompletedFilesPool1 = '', "
         "DeleteCompletedFilesPool2 = '0', DeleteCompletedFilesPool3 = 'x', "
         "DeleteCompletedFilesPool4 = '2'");
    QStringList calls;
    Rebuild([&](AvailableRefreshHooks& h) {
        h.deleteOldCompletedFiles = [&](const QString& folder) {
            calls << QStringLiteral("purge %1 %2").arg(folder).arg(state().PurgeKeepDays);
            // The deletion's own Cancel is offered meanwhile; Refresh List
            // waits for the first refresh's end.
            EXPECT_FALSE(window->frameDeleteOldJobsHalt->isHidden());
            EXPECT_FALSE(window->cmdUpdateFileList->isEnabled());
        };
        h.armDailyPurge = [&] { calls << "arm"; };
    });
    state().SourceFolder4 = drive.Path("Four/");
    state().LastAvailableCount = 0;
    // The days are read as stored; the live settings keep what they hold.
    settings().DeleteCompletedFilesPool4 = QStringLiteral("9");
    settings().Speed = QStringLiteral("0");
    WriteOldFile(state().ActiveSourceFolder + Dictation("0001"));
    // Off from the load to the first refresh's end, as the window comes.
    EXPECT_TRUE(refreshListOffAtLoad);
    window->cmdUpdateFileList->setEnabled(false);
    window->tmrGetAllJobs->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ListedNames().isEmpty(); }, 5000));
    EXPECT_FALSE(window->tmrGetAllJobs->isActive());
    EXPECT_EQ(calls, (QStringList{"purge " + drive.Path("Four/") + " 2", "arm"}));
    EXPECT_EQ(settings().DeleteCompletedFilesPool4, "9");
    EXPECT_EQ(settings().Speed, "0");
    EXPECT_TRUE(window->frameDeleteOldJobsHalt->isHidden());
    EXPECT_FALSE(window->frameQueueRefreshProgress->isHidden());
    EXPECT_EQ(state().LastAvailableCount, 0); // the load's baseline stays
    EXPECT_TRUE(pauses.contains(1));          // the settling pause
    EXPECT_TRUE(window->cmdUpdateFileList->isEnabled());
    EXPECT_TRUE(window->cmdPrintAvailableCompletedList[0]->isEnabled());
    EXPECT_FALSE(state().ListRefreshInProgress);
}

// The window's announcement timer: Yes on the question refreshes the list;
// with a job open the box only informs.
TEST_F(AvailableRefreshTest, AnnouncementTickAsksAndYesRefreshes) {
    settings().WorkWaitingAlertMode = QStringLiteral("P");
    settings().AlwaysOnTopFlag = QStringLiteral("N");
    window->SetWorkMenusEnabled(true);
    services->availableRefresh->RearmAnnouncement(true);
    const QString source = state().ActiveSourceFolder;
    WriteOldFile(source + Dictation("0005"));
    const qsizetype boxes = dialogs.shown().size();
    // A disabled button ignores a click: the Yes reaches the handler itself.
    window->cmdUpdateFileList->setEnabled(false);
    dialogs.Answer(DialogAnswer::Yes);
    window->tmrWorkWaitingAlert->timeout({});
    ASSERT_EQ(dialogs.shown().size(), boxes + 1);
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - New Dictation");
    EXPECT_EQ(dialogs.shown().last().buttons, DialogButtons::YesNo);
    EXPECT_EQ(ListedNames(), QStringList{Dictation("0005")});
    EXPECT_TRUE(window->tmrWorkWaitingAlert->isActive());

    state().JobStarted = true;
    WriteOldFile(source + Dictation("0006"));
    dialogs.Answer(DialogAnswer::Ok);
    window->tmrWorkWaitingAlert->timeout({});
    ASSERT_EQ(dialogs.shown().size(), boxes + 2);
    EXPECT_EQ(dialogs.shown().last().buttons, DialogButtons::Ok);
    EXPECT_EQ(ListedNames(), QStringList{Dictation("0005")}); // not refreshed
    // Counted and announced once: the next tick is silent.
    window->tmrWorkWaitingAlert->timeout({});
    EXPECT_EQ(dialogs.shown().size(), boxes + 2);
}

class FilterChoiceTest : public AvailableRefreshTest {
  protected:
    void SetUp() override {
        AvailableRefreshTest::SetUp();
        if (HasFatalFailure()) return;
        // Three filters in the order the combos list them.
        Exec("INSERT INTO FilterDefinitions (ForcedSort, FilterName, FilterPoolPathChoice) "
             "VALUES ('1002', 'Second', '0')");
        Exec("INSERT INTO FilterDefinitions (ForcedSort, FilterName, FilterPoolPathChoice) "
             "VALUES ('1003', 'Third', '2')");
        // One list of names stands behind the three combos.
        window->filterNames->Refill({"All Work", "Second", "Third"});
    }
};

TEST_F(FilterChoiceTest, AChoiceRefreshesOnlyItsOwnList) {
    QSignalSpy available(window->cmdUpdateFileList, &QPushButton::clicked);
    QSignalSpy completed(window->cmdUpdateCompletedList, &QPushButton::clicked);
    window->comboFilterChoiceCompleted->setCurrentIndex(1);
    emit window->comboFilterChoiceCompleted->activated(1);
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(available.count(), 0);
    EXPECT_EQ(window->comboFilterChoice->currentIndex(), 1);
    EXPECT_EQ(services->configuration->comboFilterRecall->currentIndex(), 1);
    EXPECT_EQ(settings().FilterChoice, "Second");

    window->comboFilterChoice->setCurrentIndex(2);
    emit window->comboFilterChoice->activated(2);
    EXPECT_EQ(available.count(), 1);
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(window->comboFilterChoiceCompleted->currentIndex(), 2);
    EXPECT_EQ(settings().FilterChoice, "Third");
    EXPECT_FALSE(state().InAvailableFilterClick);
    EXPECT_FALSE(state().InCompletedFilterClick);
    EXPECT_TRUE(services->listEvents->IsLocked(window->comboFilterChoice));
}

TEST_F(FilterChoiceTest, SuppressComboClickMeansNoRefresh) {
    QSignalSpy available(window->cmdUpdateFileList, &QPushButton::clicked);
    QSignalSpy completed(window->cmdUpdateCompletedList, &QPushButton::clicked);
    state().SuppressComboClick = true;
    for (QComboBox* combo : {window->comboFilterChoice, window->comboFilterChoiceCompleted}) {
        combo->setCurrentIndex(2);
        emit combo->activated(2);
    }
    EXPECT_EQ(available.count() + completed.count(), 0);
    EXPECT_EQ(settings().FilterChoice, "Third");
    EXPECT_EQ(services->configuration->comboFilterRecall->currentIndex(), 2);
}

TEST_F(FilterChoiceTest, AnOpenFtpConnectionKeepsTheAvailableFilterLocked) {
    WorkListEvents& events = *services->listEvents;
    // Locked, a combo does not change by key.
    window->comboFilterChoice->setCurrentIndex(0);
    QTest::keyClick(window->comboFilterChoice, Qt::Key_Down);
    EXPECT_EQ(window->comboFilterChoice->currentIndex(), 0);
    window->bConnect->setText("Disconnec&t");
    events.comboFilterChoice_DropDown();
    events.comboFilterChoiceCompleted_DropDown();
    EXPECT_TRUE(events.IsLocked(window->comboFilterChoice));
    EXPECT_FALSE(events.IsLocked(window->comboFilterChoiceCompleted));
    window->bConnect->setText("Connect");
    events.comboFilterChoice_DropDown();
    EXPECT_FALSE(events.IsLocked(window->comboFilterChoice));
    // Unlocked, the key chooses; the choice locks the combo again.
    QTest::keyClick(window->comboFilterChoice, Qt::Key_Down);
    EXPECT_EQ(window->comboFilterChoice->currentIndex(), 1);
    EXPECT_EQ(settings().FilterChoice, "Second");
    EXPECT_TRUE(events.IsLocked(window->comboFilterChoice));
}

TEST_F(FilterChoiceTest, AvailableMenuReselectsTheFilterAndItsSource) {
    state().SourceFolder3 = drive.Path("Three/");
    WriteOldFile(state().SourceFolder3 + Dictation("0003"));
    const QString before = state().ActiveSourceFolder;
    const struct {
        const char* stored;
        const char* pool;
        int index;
        QString folder;
        int source; // the source combo's choice; -1: none to check
    } cases[] = {
        {"Third", "2", 2, drive.Path("Three/"), 2},
        {"Gone", "0", 0, state().SourceFolder1, 0},
        {"third", "7", 0, before, -1}, // case counts; no source 8
    };
    settings().InQueuePathName = "Main office";
    settings().InQueuePathPool3Name = "Night shift";
    QComboBox* sources = services->configuration->workFilters->comboFilterPoolPath;
    window->frameCompleted->show();
    window->SetWorkMenusEnabled(true); // as the first refresh leaves them
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        QSignalSpy available(window->cmdUpdateFileList, &QPushButton::clicked);
        state().ActiveSourceFolder = before;
        settings().FilterChoice = c.stored;
        window->txtFilterPoolPathChoice->setText(c.pool);
        sources->clear();
        ChooseMenuCommand(window->mnuViewQueue);
        ASSERT_EQ(sources->count(), 4);
        EXPECT_EQ(sources->itemText(0), "Main office");
        EXPECT_EQ(sources->itemText(3), "Night shift");
        if (c.source >= 0) {
            EXPECT_EQ(sources->currentIndex(), c.source);
        }
        EXPECT_EQ(available.count(), 0);
        EXPECT_EQ(window->comboFilterChoice->currentIndex(), c.index);
        EXPECT_EQ(window->comboFilterChoiceCompleted->currentIndex(), c.index);
        EXPECT_EQ(services->configuration->comboFilterRecall->currentIndex(), c.index);
        EXPECT_EQ(window->comboFilterChoice->count(), 3);
        EXPECT_EQ(state().ActiveSourceFolder, c.folder);
        EXPECT_EQ(window->txtFilterPoolPathChoice->text(), c.pool);
        EXPECT_TRUE(window->frameCompleted->isHidden());
        EXPECT_EQ(state().CurrentListView, "Queue");
        EXPECT_FALSE(state().SuppressComboClick);
        EXPECT_FALSE(state().SyncingFilterChoice);
        EXPECT_FALSE(state().ListRefreshInProgress);
    }
    EXPECT_EQ(settings().FilterChoice, "All Work"); // the unknown name took the first
}

// The page's arrows go through the program's wiring: the moved filter is
// chosen in the main window's combos too and the Available list is built.
TEST_F(FilterChoiceTest, AMoveOnTheWorkFiltersPageChoosesItInTheMainWindowAndRefreshes) {
    frmConfiguration& dialog = *services->configuration;
    dialog.comboFilterRecall->setCurrentIndex(0);
    QSignalSpy available(window->cmdUpdateFileList, &QPushButton::clicked);
    dialog.workFilters->UpDown1FilterRecall->stepDown();
    EXPECT_EQ(window->filterNames->Names(), QStringList({"Second", "All Work", "Third"}));
    EXPECT_EQ(dialog.comboFilterRecall->currentIndex(), 1);
    EXPECT_EQ(window->comboFilterChoice->currentIndex(), 1);
    EXPECT_EQ(window->comboFilterChoiceCompleted->currentIndex(), 1);
    EXPECT_EQ(settings().FilterChoice, "All Work");
    EXPECT_EQ(available.count(), 1);
    EXPECT_FALSE(state().InAvailableFilterClick);
}

TEST_F(FilterChoiceTest, CancelButtonsSetTheirFlagAndDisableThemselves) {
    const struct {
        QPushButton* button;
        bool RunState::*flag;
        QLabel* label;
        const char* text;
    } cases[] = {
        {window->cmdQueueRefreshHalt, &RunState::HaltAvailableRefresh,
         window->lblAutoRefreshQueueList1, "Canceling file processing..."},
        {window->cmdCompletedJobsRefreshHalt, &RunState::HaltCompletedRefresh,
         window->lblRefreshing1, "Canceling file processing..."},
        {window->cmdDeleteOldCompletedJobsHalt, &RunState::HaltOldCompletedDeletion,
         window->lblAutoRefreshQueueList1, "Canceling deletion of old Completed files..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        state().*c.flag = false;
        c.button->setEnabled(true);
        c.button->click();
        EXPECT_TRUE(state().*c.flag);
        EXPECT_FALSE(c.button->isEnabled());
        EXPECT_EQ(c.label->text(), c.text);
    }
}

// The relocations the load left to the first refresh (sources on a share):
// a Cancel pressed while the first runs ends them there; the one it cut
// short and the one it passed over run before the next refresh's sweep,
// and only then.
TEST_F(AvailableRefreshTest, RelocationsACancelLeftRunAtTheNextRefresh) {
    const QString first = drive.Path("ShareA/"), second = drive.Path("ShareB/");
    QStringList relocated;
    AvailableRefresh& refresh = Rebuild([&](AvailableRefreshHooks& h) {
        h.relocateCompletedFiles = [&](const QString& folder) {
            relocated << folder;
            if (relocated.size() == 1) window->cmdQueueRefreshHalt->click();
        };
    });
    refresh.RelocateAtFirstRefresh({first, second});
    window->tmrGetAllJobs->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->tmrGetAllJobs->isActive(); }, 30000));
    EXPECT_EQ(relocated, QStringList{first});
    window->cmdUpdateFileList->click();
    EXPECT_EQ(relocated, (QStringList{first, first, second}));
    window->cmdUpdateFileList->click();
    EXPECT_EQ(relocated, (QStringList{first, first, second})) << "relocated again";
}

} // namespace
} // namespace velmora::test
