#pragma once

#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace velmora {

class FilterCriteriaControls;
class StatusPanelBar;

// The controls of both windows that name the Reference, in the order they
// are written.
struct ReferenceHeadingPlaces {
    QLabel* lblImportSubject = nullptr;               // frmMain, the Import panel
    FilterCriteriaControls* filterCriteria = nullptr; // lblFilterSubject, the Reference box's tip
    StatusPanelBar* StatusBar1 = nullptr;             // panel 6
    QPushButton* cmdEditReference = nullptr;          // frmMain
    QTreeWidget* listViewInQueue = nullptr;           // the Reference column's header
    QTreeWidget* listViewCompleted = nullptr;         // the Reference column's header
    QCheckBox* chkCopyToClipboard0 = nullptr;         // frmConfiguration
};

// The Reference column of both work lists.
inline constexpr int kReferenceColumn = 6;

// Writes the heading into every place; reference is the Reference field of
// the dictation name parsed last. The column headers and the clipboard
// option are each written on their own: a list without a Reference column
// keeps its headers and the places after it are still written. Captions
// that would read "&" as an access key show it as it is.
void ShowReferenceHeading(const ReferenceHeadingPlaces& places, const QString& heading,
                          const QString& reference);

} // namespace velmora
