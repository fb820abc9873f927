#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace velmora::test {

// A temporary drive root: VELMORA_DRIVE points at it for the fixture's life.
class TempDrive {
  public:
    TempDrive();
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    QString Root() const { return dir_.path(); }
    // <root>/<relative>
    QString Path(const QString& relative) const;
    // <root>/Kelmor/Velmora, created.
    QString ProgramFolder() const;

  private:
    QTemporaryDir dir_;
    QByteArray oldDrive_;
    bool hadDrive_ = false;
};

// Writes a file (creating its folders) and dates it 1 minute back, so that
// the in-use test does not take it for a file still being written. Its change
// time, which the age rule reads too, cannot be set back: the program's first
// open of the file waits until that is old enough (AwaitSettledWhenOpened).
void WriteOldFile(const QString& path, const QByteArray& data = QByteArray("x"));
// Sets a file's modification time the given seconds into the past; the same
// wait at the program's first open where the age stands for a settled file
// (NoteDated).
void MakeOld(const QString& path, int secondsAgo = 60);
// Sets a file's modification time the given milliseconds into the past; a
// negative age dates it into the future (a server clock running ahead). The
// same wait at the program's first open where the age stands for a settled
// file (NoteDated).
void DateFile(const QString& path, qint64 ageMs);
QByteArray ReadAll(const QString& path);
bool Exists(const QString& path);
// Bytes that repeat only over long stretches, so a copy cut short, shifted
// or mixed up with another shows.
QByteArray Pattern(qint64 size);

// A child process that holds a file open with a read lock, as another
// workstation would, until Release() or destruction.
class ChildHold {
  public:
    explicit ChildHold(const QString& path);
    ~ChildHold();
    bool IsHeld() const { return held_; }
    void Release();
    // Ends the child at once (kill -9), as a workstation killed while it
    // held the file: nothing lets go of the hold but its end.
    void Kill();

  private:
    std::unique_ptr<QProcess> proc_;
    bool held_ = false;
};

// How a writer opens its file: write-only, or for reading too (as a WAV
// writer that patches its header does).
enum class WriterOpens { WriteOnly, ReadWrite };

// A child process that writes a file and keeps it open, stamping it after
// each write the given milliseconds into the future, as a file server whose
// clock runs ahead stamps a file that a recorder dock is writing.
class ChildWriter {
  public:
    ChildWriter(const QString& path, qint64 aheadMs, WriterOpens opens = WriterOpens::WriteOnly);
    ~ChildWriter();
    bool IsOpen() const { return open_; }
    // Appends the bytes; true once the child has written them.
    bool Write(const QByteArray& data);
    // Closes the file; true when the child closed it cleanly.
    bool Close();

  private:
    std::unique_ptr<QProcess> proc_;
    bool open_ = false;
};

} // namespace velmora::test
