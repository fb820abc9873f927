/*
 * Turns a heading click or a press of the default button into a sorted list and a remembered sort.
 * A click sorts the rows first, then copies column and order into the run state and the settings,
 * and last writes the settings to the database. The default button clears the user's flag, writes,
 * and then sorts. The list named at construction decides which key columns and which half of the
 * memory are used.
 */
#include "worklists/ui/list_sorting.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "worklists/ui/list_rows.h"

namespace velmora {

namespace {
// The shown "Dict Date" column, which sorts by its hidden key instead.
constexpr int kDictDateColumn = 8;
} // namespace

ListSorting::ListSorting(SortedList which, QTreeWidget* list, QPushButton* defaultSort,
                         RunState& state, GeneralSettings& settings, SettingsDatabase& database,
                         Hooks hooks)
    : which_(which), list_(list), state_(state), settings_(settings), database_(database),
      hooks_(std::move(hooks)) {
    // The list sorts only when asked: its own sorting would re-sort every
    // row the builds add.
    list_->setSortingEnabled(false);
    list_->header()->setSectionsClickable(true);
    // Both connections have the list as their context but call into this object, so Qt would not
    // cut them when this object dies; they are kept for the destructor to cut.
    connections_ << QObject::connect(list_->header(), &QHeaderView::sectionClicked, list_,
                                     [this](int position) { ColumnClick(position); });
    connections_ << QObject::connect(defaultSort, &QPushButton::clicked, list_,
                                     [this] { DefaultSortClick(); });
}

ListSorting::~ListSorting() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

int ListSorting::DateTimeKeyColumn() const {
    return which_ == SortedList::Available ? 13 : 17;
}

int ListSorting::PriorityKeyColumn() const {
    return which_ == SortedList::Available ? 12 : 16;
}

void ListSorting::ColumnClick(int position) {
    if (hooks_.beforeColumnClick) hooks_.beforeColumnClick();
    // A click at 8 gives key 13 in the Available list and 17 in the Completed list, while a click
    // at 3 stays 3. The key, not the clicked position, is what gets remembered.
    const int key = position == kDictDateColumn ? DateTimeKeyColumn() : position;
    // Taken from the indicator as it stands when the click arrives: ascending gives 1, descending
    // 0.
    const int order = list_->header()->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : 0;
    ListSort sort;
    sort.SetByUser = true;
    sort.Column = key;
    sort.Order = order;
    SortListRows(list_, sort, PriorityKeyColumn(), DateTimeKeyColumn());
    if (which_ == SortedList::Available) {
        state_.AvailableSortColumn = key;
        state_.AvailableSortOrder = order;
        state_.AvailableSortSetByUser = true;
        settings_.AvailableColumnIndex = key;
        settings_.AvailableColumnSort = order;
        settings_.AvailableColumnSortSetByUserFlag = true;
    } else {
        state_.CompletedSortColumn = key;
        state_.CompletedSortOrder = order;
        state_.CompletedSortSetByUser = true;
        settings_.CompletedColumnIndex = key;
        settings_.CompletedColumnSort = order;
        settings_.CompletedColumnSortSetByUserFlag = true;
    }
    StoreMemory();
}

void ListSorting::DefaultSortClick() {
    // The stored column and order stay; only the flag goes back.
    if (which_ == SortedList::Available) {
        settings_.AvailableColumnSortSetByUserFlag = false;
        state_.AvailableSortSetByUser = false;
    } else {
        settings_.CompletedColumnSortSetByUserFlag = false;
        state_.CompletedSortSetByUser = false;
    }
    StoreMemory();
    // A fresh ListSort is handed over instead of the remembered column, which is still in the
    // settings.
    SortListRows(list_, ListSort{}, PriorityKeyColumn(), DateTimeKeyColumn());
    if (hooks_.focusBox) hooks_.focusBox();
}

bool ListSorting::StoreMemory() {
    const bool stored = which_ == SortedList::Available
                            ? settings_.WriteAvailableColumnSort(database_)
                            : settings_.WriteCompletedColumnSort(database_);
    // The run state was set before this call, so a failed write does not undo the sort for this
    // run, and both callers carry on.
    if (!stored && hooks_.tellNotStored) hooks_.tellNotStored(NotStoredText());
    return stored;
}

} // namespace velmora
