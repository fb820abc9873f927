#include "intake/conversion_failure.h"

#include "intake/dictation_moves.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora {

namespace {

const QString kPending = QStringLiteral("/Files/PendingProcessing/");

// Copies a file into the backup folder under its name. An earlier copy of that
// name is replaced only when it holds the same bytes; any other stays, and
// the new copy is numbered beside it. True when a whole copy is there.
bool CopyIntoBackup(const QString& from, const QString& to) {
    const MoveOutcome copied = FileOps::CopyKeepingBoth(from, to, &KeptDictationName);
    return copied.result == MoveResult::Ok && FileOps::SameContent(from, copied.path);
}

// The name of a file in a folder matching the name without regard to case.
QString InFolder(const QString& folder, const QString& name) {
    const QString found = FileOps::FindCaseVariant(folder, name);
    return found.isEmpty() ? QString() : folder + QLatin1Char('/') + found;
}

void AppendMarker(const QString& path) {
    QFile marker(path);
    if (marker.open(QIODevice::Append)) marker.write(kConversionErrorMarkerLine);
}

// Takes the recording named by one marker out of its queue folder, deletes
// its WAV and the marker. The recording is moved into the backup folder; when
// its copy of the same name is there already it simply goes.
void ClearMarked(const QString& markerFolder, const QString& queueFolder,
                 const QString& backupFolder, const QString& marker, const QString& extension) {
    const QString base = marker.chopped(3); // the dot kept
    QFile::remove(markerFolder + QLatin1Char('/') + marker);

    const QString recording = InFolder(queueFolder, base + extension);
    if (!recording.isEmpty()) {
        const QString name = QFileInfo(recording).fileName();
        SetAttributesNormal(recording);
        QDir().mkpath(backupFolder);
        FileOps::MoveKeepingBoth(recording, backupFolder + QLatin1Char('/') + name,
                                 &KeptDictationName);
    }
    const QString wav = InFolder(queueFolder, base + QStringLiteral("wav"));
    if (!wav.isEmpty()) {
        SetAttributesNormal(wav);
        QFile::remove(wav);
    }
}

void ClearQueue(const QString& queue, const QString& pattern, const QString& extension) {
    const QString errors = ConversionErrorFolder(queue);
    const QString queueFolder = QueueFolderPath(queue);
    // A queue on a share that stopped answering is cleared at a later start.
    if (FolderAnswer::Stuck(queueFolder)) return;
    const QString backup = ConversionBackupFolder(queue);
    const QStringList markers = FileOps::ListFiles(errors, pattern);
    if (!markers.isEmpty()) ClearMarked(errors, queueFolder, backup, markers.first(), extension);
    // Markers of recordings in the DSS import sub-folders lie in a sub-folder
    // of the same name.
    for (const QString& sub : FileOps::ListFolders(errors)) {
        const QString subErrors = errors + QLatin1Char('/') + sub;
        const QStringList subMarkers = FileOps::ListFiles(subErrors, pattern);
        if (!subMarkers.isEmpty())
            ClearMarked(subErrors, queueFolder + QLatin1Char('/') + sub, backup, subMarkers.first(),
                        extension);
        QDir().rmdir(subErrors);
    }
    QDir().rmdir(errors);
}

} // namespace

QString QueueFolderPath(const QString& queue) {
    return Paths::ProgramFolder() + kPending + queue;
}

QString ConversionBackupFolder(const QString& queue) {
    return QueueFolderPath(queue) + QStringLiteral("/ConvErrBackupFiles");
}

QString ConversionErrorFolder(const QString& queue) {
    return QueueFolderPath(queue) + QStringLiteral("/ConvErr");
}

bool IsQueueFileTaken(const QString& path, const QString& fileInUseTestMode) {
    return IsQueueFileTaken(path, fileInUseTestMode, nullptr);
}

bool IsQueueFileTaken(const QString& path, const QString& fileInUseTestMode,
                      qint64* secondLookAtNs) {
    const InUseLook look = LookIfFileInUse(path, fileInUseTestMode);
    if (!look.inUse) return IsHeldForMove(path, secondLookAtNs);
    if (secondLookAtNs) *secondLookAtNs = look.secondLookAtNs;
    return true;
}

bool RemoveQueueFile(const QString& path, const QString& fileInUseTestMode) {
    SetAttributesNormal(path);
    if (IsQueueFileTaken(path, fileInUseTestMode)) return false;
    return FileOps::Remove(path);
}

bool HandleFailedConversion(const QString& queue, const QString& folder, const QString& name,
                            const QString& importSubfolder, RunState& state, Dialogs& dialogs,
                            ConversionFailureHandler& failure) {
    const QString recording = folder + name;
    const QString backupFolder = ConversionBackupFolder(queue);
    const QString backup = backupFolder + QLatin1Char('/') + name;
    // Another workstation may have taken it meanwhile: it is out of the queue.
    if (!FileOps::IsFile(recording)) return true;
    SetAttributesNormal(recording);
    QDir().mkpath(backupFolder);
    // The recording goes only once its copy is known to be whole.
    const bool copied = CopyIntoBackup(recording, backup);
    if (copied && RemoveQueueFile(recording, state.FileInUseTestMode)) return true;

    QString errors = ConversionErrorFolder(queue);
    if (!importSubfolder.isEmpty()) errors += QLatin1Char('/') + importSubfolder;
    QDir().mkpath(errors);
    QDir().mkpath(backupFolder);
    AppendMarker(errors + QLatin1Char('/') + name);
    // A whole copy is there already: another would only be numbered beside it.
    if (!copied) CopyIntoBackup(recording, backup);
    failure.StopSweepTimers();

    const qint16 result = state.ConverterResult;
    const QString number =
        result < 0 ? QString::number(result) : QLatin1Char(' ') + QString::number(result);
    const QString text =
        folder + name + QStringLiteral(" conversion error ") + number + QStringLiteral(".\n\n\r") +
        state.ProductTitle +
        QStringLiteral(" will now exit; the next time you run it this file will be placed into ") +
        backupFolder + QLatin1Char('.');
    dialogs.Tell(state.ProductTitle + QStringLiteral(" - DSS Conversion"), text,
                 DialogIcon::Information);
    failure.RequestImmediateExit();
    return false;
}

void ClearConversionErrorFolders() {
    ClearQueue(QStringLiteral("dssQueue"), QStringLiteral("*.dss"), QStringLiteral("dss"));
    ClearQueue(QStringLiteral("dS2Queue"), QStringLiteral("*.dS2"), QStringLiteral("dS2"));
}

void QuarantineUnconvertedDss(Dialogs& dialogs) {
    const QString queue = QueueFolderPath(QStringLiteral("dssQueue"));
    const QString unplayable =
        Paths::ProgramFolder() + QStringLiteral("/Files/InQueue/UnplayableDSS");
    // Either folder on a share that stopped answering: the recordings stay
    // for a later start.
    if (FolderAnswer::Stuck(queue) || FolderAnswer::Stuck(unplayable)) return;
    for (const QString& name : FileOps::ListFiles(queue, QStringLiteral("*.dss"))) {
        const QString wav = InFolder(queue, name.chopped(4) + QStringLiteral(".wav"));
        if (wav.isEmpty() || QFileInfo(wav).size() != 0) continue;
        QDir().mkpath(unplayable);
        const QString recording = queue + QLatin1Char('/') + name;
        SetAttributesNormal(recording);
        // Never over an earlier quarantined recording of the same name: this
        // one is numbered beside it, and the warning names it so.
        const MoveOutcome moved = FileOps::MoveKeepingBoth(
            recording, unplayable + QLatin1Char('/') + name, &KeptDictationName);
        // Gone meanwhile: another workstation took it out of the queue. A
        // move that failed is told as such, never as made.
        if (moved.result != MoveResult::SourceMissing) {
            const bool ok = moved.result == MoveResult::Ok;
            dialogs.Tell(
                QStringLiteral("Velmora - Unconverted DSS File"),
                QStringLiteral("The following .DSS file can not be converted.\n\r") +
                    (ok ? QFileInfo(moved.path).fileName() : name) +
                    (ok ? QStringLiteral("\n\n\rIt has been moved to Velmora's "
                                         "\\InQueue\\UnplayableDSS folder.")
                        : QStringLiteral("\n\n\rIt could not be moved to Velmora's "
                                         "\\InQueue\\UnplayableDSS folder and stays in the "
                                         "DSS queue.")),
                DialogIcon::Warning);
        }
        SetAttributesNormal(wav);
        QFile::remove(wav);
    }
}

} // namespace velmora
