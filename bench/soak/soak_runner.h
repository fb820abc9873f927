#pragma once

#include <QString>

namespace velmora::soak {

struct RunnerOptions {
    int dictations = 1000;
    int workstations = 4;
    // Empty: a new folder under the system's temporary folder.
    QString root;
    int timeLimitS = 1500;
    // A workstation is killed every killMinMs to killMaxMs, and started
    // again restartDelayMs later.
    int killMinMs = 8000;
    int killMaxMs = 20000;
    int restartDelayMs = 200;
    int holdMinMs = 50;
    int holdMaxMs = 400;
    int savePercent = 10;
    unsigned seed = 0;
    bool keep = false;
    // Only the check and the figures, over the folders of an earlier run
    // under root.
    bool checkOnly = false;
    // The shared folder on the project's FUSE share (velmora_testfs), every
    // call through it costing this many microseconds; below 0: a plain
    // folder.
    long shareDelayUs = -1;
    // The shared folder on a share of this kind ("sshfs", "bindfs",
    // "bindfs_locks", "smbnetfs"), each workstation on a mount of its own,
    // as offices mount it on each machine; empty: none.
    QString shareKind;
};

// Makes the drives and the dictations, runs the workstations under random
// kills until every dictation is completed or the time is up, then checks
// and prints the figures. 0 when nothing was lost or taken twice.
int RunnerMain(char* self, const RunnerOptions& options);

} // namespace velmora::soak
