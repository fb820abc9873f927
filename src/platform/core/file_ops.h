#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora {

enum class MoveResult {
    Ok,
    TargetExists,  // a file of that name (in any letter case) is there: nothing moved
    SourceMissing, // nothing to move
    Failed         // the move could not be made: the source is where it was
};

// The modification time a copy gets: the time it was made, or its
// source's, as a file copy on the shared folders' own system keeps it.
enum class CopyTime { Now, Source };

// Where a move that keeps both files put the arriving one.
struct MoveOutcome {
    MoveResult result = MoveResult::Failed;
    QString path; // the target or a numbered name beside it; empty unless Ok
};

// A folder's names as ListFiles gave them, brought up to date by the code
// that changed the folder since. Handed on only where no events ran after
// the listing, so that it is as true as a new listing would be; another
// workstation may change the folder either way.
struct FolderListing {
    QString folder; // ends with "/"
    QStringList names;
};

// The file-system rules of the program. Names compare without regard to
// letter case, as on the shared Windows folders the program was made for.
class FileOps {
  public:
    // Names of the ordinary files in a folder (no links, folders or dot-files)
    // that match a wildcard pattern ("*", "?") without regard to case; "*.*"
    // matches every name. Sorted without regard to case. A folder that is
    // missing or cannot be opened or read to the end gives an empty list and
    // ok = false, never a part of its names; so does one whose share holds a
    // question unanswered (FolderAnswer::Stuck), without being touched.
    static QStringList ListFiles(const QString& folder,
                                 const QString& pattern = QStringLiteral("*"), bool* ok = nullptr);
    // Hands each ordinary file's name (no links, folders or dot-files), in
    // the listing's order, to visit until it returns false. False when the
    // folder cannot be opened or its reading fails part way, or a question
    // to it is held (FolderAnswer::Stuck: the folder is not touched).
    static bool VisitFiles(const QString& folder, const std::function<bool(const char*)>& visit);
    // Whether names of ListFiles (or brought up to date as below) hold the
    // name; a search, not a walk through them.
    static bool HoldsListedName(const QStringList& names, const QString& name);
    // Brings names of ListFiles up to date with changes made to the folder
    // since: the names gone are taken out and the names added put where a
    // new listing would put them (a name already there is not added twice).
    static void ChangeListedNames(QStringList& names, const QSet<QString>& gone, QStringList added);
    // Names of the sub-folders of a folder (no links, no dot-folders), sorted;
    // none for a folder whose share holds a question unanswered
    // (FolderAnswer::Stuck), without touching it.
    static QStringList ListFolders(const QString& folder);
    static bool MatchesPattern(const QString& name, const QString& pattern);
    // True when the name ends with "." + ext in any letter case.
    static bool HasExtension(const QString& name, const QString& ext);
    static bool IsFile(const QString& path);
    // The size of a regular file (a link is none), or -1; one stat.
    static qint64 RegularFileSize(const QString& path);
    static bool IsFolder(const QString& path);
    // The name of an entry of the folder equal to the name without regard to
    // case, or an empty text when there is none.
    static QString FindCaseVariant(const QString& folder, const QString& name);
    // How many entries of the folder have names of other bytes than the
    // name's own that read as the name; -1 when the folder cannot be read.
    static int OtherNamesReadingAs(const QString& folder, const QString& name);
    // True when the path, or a name differing from it only in case, exists.
    static bool ExistsAnyCase(const QString& path);

    // Moves or renames a file; never replaces an existing file (a name
    // differing only in case counts as existing). Across file systems it
    // copies to a dot-temp file in the target folder, syncs, renames it into
    // place and deletes the source, but only when the source did not change
    // during the copy (a writer that paused); otherwise the copy goes again
    // and the move fails. A move from or into a folder whose share holds a
    // question unanswered (FolderAnswer::Stuck) fails untouched. `error`
    // takes the system's error of a move that Failed (EBUSY for a folder
    // whose question is held).
    static MoveResult MoveNoReplace(const QString& from, const QString& to, int* error = nullptr);
    // Renames a folder with everything in it; never replaces anything (a name
    // differing only in case counts as existing). Only within one file system:
    // across file systems it fails and the folder stays where it was.
    static MoveResult MoveFolderNoReplace(const QString& from, const QString& to);
    // Renames a symbolic link as itself, never what it leads to; never
    // replaces anything (a name differing only in case counts as existing).
    static MoveResult MoveLinkNoReplace(const QString& from, const QString& to);
    // The same, but replaces a file of exactly the target's name in one step;
    // a name of another spelling is another file and is not replaced
    // (TargetExists). Only for the program's own files that are meant to be
    // replaced (the settings database, program files).
    static MoveResult MoveReplacing(const QString& from, const QString& to);
    // The move of the places that replace a file of the target's name. Only a
    // file of exactly that name and the same content is replaced; any other
    // file there (other content, or a name of another spelling) stays, and
    // the arriving file takes the first free numbered name beside it, as
    // `numbered` gives it (n = 1, 2, ...). A namer that has no n-th name
    // (an empty text) ends the search: nothing is moved (TargetExists).
    using NumberedNamer = QString (*)(const QString& name, int n);
    static MoveOutcome MoveKeepingBoth(const QString& from, const QString& to,
                                       NumberedNamer numbered = &FileOps::NumberedName);
    // The same for a copy: the source stays where it is.
    static MoveOutcome CopyKeepingBoth(const QString& from, const QString& to,
                                       NumberedNamer numbered = &FileOps::NumberedName);
    // Copies a file under a dot-temp name and renames it into place; never
    // replaces an existing file.
    static MoveResult CopyNoReplace(const QString& from, const QString& to,
                                    CopyTime time = CopyTime::Now);
    // The same, but the rename replaces a file of exactly the target's name
    // in one step; a name of another spelling is another file and is not
    // replaced (TargetExists). Only where the user chose to replace it.
    static MoveResult CopyReplacing(const QString& from, const QString& to,
                                    CopyTime time = CopyTime::Now);
    // The n-th name beside a file of the same name, the number before the
    // extension: "rec.DS2" gives "rec_1.DS2", "readme" gives "readme_1". The
    // end of a long name before the number gives way (whole characters) so
    // that the name stays within 255 bytes.
    static QString NumberedName(const QString& name, int n);
    // True when both are readable files with the same bytes.
    static bool SameContent(const QString& a, const QString& b);
    // Writes a whole file through a dot-temp file and one rename. Durable
    // syncs the content before the rename; Transient leaves that to the
    // system, for a file that is rewritten many times a second and whose
    // readers need only see it whole.
    enum class Sync { Durable, Transient };
    static bool WriteFileAtomic(const QString& path, const QByteArray& data,
                                Sync sync = Sync::Durable);
    // Writes a small file that does not exist yet in place, with one write
    // (a reader sees it empty or whole). Exists when the name is taken (the
    // file stays as it is); NoFolder when its folder is missing.
    enum class NewFile { Written, Exists, NoFolder, Failed };
    static NewFile WriteNewFile(const QString& path, const QByteArray& data);
    // Flushes a file or a folder (its names) to the disk; false when it
    // cannot be opened or the flush fails.
    static bool SyncToDisk(const QString& path);
    // Deletes a file; false when it was not there or could not go.
    static bool Remove(const QString& path);
    // unlink() of a file this program has just closed: a share's client may
    // let go of it only after the close returned (smbnetfs answers "busy"
    // meanwhile), so a refusal is asked again for a moment. 0, or -1 with
    // errno.
    static int UnlinkJustClosed(const QByteArray& native);
    // Reads a whole file; no value and ok = false when it cannot be read.
    static QByteArray ReadFile(const QString& path, bool* ok = nullptr);

    // True for the names of the dot-temp files made here: "." + the target's
    // name + ".vtmp-" + six letters or digits.
    static bool IsTempName(const QString& name);
    // Deletes the dot-temp files of a folder that a killed move, copy or
    // write left behind: those last changed before the time given that no
    // process holds (a temp is locked while it is written). Returns how many
    // went.
    static int RemoveStaleTemps(const QString& folder, const QDateTime& changedBefore);
    // The same for the files whose names `isOurs` accepts.
    static int RemoveStaleFiles(const QString& folder, const QDateTime& changedBefore,
                                const std::function<bool(const QString&)>& isOurs);
};

// The dot-temp files this program makes (moves across file systems, whole
// writes) are noted in a journal of the run's own, from Keep on: a run
// killed while it wrote one leaves it in a shared folder, where another
// workstation's clean-up may take it only once it is an hour old (it may be
// a copy under way), and the next start of this program knows it as its
// own. One line a temp, its path, and one more as it goes (renamed into
// place or deleted): the journal carries only the temps a kill left, however
// long the program has run. A name of six random letters no other
// workstation picks.
class OwnTemps {
  public:
    // Takes the journal at `path` for this run (the program folder's, under
    // the one-instance lock): the temps a former run noted there wait for
    // SweepLeftovers, and are noted again until it has removed them (or
    // found them gone).
    static void Keep(const QString& path);
    // Deletes the former run's temps still there that no process holds a
    // lock on (that run is over; nobody else writes a temp of its name).
    // A temp whose folder `mayOpen` refuses (a share that does not answer)
    // stays noted for the next start. Returns how many went.
    static int SweepLeftovers(const std::function<bool(const QString& folder)>& mayOpen);
    // A temp of a name IsTempName knows, made (noted before it is made) or
    // removed by other means than FileOps' moves and writes (the share
    // clock's stamp), given as its path's bytes.
    static void NoteMade(const QByteArray& native);
    static void NoteGone(const QByteArray& native);
};

// The clean-up of RemoveStaleFiles over several folders, a bounded number of
// folder entries at a time, so that the interface runs between the steps
// however many files the folders hold. A folder that cannot be read, or does
// not answer, is passed over.
class StaleFileSweep {
  public:
    StaleFileSweep(QStringList folders, const QDateTime& changedBefore,
                   std::function<bool(const QString&)> isOurs = FileOps::IsTempName);
    ~StaleFileSweep();
    StaleFileSweep(const StaleFileSweep&) = delete;
    StaleFileSweep& operator=(const StaleFileSweep&) = delete;

    // Reads at most `entries` entries of the folders, deleting the stale
    // files among them; false once every folder has been read to its end.
    bool Step(int entries);
    int Removed() const { return removed_; }
    // Asked before each folder is opened; a folder it refuses is passed
    // over (one on a share that does not answer). A folder a held question
    // left stuck is passed over in any case.
    void SetMayOpen(std::function<bool(const QString& folder)> mayOpen) {
        mayOpen_ = std::move(mayOpen);
    }

  private:
    QStringList folders_;
    qint64 changedBeforeMs_;
    std::function<bool(const QString&)> isOurs_;
    std::function<bool(const QString&)> mayOpen_;
    qsizetype next_ = 0;  // the folder to open next
    QString folder_;      // the folder being read
    void* dir_ = nullptr; // its open listing (a DIR)
    int removed_ = 0;
};

} // namespace velmora
