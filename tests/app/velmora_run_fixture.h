#pragma once

// The whole program run in the test's own process on a temporary drive, as
// the end-to-end tests drive it.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/velmora_program.h"
#include "platform/core/clock.h"
#include "settings/settings_database.h"
#include "support/program_run.h"
#include "support/scripted_dialogs.h"
#include "support/shipped_database.h"
#include "support/temp_drive.h"

namespace velmora::test {

inline const QString kProgram = QStringLiteral(VELMORA_BINARY_DIR "/src/app/Velmora");

class VelmoraRunTest : public ::testing::Test {
  protected:
    QString Field(const QString& field) {
        const QString name = QStringLiteral("endToEnd");
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(SettingsDatabase::LivePath(program));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            if (field.startsWith(u'!'))
                EXPECT_TRUE(q.exec(field.mid(1)));
            else if (q.exec(QStringLiteral("SELECT %1 FROM GeneralSettings").arg(field)) &&
                     q.next())
                value = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }
    QStringList Files(const QString& folder) {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    // The program folder as the install leaves it: the shipped database and
    // the intake queues the installer makes.
    void Install() {
        ASSERT_TRUE(QDir().mkpath(program + "/Shipped"));
        ASSERT_TRUE(QFile::copy(ShippedDatabaseFile(), program + "/Shipped/Velmora.mdb"));
        ASSERT_TRUE(SettingsDatabase::CreateFromShipped(program));
        for (const char* queue :
             {"/Files/PendingProcessing/dS2Queue", "/Files/PendingProcessing/eU2Queue"})
            ASSERT_TRUE(QDir().mkpath(program + queue));
    }

    using Step = ProgramStep;
    // Runs the program in this process until it ends and returns its exit
    // code (99: not ended within limitMs, 98: a step failed). `started` runs
    // once its window exists, `refreshed` once after the first refresh. The
    // protected-settings key goes into the config folder. Any box shown
    // fails the test, unless `boxes` is given to receive them.
    int Run(int limitMs, const Step& refreshed, const Step& started = {},
            QList<ScriptedDialogs::Shown>* boxes = nullptr) {
        const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        int exitCode = -1;
        {
            SystemClock clock;
            ScriptedDialogs dialogs;
            RecordingShell shell;
            VelmoraProgram velmora(program, clock, dialogs, shell);
            const ProgramRun run = RunProgram(velmora, limitMs, refreshed, started);
            exitCode = run.exitCode;
            EXPECT_TRUE(run.windowShown);
            if (boxes)
                *boxes = dialogs.shown();
            else
                for (const auto& box : dialogs.shown())
                    ADD_FAILURE() << "unexpected box: " << box.title.toStdString() << ": "
                                  << box.text.toStdString();
        }
        if (hadConfig)
            qputenv("XDG_CONFIG_HOME", oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
        return exitCode;
    }

    TempDrive drive;
    QTemporaryDir config;
    QString program = drive.ProgramFolder();
};

} // namespace velmora::test
