/*
 * Gives record-by-record access to one settings table over a copy of its rows in memory. Open
 * loads the rows in the table's order, the Move methods and FindFirst shift pos_, and Field reads
 * from the copy. A write takes Edit or AddNew, then SetField or SetStoredField, then Update;
 * values wait in pending_ until Update sends them in one statement and refreshes the copy. Rows
 * are tied to the table by their rowid, so a write does not depend on the sort order.
 */
#include "settings/settings_view.h"

#include <QSqlError>
#include <QSqlQuery>

namespace velmora {

namespace {

QString Quoted(const QString& identifier) {
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Update stores a bool as 1 or 0, while a bool variant's own text is "true" or "false"; this lets
// a search for true find a stored 1. A null gives the empty text and so matches an empty value.
QString CompareText(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

} // namespace

SettingsView::SettingsView(SettingsDatabase& db, SettingsTable table) : db_(db), table_(table) {}

QString SettingsView::OrderClause() const {
    switch (table_) {
    case SettingsTable::FilterDefinitions:
    case SettingsTable::FtpSettings:
        // The cast sorts by number, where plain text would put "10" before "9". Values equal as
        // numbers, such as "10" and "010", go by text and then by rowid, so the order is the same
        // at each reading.
        return QStringLiteral(" ORDER BY CAST(ForcedSort AS INTEGER), ForcedSort, rowid");
    case SettingsTable::WorkXRef:
    case SettingsTable::ImportAuthors:
        return QStringLiteral(" ORDER BY CAST(NumericSorter AS INTEGER), rowid");
    default:
        return QStringLiteral(" ORDER BY rowid");
    }
}

bool SettingsView::Fail(const QString& text) {
    lastError_ = text;
    return false;
}

bool SettingsView::IsSecretField(const QString& name) const {
    return table_ == SettingsTable::FtpSettings && name == QLatin1String("FtpServerPassword");
}

bool SettingsView::Open() {
    // The old rows and any staged edit go first, so an Open that fails leaves an empty view and
    // not stale rows.
    rows_.clear();
    pos_ = 0;
    noMatch_ = false;
    CancelUpdate();
    columns_ = db_.Columns(table_);
    if (columns_.isEmpty())
        return Fail(QStringLiteral("table %1 cannot be read").arg(TableName(table_)));
    QStringList quoted;
    for (const QString& c : columns_)
        quoted << Quoted(c);
    QSqlQuery query(db_.Connection());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT rowid, %1 FROM %2%3")
                .arg(quoted.join(QStringLiteral(", ")), TableName(table_), OrderClause()))) {
        return Fail(query.lastError().text());
    }
    while (query.next()) {
        Row row;
        row.rowId = query.value(0).toLongLong();
        row.values.reserve(columns_.size());
        for (int i = 0; i < columns_.size(); ++i)
            row.values << query.value(i + 1);
        rows_ << row;
    }
    lastError_.clear();
    return true;
}

bool SettingsView::ReadRow(qint64 rowId, Row& row) {
    QStringList quoted;
    for (const QString& c : columns_)
        quoted << Quoted(c);
    QSqlQuery query(db_.Connection());
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                      .arg(quoted.join(QStringLiteral(", ")), TableName(table_)));
    query.addBindValue(rowId);
    if (!query.exec() || !query.next()) return false;
    row.rowId = rowId;
    row.values.clear();
    for (int i = 0; i < columns_.size(); ++i)
        row.values << query.value(i);
    return true;
}

// pos_ may run from -1 (before the first row) to RecordCount() (past the last); the two Move
// methods stop there, and StoredField then gives a null value.
void SettingsView::MoveNext() {
    if (pos_ < RecordCount()) ++pos_;
}

void SettingsView::MovePrevious() {
    if (pos_ >= 0) --pos_;
}

QVariant SettingsView::StoredField(const QString& name) const {
    const int i = ColumnIndex(name);
    if (i < 0 || !HasRow()) return QVariant();
    return rows_[pos_].values[i];
}

QVariant SettingsView::Field(const QString& name) const {
    const QVariant stored = StoredField(name);
    // A password that cannot be opened reads as null, like an unknown field; StoredField still
    // gives its stored text.
    if (!IsSecretField(name) || stored.isNull()) return stored;
    const std::optional<QString> clear = db_.Secrets().Reveal(stored.toString());
    return clear ? QVariant(*clear) : QVariant();
}

// Searches from the first row, whatever the current one, and ignores letter case. A miss leaves
// the position as it was. Stored values are compared, so a password column is matched by its
// protected text.
bool SettingsView::FindFirst(const QString& field, const QVariant& value) {
    noMatch_ = true;
    const int i = ColumnIndex(field);
    if (i < 0) return Fail(QStringLiteral("no field %1").arg(field));
    const QString wanted = CompareText(value);
    for (int r = 0; r < RecordCount(); ++r) {
        if (CompareText(rows_[r].values[i]).compare(wanted, Qt::CaseInsensitive) == 0) {
            pos_ = r;
            noMatch_ = false;
            return true;
        }
    }
    return false;
}

// The row is not remembered here: Update writes to the row that is current when it runs, so do not
// move between the two.
void SettingsView::Edit() {
    pending_.clear();
    mode_ = EditMode::Edit;
}

void SettingsView::AddNew() {
    pending_.clear();
    mode_ = EditMode::Add;
}

void SettingsView::CancelUpdate() {
    pending_.clear();
    mode_ = EditMode::None;
}

void SettingsView::Stage(const QString& name, const QVariant& value, bool protect) {
    // The last value staged for a field wins, together with its protect mark, so a column is named
    // once in the statement.
    for (Pending& p : pending_) {
        if (p.name == name) {
            p.value = value;
            p.protect = protect;
            return;
        }
    }
    pending_.push_back({name, value, protect});
}

void SettingsView::SetField(const QString& name, const QVariant& value) {
    Stage(name, value, IsSecretField(name));
}

// Takes a value already in its stored form; SetField would protect a password a second time.
void SettingsView::SetStoredField(const QString& name, const QVariant& value) {
    Stage(name, value, false);
}

bool SettingsView::Update() {
    const EditMode mode = mode_;
    QVector<Pending> pending = pending_;
    // The edit ends here whatever follows, so after a failure the caller must begin again with
    // Edit or AddNew and set its fields anew.
    CancelUpdate();
    if (mode == EditMode::None) return Fail(QStringLiteral("no edit in progress"));
    if (mode == EditMode::Edit && !HasRow()) return Fail(QStringLiteral("no current row"));
    if (!db_.IsOpen()) return Fail(QStringLiteral("the settings database is not open"));

    // A password still in the clear is protected with the row's next write.
    if (mode == EditMode::Edit && table_ == SettingsTable::FtpSettings) {
        const QString name = QStringLiteral("FtpServerPassword");
        bool staged = false;
        for (const Pending& p : pending)
            staged = staged || p.name == name;
        const QString stored = StoredField(name).toString();
        if (!staged && !stored.isEmpty() && !SecretBox::IsProtected(stored)) {
            // Without a usable key the row's other changes are still written and the password
            // waits for a later write. The value is already sealed, so it is staged with protect
            // off. It also makes an Edit with no fields set write the row.
            if (const auto sealed = db_.Secrets().Protect(stored))
                pending.push_back({name, *sealed, false});
        }
    }

    QStringList names;
    QVariantList values;
    for (const Pending& p : pending) {
        if (ColumnIndex(p.name) < 0) return Fail(QStringLiteral("no field %1").arg(p.name));
        QVariant value = p.value;
        if (p.protect && !value.isNull()) {
            const std::optional<QString> sealed = db_.Secrets().Protect(value.toString());
            if (!sealed) return Fail(QStringLiteral("the password could not be protected"));
            value = *sealed;
        }
        if (value.typeId() == QMetaType::Bool) value = value.toBool() ? 1 : 0;
        names << p.name;
        values << value;
    }

    QSqlDatabase conn = db_.Connection();
    QSqlQuery query(conn);
    QString sql;
    if (mode == EditMode::Edit) {
        if (names.isEmpty()) return true;
        QStringList sets;
        for (const QString& n : names)
            sets << Quoted(n) + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                  .arg(TableName(table_), sets.join(QStringLiteral(", ")));
    } else if (names.isEmpty()) {
        // SQL has no insert with an empty column list, so a new row with no fields set needs this
        // form.
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(TableName(table_));
    } else {
        QStringList quoted, marks;
        for (const QString& n : names) {
            quoted << Quoted(n);
            marks << QStringLiteral("?");
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(TableName(table_), quoted.join(QStringLiteral(", ")),
                       marks.join(QStringLiteral(", ")));
    }

    // Inside the database's own transaction the write joins it; whoever
    // began that one commits or rolls back.
    const bool own = !db_.InTransaction();
    if (own && !conn.transaction()) return Fail(conn.lastError().text());
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& v : values)
            query.addBindValue(v);
        // The rowid binds to the last question mark, after the values of the SET list.
        if (mode == EditMode::Edit) query.addBindValue(rows_[pos_].rowId);
        // An update of a row that another program has deleted succeeds with 0 rows affected; the
        // count turns that into a failure.
        ok = query.exec() && query.numRowsAffected() == 1;
    }
    const QString error = ok ? QString()
                             : (query.lastError().isValid() ? query.lastError().text()
                                                            : QStringLiteral("the row is gone"));
    const qint64 newRowId = ok && mode == EditMode::Add ? query.lastInsertId().toLongLong() : 0;
    // The error text and the new rowid are read before this, as finish resets the query; the
    // commit then meets no statement still in progress.
    query.finish();
    if (ok) {
        if (own && !conn.commit()) {
            const QString commitError = conn.lastError().text();
            conn.rollback();
            return Fail(commitError);
        }
    } else {
        if (own) conn.rollback();
        return Fail(error);
    }

    if (mode == EditMode::Edit) {
        Row fresh;
        // The row is refreshed in its old place even when its sort value changed, so a caller's
        // loop over the view neither skips nor repeats rows. Reading the view again puts it in
        // order.
        if (ReadRow(rows_[pos_].rowId, fresh)) rows_[pos_] = fresh;
    } else {
        // The sort order decides where a new row lands, so the whole view is read again and the
        // row found by its rowid.
        Open();
        for (int r = 0; r < RecordCount(); ++r) {
            if (rows_[r].rowId == newRowId) pos_ = r;
        }
    }
    lastError_.clear();
    return true;
}

bool SettingsView::Delete() {
    CancelUpdate();
    if (!HasRow()) return Fail(QStringLiteral("no current row"));
    QSqlQuery query(db_.Connection());
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(TableName(table_)));
    query.addBindValue(rows_[pos_].rowId);
    if (!query.exec()) return Fail(query.lastError().text());
    if (query.numRowsAffected() != 1) return Fail(QStringLiteral("the row is gone"));
    // pos_ stays, so the row after the deleted one becomes current, or the end when the last was
    // deleted; a MoveNext straight after would skip a row.
    rows_.remove(pos_);
    lastError_.clear();
    return true;
}

} // namespace velmora
