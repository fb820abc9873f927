#include "app/main_window_exit.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/app_context.h"
#include "app/subsystem_services.h"
#include "config/ui/frm_configuration.h"
#include "intake/routing.h"
#include "pedalreader/pedal_exchange_files.h"
#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "platform/ftp/ftp_client.h"
#include "shell/status_panel_bar.h"
#include "shell/twips.h"
#include "startup/upgrade_record.h"
#include "worklists/ui/work_list_busy_state.h"

namespace velmora {

namespace {

// The hourglass over the whole screen, or the one the refreshes and a job's
// finishing set on the window alone (so that the progress panels keep the
// arrow).
bool HourglassShown(const QWidget& window) {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor && cursor->shape() == Qt::WaitCursor) return true;
    return window.testAttribute(Qt::WA_SetCursor) && window.cursor().shape() == Qt::WaitCursor;
}

// A column's width in whole twips as stored; columns counted from 1.
QString WidthText(const QTreeWidget* list, int column) {
    return QString::number(PixelsToTwips(list->header()->sectionSize(column - 1)));
}

} // namespace

MainWindowExit::MainWindowExit(AppContext& context, frmMain& window, SubsystemServices& services)
    : context_(context), window_(window), services_(services) {
    connect(&window, &frmMain::ExitRequested, this,
            [this](frmMain::ExitRequestForm form) { ExitRequest(form); });
    connect(window.cmdExitNo, &QPushButton::clicked, this, [this] { cmdExitNo_Click(); });
    connect(window.cmdExitYes, &QPushButton::clicked, this, [this] { cmdExitYes_Click(); });
}

void MainWindowExit::ExitRequest(frmMain::ExitRequestForm form) {
    const bool windowClose = form == frmMain::ExitRequestForm::WindowClose;
    window_.tmrKeepFileInUseDelay->stop();
    if (windowClose) services_.player->ClosePlayerEngine();
    if (IsFtpConnectionOpen(window_.bConnect->text())) services_.ftp->bConnect_Click();
    // A long operation is running: it is not interrupted by the question.
    if (HourglassShown(window_)) return;
    services_.player->StopMedia();
    services_.player->PromptMediaControl(QStringLiteral("Stop"));
    window_.tmrPlaySnipet->stop();
    if (window_.cmdSkip->isEnabled()) {
        if (windowClose) {
            if (window_.isMinimized())
                window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
            context_.runState.ResizeInProgress = false;
        }
        services_.jobs->cmdSave_Click();
    }
    // The question holds the window: a refresh or any step ending under it
    // switches no menu on and takes no keys from it.
    if (!questionHeld_) {
        questionHeld_ = true;
        window_.HoldForQuestion();
    }
    window_.frameExit->show();
    window_.frameExit->raise();
    window_.SetWorkMenusEnabled(false);
    // The question's first button has the keys, as in the program's other
    // Yes/No questions; Tab goes only between the two.
    window_.cmdExitYes->setFocus(Qt::OtherFocusReason);
}

void MainWindowExit::cmdExitNo_Click() {
    window_.frameExit->hide();
    window_.SetWorkMenusEnabled(true);
    window_.FocusBox();
    if (questionHeld_) {
        questionHeld_ = false;
        window_.ReleaseQuestion();
    }
}

void MainWindowExit::cmdExitYes_Click() {
    // The user's own exit of a new program on trial, noted before any step
    // below lets events run: the settled time may end meanwhile, and the
    // bootstrap restarts the program only for an exit it knows of.
    NoteTrial(context_.programFolder, context_.trialMark, TrialNote::UserExited);
    RunState& s = context_.runState;
    for (QTimer* t : {window_.TmrHIDRead, window_.tmrSerialFootPedal, window_.tmrWorkWaitingAlert,
                      window_.tmrPlaySnipet, window_.tmrRewindForward})
        t->stop();
    s.WindDirection.clear();
    const qint64 start = context_.clock.MonotonicMs();
    services_.busyState->DisableWorkListControls();
    for (int panel = 1; panel <= 7; ++panel)
        window_.SetStatusPanelText(panel, QString());
    window_.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
    window_.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
    for (QPushButton* b : {window_.cmdStop, window_.cmdPlay, window_.cmdImportCompleteSnipetStop})
        b->setEnabled(false);
    const double waited = double(context_.clock.MonotonicMs() - start) / 1000.0;
    if (waited < 1) services_.pause(1 - waited);

    services_.player->ReleaseMediaFile();
    services_.player->MediaControl(QStringLiteral("Close"));
    services_.player->PromptMediaControl(QStringLiteral("Close"));

    // A row that cannot be stored does not keep the program from ending.
    StoreExitSettings();

    if (s.FtpConnected) services_.ftpClient->fceClose(0);
    if (s.FtpAttached) services_.ftpClient->fceRelease();

    if (s.UsePedalReader)
        FileOps::WriteFileAtomic(PedalShutdownFilePath(context_.programFolder),
                                 PedalShutdownRecord());
    services_.pause(1);
    services_.endProgram();
}

void MainWindowExit::StoreExitSettings() {
    GeneralSettings& g = context_.settings;
    const QTreeWidget* q = window_.listViewInQueue;
    const QTreeWidget* c = window_.listViewCompleted;
    const QTreeWidget* i = window_.listViewImport;
    g.SavedWidthQ = WidthText(q, 2);
    g.AuthorWidthQ = WidthText(q, 3);
    g.AuthorIDWidthQ = WidthText(q, 4);
    g.DeptXRefWidthQ = WidthText(q, 5);
    g.WorkXRefWidthQ = WidthText(q, 6);
    g.SubjectWidthQ = WidthText(q, 7);
    g.LengthWidthQ = WidthText(q, 8);
    g.DictDateWidthQ = WidthText(q, 9);
    g.DictTimeWidthQ = WidthText(q, 10);
    g.SystemWidthQ = WidthText(q, 11);
    g.AuthorWidthC = WidthText(c, 3);
    g.AuthorIDWidthC = WidthText(c, 4);
    g.DeptXRefWidthC = WidthText(c, 5);
    g.WorkXRefWidthC = WidthText(c, 6);
    g.SubjectWidthC = WidthText(c, 7);
    g.LengthWidthC = WidthText(c, 8);
    g.DictDateWidthC = WidthText(c, 9);
    g.DictTimeWidthC = WidthText(c, 10);
    g.SystemWidthC = WidthText(c, 11);
    g.TranWidthC = WidthText(c, 12);
    g.TranDateWidthC = WidthText(c, 14);
    g.TranTimeWidthC = WidthText(c, 15);
    g.FileNameWidthI = WidthText(i, 2);
    g.LengthWidthI = WidthText(i, 3);
    // Volume, Speed and Balance are the live fields the player changed.
    g.LargeVideoFlag = context_.runState.VideoEnlarged;
    g.FilterIndex = services_.configuration->comboFilterRecall->currentIndex();
    g.SendCopyPointer = 0;
    g.SendCopyPointer = window_.comboUploadTo->currentIndex();
    g.WriteExitSettings(context_.database);
}

} // namespace velmora
