#pragma once

#include <QString>

namespace velmora::soak {

// How a workstation works through the shared folder.
struct WorkerOptions {
    int index = 1;
    QString logFile;
    // Once this file exists, an idle workstation exits through its own exit.
    QString stopFile;
    int holdMinMs = 100;
    int holdMaxMs = 600;
    // Per cent of the finishes that are Saves.
    int savePercent = 15;
    unsigned seed = 1;
};

// One workstation: the whole program in this process on the drive root of
// VELMORA_DRIVE, driven through its own window. Returns the exit code.
int WorkerMain(int argc, char** argv, const WorkerOptions& options);

// The exit code of a start the single-instance lock turned away.
constexpr int kStartRefused = 3;

} // namespace velmora::soak
