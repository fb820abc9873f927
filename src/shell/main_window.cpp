#include "shell/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/interface_waits.h"
#include "platform/core/shell.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/form_builder.h"
#include "shell/status_panel_bar.h"
#include "shell/tab_stops.h"
#include "shell/twips.h"

namespace velmora {

// Window design: the client area is 14250 x 5775 twips; the outer height is
// the normal height of the window.
namespace {
constexpr int kDesignWidth = 14250;
constexpr int kDesignHeight = 6480;
constexpr int kDesignClientHeight = 5775;
// The heights the window is given count the design's title bar, borders and
// menu bar; without a menu (the mini-player) its title bar and borders
// alone, the shipped extra height of the mini-player.
constexpr int kDesignFrameWithMenu = kDesignHeight - kDesignClientHeight;
constexpr int kDesignFrameWithoutMenu = 500;
// The widths the window is given count the design's two borders: the
// 9330-twip window holds the 9255-twip views.
constexpr int kDesignFrameWidth = 75;

// Texts are Tahoma 8.25 where no other font is named.
const char* const kStyleSheet = R"(
QWidget { font: 8.25pt "Tahoma", "DejaVu Sans Condensed"; }
QPushButton { background-color: #FFFFE1; color: black; border: 1px solid #808080;
              border-radius: 2px; padding: 0px; font: bold 8.25pt "Tahoma", "DejaVu Sans Condensed"; }
QPushButton:focus { border: 1px dashed #000080; }
QPushButton:pressed { background-color: #E6E6B4; }
QPushButton:disabled { color: #A0A0A0; }
QPushButton[face="delete"] { background-color: #FFC8C8; }
QPushButton[face="picture"] { background-color: white; }
QPushButton[face="transport"] { font: bold 8.25pt "MS Sans Serif", "DejaVu Sans Condensed"; }
QLabel[look="heading"] { color: blue; font: bold 9.75pt "Tahoma", "DejaVu Sans Condensed"; }
QLabel[look="progress"] { color: blue; font: 18pt "Tahoma", "DejaVu Sans Condensed"; }
QLabel[look="time"] { color: black; background-color: #FFFFE1; border: 1px solid black;
                      font: bold 9pt "Tahoma", "DejaVu Sans Condensed"; }
QLabel[look="small"] { font: bold 6.75pt "Tahoma", "DejaVu Sans Condensed"; }
QLabel[look="panel"] { color: white; font: bold 8.25pt "Tahoma", "DejaVu Sans Condensed"; }
QLabel#lblFTPFolderName, QGroupBox#frameFtpFilename, QGroupBox#frameFtpDownloadList {
    font: bold 8.25pt "Tahoma", "DejaVu Sans Condensed"; }
QFrame#frameFtpConnectionStatus { font: bold 8.25pt "MS Sans Serif", "DejaVu Sans Condensed"; }
)";
} // namespace

frmMain::frmMain(const QString& programFolder, RunState& state, GeneralSettings& settings,
                 SettingsDatabase& database, const Clock& clock, Dialogs& dialogs, Shell& shell,
                 QWidget* parent)
    : QMainWindow(parent), programFolder_(programFolder), state_(state), settings_(settings),
      database_(database), clock_(clock), dialogs_(dialogs), shell_(shell) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora "));
    // Fixed border: it can be minimised but neither maximised nor dragged to
    // another size (the size is fixed by code, see SetWidthTwips).
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QString::fromLatin1(kStyleSheet));

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("frmMainClient"));
    setCentralWidget(client_);

    frameMainPlayer = form::Frame(client_, "frameMainPlayer", 0, 0, 9255, 5775);
    // The focus box sits behind the views: it takes the keys without being
    // seen.
    txtFocus = form::FocusBox(frameMainPlayer, 4560, 240, 375, 180);
    frameFiles = form::Frame(frameMainPlayer, "frameFiles", 0, 0, 9255, 4215);
    framePlayer = form::Frame(frameMainPlayer, "framePlayer", 0, 4200, 9250, 1575);

    BuildMenus();
    BuildAvailableView();
    BuildCompletedView();
    BuildDownloadView();
    BuildImportView();
    picOrrisaneBitMap = form::Label(frameFiles, "picOrrisaneBitMap", QString(), 6000, 60, 480, 480);
    picOrrisaneBitMap->hide();
    lblOrrisaneName =
        form::Label(frameFiles, "lblOrrisaneName", QStringLiteral("Velmora"), 6540, 60, 2640, 480);
    lblOrrisaneName->setStyleSheet(
        QStringLiteral("color: blue; background: transparent; font: italic 14.25pt \"Tahoma\", "
                       "\"DejaVu Sans Condensed\";"));
    lblOrrisaneName->hide();
    BuildPlayerPanel();
    BuildVideoArea();
    BuildExitFrame();
    BuildSupportItems();
    BuildTimers();
    ApplyLook();
    ResetListColumnWidths();

    // One view at a time: the Available view at design.
    frameCompleted->hide();
    frameFtp->hide();
    frameImport->hide();

    SetWidthTwips(kDesignWidth + kDesignFrameWidth);
    SetHeightTwips(kDesignHeight);
    // Hiding every menu hides the bar and gives its room to the client area.
    menuBar()->installEventFilter(this);
    ReturnFocusAfterActions();
    tabStops_ = new TabStops(this, txtFocus);
}

void frmMain::ReturnFocusAfterActions() {
    // Queued, so the action's own handlers have all run first; the pedal's
    // and hot keys' keys then reach the focus box again.
    for (QAbstractButton* button : client_->findChildren<QAbstractButton*>())
        connect(
            button, &QAbstractButton::clicked, this, [this] { FocusBox(); }, Qt::QueuedConnection);
    for (QComboBox* combo : client_->findChildren<QComboBox*>())
        connect(
            combo, &QComboBox::activated, this, [this] { FocusBox(); }, Qt::QueuedConnection);
}

frmMain::~frmMain() = default;

void frmMain::ApplyLook() {
    auto fill = [](QWidget* w, const QColor& c) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    fill(this, Qt::black);
    fill(client_, Qt::black);
    fill(frameMainPlayer, Qt::black);
    fill(frameExit, QColor(255, 255, 225));
    fill(MoviePlayer1, Qt::black);
    for (QWidget* view :
         {static_cast<QWidget*>(frameInQueue), static_cast<QWidget*>(frameCompleted),
          static_cast<QWidget*>(frameFtp), static_cast<QWidget*>(frameImport)})
        fill(view, QApplication::palette().color(QPalette::Window));
}

// --- Geometry -----------------------------------------------------------------

int frmMain::LeftTwips() const {
    return PixelsToTwips(frameGeometry().x());
}
int frmMain::TopTwips() const {
    return PixelsToTwips(frameGeometry().y());
}
int frmMain::WidthTwips() const {
    // Fixed by SetWidthTwips alone: the asked width, in the design's terms.
    return widthTwips_;
}
int frmMain::HeightTwips() const {
    // Fixed by SetHeightTwips alone: the asked height, in the design's terms.
    return heightTwips_;
}

// As the height: the client area gets the asked width less the design's
// borders, so the views fill it to the right edge, and the window manager
// adds its own frame around it.
void frmMain::SetWidthTwips(int twips) {
    widthTwips_ = twips;
    setFixedWidth(qMax(1, TwipsToPixels(twips - kDesignFrameWidth)));
}

void frmMain::SetHeightTwips(int twips) {
    heightTwips_ = twips;
    FitHeight();
}

// The window manager's frame is not the design's, and is not known before
// the window is first shown: the client area gets the asked height less the
// design's frame, so the views and the player fill it, and the window
// manager adds its own frame around it.
void frmMain::FitHeight() {
    setFixedHeight(MenuBarHeight() +
                   qMax(1, TwipsToPixels(heightTwips_ - DesignFrameHeightTwips())));
}

int frmMain::MenuBarHeight() const {
    return menuBar()->isHidden() ? 0 : menuBar()->sizeHint().height();
}

int frmMain::DesignFrameHeightTwips() const {
    return menuBar()->isHidden() ? kDesignFrameWithoutMenu : kDesignFrameWithMenu;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menuBar() && event->type() == QEvent::ActionChanged) {
        const QList<QAction*> menus = menuBar()->actions();
        const bool shown =
            std::any_of(menus.begin(), menus.end(), [](QAction* a) { return a->isVisible(); });
        if (shown == menuBar()->isHidden()) {
            menuBar()->setVisible(shown);
            FitHeight();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::MoveTwips(int left, int top) {
    move(TwipsToPixels(left), TwipsToPixels(top));
}

void frmMain::CentreOnScreen() {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

int frmMain::PlayerFrameHeightTwips() const {
    return PixelsToTwips(framePlayer->height());
}

void frmMain::FocusBox() {
    if (!GivesAtOnce()) {
        focusAsked_ = true;
        return;
    }
    if (txtFocus && txtFocus->isEnabled()) txtFocus->setFocus(Qt::OtherFocusReason);
}

// --- Window events --------------------------------------------------------------

bool frmMain::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate: {
        // Activation counts when the window is first shown and when it takes
        // the activation back from another window of the program; coming
        // back from another program does not.
        const bool counts = !everActivated_ || deactivatedToOwnWindow_;
        everActivated_ = true;
        deactivatedToOwnWindow_ = false;
        const bool handled = QMainWindow::event(event);
        if (counts) Form_Activate();
        return handled;
    }
    case QEvent::WindowDeactivate: {
        QWidget* next = QApplication::activeWindow();
        deactivatedToOwnWindow_ = next != nullptr && next != this;
        break;
    }
    default:
        break;
    }
    return QMainWindow::event(event);
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The window is never closed: a close asks whether to exit, and the
    // program ends from there.
    event->ignore();
    emit ExitRequested(ExitRequestForm::WindowClose);
}

bool frmMain::focusNextPrevChild(bool next) {
    return tabStops_->Move(next);
}

void frmMain::mnuExit_Click() {
    emit ExitRequested(ExitRequestForm::Menu);
}

// --- Intake feedback ------------------------------------------------------------------

void frmMain::SetLight(IntakeLight which, LightColor color) {
    QFrame* light = nullptr;
    switch (which) {
    case IntakeLight::Ftp:
        light = shapeFtp;
        break;
    case IntakeLight::Ds2:
        light = shapedS2;
        break;
    case IntakeLight::Import:
        light = shapeImport;
        break;
    case IntakeLight::Eu2:
        light = shapeeU2;
        break;
    case IntakeLight::Ew2:
        light = shapeeW2;
        break;
    case IntakeLight::UpdateFileList:
        light = shapeUpdateFileList;
        break;
    }
    if (!light) return;
    switch (color) {
    case LightColor::ButtonFace:
        form::FillLight(light, form::ButtonFaceColour());
        break;
    case LightColor::Yellow:
        form::FillLight(light, QColor(255, 255, 0));
        break;
    case LightColor::Green:
        form::FillLight(light, QColor(0, 255, 0));
        break;
    case LightColor::Red:
        form::FillLight(light, QColor(255, 0, 0));
        break;
    }
}

void frmMain::SetLabel(IntakeLabel which, const QString& text) {
    QLabel* label = nullptr;
    switch (which) {
    case IntakeLabel::FtpParsing:
        label = lblFtpParsing;
        break;
    case IntakeLabel::FtpWait:
        label = lblFtpWait;
        break;
    case IntakeLabel::AutoRefresh1:
        label = lblAutoRefreshQueueList1;
        break;
    case IntakeLabel::AutoRefresh2:
        label = lblAutoRefreshQueueList2;
        break;
    }
    if (label) label->setText(text);
}

void frmMain::ProcessEvents() {
    RunInterfaceEvents();
}

QString frmMain::StatusPanelText(int panel) const {
    return StatusBar1->PanelText(panel);
}

void frmMain::SetStatusPanelText(int panel, const QString& text) {
    StatusBar1->SetPanelText(panel, text);
}

} // namespace velmora
