#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace velmora::soak {

// Where a finished soak left its traces.
struct SoakTraces {
    int dictations = 0;
    // The shared source folder, with its Completed folder inside.
    QString sourceFolder;
    // The event logs of the workstations and the runner's own log.
    QStringList workerLogs;
    QString runnerLog;
    // The status-record folders of the workstations (one copy of each
    // record: the program writes the same record into four folders).
    QStringList statusFolders;
};

struct SoakFigures {
    int completed = 0;        // references in Completed
    int lost = 0;             // in neither the source folder nor Completed
    int doubleTaken = 0;      // taken by one workstation while another's job or its action ran
    int completedTwice = 0;   // two files in Completed or two COMPLETED records
    int inBothPlaces = 0;     // in the source folder and in Completed
    int stillAvailable = 0;   // waiting in the source folder
    int leftovers = 0;        // dot-temp or half-renamed files
    int held = 0;             // files still locked with every workstation gone
    int starts = 0;           // workstation processes started
    int ready = 0;            // of those, the ones that reached their first refresh
    int takes = 0;            // Plays that opened a job
    int completes = 0;        // Completes pressed
    int saves = 0;            // Saves pressed
    QMap<QString, int> boxes; // the boxes the workstations were shown, by title
    QStringList notes;        // what each fault above was, one line each
};

// Reads the folders, logs and records once every workstation has stopped.
SoakFigures CheckSoak(const SoakTraces& traces);

// The dictation's reference field: "S" and its number.
QString SoakReference(int number);

} // namespace velmora::soak
