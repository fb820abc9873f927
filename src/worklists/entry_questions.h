#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/file_in_use.h"

namespace velmora {

class FolderWork;

// What a list build asks of one listed entry of its folder: its status (its
// size), and for an entry it may list the in-use test and its length file.
struct EntryAnswers {
    qint64 size = -1; // the regular file's size; -1: gone, or not a plain file
    // Whether the in-use test and the length file were asked.
    bool asked = false;
    bool inUse = false;
    // The length file's figure; 0: none, unreadable, or not asked (in use).
    double storedLengthMs = 0;
    // What the in-use test saw, and whether its "free" lasts while the file
    // stays so (LookIfFileInUse).
    bool lasting = false;
    FileWitness seen;
    // In use only until its second look (InUseLook's).
    qint64 secondLookAtNs = 0;
    // Taken for a cause of the file system's own (InUseLook's).
    InUseRefused refused;
};

// The per-file questions of a list build, asked on threads of their own
// ahead of the walk, which takes the answers in the listing's order while
// the rows stay on the interface thread. Only the names the walk may list
// (by what their names say, against the filter as it stood when the walk
// began) are tested for use; a name the walk renamed, or that the filter
// admits only since, is the walk's to ask in its turn.
//
// An answer holds for as long as what it answers cannot have changed unseen:
// one asked before the walk last let the interface run (InterfaceRan) is
// taken only once the file shows itself unchanged (the same file, size and
// times; a "free" only where the age rule cannot have turned since) and
// held and written by nobody now; else the walk asks it again. The walk
// asks the first entries itself, and all of them where the threads do not
// take the entries faster than it did alone (a small folder, a share that
// answers one call at a time).
class EntryQuestions {
  public:
    // The most the questions run ahead of the walk (a quarter of it where
    // questions are quick).
    static constexpr qsizetype kAhead = 256;
    // The questions' threads: a question costs more than the walk's own
    // work on an entry, most of it the system's, whose calls scale poorly
    // between the threads of one process: a few, one core left to the
    // interface, and one for each kPerThread entries (a thread costs more to
    // start than a few hundred questions). Where a question waits on a
    // share (kSlowQuestionNs), the threads wait rather than work: up to
    // kMostShareThreads.
    static constexpr unsigned kMostThreads = 3;
    static constexpr unsigned kMostShareThreads = 6;
    static constexpr qsizetype kPerThread = 2000;
    static constexpr qint64 kSlowQuestionNs = 300000;
    // The walk asks this many entries itself first, and a folder of no more
    // than kFewestForThreads entries all: the pace the threads must beat.
    static constexpr qsizetype kAskedAlone = 8;
    static constexpr qsizetype kFewestForThreads = 48;
    // The threads are weighed once the walk has taken this many entries
    // with them; they stay only if the walk went faster than alone.
    static constexpr qsizetype kWeighedOver = 128;

    struct Rules {
        QString folder;       // ends with "/"
        QString sourceFolder; // whose AuxFileData holds the length files
        QString fileInUseTestMode;
        // An empty file is deleted unasked.
        bool dropsEmptyFiles = true;
        // Whether the walk may list the entry, by its name alone; asked on
        // the questions' thread, so it reads nothing else that may change.
        std::function<bool(const QString& name)> mayList;
        // Where the walk's own questions run (the folder's work: off the
        // interface thread on a share); null: where the walk runs.
        const FolderWork* work = nullptr;
    };

    // What the walk knows of how the questions went: for tests and benches.
    struct Counts {
        qsizetype askedByWalk = 0;
        qsizetype askedAgain = 0; // answers of an earlier turn found changed
        qsizetype keptFromEarlier = 0;
        unsigned threads = 0;
        bool threadsStopped = false;
    };

    EntryQuestions(const QStringList& entries, Rules rules);
    // Stops the questions and waits, the interface running, for the one
    // asked at the time; a halted walk leaves them to end on their own, the
    // folder counting as not answering until they have.
    ~EntryQuestions();
    EntryQuestions(const EntryQuestions&) = delete;
    EntryQuestions& operator=(const EntryQuestions&) = delete;

    // The answers for entry `index` of the listing (from 0), as they hold
    // now; entries are taken in order. Waits for them, the interface
    // running, when a question of that entry is under way. None where the
    // walk's halt ended a wait first (a share that does not answer): the
    // question is left to end on its own.
    std::optional<EntryAnswers> Answers(qsizetype index);
    // The interface has run (the walk's own turn of it): whatever it did
    // may have changed the folder; the walk is at entry `next`.
    void InterfaceRan(qsizetype next);
    // The walk's own in-use test of a file (a name it gave, or one the
    // filter admits only since), never at once with a question of it; none
    // as Answers gives none.
    std::optional<InUseLook> TestInUse(const QString& path, const QString& fileInUseTestMode);
    // The in-use mode the questions were asked with.
    const QString& TestMode() const;
    Counts Counted() const;
    // For tests: whether the threads have answered entry `index`.
    bool AnsweredAhead(qsizetype index) const;

  private:
    struct Shared;
    // A question of the walk's own, where the folder's work runs it; it
    // owns what it touches.
    template <typename F> auto Here(F question) const -> std::optional<decltype(question())>;
    // The same of one path, never at once with another question of it.
    template <typename F>
    auto Alone(const QString& path, F question) -> std::optional<decltype(question())>;
    std::optional<EntryAnswers> AskHere(qsizetype index);
    void StartThreads(qsizetype from);
    void StopThreads();
    void Weigh(qsizetype index);

    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> threads_;
    Counts counts_;
    // The walk's pace alone, and since the threads began.
    qint64 aloneFromNs_ = 0;
    qint64 alonePerEntryNs_ = 0;
    qint64 threadsFromNs_ = 0;
    qsizetype threadsFrom_ = -1;
    bool weighed_ = false;
};

} // namespace velmora
