/*
 * Changes the names through the model's own calls, so attached combos follow.
 */
#include "shell/filter_name_list.h"

namespace velmora {

void FilterNameList::Refill(const QStringList& names) {
    setStringList(names);
}

void FilterNameList::Append(const QString& name) {
    const int row = rowCount();
    if (insertRows(row, 1)) setData(index(row), name);
}

bool FilterNameList::Remove(int position) {
    // With three names, positions 0 to 2 pass and 3 is refused.
    if (position < 0 || position >= rowCount()) return false;
    return removeRows(position, 1);
}

} // namespace velmora
