#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// "Velmora.ending" in the program folder: the note of a run whose windows
// have closed and that still ends, as work it left on a share ends first. It
// keeps the program folder (the single-instance lock) meanwhile; a start then
// reads the note to tell why it does not start.
QString EndingNotePath(const QString& programFolder);

// This process's note, written when made (the folders it waits for, none
// where it only ends) and removed when it goes. Made while the lock is held,
// and gone before the lock is let go.
class EndingNote {
  public:
    EndingNote(const QString& programFolder, const QStringList& waitingFor);
    ~EndingNote();
    EndingNote(const EndingNote&) = delete;
    EndingNote& operator=(const EndingNote&) = delete;

  private:
    QString path_;
    bool written_ = false;
};

// The run of this program that is ending, as its note tells: the folders it
// waits for. None where there is no note, or where its process has gone (a
// note a killed run left); a number since given to another process does not
// count, as the process's start time tells.
std::optional<QStringList> EndingRunWaitsFor(const QString& programFolder);

} // namespace velmora
