/*
 * Puts the main window into its playing state and gives the transport buttons Alt keys that work
 * from other windows. ShowPlayerLayout unlocks the playing controls, locks and hides the work
 * lists and menus, then sizes and places the window; DisableTransportButtons locks the job and
 * transport buttons again. The hot keys are shortcuts owned by the window, switched on and off as
 * the focus moves and carried out by PressHotKey. The lambdas capture this object but hang on the
 * window, so the destructor has to remove them.
 */
#include "player/ui/transport_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTreeWidget>
#include <QWindow>

#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/status_panel_bar.h"
#include "shell/twips.h"

namespace velmora {

namespace {

// Runs a handler on a press of the left mouse button over the watched
// widget; the widget itself still sees the press.
class ClickWatch : public QObject {
  public:
    // Being a child of the watched widget, the filter goes with it if that widget is destroyed
    // first.
    ClickWatch(QObject* watched, std::function<void()> handler)
        : QObject(watched), handler_(std::move(handler)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && handler_) handler_();
        return false;
    }

  private:
    std::function<void()> handler_;
};

const QString kPositionToolTip =
    QStringLiteral("Click to Copy Current Time to Windows' Clipboard.  Use Ctrl-V to Paste in "
                   "your Word Processor");

} // namespace

TransportWindow::TransportWindow(RunState& state, const GeneralSettings& settings, frmMain& window,
                                 TransportWindowHooks hooks)
    : state_(state), settings_(settings), window_(window), hooks_(std::move(hooks)) {
    labelClicks_ = new ClickWatch(window.lblFilePositionHMS, [this] {
        if (hooks_.currentLabelClick) hooks_.currentLabelClick();
    });
    MakeHotKeys();
}

TransportWindow::~TransportWindow() {
    // The application's focusWindowChanged would otherwise go on calling this object while the
    // window lives. If the window went first, it took its children along; the QPointers are then
    // null, and deleting null does nothing.
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
    for (const QPointer<QShortcut>& shortcut : hotKeys_)
        delete shortcut.data();
    delete labelClicks_.data();
}

void TransportWindow::ShowPlayerLayout() {
    RunState& s = state_;
    frmMain& w = window_;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.Slider1, w.slPosition, w.cmdToolbox, w.cmdNormalSpeed, w.cmdNormalBalance,
             w.cmdSpeedHigher, w.cmdSpeedLower, w.lblFilePositionHMS})
        c->setEnabled(true);

    w.listViewInQueue->setEnabled(false);
    w.cmdUpdateFileList->setEnabled(false);
    for (QAction* menu : {w.mnuStreamWork, w.mnuDocuments, w.mnuImportWork})
        w.SetWorkMenuEnabled(menu, false);
    w.cmdSkip->setEnabled(true);
    // Save and Complete stay as they were when the file is only being reviewed;
    // Winding::ReachedEnd keeps the same rule for Complete.
    if (!s.ReviewOnlyPlayback) {
        w.cmdSave->setEnabled(true);
        w.cmdComplete->setEnabled(true);
    }

    for (QAction* menu : {w.mnuFile, w.mnuViewQueue, w.mnuViewCompleted, w.mnuViewFtp,
                          w.mnuImportWork, w.mnuStreamWork, w.mnuDocuments})
        menu->setVisible(false);
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.cmdPrintAvailableCompletedList[0], w.cmdPrintAvailableCompletedList[1],
             w.cmdUploadTo[0], w.cmdUploadTo[1], w.comboUploadTo, w.cmdResetAvailableWorkSort,
             w.cmdResetCompletedWorkSort})
        c->hide();

    for (QPushButton* b : {w.cmdSkipBeg, w.cmdRewind, w.cmdStop, w.cmdForward, w.cmdSkipEnd})
        b->setEnabled(true);
    w.cmdImportCompleteSnipetStop->hide();
    w.cmdStop->show();

    w.frameFiles->hide();
    w.framePlayer->move(w.framePlayer->x(), 0);

    const int savedLeft = GeneralSettings::NumberOf(s.SavedMainLeft);
    const int savedTop = GeneralSettings::NumberOf(s.SavedMainTop);
    if (settings_.MinimizeMiniPlayerFlag != QLatin1String("Y")) {
        // The enlarged picture takes the full height less 1400, as in
        // VideoControls::cmdVideoSize_Click. Otherwise the window shrinks to the player frame plus
        // TitleBarHeight, the extra that the status-bar adjustment steps through: a frame of 3000
        // with "500" gives 3500.
        w.SetHeightTwips(s.VideoEnlarged ? s.MainWindowHeight - 1400
                                         : w.PlayerFrameHeightTwips() +
                                               GeneralSettings::NumberOf(settings_.TitleBarHeight));
        // Before the job has started the window goes to its saved place; a later Play leaves it
        // where it is.
        if (!s.JobStarted) {
            w.MoveTwips(savedLeft, savedTop);
            // The status-bar adjustment keeps its own prompt and no tips.
            if (w.StatusPanelText(1).left(12) != QLatin1String("DOUBLE-CLICK")) {
                // The limit of 14 is the one VideoControls::ParsedDictationName uses to choose
                // what a click copies, so the tips and the clicks must change together.
                if (s.AuthorDisplayName.size() <= 14) {
                    w.StatusBar1->SetPanelToolTip(
                        6, QStringLiteral("Click Copy ") + settings_.SubjectHeading +
                               QStringLiteral(", 2X-Click Copy All Data"));
                } else {
                    w.StatusBar1->SetPanelToolTip(1, QStringLiteral("2X-Click Copy All Data"));
                    w.StatusBar1->SetPanelToolTip(2, QString());
                }
                w.lblFilePositionHMS->setToolTip(kPositionToolTip);
            }
            if (s.ClipReferenceOnPlay && hooks_.setClipboard)
                hooks_.setClipboard(s.DemographicFields.Reference);
        }
    } else {
        w.MoveTwips(savedLeft, savedTop);
        w.showMinimized();
    }
    if (w.HeightTwips() != s.MainWindowHeight) w.SavePlayerPosition();
}

void TransportWindow::DisableTransportButtons() {
    frmMain& w = window_;
    // ShowPlayerLayout unlocks these again, except cmdPlay, which it does not touch, and Save and
    // Complete during a review.
    for (QPushButton* b : {w.cmdSkip, w.cmdSave, w.cmdComplete, w.cmdSkipBeg, w.cmdRewind,
                           w.cmdPlay, w.cmdForward, w.cmdSkipEnd, w.cmdToolbox, w.cmdNormalSpeed,
                           w.cmdNormalBalance, w.cmdSpeedHigher, w.cmdSpeedLower})
        b->setEnabled(false);
}

// --- Hot keys ---------------------------------------------------------------------

void TransportWindow::MakeHotKeys() {
    // The access keys of the "Enable Alt Hot-Keys" captions.
    const std::pair<QPushButton*, char> keys[] = {
        {window_.cmdPlay, 'P'},        {window_.cmdStop, 'S'},        {window_.cmdRewind, '<'},
        {window_.cmdForward, '>'},     {window_.cmdComplete, 'C'},    {window_.cmdSkip, 'K'},
        {window_.cmdSave, 'A'},        {window_.cmdSpeedHigher, '+'}, {window_.cmdSpeedLower, '-'},
        {window_.cmdNormalSpeed, '^'},
    };
    for (const auto& [button, key] : keys) {
        // Qt's key codes for these characters equal their ASCII codes, so the char converts
        // directly: 'P' becomes Alt+P.
        const QKeySequence sequence(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
        auto* shortcut = new QShortcut(sequence, &window_);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setAutoRepeat(false);
        QPushButton* pressed = button;
        connections_ << QObject::connect(
            shortcut, &QShortcut::activated, &window_,
            [this, pressed, sequence] { PressHotKey(pressed, sequence); });
        hotKeys_ << shortcut;
    }
    connections_ << QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &window_,
                                     [this] { FollowActiveWindow(); });
    // The signal reports changes only, so the state at the start has to be set here.
    FollowActiveWindow();
}

// In the main window the buttons' own access keys act; two shortcuts on one
// key would make both ambiguous, so these keys serve the other windows.
void TransportWindow::FollowActiveWindow() {
    const QWindow* focus = QGuiApplication::focusWindow();
    // The null test matters: with no focus window and no native handle yet, two null pointers
    // would compare equal and switch the keys off.
    const bool mainActive = focus && focus == window_.windowHandle();
    for (const QPointer<QShortcut>& shortcut : hotKeys_)
        if (shortcut) shortcut->setEnabled(!mainActive);
}

// A caption "&Play" yields Alt+P and passes for 'P'; a caption without an ampersand yields an
// empty sequence, so the key does nothing.
void TransportWindow::PressHotKey(QPushButton* button, const QKeySequence& key) {
    // A key acts only while its button's caption offers it, as in the main
    // window.
    if (QKeySequence::mnemonic(button->text()) != key) return;
    if (button == window_.cmdPlay) {
        // Play while its button is disabled is refused, whatever the input.
        if (button->isEnabled() && hooks_.playAction) hooks_.playAction();
        return;
    }
    // A click on a disabled button does nothing, so this path needs no test of its own.
    button->click();
}

} // namespace velmora
