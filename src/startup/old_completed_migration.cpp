#include "startup/old_completed_migration.h"

#include "intake/dictation_moves.h"
#include "intake/job_renames.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "settings/run_state.h"

#include <QDir>

namespace velmora {

namespace {

// The renames act on ActiveSourceFolder; for the migration that is the
// target source, whatever a filter recall made of it.
class ActiveSourceAs {
  public:
    ActiveSourceAs(QString& active, const QString& folder) : active_(active), saved_(active) {
        active_ = folder;
    }
    ~ActiveSourceAs() { active_ = saved_; }
    ActiveSourceAs(const ActiveSourceAs&) = delete;
    ActiveSourceAs& operator=(const ActiveSourceAs&) = delete;

  private:
    QString& active_;
    QString saved_;
};

} // namespace

MigrationResult MigrateOldCompletedFolder(RunState& state, JobRenames& renames,
                                          const QString& oldFolder, const QString& targetSource,
                                          int limit) {
    // Either folder on a share that stopped answering: a later start goes on.
    if (FolderAnswer::Stuck(oldFolder) || FolderAnswer::Stuck(targetSource))
        return MigrationResult::Paused;
    bool listed = false;
    const QStringList names = FileOps::ListFiles(oldFolder, QStringLiteral("*.*"), &listed);
    if (!listed) return MigrationResult::Finished;
    int count = 0;
    for (const QString& name : names) {
        const QString from = oldFolder + name;
        // Gone since the listing: nothing to move, the listing goes on.
        if (!FileOps::IsFile(from)) continue;
        state.DirEntry = name;
        state.OldFilePath = from;
        state.NewFilePath = targetSource + name;
        if (IsHeldForMove(from) ||
            FileOps::MoveNoReplace(state.OldFilePath, state.NewFilePath) != MoveResult::Ok)
            return MigrationResult::Stopped;
        state.CurrentFileName = name;
        {
            ActiveSourceAs active(state.ActiveSourceFolder, targetSource);
            renames.SetJobStatus(QStringLiteral("Completed"));
        }
        if (++count >= limit) return MigrationResult::Paused;
    }
    QDir().rmdir(oldFolder);
    return MigrationResult::Finished;
}

} // namespace velmora
