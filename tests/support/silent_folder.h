#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace velmora::test {

// A folder on a share that stopped answering, as a FUSE mount whose daemon
// was stopped or an NFS server gone away holds its callers: every listing of
// it, and every status read or open of a path in it, waits until Answer().
// The interface thread is never held: a call it makes into the folder (each
// one a frozen window in the program) is counted and fails at once (EIO),
// so that the test fails instead of hanging; nor is any call held longer
// than 15 s. Sets the listing and the
// file-system faults, and the mount table's text (each folder a share's
// mount point), for its life.
// Counts the ticks of a timer of the interface thread (20 ms unless said):
// ticks while a step waits on a silent folder show that the interface ran.
class InterfaceTicks {
  public:
    explicit InterfaceTicks(int intervalMs = 20) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks; });
        timer_.start(intervalMs);
    }
    InterfaceTicks(const InterfaceTicks&) = delete;
    InterfaceTicks& operator=(const InterfaceTicks&) = delete;
    int ticks = 0;

  private:
    QTimer timer_;
};

class SilentFolder {
  public:
    explicit SilentFolder(const QString& folder) : SilentFolder(QStringList{folder}) {}
    // Several folders of the same dead share.
    explicit SilentFolder(const QStringList& folders);
    // Answers, waits for the program's held questions to return, and takes
    // the faults away.
    ~SilentFolder();
    SilentFolder(const SilentFolder&) = delete;
    SilentFolder& operator=(const SilentFolder&) = delete;

    // The share is back: held calls go on, later ones are not held.
    void Answer();
    // Calls held so far (by threads other than the interface's).
    int Held() const;
    // Calls the interface thread made into the folder.
    int OnInterfaceThread() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace velmora::test
