#pragma once

#include <QProcess>
#include <QString>

namespace velmora::test {

// Another program (Python's sqlite3, a real child process) holding a database
// open in WAL mode, as an office's report tool or a second copy of an editor
// would: it turns the file to WAL mode, reads it once and keeps the
// connection until the object goes. Its write-ahead log is then empty. When
// it ends, SQLite removes the log and its "-shm" itself.
class WalHolder {
  public:
    explicit WalHolder(const QString& database) {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(
            {QStringLiteral("-c"),
             QStringLiteral("import sqlite3, sys\n"
                            "c = sqlite3.connect(sys.argv[1])\n"
                            "c.execute('PRAGMA journal_mode=WAL').fetchall()\n"
                            "c.execute('SELECT COUNT(*) FROM sqlite_master').fetchall()\n"
                            "print('ready', flush=True)\n"
                            "sys.stdin.read()\n"
                            "c.close()\n"),
             database});
        process_.start();
        holding_ = process_.waitForStarted(30000) && process_.waitForReadyRead(30000) &&
                   process_.readLine().trimmed() == "ready";
    }
    ~WalHolder() { Release(); }
    WalHolder(const WalHolder&) = delete;
    WalHolder& operator=(const WalHolder&) = delete;

    bool IsHolding() const { return holding_; }
    qint64 Pid() const { return process_.processId(); }
    // Closes the connection and waits for the program to end.
    void Release() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000)) process_.kill();
        process_.waitForFinished(30000);
        holding_ = false;
    }

  private:
    QProcess process_;
    bool holding_ = false;
};

// Another program (Python's sqlite3, a real child process) that commits one
// statement to a database already in WAL mode and is killed before it closes
// the file, as a tool stopped by its user or by the system would be: its
// commit stays in the write-ahead log beside the file, which nothing holds
// open afterwards. True when the commit was made.
inline bool CommitInWalModeAndDie(const QString& database, const QString& statement) {
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/python3"));
    process.setArguments(
        {QStringLiteral("-c"),
         QStringLiteral("import os, signal, sqlite3, sys\n"
                        "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                        "if c.execute('PRAGMA journal_mode').fetchone()[0] == 'wal':\n"
                        "    c.execute(sys.argv[2])\n"
                        "    print('committed', flush=True)\n"
                        "os.kill(os.getpid(), signal.SIGKILL)\n"),
         database, statement});
    process.start();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(30000);
        return false;
    }
    return process.exitStatus() == QProcess::CrashExit &&
           process.readAllStandardOutput().trimmed() == "committed";
}

} // namespace velmora::test
