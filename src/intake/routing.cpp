#include "intake/routing.h"

#include "intake/dictation_moves.h"
#include "intake/intake_feedback.h"
#include "intake/path_busy.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_work.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace velmora {

namespace {

QString ProgramPath(const QString& relative) {
    return Paths::ProgramFolder() + QLatin1Char('/') + relative;
}

QString DefaultEu2Queue() {
    return ProgramPath(QStringLiteral("Files/PendingProcessing/eU2Queue/"));
}
QString DocumentsRoot() {
    return ProgramPath(QStringLiteral("Files/Documents/"));
}
QString DocumentsInQueue() {
    return ProgramPath(QStringLiteral("Files/Documents/InQueue/"));
}

QString QuarantineFolder(RoutingRow row) {
    return ProgramPath(row == RoutingRow::Ds2 ? QStringLiteral("Files/InQueue/UnplayableDS2/")
                                              : QStringLiteral("Files/InQueue/UnplayableDSS/"));
}

// Failures to create a folder are ignored: the move that follows fails and
// the file stays where it is. So for a folder on a share that stopped
// answering, which is not touched.
void MakeFolder(const QString& folder) {
    if (!FolderAnswer::Stuck(folder)) QDir().mkpath(folder);
}

bool IsDocumentRow(RoutingRow row) {
    return row == RoutingRow::Documents || row == RoutingRow::FurtherDocuments;
}

qint64 FileLength(const QString& path) {
    return QFileInfo(path).size();
}

// Whether the file may not be moved now: the in-use test ("Bypass" switches
// it off) and the hold test (never switched off: a file another workstation
// holds or is still writing is not moved).
bool TakenFile(const QString& path, const QString& fileInUseTestMode, qint64* secondLookAtNs) {
    const InUseLook look = LookIfFileInUse(path, fileInUseTestMode);
    if (!look.inUse) return IsHeldForMove(path, secondLookAtNs);
    if (secondLookAtNs) *secondLookAtNs = look.secondLookAtNs;
    return true;
}

// Moves `from` to `to`. Only a file of that very name and content is
// replaced; any other file there stays and the arriving one takes a
// numbered name beside it. A file at the target that another workstation
// holds (or that is still being written) is left alone, and so is the
// arriving one. The path the file took, or none where it stays.
std::optional<QString> MoveCheckedFile(const QString& from, const QString& to, bool clearAttributes,
                                       const QString& fileInUseTestMode) {
    if (IsHeldForMove(from)) return std::nullopt;
    const QFileInfo target(to);
    const QString existing = FileOps::FindCaseVariant(target.path(), target.fileName());
    if (!existing.isEmpty()) {
        const QString path = target.path() + QLatin1Char('/') + existing;
        // The FTP routines make the old file a normal file before they
        // replace it; the sort leaves a read-only file alone.
        if (clearAttributes) SetAttributesNormal(path);
        if (TakenFile(path, fileInUseTestMode, nullptr)) return std::nullopt;
    }
    const MoveOutcome moved = FileOps::MoveKeepingBoth(from, to, &KeptDictationName);
    if (moved.result != MoveResult::Ok) return std::nullopt;
    return moved.path;
}

// Where the sort takes a file of the source, as its row says: decided on
// the interface thread from the run's folders.
struct SortTarget {
    RoutingRow row = RoutingRow::Other;
    QString makeFolder;   // made before the move, when not empty
    QString to;           // the file's place
    QString quarantineTo; // a DS2, or an empty DSS, goes here instead
};

// What the sort did with one file, where its calls may wait on a share.
struct FileSorted {
    bool gone = false;
    bool taken = false;
    qint64 secondLookAtNs = 0;
    bool quarantined = false;
    bool moved = false;
    QString to; // the path it took, or was to take
};

// One file's tests and move: run where the source's calls may wait (a
// thread of its own on a share), on what it is handed alone.
FileSorted SortFile(const QString& path, const SortTarget& target,
                    const QString& fileInUseTestMode) {
    FileSorted r;
    // A playable file stays where it is.
    if (target.row == RoutingRow::AudioVideo) return r;
    r.gone = !FileOps::IsFile(path);
    if (r.gone) return r;
    r.taken = TakenFile(path, fileInUseTestMode, &r.secondLookAtNs);
    if (r.taken) return r;
    r.quarantined =
        target.row == RoutingRow::Ds2 || (target.row == RoutingRow::Dss && FileLength(path) == 0);
    if (r.quarantined) {
        // An earlier file of the same name stays: the arriving one takes a
        // numbered name beside it. Should the move fail, the file stays
        // where it is and is met again at the next pass.
        MakeFolder(QuarantineFolder(target.row));
        r.to = target.quarantineTo;
        const MoveOutcome moved = FileOps::MoveKeepingBoth(path, r.to, &KeptDictationName);
        r.moved = moved.result == MoveResult::Ok;
        if (r.moved) r.to = moved.path;
        return r;
    }
    if (!target.makeFolder.isEmpty()) MakeFolder(target.makeFolder);
    r.to = target.to;
    if (const std::optional<QString> to =
            MoveCheckedFile(path, target.to, false, fileInUseTestMode)) {
        r.moved = true;
        r.to = *to;
    }
    return r;
}

// Where the sort takes the file `name` of the run's source folder.
SortTarget TargetOf(const RunState& run, const QString& name) {
    const QString source = run.ActiveSourceFolder;
    SortTarget t;
    t.row = FindRoutingRow(name);
    switch (t.row) {
    case RoutingRow::Eu2Family:
        t.makeFolder = DefaultEu2Queue();
        t.to = run.Eu2QueueFolder + Eu2QueueName(name);
        break;
    case RoutingRow::Ds2:
    case RoutingRow::Dss:
        t.quarantineTo = QuarantineFolder(t.row) + name;
        t.to = run.DssQueueFolder + name;
        break;
    case RoutingRow::AudioVideo:
        t.to = source + name;
        break;
    case RoutingRow::M4a:
        t.to = source + M4vName(name);
        break;
    case RoutingRow::Documents:
        t.makeFolder = DocumentsInQueue();
        t.to = DocumentsInQueue() + name;
        break;
    case RoutingRow::FurtherDocuments:
    case RoutingRow::Other:
        t.makeFolder = source + QStringLiteral("NonAudioVideoFiles/");
        t.to = t.makeFolder + name;
        break;
    }
    return t;
}

} // namespace

const std::vector<RoutingTableRow>& RoutingExtensionTable() {
    static const std::vector<RoutingTableRow> table = {
        {RoutingRow::Eu2Family, {".EU2", ".CU2", ".SU2"}},
        {RoutingRow::Ds2, {".DS2"}},
        {RoutingRow::Dss, {".DSS"}},
        {RoutingRow::AudioVideo, {".VOX", ".WAV", ".EW2", ".MP3", ".WMA", ".AVI", ".MOV", ".MP4",
                                  ".WMV", ".VOB", ".AMR", ".3GP", ".3G2", ".M4V", ".MP1", ".MP2",
                                  ".FLV", ".ASF", "DIVX", "MPEG", ".MID", "MIDI", ".MSV"}},
        {RoutingRow::M4a, {".M4A"}},
        {RoutingRow::Documents, {".DOC", "DOCX", ".WPD", ".TXT", ".RTF", ".PDF"}},
        {RoutingRow::FurtherDocuments,
         {".DOT", "DOTX", "DOCM", ".XPS", ".XML", ".ODT", ".WPS", ".HTM", "HTML", ".MHT", "MHTM",
          ".ZIP", ".JPG", ".BMP"}},
        {RoutingRow::Other, {}},
    };
    return table;
}

QString RoutingTail(const QString& name) {
    return name.right(4).toUpper();
}

RoutingRow FindRoutingRow(const QString& name) {
    const QString tail = RoutingTail(name);
    for (const RoutingTableRow& r : RoutingExtensionTable())
        if (r.tails.contains(tail)) return r.row;
    return RoutingRow::Other;
}

QString Eu2QueueName(const QString& name) {
    return name.left(qMax(0, int(name.size()) - 4)) + QStringLiteral(".eU2");
}

QString M4vName(const QString& name) {
    return name.left(name.size() - 1) + QLatin1Char('v');
}

bool IsSafeFtpFolderName(const QString& name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QStringLiteral("..")) && !name.startsWith(QLatin1Char('.'));
}

bool IsFtpConnectionOpen(const QString& connectCaption) {
    return connectCaption == QLatin1String("Disconnect") ||
           connectCaption == QLatin1String("Disconnec&t");
}

// --- shared steps ---------------------------------------------------------------

bool QueueRouting::ListFolder(const QString& folder, QStringList& names) {
    names.clear();
    // An unset folder is no folder: never the working folder.
    if (folder.isEmpty()) return false;
    bool ok = false;
    names = FileOps::ListFiles(folder, QStringLiteral("*.*"), &ok);
    return ok;
}

void QueueRouting::ShowFtpLabels(bool shown) {
    feedback_.SetLabel(IntakeLabel::FtpParsing,
                       shown ? QStringLiteral("Processing files...") : QString());
    feedback_.SetLabel(IntakeLabel::FtpWait, shown ? QStringLiteral("please wait") : QString());
}

// Lists the FTP queue; on failure tells the user and turns the FTP light red.
// An empty queue turns the light green. False when the pass is over.
bool QueueRouting::ListFtpQueue(QStringList& names) {
    if (!ListFolder(run_.FtpQueueFolder, names)) {
        dialogs_.Ask(run_.ProductTitle + QStringLiteral(" - Ftp Queue Path"),
                     QStringLiteral("The path ") + run_.FtpQueueFolder +
                         QStringLiteral(" can not be accessed, please try again later."),
                     DialogButtons::Ok, DialogIcon::Information);
        feedback_.SetLight(IntakeLight::Ftp, LightColor::Red);
        return false;
    }
    if (names.isEmpty()) {
        feedback_.SetLight(IntakeLight::Ftp, LightColor::Green);
        return false;
    }
    return true;
}

// Taken away by someone else since the listing: nothing to do, and not a
// locked file either.
bool QueueRouting::FileGone(const QString& path) const {
    return !FileOps::IsFile(path);
}

// Moves OldFilePath to NewFilePath. Only a file of that very name and content
// is replaced; any other file there stays and the arriving one takes a
// numbered name beside it, which NewFilePath then names. A file at the target
// that another workstation holds (or that is still being written) is left
// alone, and so is the arriving one: when the move fails the source stays
// where it is.
bool QueueRouting::Taken(const QString& path, qint64* secondLookAtNs) const {
    return TakenFile(path, run_.FileInUseTestMode, secondLookAtNs);
}

bool QueueRouting::MoveKeepingBothChecked(bool clearAttributes) {
    const std::optional<QString> to = MoveCheckedFile(run_.OldFilePath, run_.NewFilePath,
                                                      clearAttributes, run_.FileInUseTestMode);
    if (!to) return false;
    run_.NewFilePath = *to;
    return true;
}

void QueueRouting::Quarantine(RoutingRow row, const QString& name, const QString& fromFolder) {
    const QString folder = QuarantineFolder(row);
    MakeFolder(folder);
    run_.OldFilePath = fromFolder + name;
    run_.NewFilePath = folder + name;
    // An earlier file of the same name stays: the arriving one takes a
    // numbered name beside it, and the warning names that name. Should the
    // move fail, the file stays where it is and is met again at the next pass.
    QString shownName = name;
    const MoveOutcome moved =
        FileOps::MoveKeepingBoth(run_.OldFilePath, run_.NewFilePath, &KeptDictationName);
    if (moved.result == MoveResult::Ok) {
        run_.NewFilePath = moved.path;
        shownName = QFileInfo(moved.path).fileName();
    }
    TellQuarantined(row, shownName);
}

void QueueRouting::TellQuarantined(RoutingRow row, const QString& shownName) {
    if (row == RoutingRow::Ds2) {
        dialogs_.Ask(
            QStringLiteral("Velmora - DS2 File"),
            QStringLiteral("DS2 files can not be played.\n\r\rSet the recorder to DSS "
                           "recording mode!\n\n\r") +
                shownName +
                QStringLiteral(" has been moved to Velmora\\Files\\InQueue\\UnplayableDS2"),
            DialogButtons::Ok, DialogIcon::Warning);
    } else {
        dialogs_.Ask(
            QStringLiteral("Velmora - Zero Length DSS File"),
            QStringLiteral("The following .DSS file has zero Length.\n\r") + shownName +
                QStringLiteral(
                    "\n\n\rIt has been moved to Velmora's \\InQueue\\UnplayableDSS folder."),
            DialogButtons::Ok, DialogIcon::Warning);
    }
}

// The documents folder of the FTP folder now chosen, created when missing.
// A name that would lead outside Files/Documents is refused: its documents
// stay in the queue, and the user hears of it once per name.
bool QueueRouting::DocumentsFolder(QString& folder) {
    const QString name = view_.FtpFolderName();
    if (!IsSafeFtpFolderName(name)) {
        if (run_.RefusedFtpFolderName != name) {
            run_.RefusedFtpFolderName = name;
            // A box a key typed ahead closed is shown again by the next sweep.
            if (!dialogs_.TellRead(
                    run_.ProductTitle + QStringLiteral(" - FTP Folder Name"),
                    QStringLiteral("The FTP folder name ") + name +
                        QStringLiteral(" can not be used as a documents folder name.\n\n\r"
                                       "Its documents stay in the FTP queue until the FTP "
                                       "folder is given another name."),
                    DialogIcon::Warning))
                run_.RefusedFtpFolderName.clear();
        }
        return false;
    }
    run_.RefusedFtpFolderName.clear();
    MakeFolder(DocumentsRoot());
    folder = DocumentsRoot() + name + QLatin1Char('/');
    MakeFolder(folder);
    return true;
}

// --- SortInQueueFiles -------------------------------------------------------------

std::optional<FolderListing> QueueRouting::SortInQueueFiles(SecondLook secondLook) {
    // A folder of 100,000 files takes longer to read and sort than the
    // interface may wait: the listing, and the names of the files that may
    // move (a playable file stays where it is), are read on a thread of
    // their own.
    struct Read {
        QStringList names, movable;
        bool listed = false;
        bool onShare = false;
    };
    const QString source = run_.ActiveSourceFolder;
    std::optional<Read> read = AskOffInterfaceThread(source, [source] {
        Read r;
        r.listed = ListFolder(source, r.names);
        for (const QString& name : std::as_const(r.names))
            if (FindRoutingRow(name) != RoutingRow::AudioVideo) r.movable << name;
        r.onShare = r.listed && !r.movable.isEmpty() && FolderWork::OnAShare(source);
        return r;
    });
    // Halted while the share does not answer: nothing is sorted, and the
    // folder is busy until its reading ends.
    if (!read) return std::nullopt;
    QStringList names = std::move(read->names), movable = std::move(read->movable);
    const bool listed = read->listed;
    FolderListing after{Paths::WithSlash(run_.ActiveSourceFolder), {}};
    // Whatever way the pass ends, the names go back to that thread.
    const ReleasedOffInterfaceThread releasedNames(names);
    const ReleasedOffInterfaceThread releasedMovable(movable);
    if (!listed) {
        if (!ToldSilentAtStart(run_.SilentToldAtStart, run_.ActiveSourceFolder))
            dialogs_.Ask(
                run_.ProductTitle + QStringLiteral(" - Path Busy"),
                QStringLiteral("The path ") + run_.ActiveSourceFolder +
                    QStringLiteral(
                        " is busy.\n\n\rPlease wait a few seconds and then click Refresh."),
                DialogButtons::Ok, DialogIcon::Information);
        feedback_.SetLight(IntakeLight::UpdateFileList, LightColor::Red);
        return std::nullopt;
    }
    QSet<QString> movedAway;
    QStringList placedHere;
    bool asked = false;
    SecondLooks secondLooks;
    QStringList owed;
    const QString folder = run_.ActiveSourceFolder;
    // Each file's tests and move run where its calls may wait: on a share,
    // on a thread of the sort's own while the interface runs (its Cancel
    // ends the wait, the move in hand left to end on its own).
    const FolderWork work(folder, read->onShare);
    // False once a halt left a file's work to end on its own.
    const auto sort = [&](const QString& name, bool second) {
        // Only a file that may move is tested, as the test opens and locks it.
        const QString path = folder + name;
        const SortTarget target = TargetOf(run_, name);
        const std::optional<FileSorted> done = work.Get(
            [path, target, mode = run_.FileInUseTestMode] { return SortFile(path, target, mode); });
        if (!done) return false;
        if (done->gone) return true;
        if (done->taken) {
            if (!second && secondLook == SecondLook::Given &&
                secondLooks.Note(done->secondLookAtNs))
                owed << name;
            return true;
        }
        run_.OldFilePath = path;
        run_.NewFilePath = done->to;
        if (done->quarantined) {
            TellQuarantined(target.row, done->moved ? QFileInfo(done->to).fileName() : name);
            asked = true;
            return true;
        }
        if (!done->moved) return true;
        movedAway.insert(name);
        // A renamed ".m4a" stays in the folder under its new name.
        const qsizetype cut = done->to.lastIndexOf(QLatin1Char('/')) + 1;
        if (QStringView(done->to).first(cut) == after.folder) placedHere << done->to.mid(cut);
        return true;
    };
    for (const QString& name : std::as_const(movable))
        if (!sort(name, false)) return std::nullopt;
    if (secondLooks.Any() && !run_.HaltAvailableRefresh) {
        // One wait for them all; the folder the sort began in, unless the
        // user halted meanwhile.
        secondLooks.Wait([this] { return run_.HaltAvailableRefresh; });
        if (!run_.HaltAvailableRefresh && run_.ActiveSourceFolder == folder)
            for (const QString& name : std::as_const(owed))
                if (!sort(name, true)) return std::nullopt;
        asked = true;
    }
    if (asked) return std::nullopt;
    after.names = std::exchange(names, QStringList());
    FileOps::ChangeListedNames(after.names, movedAway, placedHere);
    return after;
}

// --- RouteFtpQueueFiles -----------------------------------------------------------

namespace {

// "A failure of the check itself counts as existing": only a plain "not
// there" makes the folder missing.
bool SourceFolderExists(const QString& folder) {
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return S_ISDIR(st.st_mode);
}

} // namespace

void QueueRouting::RouteFtpQueueFiles() {
    if (run_.FerrovantEdition) return;
    QStringList names;
    if (!ListFtpQueue(names)) return;
    SecondLooks secondLooks;
    QList<int> owed;
    for (int i = 0; i < names.size(); ++i) {
        const Outcome outcome = RouteFtpQueueEntry(names, i, false, secondLooks, owed);
        if (outcome == Outcome::Stop) return;
        if (outcome == Outcome::Wait || run_.HaltAvailableRefresh) break;
    }
    if (secondLooks.Any() && !run_.HaltAvailableRefresh) {
        secondLooks.Wait([this] { return run_.HaltAvailableRefresh; });
        for (const int i : std::as_const(owed)) {
            if (run_.HaltAvailableRefresh) break;
            const Outcome outcome = RouteFtpQueueEntry(names, i, true, secondLooks, owed);
            if (outcome == Outcome::Stop) return;
            if (outcome == Outcome::Wait) break;
        }
    }
    ShowFtpLabels(false);
    feedback_.SetLight(IntakeLight::Ftp, LightColor::Green);
}

QueueRouting::Outcome QueueRouting::RouteFtpQueueEntry(const QStringList& names, int i, bool second,
                                                       SecondLooks& secondLooks, QList<int>& owed) {
    const QString& name = names.at(i);
    // The file still being downloaded, and everything after it, waits for
    // the next pass. It is written under the server's spelling; a name
    // differing only in case is another, finished file.
    if (IsFtpConnectionOpen(view_.ConnectCaption()) && name == run_.DownloadingFileName)
        return second ? Outcome::Wait : Outcome::Stop;
    if (i == 0) ShowFtpLabels(true);
    const QString path = run_.FtpQueueFolder + name;
    qint64 secondLookAtNs = 0;
    if (FileGone(path)) return Outcome::Done; // nothing to route
    if (Taken(path, &secondLookAtNs)) {
        // Told only once its second look, if it awaits one, found it taken.
        if (!second && secondLooks.Note(secondLookAtNs)) {
            owed << i;
        } else if (i > 0) {
            dialogs_.Ask(QStringLiteral("Velmora - Downloaded File Is Locked"),
                         QStringLiteral("Can not show ") + name +
                             QStringLiteral(" in the Available list yet.  Please Refresh List in "
                                            "a few minutes, or exit and restart Velmora."),
                         DialogButtons::Ok, DialogIcon::Warning);
        }
        return Outcome::Done;
    }
    return RouteOneFtpFile(name);
}

QueueRouting::Outcome QueueRouting::RouteOneFtpFile(const QString& name) {
    const QString queue = run_.FtpQueueFolder;
    run_.OldFilePath = queue + name;
    const RoutingRow row = FindRoutingRow(name);
    if (row == RoutingRow::Ds2 || (row == RoutingRow::Dss && FileLength(run_.OldFilePath) == 0)) {
        Quarantine(row, name, queue);
        return Outcome::Done;
    }

    QString fileName = name;
    if (row == RoutingRow::M4a) {
        // A failed rename is passed over: the move below then takes a file
        // of the new name if the queue holds one, and otherwise finds nothing.
        fileName = M4vName(name);
        FileOps::MoveNoReplace(queue + name, queue + fileName);
        run_.OldFilePath = queue + fileName;
    }

    QString folder;
    switch (row) {
    case RoutingRow::Eu2Family:
        MakeFolder(DefaultEu2Queue());
        folder = run_.Eu2QueueFolder;
        fileName = Eu2QueueName(name);
        break;
    case RoutingRow::Dss:
        folder = run_.DssQueueFolder;
        break;
    case RoutingRow::Documents:
    case RoutingRow::FurtherDocuments:
        break; // the documents folder is chosen below
    default:
        folder = run_.ActiveSourceFolder;
        break;
    }
    run_.NewFilePath = folder + fileName;

    if (!SourceFolderExists(run_.ActiveSourceFolder)) {
        dialogs_.Ask(
            QStringLiteral("Velmora - Work Filter Path Inaccessible"),
            QStringLiteral("Can not parse downloaded files to the Available list because "
                           "the Work Filter: ") +
                view_.WorkFilterName() +
                QStringLiteral(" is not accessible.\n\n\rCheck the Work Filters setting and "
                               "then click Refresh List to try again."),
            DialogButtons::Ok, DialogIcon::Warning);
        return Outcome::Stop;
    }

    if (IsDocumentRow(row)) {
        if (!DocumentsFolder(folder)) return Outcome::Done; // stays queued
        run_.NewFilePath = folder + fileName;
    }
    // A failed move leaves the file in the queue; the pass goes on.
    MoveKeepingBothChecked(true);
    return Outcome::Done;
}

// --- MoveFtpQueueDocuments ----------------------------------------------------------

void QueueRouting::MoveFtpQueueDocuments() {
    if (run_.FerrovantEdition) return;
    QStringList names;
    if (!ListFtpQueue(names)) return;
    SecondLooks secondLooks;
    QStringList owed;
    bool stopped = false;
    for (int i = 0; i < names.size() && !stopped; ++i) {
        if (i == 0) ShowFtpLabels(true);
        stopped = MoveFtpQueueDocument(names.at(i), false, secondLooks, owed) == Outcome::Stop;
        if (run_.HaltAvailableRefresh) break;
    }
    // The files owed their second look were met before the pass ended.
    if (secondLooks.Any() && !run_.HaltAvailableRefresh) {
        secondLooks.Wait([this] { return run_.HaltAvailableRefresh; });
        for (const QString& name : std::as_const(owed)) {
            if (run_.HaltAvailableRefresh || stopped) break;
            stopped = MoveFtpQueueDocument(name, true, secondLooks, owed) == Outcome::Stop;
        }
    }
    // A file that is no document leaves the rest, labels and light, to the
    // intake sweep.
    if (stopped) return;
    ShowFtpLabels(false);
    feedback_.SetLight(IntakeLight::Ftp, LightColor::Green);
}

QueueRouting::Outcome QueueRouting::MoveFtpQueueDocument(const QString& name, bool second,
                                                         SecondLooks& secondLooks,
                                                         QStringList& owed) {
    const QString path = run_.FtpQueueFolder + name;
    qint64 secondLookAtNs = 0;
    if (FileGone(path)) return Outcome::Done;
    if (Taken(path, &secondLookAtNs)) {
        if (!second && secondLooks.Note(secondLookAtNs)) owed << name;
        return Outcome::Done;
    }
    // Anything but a document ends the pass: it is the intake sweep's to
    // route.
    if (!IsDocumentRow(FindRoutingRow(name))) return Outcome::Stop;
    run_.OldFilePath = path;
    QString folder;
    if (DocumentsFolder(folder)) {
        run_.NewFilePath = folder + name;
        MoveKeepingBothChecked(true);
    }
    return Outcome::Done;
}

} // namespace velmora
