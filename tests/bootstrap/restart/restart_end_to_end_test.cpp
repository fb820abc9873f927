// Runs the built restart bootstrap on a temporary drive root. The programs it
// starts are small scripts that note their arguments, so the test sees what
// was started without running the real ones.
#include "support/sql_files.h"
#include "support/temp_drive.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const QString kBootstrap =
    QStringLiteral(VELMORA_BINARY_DIR "/src/bootstrap/restart/Velmora Restart Bootstrap");

// A program that writes its arguments into <its name>.started beside itself.
QByteArray NotingProgram(const QByteArray& version) {
    return "#!/bin/sh\n# " + version + "\necho \"$@\" > \"$0.started\"\n";
}

class RestartEndToEnd : public ::testing::Test {
  protected:
    void PutProgram(const QString& relative, const QByteArray& version) {
        const QString path = folder + "/" + relative;
        WriteOldFile(path, NotingProgram(version));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    int Run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_DRIVE", drive.Root());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(kBootstrap, args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return p.exitCode();
    }
    // The started program runs on its own: wait (bounded) for its note.
    QByteArray StartedWith(const QString& relative) {
        const QString note = folder + "/" + relative + ".started";
        QDeadlineTimer deadline(30000);
        while (!QFile::exists(note) && !deadline.hasExpired())
            QThread::msleep(20);
        QThread::msleep(50);
        return ReadAll(note).trimmed();
    }

    TempDrive drive;
    QString folder = drive.ProgramFolder();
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
    EXPECT_EQ(ReadAll(folder + "/Velmora"), NotingProgram("delivered"));
    EXPECT_TRUE(QFileInfo(folder + "/Velmora").isExecutable());
    EXPECT_EQ(ReadAll(folder + "/Prompts/Intro.wav"), "new intro");
    EXPECT_EQ(QDir(folder + "/Temp").entryList({"Velmora upgraded *"}, QDir::Files).size(), 1);
    EXPECT_EQ(Digest(folder + "/Velmora.mdb"), live);
    EXPECT_EQ(Sql(folder + "/Upgrade/Velmora.mdb", "SELECT Volume || AutoImportMode FROM "
                                                   "GeneralSettings")
                  .toString(),
              "4Y");
    EXPECT_FALSE(QFile::exists(folder + "/Velmora.started"));
}

} // namespace
} // namespace velmora::test
