// The Work/Dept cross-reference frame on the real dialog over a live
// settings database: choosing, picking, saving and clearing names.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <tuple>

#include "config/ui/pages/cross_reference_frame.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/work_filters_page.h"
#include "toolbox_fixture.h"

namespace velmora::test {
namespace {

class CrossReferenceFrameTest : public ToolboxTest {
  protected:
    void SetUp() override {
        ToolboxTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the next lines would use a dialog that may not have been made.
        if (HasFatalFailure()) return;
        frame = dialog->crossReferences;
        filterWork = dialog->workFilters->criteriaControls->work;
        filterDept = dialog->workFilters->criteriaControls->dept;
    }
    // The numbers are stored as text, where "10" sorts before "2", so the query casts them to
    // integers. Position k of the result is then the name of number k as long as no row is
    // missing. The column name is put into the SQL text because an identifier cannot be bound as a
    // parameter.
    QStringList Column(const char* column) {
        QSqlQuery q(database().Connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM WorkXRef ORDER BY "
                                          "CAST(NumericSorter AS INTEGER)")
                               .arg(QLatin1String(column))));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    static QStringList Items(const QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    static QStringList Numbers() {
        QStringList numbers;
        for (int k = 0; k < 100; ++k)
            numbers << QString::number(k);
        return numbers;
    }
    // Setting the index from code does not make QComboBox emit activated, which it keeps for a
    // choice by the user. The signal is therefore sent by hand, after the index, as it would be
    // for a real choice.
    void Choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // The filter with Worktype 5 and Department 12, on the WORK FILTERS page.
    void EnterFilter() {
        // The values are taken up when the WORK FILTERS page is entered, so the helper goes there
        // and then returns to the first page. A tab's index is one less than its ConfigPage
        // number.
        recalled.txtInQueueFilterWork = "5";
        recalled.txtInQueueFilterDepartment = "12";
        dialog->tabConfiguration->setCurrentIndex(int(ConfigPage::WorkFilters) - 1);
        dialog->tabConfiguration->setCurrentIndex(int(ConfigPage::GeneralSettings) - 1);
    }
    // Types a name into a name box and leaves it for the focus box.
    void TypeAndLeave(QLineEdit* box, const QString& name) {
        // A widget has the keyboard focus just while its window is active, so without this line
        // the check of hasFocus below would fail.
        QApplication::setActiveWindow(dialog.get());
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        box->setText(name);
        // Leaving the box is what stores the name; setting the text does not. Another widget has
        // to take the focus for that to happen.
        dialog->txtFocus->setFocus();
    }

    CrossReferenceFrame* frame = nullptr;
    CrossReferenceCriterion* filterWork = nullptr;
    CrossReferenceCriterion* filterDept = nullptr;
};

TEST_F(CrossReferenceFrameTest, OpensOnNumberZeroWithTheNamesInNumberOrder) {
    // Row 10 stored after the others: the names still follow the numbers.
    Exec("UPDATE WorkXRef SET WorkXRef = 'Ten' WHERE NumericSorter = '10'");
    // The row is copied out, deleted and put back. A list filled in the order of storage would
    // then show "Ten" at the end and not at position 10.
    Exec("CREATE TABLE keep AS SELECT * FROM WorkXRef WHERE NumericSorter = '10'");
    Exec("DELETE FROM WorkXRef WHERE NumericSorter = '10'");
    Exec("INSERT INTO WorkXRef SELECT * FROM keep");
    OpenToolbox();
    // The frame relies on position and number being the same in all three lists, which is why a
    // combo index can stand for a number throughout these tests.
    EXPECT_EQ(Items(frame->comboWorkXRefNumericSorter), Numbers());
    EXPECT_EQ(Items(frame->comboWorkCrossRef), Column("WorkXRef"));
    EXPECT_EQ(Items(frame->comboDeptCrossRef), Column("DeptXRef"));
    EXPECT_EQ(frame->comboWorkCrossRef->itemText(10), "Ten");
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "0");
    EXPECT_EQ(frame->comboWorkXRefNumericSorter->currentIndex(), 0);
    EXPECT_EQ(frame->txtWorkXRef->text(), Column("WorkXRef")[0]);
    EXPECT_TRUE(frame->txtWorkXRefNumericSorter->isReadOnly());
    EXPECT_EQ(frame->txtWorkXRef->maxLength(), 30);
    EXPECT_EQ(frame->txtDeptXRef->maxLength(), 30);

    Choose(frame->comboWorkXRefNumericSorter, 10);
    EXPECT_EQ(frame->txtWorkXRef->text(), "Ten");
    EXPECT_EQ(frame->comboWorkCrossRef->currentIndex(), 10);
    // Activating the form again puts the frame back on number 0, whatever number was shown before.
    dialog->Form_Activate();
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "0");
}

TEST_F(CrossReferenceFrameTest, ANameTypedAtTwelveIsStoredAndListedEverywhere) {
    OpenToolbox();
    EnterFilter();
    // The order matters: the frame must show 12 before the name is typed, since a name is stored
    // under the number shown.
    Choose(frame->comboWorkXRefNumericSorter, 12);
    TypeAndLeave(frame->txtWorkXRef, "Cardiology");
    EXPECT_EQ(Column("WorkXRef")[12], "Cardiology");
    EXPECT_EQ(frame->comboWorkCrossRef->itemText(12), "Cardiology");
    // The filter's list begins with an empty entry for no filter, so number k is at index k + 1:
    // number 12 is at 13, and a hundred names make 101 entries.
    EXPECT_EQ(filterWork->combo()->itemText(13), "Cardiology");
    EXPECT_EQ(filterWork->combo()->count(), 101);
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "12");
    EXPECT_EQ(frame->comboWorkXRefNumericSorter->currentIndex(), 12);
    // The filter's criteria never change through a name.
    EXPECT_EQ(criteria.txtInQueueFilterWork, "5");
    // Worktype 5 is still chosen at index 5 + 1. Replacing an entry of the list must not move the
    // choice, or the filter would change without the user touching it.
    EXPECT_EQ(filterWork->combo()->currentIndex(), 6);
    EXPECT_EQ(filterWork->combo()->currentText(), Column("WorkXRef")[5]);

    // An emptied name is stored empty; the combo's edit text shows the number.
    TypeAndLeave(frame->txtWorkXRef, "");
    // An empty name is a value of its own and is not replaced by the number in the table or in the
    // list. Just the edit text of the combo falls back to "12".
    EXPECT_EQ(Column("WorkXRef")[12], "");
    EXPECT_EQ(frame->comboWorkCrossRef->itemText(12), "");
    EXPECT_EQ(frame->comboWorkCrossRef->currentText(), "12");

    // A Dept name typed and left for another number is written first.
    TypeAndLeave(frame->txtDeptXRef, "Oncology");
    // The Dept box follows the same path as the Work box: the column, the frame's list and the
    // filter's list at index 13 all take the name.
    EXPECT_EQ(Column("DeptXRef")[12], "Oncology");
    EXPECT_EQ(filterDept->combo()->itemText(13), "Oncology");
    EXPECT_EQ(criteria.txtInQueueFilterDepartment, "12");
}

TEST_F(CrossReferenceFrameTest, ANameBeingTypedIsStoredBeforeTheNextChoiceActs) {
    OpenToolbox();
    Choose(frame->comboWorkXRefNumericSorter, 12);
    QApplication::setActiveWindow(dialog.get());
    frame->txtDeptXRef->setFocus();
    frame->txtDeptXRef->setText("Oncology");
    // The box still has the focus and its name is not yet stored when the next number is chosen.
    // The frame has to write it under 12 first; changing the number before the write would put
    // "Oncology" on 3.
    Choose(frame->comboWorkXRefNumericSorter, 3);
    EXPECT_EQ(Column("DeptXRef")[12], "Oncology");
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "3");
    // The box now shows the name of 3. Text left over from 12 would be stored under 3 at the next
    // leave.
    EXPECT_EQ(frame->txtDeptXRef->text(), Column("DeptXRef")[3]);
}

// The name boxes have the keys whenever a list is opened from them: a name
// picked then moves the frame to its number, the box's name stored first.
TEST_F(CrossReferenceFrameTest, ANamePickedWhileItsBoxHasTheKeysMovesTheFrame) {
    // Each name is given to a single number, so the number a pick should end on is beyond doubt.
    Exec("UPDATE WorkXRef SET WorkXRef = 'Cardiology' WHERE NumericSorter = '5'");
    Exec("UPDATE WorkXRef SET DeptXRef = 'Oncology' WHERE NumericSorter = '9'");
    OpenToolbox();
    QApplication::setActiveWindow(dialog.get());
    for (const auto& [what, combo, box, index, number] :
         {std::tuple{"Work", frame->comboWorkCrossRef, frame->txtWorkXRef, 5, "5"},
          std::tuple{"Dept", frame->comboDeptCrossRef, frame->txtDeptXRef, 9, "9"}}) {
        SCOPED_TRACE(what);
        // Both rounds start at 2, so arriving at 5 or 9 is a real move. The focused box then holds
        // the name of 2, which is what gets stored before the pick acts.
        Choose(frame->comboWorkXRefNumericSorter, 2);
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        Choose(combo, index);
        EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), number);
        EXPECT_EQ(frame->comboWorkXRefNumericSorter->currentIndex(), index);
    }
    // The picked names still stand at their own numbers, so the name stored on leaving 2 did not
    // land on the number moved to.
    EXPECT_EQ(Column("WorkXRef")[5], "Cardiology");
    EXPECT_EQ(Column("DeptXRef")[9], "Oncology");
}

TEST_F(CrossReferenceFrameTest, PicksEndOnTheLowestNumberWithTheName) {
    // In an SQL literal the doubled quote stands for one, so the stored name is Doctor's Notes. It
    // checks that a name with a quote can be looked up.
    Exec("UPDATE WorkXRef SET WorkXRef = 'Letters' WHERE NumericSorter IN ('3', '7')");
    Exec("UPDATE WorkXRef SET WorkXRef = 'Doctor''s Notes' WHERE NumericSorter = '20'");
    Exec("UPDATE WorkXRef SET DeptXRef = 'Same' WHERE NumericSorter IN ('4', '8')");
    OpenToolbox();
    // A pick is resolved by its name and not by its position: entry 7 reads "Letters", and the
    // lowest number with that name is 3.
    Choose(frame->comboWorkCrossRef, 7);
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "3");
    // Choosing a number goes on through its Work name as well, so 7 ends on 3 too, and the number
    // list has to follow to 3.
    Choose(frame->comboWorkXRefNumericSorter, 7);
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "3");
    EXPECT_EQ(frame->comboWorkXRefNumericSorter->currentIndex(), 3);

    Choose(frame->comboWorkCrossRef, 20);
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "20");
    EXPECT_EQ(frame->txtWorkXRef->text(), "Doctor's Notes");

    // Numbers sharing only a Dept name: a number stays, a Dept pick goes to
    // the lowest.
    Choose(frame->comboWorkXRefNumericSorter, 8);
    // The Work name of 8 belongs to no other number, and the shared Dept name plays no part when a
    // number is chosen, so 8 stays.
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "8");
    Choose(frame->comboDeptCrossRef, 8);
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "4");
    EXPECT_EQ(frame->txtDeptXRef->text(), "Same");
}

// Names are found as they stand: with "letters" at 3 and "Letters" at 7,
// every number is reached by its own name. "Letters" picked with the mouse
// from the open Work list shows 7, as do the number 7 and a pick of the
// Dept name of 7 (whose chain goes on through the Work name there); "SAME"
// picked from the Dept list shows 8 beside "same" at 4.
TEST_F(CrossReferenceFrameTest, APickFindsTheNameAsItStandsBeforeLetterCaseAside) {
    Exec("UPDATE WorkXRef SET WorkXRef = 'letters' WHERE NumericSorter = '3'");
    Exec("UPDATE WorkXRef SET WorkXRef = 'Letters' WHERE NumericSorter = '7'");
    Exec("UPDATE WorkXRef SET DeptXRef = 'same' WHERE NumericSorter = '4'");
    Exec("UPDATE WorkXRef SET DeptXRef = 'SAME' WHERE NumericSorter = '8'");
    Exec("UPDATE WorkXRef SET DeptXRef = 'Seventh' WHERE NumericSorter = '7'");
    OpenToolbox();
    QApplication::setActiveWindow(dialog.get());
    // A real click in the open list makes the combo set its index and send its signals itself, in
    // its own order. Choose merely imitates that and could miss a case where the combo matches the
    // text without regard to letter case.
    const auto pick = [](QComboBox* combo, int index) {
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        const QModelIndex item = list->model()->index(index, 0);
        // The list is longer than its window. An entry scrolled out of sight has no place inside
        // the viewport for the click to hit.
        list->scrollTo(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(item).center());
        // Events still waiting, such as those that close the list, are handled before anything is
        // checked.
        QCoreApplication::processEvents();
    };
    const struct {
        const char* what;
        QComboBox* combo;
        int index;
        const char* number;
        const char* work;
        const char* dept;
    } rows[] = {
        {"Work name Letters", frame->comboWorkCrossRef, 7, "7", "Letters", "Seventh"},
        {"Work name letters", frame->comboWorkCrossRef, 3, "3", "letters", nullptr},
        {"Dept name of 7", frame->comboDeptCrossRef, 7, "7", "Letters", "Seventh"},
        {"Dept name SAME", frame->comboDeptCrossRef, 8, "8", nullptr, "SAME"},
        {"Dept name same", frame->comboDeptCrossRef, 4, "4", nullptr, "same"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // None of the rows uses 50, so each pick has to move the frame, and a pick that does
        // nothing cannot pass on the number left by the row before.
        Choose(frame->comboWorkXRefNumericSorter, 50);
        pick(r.combo, r.index);
        EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), r.number);
        EXPECT_EQ(frame->comboWorkXRefNumericSorter->currentText(), r.number);
        // A null name means that the test did not set that column for the number, so it is not
        // compared.
        if (r.work) EXPECT_EQ(frame->txtWorkXRef->text(), r.work);
        if (r.dept) EXPECT_EQ(frame->txtDeptXRef->text(), r.dept);
    }
    // The number 7 itself: its chain goes on through "Letters".
    Choose(frame->comboWorkXRefNumericSorter, 50);
    // If the lookup ignored letter case first, this would end on 3, where "letters" stands.
    Choose(frame->comboWorkXRefNumericSorter, 7);
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "7");
    EXPECT_EQ(frame->txtWorkXRef->text(), "Letters");
}

TEST_F(CrossReferenceFrameTest, ClearSetsOneColumnToTheNumbersAfterAYes) {
    OpenToolbox();
    // The filter is filled first so that the test can show it unchanged after the lists are
    // rewritten.
    EnterFilter();
    const QStringList work = Column("WorkXRef");
    const QStringList dept = Column("DeptXRef");
    Choose(frame->comboWorkXRefNumericSorter, 12);

    // Answers are queued before the click that asks the question. A No has to leave the table, the
    // list and the shown number as they were.
    dialogs.Answer(DialogAnswer::No);
    frame->cmdWorkClear->click();
    EXPECT_EQ(Column("WorkXRef"), work);
    EXPECT_EQ(Items(frame->comboWorkCrossRef), work);
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "12");
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Work Cross Reference");
    EXPECT_EQ(dialogs.shown().last().text,
              "Are you sure you want to clear the Work cross reference list?");
    EXPECT_EQ(dialogs.shown().last().buttons, DialogButtons::YesNo);
    EXPECT_EQ(dialogs.shown().last().icon, DialogIcon::Question);

    dialogs.Answer(DialogAnswer::Yes);
    frame->cmdWorkClear->click();
    // Clearing does not empty the names: each becomes its own number, so the lists still have a
    // readable entry for every number.
    EXPECT_EQ(Column("WorkXRef"), Numbers());
    // The other column is compared in full, since both columns are in the same rows and one update
    // could easily touch both.
    EXPECT_EQ(Column("DeptXRef"), dept);
    EXPECT_EQ(Items(frame->comboWorkCrossRef), Numbers());
    EXPECT_EQ(Items(filterWork->combo()), QStringList{""} + Numbers());
    EXPECT_EQ(Items(frame->comboDeptCrossRef), dept);
    // After the clear the frame returns from 12 to number 0, both in its number box and in its
    // list.
    EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), "0");
    EXPECT_EQ(frame->comboWorkXRefNumericSorter->currentIndex(), 0);
    EXPECT_EQ(criteria.txtInQueueFilterWork, "5");
    EXPECT_EQ(criteria.txtInQueueFilterDepartment, "12");
    // The filter's list was filled anew, yet the choice must come back to index 6, number 5.
    // Filling a combo again normally disturbs its current index, which must not reach the
    // criteria.
    EXPECT_EQ(filterWork->combo()->currentIndex(), 6);

    dialogs.Answer(DialogAnswer::Yes);
    frame->cmdDeptClear->click();
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Department Cross Reference");
    EXPECT_EQ(dialogs.shown().last().text,
              "Are you sure you want to clear the Department cross reference list?");
    EXPECT_EQ(Column("DeptXRef"), Numbers());
    EXPECT_EQ(Items(filterDept->combo()), QStringList{""} + Numbers());
    EXPECT_EQ(criteria.txtInQueueFilterDepartment, "12");
    // No answer is left over, so each of the three clicks asked its question.
    EXPECT_EQ(dialogs.remainingAnswers(), 0);
}

// Closing writes the Dept name too, so a name typed just before the close
// is kept.
TEST_F(CrossReferenceFrameTest, CloseStoresBothNamesOfTheShownNumber) {
    OpenToolbox();
    Choose(frame->comboWorkXRefNumericSorter, 12);
    // The text is set without giving the boxes the focus, so no leaving of a box can store it. The
    // names reach the table through the close alone.
    frame->txtWorkXRef->setText("Neurology");
    frame->txtDeptXRef->setText("Ward 4");
    dialog->mnuClose->trigger();
    EXPECT_EQ(Column("WorkXRef")[12], "Neurology");
    EXPECT_EQ(Column("DeptXRef")[12], "Ward 4");
    // The frame's list is brought up to date by the close too, not just the table.
    EXPECT_EQ(frame->comboDeptCrossRef->itemText(12), "Ward 4");
    EXPECT_FALSE(database().InTransaction());

    // A refused write takes the whole close back and the typed names stay.
    OpenToolbox();
    // The dialog has been opened again and starts on number 0, so 12 must be chosen before typing.
    Choose(frame->comboWorkXRefNumericSorter, 12);
    frame->txtDeptXRef->setText("Ward 5");
    // The trigger is added after the first close has stored its names, so the second close is the
    // one refused.
    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON WorkXRef BEGIN SELECT RAISE(ABORT, 'x'); END");
    dialog->close();
    EXPECT_EQ(Column("DeptXRef")[12], "Ward 4");
    // The typed name is kept in the box although the table holds "Ward 4", so the user can close
    // again without typing it anew.
    EXPECT_EQ(frame->txtDeptXRef->text(), "Ward 5");
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Toolbox");
}

// A name or a Clear that the store refuses is told, and the frame shows what
// is stored.
TEST_F(CrossReferenceFrameTest, ARefusedNameOrClearIsTold) {
    // The refusal is a notice and takes no answer from the queue. The question before a clear
    // still needs its own.
    dialogs.SetNoticesNeedNoAnswer(true);
    OpenToolbox();
    Choose(frame->comboWorkXRefNumericSorter, 12);
    const QStringList work = Column("WorkXRef");
    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON WorkXRef BEGIN SELECT RAISE(ABORT, 'x'); END");

    TypeAndLeave(frame->txtWorkXRef, "Neurology");
    EXPECT_EQ(Column("WorkXRef"), work);
    // Unlike a refused close, a refused name goes back to the stored one. The box then does not
    // show a name that the table lacks.
    EXPECT_EQ(frame->txtWorkXRef->text(), work[12]);
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Work Cross Reference");
    EXPECT_EQ(dialogs.shown().last().text,
              "The Work name of number 12 could not be stored; the stored name is unchanged.");

    // The Yes answers the question, and the notice about the failed clear follows it. That is why
    // the last dialog shown is the warning.
    dialogs.Answer(DialogAnswer::Yes);
    frame->cmdDeptClear->click();
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Department Cross Reference");
    EXPECT_EQ(dialogs.shown().last().text,
              "The Department cross reference list could not be cleared; the stored names are "
              "unchanged.");
    EXPECT_EQ(dialogs.shown().last().icon, DialogIcon::Warning);
}

// A table short of rows reads the missing numbers as names of their own.
TEST_F(CrossReferenceFrameTest, FewerThanAHundredRowsReadAsTheirNumbers) {
    // This leaves the sixty rows 0 to 59. The lists must still have a hundred entries, because
    // their index stands for the number.
    Exec("DELETE FROM WorkXRef WHERE CAST(NumericSorter AS INTEGER) >= 60");
    OpenToolbox();
    EXPECT_EQ(frame->comboWorkCrossRef->count(), 100);
    EXPECT_EQ(frame->comboDeptCrossRef->itemText(75), "75");
    Choose(frame->comboWorkXRefNumericSorter, 75);
    EXPECT_EQ(frame->txtWorkXRef->text(), "75");
    // Number 75 has no row to update, so the name is not stored and the list goes on showing the
    // number.
    TypeAndLeave(frame->txtWorkXRef, "Nowhere");
    EXPECT_EQ(frame->comboWorkCrossRef->itemText(75), "75");
    dialogs.Answer(DialogAnswer::Yes);
    frame->cmdDeptClear->click();
    // The clear writes to the rows that exist and adds none: the column reads 0 to 59 and nothing
    // more.
    EXPECT_EQ(Column("DeptXRef"), Numbers().mid(0, 60));
    EnterFilter();
    // The filter's list is filled up in the same way: the empty entry and a hundred names, with
    // number 99 at index 100.
    EXPECT_EQ(filterWork->combo()->count(), 101);
    EXPECT_EQ(filterWork->combo()->itemText(100), "99");

    // Missing rows must not make the close fail, or the other settings would be taken back with
    // it. The changed value shows that the save went through, and the sixty rows show that it
    // added none.
    settings().AutoPreview = "4";
    dialog->mnuClose->trigger();
    EXPECT_EQ(StoredField("AutoPreview"), "4");
    EXPECT_EQ(Column("WorkXRef").size(), 60);
}

} // namespace
} // namespace velmora::test
