/*
 * Runs the upgrade check on real files in a temporary drive, with a fixed clock, scripted answers
 * and a shell that records starts. A test fills the delivery, queues its answers, calls Check and
 * then inspects the files, dialogs and starts. Those helpers outlive a single Check, so a second
 * call acts as a later start and adds to the same records.
 */
#pragma once

// What the tests of the upgrade check share: a program folder with both
// bootstraps installed, and a delivery to fill.
#include "startup/upgrade_check.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velmora::test {

inline const QString kRestartName = ProgramFileName(QStringLiteral("Velmora Restart Bootstrap"));
inline const QString kUpgradeName = ProgramFileName(QStringLiteral("Velmora Upgrade Bootstrap"));
inline const QString kProgramName = ProgramFileName(QStringLiteral("Velmora"));

// A delivered bootstrap that can run here: a script of the system's shell.
inline QByteArray Script(const QByteArray& version) {
    // The version sits in a shell comment: scripts differ in content, yet each runs and ends with
    // success.
    return "#!/bin/sh\n# " + version + "\n";
}

inline void Chmod(const QString& path, mode_t mode) {
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// A program folder with both bootstraps installed, and a delivery to fill.
class UpgradeCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = drive_.ProgramFolder();
        Put(QStringLiteral("VelmoraRestartBootstrap/") + kRestartName, "old restart");
        Put(QStringLiteral("VelmoraUpgradeBootstrap/") + kUpgradeName, "old upgrade");
        MakeFolder(QStringLiteral("VelmoraRestartBootstrap/Temp"));
        MakeFolder(QStringLiteral("VelmoraUpgradeBootstrap/Temp"));
    }

    QString P(const QString& rel) const { return folder_ + QLatin1Char('/') + rel; }
    void MakeFolder(const QString& rel) {
        // The explicit mode overrides the umask; under 002 the folder would be group-writable.
        QDir().mkpath(P(rel));
        ::chmod(QFile::encodeName(P(rel)).constData(), 0755);
    }
    void Put(const QString& rel, const QByteArray& data) {
        // This also resets an existing parent folder to 0755, so loosen a folder's mode after the
        // last Put into it.
        MakeFolder(QFileInfo(rel).path());
        WriteOldFile(P(rel), data);
        ::chmod(QFile::encodeName(P(rel)).constData(), 0644);
    }
    void Deliver(const QString& name, const QByteArray& data = "new") {
        MakeFolder(QStringLiteral("Upgrade"));
        Put(QStringLiteral("Upgrade/") + name, data);
    }
    UpgradeOutcome Check() {
        // A new UpgradeCheck per call means that it carries nothing over in memory itself.
        UpgradeCheck check(folder_, QStringLiteral("Velmora"), clock_, dialogs_, shell_);
        return check.CheckForUpgrade();
    }
    QString RestartPath() const {
        return P(QStringLiteral("VelmoraRestartBootstrap/") + kRestartName);
    }
    QString KeptRestart() const {
        // The name is worked out from the clock now, so it matches only while the clock stands as
        // it did during Check.
        return P(QStringLiteral("VelmoraRestartBootstrap/Temp/") +
                 UpgradeBackupName(kRestartName, clock_.Now()));
    }

    TempDrive drive_;
    QString folder_;
    FakeClock clock_{QDateTime(QDate(2026, 7, 4), QTime(9, 5, 3))};
    ScriptedDialogs dialogs_;
    RecordingShell shell_;
};

} // namespace velmora::test
