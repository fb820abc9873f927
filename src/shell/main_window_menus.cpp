// The menu bar and the menus that this window handles itself.
#include "shell/main_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>

#include "platform/core/dialogs.h"
#include "platform/core/shell.h"
#include "platform/ui/window_topmost.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/menu_bar_keys.h"

namespace velmora {

namespace {
QAction* NamedAction(QObject* parent, const char* name, const QString& caption) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// A caption of "-" is a separator line; it shows no text of its own.
QAction* Separator(QObject* parent, const char* name) {
    QAction* action = NamedAction(parent, name, QString());
    action->setSeparator(true);
    return action;
}
} // namespace

void frmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("frmMainMenuBar"));

    mnuFileMenu = new QMenu(QStringLiteral("File"), bar);
    mnuFileMenu->setObjectName(QStringLiteral("mnuFileMenu"));
    mnuFile = mnuFileMenu->menuAction();
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuCheckForUpdates =
        NamedAction(this, "mnuCheckForUpdates", QStringLiteral("Check for Updates"));
    mnuLineC = Separator(this, "mnuLineC");
    mnuAbout = NamedAction(this, "mnuAbout", QStringLiteral("About Velmora"));
    mnuLineD = Separator(this, "mnuLineD");
    mnuExit = NamedAction(this, "mnuExit", QStringLiteral("Exit Velmora"));
    mnuFileMenu->addActions({mnuCheckForUpdates, mnuLineC, mnuAbout, mnuLineD, mnuExit});
    bar->addMenu(mnuFileMenu);

    // The other menus have no items: clicking the title runs them.
    mnuViewQueue = NamedAction(this, "mnuViewQueue", QStringLiteral("Available"));
    mnuViewCompleted = NamedAction(this, "mnuViewCompleted", QStringLiteral("Completed"));
    mnuViewFtp = NamedAction(this, "mnuViewFtp", QStringLiteral("Download"));
    mnuImportWork = NamedAction(this, "mnuImportWork", QStringLiteral("Import"));
    mnuStreamWork = NamedAction(this, "mnuStreamWork", QStringLiteral("Stream"));
    mnuDocuments = NamedAction(this, "mnuDocuments", QStringLiteral("Documents"));
    bar->addActions(
        {mnuViewQueue, mnuViewCompleted, mnuViewFtp, mnuImportWork, mnuStreamWork, mnuDocuments});

    // Alt, F10 and Alt+F reach the bar without access keys in its captions.
    new MenuBarKeys(bar, mnuFile, [this] { return questionHolds_ > 0; });

    // A command the menus had switched off by its turn is told on the
    // status bar's first panel.
    TellRefusedMenuCommands(this, [this](const QString& text) { SetStatusPanelText(1, text); });
    ConnectMenuCommand(mnuCheckForUpdates, this, [this] { mnuCheckForUpdates_Click(); });
    ConnectMenuCommand(mnuAbout, this, [this] { mnuAbout_Click(); });
    ConnectMenuCommand(mnuExit, this, [this] { mnuExit_Click(); });
    ConnectMenuCommand(mnuDocuments, this, [this] { mnuDocuments_Click(); });
}

void frmMain::mnuAbout_Click() {
    // A running preview ends without its end handling.
    tmrPlaySnipet->stop();
    emit AboutBoxRequested();
}

void frmMain::mnuDocuments_Click() {
    emit MoveFtpQueueDocumentsRequested();
    // Let the file manager come in front; the next activation applies the
    // always-on-top setting again.
    SetWindowTopmost(this, false);
    // The folder is handed to the desktop as a path, never inside a command
    // line; a desktop with no program to show it says so.
    const bool opened =
        OpenOrTell(shell_, dialogs_, state_.ProductTitle + QStringLiteral(" - Documents"),
                   DesktopItem::Folder, state_.DocumentFolder);
    state_.RetVal = opened ? 1 : 0;
}

} // namespace velmora
