#pragma once

#include <QString>

#include <sys/stat.h>

namespace velmora {

// Holds a settings database against other programs while a copy of it is
// made and then takes its name. Writers in rollback-journal mode are kept
// out from the start: the hold keeps a read lock (of its own open file, so
// that no close elsewhere in this program ends it) on the byte a SQLite
// writer must lock before it writes, and their commits wait until the hold
// ends. The replacement goes ahead only while no other program has the file
// open (a program that has it open keeps its file, and its next commit is
// not refused) and the file is the one, unchanged, that the hold began on
// (a writer in WAL mode that came and went in between), and while no journal
// or write-ahead log with content lies beside it: whatever took its name
// would meet them.
class DatabaseHold {
  public:
    enum class State {
        Held,          // writers are kept out, and nobody else had the file open
        BeingWritten,  // a writer holds its lock now
        OpenElsewhere, // another program has the file open
        CannotHold     // the file cannot be opened
    };
    enum class Replaced {
        Yes,
        OpenElsewhere, // another program has the file open
        Changed,       // the file changed since the hold began
        Journal,       // a journal or write-ahead log with content lies beside it
        Failed         // not held, or the rename failed
    };

    explicit DatabaseHold(const QString& path);
    ~DatabaseHold();
    DatabaseHold(const DatabaseHold&) = delete;
    DatabaseHold& operator=(const DatabaseHold&) = delete;

    State Taken() const { return state_; }
    bool IsHeld() const { return state_ == State::Held; }

    // Renames `replacement` over the held file if nobody else has it open,
    // it has not changed since the hold began and no journal with content
    // lies beside it; no other program can open the file between those tests
    // and the rename. The old file stays where it is unless Yes.
    Replaced ReplaceWith(const QString& replacement);
    // Journal: the side file found.
    QString JournalFound() const { return journal_; }

  private:
    // Whether another process has the file open; a lease taken meanwhile
    // stays on fd_ when `keepLease`.
    bool OpenElsewhere(bool keepLease);

    QString path_;
    int fd_ = -1;
    struct stat st_ {};
    State state_ = State::CannotHold;
    QString journal_;
};

} // namespace velmora
