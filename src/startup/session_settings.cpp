/*
 * Brings the run's state and the window in line with the saved settings, both for the user's name
 * and branding and again after the settings dialog closes. A login name is reduced to plain
 * letters and digits, then passes the name box's rule, which writes the result to the saved user
 * and the run state together so the two agree. The reload ties these steps together and leaves a
 * started job as it is.
 */
#include "startup/session_settings.h"

#include "platform/core/shell.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "startup/folder_variables.h"
#include "startup/program_folder_tree.h"
#include "startup/workstation_view.h"

namespace velmora {

namespace {

// The name buffer holds 24 characters and the closing zero.
constexpr int kNameBufferSize = 25;
// The cut comes before the filter: "mary.ann-johnson7" is cut to "mary.ann-johnso" and gives
// "maryannjohnso".
constexpr int kNameLength = 15;

// Compares against fixed ranges because QChar's own letter test would also accept accented letters
// and other scripts.
bool IsNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

} // namespace

QString WindowsUserNameText(const QString& loginName) {
    if (loginName.size() >= kNameBufferSize) return QString();
    QString name;
    for (QChar c : loginName.left(kNameLength))
        if (IsNameCharacter(c)) name.append(c);
    return name;
}

// Cuts from the end instead of filtering, so whatever follows the first refused character is lost:
// "ann-lee" becomes "ann", and "-ann" is cut to nothing and becomes "Saved".
QString UserNameBoxText(QString text) {
    const auto clean = [](const QString& t) {
        for (QChar c : t)
            if (!IsNameCharacter(c)) return false;
        return true;
    };
    while (!text.isEmpty() && !clean(text))
        text.chop(1);
    if (text.isEmpty()) text = QStringLiteral("Saved");
    return text;
}

void SetUserNameBox(RunState& state, QString& playerUser, const QString& text) {
    playerUser = UserNameBoxText(text);
    state.TranscriptionistName = playerUser;
}

void LoadWindowsUserName(RunState& state, QString& playerUser, const Shell& shell,
                         WorkstationView& view) {
    const QString name = WindowsUserNameText(shell.UserName());
    state.TranscriptionistName = name.isEmpty() ? playerUser : name;
    // The text passed is the very field SetUserNameBox overwrites; this works because the rule
    // makes its own copy before the field is assigned.
    SetUserNameBox(state, playerUser, state.TranscriptionistName);
    if (state.FerrovantEdition)
        view.ShowFerrovantUserName(QStringLiteral("User: ") + state.TranscriptionistName);
}

void ResetPedalAndViewState(RunState& s) {
    s.LastPedalState = 0;
    s.PedalState = 0;
    s.LeftPedalDown = false;
    s.CenterPedalDown = false;
    s.RightPedalDown = false;
    s.LastPedalTime = 0;
    s.LastRightPedalTime = 0;
    s.WindStep = 0;
    s.CurrentListView = QStringLiteral("Queue");
}

void ApplyOemBranding(RunState& state, const GeneralSettings& settings, WorkstationView& view) {
    // Null and empty differ here: an empty but non-null code replaces the one already in the
    // state.
    if (!settings.OEMLogo.isNull()) state.OemLogoCode = settings.OEMLogo;
    // Hidden first, so that a code other than "QRT" leaves no branding showing from an earlier
    // call.
    view.SetOemBrandingVisible(false);
    state.DateOrder = QStringLiteral("MMDDYY");
    view.SetWindowCaption(state.ProductTitle);
    if (state.OemLogoCode == QLatin1String("QRT")) {
        view.SetOemBrandingVisible(true);
        state.DateOrder = QStringLiteral("MMDDYY");
    } else if (state.OemLogoCode == QLatin1String("PlaceHolder")) {
        state.DateOrder = QStringLiteral("DDMMYY");
    }
}

void ReloadSessionSettings(const QString& programFolder, RunState& s, GeneralSettings& settings,
                           const Shell& shell, WorkstationView& view) {
    s.Ew2QueueFolder = Ew2QueueFolderVariable(settings.Ew2QueuePath);
    // After any close of the settings dialog the eU2 queue is the one under
    // the program folder, as at start-up.
    s.Eu2QueueFolder = ProgramFolderTree::Eu2QueueFolder(programFolder);
    ResetPedalAndViewState(s);
    s.Pausing = false;
    s.JobActionBusy = false;
    s.ResizeInProgress = false;
    // JobStarted stays: the dialog can be opened and closed during a job.
    s.SavedMainLeft = settings.PlayerLeft;
    s.SavedMainTop = settings.PlayerTop;
    if (s.FerrovantEdition)
        LoadWindowsUserName(s, settings.PlayerUser, shell, view);
    else
        s.TranscriptionistName = settings.PlayerUser;
}

} // namespace velmora
