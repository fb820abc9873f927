// Runs the built restart bootstrap on a temporary drive root. The programs it
// starts are small scripts that note their arguments (through the stand-in,
// which shows that they run as Velmora's start does), so the test sees what
// was started without running the real ones.
#include "program_fixtures.h"
#include "startup/upgrade_record.h"
#include "support/launching_shell.h"
#include "support/sql_files.h"
#include "support/temp_drive.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {
namespace {

const QString kBootstrap =
    QStringLiteral(VELMORA_BINARY_DIR "/src/bootstrap/restart/Velmora Restart Bootstrap");

class RestartEndToEnd : public ::testing::Test {
  protected:
    void PutProgram(const QString& relative, const QByteArray& version) {
        PutFile(relative, NotingProgram(version));
    }
    void PutFile(const QString& relative, const QByteArray& content) {
        const QString path = folder + "/" + relative;
        WriteOldFile(path, content);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Without a display the bootstrap's boxes go to its output, kept in
    // `terminal`.
    int Run(const QStringList& args, bool display = true) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_DRIVE", drive.Root());
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (display) env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kBootstrap, args);
        EXPECT_TRUE(p.waitForFinished(120000));
        terminal = QString::fromLocal8Bit(p.readAll());
        return p.exitCode();
    }
    QByteArray StartedWith(const QString& relative) {
        return test::StartedWith(folder + "/" + relative);
    }

    TempDrive drive;
    QString folder = drive.ProgramFolder();
    QString terminal;
};

TEST_F(RestartEndToEnd, OneRestartsTheProgram) {
    PutProgram("Velmora", "installed");
    EXPECT_EQ(Run({"1"}), 0);
    EXPECT_EQ(StartedWith("Velmora"), "1");
}

TEST_F(RestartEndToEnd, ADeliveryIsInstalledMigratedAndHandedOver) {
    PutProgram("Velmora", "installed");
    PutProgram("VelmoraUpgradeBootstrap/Velmora Upgrade Bootstrap", "upgrade bootstrap");
    PutProgram("Upgrade/Velmora", "delivered");
    WriteOldFile(folder + "/Upgrade/Intro.wav", "new intro");
    MakeSettingsFile(folder + "/Velmora.mdb");
    Sql(folder + "/Velmora.mdb", "UPDATE GeneralSettings SET Volume = '4', AutoImportMode = 'N'");
    const QByteArray live = Digest(folder + "/Velmora.mdb");

    EXPECT_EQ(Run({"2"}), 0);
    EXPECT_EQ(StartedWith("VelmoraUpgradeBootstrap/Velmora Upgrade Bootstrap"), "1");
    // Beside the installed program until its trial.
    EXPECT_EQ(ReadAll(folder + "/Velmora"), NotingProgram("installed"));
    EXPECT_EQ(ReadAll(folder + "/" + TrialProgramName()), NotingProgram("delivered"));
    EXPECT_TRUE(QFileInfo(folder + "/" + TrialProgramName()).isExecutable());
    EXPECT_EQ(ReadAll(folder + "/Prompts/Intro.wav"), "new intro");
    EXPECT_EQ(QDir(folder + "/Temp").entryList({"Velmora upgraded *"}, QDir::Files).size(), 1);
    EXPECT_EQ(Digest(folder + "/Velmora.mdb"), live);
    EXPECT_EQ(Sql(folder + "/Upgrade/Velmora.mdb", "SELECT Volume || AutoImportMode FROM "
                                                   "GeneralSettings")
                  .toString(),
              "4Y");
    EXPECT_FALSE(QFile::exists(folder + "/Velmora.started"));
}

// Each kind of delivery that cannot run here, through the built bootstrap: one
// that needs a library this computer lacks and one that names a loader it
// lacks are refused before anything is installed; one damaged in its middle
// and a launcher script that ends at once are installed, fail to show that
// they run, and the old program goes back. Either way nothing is left
// broken: the old program is in place and starts, and the message names the
// file.
TEST_F(RestartEndToEnd, ADeliveryThatCannotRunHereLeavesTheOldProgramRunning) {
    struct Case {
        const char* what;
        QByteArray program;
        bool installed; // refused before anything was installed, or put back
        QString told;
    };
    const QList<Case> cases = {
        {"needing a library this computer lacks", ProgramNeedingALibrary(), false,
         "was not installed: it needs the library \"libvelmora-fixture.so.1\", which is not on "
         "this computer. It was set aside in"},
        {"naming a loader this computer lacks", WithLoader(RealProgram(), "/velmora/none/ld.so"),
         false,
         "was not installed: it needs the loader \"/velmora/none/ld.so\", which is not on this "
         "computer. It was set aside in"},
        {"damaged in its middle", DamagedInItsMiddle(RealProgram()), true,
         "did not run on this computer: it ended before its window showed"},
        {"a launcher script that exits 1", "#!/bin/sh\nexit 1\n", true,
         "did not run on this computer: it ended before its window showed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        PutProgram("Velmora", "installed");
        PutFile("Upgrade/Velmora", c.program);
        WriteOldFile(folder + "/Upgrade/Intro.wav", "new intro");

        Run({}, false);

        EXPECT_EQ(StartedWith("Velmora"), "1") << terminal.toStdString();
        EXPECT_EQ(ReadAll(folder + "/Velmora"), NotingProgram("installed"));
        EXPECT_TRUE(QFileInfo(folder + "/Velmora").isExecutable());
        const QString named =
            QDir::toNativeSeparators(folder + (c.installed ? "/Velmora" : "/Upgrade/Velmora"));
        EXPECT_TRUE(terminal.contains(QStringLiteral("\"%1\" ").arg(named) + c.told))
            << terminal.toStdString();
        EXPECT_FALSE(terminal.contains("upgraded successfully")) << terminal.toStdString();
        const QStringList leftovers =
            QDir(folder + "/Temp").entryList({"Upgrade leftovers *"}, QDir::Dirs);
        ASSERT_EQ(leftovers.size(), 1);
        const QString aside = folder + "/Temp/" + leftovers[0] + "/Velmora";
        EXPECT_EQ(ReadAll(aside), c.program);
        EXPECT_TRUE(terminal.contains(
            QDir::toNativeSeparators(c.installed ? aside : QFileInfo(aside).path())))
            << terminal.toStdString();
    }
}

// The wait the end-to-end tests make before the next start: a program whose
// main thread has ended while another of its threads still holds a lock on
// the drive has not ended; once its last thread has, the lock is free.
TEST(ProgramsOfTheDrive, AProgramHasEndedOnlyWithItsLastThread) {
    TempDrive drive;
    const QByteArray lock = QFile::encodeName(drive.Root() + "/held.lock");
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(release[1]);
        if (::chdir(QFile::encodeName(drive.Root()).constData()) != 0) ::_exit(1);
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        // The other thread holds the lock until the test lets it go.
        std::thread([fd = release[0]] {
            char byte = 0;
            (void)!::read(fd, &byte, 1);
        }).detach();
        // The main thread alone ends.
        ::syscall(SYS_exit, 0);
    }
    ::close(release[0]);
    // Its main thread has ended once only its exit status shows.
    const QString stat = "/proc/" + QString::number(child) + "/stat";
    for (QByteArray text = ReadAll(stat); text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
         text = ReadAll(stat))
        QThread::msleep(10);
    const auto lockFree = [&] {
        const int fd = ::open(lock.constData(), O_RDWR);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        return free;
    };
    ASSERT_FALSE(lockFree());
    EXPECT_FALSE(ProgramsOfTheDriveEnded(drive.Root(), 0));
    ::close(release[1]);
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    EXPECT_TRUE(lockFree());
    ::waitpid(child, nullptr, 0);
}

} // namespace
} // namespace velmora::test
