// The Reference edit: the input box named by the heading, the panel and its
// tooltip, Cancel, and nothing on disk before the job ends.
#include <QLineEdit>

#include "job_lifecycle_fixture.h"
#include "shell/status_panel_bar.h"

namespace velmora::test {
namespace {

class ReferenceEditTest : public JobWindowTest {};

// The edit must show in the job's data and on the panel while the file keeps its name. The heading
// is set before the job opens and must appear in the box title, its text, the panel and the
// tooltip.
TEST_F(ReferenceEditTest, AnAcceptedEditChangesOnlyTheJobsCopyAndThePanel) {
    settings().SubjectHeading = QStringLiteral("Case");
    const QString name = OpenJob();
    ASSERT_TRUE(window->cmdEditReference->isEnabled());
    dialogs.AnswerInput(QStringLiteral("Case & File 2024 notes"));
    window->cmdEditReference->click();
    const auto& box = dialogs.shown().back();
    EXPECT_EQ(box.title, "Velmora - Edit Case Data");
    EXPECT_EQ(box.text, "Enter new Case data\n\n\r(15 characters max.)");
    EXPECT_EQ(box.maxLength, 15) << "the box takes no more than it says";
    // The blanks and the ampersand each become a hyphen, and the result is cut to 15 characters:
    // "Case & File 2024 notes" turns into "Case---File-2024-notes" and then "Case---File-202".
    EXPECT_EQ(state().DemographicFields.Reference, "Case---File-202");
    EXPECT_TRUE(state().ReferenceEdited);
    EXPECT_EQ(window->StatusBar1->PanelText(6), "Case: Case---File-202");
    EXPECT_EQ(window->StatusBar1->PanelToolTip(6), "Click Copy Case, 2X-Click Copy All Data");
    EXPECT_EQ(SourceFiles(), QStringList{name}) << "disk changes only at the job's end";
    EXPECT_EQ(window->focusWidget(), static_cast<QWidget*>(window->txtFocus));
}

// An answer of nullopt is Cancel and an empty string is OK on an empty box. Both leave the
// Reference as it was, and Cancel before any edit also leaves ReferenceEdited false.
TEST_F(ReferenceEditTest, CancelKeepsWhatWasAndASecondCancelKeepsTheFirstEdit) {
    OpenJob();
    dialogs.AnswerInput(std::nullopt);
    window->cmdEditReference->click();
    EXPECT_EQ(state().DemographicFields.Reference, "R1");
    EXPECT_FALSE(state().ReferenceEdited);
    EXPECT_EQ(window->StatusBar1->PanelText(6), "Reference: R1");

    dialogs.AnswerInput(QStringLiteral("First"));
    window->cmdEditReference->click();
    dialogs.AnswerInput(QString()); // OK on an emptied box
    window->cmdEditReference->click();
    EXPECT_EQ(state().DemographicFields.Reference, "First");
    EXPECT_TRUE(state().ReferenceEdited);
    // The job's own Reference survives a parse of another name.
    state().DemographicFields.Reference = "Other";
    // Skip ends the job and renames the file. The new name must carry the edited "First", although
    // the parsed field was overwritten with "Other" just before.
    window->cmdSkip->click();
    EXPECT_TRUE(state().CurrentFileName.contains(" First 0 0_"))
        << state().CurrentFileName.toStdString();
}

// With this 20-character author, the edit puts the copy hint on panel 1 as a tooltip.
TEST_F(ReferenceEditTest, ALongAuthorMovesTheTooltipAndHeightAdjustmentKeepsIt) {
    Dictation d;
    d.author = QStringLiteral("Alexandra-Montgomery");
    OpenJob(d);
    dialogs.AnswerInput(QStringLiteral("A1"));
    window->cmdEditReference->click();
    EXPECT_EQ(window->StatusBar1->PanelToolTip(1), "2X-Click Copy All Data");

    // Emptied beforehand, so a tooltip set by the second edit would show. With the double-click
    // hint as the panel's own text it must stay empty, while panel 6 still takes the new
    // Reference.
    window->StatusBar1->SetPanelToolTip(1, QString());
    window->StatusBar1->SetPanelText(1, "DOUBLE-CLICK HERE one or more times");
    dialogs.AnswerInput(QStringLiteral("A2"));
    window->cmdEditReference->click();
    EXPECT_EQ(window->StatusBar1->PanelText(6), "Reference: A2");
    EXPECT_EQ(window->StatusBar1->PanelToolTip(1), "");
}

} // namespace
} // namespace velmora::test
