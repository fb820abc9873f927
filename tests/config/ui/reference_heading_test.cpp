// The Reference heading box and the eight places of both windows that
// take the heading.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include "config/ui/pages/cross_reference_frame.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/general_settings_page.h"
#include "config/ui/pages/work_filters_page.h"
#include "shell/status_panel_bar.h"
#include "toolbox_fixture.h"

namespace velmora::test {
namespace {

// Types headings into the dialog's box and compares the texts of eight places in the dialog and
// the main window with an expected list. Places() reads them and Expected() builds them, and the
// two lists are matched by position, so a place added to one has to be added at the same position
// in the other. The last test leaves the box alone and builds a second dialog over the same
// window, to follow a stored heading through load and close.
class ReferenceHeadingTest : public ToolboxTest {
  protected:
    // Every place, in the order they are written.
    QStringList Places() {
        const FilterCriteriaControls& c = *dialog->workFilters->criteriaControls;
        return {window->lblImportSubject->text(),
                c.lblFilterSubject->text(),
                c.txtInQueueFilterSubject->toolTip(),
                window->StatusBar1->PanelText(6),
                window->cmdEditReference->text(),
                window->listViewInQueue->headerItem()->text(6),
                window->listViewCompleted->headerItem()->text(6),
                dialog->general->chkCopyToClipboard[0]->text()};
    }
    // `heading` is the text as typed, `caption` the form for buttons, where a single "&" would
    // mark an access key. "R&D" therefore reads "R&D" on a label and "R&&D" in a button's text.
    static QStringList Expected(const QString& heading, const QString& caption,
                                const QString& reference) {
        return {heading,
                heading,
                "View dictations with this " + heading + " number only",
                heading + ": " + reference,
                caption,
                heading,
                heading,
                "Copy " + caption + " to Clipboard Upon Initial Play"};
    }
    QLineEdit* Box() { return dialog->crossReferences->txtSubjectHeading; }
};

TEST_F(ReferenceHeadingTest, EveryChangeReachesTheEightPlaces) {
    // Put in the state before the change, since the status panel joins both: "MRN: AB12".
    state().DemographicFields.Reference = "AB12";
    QSignalSpy changed(dialog.get(), &frmConfiguration::ReferenceHeadingChanged);
    Box()->setText("MRN");
    EXPECT_EQ(Places(), Expected("MRN", "MRN", "AB12"));
    EXPECT_EQ(settings().SubjectHeading, "MRN");
    EXPECT_EQ(dialog->ReferenceHeading(), "MRN");
    // One setText may send the signal once only; the assertion also keeps first() off an empty
    // list.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toString(), "MRN");

    // Emptied, the box takes "Reference" back at once.
    Box()->clear();
    EXPECT_EQ(Box()->text(), "Reference");
    EXPECT_EQ(Places(), Expected("Reference", "Reference", "AB12"));
    EXPECT_EQ(settings().SubjectHeading, "Reference");

    // "&" is shown as it is, never as an access key.
    Box()->setText("R&D");
    EXPECT_EQ(Places(), Expected("R&D", "R&&D", "AB12"));
    // With the plain text format a heading that looks like markup is not rendered as rich text.
    for (const QLabel* label :
         {window->lblImportSubject, dialog->workFilters->criteriaControls->lblFilterSubject})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // Only the empty text is replaced; at most 10 characters.
    Box()->setText(" ");
    EXPECT_EQ(Places(), Expected(" ", " ", "AB12"));
    // Thirteen characters, of which the box keeps ten.
    Box()->setText("Case Number 1");
    EXPECT_EQ(Box()->text(), "Case Numbe");
}

TEST_F(ReferenceHeadingTest, AListWithoutItsReferenceColumnDoesNotStopTheLaterPlaces) {
    // Columns 0 to 4 remain, so the heading's column 6 is gone from this list. The completed list
    // and the copy check box come later in the order and must still be written.
    window->listViewInQueue->setColumnCount(5);
    const QStringList headers = {window->listViewInQueue->headerItem()->text(0),
                                 window->listViewInQueue->headerItem()->text(4)};
    Box()->setText("Claim");
    // Still five: the heading was not written by adding the column back.
    EXPECT_EQ(window->listViewInQueue->columnCount(), 5);
    EXPECT_EQ(headers, QStringList({window->listViewInQueue->headerItem()->text(0),
                                    window->listViewInQueue->headerItem()->text(4)}));
    EXPECT_EQ(window->listViewCompleted->headerItem()->text(6), "Claim");
    EXPECT_EQ(dialog->general->chkCopyToClipboard[0]->text(),
              "Copy Claim to Clipboard Upon Initial Play");
}

// The stored heading arrives in the box at the dialog's load; an empty one
// reads as "Reference", which the next close stores.
TEST_F(ReferenceHeadingTest, TheStoredHeadingArrivesAtLoad) {
    for (const char* stored : {"Case No", ""}) {
        settings().SubjectHeading = QLatin1String(stored);
        // Built anew for each stored value over the same settings and window, so the main window's
        // places must follow this dialog's load.
        frmConfiguration other(programFolder, runState, settings(), criteria, database(), dialogs,
                               clock, *window, {});
        other.EnsureLoaded();
        // `*stored` is the first character, which is zero for the empty text.
        const QString heading = *stored ? QString::fromLatin1(stored) : QStringLiteral("Reference");
        EXPECT_EQ(other.crossReferences->txtSubjectHeading->text(), heading);
        EXPECT_EQ(settings().SubjectHeading, heading);
        EXPECT_EQ(window->lblImportSubject->text(), heading);
        EXPECT_EQ(window->listViewCompleted->headerItem()->text(6), heading);
        other.mnuClose->trigger();
        // Read from the database, unlike settings() above: the replaced heading is in memory after
        // the load and in the row after the close.
        EXPECT_EQ(StoredField("SubjectHeading"), heading);
    }
}

} // namespace
} // namespace velmora::test
