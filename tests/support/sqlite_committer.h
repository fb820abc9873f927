#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmora::test {

// Another program (Python's sqlite3, a real child process) that commits to a
// database every 30 ms on one connection it keeps open, in rollback-journal
// mode, as an office's report tool with a setting of its own would: a row of
// its own table "Commits" each time. Its commits are numbered from `first`
// on. It prints each commit it was told was made ("ok N") and each refusal
// ("error N why"), and ends when told to stop.
class SqliteCommitter {
  public:
    struct Way {
        int everyMs = 30;
        // A connection of its own for each commit, closed after it, rather
        // than one kept open.
        bool connectionPerCommit = false;
        // The statement of each commit, with its number as parameter 1; the
        // table "Commits" is made for the default one.
        QString statement = QStringLiteral("INSERT INTO Commits VALUES (?1)");
    };
    explicit SqliteCommitter(const QString& database, qint64 first = 1)
        : SqliteCommitter(database, first, Way()) {}
    SqliteCommitter(const QString& database, qint64 first, const Way& way) {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(
            {QStringLiteral("-c"),
             QStringLiteral("import select, sqlite3, sys\n"
                            "db, n, every, fresh, sql = sys.argv[1], int(sys.argv[2]) - 1, "
                            "float(sys.argv[3]) / 1000, sys.argv[4] == '1', sys.argv[5]\n"
                            "def connect():\n"
                            "    return sqlite3.connect(db, timeout=30, isolation_level=None)\n"
                            "c = connect()\n"
                            "c.execute('PRAGMA journal_mode=DELETE').fetchall()\n"
                            "if 'Commits' in sql:\n"
                            "    c.execute('CREATE TABLE IF NOT EXISTS Commits (n INTEGER)')\n"
                            "if fresh:\n"
                            "    c.close()\n"
                            "print('ready', flush=True)\n"
                            "while True:\n"
                            "    n += 1\n"
                            "    try:\n"
                            "        if fresh:\n"
                            "            c = connect()\n"
                            "        c.execute(sql, (n,))\n"
                            "        print('ok', n, flush=True)\n"
                            "    except sqlite3.Error as e:\n"
                            "        print('error', n, e, flush=True)\n"
                            "    finally:\n"
                            "        if fresh:\n"
                            "            c.close()\n"
                            "    if select.select([sys.stdin], [], [], every)[0]:\n"
                            "        break\n"
                            "if not fresh:\n"
                            "    c.close()\n"),
             database, QString::number(first), QString::number(way.everyMs),
             way.connectionPerCommit ? QStringLiteral("1") : QStringLiteral("0"), way.statement});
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
    // Takes the answers it has given so far, so that WaitForCommits counts
    // only later ones.
    void TakeAnswersSoFar() {
        process_.waitForReadyRead(0);
        while (process_.canReadLine())
            Take(process_.readLine().trimmed());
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
