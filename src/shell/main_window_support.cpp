// The exit frame, the hidden support items, the timers and the pop-up
// marker check.
#include "shell/main_window.h"
#include "shell/menu_bar_keys.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include "platform/core/file_ops.h"
#include "platform/core/interface_waits.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/form_builder.h"

namespace velmora {

namespace {
// Left in the program folder by a second start of the program.
const QString kPopUpMarkerFile = QStringLiteral("VelmoraPopUp.txt");
} // namespace

void frmMain::BuildExitFrame() {
    frameExit = form::Frame(client_, "frameExit", 0, 0, 9255, 5775);
    shapeFrameExitBorder = form::Frame(frameExit, "shapeFrameExitBorder", 3120, 2160, 3255, 1095);
    shapeFrameExitBorder->setFrameShape(QFrame::Box);
    QPalette grey = shapeFrameExitBorder->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    shapeFrameExitBorder->setPalette(grey);
    lblExit = form::Label(frameExit, "lblExit", QStringLiteral("Are you sure you want to exit?"),
                          3240, 2280, 3075, 255);
    lblExit->setAlignment(Qt::AlignCenter);
    lblExit->setStyleSheet(QStringLiteral("color: black; background-color: #FFFFE1; font: bold "
                                          "9.75pt \"Arial\", \"DejaVu Sans Condensed\";"));
    cmdExitYes = form::Button(frameExit, "cmdExitYes", QStringLiteral("Yes"), 4200, 2760, 495, 330);
    cmdExitNo = form::Button(frameExit, "cmdExitNo", QStringLiteral("No"), 4800, 2760, 495, 330);
    // Escape answers No, as in any question of the desktop.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), frameExit);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cmdExitNo, &QPushButton::click);
    frameExit->hide();
}

void frmMain::BuildSupportItems() {
    frameSupportItems = form::Group(client_, "frameSupportItems", QStringLiteral("Support Items"),
                                    9480, 360, 5775, 2655);
    txtFilterPoolPathChoice =
        form::Box(frameSupportItems, "txtFilterPoolPathChoice", QString(), 120, 300, 2700, 300);
    txtFilterPoolEqChoice =
        form::Box(frameSupportItems, "txtFilterPoolEqChoice", QString(), 2940, 300, 2700, 300);
    frameSupportItems->hide();
}

void frmMain::BuildTimers() {
    auto timer = [this](const char* name, int intervalMs, bool once) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(intervalMs);
        t->setSingleShot(once);
        return t;
    };
    tmrCheckIfHidden = timer("tmrCheckIfHidden", 5000, false);
    tmrGetAllJobs = timer("tmrGetAllJobs", 100, true);
    tmrDeleteOldCompleted = timer("tmrDeleteOldCompleted", 10000, false);
    tmrWorkWaitingAlert = timer("tmrWorkWaitingAlert", 5000, false);
    TmrHIDRead = timer("TmrHIDRead", 50, false);
    tmrSerialFootPedal = timer("tmrSerialFootPedal", 50, false);
    tmrRewindForward = timer("tmrRewindForward", 1500, false);
    tmrPlaySnipet = timer("tmrPlaySnipet", 5000, false);
    tmrKeepFileInUseDelay = timer("tmrKeepFileInUseDelay", 5000, true);
    tmrFtpDownload = timer("tmrFtpDownload", 55, false);
    tmrFTPDisconnectDelay = timer("tmrFTPDisconnectDelay", 1000, true);

    // On from the window's creation to the end of the program.
    connect(tmrCheckIfHidden, &QTimer::timeout, this, [this] { tmrCheckIfHidden_Timer(); });
    tmrCheckIfHidden->start();
}

void frmMain::tmrCheckIfHidden_Timer() {
    // A second start of the program leaves the marker and ends; bring this
    // window forward. Every step ignores its failure: a marker that cannot
    // be deleted brings the window forward again at the next tick.
    const QString& folder = programFolder_;
    const QString found = FileOps::FindCaseVariant(folder, kPopUpMarkerFile);
    state_.PopUpMarkerPresent = !found.isEmpty() && FileOps::IsFile(folder + u'/' + found);
    if (!state_.PopUpMarkerPresent) return;
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    QFile::remove(folder + u'/' + found);
}

QList<QAction*> frmMain::WorkMenus() const {
    return {mnuFile,       mnuViewQueue,  mnuViewCompleted, mnuViewFtp,
            mnuImportWork, mnuStreamWork, mnuDocuments};
}

void frmMain::SetWorkMenusEnabled(bool on) {
    for (QAction* menu : WorkMenus())
        SetWorkMenuEnabled(menu, on);
}

void frmMain::SetWorkMenuEnabled(QAction* menu, bool on) {
    menusAsked_.insert(menu, on);
    if (!on || GivesAtOnce()) SetMenuEntryEnabled(menu, on);
}

void frmMain::HoldBusy() {
    ++stepHolds_;
}

void frmMain::ReleaseBusy() {
    if (stepHolds_ == 0) return;
    --stepHolds_;
    GiveBackIfFree();
}

void frmMain::HoldForQuestion() {
    ++questionHolds_;
}

void frmMain::ReleaseQuestion() {
    if (questionHolds_ == 0) return;
    --questionHolds_;
    GiveBackIfFree();
}

void frmMain::TakeInputTypedSoFar() {
    // What the input runs is not the step that asks.
    const EventsOfOthers others;
    // A round trip to the display brings what was typed before it.
    QGuiApplication::sync();
}

void frmMain::GiveBackIfFree() {
    if (stepHolds_ > 0 || questionHolds_ > 0) return;
    for (auto it = menusAsked_.cbegin(); it != menusAsked_.cend(); ++it)
        SetMenuEntryEnabled(it.key(), it.value());
    if (focusAsked_) {
        focusAsked_ = false;
        FocusBox();
    }
}

} // namespace velmora
