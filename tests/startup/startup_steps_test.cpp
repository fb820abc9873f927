/*
 * Checks small parts of a program start: the version text, the pop-up marker file, the alert
 * program lookup, the full-drive probe and the single-instance lock. Tests that touch files work
 * on their own TempDrive, so they share none. Failing conditions are mostly brought about for
 * real, by a process limit, a locked folder or an ended process; a full drive is simulated by a
 * hook on file opening. The limit, the signal handler and the hook are set for the whole process,
 * so the test that changes them puts them back.
 */
#include "startup/startup_steps.h"

#include "support/fault_injection.h"
#include "support/temp_drive.h"
#include "support/unwritable_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>

namespace velmora {
namespace {

TEST(VersionTextTest, FourLinesJoinedByLineFeedCarriageReturn) {
    // The separator is \n\r, the reverse of a Windows line end, and the argument appears unchanged
    // as the third line.
    EXPECT_EQ(BuildVersionText(QStringLiteral("Revision 7 (2026)")).toUtf8(),
              QByteArray("Version:\n\r22.04.04.VM\n\rRevision 7 (2026)\n\rBuild: 040415:1240"));
}

TEST(PopUpMarkerTest, LineIsOneQuotedItemWithCrLf) {
    const QByteArray line =
        PopUpMarkerLine(QStringLiteral("Velmora"), QDateTime(QDate(2026, 7, 4), QTime(9, 5, 3)));
    EXPECT_TRUE(line.startsWith("\"Velmora ")) << line.constData();
    EXPECT_TRUE(line.endsWith("\"\r\n")) << line.constData();
    // With the start and end checks above, these counts leave no room for a quote or a line break
    // inside the item.
    EXPECT_EQ(line.count('"'), 2);
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(line.count('\r'), 1);
    // Hour 9, minute 5 and second 3 are single digits: padding with blanks would give a double
    // space, and the minute must read 05.
    EXPECT_FALSE(line.contains("  ")) << line.constData();
    EXPECT_TRUE(line.contains("05")) << line.constData();
}

TEST(PopUpMarkerTest, AppendsOneLinePerCall) {
    test::TempDrive drive;
    const QString folder = drive.ProgramFolder();
    const QDateTime at(QDate(2026, 7, 4), QTime(9, 5, 3));
    ASSERT_TRUE(AppendPopUpMarker(folder, QStringLiteral("Velmora"), at));
    ASSERT_TRUE(AppendPopUpMarker(folder, QStringLiteral("Velmora"), at));
    // Both calls used the same time, so the file must hold this line twice; an open that truncates
    // would leave one.
    const QByteArray one = PopUpMarkerLine(QStringLiteral("Velmora"), at);
    EXPECT_EQ(test::ReadAll(PopUpMarkerPath(folder)), one + one);
    EXPECT_TRUE(PopUpMarkerPath(folder).endsWith(QStringLiteral("/VelmoraPopUp.txt")));
}

TEST(PopUpMarkerTest, UnwritableFolderFails) {
    test::TempDrive drive;
    EXPECT_FALSE(AppendPopUpMarker(drive.Path(QStringLiteral("missing")), QStringLiteral("Velmora"),
                                   QDateTime::currentDateTime()));
}

TEST(AlertProgramTest, FixedPathOutsideProgramFolder) {
    test::TempDrive drive;
    // AlertProgramPath takes no folder yet must point into the temporary drive, so the drive has
    // to exist before the call.
    EXPECT_EQ(AlertProgramPath(), drive.Path(QStringLiteral("Kelmor/Clarivost/Clarivost")));
    EXPECT_FALSE(IsAlertProgramPresent());
    test::WriteOldFile(AlertProgramPath());
    EXPECT_TRUE(IsAlertProgramPresent());
}

// The full-drive test makes a file of its own and writes a byte into it. On a
// drive that lets the file be made but not written, the file goes all the
// same: left behind, it would be there when the next start makes it again,
// and a full drive would then be told as a folder that cannot be written.
// The system refuses the write here through a file-size limit of 0.
TEST(DriveFullTest, AProbeMadeButNotWrittenIsNotLeftBehind) {
    test::TempDrive drive;
    const QString folder = drive.ProgramFolder();
    {
        rlimit before;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // Only the soft limit drops to 0. An unprivileged process cannot raise a lowered hard
        // limit, so the restore below would fail.
        const rlimit none = {0, before.rlim_max};
        // A write beyond the limit raises SIGXFSZ, which ends the process by default; ignored, it
        // lets the write fail with EFBIG.
        const auto handler = ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
        const bool full = IsDriveFull(folder);
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, handler);
        // Too big for a limit is not full.
        EXPECT_FALSE(full);
    }
    // Hidden entries are listed too, so a probe with a dot name would be noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    // Then the drive fills: no new file can be made there.
    test::SetOpenFault([&](const QString& path, int flags) {
        return path.startsWith(folder + '/') && (flags & O_CREAT) && !QFile::exists(path) ? ENOSPC
                                                                                          : 0;
    });
    EXPECT_TRUE(IsDriveFull(folder));
    // The hook captures folder by reference and must not outlive this test.
    test::SetOpenFault(nullptr);
}

TEST(SingleInstanceTest, SecondHolderIsRefusedUntilFirstEnds) {
    test::TempDrive drive;
    const QString folder = drive.ProgramFolder();
    auto first = std::make_unique<SingleInstance>(folder);
    ASSERT_TRUE(first->TryTake());
    EXPECT_TRUE(first->IsHeld());
    {
        SingleInstance second(folder);
        EXPECT_FALSE(second.TryTake());
        EXPECT_FALSE(second.IsHeld());
        // CannotBeMade tells a lock held by someone else from one that could not be created.
        EXPECT_FALSE(second.CannotBeMade());
    }
    first.reset();
    SingleInstance third(folder);
    EXPECT_TRUE(third.TryTake());
}

TEST(SingleInstanceTest, UnwritableFolderIsNotTaken) {
    test::TempDrive drive;
    const QString folder = drive.ProgramFolder();
    SingleInstance instance(folder);
    {
        test::UnwritableFolder locked(drive.Root(), folder);
        ASSERT_TRUE(locked.IsUnwritable());
        EXPECT_FALSE(instance.TryTake());
        EXPECT_TRUE(instance.CannotBeMade());
    }
    EXPECT_FALSE(instance.IsHeld());
    // The same object can try again once the folder is writable, and success clears CannotBeMade.
    EXPECT_TRUE(instance.TryTake());
    EXPECT_FALSE(instance.CannotBeMade());
}

TEST(SingleInstanceTest, LockOfEndedProcessIsTakenOver) {
    test::TempDrive drive;
    const QString folder = drive.ProgramFolder();
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(gone.waitForStarted(10000));
    const qint64 pid = gone.processId();
    // Waiting also reaps the child, so its process id no longer names a running process.
    ASSERT_TRUE(gone.waitForFinished(10000));
    QFile lock(InstanceLockPath(folder));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The host is this machine, so the process id can be checked against local processes.
    lock.write(QByteArray::number(pid) + "\nVelmora\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
    lock.close();
    SingleInstance instance(folder);
    EXPECT_TRUE(instance.TryTake());
}

} // namespace
} // namespace velmora
