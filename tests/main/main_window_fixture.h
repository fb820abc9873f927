#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "main/main_window.h"
#include "platform/clock.h"
#include "scripted_dialogs.h"
#include "settings/run_state.h"
#include "temp_drive.h"

namespace velmora::test {

// A main window on a temporary drive, with scripted boxes and a recording
// shell.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        programFolder = drive.ProgramFolder();
        window = std::make_unique<frmMain>(state, clock, dialogs, shell);
    }
    void TearDown() override { window.reset(); }

    TempDrive drive;
    QString programFolder;
    FakeClock clock;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    RunState state;
    std::unique_ptr<frmMain> window;
};

} // namespace velmora::test
