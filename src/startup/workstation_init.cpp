/*
 * Sets up the run state and the window at start-up from settings that were read earlier.
 * InitializeWorkstation copies values into RunState and hands captions, columns and the video
 * layout to the view; the other functions work out those columns and that layout. Order matters:
 * the folder variables are set before the old completed folder is migrated, because the migration
 * is given SourceFolder1. A migration that stops ends the start-up work early, before the last
 * flags and the placing of FTP profiles.
 */
#include "startup/workstation_init.h"

#include "intake/job_renames.h"
#include "intake/work_list_services.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "settings/general_settings.h"
#include "settings/order_rules.h"
#include "settings/run_state.h"
#include "settings/settings_view.h"
#include "startup/folder_variables.h"
#include "startup/list_columns.h"
#include "startup/old_completed_migration.h"
#include "startup/program_folder_tree.h"
#include "startup/session_settings.h"

#include <QDir>

namespace velmora {

namespace {

// Turns a fixed column table into what the view needs, keeping its order. A column without a
// heading of its own takes the subject heading from the settings, so that one can differ between
// installations.
QVector<ColumnSpec> Specs(std::span<const ListColumn> columns, const GeneralSettings& settings) {
    QVector<ColumnSpec> specs;
    for (const ListColumn& column : columns) {
        ColumnSpec c;
        c.heading = column.heading ? QString::fromLatin1(column.heading) : settings.SubjectHeading;
        // A column with no width field gets a width of exactly 0. That differs from no value,
        // which StoredColumnWidth gives when a field exists but holds nothing usable.
        c.widthTwips =
            column.widthField
                ? StoredColumnWidth(settings.Value(QLatin1String(column.widthField)).toString())
                : std::optional<int>(0);
        specs << c;
    }
    return specs;
}

} // namespace

// Keeps "no width stored" apart from a width of zero: empty text, or text read as -1, gives no
// value, while text read as 0 gives 0. A caller that treated both alike would lose columns set to
// zero width.
std::optional<int> StoredColumnWidth(const QString& stored) {
    if (stored.isEmpty()) return std::nullopt;
    const int width = GeneralSettings::NumberOf(stored);
    if (width < 0) return std::nullopt;
    return width;
}

QVector<ColumnSpec> AvailableListColumnSpecs(const GeneralSettings& settings) {
    return Specs(AvailableListColumns(), settings);
}

QVector<ColumnSpec> CompletedListColumnSpecs(const GeneralSettings& settings) {
    return Specs(CompletedListColumns(), settings);
}

QVector<ColumnSpec> ImportListColumnSpecs(const GeneralSettings& settings) {
    return Specs(ImportListColumns(), settings);
}

VideoLayout StartupVideoLayout(bool enlarged) {
    VideoLayout l;
    // The caption names what the button does next, so the enlarged picture shows "Shrink".
    if (enlarged) {
        l.sizeButtonCaption = QStringLiteral("Shrink");
        l.scale = 330;
        l.playerLeft = 9500;
        l.playerTop = -240;
        l.sizeButtonLeft = 10900;
        l.snapshotButtonLeft = 12040;
    } else {
        // Only caption and scale are set here; the positions stay at the defaults of VideoLayout.
        // A new field that the enlarged branch sets needs a fitting default there.
        l.sizeButtonCaption = QStringLiteral("Enlarge");
        l.scale = 130;
    }
    return l;
}

void InitializeWorkstation(const QString& programFolder, RunState& s, GeneralSettings& settings,
                           SettingsDatabase& database, const Clock& clock, Dialogs& dialogs,
                           const Shell& shell, WorkstationView& view) {
    const QString& program = programFolder;

    s.StatusRenameFailed = false;
    s.CompletedRefreshFailed = false;

    ProgramFolderTree::Prepare(program);

    view.EnsureSettingsDialogLoaded();
    FolderSettings folders;
    folders.InQueuePath = settings.InQueuePath;
    folders.InQueuePathPool1 = settings.InQueuePathPool1;
    folders.InQueuePathPool2 = settings.InQueuePathPool2;
    folders.InQueuePathPool3 = settings.InQueuePathPool3;
    folders.Ew2QueuePath = settings.Ew2QueuePath;
    // Fills the folder fields of the run state and returns the sources whose own path was not
    // used. One box covers them all, and an empty list shows none.
    const QList<int> fellBack = SetFolderVariables(s, folders, program);
    // An empty source path would make the source the file-system root.
    if (!fellBack.isEmpty())
        dialogs.Tell(s.ProductTitle + QStringLiteral(" - Dictation Source"),
                     SourceFallbackNotice(fellBack, program), DialogIcon::Warning);

    // The settings object is the one live copy of the row, already read (and
    // start-up checked): reading the row again here would undo those checks.

    s.VideoEnlarged = settings.LargeVideoFlag;
    view.ApplyVideoLayout(StartupVideoLayout(s.VideoEnlarged));

    s.LastStreamFolder = settings.RememberBrowsePath;
    s.LastImportFolder = settings.RememberImportPath;

    view.SetListColumns(WorkList::Available, AvailableListColumnSpecs(settings));
    view.SetListColumns(WorkList::Completed, CompletedListColumnSpecs(settings));
    view.SetListColumns(WorkList::Import, ImportListColumnSpecs(settings));
    // The FTP lists get a fixed heading each; unlike the three work lists above, they take no
    // width from the settings.
    view.SetFtpListColumn(FtpList::Files, QStringLiteral("Files in list"));
    view.SetFtpListColumn(FtpList::Downloads, QStringLiteral("Files Queued to Download"));

    view.SetEditReferenceCaption(settings.SubjectHeading);

    ResetPedalAndViewState(s);
    ApplyOemBranding(s, settings, view);
    s.Pausing = false;
    s.JobActionBusy = false;
    s.JobStarted = false;
    s.ResizeInProgress = false;
    s.SavedMainLeft = settings.PlayerLeft;
    s.SavedMainTop = settings.PlayerTop;

    // Both branches set the box, so it never keeps an earlier state. It is open for typing only
    // when the name comes from the settings; with the Windows user name it is locked.
    if (settings.UseWindowsUserForTranName) {
        LoadWindowsUserName(s, settings.PlayerUser, shell, view);
        view.SetUserNameBoxEnabled(false);
    } else {
        s.TranscriptionistName = settings.PlayerUser;
        view.SetUserNameBoxEnabled(true);
    }

    s.InCompletedFilterClick = false;
    s.InAvailableFilterClick = false;

    {
        // JobRenames needs work list services, and this object fills that place for the migration
        // alone. It is declared first so that it outlives the renames object that was given it;
        // both are gone at the end of the block.
        NullWorkListServices noList;
        JobRenames renames(s, dialogs, clock, noList);
        // A file that cannot move ends the initialisation here; the next start
        // tries it again. What is skipped loses nothing: the flags below start
        // false anyway, and a profile left at "99" is only listed last.
        if (MigrateOldCompletedFolder(s, renames, ProgramFolderTree::OldCompletedFolder(program),
                                      s.SourceFolder1) == MigrationResult::Stopped)
            return;
    }

    s.OldCompletedDeletedToday = false;
    s.HaltAvailableRefresh = false;
    s.HaltCompletedRefresh = false;
    s.HaltOldCompletedDeletion = false;
    s.PlayFromPedal = false;
    s.ReferenceEdited = false;
    s.PositionDragging = false;

    // A profile left at "99" by an interrupted reorder gets its place back.
    SettingsView profiles(database, SettingsTable::FtpSettings);
    // If the table does not open, the placing is skipped without a message and start-up still
    // completes.
    if (profiles.Open()) PlaceUnpositionedFtpProfiles(profiles);
}

} // namespace velmora
