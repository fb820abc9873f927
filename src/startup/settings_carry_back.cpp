/*
 * Carries the settings a user changed since a database was put in place over into a restored
 * database, by a three-way comparison. The placed file is the baseline, the present file shows
 * what changed since, and the restored file receives the differences. Tables are read whole,
 * compared row by row as typed text keys, and turned into changes that are then looked up and
 * written in the restored file. The writing runs in one transaction, so a table that cannot be
 * read or a failed commit leaves the restored file as it was. A change that does not fit is
 * described in the result while the rest go on.
 */
#include "startup/settings_carry_back.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

#include <optional>
#include <utility>

namespace velmora {

namespace {

using Row = QHash<QString, QVariant>;

// A Row is a hash and has no order of its own, so the column order is kept beside the rows.
struct Table {
    QStringList columns; // in the table's order
    QList<Row> rows;
};

// Table and column names cannot be bound as parameters, so they are put into the SQL as quoted
// identifiers with inner quotes doubled: a"b becomes "a""b".
QString Quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A value as one text that tells its type too: "1" is not 1.
QString ValueKey(const QVariant& v) {
    // Null has a key without a colon, so it cannot equal the text "N", whose key is "T:N". Blobs
    // are written as hex because their bytes need not be valid text.
    if (!v.isValid() || v.isNull()) return QStringLiteral("N");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("B:") + QString::fromLatin1(v.toByteArray().toHex());
    if (v.typeId() == QMetaType::QString) return QStringLiteral("T:") + v.toString();
    return QStringLiteral("V:") + v.toString();
}

// A column the row lacks reads as an invalid value and gives the same key as a stored NULL. This
// lets rows be compared across tables whose columns differ.
QString RowKey(const Row& row, const QStringList& columns) {
    QString key;
    for (const QString& c : columns)
        key += c + QLatin1Char('=') + ValueKey(row.value(c)) + QLatin1Char('\x1f');
    return key;
}

// Whether two values are the same setting: the same as stored, or the same
// text where a column's affinity stored a default given as text as a number.
bool SameValue(const QVariant& a, const QVariant& b) {
    // For a default given as '5' and a stored number 5 the keys are "T:5" and "V:5", but both read
    // "5", so they count as the same.
    if (ValueKey(a) == ValueKey(b)) return true;
    return !a.isNull() && !b.isNull() && a.isValid() && b.isValid() && a.toString() == b.toString();
}

QString ValueText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("empty");
    QString text = v.typeId() == QMetaType::QByteArray ? QStringLiteral("(data)") : v.toString();
    // Keeps messages short: a text of 41 characters becomes its first 37 and three dots, 40 in
    // total, before quotes are added.
    if (text.size() > 40) text = text.left(37) + QStringLiteral("...");
    return v.typeId() == QMetaType::QString ? QLatin1Char('\'') + text + QLatin1Char('\'') : text;
}

// A connection of its own for one file, closed with the object.
class Connection {
  public:
    // The random name keeps the three connections of one run apart, since Qt holds connections in
    // a registry by name and adding a used name replaces the old one.
    Connection(const QString& path, bool readOnly)
        : name_(QStringLiteral("velmora-carry-") + QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        // Read-only also keeps SQLite from making an empty database where the file is missing.
        if (readOnly) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        open_ = db.open();
    }
    ~Connection() {
        {
            // The inner block ends this handle's life before removeDatabase runs; Qt warns and
            // leaves queries unusable when a connection is removed while a handle to it is still
            // alive.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool IsOpen() const { return open_; }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }

    // No value means the query failed; an empty list means a database without tables. The caller
    // treats the first as a problem and the second as normal.
    std::optional<QStringList> Tables() const {
        QSqlQuery q(Db());
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                   "name NOT LIKE 'sqlite_%' ORDER BY name")))
            return std::nullopt;
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    std::optional<Table> Read(const QString& table) const {
        QSqlQuery q(Db());
        if (!q.exec(QStringLiteral("SELECT * FROM ") + Quoted(table))) return std::nullopt;
        Table t;
        // The columns come from the result's record and not from a row, so a table without rows
        // still reports them.
        const QSqlRecord fields = q.record();
        for (int i = 0; i < fields.count(); ++i)
            t.columns << fields.fieldName(i);
        while (q.next()) {
            Row row;
            for (int i = 0; i < t.columns.size(); ++i)
                row.insert(t.columns[i], q.value(i));
            t.rows << row;
        }
        // next() returns false both at the end and on an error, so the error is asked for here;
        // otherwise a half-read table would look as if its last rows had been removed.
        if (q.lastError().isValid()) return std::nullopt;
        return t;
    }
    // Each column's default as the table gives it, evaluated; a column
    // without one defaults to empty (NULL).
    QHash<QString, QVariant> Defaults(const QString& table) const {
        QHash<QString, QVariant> defaults;
        QSqlQuery info(Db());
        if (!info.exec(QStringLiteral("PRAGMA table_info(") + Quoted(table) + QLatin1Char(')')))
            return defaults;
        while (info.next()) {
            const QString column = info.value(1).toString();
            // Field 4 of table_info is the default as SQL text, such as 'abc' with its quotes or a
            // number, and so has to be run through a SELECT to become a value.
            const QVariant expression = info.value(4);
            QVariant value;
            if (!expression.isNull()) {
                QSqlQuery evaluate(Db());
                // An expression the table's own schema holds; one that
                // cannot be evaluated here leaves no default to match.
                if (!evaluate.exec(QStringLiteral("SELECT ") + expression.toString()) ||
                    !evaluate.next())
                    continue;
                value = evaluate.value(0);
            }
            defaults.insert(column, value);
        }
        return defaults;
    }
    // The columns that hold a value once at most: the single-column unique
    // indexes of the table.
    QStringList UniqueColumns(const QString& table) const {
        // A failed query leaves its columns out instead of reporting an error; rows are then
        // paired or looked up with fewer columns to go by.
        QStringList unique;
        QSqlQuery list(Db());
        if (!list.exec(QStringLiteral("PRAGMA index_list(") + Quoted(table) + QLatin1Char(')')))
            return unique;
        QStringList indexes;
        while (list.next())
            if (list.value(2).toInt() == 1) indexes << list.value(1).toString();
        for (const QString& index : indexes) {
            QSqlQuery info(Db());
            if (!info.exec(QStringLiteral("PRAGMA index_info(") + Quoted(index) + QLatin1Char(')')))
                continue;
            QStringList columns;
            while (info.next())
                columns << info.value(2).toString();
            // An index over several columns does not make one column unique, and an index on an
            // expression gives no column name; both are left out.
            if (columns.size() == 1 && !columns[0].isEmpty()) unique << columns[0];
        }
        // In the table's own order, so that a change is named alike each time.
        QStringList ordered;
        const std::optional<Table> shape = Read(table);
        for (const QString& c : shape ? shape->columns : QStringList())
            if (unique.contains(c)) ordered << c;
        return ordered;
    }

  private:
    QString name_;
    bool open_ = false;
};

// One change of one table to carry.
struct Change {
    enum class Kind { Added, Changed, Removed } kind;
    Row before;  // Changed, Removed
    Row after;   // Added, Changed
    QString key; // the unique column a Changed row was matched by; empty: the table's one row
};

QString Describe(const QString& table, const Change& c, const QStringList& unique,
                 const QStringList& columns) {
    // A removed row exists only in the baseline, so its values are shown from there; the other
    // kinds show the present values.
    const Row& row = c.kind == Change::Kind::Removed ? c.before : c.after;
    QStringList shown;
    for (const QString& col : unique)
        if (!row.value(col).isNull()) shown << col + QLatin1Char(' ') + ValueText(row.value(col));
    for (int i = 0; shown.isEmpty() && i < columns.size() && i < 3; ++i)
        shown << columns[i] + QLatin1Char(' ') + ValueText(row.value(columns[i]));
    const QString what = c.kind == Change::Kind::Added     ? QStringLiteral("a row added")
                         : c.kind == Change::Kind::Changed ? QStringLiteral("a row changed")
                                                           : QStringLiteral("a row removed");
    return QStringLiteral("%1: %2 (%3)").arg(table, what, shown.join(QStringLiteral(", ")));
}

// The changes from `placed` to `now` of one table, paired where a row
// removed and a row added are one row changed.
QList<Change> ChangesOf(const Table& placed, const Table& now, const QStringList& unique) {
    // Both sides are keyed over the union of their columns, so a column that one side lacks and
    // the other holds as NULL makes no difference.
    QStringList columns = now.columns;
    for (const QString& c : placed.columns)
        if (!columns.contains(c)) columns << c;
    // Holds a list per key because a table may repeat a row: three equal rows before and two now
    // leave exactly one removed.
    QHash<QString, QList<Row>> before;
    for (const Row& r : placed.rows)
        before[RowKey(r, columns)] << r;
    QList<Row> added;
    for (const Row& r : now.rows) {
        auto same = before.find(RowKey(r, columns));
        if (same != before.end() && !same->isEmpty())
            same->removeLast();
        else
            added << r;
    }
    QList<Row> removed;
    for (const QList<Row>& left : std::as_const(before))
        removed << left;

    QList<Change> changes;
    const bool oneRow = placed.rows.size() == 1 && now.rows.size() == 1;
    for (const Row& r : removed) {
        int match = -1;
        QString key;
        for (const QString& k : unique) {
            // NULL identifies no row, as a unique index in SQLite allows several of them, so the
            // next unique column is tried.
            if (r.value(k).isNull()) continue;
            for (int i = 0; i < added.size() && match < 0; ++i)
                if (ValueKey(added[i].value(k)) == ValueKey(r.value(k))) match = i;
            if (match >= 0) {
                key = k;
                break;
            }
        }
        // A table with one row on both sides is taken as the same row edited, even when no unique
        // column matches; the key stays empty to tell the writer so.
        if (match < 0 && oneRow && added.size() == 1) match = 0;
        if (match < 0) {
            changes << Change{Change::Kind::Removed, r, Row(), QString()};
            continue;
        }
        // takeAt removes the partner from the added rows, so it cannot be paired twice or reported
        // again as an addition.
        changes << Change{Change::Kind::Changed, r, added.takeAt(match), key};
    }
    for (const Row& a : std::as_const(added))
        changes << Change{Change::Kind::Added, Row(), a, QString()};
    return changes;
}

// The row of the restored table a change is about: by `key` or another
// unique column, else by every field it shares with it; without a row, the
// table's one row. No value when there is none (or more than one).
std::optional<qint64> RowOf(const QSqlDatabase& db, const QString& table, const Row& row,
                            const QString& key, const QStringList& restoredColumns,
                            const QStringList& unique) {
    // An empty `row` with no key leaves the WHERE clause out, which asks for the table's one row.
    // A given key wins over the other unique columns.
    QStringList match;
    if (!key.isEmpty()) {
        match << key;
    } else {
        for (const QString& k : unique)
            if (restoredColumns.contains(k) && !row.value(k).isNull()) {
                match << k;
                break;
            }
    }
    QString where;
    QList<QVariant> values;
    if (match.isEmpty() && !row.isEmpty()) {
        for (const QString& c : restoredColumns) {
            if (!row.contains(c)) continue;
            where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + Quoted(c) +
                     (row.value(c).isNull() ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?"));
            // Only values that got a "?" are collected, in the same order, so the binding below
            // lines up. NULL needs IS NULL because "= NULL" matches no row in SQL.
            if (!row.value(c).isNull()) values << row.value(c);
        }
    } else {
        for (const QString& c : match) {
            where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + Quoted(c) +
                     QStringLiteral(" = ?");
            values << row.value(c);
        }
    }
    // LIMIT 2 is enough to tell one match from several; with two rows found the target is unclear
    // and no id is returned.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT rowid FROM ") + Quoted(table) +
              (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) +
              QStringLiteral(" LIMIT 2"));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) return std::nullopt;
    const qint64 id = q.value(0).toLongLong();
    if (q.next()) return std::nullopt;
    return id;
}

} // namespace

CarriedBack CarryBackSettings(const QString& placedPath, const QString& nowPath,
                              const QString& restoredPath) {
    CarriedBack result;
    const Connection placed(placedPath, true);
    const Connection now(nowPath, true);
    const Connection restored(restoredPath, false);
    if (!placed.IsOpen() || !now.IsOpen() || !restored.IsOpen()) {
        result.problem = QStringLiteral("the settings could not be opened to compare them");
        return result;
    }
    const std::optional<QStringList> nowTables = now.Tables();
    const std::optional<QStringList> placedTables = placed.Tables();
    const std::optional<QStringList> restoredTables = restored.Tables();
    // SQLite may read a file's contents only at the first query, so a file that is no database can
    // pass the opening and fail here.
    if (!nowTables || !placedTables || !restoredTables) {
        result.problem = QStringLiteral("the settings could not be read to compare them");
        return result;
    }
    // Declared after the Connection objects, so this handle is destroyed before `restored` removes
    // its connection.
    QSqlDatabase db = restored.Db();
    if (!db.transaction()) {
        result.problem = QStringLiteral("the restored settings could not be written");
        return result;
    }
    for (const QString& name : *nowTables) {
        const std::optional<Table> after = now.Read(name);
        // A table new since the baseline is compared with an empty one, so its rows all count as
        // added. The loop follows the present tables; one that exists only in the baseline is not
        // visited.
        const std::optional<Table> before =
            placedTables->contains(name) ? placed.Read(name) : std::optional<Table>(Table());
        if (!after || !before) {
            db.rollback();
            result.problem = QStringLiteral("the table %1 could not be read").arg(name);
            return result;
        }
        const QStringList unique = now.UniqueColumns(name);
        const QList<Change> changes = ChangesOf(*before, *after, unique);
        if (changes.isEmpty()) continue;
        // A field the restored settings lack that holds what its column
        // gives any row nobody wrote it in is not the user's data.
        const QHash<QString, QVariant> defaults = now.Defaults(name);
        // Tells whether dropping a field the restored table lacks would lose something: NULL or
        // the column's default may be dropped. With a default of 0, a stored 0 is passed over and
        // a stored 3 counts as written. A column whose default could not be evaluated counts as
        // written.
        const auto written = [&](const QString& column, const QVariant& value) {
            if (value.isNull()) return false;
            const auto given = defaults.constFind(column);
            return given == defaults.cend() || !SameValue(value, *given);
        };
        const bool present = restoredTables->contains(name);
        // Without a shape, because the table is absent or could not be read, each change of this
        // table is listed as not carried.
        const std::optional<Table> shape = present ? restored.Read(name) : std::nullopt;
        const QStringList columns = shape ? shape->columns : QStringList();
        // Removed first, then changed, then added: a row may take the place
        // of one that went. What a rule of the table refused (the last row
        // of a table that keeps one) is tried once more after the others.
        QList<Change> ordered;
        for (const Change::Kind kind :
             {Change::Kind::Removed, Change::Kind::Changed, Change::Kind::Added})
            for (const Change& c : changes)
                if (c.kind == kind) ordered << c;
        QList<Change> refused;
        for (int pass = 0; pass < 2; ++pass) {
            // exchange empties `refused` while handing over its rows. For example, a table that
            // must keep one row refuses the removal in the first pass, accepts the added row, and
            // lets the removal through in the second.
            const QList<Change> todo = pass == 0 ? ordered : std::exchange(refused, {});
            for (const Change& c : todo) {
                const Change::Kind kind = c.kind;
                const auto fail = [&] {
                    result.notCarried << Describe(name, c, unique, after->columns);
                };
                if (!shape) {
                    fail();
                    continue;
                }
                QSqlQuery q(db);
                if (kind == Change::Kind::Removed) {
                    // Looked up just before the write, on either pass, because earlier changes may
                    // have altered which row matches.
                    const std::optional<qint64> id =
                        RowOf(db, name, c.before, QString(), columns, unique);
                    if (!id) continue; // not there: nothing to remove
                    q.prepare(QStringLiteral("DELETE FROM ") + Quoted(name) +
                              QStringLiteral(" WHERE rowid = ?"));
                    q.addBindValue(*id);
                } else if (kind == Change::Kind::Changed) {
                    QStringList changed;
                    bool fits = true;
                    for (auto it = c.after.cbegin(); it != c.after.cend(); ++it) {
                        // Only fields that differ from the baseline are written, so the other
                        // fields of the restored row keep their restored values.
                        if (ValueKey(it.value()) == ValueKey(c.before.value(it.key()))) continue;
                        if (columns.contains(it.key()))
                            changed << it.key();
                        else if (written(it.key(), it.value()))
                            fits = false;
                    }
                    if (fits && changed.isEmpty()) continue; // nothing of the user's changed
                    // Matched as the one row of a one-row table, or by its key.
                    const std::optional<qint64> id =
                        c.key.isEmpty() ? RowOf(db, name, Row(), QString(), columns, {})
                                        : RowOf(db, name, c.before, c.key, columns, unique);
                    // One field that has no place refuses the whole change, so no row is left half
                    // carried.
                    if (!fits || !id) {
                        fail();
                        continue;
                    }
                    QStringList sets;
                    for (const QString& col : changed)
                        sets << Quoted(col) + QStringLiteral(" = ?");
                    q.prepare(QStringLiteral("UPDATE ") + Quoted(name) + QStringLiteral(" SET ") +
                              sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?"));
                    // Binding follows the order of the question marks: the SET values first, the
                    // row id last.
                    for (const QString& col : changed)
                        q.addBindValue(c.after.value(col));
                    q.addBindValue(*id);
                } else {
                    // Restored columns that the added row does not have are left out of the
                    // INSERT, so SQLite fills them with their own defaults.
                    QStringList fields;
                    bool fits = true;
                    for (auto it = c.after.cbegin(); it != c.after.cend(); ++it) {
                        if (columns.contains(it.key()))
                            fields << it.key();
                        else if (written(it.key(), it.value()))
                            fits = false;
                    }
                    if (!fits || fields.isEmpty()) {
                        fail();
                        continue;
                    }
                    QStringList marks;
                    QStringList quoted;
                    for (const QString& f : fields) {
                        quoted << Quoted(f);
                        marks << QStringLiteral("?");
                    }
                    q.prepare(QStringLiteral("INSERT INTO ") + Quoted(name) + QStringLiteral(" (") +
                              quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                              marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
                    for (const QString& f : fields)
                        q.addBindValue(c.after.value(f));
                }
                if (!q.exec()) {
                    // A refusal in the first pass is only put aside; the second one is final and
                    // is reported.
                    if (pass == 0)
                        refused << c;
                    else
                        fail();
                    continue;
                }
                ++result.changes;
            }
        }
    }
    if (!db.commit()) {
        db.rollback();
        // A fresh result drops the counts and descriptions gathered so far, since none of those
        // writes took effect.
        result = CarriedBack();
        result.problem = QStringLiteral("the restored settings could not be written");
    }
    return result;
}

} // namespace velmora
