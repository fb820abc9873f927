#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <functional>

namespace velmora::test {

// A program that only reads the file (a player, a virus scanner): open
// read-only until its standard input closes, with a shared lock or none.
enum class ReaderLock { None, Shared };

class ChildReader {
  public:
    explicit ChildReader(const QString& path, ReaderLock lock = ReaderLock::None) {
        proc_.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import fcntl, sys\n"
                            "f = open(sys.argv[1], 'rb')\n"
                            "if sys.argv[2] == 'shared': fcntl.lockf(f, fcntl.LOCK_SH)\n"
                            "print('open', flush=True)\n"
                            "sys.stdin.read()\n"),
             path, lock == ReaderLock::Shared ? QStringLiteral("shared") : QStringLiteral("none")});
        if (proc_.waitForStarted(10000) && proc_.waitForReadyRead(10000))
            open_ = proc_.readLine().trimmed() == "open";
    }
    ~ChildReader() {
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(10000)) proc_.kill();
        proc_.waitForFinished(1000);
    }
    bool IsOpen() const { return open_; }

  private:
    QProcess proc_;
    bool open_ = false;
};

// Where no lease answers, the open files answer from a reading that may have
// begun before a writer opened: one that has just opened and written nothing
// yet is seen a little later.
inline bool BecomesTrue(const std::function<bool()>& test) {
    QElapsedTimer timer;
    timer.start();
    while (!test()) {
        if (timer.elapsed() > 20000) return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace velmora::test
