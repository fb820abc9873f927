#include "bootstrap/common/settings_migration.h"

#include "bootstrap/common/database_copy.h"
#include "platform/core/file_ops.h"
#include "platform/core/number_text.h"
#include "platform/core/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace velmora {

namespace {

const QString kGeneral = QStringLiteral("GeneralSettings");
const QString kAuthors = QStringLiteral("ImportAuthors");
const QString kFtp = QStringLiteral("FtpSettings");
const QString kXRef = QStringLiteral("WorkXRef");
const QString kFilters = QStringLiteral("FilterDefinitions");

const QStringList kAuthorFields = {QStringLiteral("SystemID"),       QStringLiteral("AuthorID"),
                                   QStringLiteral("AuthorLastName"), QStringLiteral("Department"),
                                   QStringLiteral("Worktype"),       QStringLiteral("Secretary"),
                                   QStringLiteral("Priority"),       QStringLiteral("Subject")};
const QStringList kXRefFields = {QStringLiteral("WorkXRef"), QStringLiteral("DeptXRef")};
const QStringList kFtpTextFields = {
    QStringLiteral("FtpServerName"),         QStringLiteral("FtpServerID"),
    QStringLiteral("FtpServerUserID"),       QStringLiteral("FtpServerPassword"),
    QStringLiteral("FtpServerDir"),          QStringLiteral("FtpListFileDefinition"),
    QStringLiteral("FtpParseGenericPointer")};
const QStringList kFtpCheckFields = {QStringLiteral("FtpDeleteFileCheck"),
                                     QStringLiteral("FtpAutoListDownloadCheck"),
                                     QStringLiteral("FtpPassiveModeCheck")};
const QStringList kFilterFields = {QStringLiteral("ForcedSort"),
                                   QStringLiteral("FilterName"),
                                   QStringLiteral("Priority"),
                                   QStringLiteral("Author"),
                                   QStringLiteral("AuthorID"),
                                   QStringLiteral("Work"),
                                   QStringLiteral("Department"),
                                   QStringLiteral("Subject"),
                                   QStringLiteral("Saved"),
                                   QStringLiteral("Secretary"),
                                   QStringLiteral("FilterPoolPathChoice"),
                                   QStringLiteral("RecordedFrom"),
                                   QStringLiteral("RecordedTo"),
                                   QStringLiteral("SystemID"),
                                   QStringLiteral("SavedOnly"),
                                   QStringLiteral("FilterPoolEqChoice"),
                                   QStringLiteral("Length"),
                                   QStringLiteral("ExcAsgAny")};

// A table read whole: its columns and its rows in the stored order.
struct Table {
    bool present = false;
    QStringList columns;
    QVector<QSqlRecord> rows;
};

QString Quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QStringList ColumnsOf(QSqlDatabase& db, const QString& table) {
    QStringList columns;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(Quoted(table)))) return columns;
    while (q.next())
        columns << q.value(1).toString();
    return columns;
}

// The rows of a numbered table in the order of their numbers, others in
// their stored order.
QString OrderOf(const QString& table, const QStringList& columns) {
    if ((table == kAuthors || table == kXRef) && columns.contains(QStringLiteral("NumericSorter")))
        return QStringLiteral(" ORDER BY CAST(NumericSorter AS INTEGER), rowid");
    return QStringLiteral(" ORDER BY rowid");
}

std::optional<Table> ReadTable(QSqlDatabase& db, const QString& table, QString& error) {
    Table t;
    t.columns = ColumnsOf(db, table);
    if (t.columns.isEmpty()) return t; // no such table: nothing to carry
    t.present = true;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT rowid AS velmora_rowid, * FROM %1").arg(Quoted(table)) +
                OrderOf(table, t.columns))) {
        error =
            QStringLiteral("the live table %1 cannot be read: %2").arg(table, q.lastError().text());
        return std::nullopt;
    }
    while (q.next())
        t.rows.append(q.record());
    return t;
}

// A connection that goes away with the object.
class Connection {
  public:
    Connection(const QString& path, bool readOnly)
        : name_(QStringLiteral("velmora-migration-") + QUuid::createUuid().toString()) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        if (readOnly) db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    ~Connection() {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase& db() { return db_; }

  private:
    QString name_;
    QSqlDatabase db_;
};

// Writes the staging copy inside the one transaction. A value that the
// delivered database refuses (a constraint, or a type or size it cannot take)
// costs that value only and is listed; any other failure ends the work.
class Writer {
  public:
    explicit Writer(QSqlDatabase& db) : db_(db) {}

    enum class Result { Ok, Refused, Failed };

    // One field of a row: its value and, where the delivered database refuses
    // it, the value to try in its place.
    struct Field {
        QString name;
        QVariant value;
        std::optional<QVariant> instead;
    };

    Result Try(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(db_);
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (ok) {
            last_ = std::move(q);
            return Result::Ok;
        }
        const QSqlError e = q.lastError();
        lastText_ = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        if (IsRefusal(e)) return Result::Refused;
        error = QStringLiteral("%1 (%2)").arg(lastText_, sql.simplified());
        return Result::Failed;
    }
    // A statement the work cannot go on without.
    bool Exec(const QString& sql, const QVariantList& values = {}) {
        const Result r = Try(sql, values);
        if (r == Result::Refused)
            error = QStringLiteral("%1 (%2)").arg(lastText_, sql.simplified());
        return r == Result::Ok;
    }
    QSqlQuery& Last() { return last_; }

    // Sets the fields of one row in one statement or, when the row refuses
    // that, one field at a time. False only when the work must end.
    bool UpdateRow(const QString& table, qint64 rowId, const QString& row,
                   const QVector<Field>& fields) {
        if (fields.isEmpty()) return true;
        QStringList sets;
        QVariantList values;
        for (const Field& f : fields) {
            sets << Quoted(f.name) + QStringLiteral(" = ?");
            values << f.value;
        }
        values << rowId;
        const Result all = Try(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                   .arg(Quoted(table), sets.join(QStringLiteral(", "))),
                               values);
        if (all != Result::Refused) return all == Result::Ok;
        for (const Field& f : fields)
            if (!UpdateField(table, rowId, row, f)) return false;
        return true;
    }

    // Adds a row with the fields in one statement or, when the row refuses
    // that, with the fields it cannot be made without and then one field at
    // a time; a field left out keeps the table's default.
    bool InsertRow(const QString& table, const QString& row, const QVector<Field>& fields,
                   const QStringList& required) {
        QVector<Field> first, later;
        for (const Field& f : fields)
            (required.contains(f.name) ? first : later) << f;
        const Result all = Insert(table, fields);
        if (all != Result::Refused) return all == Result::Ok;
        const Result made = Insert(table, first);
        if (made == Result::Failed) return false;
        if (made == Result::Refused) {
            skipped << QStringLiteral("%1 was not carried over: %2").arg(row, lastText_);
            return true;
        }
        if (!Exec(QStringLiteral("SELECT last_insert_rowid()")) || !last_.next()) return false;
        const qint64 rowId = last_.value(0).toLongLong();
        for (const Field& f : later)
            if (!UpdateField(table, rowId, row, f)) return false;
        return true;
    }

    QString error;       // the failure that ended the work
    QStringList skipped; // the values refused, as sentences

  private:
    static bool IsRefusal(const QSqlError& e) {
        // SQLite's primary result codes: TOOBIG, CONSTRAINT, MISMATCH.
        bool number = false;
        const int code = e.nativeErrorCode().toInt(&number) & 0xff;
        return number && (code == 18 || code == 19 || code == 20);
    }
    Result Insert(const QString& table, const QVector<Field>& fields) {
        QStringList names, marks;
        QVariantList values;
        for (const Field& f : fields) {
            names << Quoted(f.name);
            marks << QStringLiteral("?");
            values << f.value;
        }
        if (fields.isEmpty())
            return Try(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(table)));
        return Try(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(Quoted(table), names.join(QStringLiteral(", ")),
                            marks.join(QStringLiteral(", "))),
                   values);
    }
    bool UpdateField(const QString& table, qint64 rowId, const QString& row, const Field& f) {
        const QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                                .arg(Quoted(table), Quoted(f.name));
        Result r = Try(sql, {f.value, rowId});
        if (r != Result::Refused) return r == Result::Ok;
        const QString why = lastText_;
        if (f.instead) r = Try(sql, {*f.instead, rowId});
        if (r == Result::Failed) return false;
        skipped << QStringLiteral("%1 of %2 was not carried over: %3").arg(f.name, row, why);
        return true;
    }

    QSqlDatabase& db_;
    QSqlQuery last_;
    QString lastText_;
};

QVariant ParseFirstValue(const QString& kind, const QString& value, const QString& install) {
    if (kind == QLatin1String("text")) return value.isEmpty() ? QStringLiteral("") : value;
    if (kind == QLatin1String("int")) return value.toInt();
    if (kind == QLatin1String("bool")) return value == QLatin1String("true");
    if (kind == QLatin1String("install")) return install + value;
    return QVariant();
}

bool MigrateGeneral(const Table& live, Writer& w, const QStringList& upgradeColumns) {
    if (upgradeColumns.isEmpty()) return true;
    if (!w.Exec(QStringLiteral("SELECT rowid FROM GeneralSettings ORDER BY rowid LIMIT 1")))
        return false;
    if (!w.Last().next()) return true; // no row to receive anything
    const qint64 rowId = w.Last().value(0).toLongLong();
    const bool hasLive = !live.rows.isEmpty();
    const QSqlRecord liveRow = hasLive ? live.rows.front() : QSqlRecord();
    const auto liveHas = [&](const QString& f) { return hasLive && live.columns.contains(f); };

    QVector<Writer::Field> fields;
    for (const MigrationField& f : GeneralSettingsMigrationFields()) {
        if (!upgradeColumns.contains(f.name)) continue; // never added to the layout
        // The value written first: where the live value is refused, the
        // field keeps this one.
        std::optional<QVariant> first;
        if (f.first == MigrationField::First::Value) first = f.firstValue;
        if (f.first == MigrationField::First::LiveField && liveHas(f.firstField))
            first = liveRow.value(f.firstField);
        std::optional<QVariant> value = first;
        if (f.then != MigrationField::Then::NotCopied && liveHas(f.name))
            value = liveRow.value(f.name);
        if (f.then == MigrationField::Then::WavImportRule && value && !value->isNull() &&
            value->toString() == StoredInstallFolder() + QStringLiteral("\\Files\\wavImport"))
            value = StoredInstallFolder() + QStringLiteral("\\Files\\ImportQueue");
        if (f.then == MigrationField::Then::AtMostSixty) {
            // The value now in the row: the live one, the default, or the
            // row's own; Null is replaced on purpose, not by a failed test.
            QVariant now = value ? *value : QVariant();
            if (!value) {
                if (!w.Exec(QStringLiteral("SELECT %1 FROM GeneralSettings WHERE rowid = ?")
                                .arg(Quoted(f.name)),
                            {rowId}) ||
                    !w.Last().next())
                    return false;
                now = w.Last().value(0);
            }
            if (now.isNull() || LeadingNumber(now.toString()) > 60) value = QStringLiteral("60");
        }
        if (!value) continue;
        Writer::Field field{f.name, value->isNull() ? QVariant() : *value, std::nullopt};
        if (first && *first != field.value) field.instead = first->isNull() ? QVariant() : *first;
        fields << field;
    }
    return w.UpdateRow(kGeneral, rowId, QStringLiteral("the general settings"), fields);
}

// The upgrade table's row ids in the order of its numbers.
bool UpgradeRowIds(Writer& w, const QString& table, const QStringList& columns,
                   QVector<qint64>& ids) {
    if (!w.Exec(QStringLiteral("SELECT rowid FROM %1").arg(Quoted(table)) +
                OrderOf(table, columns)))
        return false;
    while (w.Last().next())
        ids << w.Last().value(0).toLongLong();
    return true;
}

// The n-th live row into the n-th upgrade row, named fields only.
bool MigrateByPosition(const Table& live, Writer& w, QSqlDatabase& db, const QString& table,
                       const QStringList& named, const QString& rowName) {
    const QStringList upgradeColumns = ColumnsOf(db, table);
    if (!live.present || upgradeColumns.isEmpty()) return true;
    QVector<qint64> ids;
    if (!UpgradeRowIds(w, table, upgradeColumns, ids)) return false;
    QStringList names;
    for (const QString& f : named)
        if (upgradeColumns.contains(f) && live.columns.contains(f)) names << f;
    for (int n = 0; n < live.rows.size() && n < ids.size(); ++n) {
        QVector<Writer::Field> fields;
        for (const QString& f : names)
            fields << Writer::Field{f, live.rows[n].value(f), std::nullopt};
        const QVariant number = live.rows[n].value(QStringLiteral("NumericSorter"));
        const QString row =
            rowName.arg(number.isNull() ? QString::number(n + 1) : number.toString());
        if (!w.UpdateRow(table, ids[n], row, fields)) return false;
    }
    return true;
}

// The live profile with order value 9 + k into the upgrade row with that
// order value; a value that either side lacks changes nothing.
bool MigrateFtp(const Table& live, Writer& w, QSqlDatabase& db) {
    const QStringList upgradeColumns = ColumnsOf(db, kFtp);
    const QString order = QStringLiteral("ForcedSort");
    if (!live.present || !live.columns.contains(order) || !upgradeColumns.contains(order))
        return true;
    for (int v = 10; v <= 34; ++v) {
        const QString key = QString::number(v);
        const QSqlRecord* from = nullptr;
        for (const QSqlRecord& r : live.rows)
            if (!r.isNull(order) && r.value(order).toString() == key) {
                from = &r;
                break;
            }
        if (!from) continue;
        if (!w.Exec(QStringLiteral("SELECT rowid FROM FtpSettings WHERE CAST(ForcedSort AS "
                                   "TEXT) = ? ORDER BY rowid LIMIT 1"),
                    {key}))
            return false;
        if (!w.Last().next()) continue;
        const qint64 rowId = w.Last().value(0).toLongLong();
        QVector<Writer::Field> fields;
        for (const QString& f : kFtpTextFields) {
            if (!upgradeColumns.contains(f) || !live.columns.contains(f)) continue;
            // As the profile's boxes show it: Null is an empty text.
            QString text = from->isNull(f) ? QStringLiteral("") : from->value(f).toString();
            if (f == QLatin1String("FtpServerName") && text.startsWith(QLatin1String("Ftp")))
                text = QStringLiteral("");
            fields << Writer::Field{f, text, std::nullopt};
        }
        for (const QString& f : kFtpCheckFields) {
            if (!upgradeColumns.contains(f) || !live.columns.contains(f)) continue;
            const QVariant value = from->value(f);
            fields << Writer::Field{f, int(!value.isNull() && value.toInt() != 0), std::nullopt};
        }
        if (!w.UpdateRow(kFtp, rowId, QStringLiteral("FTP folder %1").arg(v - 9), fields))
            return false;
    }
    return true;
}

// The upgrade filters give way to the live ones. The table's rule that it
// never becomes empty is lifted while the whole set is exchanged; with no
// live filter the delivered ones stay, so the table keeps that rule.
bool MigrateFilters(const Table& live, Writer& w, QSqlDatabase& db) {
    const QStringList upgradeColumns = ColumnsOf(db, kFilters);
    if (!live.present || upgradeColumns.isEmpty() || live.rows.isEmpty()) return true;
    if (!w.Exec(QStringLiteral(
                    "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?"),
                {kFilters}))
        return false;
    QStringList names, definitions;
    while (w.Last().next()) {
        names << w.Last().value(0).toString();
        definitions << w.Last().value(1).toString();
    }
    for (const QString& name : names)
        if (!w.Exec(QStringLiteral("DROP TRIGGER %1").arg(Quoted(name)))) return false;
    if (!w.Exec(QStringLiteral("DELETE FROM FilterDefinitions"))) return false;
    // The fields a row cannot be made without: added first when a value of
    // the row is refused.
    QStringList required;
    if (!w.Exec(QStringLiteral("PRAGMA table_info(FilterDefinitions)"))) return false;
    while (w.Last().next())
        if (w.Last().value(3).toInt() != 0 && w.Last().value(4).isNull())
            required << w.Last().value(1).toString();
    QStringList carried;
    for (const QString& f : kFilterFields)
        if (upgradeColumns.contains(f) && live.columns.contains(f)) carried << f;
    for (const QSqlRecord& r : live.rows) {
        QVector<Writer::Field> fields;
        for (const QString& f : carried)
            fields << Writer::Field{f, r.value(f), std::nullopt};
        const QString row = QStringLiteral("the work filter \"%1\"")
                                .arg(r.value(QStringLiteral("FilterName")).toString());
        if (!w.InsertRow(kFilters, row, fields, required)) return false;
    }
    for (const QString& sql : definitions)
        if (!w.Exec(sql)) return false;
    return true;
}

MigrationResult Failed(const QString& text) {
    return MigrationResult{false, text, {}};
}

// The staging copy is ours, and so are the journal files beside it.
void RemoveWithSideFiles(const QString& file) {
    for (const char* side : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(side));
}

} // namespace

QString StoredInstallFolder() {
    return QStringLiteral("c:\\Kelmor\\Velmora");
}

QVector<MigrationField> GeneralSettingsMigrationFields() {
    static const QVector<MigrationField> fields = [] {
        QVector<MigrationField> out;
        QFile file(QStringLiteral(":/bootstrap/general_settings_migration.txt"));
        if (!file.open(QIODevice::ReadOnly)) return out;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QStringList parts = line.split(QLatin1Char('|'));
            if (parts.size() != 3) return QVector<MigrationField>();
            MigrationField f;
            f.name = parts[0].trimmed();
            const QString first = parts[1].trimmed();
            const QString then = parts[2].trimmed();
            const int colon = first.indexOf(QLatin1Char(':'));
            if (colon > 0) {
                const QString kind = first.left(colon);
                // A text keeps its blanks; only the separator's one blank goes.
                const QString value = parts[1]
                                          .mid(parts[1].indexOf(QLatin1Char(':')) + 1)
                                          .chopped(parts[1].endsWith(QLatin1Char(' ')) ? 1 : 0);
                if (kind == QLatin1String("live")) {
                    f.first = MigrationField::First::LiveField;
                    f.firstField = value.trimmed();
                } else {
                    f.first = MigrationField::First::Value;
                    f.firstValue = ParseFirstValue(kind, value, StoredInstallFolder());
                }
            }
            if (then == QLatin1String("not copied")) f.then = MigrationField::Then::NotCopied;
            if (then.endsWith(QLatin1String("wavImport rule")))
                f.then = MigrationField::Then::WavImportRule;
            if (then.endsWith(QLatin1String("at most 60")))
                f.then = MigrationField::Then::AtMostSixty;
            out << f;
        }
        return out;
    }();
    return fields;
}

MigrationResult MigrateSettingsDatabase(const QString& liveDatabase,
                                        const QString& upgradeDatabase) {
    if (GeneralSettingsMigrationFields().isEmpty())
        return Failed(QStringLiteral("the table of settings fields cannot be read"));
    if (!FileOps::IsFile(upgradeDatabase))
        return Failed(QStringLiteral("the delivered settings database is missing"));
    // Unreadable, every table of it would count as absent and nothing would
    // be carried over: a delivery that cannot take the settings is refused.
    const QString problem = SettingsDatabaseProblem(upgradeDatabase);
    if (!problem.isEmpty())
        return Failed(QStringLiteral("the delivered settings database ") + problem);

    // No live settings, or none of the settings table: nothing to carry
    // there, and the delivered row takes the values written first. Live
    // settings that cannot be read are refused: their values would be lost
    // unseen.
    Table general, authors, ftp, xref, filters;
    if (FileOps::IsFile(liveDatabase)) {
        Connection live(liveDatabase, true);
        if (!live.db().open())
            return Failed(QStringLiteral("the live settings database cannot be opened: ") +
                          live.db().lastError().text());
        QSqlQuery tables(live.db());
        if (!tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return Failed(QStringLiteral("the live settings database cannot be read: ") +
                          tables.lastError().text());
        tables.finish();
        QString error;
        const auto read = [&](const QString& name, Table& into) {
            if (!error.isEmpty()) return;
            if (auto t = ReadTable(live.db(), name, error)) into = *t;
        };
        read(kGeneral, general);
        read(kAuthors, authors);
        read(kFtp, ftp);
        read(kXRef, xref);
        read(kFilters, filters);
        if (!error.isEmpty()) return Failed(error);
    }

    const QString staging = Paths::Join(QFileInfo(upgradeDatabase).absolutePath(),
                                        QStringLiteral(".Velmora.mdb.migrating"));
    // A run ended half-way may have left the copy and its journal; the journal
    // must not be applied to the next copy.
    RemoveWithSideFiles(staging);
    if (FileOps::CopyNoReplace(upgradeDatabase, staging) != MoveResult::Ok)
        return Failed(QStringLiteral("no working copy of the delivered database can be made"));

    QString error;
    QStringList skipped;
    {
        Connection upgrade(staging, false);
        if (!upgrade.db().open()) {
            error = QStringLiteral("the delivered settings database cannot be opened: ") +
                    upgrade.db().lastError().text();
        } else if (!upgrade.db().transaction()) {
            error = upgrade.db().lastError().text();
        } else {
            QSqlDatabase& db = upgrade.db();
            Writer w(db);
            const bool ok = MigrateGeneral(general, w, ColumnsOf(db, kGeneral)) &&
                            MigrateByPosition(authors, w, db, kAuthors, kAuthorFields,
                                              QStringLiteral("author profile %1")) &&
                            MigrateFtp(ftp, w, db) &&
                            MigrateByPosition(xref, w, db, kXRef, kXRefFields,
                                              QStringLiteral("cross reference %1")) &&
                            MigrateFilters(filters, w, db);
            w.Last().finish();
            skipped = w.skipped;
            if (!ok) {
                error = w.error;
                db.rollback();
            } else if (!db.commit()) {
                error = db.lastError().text();
                db.rollback();
            }
        }
    }
    if (!error.isEmpty()) {
        RemoveWithSideFiles(staging);
        return Failed(error);
    }
    if (FileOps::MoveReplacing(staging, upgradeDatabase) != MoveResult::Ok) {
        RemoveWithSideFiles(staging);
        return Failed(
            QStringLiteral("the migrated database cannot take the delivered one's place"));
    }
    return MigrationResult{true, QString(), skipped};
}

} // namespace velmora
