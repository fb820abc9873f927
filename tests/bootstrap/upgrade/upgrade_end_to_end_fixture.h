#pragma once

// What the end-to-end upgrade tests share: a temporary drive root with the
// built bootstraps installed as scripts/run installs them, Velmora's own
// start-up driven in this process to meet a delivery, and the bootstraps'
// output kept in a file.
#include "bootstrap/common/program_trial.h"
#include "settings/database_upkeep.h"
#include "settings/run_state.h"
#include "settings/secret_box.h"
#include "settings/settings_database.h"
#include "shell/init_splash_window.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_record.h"
#include "support/fake_clock.h"
#include "support/launching_shell.h"
#include "support/scripted_dialogs.h"
#include "support/sql_files.h"
#include "support/sqlite_committer.h"
#include "support/temp_drive.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>

namespace velmora::test {

inline const QString kBuilt = QStringLiteral(VELMORA_BINARY_DIR "/src/bootstrap/");
inline const QString kVelmora = QStringLiteral(VELMORA_BINARY_DIR "/src/app/Velmora");

class UpgradeEndToEnd : public ::testing::Test {
  protected:
    QString Path(const QString& relative) const { return folder + "/" + relative; }
    void PutProgram(const QString& relative, const QByteArray& content) {
        WriteOldFile(Path(relative), content);
        QFile::setPermissions(Path(relative),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void Install(const QString& built, const QString& relative) {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        ASSERT_TRUE(QFile::copy(kBuilt + built, Path(relative))) << built.toStdString();
    }
    QStringList TempFiles(const QString& pattern) const {
        return QDir(Path("Temp")).entryList({pattern}, QDir::Files, QDir::Name);
    }
    QByteArray StartedWith(const QString& relative) { return test::StartedWith(Path(relative)); }
    // The bootstraps' output once it holds the text (the last box may come
    // after the program they started has noted its start), or as it is when
    // it does not within the bound.
    QByteArray TerminalWith(const QByteArray& text, qint64 waitMs = 30000) {
        return TerminalWithOneOf({text}, waitMs);
    }
    QByteArray TerminalWithOneOf(const QList<QByteArray>& texts, qint64 waitMs) {
        QDeadlineTimer deadline(waitMs);
        const auto holds = [&] {
            const QByteArray terminal = ReadAll(output);
            for (const QByteArray& text : texts)
                if (terminal.contains(text)) return true;
            return false;
        };
        while (!holds() && !deadline.hasExpired())
            QThread::msleep(50);
        return ReadAll(output);
    }
    // The install as scripts/run leaves it.
    void InstallBootstraps() {
        Install("restart/Velmora Restart Bootstrap",
                "VelmoraRestartBootstrap/Velmora Restart Bootstrap");
        Install("upgrade/Velmora Upgrade Bootstrap",
                "VelmoraUpgradeBootstrap/Velmora Upgrade Bootstrap");
    }
    // Whether a process still runs the program tried under its trial name.
    bool TrialProgramRuns() const {
        const QByteArray trial = QFile::encodeName(Path(TrialProgramName()));
        const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& pid : pids) {
            const QByteArray cmdline = ReadAll("/proc/" + pid + "/cmdline");
            if (cmdline.split('\0').contains(trial)) return true;
        }
        return false;
    }
    // A start of Velmora over the folder, as the office makes it: the splash
    // loads and hands over. How often it ended (to hand over, or as a box
    // said) and showed its main window; its boxes in `dialogs`, what it
    // started in `shell`.
    struct Started {
        int ended = 0;
        int mainShown = 0;
    };
    Started StartVelmora(ScriptedDialogs& dialogs, RecordingShell& shell) {
        FakeClock clock;
        RunState state;
        SettingsDatabase database;
        auto splash =
            std::make_unique<InitSplashWindow>(folder, state, database, clock, dialogs, shell);
        Started started;
        splash->endProgram = [&] { ++started.ended; };
        splash->showMainWindow = [&] { ++started.mainShown; };
        EXPECT_EQ(splash->Load(), InitSplashWindow::LoadResult::Show);
        splash->StartupHandOver();
        return started;
    }
    // A start of Velmora that tells one box: the box, with what the start
    // started in `shell`; it ended (to hand over or restart) or showed its
    // main window as `ends` says.
    ScriptedDialogs::Shown StartVelmoraTellingOnce(bool ends, RecordingShell& shell) {
        ScriptedDialogs dialogs;
        const Started started = StartVelmora(dialogs, shell);
        EXPECT_EQ(started.ended, ends ? 1 : 0);
        EXPECT_EQ(started.mainShown, ends ? 0 : 1);
        EXPECT_EQ(dialogs.shown().size(), 1);
        return dialogs.shown().value(0);
    }
    // A later start of Velmora, as the office makes it once the upgrade is
    // over: the splash loads and hands over to the main window, with nothing
    // to ask or to hand over.
    void ExpectAPlainStart() {
        ScriptedDialogs dialogs;
        LaunchingShell shell(output);
        const Started started = StartVelmora(dialogs, shell);
        EXPECT_EQ(started.ended, 0);
        EXPECT_EQ(started.mainShown, 1);
        EXPECT_TRUE(dialogs.shown().isEmpty());
        EXPECT_TRUE(shell.started.isEmpty());
    }
    // Velmora's start over the folder as the office makes it: the splash
    // loads and hands over, and the upgrade check asks; OK starts the restart
    // bootstrap and ends the program. A delivery of neither a program nor a
    // settings database is handed over with "2", unasked. The settings as
    // the ending program leaves them (its start-up compacts the file). The
    // boxes shown are kept in `told`; `toldFirst` of them come before the
    // question.
    QByteArray StartVelmoraAndAccept(const QStringList& handedOverWith = {}, int toldFirst = 0) {
        const bool asked = handedOverWith.isEmpty();
        FakeClock clock;
        ScriptedDialogs dialogs;
        // Each box told first is closed with OK, and so is the question.
        for (int box = 0; box < toldFirst + (asked ? 1 : 0); ++box)
            dialogs.Answer(DialogAnswer::Ok);
        LaunchingShell shell(output, bootstraps);
        RunState state;
        SettingsDatabase database;
        auto splash =
            std::make_unique<InitSplashWindow>(folder, state, database, clock, dialogs, shell);
        int ended = 0, mainShown = 0;
        splash->endProgram = [&] { ++ended; };
        splash->showMainWindow = [&] { ++mainShown; };
        EXPECT_EQ(splash->Load(), InitSplashWindow::LoadResult::Show);
        splash->StartupHandOver();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(mainShown, 0);
        told = dialogs.shown();
        EXPECT_EQ(dialogs.shown().size(), toldFirst + (asked ? 1 : 0));
        if (asked && dialogs.shown().size() > toldFirst)
            EXPECT_EQ(dialogs.shown()[toldFirst].title, "Velmora - Upgrade Now?");
        // Handed over once; before that, a delivered upgrade bootstrap was
        // run once from its copy, with nothing to do, to show that it runs.
        EXPECT_FALSE(shell.started.isEmpty());
        if (!shell.started.isEmpty()) EXPECT_EQ(shell.started.last().args, handedOverWith);
        for (const auto& proof : shell.started.mid(0, shell.started.size() - 1)) {
            EXPECT_EQ(proof.program,
                      Path("VelmoraUpgradeBootstrap/.Velmora Upgrade Bootstrap.upgrade"));
            EXPECT_TRUE(proof.args.isEmpty());
        }
        EXPECT_LE(shell.started.size(), 2);
        // The program ends: its instance lock is free.
        const QByteArray settings = ReadAll(SettingsDatabase::LivePath(folder));
        splash.reset();
        return settings;
    }

    TempDrive drive;
    QString folder = drive.ProgramFolder();
    QTemporaryDir scratch;
    QString output = scratch.path() + "/terminal.txt";
    QProcessEnvironment bootstraps;     // added to the environment of the programs started
    QList<ScriptedDialogs::Shown> told; // the boxes of the last StartVelmoraAndAccept
    SecretBox secrets{scratch.path() + "/settings.key"};
};

} // namespace velmora::test
