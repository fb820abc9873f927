#pragma once

#include <QString>

namespace velmora {

class JobRenames;
struct RunState;

// How a start's share of the old Completed folder's migration ended.
enum class MigrationResult {
    Finished, // every listed file went; the folder was removed when empty
    Paused,   // the start's share is done; the next start goes on
    Stopped   // a file could not be moved; it and the rest stay for the next start
};

// Moves the dictations of the folder that older versions kept completed work
// in into a dictation source, each then marked completed there (into the
// source's Completed folder when its name has the dictation layout). At most
// `limit` files a start. A file never replaces one of the same name in the
// source. Both folders end with "/".
MigrationResult MigrateOldCompletedFolder(RunState& state, JobRenames& renames,
                                          const QString& oldFolder, const QString& targetSource,
                                          int limit = 1000);

} // namespace velmora
