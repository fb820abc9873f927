#pragma once

#include <span>

namespace velmora {

// One column of the Available, Completed or Import list: its heading, its
// default width in twips, and the settings field the exit stores its width
// in (nullptr: not stored, always 0 wide after start-up). A heading of
// nullptr is the user's Reference heading.
struct ListColumn {
    const char* heading;
    int defaultWidth;
    const char* widthField;
};

std::span<const ListColumn> AvailableListColumns(); // 15 columns
std::span<const ListColumn> CompletedListColumns(); // 19 columns
std::span<const ListColumn> ImportListColumns();    // 3 columns

} // namespace velmora
