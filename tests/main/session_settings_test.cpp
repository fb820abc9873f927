/*
 * Checks how a Windows login turns into the user name that a session works with. The two text
 * rules are tried on their own first, one for a login and one for text typed into the name box.
 * LoadWindowsUserName is then run with a recording shell that supplies the login and a recording
 * view that keeps what it is told to show, and its result is read from the run state, the player's
 * user name and that view.
 */
#include "main/session_settings.h"

#include "settings/run_state.h"

#include <gtest/gtest.h>

#include "recording_workstation_view.h"
#include "scripted_dialogs.h"

using namespace velmora;
using velmora::test::RecordingShell;
using velmora::test::RecordingWorkstationView;

namespace {

// The cut comes before the filter, so dropped characters use up places: the first login is cut to
// "Front Desk.2-No", which leaves "FrontDesk2No".
TEST(WindowsUserNameTest, CutToFifteenThenKeptToLettersAndDigits) {
    struct Case {
        QString login;
        QString name;
    } cases[] = {
        {"Front Desk.2-North West", "FrontDesk2No"},
        {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNO"}, // 24 letters fit
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", ""},               // 25 do not
        {".-_ @#", ""},
        {"", ""},
        {"m\u00fcller", "mller"},
        {"jo42", "jo42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowsUserNameText(c.login), c.name) << c.login.toStdString();
}

// This rule stops at the first other character instead of skipping it, so "Jo n" gives "Jo" and
// not "Jon".
TEST(WindowsUserNameTest, NameBoxRule) {
    struct Case {
        QString typed;
        QString kept;
    } cases[] = {
        {"Anna", "Anna"}, {"Jo n", "Jo"}, {"a.b", "a"}, {"", "Saved"}, {"..", "Saved"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserNameBoxText(c.typed), c.kept) << c.typed.toStdString();
}

TEST(LoadWindowsUserNameTest, NameBoxAndLabel) {
    struct Case {
        QString login;
        bool ferrovant;
        QString name;
    } cases[] = {
        {"Front Desk.2-North West", false, "FrontDesk2No"},
        {"Front Desk.2-North West", true, "FrontDesk2No"},
        {"--..--", false, "SavedName"},
        {"--..--", true, "SavedName"},
        {"", false, "SavedName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login.toStdString() + (c.ferrovant ? " customer edition" : ""));
        RunState state;
        state.FerrovantEdition = c.ferrovant;
        // No case expects this value, so a field left unwritten fails.
        state.TranscriptionistName = QStringLiteral("before");
        // Both input and output: it is the fallback when the login leaves no characters, and is
        // overwritten when it does.
        QString playerUser = QStringLiteral("SavedName");
        RecordingShell shell;
        shell.userName = c.login;
        RecordingWorkstationView view;

        LoadWindowsUserName(state, playerUser, shell, view);

        EXPECT_EQ(state.TranscriptionistName, c.name);
        EXPECT_EQ(playerUser, c.name);
        EXPECT_EQ(view.ferrovantShown, c.ferrovant);
        if (c.ferrovant) {
            EXPECT_EQ(view.ferrovantCaption, "User: " + c.name);
        }
    }
}

TEST(LoadWindowsUserNameSavedTest, AnEmptySavedNameBecomesSaved) {
    RunState state;
    QString playerUser;
    RecordingShell shell;
    shell.userName = QStringLiteral("...");
    RecordingWorkstationView view;
    LoadWindowsUserName(state, playerUser, shell, view);
    EXPECT_EQ(state.TranscriptionistName, "Saved");
    EXPECT_EQ(playerUser, "Saved");
}

} // namespace
