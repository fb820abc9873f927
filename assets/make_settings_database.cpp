// Makes the shipped settings database from the readable SQL under assets/sql:
//   velmora_make_settings_database <output file> <sql file>...
// The files run in the order given, into a new database written under a
// temporary name and renamed into place when every statement succeeded.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace {

// Splits a script into statements at ";" outside quotes and comments; a
// CREATE TRIGGER statement ends only at the ";" after its END.
QStringList SplitStatements(const QString& script) {
    QStringList statements;
    QString current;
    const int n = script.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = script[i];
        // A line comment is dropped up to its newline, which the loop's own step then skips; the
        // newline added here keeps the words on either side apart, so "a--x", newline, "b" becomes
        // "a", newline, "b".
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            while (i < n && script[i] != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            current += c;
            // Quoted text is copied whole, so a ";" or "--" inside it is plain text. A doubled
            // quote stands for one quote and does not close the text: 'it''s; ok' stays in one
            // piece.
            for (++i; i < n; ++i) {
                current += script[i];
                if (script[i] == c) {
                    if (i + 1 < n && script[i + 1] == c) {
                        current += script[++i];
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            const QString text = current.simplified();
            // Tested on the simplified text, so line breaks or extra blanks between the two words
            // do not hide a trigger. In "CREATE TRIGGER t ... BEGIN DELETE FROM a; END;" the text
            // at the first ";" ends with "a", so the ";" is kept and reading goes on; at the
            // second it ends with "END" and the statement is complete.
            const bool trigger =
                text.startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive);
            if (trigger && !text.endsWith(QLatin1String("END"), Qt::CaseInsensitive)) {
                current += c;
                continue;
            }
            if (!text.isEmpty()) statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last statement of a script may lack its ";".
    if (!current.simplified().isEmpty()) statements << current.trimmed();
    return statements;
}

int Fail(const QString& text) {
    std::fprintf(stderr, "make_settings_database: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) return Fail(QStringLiteral("usage: <output> <sql file>..."));
    const QString output = QFileInfo(args[1]).absoluteFilePath();
    QDir().mkpath(QFileInfo(output).absolutePath());
    const QString temp = output + QStringLiteral(".tmp");
    // A file left by an interrupted run would be opened as it stands, and its tables would clash
    // with the scripts' own.
    QFile::remove(temp);

    int result = 0;
    {
        // The inner block destroys the connection object and its queries before removeDatabase,
        // which needs the connection to be out of use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(temp);
        if (!db.open()) return Fail(db.lastError().text());
        for (int a = 2; a < args.size() && result == 0; ++a) {
            QFile file(args[a]);
            if (!file.open(QIODevice::ReadOnly)) {
                result = Fail(QStringLiteral("cannot read %1").arg(args[a]));
                break;
            }
            const QString script = QString::fromUtf8(file.readAll());
            db.transaction();
            for (const QString& statement : SplitStatements(script)) {
                // Qt's SQLite driver executes one statement per call, hence the splitting.
                QSqlQuery query(db);
                if (!query.exec(statement)) {
                    result = Fail(QStringLiteral("%1: %2\n%3")
                                      .arg(args[a], query.lastError().text(), statement.left(200)));
                    break;
                }
            }
            if (result == 0 && !db.commit()) result = Fail(db.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    if (result != 0) {
        QFile::remove(temp);
        return result;
    }
    // QFile::rename does not replace an existing file, so the old database has to go first.
    QFile::remove(output);
    if (!QFile::rename(temp, output)) return Fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
