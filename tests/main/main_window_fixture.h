/*
 * Gives each test a main window with its own program folder, settings database and configuration
 * folder, so nothing is shared with other tests or the user's own settings. SetUp builds in order
 * of need: the folder, the database copied from the shipped one, the context that opens it, and
 * the window on that context. TearDown takes them apart in reverse.
 */
#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "main/main_window.h"
#include "platform/clock.h"
#include "scripted_dialogs.h"
#include "settings/app_context.h"
#include "settings/settings_database.h"
#include "shipped_database.h"
#include "temp_drive.h"

namespace velmora::test {

// A main window on a temporary drive with a live settings database made
// from the shipped one, scripted boxes and a recording shell.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Redirected before the context and window exist, so configuration files they look up by
        // this variable land in the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        programFolder = drive.ProgramFolder();
        ASSERT_TRUE(SettingsDatabase::CreateFromShipped(
            ShippedDatabaseFile(),
            SettingsDatabase::LivePath(programFolder)));
        context = std::make_unique<AppContext>(programFolder, clock, dialogs, shell);
        ASSERT_TRUE(context->OpenSettings());
        window = std::make_unique<frmMain>(*context);
    }
    void TearDown() override {
        // The window was built on *context, so it goes first.
        window.reset();
        context.reset();
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    // A field of the stored settings row, read past the program's objects.
    QString StoredField(const QString& field) {
        const QString name = QStringLiteral("peek");
        // Stays empty when the table has no row. The field name is placed in the SQL text as it
        // is, so it must be a plain column name.
        QString value;
        {
            // The inner block destroys the query and the handle before removeDatabase, which warns
            // about a connection that is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(SettingsDatabase::LivePath(programFolder));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM GeneralSettings").arg(field)));
            if (q.next()) value = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }

    // Declared ahead of context and window, so the drive, clock, dialogs and shell outlive both.
    TempDrive drive;
    QTemporaryDir config;
    QByteArray oldConfig;
    QString programFolder;
    FakeClock clock;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<frmMain> window;
    // Refers to the context's live state, so a change made by a test is seen by the program at
    // once. Valid only between SetUp and TearDown.
    RunState& state() { return context->runState; }
    GeneralSettings& settings() { return context->settings; }
};

} // namespace velmora::test
