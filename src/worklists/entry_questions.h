#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace velmora {

// What a list build asks of one listed entry of its folder: its status (its
// size), and for an entry it may list the in-use test and its length file.
struct EntryAnswers {
    qint64 size = -1; // the regular file's size; -1: gone, or not a plain file
    // Whether the in-use test and the length file were asked.
    bool asked = false;
    bool inUse = false;
    // The length file's figure; 0: none, unreadable, or not asked (in use).
    double storedLengthMs = 0;
};

// The per-file questions of a list build, asked on threads of their own a
// few hundred entries ahead of the walk, which takes the answers in the
// listing's order while the rows stay on the interface thread. Only the
// names the walk may list (by what their names say, against the filter as it
// stood when the walk began) are tested for use; a name the walk renamed, or
// that the filter admits only since, is the walk's to ask in its turn. An answer
// counts only if its question began after the walk last let the interface
// run (InterfaceRan), as it would asked in its turn.
class EntryQuestions {
  public:
    // How far the questions run ahead of the walk.
    static constexpr qsizetype kAhead = 256;
    // The questions' threads: a question costs more than the walk's own
    // work on an entry, most of it the system's, whose calls scale poorly
    // between the threads of one process: a few, one core left to the
    // interface, and one for each kPerThread entries (a thread costs more to
    // start than a few hundred questions).
    static constexpr unsigned kMostThreads = 3;
    static constexpr qsizetype kPerThread = 2000;

    struct Rules {
        QString folder;       // ends with "/"
        QString sourceFolder; // whose AuxFileData holds the length files
        QString fileInUseTestMode;
        // An empty file is deleted unasked.
        bool dropsEmptyFiles = true;
        // Whether the walk may list the entry, by its name alone; asked on
        // the questions' thread, so it reads nothing else that may change.
        std::function<bool(const QString& name)> mayList;
    };

    // Starts asking at once.
    EntryQuestions(const QStringList& entries, Rules rules);
    // Stops the questions and waits, the interface running, for the one
    // asked at the time.
    ~EntryQuestions();
    EntryQuestions(const EntryQuestions&) = delete;
    EntryQuestions& operator=(const EntryQuestions&) = delete;

    // The answers for entry `index` of the listing (from 0); entries are
    // taken in order. Waits for them, the interface running, when the
    // questions have not got that far.
    EntryAnswers Answers(qsizetype index);
    // The interface has run (the walk's own turn of it): whatever it did
    // may have changed the folder, so the answers of the entries from
    // `next` on are asked again.
    void InterfaceRan(qsizetype next);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> threads_;
    // The answered count the walk last saw: answers before it hold until
    // the walk asks again, and are taken without meeting the questions.
    qsizetype answeredSeen_ = 0;
};

} // namespace velmora
