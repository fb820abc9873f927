/*
 * Checks how a start prepares the folders on the drive: it makes the missing ones, clears away
 * obsolete folders and two old reports, and leaves the user's work alone. The tests lay out a
 * drive, call Prepare with the program folder and look at what is there afterwards. FoldersUnder
 * and FilesUnder return sets of relative names, so a comparison fails for a missing entry as well
 * as for one too many. They start at the drive root where Prepare also makes folders beside the
 * program's own.
 */
#include "startup/program_folder_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::Exists;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

// Every folder under the drive root, relative to it.
QSet<QString> FoldersUnder(const QString& root) {
    QSet<QString> found;
    // Hidden folders are listed too, so an unexpected one can't slip past the exact comparison.
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    // The iterator gives full paths; they are cut to the part below the root, because the
    // temporary root differs from run to run.
    while (it.hasNext())
        found.insert(QDir(root).relativeFilePath(it.next()));
    return found;
}

// Every file below the root, named relative to it. A root that doesn't exist gives an empty set,
// just like one without files.
QSet<QString> FilesUnder(const QString& root) {
    QSet<QString> found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(QDir(root).relativeFilePath(it.next()));
    return found;
}

// Parents are listed along with their subfolders, since FoldersUnder reports each level.
// PendingProcessing holds only dssQueue and FtpQueue here: the dS2 and eU2 queues have fixed paths
// in it, but Prepare doesn't make their folders.
const QSet<QString> kFreshTree = {
    QStringLiteral("Kelmor"),
    QStringLiteral("Kelmor/Velmora"),
    QStringLiteral("Kelmor/Velmora/Files"),
    QStringLiteral("Kelmor/Velmora/Files/Documents"),
    QStringLiteral("Kelmor/Velmora/Files/PendingProcessing"),
    QStringLiteral("Kelmor/Velmora/Files/PendingProcessing/dssQueue"),
    QStringLiteral("Kelmor/Velmora/Files/PendingProcessing/FtpQueue"),
    QStringLiteral("Kelmor/Velmora/Files/InQueue"),
    QStringLiteral("Kelmor/Velmora/Reports"),
    QStringLiteral("Kelmor/Velmora/Reports/Available"),
    QStringLiteral("Kelmor/Velmora/Reports/Completed"),
    QStringLiteral("Kelmor/Velmora/Snapshots"),
    QStringLiteral("Kelmor/Parcelry"),
    QStringLiteral("Kelmor/Parcelry/Intake Paths"),
    QStringLiteral("Kelmor/Parcelry/Intake Paths/Tallywright"),
    QStringLiteral("Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data"),
    QStringLiteral("Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data/1"),
    QStringLiteral("Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data/2"),
    QStringLiteral("Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data/3"),
    QStringLiteral("Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data/4"),
};

TEST(ProgramFolderTreeTest, EmptyProgramFolderGetsExactlyTheTreeAndASecondRunChangesNothing) {
    TempDrive drive;
    const QString program = drive.ProgramFolder();
    ProgramFolderTree::Prepare(program);
    EXPECT_EQ(FoldersUnder(drive.Root()), kFreshTree);

    // Work lying in the tree survives the next start untouched.
    WriteOldFile(program + "/Files/InQueue/a.wav");
    WriteOldFile(program + "/Reports/Available/report.txt");
    ProgramFolderTree::Prepare(program);
    EXPECT_EQ(FoldersUnder(drive.Root()), kFreshTree);
    // The whole set is compared, so the second run may neither delete these two files nor add one
    // of its own.
    EXPECT_EQ(FilesUnder(drive.Root()),
              (QSet<QString>{"Kelmor/Velmora/Files/InQueue/a.wav",
                             "Kelmor/Velmora/Reports/Available/report.txt"}));
}

TEST(ProgramFolderTreeTest, ObsoleteFoldersGoOnlyWhenEmpty) {
    TempDrive drive;
    const QString program = drive.ProgramFolder();
    // Both places get the numbers 1 to 25, the range that Prepare clears away.
    for (int n = 1; n <= 25; ++n) {
        QDir().mkpath(program + "/Files/ImportQueue/" + QString::number(n));
        QDir().mkpath(program + "/TempFiles/ConvErr/" + QString::number(n));
    }
    // A file in folder 7 must keep that folder, while its empty neighbours go.
    WriteOldFile(program + "/Files/ImportQueue/7/held.wav");
    QDir().mkpath(program + "/Files/ImportQueue/26"); // not one of the numbered ones
    // These are the old places directly under Files; the FtpQueue of the current tree lies in
    // PendingProcessing and is a different folder.
    for (const char* gone : {"/Files/eW2Queue", "/Files/dS2Queue", "/Files/eU2Queue",
                             "/Files/FtpQueue", "/TempFiles/ConvErrBackupFiles"})
        QDir().mkpath(program + gone);
    // Makes this the one folder of the five that isn't empty, so it has to stay.
    WriteOldFile(program + "/Files/FtpQueue/left.wav");

    ProgramFolderTree::Prepare(program);

    EXPECT_TRUE(Exists(program + "/Files/ImportQueue/7/held.wav"));
    EXPECT_TRUE(Exists(program + "/Files/ImportQueue/26"));
    for (int n = 1; n <= 25; ++n) {
        // Folder 7 is left out here because its file was checked above; the empty ConvErr/7 still
        // has to go like the others.
        if (n != 7) {
            EXPECT_FALSE(Exists(program + "/Files/ImportQueue/" + QString::number(n))) << n;
        }
        EXPECT_FALSE(Exists(program + "/TempFiles/ConvErr/" + QString::number(n))) << n;
    }
    // Folders 7 and 26 are still in it, so the parent can't go.
    EXPECT_TRUE(Exists(program + "/Files/ImportQueue"));
    // A folder goes only when empty, so this one needs the right order: first the numbered
    // folders, then ConvErr and ConvErrBackupFiles, and TempFiles last.
    EXPECT_FALSE(Exists(program + "/TempFiles"));
    EXPECT_FALSE(Exists(program + "/Files/eW2Queue"));
    EXPECT_FALSE(Exists(program + "/Files/dS2Queue"));
    EXPECT_FALSE(Exists(program + "/Files/eU2Queue"));
    EXPECT_TRUE(Exists(program + "/Files/FtpQueue/left.wav"));
}

TEST(ProgramFolderTreeTest, OnlyTheTwoOldReportFilesAreDeleted) {
    TempDrive drive;
    const QString program = drive.ProgramFolder();
    WriteOldFile(program + "/Reports/Velmora_Available_Work_Report.txt");
    WriteOldFile(program + "/Reports/Velmora_Completed_Work_Report.txt");
    // Has the same kind of name as the two old reports, so deleting by a pattern such as
    // Velmora_*_Report.txt would be noticed.
    WriteOldFile(program + "/Reports/Velmora_Other_Report.txt");
    ProgramFolderTree::Prepare(program);
    EXPECT_EQ(FilesUnder(program + "/Reports"), QSet<QString>{"Velmora_Other_Report.txt"});
}

TEST(ProgramFolderTreeTest, FixedFoldersAndStatusDefaults) {
    // Needed for StatusDataFolders at the end, whose paths lie under this drive's root. The folder
    // `p` below is only text and need not exist.
    TempDrive drive;
    const QString p = QStringLiteral("/x/Kelmor/Velmora");
    EXPECT_EQ(ProgramFolderTree::InQueueFolder(p), "/x/Kelmor/Velmora/Files/InQueue/");
    EXPECT_EQ(ProgramFolderTree::OldCompletedFolder(p), "/x/Kelmor/Velmora/Files/Completed/");
    EXPECT_EQ(ProgramFolderTree::Ds2QueueFolder(p),
              "/x/Kelmor/Velmora/Files/PendingProcessing/dS2Queue/");
    // The default is in the stored form, with drive letter, backslashes and no separator at the
    // end, unlike the fixed folders above, which end in a slash.
    EXPECT_EQ(ProgramFolderTree::DefaultStatusDataPath(3),
              "c:\\Kelmor\\Parcelry\\Intake Paths\\Tallywright\\File Status Data\\3");
    // The last of the folders is number 4, given as a real path on the drive instead of the stored
    // form.
    EXPECT_EQ(ProgramFolderTree::StatusDataFolders().last(),
              drive.Root() + "/Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data/4");
}

} // namespace
