#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "settings/work_filter_criteria.h"

namespace velmora {

class Dialogs;
class FilterNameList;
class SettingsDatabase;
class WorkFiltersPage;
struct FilterCriteriaFields;
struct RunState;

// The criteria Copy keeps for Paste. A list that had no choice is kept as
// none, and Paste then leaves that list as it is.
struct FilterClipboard {
    std::optional<int> sourcePosition = 0;
    WorkFilterCriteria criteria;
    std::optional<int> workPosition = 0;
    std::optional<int> departmentPosition = 0;
};

struct WorkFilterButtonsHooks {
    // Selects the position in the three filter lists, recalling that filter
    // and making it the current work filter.
    std::function<void(int)> chooseFilter;
    std::function<void()> focusBox;
};

// The WORK FILTERS page's six filter buttons and its up/down arrows: the
// stored filters changed from the page, the three filter lists kept in step.
class WorkFilterButtons {
  public:
    WorkFilterButtons(RunState& state, SettingsDatabase& database, Dialogs& dialogs,
                      WorkFilterCriteria& criteria, WorkFiltersPage& page, FilterNameList& names,
                      WorkFilterButtonsHooks hooks);

    void cmdFilterButtons_Click(int index);
    void UpDown1FilterRecall_UpClick();
    void UpDown1FilterRecall_DownClick();

    const FilterClipboard& Clipboard() const { return clipboard_; }

  private:
    void AddNew();
    // False when the branch ends without giving the focus away.
    bool SaveChanges();
    void Delete();
    void Copy();
    void Paste();
    void Defaults();
    void Move(bool up);
    FilterCriteriaFields PageFields() const;
    QString Title(const char* suffix) const;

    RunState& state_;
    SettingsDatabase& database_;
    Dialogs& dialogs_;
    WorkFilterCriteria& criteria_;
    WorkFiltersPage& page_;
    FilterNameList& names_;
    WorkFilterButtonsHooks hooks_;
    FilterClipboard clipboard_;
};

} // namespace velmora
