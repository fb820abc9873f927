#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "settings/work_filter_criteria.h"

namespace velmora {

class SettingsDatabase;

// One row of FilterDefinitions: the name, its place and the criteria.
// An unread text field is null, so a recall can tell "no value" from "".
struct FilterRow {
    QString FilterName;
    QString ForcedSort;
    bool Priority = false;
    bool SavedOnly = false;
    bool ExcAsgAny = false;
    QString Author;
    QString AuthorID;
    QString Work;
    QString Department;
    QString Subject;
    QString Saved;
    QString Secretary;
    QString FilterPoolPathChoice;
    QString RecordedFrom;
    QString RecordedTo;
    QString SystemID;
    QString FilterPoolEqChoice;
    QString Length;
};

// The 15 criteria fields a save writes: the page's criteria and its source.
struct FilterCriteriaFields {
    WorkFilterCriteria criteria;
    int sourcePosition = -1; // the source combo's position; -1 none
};

enum class FilterMove { Up, Down };

enum class FilterWrite {
    Done,
    NotFound,  // no row has the name
    Duplicate, // a name differing only in case exists
    LastOne,   // the last filter is never deleted
    AtEnd,     // a move past the top or bottom: nothing to do
    Gap,       // the neighbour's number is not the next one: nothing written
    Failed     // the database refused; everything rolled back
};

// The stored work filters, apart from any widget. Names are looked up
// without regard to case and always as bound values. Every change is one
// transaction: it is stored whole or not at all.
class FilterDefinitions {
  public:
    explicit FilterDefinitions(SettingsDatabase& database) : database_(database) {}

    // The names in ascending ForcedSort: the order of all three name lists.
    QStringList Names() const;
    std::optional<FilterRow> Find(const QString& name) const;

    // Swaps the filter with its neighbour above or below.
    FilterWrite Move(const QString& name, FilterMove direction);
    // A new row after the last, with the given criteria.
    FilterWrite Add(const QString& name, const FilterCriteriaFields& fields);
    // Writes exactly the 15 criteria fields of the named row.
    FilterWrite Save(const QString& name, const FilterCriteriaFields& fields);
    // Deletes the row and numbers the rest from 1001 in their order.
    FilterWrite Delete(const QString& name);

  private:
    FilterWrite Finish(bool ok);
    SettingsDatabase& database_;
};

// The most characters of a filter name.
inline constexpr int kFilterNameLength = 30;

// A typed filter name as it is stored: the first 30 characters, each one
// not a letter, digit, blank, "-" or ":" replaced by "-".
QString FilterNameFromInput(const QString& typed);

} // namespace velmora
