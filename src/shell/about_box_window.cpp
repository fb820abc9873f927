#include "shell/about_box_window.h"

#include "platform/core/dialogs.h"
#include "platform/core/shell.h"
#include "platform/ui/window_topmost.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/form_builder.h"
#include "shell/menu_bar_keys.h"
#include "shell/twips.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QShortcut>
#include <QStandardPaths>

namespace velmora {

namespace {

// Position and size are converted separately, in the order QRect expects: left, top, width,
// height.
QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(TwipsRect(left, top, width, height));
    return label;
}

} // namespace

AboutBoxWindow::AboutBoxWindow(const GeneralSettings& settings, const RunState& state,
                               Dialogs& dialogs, Shell& shell, const QWidget* mainWindow)
    : QMainWindow(nullptr, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                               Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings), state_(state), dialogs_(dialogs), shell_(shell) {
    setObjectName(QStringLiteral("frmAbout"));
    // Closing deletes the object, so it must be made with new, as ShowAboutBox does, and a kept
    // pointer must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Velmora - About"));
    setFont(form::NamedFont(QStringLiteral("Arial"), 8.25));

    auto* close = menuBar()->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("mnuClose"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    auto* sysInfo = menuBar()->addAction(QStringLiteral("System Info"));
    sysInfo->setObjectName(QStringLiteral("mnuSystemInfo"));
    connect(sysInfo, &QAction::triggered, this, &AboutBoxWindow::StartSysInfo);
    // Alt and F10 light the bar; Escape closes the box as its Close does.
    new MenuBarKeys(menuBar(), nullptr);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, close, &QAction::trigger);

    auto* body = new QWidget(this);
    body->setFixedSize(TwipsToPixels(6615), TwipsToPixels(3375));
    // The labels are children of this body, so their positions count from below the menu bar and
    // not from the window's top edge.
    setCentralWidget(body);

    auto* logo = MakeLabel(body, "picVelmora", 120, 120, 2087, 615, QStringLiteral("Velmora"));
    logo->setAutoFillBackground(true);
    // The style sheet carries the font too, because it wins over the font set on the window.
    logo->setStyleSheet(QStringLiteral(
        "background: white; color: #1c3f94; font: bold 20pt 'Arial', 'DejaVu Sans Condensed';"));
    logo->setAlignment(Qt::AlignCenter);

    auto* credit = MakeLabel(body, "lblByKelmorCorporation", 0, 780, 1815, 255,
                             QStringLiteral("by Kelmor Corporation"));
    credit->setAlignment(Qt::AlignCenter);
    credit->setStyleSheet(QStringLiteral("color: blue;"));

    auto* tagline = MakeLabel(body, "lblAudioVideoTranscriber", 2760, 720, 3735, 375,
                              QStringLiteral("AUDIO VIDEO TRANSCRIBER "));
    tagline->setFont(form::NamedFont(QStringLiteral("Arial"), 12, true, true));
    tagline->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tagline->setForegroundRole(QPalette::WindowText);

    const QFont tahoma = form::NamedFont(QStringLiteral("Tahoma"), 8.25);
    auto* eula = MakeLabel(body, "lblEULA", 120, 1200, 6255, 975,
                           QStringLiteral("This program is licensed, not sold, to the "
                                          "workstation it is installed on. Use, copying and "
                                          "distribution are governed by the licence agreement "
                                          "that came with it; any other use is not permitted."));
    eula->setFont(tahoma);
    // The text has no line breaks of its own; without wrapping it would run on one line past the
    // label's right edge.
    eula->setWordWrap(true);
    eula->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Kept as a member, like lblCopyright_, because OnActivate writes the text later.
    lblVersion_ = MakeLabel(body, "lblVersion", 3720, 2280, 2700, 855);
    lblVersion_->setAlignment(Qt::AlignRight | Qt::AlignTop);

    // As wide as the space left of the version: the font that stands in for
    // the stand-in font is wider than Tahoma.
    lblCopyright_ = MakeLabel(body, "lblCopyright", 120, 2400, 3480, 825);
    lblCopyright_->setFont(tahoma);
    lblCopyright_->setStyleSheet(QStringLiteral("color: black;"));
    lblCopyright_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Ties the window to its size hint, which is the fixed body plus the menu bar, so it cannot be
    // stretched.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    PlaceBeside(mainWindow);
}

// With no main window the position is left to the window system. Otherwise both pos() and move()
// count the window frame, so the offset runs from frame to frame. Nothing is clamped: a main
// window nearer to the screen's corner than the offset gives negative coordinates.
void AboutBoxWindow::PlaceBeside(const QWidget* mainWindow) {
    if (!mainWindow) return;
    const QPoint at = mainWindow->pos() - QPoint(TwipsToPixels(500), TwipsToPixels(500));
    move(at);
}

QStringList AboutBoxWindow::SystemInfoPrograms() {
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("gnome-system-monitor")};
}

QString AboutBoxWindow::RightsNotice() {
    const QString sep = QStringLiteral("\n\r");
    return QStringLiteral("Copyright (c) Kelmor Corporation.") + sep +
           QStringLiteral("All rights reserved.") + sep +
           QStringLiteral("Velmora is a trademark of Kelmor.");
}

// Only an exact "Y" turns topmost on; an empty text or "y" turns it off. A setting changed while
// the box is open takes effect when the box is next activated.
void AboutBoxWindow::OnActivate() {
    SetWindowTopmost(this, settings_.AlwaysOnTopFlag == QLatin1String("Y"));
    lblVersion_->setText(state_.VersionText);
    lblCopyright_->setText(RightsNotice());
}

// Starts the first listed program that is installed, without arguments. With only kinfocenter
// present, the first two names give an empty path and are skipped, and the third is started.
void AboutBoxWindow::StartSysInfo() {
    for (const QString& name : SystemInfoPrograms()) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty()) continue;
        if (shell_.StartProgram(program, {})) return;
        // Only a missing program leads to the next name; one that is found but does not start ends
        // the search.
        break;
    }
    // Reached when no program was found or the one found did not start.
    dialogs_.Tell(QStringLiteral("Velmora"),
                  QStringLiteral("System Information Is Unavailable At This Time"),
                  DialogIcon::None);
}

// Qt sends ActivationChange on losing activation as well as on gaining it, hence the
// isActiveWindow test. The base class gets every event afterwards.
void AboutBoxWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) OnActivate();
    QMainWindow::changeEvent(event);
}

AboutBoxWindow* ShowAboutBox(const GeneralSettings& settings, const RunState& state,
                             Dialogs& dialogs, Shell& shell, const QWidget* mainWindow) {
    // While the box is open the command brings it forward where it is; only a
    // closed one is built afresh beside the main window.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<AboutBoxWindow*>(w);
        // A closed box can still be among the top-level widgets until its deferred deletion runs;
        // the visibility test passes over it.
        if (open && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* box = new AboutBoxWindow(settings, state, dialogs, shell, mainWindow);
    box->show();
    // Activation comes after show, since a hidden window cannot become active, and it is what
    // fills the empty labels.
    box->activateWindow();
    return box;
}

} // namespace velmora
