#include "app/main_window_load.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/app_context.h"
#include "app/subsystem_services.h"
#include "config/ui/frm_configuration.h"
#include "config/ui/pages/general_options_group.h"
#include "config/ui/pages/general_settings_page.h"
#include "ftp/ftp_transfer.h"
#include "ftp/send_to.h"
#include "ftp/ui/send_to_controls.h"
#include "intake/conversion_failure.h"
#include "intake/parsed_status_reader.h"
#include "intake/path_busy.h"
#include "intake/routing.h"
#include "intake/source_housekeeping.h"
#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_work.h"
#include "platform/core/number_text.h"
#include "platform/core/paths.h"
#include "platform/core/shell.h"
#include "platform/ftp/ftp_client.h"
#include "platform/pedal/pedalsense.h"
#include "settings/order_rules.h"
#include "settings/settings_view.h"
#include "shell/main_window.h"
#include "shell/main_window_workstation_view.h"
#include "shell/twips.h"
#include "startup/folder_variables.h"
#include "startup/load_settings.h"
#include "startup/program_folder_tree.h"
#include "startup/session_settings.h"
#include "startup/workstation_init.h"
#include "worklists/ui/available_refresh.h"
#include "worklists/ui/work_list_events.h"

namespace velmora {

namespace {

int Rounded(double value) {
    return int(std::lround(value));
}

} // namespace

MainWindowLoad::MainWindowLoad(AppContext& context, frmMain& window, SubsystemServices& services)
    : context_(context), window_(window), services_(services) {}

// The clean-up of stale move temps, shared with its thread, which may
// outlive the load step: its folders may lie on a share, whose server may
// stop answering in the middle of a step, and the window never waits for it.
struct MainWindowLoad::StaleTempWork {
    std::mutex mutex;
    std::unique_ptr<StaleFileSweep> sweep;
    QString folder;       // the folder asked or read last
    bool started = false; // its thread began
    bool stop = false;    // the load step has gone: no further step
    bool ended = false;   // its thread has ended
    // Work the program's end waits for: the step under way as the load step
    // went.
    std::unique_ptr<FolderAnswer::StuckMark> left;
};

MainWindowLoad::~MainWindowLoad() {
    if (!staleTemps_) return;
    StaleTempWork& work = *staleTemps_;
    const std::lock_guard<std::mutex> guard(work.mutex);
    work.stop = true;
    if (work.started && !work.ended)
        work.left =
            FolderAnswer::MarkStuck(work.folder.isEmpty() ? context_.programFolder : work.folder);
}

void MainWindowLoad::frmMain_Load() {
    RunState& s = context_.runState;
    GeneralSettings& g = context_.settings;
    frmMain& w = window_;
    SubsystemServices& n = services_;

    s.SuppressComboClick = true;
    s.FallbackCounter = 0;
    n.player->OpenPlayerEngine();
    n.ConnectPlayerEvents();
    view_ = std::make_unique<MainWindowWorkstationView>(w, context_.player);
    view_->loadSettingsDialog = [&n] { n.configuration->EnsureLoaded(); };
    view_->setUserNameBoxEnabled = [&n](bool enabled) {
        n.configuration->options->txtUserName->setEnabled(enabled);
    };

    s.FtpAttached = false;
    s.FtpConnected = false;
    s.FtpListBuffer = QChar(0) + QString(64999, u' ');
    if (n.ftpClient->fceAttach(1) < 0)
        n.ftpStatus->Display(QStringLiteral(" CANNOT ATTACH: to FTP Client Module"));
    else
        s.FtpAttached = true;

    w.SetWidthTwips(9330);
    w.Form_Resize();
    w.CentreOnScreen();
    for (QWidget* view : std::initializer_list<QWidget*>{w.frameFtp, w.frameImport,
                                                         w.frameCompleted, w.frameInQueue})
        view->move(0, 0);
    w.frameExit->move(0, 0);
    s.MainWindowHeight = 6480;
    s.MainWindowTop = w.TopTwips();
    s.PlayerFrameTop = PixelsToTwips(w.framePlayer->y());
    w.lblInQueue->setText(QString());
    // The views of the settings database are made where they are used, all
    // on the one database of the program folder.

    w.SetWorkMenusEnabled(false);
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.cmdPrintAvailableCompletedList[0], w.cmdPrintAvailableCompletedList[1],
             w.cmdUploadTo[0], w.cmdUploadTo[1], w.comboUploadTo})
        c->setEnabled(false);

    s.FerrovantEdition =
        FileOps::ExistsAnyCase(context_.programFolder + u'/' + QLatin1String(EditionMarkerFile()));
    if (s.FerrovantEdition) {
        view_->EnsureSettingsDialogLoaded();
        LoadWindowsUserName(s, g.PlayerUser, context_.shell, *view_);
    }
    n.pause(1);
    w.cmdImportCompleteSnipetStop->move(w.cmdImportCompleteSnipetStop->x(), TwipsToPixels(940));

    AskStartFolders();
    ClearConversionErrorFolders();
    QuarantineUnconvertedDss(context_.dialogs);
    InitializeWorkstation(context_.programFolder, s, g, context_.database, context_.clock,
                          context_.dialogs, context_.shell, *view_);
    // A download the program did not live to finish left its staging file.
    RemoveStaleFtpStagingFiles(s.FtpQueueFolder, context_.clock.Now().addSecs(-3600));
    w.slPosition->setValue(0);

    // The sources as the settings dialog's load left them, asked again: one
    // asked before answers at once, one still held is passed over at once.
    // One that does not answer is met by the sort and the relocations as a
    // folder that cannot be listed, without being touched.
    FolderAnswer::Silent({s.SourceFolder1, s.SourceFolder2, s.SourceFolder3, s.SourceFolder4});
    std::optional<FolderListing> sorted = QueueRouting(s, context_.dialogs, w, *n.availableRefresh)
                                              .SortInQueueFiles(QueueRouting::SecondLook::Left);
    SourceHousekeeping relocation(s, w, context_.clock, ParsedStatusReader(s, context_.clock));
    // A source on a share waits on its server for every file: its
    // relocation runs in the first refresh, once the window is up and its
    // Cancel works, as a source that does not answer is passed over here.
    const QStringList sources{s.SourceFolder1, s.SourceFolder2, s.SourceFolder3, s.SourceFolder4};
    QList<bool> onShare;
    RunOffInterfaceThread([&] {
        for (const QString& source : sources)
            onShare << FolderWork::OnAShare(source);
    });
    QStringList later;
    // Nothing runs between the sort and the first relocation: the sort's
    // listing serves it when Source 1 is the folder it sorted. Every later
    // one follows a relocation's closing pause, and lists anew.
    FolderListing* listing = sorted ? &*sorted : nullptr;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (onShare[i])
            later << sources[i];
        else
            relocation.RelocateCompletedFiles(sources[i], listing);
        listing = nullptr;
    }
    n.availableRefresh->RelocateAtFirstRefresh(later);
    // Its names were read on a thread of their own, and go back there.
    if (sorted) ReleaseOffInterfaceThread(std::move(sorted->names));

    // Preview and wind defaults, the player levels' ranges and the old word
    // processor; nothing reads those fields before the steps that show them.
    g.ApplyStartupChecks(context_.database);
    // Every copy of a setting the run keeps, at once: none of the steps
    // between here and their old places reads them.
    CopySettingsAtLoad(g, context_.programFolder, s);
    n.import->LoadPanel();

    StartPedalInput();

    RenameWelcomePrompt();
    n.player->PlayPrompt(QStringLiteral("Intro"));
    if (s.AutoQueueNext) n.pause(2);

    ListWallpapers();
    FillFtpFileTypes();
    RecallCurrentFilter();

    n.availableRefresh->CountAvailableFiles();
    s.LastAvailableCount = s.AvailableCount;
    s.LastExtraCount1 = s.ExtraCount1;
    s.LastExtraCount2 = s.ExtraCount2;
    s.LastExtraCount3 = s.ExtraCount3;
    // The dialog's own rule keeps a damaged value within 1 to 60 seconds: a
    // timer of 0 ms would fire without pause.
    w.tmrWorkWaitingAlert->setInterval(
        GeneralSettings::NumberOf(
            GeneralSettings::NormaliseAlertInterval(g.NewDictationAlertInterval)) *
        1000);
    w.tmrWorkWaitingAlert->start();
    // No later step lets events run: the first refresh, and the clean-up of
    // stale move temps (a listing of every source folder), come after the
    // window is up.
    w.tmrGetAllJobs->start();
    StartStaleTempSweep();
    s.SuppressComboClick = false;

    w.slPosition->setEnabled(false);
    ResetPlayerLevels();
    RenumberWorkFilters();
    if (g.AltKeyboardMode) ApplyAltCaptions();
    ApplySortAndClipboardSettings();
    DeleteLeftoverFiles();
    ApplyViewsAndModes();
    ApplyReportFormat();
    n.sendTo->LoadSendToDestinations();
}

void MainWindowLoad::AskStartFolders() {
    const GeneralSettings& g = context_.settings;
    const QString& program = context_.programFolder;
    const QStringList own = ProgramFolderTree::StartFolders(program);
    QStringList sources;
    const QString* stored[] = {&g.InQueuePath, &g.InQueuePathPool1, &g.InQueuePathPool2,
                               &g.InQueuePathPool3};
    for (int n = 1; n <= 4; ++n)
        sources << QDir::cleanPath(SourceFolderVariable(*stored[n - 1], program, n));
    // The folders the start touches and the sources, all at once within one
    // bound: a share that stopped answering would keep the window from ever
    // showing. A folder that does not answer, and all in it, is then passed
    // over by every step (FolderAnswer::Stuck) and stays as it is.
    const QStringList silent =
        FolderAnswer::Silent(own + sources + QStringList{SendToRootFolder()});
    // Each own folder that does not answer is told once, by the outermost
    // one that does not (all in it is silent with it): the folder the user
    // can act on. The start's later steps do not tell it again; a source
    // that is no own folder is told by the step that meets it (the sort,
    // the builds).
    QStringList cleaned;
    for (const QString& folder : silent)
        if (!cleaned.contains(QDir::cleanPath(folder))) cleaned << QDir::cleanPath(folder);
    QStringList ownCleaned;
    for (const QString& folder : own)
        ownCleaned << QDir::cleanPath(folder);
    RunState& s = context_.runState;
    s.SilentToldAtStart.clear();
    for (const QString& folder : std::as_const(cleaned)) {
        const bool inAnother = std::any_of(cleaned.cbegin(), cleaned.cend(), [&](const QString& o) {
            return folder.startsWith(o + u'/');
        });
        if (inAnother || !ownCleaned.contains(folder)) continue;
        TellPathBusy(context_.dialogs, s.ProductTitle, folder);
        s.SilentToldAtStart << folder;
    }
}

void MainWindowLoad::StartStaleTempSweep() {
    auto work = std::make_shared<StaleTempWork>();
    work->sweep =
        StaleMoveTempSweep(context_.runState, context_.programFolder, context_.clock.Now());
    // Each folder is asked before it is opened (and noted, for the program's
    // end to wait on); none once the load step has gone.
    const auto mayOpen = [weak = std::weak_ptr<StaleTempWork>(work)](const QString& folder) {
        const std::shared_ptr<StaleTempWork> w = weak.lock();
        if (!w) return false;
        {
            const std::lock_guard<std::mutex> guard(w->mutex);
            if (w->stop) return false;
            w->folder = folder;
        }
        return FolderAnswer::Answers(folder);
    };
    work->sweep->SetMayOpen(mayOpen);
    staleTemps_ = work;
    // Once the window is up and events run.
    staleTempTimer_ = std::make_unique<QTimer>();
    staleTempTimer_->setSingleShot(true);
    QObject::connect(staleTempTimer_.get(), &QTimer::timeout, [work, mayOpen] {
        {
            const std::lock_guard<std::mutex> guard(work->mutex);
            if (work->stop) return;
            work->started = true;
        }
        try {
            std::thread([work, mayOpen] {
                // First the temps a killed run of this program left,
                // whatever their age: this program's own.
                OwnTemps::SweepLeftovers(mayOpen);
                const auto stopped = [&work] {
                    const std::lock_guard<std::mutex> guard(work->mutex);
                    return work->stop;
                };
                while (!stopped() && work->sweep->Step(kStaleTempEntriesPerStep)) {
                }
                // The mark, if the load step left one, goes after the lock.
                std::unique_ptr<FolderAnswer::StuckMark> left;
                const std::lock_guard<std::mutex> guard(work->mutex);
                work->ended = true;
                left = std::move(work->left);
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the temps wait for the next start.
            const std::lock_guard<std::mutex> guard(work->mutex);
            work->ended = true;
        }
    });
    staleTempTimer_->start(0);
}

void MainWindowLoad::StartPedalInput() {
    RunState& s = context_.runState;
    if (s.PedalReaderChosenAtStart) services_.configuration->SetUseTreadwire(true);
    if (context_.settings.UseTreadwire) {
        s.UsePedalReader = true;
        // A start that fails is not reported: the poll reads the state file
        // all the same.
        s.RetVal =
            context_.shell.StartProgram(context_.programFolder + QStringLiteral("/Treadwire"), {},
                                        context_.programFolder)
                ? 1
                : 0;
        window_.TmrHIDRead->start();
    } else {
        s.ConfigurationLoaded = false;
        s.UsePedalReader = false;
    }
    if (s.UsePedalReader) return;
    s.InReadHIDBuffer = false;
    window_.MyMonitor = 0;
    for (qint32 number = 255; number >= 241; --number) {
        qint32 monitor = window_.MyMonitor;
        const quint8 started = services_.pedalsense->StartWatch(number, 12, 3, monitor);
        window_.MyMonitor = monitor;
        if (started == 1) {
            window_.TmrHIDRead->start();
            return;
        }
    }
}

void MainWindowLoad::RenameWelcomePrompt() {
    // The fixed place of the prompts, whatever the program folder.
    const QString prompts = Paths::MapStoredPath(QStringLiteral("c:\\Kelmor\\Velmora\\Prompts"));
    if (FolderAnswer::Stuck(prompts)) return;
    const QString welcome = FileOps::FindCaseVariant(prompts, QStringLiteral("Welcome.wav"));
    if (welcome.isEmpty()) return;
    FileOps::MoveNoReplace(prompts + u'/' + welcome, prompts + QStringLiteral("/Intro.wav"));
}

void MainWindowLoad::ListWallpapers() {
    window_.listFasciaImages = FileOps::ListFiles(
        context_.programFolder + QStringLiteral("/Fascia"), QStringLiteral("*.*"));
    window_.listFasciaImagesIndex = -1;
}

void MainWindowLoad::FillFtpFileTypes() {
    QComboBox* combo = window_.comboFtpFileTypesToList;
    combo->clear();
    combo->addItems({QStringLiteral("ALL FILES"), QStringLiteral("PRIORITY FILES"),
                     QStringLiteral("DOCUMENT FILES")});
    combo->setCurrentIndex(0);
    services_.ftp->comboFtpFileTypesToList_Click();
    const int pointer = context_.settings.FtpFileTypePointer;
    if (pointer >= 0 && pointer <= 255) context_.runState.FtpFileTypeIndex = pointer;
}

void MainWindowLoad::RecallCurrentFilter() {
    frmConfiguration& dialog = *services_.configuration;
    view_->EnsureSettingsDialogLoaded();
    // A stored index the filters do not reach selects the first filter.
    if (!dialog.SelectFilterRecall(context_.settings.FilterIndex)) dialog.SelectFilterRecall(0);
    const int index = dialog.comboFilterRecall->currentIndex();
    window_.comboFilterChoice->setCurrentIndex(index);
    services_.listEvents->comboFilterChoice_Click();
    window_.comboFilterChoiceCompleted->setCurrentIndex(index);
    services_.listEvents->comboFilterChoiceCompleted_Click();
    services_.filters->FilterRecall();
}

void MainWindowLoad::ResetPlayerLevels() {
    // The levels are in range since the start-up checks.
    const GeneralSettings& g = context_.settings;
    window_.Slider1->setValue(Rounded(LeadingNumber(g.Speed)));
    window_.sldVol->setValue(Rounded(LeadingNumber(g.Volume)));
    window_.sliderBalance->setValue(Rounded(LeadingNumber(g.Balance)));
}

void MainWindowLoad::RenumberWorkFilters() {
    SettingsView filters(context_.database, SettingsTable::FilterDefinitions);
    // A row that cannot be written keeps its place; the walk goes on.
    if (filters.Open()) RenumberFilterPositions(filters);
}

void MainWindowLoad::ApplyAltCaptions() {
    SetAltCaptions(window_, true);
}

void MainWindowLoad::ApplySortAndClipboardSettings() {
    const RunState& s = context_.runState;
    if (context_.settings.PriorityWidthQ != QLatin1String("0")) window_.ResetListColumnWidths();
    frmConfiguration& dialog = *services_.configuration;
    dialog.general->chkCopyToClipboard[0]->setChecked(s.ClipReferenceOnPlay);
    dialog.general->chkCopyToClipboard[1]->setChecked(s.ClipTimeOnStop);
}

void MainWindowLoad::DeleteLeftoverFiles() {
    // Only plain files directly in the program folder: no links, no folders.
    const QString& folder = context_.programFolder;
    for (const QString& name : FileOps::ListFiles(folder, QStringLiteral("dwa*")))
        QFile::remove(folder + u'/' + name);
}

void MainWindowLoad::ApplyViewsAndModes() {
    const GeneralSettings& g = context_.settings;
    frmConfiguration& dialog = *services_.configuration;
    dialog.options->ApplyStoredModes();
    QCheckBox* showDownload = dialog.general->chkGeneralSettings[8];
    showDownload->setChecked(g.ShowDownloadMenuAtStartupFlag);
    if (g.ShowDownloadMenuAtStartupFlag) services_.ftp->ShowFtpDownloadView();
    showDownload->setEnabled(!g.ShowDownloadAndDocumentMenuOnly);
}

void MainWindowLoad::ApplyReportFormat() {
    services_.configuration->options->SelectStoredReportFormat();
}

} // namespace velmora
