// The WORK FILTERS page's criteria on the real dialog: the Worktype and
// Department pairs, the boxes' input rules and the date pickers.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/work_filters_page.h"
#include "toolbox_fixture.h"

namespace velmora::test {
namespace {

// Every test here starts with the dialog open on the WORK FILTERS page, so that key presses,
// clicks and focus act on widgets that are really shown.
class FilterCriteriaTest : public ToolboxTest {
  protected:
    void SetUp() override {
        ToolboxTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function. Without this
        // check the next lines would go on with a dialog that may not have been made.
        if (HasFatalFailure()) return;
        OpenToolbox();
        // The ConfigPage values count from 1 and the tab positions from 0, hence the subtraction.
        dialog->tabConfiguration->setCurrentIndex(int(ConfigPage::WorkFilters) - 1);
        page = dialog->workFilters;
        controls = page->criteriaControls;
    }
    qsizetype Boxes() const { return dialogs.shown().size(); }

    // Both pointers are borrowed from the dialog and are valid only as long as it lives.
    WorkFiltersPage* page = nullptr;
    FilterCriteriaControls* controls = nullptr;
};

// The combo has a blank entry at position 0 and then the numbers 0 to 99, 101 in all. Position p
// therefore stands for p - 1: 13 writes "12", 100 writes "99", and 0 empties the box.
TEST_F(FilterCriteriaTest, AChosenPositionWritesItsNumberIntoTheBox) {
    for (CrossReferenceCriterion* pair : {controls->work, controls->dept}) {
        ASSERT_EQ(pair->combo()->count(), 101);
        EXPECT_EQ(pair->combo()->itemText(0), "");
        const std::pair<int, const char*> cases[] = {{1, "0"}, {100, "99"}, {13, "12"}, {0, ""}};
        for (const auto& [position, number] : cases) {
            // Opening the list first unlocks the edit field, so the check after the choice shows
            // that choosing locks it again.
            pair->DropDown();
            pair->combo()->setCurrentIndex(position);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so
            // the signal is sent by hand.
            emit pair->combo()->activated(position);
            EXPECT_EQ(pair->box()->text(), number) << position;
            EXPECT_TRUE(pair->IsLocked());
        }
    }
    // The boxes are the criteria the lists read.
    controls->work->combo()->setCurrentIndex(6);
    emit controls->work->combo()->activated(6);
    EXPECT_EQ(criteria.txtInQueueFilterWork, "5");
    EXPECT_EQ(criteria.txtInQueueFilterDepartment, "");

    // A choice made in code while the dialog is hidden still writes the box.
    dialog->hide();
    // No activated signal is sent this time. Click() is called directly and has to take the number
    // from the current position: 100 gives "99".
    controls->dept->combo()->setCurrentIndex(100);
    controls->dept->Click();
    EXPECT_EQ(criteria.txtInQueueFilterDepartment, "99");
}

TEST_F(FilterCriteriaTest, TheEditFieldOpensOnlyWithTheListAndKeepsANumberUpTo99) {
    QComboBox* combo = controls->work->combo();
    QLineEdit* edit = combo->lineEdit();
    // Filling the number box from code leaves the edit field locked. It also gives a criterion
    // that the typing below must not disturb.
    controls->work->box()->setText("7");
    EXPECT_TRUE(controls->work->IsLocked());
    combo->showPopup();
    EXPECT_FALSE(controls->work->IsLocked());
    combo->hidePopup();
    EXPECT_FALSE(controls->work->IsLocked()); // closed without a choice

    // The keys add up on one field. "1" and "2" make 12, a "3" would make 123, which is above 99,
    // and so empties it. After "0" the "5" is refused, because no digit may follow a leading zero,
    // and "x" is dropped.
    const std::pair<const char*, const char*> typing[] = {{"1", "1"}, {"2", "12"}, {"3", ""},
                                                          {"0", "0"}, {"5", "0"},  {"x", "0"}};
    edit->clear();
    for (const auto& [key, shown] : typing) {
        // Real key events are sent instead of setText, so the field's own handling of typed
        // characters is what gets tested.
        QTest::keyClicks(edit, QLatin1String(key));
        EXPECT_EQ(edit->text(), shown) << key;
    }
    edit->clear();
    QTest::keyClicks(edit, "42");
    EXPECT_EQ(edit->text(), "42");
    // The typed text is never the criterion.
    EXPECT_EQ(controls->work->box()->text(), "7");
    EXPECT_EQ(criteria.txtInQueueFilterWork, "7");

    // Only a chosen entry becomes the criterion: position 2 writes "1" over the "7" that survived
    // the typing, and locks the field again.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_TRUE(controls->work->IsLocked());
    EXPECT_EQ(criteria.txtInQueueFilterWork, "1");
}

TEST_F(FilterCriteriaTest, NumericBoxesKeepDigitsOnly) {
    QTest::keyClicks(controls->txtInQueueFilterAuthorID, "12x");
    EXPECT_EQ(controls->txtInQueueFilterAuthorID->text(), "12");
    // The text is cut at the first character that is not a digit. The digits after it are not
    // joined on, so the result is "12" and not "1234".
    controls->txtInQueueFilterSystemID->setText("12a34");
    EXPECT_EQ(controls->txtInQueueFilterSystemID->text(), "12");
    // A leading space or minus sign leaves nothing, because the cut comes before the first digit.
    // Leading zeros are kept, so the boxes hold digits as text and not a number.
    const std::pair<const char*, const char*> cases[] = {
        {" 5", ""}, {"-3", ""}, {"1.5", "1"}, {"007", "007"}};
    for (QLineEdit* box : {controls->txtInQueueFilterAuthorID, controls->txtInQueueFilterSystemID,
                           controls->txtInQueueFilterLength, controls->txtInQueueFilterSubject}) {
        for (const auto& [text, kept] : cases) {
            box->setText(QLatin1String(text));
            // The expected text is shortened to the box's own limit. The length box takes two
            // characters, so "007" becomes "00" there and stays whole in the other three.
            EXPECT_EQ(box->text(), QString::fromLatin1(kept).left(box->maxLength()))
                << box->objectName().toStdString() << " " << text;
        }
    }
    // The criteria hold what the last row, "007", left in each box, after the digit rule and the
    // length limit have both been applied.
    EXPECT_EQ(criteria.txtInQueueFilterAuthorID, "007");
    EXPECT_EQ(criteria.txtInQueueFilterSystemID, "007");
    EXPECT_EQ(criteria.txtInQueueFilterLength, "00");
    EXPECT_EQ(criteria.txtInQueueFilterSubject, "007");
    const std::pair<QLineEdit*, int> lengths[] = {
        {controls->txtInQueueFilterAuthor, 14},    {controls->txtInQueueFilterAuthorID, 6},
        {controls->txtInQueueFilterSystemID, 8},   {controls->txtInQueueFilterSaved, 14},
        {controls->txtInQueueFilterLength, 2},     {controls->txtInQueueFilterWork, 2},
        {controls->txtInQueueFilterDepartment, 2}, {controls->txtInQueueFilterSubject, 14},
        {controls->txtInQueueFilterSecretary, 2},  {controls->txtInQueueFilterDateFrom, 10},
        {controls->txtInQueueFilterDateTo, 10}};
    // The limits are checked on the real widgets because they also shape the results above and
    // below, such as "123" becoming "12" in a box of two characters.
    for (const auto& [box, length] : lengths)
        EXPECT_EQ(box->maxLength(), length) << box->objectName().toStdString();
    // The author and transcriptionist boxes take any text.
    controls->txtInQueueFilterAuthor->setText("O'Neil, J.");
    EXPECT_EQ(criteria.txtInQueueFilterAuthor, "O'Neil, J.");
}

// The range is applied to what the digit rule and the length limit leave. "95" is above 89, so it
// is told and becomes "89", while "123" is first cut to "12" and passes without a message.
TEST_F(FilterCriteriaTest, ExcAsgOverEightyNineIsToldOnceAndHeldAt89) {
    QLineEdit* box = controls->txtInQueueFilterSecretary;
    const std::tuple<const char*, const char*, int> cases[] = {
        {"95", "89", 1}, {"89", "89", 0}, {"0", "0", 0}, {"9x5", "9", 0}, {"123", "12", 0}};
    for (const auto& [text, kept, told] : cases) {
        // The box is emptied before the count is taken, so each row starts alike and only the
        // message caused by its own text is counted.
        box->clear();
        const qsizetype before = Boxes();
        box->setText(QLatin1String(text));
        EXPECT_EQ(box->text(), kept) << text;
        EXPECT_EQ(criteria.txtInQueueFilterSecretary, kept) << text;
        // This must hold before the message is read, since last() needs a list that is not empty.
        // It also catches a second message set off when the box is corrected to 89.
        ASSERT_EQ(Boxes(), before + told) << text;
        if (told) {
            EXPECT_EQ(dialogs.shown().last().title, "Velmora - Exc/Asg");
            EXPECT_EQ(dialogs.shown().last().text, "Exclusive Assignment range is 0 to 89.");
            EXPECT_EQ(dialogs.shown().last().icon, DialogIcon::Information);
        }
    }
}

TEST_F(FilterCriteriaTest, PickedDatesAreWrittenInTheDateOrder) {
    // The dialog's own setting of the pickers wrote no date criterion.
    EXPECT_EQ(criteria.txtInQueueFilterDateFrom, "");
    EXPECT_EQ(criteria.txtInQueueFilterDateTo, "");
    // Days and months are written without leading zeros and years with four digits. The first two
    // rows use the same date, so only the order can account for the different text.
    const std::tuple<const char*, QDate, const char*> cases[] = {
        {"MMDDYY", QDate(2015, 3, 7), "3/7/2015"},
        {"DDMMYY", QDate(2015, 3, 7), "7/3/2015"},
        {"MMDDYY", QDate(2014, 12, 25), "12/25/2014"},
        {"DDMMYY", QDate(2014, 12, 25), "25/12/2014"},
    };
    for (const auto& [order, date, text] : cases) {
        state().DateOrder = QLatin1String(order);
        // A date editor announces a date only when it changes. Moving to another day first makes
        // the next line a real change, even when two rows share a date.
        controls->DTPickerDictatedFrom->setDate(QDate(2016, 1, 1));
        controls->DTPickerDictatedFrom->setDate(date);
        EXPECT_EQ(controls->txtInQueueFilterDateFrom->text(), text);
        EXPECT_EQ(criteria.txtInQueueFilterDateFrom, text);
    }
    // A press on the picker writes the date it shows, also unchanged.
    state().DateOrder = "MMDDYY";
    controls->txtInQueueFilterDateTo->setText("1/1/04");
    EXPECT_EQ(criteria.txtInQueueFilterDateTo, "1/1/04"); // typed dates stay as typed
    // The picker's date is read before the press so that the text can be compared with what was on
    // show. It must also be the fixture clock's date and not the computer's.
    const QDate shown = controls->DTPickerDictatedTo->date();
    QTest::mouseClick(controls->DTPickerDictatedTo, Qt::RightButton);
    EXPECT_EQ(controls->txtInQueueFilterDateTo->text(),
              QStringLiteral("%1/%2/%3").arg(shown.month()).arg(shown.day()).arg(shown.year()));
    EXPECT_EQ(shown, clock.Now().date());
}

TEST_F(FilterCriteriaTest, TheLockedNumberBoxesPassTheFocusOn) {
    // A widget can hold the keyboard focus only in the active window, so the dialog is made active
    // before any focus is checked.
    QApplication::setActiveWindow(dialog.get());
    controls->work->box()->setText("4");
    for (QLineEdit* box : {controls->txtInQueueFilterWork, controls->txtInQueueFilterDepartment}) {
        EXPECT_TRUE(box->isReadOnly());
        // The click would normally leave the focus in the box. It has to move on to txtFocus, and
        // the "4" set before must remain.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(box->hasFocus());
        EXPECT_TRUE(dialog->txtFocus->hasFocus());
    }
    EXPECT_EQ(controls->txtInQueueFilterWork->text(), "4");
}

// A recall, a Paste or Defaults change the criteria; the controls then show
// them through their rules.
TEST_F(FilterCriteriaTest, ShownCriteriaPassTheRules) {
    // These values are written straight into the criteria, so the controls know nothing of them
    // until ShowCriteria runs.
    criteria.txtInQueueFilterLength = "1.5";
    criteria.txtInQueueFilterAuthor = "Smith";
    criteria.chkInQueueFilterPriority = true;
    criteria.txtInQueueFilterWork = "12";
    controls->ShowCriteria();
    EXPECT_EQ(controls->txtInQueueFilterLength->text(), "1");
    // Showing a criterion can change it. The length box cuts "1.5" to "1" and writes that back, so
    // the lists filter by what the user sees.
    EXPECT_EQ(criteria.txtInQueueFilterLength, "1");
    EXPECT_EQ(controls->txtInQueueFilterAuthor->text(), "Smith");
    EXPECT_TRUE(controls->chkInQueueFilterPriority->isChecked());
    // The Worktype combo's position is set by this separate call and not relied on after
    // ShowCriteria alone. Number 12 is found at position 13 because of the blank entry.
    page->SelectFilterCrossReferences();
    EXPECT_EQ(controls->work->combo()->currentIndex(), 13);
    // The click clears the tick that ShowCriteria set, which shows that the box still writes to
    // the criteria after being filled from them.
    controls->chkInQueueFilterPriority->click();
    EXPECT_FALSE(criteria.chkInQueueFilterPriority);
}

} // namespace
} // namespace velmora::test
