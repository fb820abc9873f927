#include "bootstrap/common/settings_migration.h"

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

// Writes the staging copy; the first failure ends the work.
class Writer {
  public:
    explicit Writer(QSqlDatabase& db) : db_(db) {}

    bool Exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(db_);
        if (!q.prepare(sql)) return Fail(sql, q.lastError().text());
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) return Fail(sql, q.lastError().text());
        last_ = std::move(q);
        return true;
    }
    QSqlQuery& Last() { return last_; }

    // Sets the named fields of one row; an empty set writes nothing.
    bool UpdateRow(const QString& table, qint64 rowId, const QStringList& fields,
                   const QVariantList& values) {
        if (fields.isEmpty()) return true;
        QStringList sets;
        for (const QString& f : fields)
            sets << Quoted(f) + QStringLiteral(" = ?");
        QVariantList bound = values;
        bound << rowId;
        return Exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                        .arg(Quoted(table), sets.join(QStringLiteral(", "))),
                    bound);
    }

    QString error;

  private:
    bool Fail(const QString& sql, const QString& text) {
        error = QStringLiteral("%1 (%2)").arg(text, sql.simplified());
        return false;
    }
    QSqlDatabase& db_;
    QSqlQuery last_;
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

    QStringList fields;
    QVariantList values;
    for (const MigrationField& f : GeneralSettingsMigrationFields()) {
        if (!upgradeColumns.contains(f.name)) continue; // never added to the layout
        std::optional<QVariant> value;
        if (f.first == MigrationField::First::Value) value = f.firstValue;
        if (f.first == MigrationField::First::LiveField && liveHas(f.firstField))
            value = liveRow.value(f.firstField);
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
        fields << f.name;
        values << (value->isNull() ? QVariant() : *value);
    }
    return w.UpdateRow(kGeneral, rowId, fields, values);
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
                       const QStringList& named) {
    const QStringList upgradeColumns = ColumnsOf(db, table);
    if (!live.present || upgradeColumns.isEmpty()) return true;
    QVector<qint64> ids;
    if (!UpgradeRowIds(w, table, upgradeColumns, ids)) return false;
    QStringList fields;
    for (const QString& f : named)
        if (upgradeColumns.contains(f) && live.columns.contains(f)) fields << f;
    for (int n = 0; n < live.rows.size() && n < ids.size(); ++n) {
        QVariantList values;
        for (const QString& f : fields)
            values << live.rows[n].value(f);
        if (!w.UpdateRow(table, ids[n], fields, values)) return false;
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
        QStringList fields;
        QVariantList values;
        for (const QString& f : kFtpTextFields) {
            if (!upgradeColumns.contains(f) || !live.columns.contains(f)) continue;
            // As the profile's boxes show it: Null is an empty text.
            QString text = from->isNull(f) ? QStringLiteral("") : from->value(f).toString();
            if (f == QLatin1String("FtpServerName") && text.startsWith(QLatin1String("Ftp")))
                text = QStringLiteral("");
            fields << f;
            values << text;
        }
        for (const QString& f : kFtpCheckFields) {
            if (!upgradeColumns.contains(f) || !live.columns.contains(f)) continue;
            const QVariant value = from->value(f);
            fields << f;
            values << int(!value.isNull() && value.toInt() != 0);
        }
        if (!w.UpdateRow(kFtp, rowId, fields, values)) return false;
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
    QStringList fields;
    for (const QString& f : kFilterFields)
        if (upgradeColumns.contains(f) && live.columns.contains(f)) fields << f;
    QStringList quoted, marks;
    for (const QString& f : fields) {
        quoted << Quoted(f);
        marks << QStringLiteral("?");
    }
    for (const QSqlRecord& r : live.rows) {
        QVariantList values;
        for (const QString& f : fields)
            values << r.value(f);
        if (!w.Exec(QStringLiteral("INSERT INTO FilterDefinitions (%1) VALUES (%2)")
                        .arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    values))
            return false;
    }
    for (const QString& sql : definitions)
        if (!w.Exec(sql)) return false;
    return true;
}

MigrationResult Failed(const QString& text) {
    return MigrationResult{false, text};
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
    if (!FileOps::IsFile(liveDatabase))
        return Failed(QStringLiteral("there is no live settings database to carry over"));
    if (!FileOps::IsFile(upgradeDatabase))
        return Failed(QStringLiteral("the delivered settings database is missing"));

    Table general, authors, ftp, xref, filters;
    {
        Connection live(liveDatabase, true);
        if (!live.db().open())
            return Failed(QStringLiteral("the live settings database cannot be opened: ") +
                          live.db().lastError().text());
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
        if (!general.present)
            return Failed(QStringLiteral("the live settings database has no settings table"));
    }

    const QString staging = Paths::Join(QFileInfo(upgradeDatabase).absolutePath(),
                                        QStringLiteral(".Velmora.mdb.migrating"));
    QFile::remove(staging);
    if (FileOps::CopyNoReplace(upgradeDatabase, staging) != MoveResult::Ok)
        return Failed(QStringLiteral("no working copy of the delivered database can be made"));

    QString error;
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
                            MigrateByPosition(authors, w, db, kAuthors, kAuthorFields) &&
                            MigrateFtp(ftp, w, db) &&
                            MigrateByPosition(xref, w, db, kXRef, kXRefFields) &&
                            MigrateFilters(filters, w, db);
            w.Last().finish();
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
        QFile::remove(staging);
        return Failed(error);
    }
    if (FileOps::MoveReplacing(staging, upgradeDatabase) != MoveResult::Ok) {
        QFile::remove(staging);
        return Failed(
            QStringLiteral("the migrated database cannot take the delivered one's place"));
    }
    return MigrationResult{true, QString()};
}

} // namespace velmora
