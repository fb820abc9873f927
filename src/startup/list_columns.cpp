/*
 * Holds the fixed column tables of the three lists and hands them out as spans. The arrays are
 * constants that last as long as the program, so a span stays valid and needs no owner.
 */
#include "startup/list_columns.h"

#include <array>

namespace velmora {

namespace {
// The stated size must follow the rows: with a row removed and 15 kept, this still compiles, and
// the last entry gets a null heading, which reads as the Reference heading.
constexpr std::array<ListColumn, 15> kAvailable{{
    {"Pri", 0, nullptr},
    {"Saved", 650, "SavedWidthQ"},
    {"Author Name", 1280, "AuthorWidthQ"},
    {"Pin", 740, "AuthorIDWidthQ"},
    {"Dept", 560, "DeptXRefWidthQ"},
    {"Work", 600, "WorkXRefWidthQ"},
    {nullptr, 1160, "SubjectWidthQ"},
    {"Length", 900, "LengthWidthQ"},
    {"Dict Date", 1100, "DictDateWidthQ"},
    {"Dict Time", 900, "DictTimeWidthQ"},
    {"File #", 1100, "SystemWidthQ"},
    {"File Name", 0, nullptr},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"Exc/Asg", 0, nullptr},
}};

// Widths are kept apart from the Available list's by the field's last letter, C against Q. Saved
// is 0 wide here but 650 twips (43 pixels) there.
constexpr std::array<ListColumn, 19> kCompleted{{
    {"Pri", 0, nullptr},
    {"Saved", 0, nullptr},
    {"Author Name", 1280, "AuthorWidthC"},
    {"Pin", 740, "AuthorIDWidthC"},
    {"Dept", 560, "DeptXRefWidthC"},
    {"Work", 600, "WorkXRefWidthC"},
    {nullptr, 1160, "SubjectWidthC"},
    {"Length", 900, "LengthWidthC"},
    {"Dict Date", 1100, "DictDateWidthC"},
    {"Dict Time", 900, "DictTimeWidthC"},
    {"File #", 1100, "SystemWidthC"},
    {"Transcriptionist", 1300, "TranWidthC"},
    {"Tran ID", 0, nullptr},
    {"Tran Date", 1100, "TranDateWidthC"},
    {"Tran Time", 900, "TranTimeWidthC"},
    {"File Name", 0, nullptr},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"Exc/Asg", 0, nullptr},
}};

// 4950 twips are 330 pixels.
constexpr std::array<ListColumn, 3> kImport{{
    {"", 0, nullptr},
    {"File Name", 4950, "FileNameWidthI"},
    {"Length", 1240, "LengthWidthI"},
}};
} // namespace

std::span<const ListColumn> AvailableListColumns() {
    return kAvailable;
}
std::span<const ListColumn> CompletedListColumns() {
    return kCompleted;
}
std::span<const ListColumn> ImportListColumns() {
    return kImport;
}

} // namespace velmora
