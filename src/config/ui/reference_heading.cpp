/*
 * Writes one heading for the Reference into the labels, captions and list headers that carry it,
 * skipping a place whose pointer is null.
 */
#include "config/ui/reference_heading.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "config/ui/pages/filter_criteria_controls.h"
#include "config/value_codes.h"
#include "shell/form_builder.h"
#include "shell/status_panel_bar.h"

namespace velmora {

namespace {

// Column 6 is the seventh, so a list with six columns or fewer is left alone; setting text past
// the last column of the header item would add columns to the list.
void SetReferenceHeader(QTreeWidget* list, const QString& heading) {
    if (!list || list->columnCount() <= kReferenceColumn) return;
    list->headerItem()->setText(kReferenceColumn, heading);
}

} // namespace

void ShowReferenceHeading(const ReferenceHeadingPlaces& places, const QString& heading,
                          const QString& reference) {
    if (places.lblImportSubject) places.lblImportSubject->setText(heading);
    if (places.filterCriteria) places.filterCriteria->ShowReferenceHeading(heading);
    // With heading "Job" and reference "42" the panel reads "Job: 42".
    if (places.StatusBar1)
        places.StatusBar1->SetPanelText(6, heading + QStringLiteral(": ") + reference);
    if (places.cmdEditReference) places.cmdEditReference->setText(form::LiteralCaption(heading));
    SetReferenceHeader(places.listViewInQueue, heading);
    SetReferenceHeader(places.listViewCompleted, heading);
    if (places.chkCopyToClipboard0)
        places.chkCopyToClipboard0->setText(form::LiteralCaption(CopyReferenceCaption(heading)));
}

} // namespace velmora
