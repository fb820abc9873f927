/*
 * Copies one chosen file into the active dictation source folder, records its arrival and may then
 * delete the original. ImportWorkFromMedia runs the sequence, and the result of CopyIntoSource
 * decides whether the alert, the record and DeleteOriginal follow. Once a file is chosen, the
 * hooks run whatever that result was. Folder and name are joined without a separator, so
 * ActiveSourceFolder has to end with "/".
 */
#include "import/media_import.h"

#include <QFileInfo>

#include "jobs/email_alert.h"
#include "jobs/status_record.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "platform/core/time_text.h"
#include "platform/media/media_length.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"

namespace velmora {

namespace {

QString NameOf(const QString& path) {
    // Without a slash lastIndexOf gives -1, so the whole path is the name. A path ending in a
    // slash gives an empty name, which CopyIntoSource refuses.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString ChosenFolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

MediaImport::MediaImport(RunState& state, GeneralSettings& settings, const Clock& clock,
                         Dialogs& dialogs, MediaImportHooks hooks)
    : state_(state), settings_(settings), clock_(clock), dialogs_(dialogs),
      hooks_(std::move(hooks)) {}

QString MediaImport::Title() const {
    return state_.ProductTitle + QStringLiteral(" - Import Work from Media");
}

void MediaImport::Tell(const QString& text) {
    dialogs_.Tell(Title(), text, DialogIcon::Information);
}

void MediaImport::ImportWorkFromMedia() {
    RunState& s = state_;
    s.CurrentFilePath.clear();
    const QString start =
        s.LastImportFolder.isEmpty() ? QString() : Paths::MapStoredPath(s.LastImportFolder);
    s.CurrentFilePath = dialogs_.OpenFileName(QStringLiteral("Import Work from Media"), start);
    // No choice ends the import here: the remembered folder stays, CurrentFilePath is left empty
    // and the hooks do not run.
    if (s.CurrentFilePath.isEmpty()) return;
    const QString chosen = s.CurrentFilePath;
    s.LastImportFolder = ChosenFolderOf(chosen);
    if (!s.LastImportFolder.isEmpty()) settings_.RememberImportPath = s.LastImportFolder;

    const QFileInfo original(chosen);
    // Size and time are taken before the copy, so that DeleteOriginal can tell whether the
    // original changed while it was being copied.
    const qint64 size = original.size();
    const QDateTime modified = original.lastModified();
    const MediaImportResult result = CopyIntoSource(chosen);
    // A file already in the source is recorded as well, but only a real copy may lead to deletion:
    // with AlreadyInSource the chosen file is the target itself, and deleting it would lose the
    // only one.
    if (result == MediaImportResult::Copied || result == MediaImportResult::AlreadyInSource) {
        // The records name the file now in the source, with its own length.
        const QString target = s.ActiveSourceFolder + NameOf(chosen);
        const std::optional<double> seconds = MeasureMediaDuration(target);
        QString lengthText;
        // The measured length is in seconds and the formatter takes milliseconds: 12.5 becomes
        // 12500. A length that could not be measured is recorded as 0.
        FormatMsAsHms(seconds ? *seconds * 1000.0 : 0.0, lengthText);
        EmailAlerts(s, clock_).QueueEventAlert(AlertEvent::Import, chosen, lengthText);
        StatusRecords(s, clock_).WriteArrivalRecord(ArrivalEvent::Import, target, lengthText);
        if (result == MediaImportResult::Copied && settings_.DeleteOriginalAfterImportFlag)
            DeleteOriginal(chosen, target, size, modified);
    }
    // Either hook may be unset, and calling an empty std::function throws. The view is switched
    // before its list is refreshed.
    if (hooks_.showAvailableView) hooks_.showAvailableView();
    if (hooks_.pressRefreshList) hooks_.pressRefreshList();
}

MediaImportResult MediaImport::CopyFailed() {
    Tell(QStringLiteral("The selected file could not be copied into the dictation source folder."));
    return MediaImportResult::CopyFailed;
}

MediaImportResult MediaImport::CopyIntoSource(const QString& chosen) {
    const QString folder = state_.ActiveSourceFolder;
    const QString name = NameOf(chosen);
    // Without a source folder the copy would land in the working folder.
    if (folder.isEmpty() || !FileOps::IsFolder(folder) || name.isEmpty()) return CopyFailed();
    // Only an ordinary file is taken; a link is refused and said to be one.
    if (QFileInfo(chosen).isSymLink()) {
        Tell(QStringLiteral("The selected file is a link. Only the file itself can be imported: "
                            "choose the file the link points to."));
        return MediaImportResult::CopyFailed;
    }
    if (!FileOps::IsFile(chosen)) return CopyFailed();
    const QString target = folder + name;
    // The spelling found in the folder, which may be the very same name or one that differs in
    // case; empty means the name is free.
    const QString existing = FileOps::FindCaseVariant(folder, name);
    // The copy keeps the original's time: a new time would have the
    // refresh that follows take the whole copy for one still being
    // written, and neither list nor name it.
    MoveResult copied = MoveResult::Failed;
    if (existing.isEmpty()) {
        copied = FileOps::CopyNoReplace(chosen, target, CopyTime::Source);
    } else {
        const QString existingPath = folder + existing;
        // Canonical paths resolve links and relative parts, so the same file reached by another
        // route is recognised. This has to come before the replacement below, which would
        // otherwise copy a file over itself.
        if (QFileInfo(existingPath).canonicalFilePath() == QFileInfo(chosen).canonicalFilePath())
            return MediaImportResult::AlreadyInSource;
        // A name of another spelling is another file: it is never replaced.
        if (existing != name) {
            Tell(QStringLiteral("A file named ") + existing +
                 QStringLiteral(" is already in the dictation source folder, a name that differs "
                                "from the selected file's only in letter case. It was not "
                                "replaced, and the selected file was not imported."));
            return MediaImportResult::CopyFailed;
        }
        const DialogAnswer answer = dialogs_.Ask(
            Title(),
            QStringLiteral("A file named ") + existing +
                QStringLiteral(" is already in the dictation source folder.\n\nReplace it with "
                               "the selected file?"),
            DialogButtons::YesNo, DialogIcon::Question);
        if (answer != DialogAnswer::Yes) return MediaImportResult::Declined;
        // Tested after the answer, because the question can stay open for long and another
        // workstation may take the file meanwhile.
        if (IsHeldForMove(existingPath)) {
            Tell(QStringLiteral("The file ") + existing +
                 QStringLiteral(" in the dictation source folder is in use at another "
                                "workstation. It was not replaced."));
            return MediaImportResult::TargetHeld;
        }
        // Reached only when the spelling is identical, so target and existingPath name the same
        // file.
        copied = FileOps::CopyReplacing(chosen, target, CopyTime::Source);
    }
    return copied == MoveResult::Ok ? MediaImportResult::Copied : CopyFailed();
}

void MediaImport::DeleteOriginal(const QString& chosen, const QString& target, qint64 size,
                                 const QDateTime& modified) {
    // The copy was synced before it took its name; it must also be as long
    // as the original, which must not have changed since the copy began.
    const QFileInfo copy(target);
    // A new QFileInfo is needed: the caller's object may answer from cached values and hide a
    // change. Each failed check below keeps the original without a message, and the import still
    // counts as done.
    const QFileInfo original(chosen);
    if (!copy.isFile() || copy.size() != size) return;
    if (original.size() != size || original.lastModified() != modified) return;
    if (IsHeldForMove(chosen)) return;
    FileOps::Remove(chosen);
}

} // namespace velmora
