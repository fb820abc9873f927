/*
 * Reads and writes the names kept for the numbers 0 to 99 in the WorkXRef table, and answers
 * lookups by number from memory. Reads fall back to the number itself where the table gives no
 * name, even with the database closed or a query failed. Writes join a transaction already open
 * instead of starting another. CrossReferenceNames keeps the rows it has looked up until Recheck
 * finds the database's change stamp moved.
 */
#include "worklists/cross_reference_names.h"

#include <QVariant>

#include "settings/settings_database.h"

namespace velmora {

namespace {

// A column name cannot be bound as a value, so it goes into the SQL text; it comes from these two
// literals alone, never from input. WorkXRef names both the table and one of its columns.
QString ColumnName(CrossReferenceColumn column) {
    return column == CrossReferenceColumn::Work ? QStringLiteral("WorkXRef")
                                                : QStringLiteral("DeptXRef");
}

// A number without a row, or a null name, reads as the number itself.
CrossReferenceRow NumberOnly(int number) {
    const QString text = QString::number(number);
    return {text, text, text, false};
}

QString NameOr(const QVariant& stored, const QString& number) {
    return stored.isNull() ? number : stored.toString();
}

bool Update(SettingsDatabase& database, CrossReferenceColumn column, int number,
            const QString& name, int* changed) {
    QSqlQuery query(database.Connection());
    query.prepare(QStringLiteral("UPDATE WorkXRef SET %1 = ? WHERE NumericSorter = ?")
                      .arg(ColumnName(column)));
    query.addBindValue(name);
    query.addBindValue(QString::number(number));
    if (!query.exec()) return false;
    // Zero changed rows is still success here: WriteName turns it into NoRow, while Clear passes
    // no counter and so passes over a number without a row.
    if (changed) *changed = query.numRowsAffected();
    return true;
}

} // namespace

QList<CrossReferenceRow> WorkXRef::Rows() const {
    QHash<QString, CrossReferenceRow> stored;
    if (database_.IsOpen()) {
        QSqlQuery query(database_.Connection());
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral("SELECT NumericSorter, WorkXRef, DeptXRef FROM WorkXRef "
                                      "ORDER BY CAST(NumericSorter AS INTEGER), rowid"))) {
            while (query.next()) {
                const QString number = query.value(0).toString();
                // The query sorts equal numbers by rowid, so the row kept is the one with the
                // lowest.
                if (stored.contains(number)) continue; // the first row of a number counts
                stored.insert(number, {number, NameOr(query.value(1), number),
                                       NameOr(query.value(2), number), true});
            }
        }
    }
    QList<CrossReferenceRow> rows;
    rows.reserve(kNumbers);
    // Looked up by exact text: a stored "07" or "120" is never picked, and without a "7" row the
    // number 7 reads as "7".
    for (int k = 0; k < kNumbers; ++k)
        rows << stored.value(QString::number(k), NumberOnly(k));
    return rows;
}

CrossReferenceRow WorkXRef::Row(int number) const {
    CrossReferenceRow row = NumberOnly(number);
    if (!database_.IsOpen()) return row;
    QSqlQuery query(database_.Connection());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT WorkXRef, DeptXRef FROM WorkXRef WHERE NumericSorter = ? LIMIT 1"));
    query.addBindValue(row.number);
    if (query.exec() && query.next()) {
        row.work = NameOr(query.value(0), row.number);
        row.dept = NameOr(query.value(1), row.number);
        row.stored = true;
    }
    return row;
}

CrossReferenceWrite WorkXRef::WriteName(int number, CrossReferenceColumn column,
                                        const QString& name) {
    if (!database_.IsOpen()) return CrossReferenceWrite::Failed;
    // Only a transaction begun here is committed or rolled back; inside a caller's, Written means
    // the UPDATE ran, and the caller's commit still decides whether it lasts.
    const bool own = !database_.InTransaction();
    if (own && !database_.BeginTransaction()) return CrossReferenceWrite::Failed;
    int changed = 0;
    if (!Update(database_, column, number, name, &changed)) {
        if (own) database_.Rollback();
        return CrossReferenceWrite::Failed;
    }
    if (own && !database_.Commit()) return CrossReferenceWrite::Failed;
    return changed > 0 ? CrossReferenceWrite::Written : CrossReferenceWrite::NoRow;
}

bool WorkXRef::Clear(CrossReferenceColumn column) {
    if (!database_.IsOpen()) return false;
    const bool own = !database_.InTransaction();
    if (own && !database_.BeginTransaction()) return false;
    for (int k = 0; k < kNumbers; ++k) {
        if (!Update(database_, column, k, QString::number(k), nullptr)) {
            if (own) database_.Rollback();
            return false;
        }
    }
    return !own || database_.Commit();
}

QStringList NamesOf(const QList<CrossReferenceRow>& rows, CrossReferenceColumn column) {
    QStringList names;
    names.reserve(rows.size());
    for (const CrossReferenceRow& row : rows)
        names << (column == CrossReferenceColumn::Work ? row.work : row.dept);
    return names;
}

// The index is handed back as the number, so the rows must be the full list in number order, as
// Rows() gives it.
std::optional<int> FirstNumberNamed(const QList<CrossReferenceRow>& rows,
                                    CrossReferenceColumn column, const QString& name) {
    const auto held = [&](int k) -> const QString& {
        return column == CrossReferenceColumn::Work ? rows[k].work : rows[k].dept;
    };
    // The name as picked first: with "letters" at 3 and "Letters" at 7, the
    // store's comparison would never reach 7.
    for (int k = 0; k < rows.size(); ++k)
        if (held(k) == name) return k;
    // Only a name no row bears as it stands is matched as the store
    // compares, letter case aside.
    for (int k = 0; k < rows.size(); ++k)
        if (held(k).compare(name, Qt::CaseInsensitive) == 0) return k;
    return std::nullopt;
}

CrossReferenceNames::CrossReferenceNames(SettingsDatabase& database)
    : database_(database), table_(database), stamp_(database.ChangeStamp()) {}

void CrossReferenceNames::Recheck() {
    std::optional<QString> now = database_.ChangeStamp();
    // Without a stamp nothing shows the names to be current, so they are forgotten at every check.
    if (now && now == stamp_) return;
    known_.clear();
    // Taken before any name is read again, so a change in between makes the next check clear once
    // more.
    stamp_ = std::move(now);
}

QString CrossReferenceNames::WorkName(int workNumber) {
    return Look(workNumber).work;
}

QString CrossReferenceNames::DeptName(int deptNumber) {
    return Look(deptNumber).dept;
}

// One read keeps both names of a number, and a number without a row is kept too. The reference
// points into known_ and may not outlive the next insert or clear; WorkName and DeptName copy from
// it at once.
const CrossReferenceRow& CrossReferenceNames::Look(int number) {
    const auto found = known_.constFind(number);
    if (found != known_.constEnd()) return *found;
    return *known_.insert(number, table_.Row(number));
}

} // namespace velmora
