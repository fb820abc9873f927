// The composition root.

#include "app/app_context.h"
#include "settings/settings_fixture.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Builds the context over a program folder with test doubles, then follows the settings from the
// database into memory and back, and checks the failed open where there is no database.
class AppContextTest : public SettingsFixture {};

TEST_F(AppContextTest, OpensTheProgramFoldersDatabase) {
    FakeClock clock;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    AppContext context(programFolder_, clock, dialogs, shell, secrets_);
    EXPECT_EQ(context.DatabasePath(), programFolder_ + "/Velmora.mdb");
    EXPECT_EQ(context.player, nullptr);
    EXPECT_EQ(context.runState.ProductTitle, "Velmora");
    EXPECT_EQ(context.runState.CurrentListView, "Queue");
    // Changed after construction, so "Dana" below proves that OpenSettings does the reading.
    Exec("UPDATE GeneralSettings SET PlayerUser = 'Dana'");
    ASSERT_TRUE(context.OpenSettings());
    EXPECT_EQ(context.settings.PlayerUser, "Dana");
    // Equal addresses mean the context refers to the caller's objects, not copies; declared before
    // it, they outlive it.
    EXPECT_EQ(&context.clock, &clock);
    EXPECT_EQ(&context.shell, &shell);
    context.settings.Volume = "4";
    EXPECT_TRUE(context.settings.WriteExitSettings(context.database));
    // Read back by SQL, so the stored row is checked, not the copy in memory.
    EXPECT_EQ(Scalar("SELECT Volume FROM GeneralSettings").toString(), "4");
}

TEST_F(AppContextTest, NoLiveDatabaseFailsToOpen) {
    FakeClock clock;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    AppContext context(drive_.Path("Elsewhere"), clock, dialogs, shell, secrets_);
    EXPECT_FALSE(context.OpenSettings());
    EXPECT_FALSE(context.database.IsOpen());
}

} // namespace
