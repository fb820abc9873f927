#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "settings/run_state.h"
#include "shell/main_window.h"
#include "support/fake_clock.h"
#include "support/live_database.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

namespace velmora::test {

// A main window on a temporary drive with a live settings database made
// from the shipped one, scripted boxes and a recording shell.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        programFolder = drive.ProgramFolder();
        live = std::make_unique<LiveDatabase>(programFolder);
        ASSERT_TRUE(live->Open());
        window = std::make_unique<frmMain>(programFolder, runState, live->settings, live->database,
                                           clock, dialogs, shell);
    }
    void TearDown() override {
        window.reset();
        live.reset();
    }

    // A field of the stored settings row, read past the program's objects.
    QString StoredField(const QString& field) { return live->StoredField(field); }

    TempDrive drive;
    QString programFolder;
    FakeClock clock;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    RunState runState;
    std::unique_ptr<LiveDatabase> live;
    std::unique_ptr<frmMain> window;
    RunState& state() { return runState; }
    GeneralSettings& settings() { return live->settings; }
    SettingsDatabase& database() { return live->database; }
};

} // namespace velmora::test
