/*
 * Settles the user name and stores it in playerUser and state.TranscriptionistName alike. The
 * login name is cut and filtered first, with the earlier playerUser as fallback. SetUserNameBox
 * then applies the box's own rule before anything is shown.
 */
#include "main/session_settings.h"

#include "main/workstation_view.h"
#include "platform/shell.h"
#include "settings/run_state.h"

namespace velmora {

namespace {

// The name buffer holds 24 characters and the closing zero.
constexpr int kNameBufferSize = 25;
constexpr int kNameLength = 15;

bool IsNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

} // namespace

// Cuts before it filters, so dropped characters are not made up for: "anna.maria-lindqvist" is cut
// to "anna.maria-lind" and gives "annamarialind". A name of 25 characters or more gives an empty
// text.
QString WindowsUserNameText(const QString& loginName) {
    if (loginName.size() >= kNameBufferSize) return QString();
    QString name;
    for (QChar c : loginName.left(kNameLength))
        if (IsNameCharacter(c)) name.append(c);
    return name;
}

QString UserNameBoxText(QString text) {
    const auto clean = [](const QString& t) {
        for (QChar c : t)
            if (!IsNameCharacter(c)) return false;
        return true;
    };
    // Chops from the end until no bad character is left: "ann-1" gives "ann", but "-ann" loses
    // everything and becomes "Saved".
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
    SetUserNameBox(state, playerUser, state.TranscriptionistName);
    if (state.FerrovantEdition)
        view.ShowFerrovantUserName(QStringLiteral("User: ") + state.TranscriptionistName);
}

} // namespace velmora
