/*
 * Checks how recordings are moved out of the old Completed folder over one or more starts. A file
 * goes first into the source folder under its own name, then into that source's Completed folder
 * with its status changed. A run ends as Paused at its limit, as Stopped at a file it can't move,
 * and as Finished once the old folder is gone. The fixture's RunState is shared by the migration
 * and the renames, so the tests also read what is left in it.
 */
#include "startup/old_completed_migration.h"

#include "intake/job_renames.h"
#include "intake/work_list_services.h"
#include "platform/core/file_ops.h"
#include "settings/run_state.h"
#include "startup/program_folder_tree.h"
#include "support/fake_clock.h"

#include <QDir>
#include <gtest/gtest.h>

#include "migration_names.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::ChildHold;
using velmora::test::Dictation;
using velmora::test::Exists;
using velmora::test::ReadAll;
using velmora::test::ScriptedDialogs;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

class MigrationTest : public ::testing::Test {
  protected:
    // The old folder is only named here, not made; a test that needs it creates it. The active
    // source is Source3 while the target is Source1, so a test can tell whether the active source
    // was put back.
    MigrationTest() {
        program = drive.ProgramFolder();
        oldFolder = ProgramFolderTree::OldCompletedFolder(program);
        source = drive.Path("Source1/");
        QDir().mkpath(source);
        state.ActiveSourceFolder = drive.Path("Source3/");
    }

    MigrationResult Migrate(int limit = 1000) {
        return MigrateOldCompletedFolder(state, renames, oldFolder, source, limit);
    }

    TempDrive drive;
    QString program;
    QString oldFolder;
    QString source;
    RunState state;
    ScriptedDialogs dialogs;
    FakeClock clock;
    NullWorkListServices lists;
    // Built from the members above, so it has to be declared after them: members are constructed
    // in the order of their declaration.
    JobRenames renames{state, dialogs, clock, lists};
};

TEST_F(MigrationTest, MovesAThousandAStartThenTheRestAndRemovesTheFolder) {
    // One file more than the limit of 1000, so the first run has to leave exactly one.
    for (int n = 1; n <= 1001; ++n)
        WriteOldFile(oldFolder + Dictation(n));

    EXPECT_EQ(Migrate(), MigrationResult::Paused);
    EXPECT_EQ(FileOps::ListFiles(source + "Completed/").size(), 1000);
    const QStringList left = FileOps::ListFiles(oldFolder);
    // Which file is left is not assumed; its name is kept to find it again after the second run.
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(FileOps::ListFiles(source).isEmpty());
    // The folder given to the renames was the target; the active source is back.
    EXPECT_EQ(state.ActiveSourceFolder, drive.Path("Source3/"));

    EXPECT_EQ(Migrate(), MigrationResult::Finished);
    EXPECT_EQ(FileOps::ListFiles(source + "Completed/").size(), 1001);
    // Only the status before "P_" changes: "1 0 Author-One ... X-1 0 P_.wav" becomes "1 0
    // Author-One ... X-1 Completed P_.wav". The earlier 0 is not followed by "P_" and stays.
    EXPECT_TRUE(
        Exists(source + "Completed/" + QString(left.first()).replace(" 0 P_", " Completed P_")));
    EXPECT_FALSE(Exists(oldFolder));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(MigrationTest, ANameAlreadyInTheSourceStopsTheMigrationAndKeepsBoth) {
    WriteOldFile(oldFolder + Dictation(1));
    WriteOldFile(oldFolder + Dictation(2), "old two");
    WriteOldFile(oldFolder + Dictation(3));
    // The same name with other content: file 1 is moved before the clash, file 2 meets it, and
    // file 3 is no longer tried.
    WriteOldFile(source + Dictation(2), "source two");

    EXPECT_EQ(Migrate(), MigrationResult::Stopped);

    EXPECT_TRUE(Exists(source + "Completed/" + Dictation(1, "Completed")));
    EXPECT_EQ(ReadAll(oldFolder + Dictation(2)), "old two");
    EXPECT_EQ(ReadAll(source + Dictation(2)), "source two");
    EXPECT_TRUE(Exists(oldFolder + Dictation(3)));
    EXPECT_FALSE(Exists(source + Dictation(3)));
    // The run state still names the pair that failed, the old path and the refused new one.
    EXPECT_EQ(state.OldFilePath, oldFolder + Dictation(2));
    EXPECT_EQ(state.NewFilePath, source + Dictation(2));
}

TEST_F(MigrationTest, AHeldFileStaysAndStopsTheMigration) {
    WriteOldFile(oldFolder + Dictation(1));
    ChildHold hold(oldFolder + Dictation(1));
    // If the hold did not take, the file could be moved and the test would say nothing about held
    // files.
    ASSERT_TRUE(hold.IsHeld());
    EXPECT_EQ(Migrate(), MigrationResult::Stopped);
    EXPECT_TRUE(Exists(oldFolder + Dictation(1)));
    EXPECT_TRUE(FileOps::ListFiles(source).isEmpty());
}

TEST_F(MigrationTest, ANameOutsideTheLayoutStaysInTheSourceAsItIs) {
    WriteOldFile(oldFolder + "letter.wav");
    EXPECT_EQ(Migrate(), MigrationResult::Finished);
    EXPECT_TRUE(Exists(source + "letter.wav"));
    EXPECT_EQ(state.CurrentFileName, "letter.wav");
    EXPECT_EQ(state.DirEntry, "letter.wav");
    EXPECT_FALSE(Exists(oldFolder));
}

TEST_F(MigrationTest, NoOldFolderOrAnEmptyOneIsFinished) {
    EXPECT_EQ(Migrate(), MigrationResult::Finished);
    QDir().mkpath(oldFolder);
    EXPECT_EQ(Migrate(), MigrationResult::Finished);
    EXPECT_FALSE(Exists(oldFolder));
}

TEST_F(MigrationTest, ExactlyTheLimitLeavesTheEmptiedFolderForTheNextStart) {
    for (int n = 1; n <= 3; ++n)
        WriteOldFile(oldFolder + Dictation(n));
    // The third file reaches the limit, so the run pauses although nothing is left; only the next
    // one finds the folder empty and removes it.
    EXPECT_EQ(Migrate(3), MigrationResult::Paused);
    EXPECT_TRUE(Exists(oldFolder));
    EXPECT_EQ(Migrate(3), MigrationResult::Finished);
    EXPECT_FALSE(Exists(oldFolder));
}

} // namespace
