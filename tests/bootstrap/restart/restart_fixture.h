#pragma once

#include "bootstrap/common/install_paths.h"
#include "startup/upgrade_record.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "support/sql_files.h"
#include "support/temp_drive.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

namespace velmora::test {

// How long a bootstrap of these tests waits for a new program's window, and
// how long the window must stay.
constexpr qint64 kTrialMs = 2000;
constexpr qint64 kSettledMs = 300;

// A program folder on a temporary drive root, with the recording launcher
// and scripted boxes.
class RestartFixture : public ::testing::Test {
  protected:
    RestartFixture() : paths(drive.ProgramFolder()) {
        EmptyFolder();
        // The main program started runs: its window shows and stays, as
        // Velmora notes it on trial. Nothing is started, so nothing ends.
        shell.onStart = [this](const RecordingShell::Started& start) {
            if (start.program != paths.MainProgram() &&
                start.program != paths.InstallFolder() + "/" + TrialProgramName())
                return;
            const QString mark = qEnvironmentVariable(TrialMarkVariable());
            NoteTrial(paths.InstallFolder(), mark, TrialNote::WindowShown);
            NoteTrial(paths.InstallFolder(), mark, TrialNote::WindowStays);
        };
    }

    QString Folder(const QString& relative = QString()) const {
        return relative.isEmpty() ? paths.InstallFolder() : paths.InstallFolder() + "/" + relative;
    }
    void Put(const QString& relative, const QByteArray& data) {
        WriteOldFile(Folder(relative), data);
    }
    // The program folder as a fresh install leaves it: only the upgrade
    // bootstrap, which takes delivered settings on.
    void EmptyFolder() {
        QDir(Folder()).removeRecursively();
        PutProgram(paths.UpgradeBootstrap(), kUpgradeBootstrap);
    }
    // A program of the install, which may be run.
    static void PutProgram(const QString& path, const QByteArray& data) {
        WriteOldFile(path, data);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // What the installed upgrade bootstrap is here: the tests' launcher
    // starts nothing, so it need only be a program that can run.
    static inline const QByteArray kUpgradeBootstrap = "#!/bin/sh\n# upgrade bootstrap\n";
    QByteArray Get(const QString& relative) const { return ReadAll(Folder(relative)); }
    bool Has(const QString& relative) const { return QFileInfo::exists(Folder(relative)); }

    // Every file under the drive root with its content.
    QMap<QString, QByteArray> Snapshot() const {
        QMap<QString, QByteArray> files;
        QDirIterator it(drive.Root(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(drive.Root()).relativeFilePath(path), ReadAll(path));
        }
        return files;
    }

    QStringList Titles() const {
        QStringList titles;
        for (const auto& box : dialogs.shown())
            titles << box.title;
        return titles;
    }

    TempDrive drive;
    InstallPaths paths;
    FakeClock clock{QDateTime(QDate(2015, 3, 8), QTime(20, 14, 6))};
    ScriptedDialogs dialogs;
    RecordingShell shell;
};

} // namespace velmora::test
