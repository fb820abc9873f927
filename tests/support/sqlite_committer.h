#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmora::test {

// Another program (Python's sqlite3, a real child process) that commits a
// row to a database every 30 ms on one connection it keeps open, in
// rollback-journal mode, as an office's report tool with a setting of its
// own would. Its rows are numbered from `first` on. It prints each commit
// it was told was made ("ok N") and each refusal ("error N why"), and ends
// when told to stop.
class SqliteCommitter {
  public:
    explicit SqliteCommitter(const QString& database, qint64 first = 1) {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(
            {QStringLiteral("-c"),
             QStringLiteral("import select, sqlite3, sys\n"
                            "c = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)\n"
                            "c.execute('PRAGMA journal_mode=DELETE').fetchall()\n"
                            "c.execute('CREATE TABLE IF NOT EXISTS Commits (n INTEGER)')\n"
                            "print('ready', flush=True)\n"
                            "n = int(sys.argv[2]) - 1\n"
                            "while True:\n"
                            "    n += 1\n"
                            "    try:\n"
                            "        c.execute('INSERT INTO Commits VALUES (?)', (n,))\n"
                            "        print('ok', n, flush=True)\n"
                            "    except sqlite3.Error as e:\n"
                            "        print('error', n, e, flush=True)\n"
                            "    if select.select([sys.stdin], [], [], 0.03)[0]:\n"
                            "        break\n"
                            "c.close()\n"),
             database, QString::number(first)});
        process_.start();
        committing_ = process_.waitForStarted(30000) && ReadLine() == "ready";
    }
    ~SqliteCommitter() { Stop(); }
    SqliteCommitter(const SqliteCommitter&) = delete;
    SqliteCommitter& operator=(const SqliteCommitter&) = delete;

    bool IsCommitting() const { return committing_; }
    // Waits for that many more answers to commits, made or refused; false
    // when the program ended first.
    bool WaitForCommits(int count) {
        for (int i = 0; i < count;) {
            const QByteArray line = ReadLine();
            if (line.isEmpty()) return false;
            if (Take(line)) ++i;
        }
        return true;
    }
    // Tells it to stop after the commit under way and waits for its end.
    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.write("stop\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000)) process_.kill();
        process_.waitForFinished(30000);
        while (process_.canReadLine())
            Take(process_.readLine().trimmed());
        committing_ = false;
    }
    // The rows it was told were committed, and the refusals.
    const QList<qint64>& Committed() const { return committed_; }
    const QStringList& Errors() const { return errors_; }

  private:
    QByteArray ReadLine() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(30000)) return QByteArray();
        return process_.readLine().trimmed();
    }
    bool Take(const QByteArray& line) {
        if (line.startsWith("ok ")) {
            committed_ << line.mid(3).toLongLong();
            return true;
        }
        if (line.startsWith("error ")) {
            errors_ << QString::fromUtf8(line);
            return true;
        }
        return false;
    }

    QProcess process_;
    bool committing_ = false;
    QList<qint64> committed_;
    QStringList errors_;
};

} // namespace velmora::test
