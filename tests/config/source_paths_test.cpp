// The path checks of the DICTATION SOURCE page.
#include <QDir>

#include <gtest/gtest.h>

#include "config/source_paths.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

// The order of the members matters: program is built from drive and inQueue from program, and C++
// initialises members in the order they are declared.
class SourcePathsTest : public ::testing::Test {
  protected:
    TempDrive drive;
    QString program = drive.ProgramFolder();
    QString inQueue = QDir::toNativeSeparators(program + "/Files/InQueue");
};

TEST_F(SourcePathsTest, EachChangeEndsWithADefaultARefusalOrTheExistenceOfItsFolder) {
    ASSERT_TRUE(QDir().mkpath(drive.Path("Dictation/Pool")));
    // InQueue has to exist before the cases run. The found flag speaks of the folder the check
    // ends with, not of the typed one, so refused rows report true because of this folder.
    ASSERT_TRUE(QDir().mkpath(program + "/Files/InQueue"));
    const QString existing = drive.Path("Dictation/Pool");
    // The same path in capitals serves as a folder that differs from the program folder in letter
    // case alone.
    const QString upper = program.toUpper();
    // Here text is the path left after the check, refused tells that the program folder was typed,
    // and found whether the folder in text exists. An empty path is replaced by a default without
    // counting as a refusal.
    const struct {
        const char* name;
        int source;
        QString typed;
        QString text;
        bool refused;
        bool found;
    } cases[] = {
        {"empty source 1", 1, "", inQueue, false, true},
        {"empty source 2", 2, "", "C:\\Kelmor\\Mirotan\\Dictation Files", false, false},
        {"empty source 4", 4, "", inQueue, false, true},
        {"program folder", 1, program, inQueue, true, true},
        {"with separator", 3, program + "/", inQueue, true, true},
        // Letter case counts: another folder here.
        {"other case", 4, upper, upper, false, false},
        {"doubled and dotted", 1, program + "//./", inQueue, true, true},
        {"stored drive form", 1, "C:\\Kelmor\\Velmora", inQueue, true, true},
        {"stored drive form, small drive letter and separator", 1, "c:\\Kelmor\\Velmora\\", inQueue,
         true, true},
        {"stored drive form in other case", 1, "C:\\KELMOR\\velmora\\", "C:\\KELMOR\\velmora\\",
         false, false},
        // Source 2 is reset to the InQueue folder, not to its own default.
        {"source 2 refused", 2, program, inQueue, true, true},
        {"a folder under it", 1, program + "/Files", program + "/Files", false, true},
        {"missing", 3, drive.Path("Nowhere"), drive.Path("Nowhere"), false, false},
        {"existing", 2, existing, existing, false, true},
        {"malformed", 2, QString("\x01:?*"), QString("\x01:?*"), false, false},
    };
    for (const auto& c : cases) {
        const PathCheck check = CheckSourcePath(c.source, c.typed, program);
        EXPECT_EQ(check, (PathCheck{c.text, c.refused, c.found})) << c.name;
    }
}

TEST_F(SourcePathsTest, TheDocumentsFolderFallsBackToTheProgramsDocuments) {
    const QString documents = QDir::toNativeSeparators(program + "/Files/Documents");
    // Documents has not been created yet, so the fallback is reported as not found. The same
    // fallback gives true once the folder is made below: the check does not create it.
    EXPECT_EQ(CheckDocumentPath("", program), (PathCheck{documents, false, false}));
    EXPECT_EQ(CheckDocumentPath(program + "/", program), (PathCheck{documents, true, false}));
    ASSERT_TRUE(QDir().mkpath(program + "/Files/Documents"));
    EXPECT_EQ(CheckDocumentPath(program, program), (PathCheck{documents, true, true}));
    // In small letters the path is a different folder, so it is kept as typed and not refused. It
    // is not found where the file system tells letter case apart.
    EXPECT_EQ(CheckDocumentPath(program.toLower(), program),
              (PathCheck{program.toLower(), false, false}));
    // An empty path is a missing choice and not the program folder. If it matched, clearing the
    // box would show a refusal instead of quietly taking the default.
    EXPECT_FALSE(IsProgramFolder("", program));
    EXPECT_EQ(ProgramFolderRefusal(program),
              "The path may not be set to " + QDir::toNativeSeparators(program));
}

} // namespace
} // namespace velmora::test
