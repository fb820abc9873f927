/*
 * Checks how stored folder paths become the run state's folder variables, and how sources without
 * a path are reported. Single paths go through SourceFolderVariable and the whole set through
 * SetFolderVariables, which returns the numbers of the sources that fell back;
 * SourceFallbackNotice turns such a list of numbers into the user's text. Each test makes its
 * TempDrive first, because drive-letter paths are expected under its root.
 */
#include "startup/folder_variables.h"

#include "settings/run_state.h"

#include <gtest/gtest.h>

#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::TempDrive;

namespace {

TEST(FolderVariablesTest, SourcePathsAsStoredOrTheDefaultQueueWhenEmpty) {
    TempDrive drive;
    const QString program = drive.ProgramFolder();
    const QString inQueue = program + "/Files/InQueue/";
    struct Case {
        QString stored;
        QString expected;
        // True where the source takes its default folder: for an empty, a null and an all-blank
        // path alike.
        bool fellBack;
    } cases[] = {
        {"D:\\Dictation", drive.Root() + "/Dictation/", false},
        {"D:\\Dictation\\", drive.Root() + "/Dictation/", false},
        {"/srv/share/dictation", "/srv/share/dictation/", false},
        {"", inQueue, true},
        {QString(), inQueue, true},
        {"   ", inQueue, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves the flag unwritten
        // fails in both directions.
        bool fellBack = !c.fellBack;
        EXPECT_EQ(SourceFolderVariable(c.stored, program, 1, &fellBack), c.expected)
            << c.stored.toStdString();
        EXPECT_EQ(fellBack, c.fellBack) << c.stored.toStdString();
    }
}

TEST(FolderVariablesTest, AllVariablesSetAndEmptySourcesReported) {
    TempDrive drive;
    const QString program = drive.ProgramFolder();
    RunState state;
    // A leftover value that has to go: after the call the active source is the folder of source 1.
    state.ActiveSourceFolder = QStringLiteral("/elsewhere/");
    FolderSettings s;
    s.InQueuePath = QStringLiteral("c:\\Work\\One");
    // The setting names run one behind the source numbers: InQueuePath is source 1, Pool1 is
    // source 2 and Pool3 is source 4. The null Pool1 and the empty Pool3 therefore give {2, 4}.
    s.InQueuePathPool1 = QString();
    s.InQueuePathPool2 = QStringLiteral("c:\\Work\\Three");
    s.InQueuePathPool3 = QStringLiteral("");
    s.Ew2QueuePath = QStringLiteral("c:\\Ew2");

    const QList<int> fellBack = SetFolderVariables(state, s, program);

    EXPECT_EQ(fellBack, (QList<int>{2, 4}));
    EXPECT_EQ(state.ActiveSourceFolder, drive.Root() + "/Work/One/");
    EXPECT_EQ(state.SourceFolder1, drive.Root() + "/Work/One/");
    // Source 2's own default is the Mirotan dictation folder.
    EXPECT_EQ(state.SourceFolder2, drive.Root() + "/Kelmor/Mirotan/Dictation Files/");
    EXPECT_EQ(state.SourceFolder3, drive.Root() + "/Work/Three/");
    EXPECT_EQ(state.SourceFolder4, program + "/Files/InQueue/");
    EXPECT_EQ(state.Ew2QueueFolder, drive.Root() + "/Ew2/");
    EXPECT_EQ(state.Ds2QueueFolder, program + "/Files/PendingProcessing/dS2Queue/");
    EXPECT_EQ(state.DssQueueFolder, program + "/Files/PendingProcessing/dssQueue/");
    EXPECT_EQ(state.Eu2QueueFolder, program + "/Files/PendingProcessing/eU2Queue/");
    EXPECT_EQ(state.FtpQueueFolder, program + "/Files/PendingProcessing/FtpQueue/");
}

TEST(FolderVariablesTest, NoFolderVariableIsTheRoot) {
    TempDrive drive;
    RunState state;
    const QList<int> fellBack = SetFolderVariables(state, FolderSettings{}, drive.ProgramFolder());
    EXPECT_EQ(fellBack, (QList<int>{1, 2, 3, 4}));
    // Closing an empty path with a slash would give "/", and the program would then work on the
    // whole file system.
    for (const QString* v : {&state.ActiveSourceFolder, &state.SourceFolder1, &state.SourceFolder2,
                             &state.SourceFolder3, &state.SourceFolder4, &state.Ew2QueueFolder})
        EXPECT_NE(*v, QStringLiteral("/"));
    // No eW2 path: the eW2 step is off and its folder variable names nothing.
    EXPECT_TRUE(state.Ew2QueueFolder.isEmpty());
}

TEST(FolderVariablesTest, NoticeNamesTheSourcesAndEachDefaultFolder) {
    TempDrive drive;
    EXPECT_TRUE(SourceFallbackNotice({}, "/p").isEmpty());
    EXPECT_EQ(SourceFallbackNotice({3}, "/p"),
              "Dictation Source 3 has no folder set.\n\n\rUntil one is chosen in the Toolbox, "
              "/p/Files/InQueue/ is used.");
    // Sources that share a default folder share one paragraph, so 1 and 4 stand together ahead of
    // 2, whose default lies under the drive root and not under "/p".
    EXPECT_EQ(SourceFallbackNotice({1, 2, 4}, "/p"),
              "Dictation Sources 1, 4 have no folder set.\n\n\rUntil one is chosen in the "
              "Toolbox, /p/Files/InQueue/ is used.\n\n\rDictation Source 2 has no folder set."
              "\n\n\rUntil one is chosen in the Toolbox, " +
                  drive.Root() + "/Kelmor/Mirotan/Dictation Files/ is used.");
}

} // namespace
