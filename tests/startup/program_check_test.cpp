/*
 * Checks what is said of a program file that can't be used, and what the user is then advised to
 * do. The first test puts one spoiled copy after another at the same path and compares the fault
 * ProgramInPlaceProblem returns, both its kind and its words. The second gives FaultAdvice each
 * kind of fault directly, without any file. The kind is the link between the two: the words tell
 * the cause, while the kind selects the advice.
 */
#include "startup/program_check.h"

#include "support/dropped_capabilities.h"
#include "support/temp_drive.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velmora {
namespace {

using test::ReadAll;

// What an office's copy can make of a program, and what the check says of
// each: the kind of fault (what the user can do) and the words.
TEST(ProgramProblemTest, EachSpoiledCopyIsToldByItsFault) {
    // A real program of the computer running the test, so the whole copy fits its processor and
    // system whatever they are. The cut copies are made from it too.
    const QByteArray program = ReadAll(QStringLiteral("/bin/true"));
    // With nothing read, the whole and the cut copies would all be empty and the cases would test
    // something else.
    ASSERT_FALSE(program.isEmpty());
    struct Case {
        const char* name;
        QByteArray content;
        bool readable;
        FaultKind kind;
        const char* why;
        bool folder = false; // a folder holding `content` as the program
    };
    // In "#!/bin/sh\r\n" the carriage return belongs to the interpreter's name, so no such file
    // exists. In "#!/bin/sh -e\r\n" the interpreter is found, but its argument carries the
    // carriage return; hence the two wordings. The Windows program and the plain text share their
    // words but not their kind: the first needs another upgrade, the second a whole copy.
    const Case cases[] = {
        {"a program of this computer", program, true, FaultKind::None, ""},
        {"a script of the system's shell", "#!/bin/sh\nexit 0\n", true, FaultKind::None, ""},
        {"a script with blanks around its interpreter", "#! \t/bin/sh  \nexit 0\n", true,
         FaultKind::None, ""},
        {"a script with Windows line ends", "#!/bin/sh\r\nexit 0\r\n", true,
         FaultKind::NotForThisComputer,
         "is a script with Windows line ends: its interpreter \"/bin/sh\" followed by a "
         "carriage return is not on this computer"},
        {"a script whose interpreter is given a Windows line end", "#!/bin/sh -e\r\nexit 0\r\n",
         true, FaultKind::NotForThisComputer,
         "is a script with Windows line ends: its interpreter \"/bin/sh\" would be given \"-e\" "
         "followed by a carriage return"},
        {"a script whose first line is longer than the system reads",
         "#!/" + QByteArray(300, 'a') + "\nexit 0\n", true, FaultKind::NotForThisComputer,
         "is a script whose first line is too long for this computer to find its interpreter"},
        {"a folder holding the program", program, true, FaultKind::NotAFile,
         "is a folder, not a program file", true},
        {"empty", QByteArray(), true, FaultKind::NotWhole, "is empty"},
        {"cut short", program.left(program.size() / 2), true, FaultKind::NotWhole, "is cut short"},
        {"its first bytes only", program.left(40), true, FaultKind::NotWhole, "is cut short"},
        {"a script whose interpreter is missing", "#!/no/such/shell\nexit 0\n", true,
         FaultKind::NotForThisComputer,
         "is a script whose interpreter \"/no/such/shell\" is not on this computer"},
        {"a Windows program", "MZ\x90\x00 a program for another system", true,
         FaultKind::NotForThisComputer, "is not a program for this computer"},
        {"text", "release notes", true, FaultKind::NotWhole, "is not a program for this computer"},
        {"unreadable", program, false, FaultKind::Unreadable, "cannot be read"},
    };
    // One drive serves all cases, so each has to clear away what the one before it left.
    test::TempDrive drive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = drive.ProgramFolder() + QStringLiteral("/Treadwire");
        // The last case may have left a file or a folder at this path. The first call removes a
        // file, the second a folder with its content; either one left behind would spoil the next
        // write.
        QFile::remove(path);
        QDir(path).removeRecursively();
        // In the folder case the path itself becomes a folder, with the good program inside it
        // under the same name.
        test::WriteOldFile(c.folder ? path + QStringLiteral("/Treadwire") : path, c.content);
        ::chmod(QFile::encodeName(path).constData(), c.readable ? 0755 : 0);
        // Declared outside the block so that it outlives `user`: the capabilities are dropped for
        // the check alone, and the result is compared afterwards.
        DeliveryFault fault;
        {
            // Root reads any file; here it meets the rules a user meets.
            test::DroppedCapabilities user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
            // Has to run while `user` exists. Under root's own rights a file of mode 0 could still
            // be read, and the unreadable case would come out as no fault.
            fault = ProgramInPlaceProblem(path);
        }
        EXPECT_EQ(fault.kind, c.kind) << fault.why.toStdString();
        // For a good program the words are expected to be empty, along with the kind None.
        EXPECT_EQ(fault.why, QString::fromLatin1(c.why));
        ::chmod(QFile::encodeName(path).constData(), 0755);
    }
}

// The advice ends the box and fits its cause: a copy that can be read, a
// whole copy, an upgrade for this computer, or room and rights on this
// computer first (the same file then put back where it was set aside).
TEST(FaultAdviceTest, FitsTheCause) {
    // The folder into which the user puts a new copy; `at` below is the place where the program
    // itself belongs.
    const QString up = QStringLiteral("/c/Kelmor/Velmora/Upgrade");
    const QString at = QStringLiteral("/c/Kelmor/Velmora/VelmoraRestartBootstrap");
    struct Case {
        FaultKind kind;
        // Whether the file was already moved out of the upgrade folder. With a full drive this
        // decides the advice: true adds the step of putting the file back, false leaves it out, as
        // the two DriveFull rows show.
        bool setAside;
        QString advice;
    };
    const QString name = QStringLiteral("Velmora Restart Bootstrap");
    // None gives no advice even with the file set aside. The right-hand texts hold the whole
    // sentence, so a changed word in the advice has to be changed here as well.
    const Case cases[] = {
        {FaultKind::None, true, QString()},
        {FaultKind::Unreadable, true,
         "Put a copy of \"" + name + "\" that this user can read into \"" + up +
             "\", then start Velmora again."},
        {FaultKind::NotWhole, true,
         "Put a whole copy of \"" + name + "\" into \"" + up + "\", then start Velmora again."},
        {FaultKind::NotForThisComputer, false,
         "Ask for an upgrade made for this computer, put it into \"" + up +
             "\", then start Velmora again."},
        {FaultKind::NotAFile, false,
         "Put the file \"" + name + "\" itself into \"" + up +
             "\" in its place, then start Velmora again."},
        {FaultKind::DoesNotRun, true,
         "Ask for a copy of \"" + name + "\" that runs on this computer, put it into \"" + up +
             "\", then start Velmora again."},
        {FaultKind::DriveFull, true,
         "Make room on the drive of \"" + at + "\", put \"" + name + "\" back into \"" + up +
             "\", then start Velmora again."},
        {FaultKind::DriveFull, false,
         "Make room on the drive of \"" + at + "\", then start Velmora again."},
        {FaultKind::NotWritable, true,
         "Give this user the right to change \"" + at + "\", put \"" + name + "\" back into \"" +
             up + "\", then start Velmora again."},
    };
    // The fault's words are passed empty, so the advice has to come from the kind, the place and
    // the set-aside flag. The expected text gets native separators, which changes nothing where
    // the slash is already the separator.
    for (const Case& c : cases)
        EXPECT_EQ(FaultAdvice({c.kind, QString(), at}, name, up, c.setAside),
                  QDir::toNativeSeparators(c.advice))
            << int(c.kind) << ' ' << c.setAside;
}

} // namespace
} // namespace velmora
