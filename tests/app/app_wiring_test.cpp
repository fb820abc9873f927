// What the program's wiring adds to the main window's own events.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "app/main_window_load.h"
#include "config/alert_settings.h"
#include "config/ui/frm_configuration.h"
#include "config/ui/pages/email_alerts_page.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/work_filters_page.h"
#include "ftp/ftp_profiles.h"
#include "ftp/ui/ftp_settings_page.h"
#include "load_exit_fixture.h"
#include "platform/ftp/ftp_client.h"
#include "platform/media/movie_player.h"
#include "platform/media/prompt_player.h"
#include "shell/status_panel_bar.h"
#include "support/menu_command.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"
#include "worklists/ui/available_refresh.h"
#include "worklists/ui/available_work_list.h"

namespace velmora::test {
namespace {

class MenusWithServicesTest : public LoadExitFixture {};

TEST_F(MenusWithServicesTest, AboutStopsPlayingBeforeTheBox) {
    services->player->OpenPlayerEngine();
    MoviePlayer* player = services->player->Player();
    ASSERT_TRUE(player && player->IsReady());
    const QString wav = programFolder + "/tone.wav";
    WriteSineWav(wav, 8000, 3000);
    ASSERT_TRUE(player->SetMediaFile(wav));
    player->PlayMedia();
    ASSERT_TRUE(player->IsPlaying());
    bool playingAtBox = true;
    QObject::connect(window.get(), &frmMain::AboutBoxRequested, window.get(),
                     [&] { playingAtBox = player->IsPlaying(); });
    ChooseMenuCommand(window->mnuAbout);
    EXPECT_FALSE(playingAtBox);
    EXPECT_EQ(player->MediaFile(), wav); // stopped, the file kept
}

TEST_F(MenusWithServicesTest, AboutSilencesASoundingPromptBeforeTheBox) {
    services->player->OpenPlayerEngine();
    PromptPlayer* prompts = services->player->Prompts();
    ASSERT_TRUE(prompts && prompts->IsReady());
    const QString wav = programFolder + "/prompt.wav";
    WriteSineWav(wav, 8000, 3000);
    prompts->Play(wav);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->IsSounding(); }, 5000));
    bool soundingAtBox = true;
    QObject::connect(window.get(), &frmMain::AboutBoxRequested, window.get(),
                     [&] { soundingAtBox = prompts->IsSounding(); });
    ChooseMenuCommand(window->mnuAbout);
    EXPECT_FALSE(soundingAtBox);
    EXPECT_FALSE(prompts->IsSounding());
}

// The Toolbox button reaches the settings dialog; its close brings the
// main window back and reloads the session's settings.
TEST_F(MenusWithServicesTest, ToolboxButtonOpensTheDialogAndItsCloseReloadsTheSession) {
    services->configuration->EnsureLoaded();
    window->show();
    window->cmdToolbox->setEnabled(true);
    window->cmdToolbox->click();
    EXPECT_TRUE(services->configuration->isVisible());
    EXPECT_FALSE(window->isVisible());
    state().CurrentListView = QStringLiteral("Complete");
    state().Eu2QueueFolder.clear();
    services->configuration->mnuClose->trigger();
    EXPECT_FALSE(services->configuration->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state().CurrentListView, QStringLiteral("Queue"));
    EXPECT_TRUE(state().Eu2QueueFolder.startsWith(programFolder));
}

// The FTP SETTINGS page sits in the Toolbox; its profile is stored by the
// Toolbox's close and the main window's folder list follows.
TEST_F(MenusWithServicesTest, ToolboxCloseStoresTheFtpPageProfile) {
    services->configuration->EnsureLoaded();
    auto* page = services->configuration->frameFtp->findChild<FtpSettingsPage*>();
    ASSERT_NE(page, nullptr);
    window->show();
    window->cmdToolbox->setEnabled(true);
    window->cmdToolbox->click();
    ASSERT_TRUE(services->configuration->isVisible());
    const int folder = page->CurrentFolder();
    page->txtFtpName->setText(QStringLiteral("Clinic North"));
    services->configuration->mnuClose->trigger();
    const auto stored = FtpProfiles(context->database).Read(folder);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->profile.FtpServerName, QStringLiteral("Clinic North"));
    EXPECT_NE(window->comboFtpServerNames->findText(QStringLiteral("Clinic North")), -1);
}

TEST_F(MenusWithServicesTest, DocumentsMovesTheFtpQueueDocumentsBeforeTheFolderOpens) {
    const QString queue = programFolder + "/Files/PendingProcessing/FtpQueue/";
    state().FtpQueueFolder = queue;
    state().DocumentFolder = programFolder + "/Files/Documents/";
    window->comboFtpServerNames->addItem(QStringLiteral("Clinic"));
    WriteOldFile(queue + "letter.doc", "letter");
    ChooseMenuCommand(window->mnuDocuments);
    EXPECT_FALSE(Exists(queue + "letter.doc"));
    EXPECT_EQ(ReadAll(programFolder + "/Files/Documents/Clinic/letter.doc"), "letter");
    EXPECT_EQ(shell.openedPaths, QStringList{state().DocumentFolder});
}

// On a desktop with no program to open folders, files or pages (no opener,
// or an opener that ends saying it could not open the item), every action
// that asked for one says so in a box naming what it could not open; where
// the desktop opens it, no box follows.
TEST_F(MenusWithServicesTest, WhatTheDesktopCannotOpenIsTold) {
    state().FtpQueueFolder = programFolder + "/Files/PendingProcessing/FtpQueue/";
    QDir().mkpath(state().FtpQueueFolder);
    state().DocumentFolder = programFolder + "/Files/Documents/";
    state().MakerWebSite = QStringLiteral("https://www.kelmor.example/");
    state().ReportFileExtension = QStringLiteral(".txt");
    const QString source = drive.Path("InQueue/");
    state().ActiveSourceFolder = source;
    WriteOldFile(source + "Completed/0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 Completed "
                          "0_Mary 989 1 16 2024 10 0 0.wav",
                 "x");
    QDir().mkpath(programFolder + "/Reports/Completed");
    const QString report = programFolder + "/Reports/Completed/Completed.txt";
    const struct {
        const char* what;
        std::function<void()> act;
        int questions; // boxes the action asks before it opens
        QString title;
        QString text;
    } cases[] = {
        {"Documents", [&] { ChooseMenuCommand(window->mnuDocuments); }, 0, "Velmora - Documents",
         "The folder " + state().DocumentFolder +
             " could not be opened.\n\n\rNo program that shows folders was found on this "
             "computer."},
        {"Open Report",
         [&] {
             // A closed Toolbox reloads the session's source: this one again.
             state().ActiveSourceFolder = source;
             window->show();
             ChooseMenuCommand(window->mnuViewCompleted);
             ASSERT_EQ(window->listViewCompleted->topLevelItemCount(), 1);
             window->cmdPrintAvailableCompletedList[1]->click();
         },
         0, "Velmora - COMPLETED Work Report",
         "The file " + report +
             " could not be opened.\n\n\rNo program that opens it was found on this computer."},
        {"Check for Updates",
         [&] {
             dialogs.Answer(DialogAnswer::Yes);
             ChooseMenuCommand(window->mnuCheckForUpdates);
         },
         1, "Velmora - Updates",
         "The page https://www.kelmor.example/Upgrade.html could not be opened.\n\n\rNo web "
         "browser was found on this computer."},
        {"Install Clarivost",
         [&] {
             services->configuration->EnsureLoaded();
             window->cmdToolbox->setEnabled(true);
             window->cmdToolbox->click();
             ASSERT_TRUE(services->configuration->isVisible());
             services->configuration->emailAlerts->cmdEditUserInstallClarivost->click();
         },
         0, "Velmora - Install Clarivost",
         "The page " + AlertProgramInstallPage(state().MakerWebSite).toString() +
             " could not be opened.\n\n\rNo web browser was found on this computer."},
    };
    const struct {
        const char* name;
        bool starts;
        bool failsLater; // the opener started ends saying it could not
    } openers[] = {{" cannot open", false, false},
                   {" starts, then cannot open", true, true},
                   {" opens", true, false}};
    for (const auto& opener : openers) {
        shell.opens = opener.starts;
        shell.failsLater = opener.failsLater;
        const bool opens = opener.starts && !opener.failsLater;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + opener.name);
            const qsizetype asked = shell.openedPaths.size() + shell.openedUrls.size();
            const qsizetype boxes = dialogs.shown().size();
            c.act();
            if (HasFatalFailure()) return;
            QCoreApplication::processEvents();
            // The Toolbox closes as the user closes it, the main window back.
            if (services->configuration->isVisible()) services->configuration->mnuClose->trigger();
            ASSERT_EQ(shell.openedPaths.size() + shell.openedUrls.size(), asked + 1);
            ASSERT_EQ(dialogs.shown().size(), boxes + c.questions + (opens ? 0 : 1));
            if (opens) continue;
            EXPECT_EQ(dialogs.shown().last().title, c.title);
            EXPECT_EQ(dialogs.shown().last().text, c.text);
            EXPECT_EQ(dialogs.shown().last().icon, DialogIcon::Warning);
        }
        EXPECT_EQ(state().RetVal, opener.starts ? 1 : 0);
    }
}

class RefreshWithServicesTest : public LoadExitFixture {};

// The first refresh's sweep ends in the Available list's build, under the
// work filter that the recall of the current filter brought in.
TEST_F(RefreshWithServicesTest, FirstRefreshListsWhatTheRecalledFilterSelects) {
    QSqlQuery edit(context->database.Connection());
    ASSERT_TRUE(edit.exec("UPDATE FilterDefinitions SET Author = 'Ann-Other', Priority = 1 "
                          "WHERE FilterName = 'All Work'"));
    services->configuration->EnsureLoaded();
    const WorkFilterCriteria& filter = context->workFilter;
    EXPECT_EQ(filter.txtInQueueFilterAuthor, "Ann-Other");
    EXPECT_EQ(filter.txtInQueueFilterSecretary, "0");
    EXPECT_TRUE(filter.chkInQueueFilterPriority);
    EXPECT_FALSE(filter.chkInQueueFilterSavedOnly);

    const QString source = drive.Path("InQueue/");
    state().ActiveSourceFolder = source;
    const QString ann = "0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 P_.wav";
    WriteOldFile(source + ann, "x");
    WriteOldFile(source + "AuxFileData/0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 P_.aux",
                 "61000\r\n");
    WriteOldFile(source + "0002 0 John-Smith 12 1 15 2024 9 30 0 1 0 1 R1 0 P_.wav", "x");
    WriteOldFile(source + "0003 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav", "x");

    services->availableRefresh->tmrGetAllJobs_Timer();
    QTreeWidget* list = window->listViewInQueue;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(11), ann);
    EXPECT_EQ(list->topLevelItem(0)->text(5), "Letter");
    EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     1     00:01:01");
    EXPECT_EQ(state().AvailableRowCount, 1);
    EXPECT_FALSE(state().ListRefreshInProgress);
    // The first refresh arms the daily purge of old completed work.
    EXPECT_TRUE(window->tmrDeleteOldCompleted->isActive());
}

// The running program's recall shows the stored criteria in the WORK
// FILTERS page's boxes through their rules, and the stored Reference
// heading reaches the main window.
TEST_F(RefreshWithServicesTest, RecalledCriteriaAndTheHeadingReachTheControls) {
    QSqlQuery edit(context->database.Connection());
    ASSERT_TRUE(edit.exec("UPDATE FilterDefinitions SET Work = '3', Department = '12', "
                          "Secretary = '95', Length = '1.5' WHERE FilterName = 'All Work'"));
    context->settings.SubjectHeading = "MRN";
    const qsizetype boxes = dialogs.shown().size();
    services->configuration->EnsureLoaded();
    const FilterCriteriaControls& c = *services->configuration->workFilters->criteriaControls;
    EXPECT_EQ(c.txtInQueueFilterWork->text(), "3");
    EXPECT_EQ(c.txtInQueueFilterDepartment->text(), "12");
    EXPECT_EQ(c.txtInQueueFilterSecretary->text(), "89");
    EXPECT_EQ(c.txtInQueueFilterLength->text(), "1");
    EXPECT_EQ(context->workFilter.txtInQueueFilterSecretary, "89");
    ASSERT_EQ(dialogs.shown().size(), boxes + 1);
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Exc/Asg");
    EXPECT_EQ(window->listViewInQueue->headerItem()->text(6), "MRN");
    EXPECT_EQ(window->cmdEditReference->text(), "MRN");
    EXPECT_EQ(services->configuration->ReferenceHeading(), "MRN");
}

// The Completed menu, Delete One and Open Report of the running program.
TEST_F(RefreshWithServicesTest, CompletedViewActionsAndReportRunThroughTheServices) {
    const QString source = drive.Path("InQueue/");
    state().ActiveSourceFolder = source;
    state().ReportFileExtension = QStringLiteral(".txt");
    const QString name = "0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 Completed 0_Mary 989 1 16 "
                         "2024 10 0 0.wav";
    WriteOldFile(source + "Completed/" + name, "x");
    QDir().mkpath(programFolder + "/Reports/Completed");
    window->show();
    ChooseMenuCommand(window->mnuViewCompleted);
    QTreeWidget* list = window->listViewCompleted;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(state().CurrentListView, "Complete");
    EXPECT_TRUE(window->cmdDeleteOneCompleted->isEnabled());

    window->cmdPrintAvailableCompletedList[1]->click();
    EXPECT_EQ(shell.openedPaths, QStringList{programFolder + "/Reports/Completed/Completed.txt"});

    emit list->itemClicked(list->topLevelItem(0), 0);
    EXPECT_EQ(state().CompletedFileName, name);
    dialogs.Answer(DialogAnswer::Yes);
    window->cmdDeleteOneCompleted->click();
    EXPECT_FALSE(Exists(source + "Completed/" + name));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(window->cmdDeleteOneCompleted->isEnabled());
}

// A click on a row of the Available list opens its dictation in the
// program's player and plays the preview.
TEST_F(RefreshWithServicesTest, ClickOnAnAvailableRowOpensAndPlaysIt) {
    services->player->OpenPlayerEngine();
    settings().AutoPreview = QStringLiteral("5");
    const QString source = drive.Path("InQueue/");
    state().ActiveSourceFolder = source;
    const QString name = "0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 P_.wav";
    WriteSineWav(source + name, 8000, 3000);
    services->availableList->RefreshAvailableWorkList();
    QTreeWidget* list = window->listViewInQueue;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    emit list->itemClicked(list->topLevelItem(0), 0);
    MoviePlayer* player = services->player->Player();
    EXPECT_EQ(player->MediaFile(), source + name);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(window->cmdPlay->isEnabled());
    EXPECT_TRUE(window->tmrPlaySnipet->isActive());
    EXPECT_EQ(window->StatusBar1->PanelText(3), "Ann Other");
}

// A recording dropped into the DSS queue of the loaded program arrives in
// the source folder at the next refresh, as a WAV dictation of author
// profile 1, and is listed once it has settled (a file changed in the last
// 2 s counts as still being written); the import panel is never shown.
TEST_F(RefreshWithServicesTest, RecordingInTheDssQueueArrivesInTheAvailableList) {
    MainWindowLoad load(*context, *window, *services);
    load.frmMain_Load();
    ASSERT_FALSE(state().DssQueueFolder.isEmpty());
    QDir().mkpath(state().Ds2QueueFolder);
    QDir().mkpath(state().Eu2QueueFolder);
    WriteSineWav(state().DssQueueFolder + "Memo.dss", 8000, 2000);

    services->availableRefresh->tmrGetAllJobs_Timer();

    const QString name = "0000 0 Author1 1 1 15 2026 9 30 1 1 0 1 0 0 0_.wav";
    EXPECT_TRUE(QDir(state().DssQueueFolder).entryList(QDir::Files).isEmpty());
    ASSERT_EQ(QDir(state().ActiveSourceFolder).entryList(QDir::Files), QStringList{name});
    EXPECT_EQ(services->import->Panel().txtWavImportSubdirectory, "0");
    EXPECT_FALSE(window->frameImport->isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    MakeOld(state().ActiveSourceFolder + name);
    window->cmdUpdateFileList->click();
    QTreeWidget* list = window->listViewInQueue;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(11), name);
    EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     1     00:00:02");
}

// A click on the Available headings starts the announcement's countdown
// anew, a whole interval from the click; the Completed headings do not.
TEST_F(MenusWithServicesTest, AvailableHeadingClickRestartsTheAnnouncementCountdown) {
    settings().NewDictationAlertInterval = QStringLiteral("7");
    window->tmrWorkWaitingAlert->stop();
    window->listViewCompleted->header()->sectionClicked(2);
    EXPECT_FALSE(window->tmrWorkWaitingAlert->isActive());
    window->listViewInQueue->header()->sectionClicked(2);
    EXPECT_TRUE(window->tmrWorkWaitingAlert->isActive());
    EXPECT_EQ(window->tmrWorkWaitingAlert->interval(), 7000);
    EXPECT_TRUE(state().AvailableSortSetByUser);
}

class FtpWithServicesTest : public LoadExitFixture {};

// The Download view lists the FTP folders in use and selects the saved
// position; the status box is written through Display and ShowError.
TEST_F(FtpWithServicesTest, DownloadViewListsTheProfilesAndTheStatusBoxShowsErrors) {
    QSqlQuery edit(context->database.Connection());
    ASSERT_TRUE(edit.exec("UPDATE FtpSettings SET FtpServerName = 'North' WHERE NumericSort = 2"));
    ASSERT_TRUE(edit.exec("UPDATE FtpSettings SET FtpServerName = 'South' WHERE NumericSort = 5"));
    settings().FtpServerSelection = QStringLiteral("1");
    services->ftp->ShowFtpDownloadView();
    ASSERT_EQ(window->comboFtpServerNames->count(), 2);
    EXPECT_EQ(window->comboFtpServerNames->itemText(0), QStringLiteral("North"));
    EXPECT_EQ(window->comboFtpServerNames->currentText(), QStringLiteral("South"));
    EXPECT_FALSE(state().SuppressFtpFolderClick);

    services->ftpStatus->Display(QStringLiteral(" CONNECTED"));
    EXPECT_EQ(window->eMessage->text(), QStringLiteral(" CONNECTED"));
    services->ftpStatus->ShowError(FCE_ERR_LOGIN);
    EXPECT_EQ(window->eMessage->text(),
              QStringLiteral(" Log-in refused: check user name and password."));
    services->ftpStatus->ShowError(-99);
    EXPECT_EQ(window->eMessage->text(),
              QStringLiteral(" Log-in refused: check user name and password."));
}

} // namespace
} // namespace velmora::test
