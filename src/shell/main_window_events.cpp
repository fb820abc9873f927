// The window's own events that read or write the settings: activation,
// resize during a job, Check for Updates, the wallpaper double-click, and the
// player position save.
#include "shell/main_window.h"

#include <QLocale>
#include <QUrl>

#include "platform/core/dialogs.h"
#include "platform/core/shell.h"
#include "platform/ui/window_topmost.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/status_panel_bar.h"

namespace velmora {

namespace {
// A position in twips as stored: the shortest decimal form, no blank.
QString TwipsText(double twips) {
    return QString::number(twips, 'f', QLocale::FloatingPointShortest);
}

// The update page on the maker's site; only a web address is ever opened.
QUrl UpdatePage(const QString& site) {
    QUrl base(site.trimmed(), QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty() ||
        (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")))
        return QUrl();
    if (!base.path().endsWith(u'/')) base.setPath(base.path() + u'/');
    return base.resolved(QUrl(QStringLiteral("Upgrade.html")));
}
} // namespace

void frmMain::Form_Activate() {
    settings_.ApplyActivationChecks();
    // The settings dialog's auto-backspace slider shows the setting itself.
    SetWindowTopmost(this, settings_.AlwaysOnTopFlag == QLatin1String("Y"));
    LoadWallpaper();
    FocusBox();
}

void frmMain::LoadWallpaper() {
    // Each step is skipped when it fails; a failing load keeps the picture.
    const int pointer = GeneralSettings::NumberOf(settings_.FaciaImagePointer);
    if (pointer >= 0 && pointer <= 255) state_.FasciaImageIndex = pointer;
    const int entry = state_.FasciaImageIndex - 1;
    if (entry == -1)
        listFasciaImagesIndex = -1;
    else if (entry >= 0 && entry < listFasciaImages.size())
        listFasciaImagesIndex = entry;
    if (listFasciaImagesIndex < 0 || listFasciaImagesIndex >= listFasciaImages.size()) return;
    imageFaciaB->LoadPicture(programFolder_ + QStringLiteral("/Fascia/") +
                             listFasciaImages[listFasciaImagesIndex]);
}

void frmMain::Form_Resize() {
    if (state_.ResizeInProgress) return;
    if (isMinimized() || isMaximized() || !state_.JobStarted) return;
    // The guard absorbs the resize that setting the height fires itself.
    state_.ResizeInProgress = true;
    SetHeightTwips(state_.VideoEnlarged ? state_.MainWindowHeight - 1400
                                        : PlayerFrameHeightTwips() +
                                              GeneralSettings::NumberOf(settings_.TitleBarHeight));
    state_.ResizeInProgress = false;
}

void frmMain::mnuCheckForUpdates_Click() {
    const QString text = QStringLiteral("This version of Velmora is:") + QStringLiteral("\n\r") +
                         state_.VersionText + QStringLiteral("\n\n\r") +
                         QStringLiteral("Do you want to check for updates at ") +
                         state_.MakerWebSite + QStringLiteral("?");
    state_.MsgAnswer = dialogs_.Ask(state_.ProductTitle + QStringLiteral(" - Updates"), text,
                                    DialogButtons::YesNo, DialogIcon::Question);
    if (state_.MsgAnswer != DialogAnswer::Yes) return;
    const QUrl page = UpdatePage(state_.MakerWebSite);
    // A browser that cannot start is told, not left to stderr.
    if (page.isValid())
        OpenOrTell(shell_, dialogs_, state_.ProductTitle + QStringLiteral(" - Updates"),
                   DesktopItem::Page, page.toString());
}

void frmMain::imageFaciaB_DblClick() {
    if (StatusPanelText(1) != kStatusBarHeightPrompt) return;
    // 999 lies outside the panel's cycle of heights, so the next panel
    // double-click starts the cycle again.
    settings_.TitleBarHeight = QStringLiteral("999");
    SetHeightTwips(PlayerFrameHeightTwips() + 999);
}

bool frmMain::SavePlayerPosition() {
    const double left = LeftTwips();
    const double top = TopTwips();
    if (left < 0 || top < 0) return true;
    settings_.PlayerLeft = TwipsText(left);
    settings_.PlayerTop = TwipsText(top);
    state_.SavedMainLeft = settings_.PlayerLeft;
    state_.SavedMainTop = settings_.PlayerTop;
    return settings_.WritePlayerPosition(database_);
}

} // namespace velmora
