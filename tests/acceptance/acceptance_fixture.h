#pragma once

// The installed programs on a temporary drive: the install the build makes,
// Velmora run in this process over its program folder (its windows are
// driven from here) and the pedal reader as a separate process over a
// scripted pedal.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

#include "app/velmora_program.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"
#include "support/fake_clock.h"
#include "support/program_run.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

namespace velmora::test {

class AcceptanceFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The protected-settings key goes into a config folder of our own.
        hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    void TearDown() override {
        StopReader();
        if (hadConfig_)
            qputenv("XDG_CONFIG_HOME", oldConfig_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // The install of the build into the program folder, with the reader
    // replaced by the one over a scripted pedal.
    void InstallPrograms() {
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(VELMORA_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(VELMORA_BINARY_DIR),
                       QStringLiteral("--prefix"), program});
        ASSERT_TRUE(install.waitForFinished(120000)) << install.errorString().toStdString();
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().constData();
        for (const char* installed : {"/Velmora", "/Treadwire", "/Shipped/Velmora.mdb"})
            ASSERT_TRUE(QFile::exists(program + installed)) << installed;
        ASSERT_TRUE(QFile::remove(program + "/Treadwire"));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(VELMORA_SCRIPTED_TREADWIRE), program + "/Treadwire"));
    }

    using Step = ProgramStep;
    // Runs the program in this process until it ends and returns its exit
    // code (99: not ended within limitMs, 98: the step failed). `refreshed`
    // runs once after the first refresh of the list.
    int Run(Clock& clock, ScriptedDialogs& dialogs, RecordingShell& shell, const Step& refreshed,
            int limitMs = 600000) {
        VelmoraProgram velmora(program, clock, dialogs, shell);
        const ProgramRun run = RunProgram(velmora, limitMs, refreshed);
        EXPECT_TRUE(run.refreshed);
        return run.exitCode;
    }

    // Lets the program run until the condition holds or the limit is up.
    template <typename Condition> static bool RunUntil(Condition done, int ms = 30000) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    // Lets the program run for a while.
    static void RunFor(int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Starts the reader as the program asked its shell to.
    void StartReader(const RecordingShell& shell) {
        ASSERT_EQ(shell.started.size(), 1);
        ASSERT_EQ(shell.started[0].program, program + "/Treadwire");
        script = drive.Path(QStringLiteral("pedal-script.txt"));
        QFile empty(script);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TREADWIRE_SCRIPT"), script);
        reader.setProcessEnvironment(env);
        reader.setStandardOutputFile(QProcess::nullDevice());
        reader.setStandardErrorFile(QProcess::nullDevice());
        reader.setWorkingDirectory(shell.started[0].workingDir);
        reader.start(shell.started[0].program, shell.started[0].args);
        ASSERT_TRUE(reader.waitForStarted(10000));
    }
    void StopReader() {
        if (reader.state() == QProcess::NotRunning) return;
        reader.kill();
        reader.waitForFinished(5000);
    }
    // One report of the pedal: "00 02 00" the centre pedal down, "00 00 00"
    // all up.
    void Press(const char* reportHex) {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(QByteArray(reportHex) + '\n');
    }

    // Runs statements on the live settings database.
    void Sql(const QString& statement) {
        const QString name = QStringLiteral("acceptanceSql");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(SettingsDatabase::LivePath(program));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Every row of a table of the live settings database, as "field=value"
    // lines.
    QStringList Rows(const QString& table) {
        const QString name = QStringLiteral("acceptanceRows");
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(SettingsDatabase::LivePath(program));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM ") + table));
            while (q.next()) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    rows << r.fieldName(i) + u'=' + r.value(i).toString();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    // Every file of the config folder (the protected-settings key) with its
    // content, by path.
    QMap<QString, QByteArray> ConfigFiles() const {
        QMap<QString, QByteArray> files;
        QDirIterator it(config.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, ReadAll(path));
        }
        return files;
    }
    static QStringList Files(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The texts of one column of a list, in the order shown.
    static QStringList Column(const QTreeWidget* list, int column) {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(column);
        return texts;
    }
    // Clicks the row showing the file name; false when none does.
    static bool ClickRow(QTreeWidget* list, const QString& fileName) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            if (row->text(kFileNameColumn) == fileName) {
                list->setCurrentItem(row);
                emit list->itemClicked(row, 0);
                return true;
            }
        }
        return false;
    }
    static constexpr int kFileNameColumn = 11;

    TempDrive drive;
    QTemporaryDir config;
    QString program = drive.ProgramFolder();
    QProcess reader;
    QString script;

  private:
    bool hadConfig_ = false;
    QByteArray oldConfig_;
};

} // namespace velmora::test
