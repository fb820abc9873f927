#pragma once

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace velmora {

class SettingsDatabase;

// One cross-reference number with its two names.
struct CrossReferenceRow {
    QString number; // "0" to "99"
    QString work;
    QString dept;
    bool stored = true; // false: the table has no row for the number

    bool operator==(const CrossReferenceRow&) const = default;
};

enum class CrossReferenceColumn { Work, Dept };

enum class CrossReferenceWrite {
    Written,
    NoRow, // the table has no row for the number: nothing to write into
    Failed // the database refused; nothing changed
};

// The rows of WorkXRef as the program reads and writes them: the numbers 0
// to 99, each with its Work and Dept name. The program never adds or deletes
// a row; a number whose row is missing reads as its own number in both
// columns, so every reader sees exactly 100 names. Every name is bound as a
// value, never pasted into SQL.
class WorkXRef {
  public:
    static constexpr int kNumbers = 100;

    explicit WorkXRef(SettingsDatabase& database) : database_(database) {}

    // The 100 rows in number order, read afresh.
    QList<CrossReferenceRow> Rows() const;
    // The names of one number, read afresh.
    CrossReferenceRow Row(int number) const;

    // The name of one number, written in its own transaction (or the one
    // the database already has open).
    CrossReferenceWrite WriteName(int number, CrossReferenceColumn column, const QString& name);
    // Every name of the column back to its number, all rows in one
    // transaction: stored whole or not at all. The other column is untouched.
    bool Clear(CrossReferenceColumn column);

  private:
    SettingsDatabase& database_;
};

// The column's names of the rows, in number order.
QStringList NamesOf(const QList<CrossReferenceRow>& rows, CrossReferenceColumn column);
// The lowest number whose name in the column is the text, every character
// counted; where none bears it so, the lowest whose name is the text letter
// case aside (the store's comparison).
std::optional<int> FirstNumberNamed(const QList<CrossReferenceRow>& rows,
                                    CrossReferenceColumn column, const QString& name);

// The work-type and department names looked up by number for the work lists
// and the status bar. A name is kept until the database may have changed:
// Recheck() forgets the names kept once its change stamp moved (a write of
// this program, or a commit of another), so every name shown is the one a
// fresh read would give at the last check. The list builds check whenever
// they let the interface run, the only time this program writes.
class CrossReferenceNames {
  public:
    explicit CrossReferenceNames(SettingsDatabase& database);

    // WorkName and DeptName: the name of the number's row; the number as
    // text when there is no row or the name is null; an empty name stays
    // empty.
    QString WorkName(int workNumber);
    QString DeptName(int deptNumber);
    void Recheck();

  private:
    const CrossReferenceRow& Look(int number);

    SettingsDatabase& database_;
    WorkXRef table_;
    QHash<int, CrossReferenceRow> known_;
    // The database's stamp when the names kept were read; none: read afresh.
    std::optional<QString> stamp_;
};

} // namespace velmora
