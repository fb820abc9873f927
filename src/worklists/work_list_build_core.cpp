#include "worklists/work_list_build_core.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "intake/aux_length_file.h"
#include "intake/demographic_name.h"
#include "intake/intake_feedback.h"
#include "intake/path_busy.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_work.h"
#include "platform/media/media_length.h"
#include "settings/run_state.h"
#include "settings/work_filter_criteria.h"
#include "worklists/cross_reference_names.h"
#include "worklists/entry_questions.h"
#include "worklists/work_filter.h"

namespace velmora {

namespace {

// The entry count of the progress caption is a 16-bit count.
constexpr int kMostEntriesCounted = std::numeric_limits<qint16>::max();

QString RefusalCause(const InUseRefused& refused) {
    switch (refused.by) {
    case InUseRefusal::Open:
        return refused.error == EROFS
                   ? QStringLiteral("the folder is on a read-only file system or share")
                   : QStringLiteral("this user may not write them");
    case InUseRefusal::Mode:
        return QStringLiteral("they are read-only");
    case InUseRefusal::Close:
        return QStringLiteral("the share fails the close of a file opened for writing: ") +
               QString::fromLocal8Bit(std::strerror(refused.error));
    case InUseRefusal::None:
        break;
    }
    return QString();
}

// A folder whose files the in-use test could not open for writing for a
// cause of its own lists none of them: without a word the list stays empty
// however often it is built. Told once a run; a file another workstation
// holds stays out in any case.
void TellUnwritableFolder(Dialogs& dialogs, RunState& state, const QString& folder,
                          const InUseRefused& refused) {
    if (refused.by == InUseRefusal::None || state.UnwritableFoldersTold.contains(folder)) return;
    state.UnwritableFoldersTold << folder;
    dialogs.Tell(state.ProductTitle + QStringLiteral(" - Folder Not Writable"),
                 QStringLiteral("Files in the folder %1 cannot be opened for writing on this "
                                "workstation (%2), so they are not listed: Velmora lists a "
                                "dictation only where it can tell that no other workstation has "
                                "it open.\n\n\rLet this workstation write the folder's files, "
                                "then click Refresh.")
                     .arg(folder, RefusalCause(refused)),
                 DialogIcon::Information);
}

// The wall-clock time the name parse reads, taken anew whenever the
// interface runs: names hold whole seconds, and asking the system for the
// local time costs more than parsing a name.
class SliceClock : public Clock {
  public:
    explicit SliceClock(const Clock& clock) : clock_(clock) { Renew(); }
    void Renew() { now_ = clock_.Now(); }
    QDateTime Now() const override { return now_; }
    qint64 MonotonicMs() const override { return clock_.MonotonicMs(); }

  private:
    const Clock& clock_;
    QDateTime now_;
};

} // namespace

struct WorkListBuildCore::Walker {
    Walker(WorkListKind& kind, SettingsDatabase& database, const Clock& clock)
        : kind(kind), names(database), clock(clock) {}
    WorkListKind& kind;
    QString folder;
    QString sourceFolder;
    int entryCount = 0;
    qint64 lastInterfaceMs = 0;
    CrossReferenceNames names;
    SliceClock clock;
    // The walk's listing, and the names of it that renames of this walk
    // gave: the listing may hold the same name from before.
    const QStringList* entries = nullptr;
    QSet<QString> renamedTo;
    // The per-file questions, asked ahead; none where the lengths are left
    // out (nothing to ask).
    std::unique_ptr<EntryQuestions> questions;
    // The files owed their second look, and whether this walk is it.
    SecondLooks secondLooks;
    QStringList owed;
    bool secondPass = false;
    // Where the questions and writes of the folder's files run.
    const FolderWork* work = nullptr;
    std::unique_ptr<FolderWork> ownWork;
};

WorkListBuildCore::WorkListBuildCore(RunState& state, const WorkFilterCriteria& filter,
                                     SettingsDatabase& database, IntakeFeedback& feedback,
                                     const Clock& clock, std::function<void(double)> pause)
    : state_(state), filter_(filter), database_(database), feedback_(feedback), clock_(clock),
      pause_(std::move(pause)) {}

WorkListWalkEnd WorkListBuildCore::Walk(WorkListKind& kind, const QString& folder,
                                        const QString& sourceFolder, const QStringList* listing,
                                        const FolderWork* work) {
    Walker walker(kind, database_, clock_);
    walker.folder = folder;
    walker.sourceFolder = sourceFolder;
    // One listing serves the count and the walk, so a file renamed on the
    // way is not met again under its new name. No folder is no listing:
    // an empty path would list the working folder.
    bool listed = listing != nullptr;
    bool onShare = false;
    QStringList entries;
    const ReleasedOffInterfaceThread released(entries);
    if (listing) {
        entries = *listing;
    } else if (!sourceFolder.isEmpty()) {
        // Read on a thread of its own, which asks where the folder lies.
        std::optional<FolderRead> read =
            FolderRead::OffInterfaceThread(folder, QStringLiteral("*.*"), !work);
        if (!read) return WorkListWalkEnd::Halt;
        entries = std::move(read->names);
        listed = read->listed;
        onShare = read->onShare;
    }
    if (!work) {
        walker.ownWork = std::make_unique<FolderWork>(folder, onShare);
        work = walker.ownWork.get();
    }
    walker.work = work;
    walker.entryCount = int(qMin<qsizetype>(entries.size(), kMostEntriesCounted));
    if (pause_) pause_(0.1);
    // No source folder is no source, and so an empty list; not a busy path.
    if (sourceFolder.isEmpty()) return WorkListWalkEnd::Empty;
    if (!listed) return WorkListWalkEnd::PathBusy;
    if (entries.isEmpty()) return WorkListWalkEnd::Empty;

    const auto ended = [](Pass pass) {
        return pass == Pass::Halt ? WorkListWalkEnd::Halt : WorkListWalkEnd::PathBusy;
    };
    if (const Pass pass = WalkEntries(walker, entries); pass != Pass::Ended) return ended(pass);
    if (walker.secondLooks.Any()) {
        // One wait for all the files owed their second look, counted from
        // their first looks, the interface running; then each is walked
        // again. Only one that changed meanwhile waits for a later build.
        ShowProgress(walker);
        // A Cancel pressed meanwhile ends the wait at once.
        const auto halted = [&kind] { return kind.Halted(); };
        for (double left; !halted() && (left = walker.secondLooks.SecondsLeft()) > 0;)
            if (pause_) {
                pause_(std::min(left, kHaltReadSeconds));
            } else {
                break;
            }
        walker.secondLooks.Wait(halted);
        if (kind.Halted()) return WorkListWalkEnd::Halt;
        walker.secondPass = true;
        QStringList owed;
        const ReleasedOffInterfaceThread releasedOwed(owed);
        // In the listing's order, as a listing of the walk would give them.
        FileOps::ChangeListedNames(owed, {}, std::exchange(walker.owed, QStringList()));
        if (const Pass pass = WalkEntries(walker, owed); pass != Pass::Ended) return ended(pass);
    }
    // The files were asked ahead: a folder gone since the last of them is
    // met here, as the next file's question would have met it.
    if (walker.questions) {
        const std::optional<bool> there = work->Get([folder] { return FileOps::IsFolder(folder); });
        if (!there) return WorkListWalkEnd::Halt;
        if (!*there) return WorkListWalkEnd::PathBusy;
    }
    ShowProgress(walker);
    return WorkListWalkEnd::Normal;
}

WorkListBuildCore::Pass WorkListBuildCore::WalkEntries(Walker& walker, const QStringList& entries) {
    WorkListKind& kind = walker.kind;
    walker.entries = &entries;
    walker.renamedTo.clear();
    // The questions of an earlier pass end first: they hold for its listing.
    walker.questions.reset();
    if (!state_.OmitFileLengths) walker.questions = AskAhead(kind, walker, entries);
    walker.clock.Renew();
    walker.lastInterfaceMs = clock_.MonotonicMs();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i == 0 && !walker.secondPass) {
            // The previous rows stay in sight until the first entry is in hand.
            kind.ClearRows();
            kind.RowCount() = 0;
            kind.TotalMs() = 0;
            if (!state_.OmitFileLengths &&
                !walker.work->Run(
                    [aux = AuxLengthFile::FolderPath(walker.sourceFolder)] { QDir().mkpath(aux); }))
                return Pass::Halt;
        }
        switch (TakeEntry(walker, i, entries[i])) {
        case Step::PathBusy:
            return Pass::PathBusy;
        case Step::Halt:
            return Pass::Halt;
        case Step::Next:
            break;
        }
        if (kind.Halted()) return Pass::Halt;
        BetweenEntries(walker, i + 1);
    }
    return Pass::Ended;
}

void WorkListBuildCore::OweSecondLook(Walker& walker, qint64 secondLookAtNs, const QString& name) {
    if (!walker.secondPass && walker.secondLooks.Note(secondLookAtNs)) walker.owed << name;
}

std::unique_ptr<EntryQuestions> WorkListBuildCore::AskAhead(const WorkListKind& kind,
                                                            const Walker& walker,
                                                            const QStringList& entries) const {
    // Only the names that may be listed are tested for use, as the walk
    // tests them: by the filter as it stands now, read again by the walk.
    const QString dateOrder = state_.DateOrder;
    const QString transcriptionist = state_.TranscriptionistName;
    const QDateTime now = walker.clock.Now();
    EntryQuestions::Rules rules;
    rules.folder = walker.folder;
    rules.sourceFolder = walker.sourceFolder;
    rules.fileInUseTestMode = state_.FileInUseTestMode;
    rules.dropsEmptyFiles = kind.DropsEmptyFiles();
    rules.work = walker.work;
    rules.mayList = [&kind, filter = filter_, dateOrder, transcriptionist,
                     now](const QString& name) {
        const DemographicParse parse = ParseDemographicName(name, dateOrder, transcriptionist, now);
        return parse.Outcome == ParseOutcome::Ok && kind.Keeps(parse.Fields) &&
               PassesWorkFilter(parse.Fields, filter, dateOrder);
    };
    return std::make_unique<EntryQuestions>(entries, std::move(rules));
}

WorkListBuildCore::Step WorkListBuildCore::TakeEntry(Walker& walker, qsizetype index,
                                                     QString name) {
    RunState& s = state_;
    WorkListKind& kind = walker.kind;
    const QString& folder = walker.folder;
    const FolderWork& work = *walker.work;
    if (walker.renamedTo.contains(name)) return Step::Next;
    // The answers asked ahead, taken before the file is touched: they hold
    // for the listed name only.
    EntryAnswers answers;
    if (walker.questions) {
        const std::optional<EntryAnswers> asked = walker.questions->Answers(index);
        if (!asked) return Step::Halt;
        answers = *asked;
    }
    s.DirEntry = name;
    const QString listedName = name;
    qint64 secondLookAtNs = 0;
    const TidiedEntry tidied = kind.TidyName(folder, name, secondLookAtNs, work);
    if (tidied == TidiedEntry::PathBusy) return Step::PathBusy;
    if (tidied == TidiedEntry::Halt) return Step::Halt;
    if (tidied == TidiedEntry::PassOver) {
        OweSecondLook(walker, secondLookAtNs, name);
        return Step::Next;
    }
    if (name != listedName) Renamed(walker, name);
    s.DirEntry = name;
    bool answered = false;
    if (!s.OmitFileLengths) {
        if (walker.questions && name == listedName) {
            answered = true;
        } else {
            answers = EntryAnswers();
            const std::optional<qint64> size =
                work.Get([path = folder + name] { return FileOps::RegularFileSize(path); });
            if (!size) return Step::Halt;
            answers.size = *size;
        }
        // Gone meanwhile: another workstation took it, or the folder went.
        if (answers.size < 0) {
            const std::optional<bool> there =
                work.Get([folder] { return FileOps::IsFolder(folder); });
            if (!there) return Step::Halt;
            return *there ? Step::Next : Step::PathBusy;
        }
        if (kind.DropsEmptyFiles() && answers.size == 0)
            return work.Run([path = folder + name] { DeleteSettledEmptyFile(QFileInfo(path)); })
                       ? Step::Next
                       : Step::Halt;
    }
    const QString parsed = name;
    const bool keep = kind.Parse(walker.clock, folder, name, work);
    // A rename of the parse left to end on its own: the walk is halted.
    if (work.GaveUp()) return Step::Halt;
    if (!keep) return Step::Next;
    if (name != parsed) {
        Renamed(walker, name);
        answered = false;
    }
    // Where the file work waits off the interface thread, the events run
    // meanwhile may parse another name: this entry keeps its own fields.
    std::optional<DemographicFields> ownFields;
    if (work.OnShare()) ownFields = s.DemographicFields;
    const DemographicFields& f = ownFields ? *ownFields : s.DemographicFields;
    if (!kind.Keeps(f)) return Step::Next;
    if (!PassesWorkFilter(f, filter_, s.DateOrder)) return Step::Next;
    const QString path = folder + name;
    // An answer holds only for the in-use mode it was asked in ("Bypass"
    // may have been set or cleared meanwhile).
    answered = answered && answers.asked && walker.questions->TestMode() == s.FileInUseTestMode;
    double lengthMs = 0.0;
    if (!s.OmitFileLengths) {
        // A file renamed on the way, or one the filter admits only since it
        // was asked ahead, is asked in its turn, never at once with a
        // question of the same file.
        InUseLook look;
        if (answered) {
            look.inUse = answers.inUse;
            look.secondLookAtNs = answers.secondLookAtNs;
            look.refused = answers.refused;
        } else {
            const QString mode = s.FileInUseTestMode;
            const std::optional<InUseLook> looked =
                walker.questions ? walker.questions->TestInUse(path, mode)
                                 : work.Get([path, mode] { return LookIfFileInUse(path, mode); });
            if (!looked) return Step::Halt;
            look = *looked;
        }
        if (look.inUse) {
            if (refused_.by == InUseRefusal::None) refused_ = look.refused;
            OweSecondLook(walker, look.secondLookAtNs, name);
            return Step::Next;
        }
        if (answered && answers.storedLengthMs > 0) {
            lengthMs = answers.storedLengthMs;
        } else {
            const std::optional<double> length =
                work.Get([source = walker.sourceFolder, path, name, answered] {
                    return answered ? MeasuredLength(source, path, name)
                                    : LengthOf(source, path, name);
                });
            if (!length) return Step::Halt;
            lengthMs = *length;
        }
    }
    if (!PassesLengthTest(lengthMs, filter_)) return Step::Next;
    kind.TotalMs() += lengthMs;
    kind.AddRow(f, name, lengthMs, walker.names.WorkName(f.WorkNumber),
                walker.names.DeptName(f.DeptNumber));
    ++kind.RowCount();
    return Step::Next;
}

void WorkListBuildCore::Renamed(Walker& walker, const QString& name) {
    // Only a name the listing holds can be met again: remembering every new
    // name would grow with the folder (a first build renames thousands).
    if (FileOps::HoldsListedName(*walker.entries, name)) walker.renamedTo.insert(name);
}

void WorkListBuildCore::DeleteSettledEmptyFile(const QFileInfo& info) {
    // A recorder may still be writing it: only a file left alone for a
    // while, and held by nobody, goes.
    const qint64 ageMs = info.lastModified().msecsTo(QDateTime::currentDateTime());
    if (ageMs < kEmptyFileSettleMs) return;
    const QString path = info.filePath();
    if (!IsHeldForMove(path)) FileOps::Remove(path);
}

double WorkListBuildCore::LengthOf(const QString& sourceFolder, const QString& path,
                                   const QString& name) {
    const double stored = AuxLengthFile::Read(sourceFolder, name);
    if (stored > 0) return stored;
    return MeasuredLength(sourceFolder, path, name);
}

double WorkListBuildCore::MeasuredLength(const QString& sourceFolder, const QString& path,
                                         const QString& name) {
    const std::optional<double> seconds = MeasureMediaDuration(path);
    if (!seconds || !(*seconds >= 0)) return 0.0;
    const double lengthMs = *seconds * 1000.0;
    AuxLengthFile::Write(sourceFolder, name, lengthMs);
    return lengthMs;
}

void WorkListBuildCore::BetweenEntries(Walker& walker, qsizetype next) {
    // The interface runs in slices: each run costs more than a file, and a
    // shown list lays itself out anew on every run.
    if (clock_.MonotonicMs() - walker.lastInterfaceMs < kInterfaceSliceMs) return;
    ShowProgress(walker);
    feedback_.ProcessEvents();
    // What ran may have changed the folder: the answers asked so far hold
    // only where their files show no change.
    if (walker.questions) walker.questions->InterfaceRan(next);
    // Names may have been changed while the interface ran.
    walker.names.Recheck();
    walker.clock.Renew();
    walker.lastInterfaceMs = clock_.MonotonicMs();
}

void WorkListBuildCore::ShowProgress(Walker& walker) {
    const int rows = walker.kind.RowCount();
    walker.entryCount = qMax(walker.entryCount, rows);
    walker.kind.ShowProgress(
        QStringLiteral("%1 of %2 files processed").arg(rows).arg(walker.entryCount));
}

QString WorkListFigures::HeadingOf(const RunState& state) const {
    return Heading(state.*RowCount, state.*TotalMs);
}

ListSort WorkListFigures::SortOf(const RunState& state) const {
    return ListSort{state.*SortSetByUser, state.*SortColumn, state.*SortOrder};
}

WorkListBuild::WorkListBuild(const WorkListBuildNeeds& needs, std::function<void(double)> pause,
                             WorkListView& view, const WorkListFigures& figures)
    : state_(needs.state), feedback_(needs.feedback), needs_(needs), pause_(std::move(pause)),
      listView_(view), figures_(figures) {}

WorkListWalkEnd WorkListBuild::WalkAndEnd(const QString& folder, const QString& sourceFolder,
                                          const QStringList* listing, const FolderWork* work) {
    WorkListBuildCore core(state_, needs_.filter, needs_.database, feedback_, needs_.clock, pause_);
    const WorkListWalkEnd end = core.Walk(*this, folder, sourceFolder, listing, work);
    if (end == WorkListWalkEnd::Normal || end == WorkListWalkEnd::Empty)
        TellUnwritableFolder(needs_.dialogs, state_, folder, core.Refused());
    switch (end) {
    case WorkListWalkEnd::Empty:
        return EmptyEnd();
    case WorkListWalkEnd::Halt:
        return HaltEnd();
    case WorkListWalkEnd::PathBusy:
        return PathBusyEnd(folder);
    case WorkListWalkEnd::Normal:
        break;
    }
    return NormalEnd();
}

void WorkListBuild::Pause(double seconds) {
    if (pause_) pause_(seconds);
}

bool WorkListBuild::Halted() const {
    return state_.*figures_.Halt;
}

int& WorkListBuild::RowCount() {
    return state_.*figures_.RowCount;
}

double& WorkListBuild::TotalMs() {
    return state_.*figures_.TotalMs;
}

void WorkListBuild::ClearRows() {
    listView_.ClearRows();
}

void WorkListBuild::ClearList() {
    listView_.ClearRows();
    RowCount() = 0;
    TotalMs() = 0;
}

WorkListWalkEnd WorkListBuild::NormalEnd() {
    Pause(0.5);
    listView_.ShowHeading(figures_.HeadingOf(state_));
    listView_.SortRows(figures_.SortOf(state_));
    listView_.ReleaseMediaFile();
    ListShown();
    state_.DirEntry.clear();
    state_.ListRefreshInProgress = false;
    return WorkListWalkEnd::Normal;
}

WorkListWalkEnd WorkListBuild::EmptyEnd() {
    ClearList();
    listView_.ShowHeading(figures_.HeadingOf(state_));
    ListShown();
    state_.ListRefreshInProgress = false;
    return WorkListWalkEnd::Empty;
}

WorkListWalkEnd WorkListBuild::HaltEnd() {
    listView_.EndRows();
    state_.ListRefreshInProgress = false;
    return WorkListWalkEnd::Halt;
}

WorkListWalkEnd WorkListBuild::PathBusyEnd(const QString& folder) {
    PathBusyFound();
    if (!ToldSilentAtStart(state_.SilentToldAtStart, folder))
        TellPathBusy(needs_.dialogs, state_.ProductTitle, folder);
    ClearList();
    PathBusyCleared();
    state_.ListRefreshInProgress = false;
    return WorkListWalkEnd::PathBusy;
}

} // namespace velmora
