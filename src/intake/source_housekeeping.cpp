#include "intake/source_housekeeping.h"

#include "intake/aux_length_file.h"
#include "intake/demographic_name.h"
#include "intake/dictation_moves.h"
#include "intake/intake_feedback.h"
#include "intake/job_renames.h"

#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_work.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

namespace velmora {

namespace {

enum class Relocation { Moved, Owed, Stays };

// A temp changed within this long may still be another workstation's copy.
constexpr qint64 kStaleTempSeconds = 3600;

} // namespace

SourceHousekeeping::SourceHousekeeping(RunState& state, IntakeFeedback& feedback,
                                       const Clock& clock, StatusReader readStatus)
    : state_(state), feedback_(feedback), clock_(clock), readStatus_(std::move(readStatus)) {
    if (!readStatus_)
        readStatus_ = [](const QString&, const QString& name, const FolderWork&) {
            return std::optional<QString>(JobNameStatus(name));
        };
}

void SourceHousekeeping::RelocateCompletedFiles(const QString& sourceFolder, FolderListing* listing,
                                                const FolderWork* work) {
    // A sweep ended by a failure or a halt leaves the flag set: every caller
    // is followed by an Available build, which clears it at its end, so the
    // lists are never locked by it.
    RefreshFlag& inProgress = state_.ListRefreshInProgress;
    inProgress = true;
    if (sourceFolder.isEmpty()) return;
    const QString folder = Paths::WithSlash(sourceFolder);
    QStringList entries;
    const ReleasedOffInterfaceThread released(entries);
    // Where the folder's file work runs, asked with the listing where the
    // caller did not say.
    bool onShare = false;
    if (listing && listing->folder == folder) {
        entries = listing->names;
        if (!work) {
            // A halt while the share does not answer ends the sweep.
            const std::optional<bool> share =
                AskOffInterfaceThread(folder, [folder] { return FolderWork::OnAShare(folder); });
            if (!share) return;
            onShare = *share;
        }
    } else {
        listing = nullptr;
        // A folder of 100,000 files takes longer to read than the interface
        // may wait: the reading runs on a thread of its own.
        std::optional<FolderRead> read =
            FolderRead::OffInterfaceThread(folder, QStringLiteral("*"), !work);
        if (!read || !read->listed) return;
        entries = std::move(read->names);
        onShare = read->onShare;
    }
    const FolderWork ownWork(folder, onShare);
    const FolderWork& files = work ? *work : ownWork;
    if (entries.isEmpty()) {
        ShowProgress(QStringLiteral("Refreshing list..."));
        inProgress = false;
        return;
    }
    // What this sweep took out of the folder and put into it, for the
    // listing handed in.
    QSet<QString> gone;
    QStringList added;
    const auto bringListingUpToDate = qScopeGuard([&] {
        if (listing && !gone.isEmpty()) FileOps::ChangeListedNames(listing->names, gone, added);
    });
    const QString completed = folder + QStringLiteral("Completed/");
    // Moves one completed dictation, or tells why it stays (held, a failure).
    // A file held only until its second look (a share whose change time
    // cannot be trusted) is noted in `looks` when given, and owed that look.
    const auto relocate = [&](const QString& entry, SecondLooks* looks) {
        const QString from = folder + entry;
        ShowProgress(QStringLiteral("Relocating completed files..."));
        state_.OldFilePath = from;
        state_.NewFilePath = completed + entry;
        // A file already in Completed is replaced only by the same
        // dictation (same name, same content); any other stays, and this
        // one is numbered beside it under a name that still parses. The
        // piece owns what it touches: a halt may leave it to end alone.
        struct Moved {
            std::optional<MoveOutcome> outcome;
            qint64 secondLookAtNs = 0;
        };
        const std::optional<Moved> moved = files.Get([from, completed, entry] {
            Moved m;
            if (!SetAttributesNormal(from)) return m;
            QDir().mkpath(completed);
            if (IsHeldForMove(from, &m.secondLookAtNs)) return m;
            m.outcome = FileOps::MoveKeepingBoth(from, completed + entry, &KeptDictationName);
            return m;
        });
        if (moved && !moved->outcome && looks && looks->Note(moved->secondLookAtNs))
            return Relocation::Owed;
        if (!moved || !moved->outcome || moved->outcome->result != MoveResult::Ok)
            return Relocation::Stays;
        state_.NewFilePath = moved->outcome->path;
        gone.insert(entry);
        return Relocation::Moved;
    };
    SecondLooks looks;
    QStringList owed;
    int counted = 0;
    for (const QString& entry : std::as_const(entries)) {
        const QString from = folder + entry;
        // Gone since the listing (another workstation took it): not an entry.
        // On a share each question waits on the server: a dictation whose
        // name says there is nothing to do is not asked.
        if (!files.OnShare() || MayNeedWork(entry)) {
            const std::optional<bool> there = files.Get([from] { return FileOps::IsFile(from); });
            if (!there) return;
            if (!*there) continue;
        }
        // A parse that renames the file tells its new name here.
        state_.DirEntry = entry;
        const std::optional<QString> status = readStatus_(folder, entry, files);
        if (state_.DirEntry != entry) {
            gone.insert(entry);
            added << state_.DirEntry;
        }
        // A rename the halt left to end on its own ends the sweep.
        if (!status || files.GaveUp()) return;
        if (*status == QLatin1String("Completed")) {
            const Relocation done = relocate(entry, &looks);
            if (done == Relocation::Stays) return;
            if (done == Relocation::Owed) owed << entry;
        }
        if (++counted >= kEntriesPerCall) break;
        // A Cancel of the old-completed deletion holds every relocation to
        // its first entry until the purge runs again; the refresh's Cancel
        // ends the one under way, whose build stops at its own next test.
        if (Halted()) return;
        feedback_.ProcessEvents();
        if (Halted()) return;
    }
    // The second looks owed, after one wait for them all.
    if (!owed.isEmpty()) {
        looks.Wait([this] { return Halted(); });
        if (Halted()) return;
        for (const QString& entry : std::as_const(owed))
            if (relocate(entry, nullptr) != Relocation::Moved) return;
    }
    if (counted >= kEntriesPerCall) {
        inProgress = false;
        return;
    }
    PauseWithEvents(500);
    ShowProgress(QStringLiteral("Refreshing list..."));
    inProgress = false;
}

void SourceHousekeeping::PurgeAuxFileData() {
    if (state_.ActiveSourceFolder.isEmpty()) return;
    const QString folder = AuxLengthFile::FolderPath(state_.ActiveSourceFolder);
    bool listed = false;
    const QStringList entries = FileOps::ListFiles(folder, QStringLiteral("*"), &listed);
    if (!listed) return;
    int deleted = 0;
    for (const QString& entry : entries) {
        // Not a length file: the purge ends here, whatever follows.
        if (!entry.endsWith(QLatin1String(".aux"), Qt::CaseSensitive)) return;
        const QString path = folder + entry;
        if (!FileOps::IsFile(path)) continue;
        SetAttributesNormal(path);
        if (!QFile::remove(path)) return;
        if (++deleted >= kEntriesPerCall) return;
        feedback_.ProcessEvents();
    }
}

std::unique_ptr<StaleFileSweep>
StaleMoveTempSweep(const RunState& state, const QString& programFolder, const QDateTime& now) {
    QStringList folders;
    for (const QString* source :
         {&state.SourceFolder1, &state.SourceFolder2, &state.SourceFolder3, &state.SourceFolder4}) {
        if (source->isEmpty()) continue;
        folders << *source << *source + QStringLiteral("Completed/")
                << AuxLengthFile::FolderPath(*source);
    }
    folders << state.FtpQueueFolder << state.DssQueueFolder << state.Ds2QueueFolder
            << state.Eu2QueueFolder << state.Ew2QueueFolder;
    // The documents folders: InQueue and one for each FTP folder.
    const QString documents = Paths::WithSlash(programFolder) + QStringLiteral("Files/Documents/");
    for (const QString& sub : FileOps::ListFolders(documents))
        folders << documents + sub + QLatin1Char('/');
    folders.removeAll(QString());
    folders.removeDuplicates();
    return std::make_unique<StaleFileSweep>(folders, now.addSecs(-kStaleTempSeconds));
}

bool SourceHousekeeping::MayNeedWork(const QString& name) const {
    const DemographicParse parse =
        ParseDemographicName(name, state_.DateOrder, state_.TranscriptionistName, clock_.Now());
    return parse.Outcome != ParseOutcome::Ok || parse.Fields.Status == QLatin1String("Completed");
}

bool SourceHousekeeping::Halted() const {
    return state_.HaltOldCompletedDeletion || state_.HaltAvailableRefresh;
}

void SourceHousekeeping::ShowProgress(const QString& line1) {
    feedback_.SetLabel(IntakeLabel::AutoRefresh1, line1);
    feedback_.SetLabel(IntakeLabel::AutoRefresh2, QStringLiteral("please wait"));
}

void SourceHousekeeping::PauseWithEvents(qint64 ms) {
    const qint64 deadline = clock_.MonotonicMs() + ms;
    for (;;) {
        feedback_.ProcessEvents();
        const qint64 left = deadline - clock_.MonotonicMs();
        if (left <= 0) return;
        QThread::msleep(qMin<qint64>(left, 10));
    }
}

} // namespace velmora
