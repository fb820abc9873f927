/*
 * Checks how a session gets its user name, its branding and its reset state when settings are
 * loaded. The two text rules are tested first on their own, then through the function that loads
 * the Windows user name, then the branding, and last the whole settings reload. Results are read
 * from the run state and from a recording view, both built afresh for each case so that nothing
 * leaks from one to the next.
 */
#include "startup/session_settings.h"

#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include "recording_workstation_view.h"
#include "support/scripted_dialogs.h"

using namespace velmora;
using velmora::test::RecordingShell;
using velmora::test::RecordingWorkstationView;

namespace {

// The cut comes before the filter: the first 15 characters of the first login are "Front
// Desk.2-No", which leave "FrontDesk2No". Filtering first would give "FrontDesk2North". A login of
// 25 characters yields no name at all instead of a shortened one, and letters outside ASCII are
// dropped.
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

// Unlike the login rule, this one stops at the first character that is not a letter or digit
// instead of skipping it: "a.b" gives "a", not "ab". When nothing is left, the name becomes
// "Saved".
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

// A login that leaves no usable characters falls back to the saved player name. Either way the run
// state and the saved name must end up equal; the edition decides only whether the label is shown.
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
        state.TranscriptionistName = QStringLiteral("before");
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

// Both sources fail here: "..." filters down to nothing and the saved name is empty, so the fixed
// "Saved" is written to both places.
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

namespace {

using velmora::test::RecordingShell;

// Codes match by exact case: "QRT" shows the picture and "qrt" does not. Each row starts from the
// opposite of the date order it expects, so branding that left the order untouched would fail.
TEST(ApplyOemBrandingTest, CodesDecidePictureAndDateOrder) {
    struct Case {
        QString code;
        bool dateFormatMonthFirst;
        bool shown;
        QString dateOrder;
    } cases[] = {
        {"QRT", false, true, "MMDDYY"},         {"qrt", false, false, "MMDDYY"},
        {"PlaceHolder", true, false, "DDMMYY"}, {"placeholder", false, false, "MMDDYY"},
        {"", false, false, "MMDDYY"},           {"VM", false, false, "MMDDYY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        RunState state;
        state.DateOrder = c.dateFormatMonthFirst ? "MMDDYY" : "DDMMYY";
        GeneralSettings settings;
        // An empty string that is not null, since a null field is the separate case where the code
        // already in the state is kept.
        settings.OEMLogo = c.code.isEmpty() ? QStringLiteral("") : c.code;
        RecordingWorkstationView view;
        ApplyOemBranding(state, settings, view);
        EXPECT_EQ(view.oemVisible, c.shown);
        // The picture is hidden first even for "QRT", which is then shown by a later call.
        EXPECT_EQ(view.calls.first(), "oem hidden");
        EXPECT_EQ(state.DateOrder, c.dateOrder);
        EXPECT_EQ(state.OemLogoCode, c.code);
        EXPECT_EQ(view.caption, state.ProductTitle);
    }
}

TEST(ApplyOemBrandingTest, AFieldWithoutValueKeepsTheSplashCode) {
    RunState state;
    state.OemLogoCode = QStringLiteral("QRT");
    // With no value in the field, the code already in the state must survive and still decide the
    // picture.
    GeneralSettings settings; // OEMLogo null
    RecordingWorkstationView view;
    ApplyOemBranding(state, settings, view);
    EXPECT_EQ(state.OemLogoCode, "QRT");
    EXPECT_TRUE(view.oemVisible);
}

class ReloadTest : public ::testing::Test {
  protected:
    QString program = QStringLiteral("/p/Kelmor/Velmora");
    FakeClock clock;
    velmora::test::ScriptedDialogs dialogs;
    RecordingShell shell;
    RunState runState;
    GeneralSettings settings;
    RecordingWorkstationView view;
};

// Everything that should be reset starts at a value other than its default, so a field the reload
// skips shows up.
TEST_F(ReloadTest, ResetsTheSessionButKeepsAStartedJob) {
    RunState& s = runState;
    s.JobStarted = true;
    s.JobActionBusy = s.Pausing = s.ResizeInProgress = true;
    s.LeftPedalDown = s.CenterPedalDown = s.RightPedalDown = true;
    s.PedalState = s.LastPedalState = 3;
    s.LastPedalTime = s.LastRightPedalTime = 100.5;
    s.WindStep = 4;
    s.CurrentListView = QStringLiteral("Complete");
    s.Eu2QueueFolder = QStringLiteral("/elsewhere/");
    // This saved path must lose: the folder is expected under the program folder, while the Ew2
    // folder does follow its setting.
    settings.Eu2QueuePath = QStringLiteral("c:\\Other\\eU2");
    settings.Ew2QueuePath = QStringLiteral("c:\\Ew2");
    settings.PlayerLeft = QStringLiteral("300");
    settings.PlayerTop = QStringLiteral("0");
    settings.PlayerUser = QStringLiteral("Bea");
    // Outside the customer edition the saved player name wins over the Windows login.
    shell.userName = QStringLiteral("ignored");

    ReloadSessionSettings(program, runState, settings, shell, view);

    EXPECT_TRUE(s.JobStarted);
    EXPECT_FALSE(s.JobActionBusy || s.Pausing || s.ResizeInProgress);
    EXPECT_FALSE(s.LeftPedalDown || s.CenterPedalDown || s.RightPedalDown);
    EXPECT_EQ(s.PedalState, 0);
    EXPECT_EQ(s.LastPedalState, 0);
    EXPECT_EQ(s.LastPedalTime, 0);
    EXPECT_EQ(s.LastRightPedalTime, 0);
    EXPECT_EQ(s.WindStep, 0);
    EXPECT_EQ(s.CurrentListView, "Queue");
    EXPECT_EQ(s.Eu2QueueFolder, program + "/Files/PendingProcessing/eU2Queue/");
    EXPECT_TRUE(s.Ew2QueueFolder.endsWith("/Ew2/"));
    EXPECT_EQ(s.SavedMainLeft, "300");
    EXPECT_EQ(s.SavedMainTop, "0");
    EXPECT_EQ(s.TranscriptionistName, "Bea");
    EXPECT_FALSE(view.ferrovantShown);
}

TEST_F(ReloadTest, TheCustomerEditionTakesTheWindowsUser) {
    runState.FerrovantEdition = true;
    settings.PlayerUser = QStringLiteral("Bea");
    shell.userName = QStringLiteral("Front Desk.2-North West");
    ReloadSessionSettings(program, runState, settings, shell, view);
    EXPECT_EQ(runState.TranscriptionistName, "FrontDesk2No");
    EXPECT_EQ(view.ferrovantCaption, "User: FrontDesk2No");
}

} // namespace
