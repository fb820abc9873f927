/*
 * Keeps the work filters in the FilterDefinitions table, their order held as a number in
 * ForcedSort. Names are matched with NOCASE, so "Urgent" and "URGENT" are one filter. Each change
 * first checks its conditions and returns a reason without writing when they fail; otherwise it
 * opens a transaction, writes, and ends in Finish, which commits or rolls back. Add numbers a new
 * filter after the highest, Move swaps two adjacent numbers, and Delete closes the gaps it finds.
 */
#include "filters/filter_definitions.h"

#include <QSqlQuery>
#include <QVariant>

#include "settings/settings_database.h"

namespace velmora {

namespace {

// The first filter's number; Delete renumbers from here, and Add never gives a lower one.
constexpr int kFirstNumber = 1001;

QString Text(const QSqlQuery& q, const char* field) {
    const QVariant value = q.value(QLatin1String(field));
    return value.isNull() ? QString() : value.toString();
}

bool Exec(QSqlQuery& q) {
    return q.exec();
}

} // namespace

QString FilterNameFromInput(const QString& typed) {
    // Cut first, then replaced one for one, so the length cannot grow again. "A/B_1" becomes
    // "A-B-1"; accented letters become hyphens too.
    QString name = typed.left(kFilterNameLength);
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                          (u >= u'0' && u <= u'9') || u == u' ' || u == u'-' || u == u':';
        if (!kept) c = u'-';
    }
    return name;
}

// A failed query gives an empty list, which callers cannot tell from an empty table. Rows with
// equal numbers keep the order of their rowid.
QStringList FilterDefinitions::Names() const {
    QStringList names;
    QSqlQuery q(database_.Connection());
    // Numeric order: "999" would otherwise sort after "1001".
    if (!q.exec(QStringLiteral("SELECT FilterName FROM FilterDefinitions "
                               "ORDER BY CAST(ForcedSort AS INTEGER), rowid")))
        return names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Gives nullopt both for an unknown name and for a query that fails. The row carries the name as
// stored, which may differ in case from the one asked for.
std::optional<FilterRow> FilterDefinitions::Find(const QString& name) const {
    QSqlQuery q(database_.Connection());
    q.prepare(QStringLiteral("SELECT * FROM FilterDefinitions WHERE FilterName = ? COLLATE NOCASE "
                             "ORDER BY rowid LIMIT 1"));
    q.addBindValue(name);
    if (!q.exec() || !q.next()) return std::nullopt;
    FilterRow r;
    r.FilterName = Text(q, "FilterName");
    r.ForcedSort = Text(q, "ForcedSort");
    r.Priority = q.value(QStringLiteral("Priority")).toBool();
    r.SavedOnly = q.value(QStringLiteral("SavedOnly")).toBool();
    r.ExcAsgAny = q.value(QStringLiteral("ExcAsgAny")).toBool();
    r.Author = Text(q, "Author");
    r.AuthorID = Text(q, "AuthorID");
    r.Work = Text(q, "Work");
    r.Department = Text(q, "Department");
    r.Subject = Text(q, "Subject");
    r.Saved = Text(q, "Saved");
    r.Secretary = Text(q, "Secretary");
    r.FilterPoolPathChoice = Text(q, "FilterPoolPathChoice");
    r.RecordedFrom = Text(q, "RecordedFrom");
    r.RecordedTo = Text(q, "RecordedTo");
    r.SystemID = Text(q, "SystemID");
    r.FilterPoolEqChoice = Text(q, "FilterPoolEqChoice");
    r.Length = Text(q, "Length");
    return r;
}

// A commit that fails is rolled back as well, so Failed means none of the steps were kept.
FilterWrite FilterDefinitions::Finish(bool ok) {
    if (ok && database_.Commit()) return FilterWrite::Done;
    database_.Rollback();
    return FilterWrite::Failed;
}

FilterWrite FilterDefinitions::Move(const QString& name, FilterMove direction) {
    const std::optional<FilterRow> row = Find(name);
    if (!row) return FilterWrite::NotFound;
    const QStringList names = Names();
    // indexOf is case-sensitive, so the stored spelling from Find is searched for rather than the
    // caller's.
    const int at = int(names.indexOf(row->FilterName));
    const int other = direction == FilterMove::Up ? at - 1 : at + 1;
    // The first filter cannot go up nor the last one down; this test also keeps names.at below
    // within range.
    if (at < 0 || other < 0 || other >= names.size()) return FilterWrite::AtEnd;
    const std::optional<FilterRow> neighbour = Find(names.at(other));
    if (!neighbour) return FilterWrite::NotFound;
    const int mine = row->ForcedSort.toInt();
    // Moving 1003 up past 1002 gives a difference of -1 and goes ahead; with 1001 as the neighbour
    // it is -2, and the answer is Gap.
    const int theirs = neighbour->ForcedSort.toInt();
    // Only neighbours numbered one apart are swapped; a gap is left alone.
    if (theirs - mine != (direction == FilterMove::Up ? -1 : 1)) return FilterWrite::Gap;
    if (!database_.BeginTransaction()) return FilterWrite::Failed;
    // ForcedSort is unique: the moved row waits at "9999" for the swap.
    const auto set = [this](const QString& filter, const QString& number) {
        QSqlQuery q(database_.Connection());
        q.prepare(QStringLiteral("UPDATE FilterDefinitions SET ForcedSort = ? "
                                 "WHERE FilterName = ? COLLATE NOCASE"));
        q.addBindValue(number);
        q.addBindValue(filter);
        // Exactly one row must change; a name that matches none or several counts as a failure.
        return Exec(q) && q.numRowsAffected() == 1;
    };
    // For 1003 moving up past 1002: the moved row goes to 9999, the neighbour takes 1003, then the
    // moved row takes 1002. The first failure stops the chain, and Finish undoes the steps before
    // it.
    const bool ok = set(row->FilterName, QStringLiteral("9999")) &&
                    set(neighbour->FilterName, row->ForcedSort) &&
                    set(row->FilterName, neighbour->ForcedSort);
    return Finish(ok);
}

namespace {

// Empty bound texts are stored as "" rather than null.
QString Plain(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

// The placeholders are positional, so this order must match the columns from Priority to Length in
// both Add and Save. A new criterion has to be added at the same place in all three.
void BindCriteria(QSqlQuery& q, const FilterCriteriaFields& fields) {
    const WorkFilterCriteria& c = fields.criteria;
    q.addBindValue(c.chkInQueueFilterPriority);
    q.addBindValue(c.chkInQueueFilterSavedOnly);
    q.addBindValue(c.chkInQueueFilterExcAsgPlusAny);
    q.addBindValue(Plain(c.txtInQueueFilterAuthor));
    q.addBindValue(Plain(c.txtInQueueFilterAuthorID));
    q.addBindValue(Plain(c.txtInQueueFilterWork));
    q.addBindValue(Plain(c.txtInQueueFilterDepartment));
    q.addBindValue(Plain(c.txtInQueueFilterSubject));
    q.addBindValue(Plain(c.txtInQueueFilterSaved));
    q.addBindValue(Plain(c.txtInQueueFilterSecretary));
    // Stored as decimal text, the form in which Find hands back FilterPoolPathChoice.
    q.addBindValue(QString::number(fields.sourcePosition));
    q.addBindValue(Plain(c.txtInQueueFilterDateFrom));
    q.addBindValue(Plain(c.txtInQueueFilterDateTo));
    q.addBindValue(Plain(c.txtInQueueFilterSystemID));
    q.addBindValue(Plain(c.txtInQueueFilterLength));
}

} // namespace

FilterWrite FilterDefinitions::Add(const QString& name, const FilterCriteriaFields& fields) {
    if (Find(name)) return FilterWrite::Duplicate;
    QSqlQuery top(database_.Connection());
    // MAX gives null for an empty table, so the start value of 1000 makes the first filter 1001.
    // With 1007 as the highest, the new one gets 1008.
    int highest = kFirstNumber - 1;
    if (top.exec(
            QStringLiteral("SELECT MAX(CAST(ForcedSort AS INTEGER)) FROM FilterDefinitions")) &&
        top.next() && !top.value(0).isNull())
        highest = qMax(highest, top.value(0).toInt());
    if (!database_.BeginTransaction()) return FilterWrite::Failed;
    QSqlQuery q(database_.Connection());
    q.prepare(QStringLiteral(
        "INSERT INTO FilterDefinitions (FilterName, ForcedSort, Priority, SavedOnly, ExcAsgAny, "
        "Author, AuthorID, Work, Department, Subject, Saved, Secretary, FilterPoolPathChoice, "
        "RecordedFrom, RecordedTo, SystemID, Length, FilterPoolEqChoice) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '')"));
    // Name and number come before the criteria, as in the column list.
    q.addBindValue(Plain(name));
    q.addBindValue(QString::number(highest + 1));
    BindCriteria(q, fields);
    return Finish(Exec(q) && q.numRowsAffected() == 1);
}

FilterWrite FilterDefinitions::Save(const QString& name, const FilterCriteriaFields& fields) {
    if (!Find(name)) return FilterWrite::NotFound;
    if (!database_.BeginTransaction()) return FilterWrite::Failed;
    QSqlQuery q(database_.Connection());
    q.prepare(QStringLiteral(
        "UPDATE FilterDefinitions SET Priority = ?, SavedOnly = ?, ExcAsgAny = ?, Author = ?, "
        "AuthorID = ?, Work = ?, Department = ?, Subject = ?, Saved = ?, Secretary = ?, "
        "FilterPoolPathChoice = ?, RecordedFrom = ?, RecordedTo = ?, SystemID = ?, Length = ? "
        "WHERE FilterName = ? COLLATE NOCASE"));
    BindCriteria(q, fields);
    // The name belongs to the WHERE clause, whose placeholder is the last, so it is bound after
    // the criteria. The filter's number and FilterPoolEqChoice are not written and stay as they
    // were.
    q.addBindValue(name);
    return Finish(Exec(q) && q.numRowsAffected() == 1);
}

FilterWrite FilterDefinitions::Delete(const QString& name) {
    if (!Find(name)) return FilterWrite::NotFound;
    // Read before the row goes, because this list supplies the order for the renumbering.
    const QStringList before = Names();
    // At least one filter must remain. An empty list from a failed read is turned away here too.
    if (before.size() <= 1) return FilterWrite::LastOne;
    if (!database_.BeginTransaction()) return FilterWrite::Failed;
    QSqlQuery q(database_.Connection());
    q.prepare(QStringLiteral("DELETE FROM FilterDefinitions WHERE FilterName = ? COLLATE NOCASE"));
    q.addBindValue(name);
    bool ok = Exec(q) && q.numRowsAffected() == 1;
    // Renumbered in their order; first out of the way of the unique numbers.
    QStringList rest;
    for (const QString& n : before)
        if (n.compare(name, Qt::CaseInsensitive) != 0) rest << n;
    // Like the delete itself, each renumbering must change exactly one row, or ok turns false and
    // the whole deletion is rolled back.
    const auto set = [this](const QString& filter, int number) {
        QSqlQuery u(database_.Connection());
        u.prepare(QStringLiteral("UPDATE FilterDefinitions SET ForcedSort = ? "
                                 "WHERE FilterName = ? COLLATE NOCASE"));
        u.addBindValue(QString::number(number));
        u.addBindValue(filter);
        return Exec(u) && u.numRowsAffected() == 1;
    };
    // The rows left take -1, -2, -3 and so on for the moment. With 5 and 1001 stored, giving the
    // first row 1001 at once would clash with the second, which still holds it.
    for (int k = 0; ok && k < rest.size(); ++k)
        ok = set(rest.at(k), -1 - k);
    // Now the final numbers are free: deleting the first of 1001, 1002 and 1003 leaves the other
    // two as 1001 and 1002, in the same order and one apart, as Move needs.
    for (int k = 0; ok && k < rest.size(); ++k)
        ok = set(rest.at(k), kFirstNumber + k);
    return Finish(ok);
}

} // namespace velmora
