// The WORK FILTERS page on the real dialog over a real settings database:
// the filter buttons, the up/down arrows, the recall click and the one list
// of filter names behind the three filter combos.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "config/ui/frm_configuration.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/work_filter_buttons.h"
#include "config/ui/pages/work_filters_page.h"
#include "filters/filter_definitions.h"
#include "filters/filter_recall.h"
#include "settings/work_filter_criteria.h"
#include "shell/filter_name_list.h"
#include "shell/main_window_fixture.h"

namespace velmora::test {
namespace {

// Works the page's buttons, arrows and lists over a database with two filters, A at sort 1001 and
// B at 1002, and compares three things that must agree: the stored rows, the shared list of names
// and the criteria on the page. The fixture wires the real recall into the dialog and notes each
// recall in `recalls` and each position chosen for the main window in `chosen`. Failed writes are
// brought about with database triggers that refuse them. The enumerators are positions in the
// page's cmdFilterButtons, so their order has to match that array.
enum Button { AddNew, SaveChanges, Delete, Copy, Paste, Defaults };

// Builds its own dialog on MainWindowTest because the recall here is the real one, not the
// recorded one of ToolboxTest.
class WorkFiltersPageTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A fatal failure in the base's SetUp returns only from that function, so it has to be
        // asked for here before the window and database are used.
        if (HasFatalFailure()) return;
        // Plain notices pass by themselves, so tests queue answers for questions and input boxes.
        dialogs.SetNoticesNeedNoAnswer(true);
        // The shipped first filter becomes A; the schema keeps one filter.
        Exec("DELETE FROM FilterDefinitions WHERE ForcedSort <> '1001'");
        Exec("UPDATE FilterDefinitions SET FilterName = 'A'");
        // A has nearly every field filled, B below little more than a source and an author. A copy
        // from A to B, or a reset of A, thus shows in many fields at once.
        Exec("UPDATE FilterDefinitions SET "
             "Author = 'Smith', AuthorID = '12', Work = '12', Department = '4', "
             "Subject = '55', Saved = 'Mary', Secretary = '7', FilterPoolPathChoice = '1', "
             "RecordedFrom = '1/2/2020', RecordedTo = '3/4/2021', SystemID = '99', "
             "Length = '5', Priority = 1, SavedOnly = 0, ExcAsgAny = 1 WHERE FilterName = 'A'");
        AddRow("B", "1002", "FilterPoolPathChoice = '2', Author = 'Jones'");
        // A source choice counts from 0 and the folders from 1, so B's choice '2' means
        // SourceFolder3.
        runState.SourceFolder1 = drive.Path("S1/");
        runState.SourceFolder2 = drive.Path("S2/");
        runState.SourceFolder3 = drive.Path("S3/");
        runState.SourceFolder4 = drive.Path("S4/");
        runState.ActiveSourceFolder = runState.SourceFolder1;
        // Comes last, because loading the dialog and entering the page read the rows and folders
        // set above.
        Make();
    }
    // The dialog's hook calls the recall, so the dialog is destroyed first and the recall second,
    // while the window and database still exist.
    void TearDown() override {
        dialog.reset();
        recall.reset();
        MainWindowTest::TearDown();
    }
    // The dialog as the program wires it, with the real recall; the main
    // window's combos note the positions chosen in them.
    void Make() {
        // These hooks reach into the dialog, which is built further down. They look it up when
        // called, so the recall may exist first but must not run until then.
        FilterRecallHooks recallHooks;
        recallHooks.chosenName = [this] { return dialog->comboFilterRecall->currentText(); };
        recallHooks.setPoolChoice = [this](const QString& t) {
            window->txtFilterPoolPathChoice->setText(t);
        };
        recallHooks.sourcePosition = [this] { return Page().comboFilterPoolPath->currentIndex(); };
        // Setting the index from code does not send the signal of a user's choice, so the click
        // handler is called as well; it makes the source folder active.
        recallHooks.selectSource = [this](int position) {
            Page().comboFilterPoolPath->setCurrentIndex(position);
            Page().comboFilterPoolPath_Click();
        };
        recallHooks.showCriteria = [this] { Controls().ShowCriteria(); };
        recall = std::make_unique<WorkFilters>(runState, database(), dialogs, criteria,
                                               std::move(recallHooks));
        ConfigurationHooks hooks;
        // Counts the call and then runs it, so a test can check both how often a filter was
        // recalled and what the recall did.
        hooks.filterRecall = [this] {
            ++recalls;
            recall->FilterRecall();
        };
        // Notes the position and sets both lists of the main window, which Positions() reads back.
        // An empty `chosen` therefore means that nothing was chosen there.
        hooks.chooseFilterChoice = [this](int position) {
            chosen << position;
            window->comboFilterChoice->setCurrentIndex(position);
            window->comboFilterChoiceCompleted->setCurrentIndex(position);
        };
        dialog = std::make_unique<frmConfiguration>(programFolder, runState, settings(), criteria,
                                                    database(), dialogs, clock, *window, hooks);
        dialog->EnsureLoaded();
        // Both windows are really shown, as visibility and focus are checked by some tests.
        window->show();
        dialog->cmdToolbox_Click();
        EnterPage();
    }
    void EnterPage() {
        // Stepping to the first tab makes the second a change even when the page is already
        // showing; choosing the current tab again would run nothing.
        dialog->tabConfiguration->setCurrentIndex(0);
        dialog->tabConfiguration->setCurrentIndex(1);
        // Cleared after the entry, whose own recall would otherwise be counted in the test.
        recalls = 0;
        chosen.clear();
    }
    WorkFiltersPage& Page() { return *dialog->workFilters; }
    FilterCriteriaControls& Controls() { return *Page().criteriaControls; }
    // click() does nothing on a disabled button, so Paste has an effect only once Copy has enabled
    // it.
    void Press(Button b) { Page().cmdFilterButtons[b]->click(); }
    // The user picks a filter in the page's list.
    void Pick(const QString& name) {
        const int position = dialog->comboFilterRecall->findText(name);
        ASSERT_GE(position, 0) << name.toStdString();
        dialog->comboFilterRecall->setCurrentIndex(position);
        // Qt sends `activated` for a user's choice and not for setCurrentIndex, so it is sent by
        // hand to run the page's recall.
        emit dialog->comboFilterRecall->activated(position);
    }
    void Exec(const QString& sql) {
        QSqlQuery q(database().Connection());
        // A failed assertion here returns only from this helper; the calling test is marked as
        // failed but goes on.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // Adds to the database alone. A test that wants the name in the three lists refills
    // `filterNames` as well. `set` is the body of an SQL SET clause, so text values carry their
    // own quotes.
    void AddRow(const QString& name, const QString& sort, const QString& set = {}) {
        QSqlQuery q(database().Connection());
        q.prepare("INSERT INTO FilterDefinitions (FilterName, ForcedSort) VALUES (?, ?)");
        q.addBindValue(name);
        q.addBindValue(sort);
        ASSERT_TRUE(q.exec());
        if (!set.isEmpty())
            Exec(QString("UPDATE FilterDefinitions SET %1 WHERE FilterName = '%2'").arg(set, name));
    }
    // Every stored row, field by field, in their order.
    QStringList Table() {
        QSqlQuery q(database().Connection());
        // Taking all columns lets a comparison of two Table() results catch a change in any field.
        // The sort is compared as a number, since as text "999" would come after "1001".
        EXPECT_TRUE(q.exec("SELECT * FROM FilterDefinitions ORDER BY CAST(ForcedSort AS INTEGER)"));
        QStringList rows;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << q.record().fieldName(i) + "=" + q.value(i).toString();
            rows << fields.join("|");
        }
        return rows;
    }
    QString Field(const QString& name, const QString& field) {
        const auto row = FilterDefinitions(database()).Find(name);
        // Tells a missing row from an empty field: after a delete the answer is "(none)", not "".
        if (!row) return "(none)";
        QSqlQuery q(database().Connection());
        // A column name cannot be a bound value, so it is put into the text; the filter's name is
        // bound.
        q.prepare(QString("SELECT %1 FROM FilterDefinitions WHERE FilterName = ?").arg(field));
        q.addBindValue(name);
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toString();
    }
    QStringList ListNames() { return window->filterNames->Names(); }
    // Each of the three lists' chosen position.
    QList<int> Positions() {
        return {dialog->comboFilterRecall->currentIndex(),
                window->comboFilterChoice->currentIndex(),
                window->comboFilterChoiceCompleted->currentIndex()};
    }
    // Needs at least one box shown, and the reference should not be kept past the next one, as the
    // list may move its entries when it grows.
    const ScriptedDialogs::Shown& LastBox() { return dialogs.shown().last(); }

    // The page and the recall work on this one object. It is declared before both so that it
    // outlives them.
    WorkFilterCriteria criteria;
    std::unique_ptr<WorkFilters> recall;
    std::unique_ptr<frmConfiguration> dialog;
    // Calls since the page was last entered or a test set it to 0; Pick() counts as one too.
    int recalls = 0;
    QList<int> chosen;
};

// --- The one list ----------------------------------------------------------------------

TEST_F(WorkFiltersPageTest, TheThreeCombosShowOneListOfNames) {
    // Compares the models themselves: lists that merely held equal names would fail here.
    EXPECT_EQ(dialog->comboFilterRecall->model(), window->comboFilterChoice->model());
    EXPECT_EQ(dialog->comboFilterRecall->model(), window->comboFilterChoiceCompleted->model());
    EXPECT_EQ(ListNames(), QStringList({"A", "B"}));
    for (QComboBox* combo :
         {dialog->comboFilterRecall, window->comboFilterChoice, window->comboFilterChoiceCompleted})
        EXPECT_EQ(combo->count(), 2);
}

// --- Up and down ------------------------------------------------------------------------

TEST_F(WorkFiltersPageTest, MovingDownSwapsRefillsAndChoosesTheMovedFilterEverywhere) {
    ASSERT_EQ(dialog->comboFilterRecall->currentText(), "A");
    // Changed on the page but not saved, to show that the recall after a move puts the stored
    // value back.
    criteria.txtInQueueFilterAuthor = "not saved";
    // One step down exchanges the sort values of A and B, 1001 and 1002. The chosen filter stays
    // A, so each list's position moves from 0 to 1.
    Page().UpDown1FilterRecall->stepDown();
    EXPECT_EQ(Field("B", "ForcedSort"), "1001");
    EXPECT_EQ(Field("A", "ForcedSort"), "1002");
    EXPECT_EQ(ListNames(), QStringList({"B", "A"}));
    EXPECT_EQ(Positions(), QList<int>({1, 1, 1}));
    EXPECT_EQ(dialog->comboFilterRecall->currentText(), "A");
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_EQ(recalls, 1);
    // The page shows the stored filter again; the unsaved edit is gone.
    EXPECT_EQ(criteria.txtInQueueFilterAuthor, "Smith");
    EXPECT_EQ(settings().FilterChoice, "A");
    // The arrows only give a direction. The value returns to 0 after a move so that the next step
    // either way is again a change.
    EXPECT_EQ(Page().UpDown1FilterRecall->value(), 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    Page().UpDown1FilterRecall->stepUp();
    EXPECT_EQ(ListNames(), QStringList({"A", "B"}));
    EXPECT_EQ(Positions(), QList<int>({0, 0, 0}));
    EXPECT_EQ(chosen, QList<int>({1, 0}));
    EXPECT_EQ(Page().UpDown1FilterRecall->value(), 0);
}

TEST_F(WorkFiltersPageTest, TheEndsAndAGapMoveNothingAndSayNothing) {
    const QStringList before = Table();
    Page().UpDown1FilterRecall->stepUp(); // A is first
    Pick("B");
    // Pick() has recalled B, which is not what this test counts.
    recalls = 0;
    Page().UpDown1FilterRecall->stepDown(); // B is last
    EXPECT_EQ(Table(), before);
    // The neighbour is looked for at the very next number. A at 1001 finds nothing at 1002 now
    // that B is at 1003, so it stays where it is.
    Exec("UPDATE FilterDefinitions SET ForcedSort = '1003' WHERE FilterName = 'B'");
    Pick("A");
    recalls = 0;
    const QStringList gapped = Table();
    Page().UpDown1FilterRecall->stepDown();
    EXPECT_EQ(Table(), gapped);
    EXPECT_EQ(recalls, 0);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(Page().UpDown1FilterRecall->value(), 0);
}

TEST_F(WorkFiltersPageTest, AnUnsavedNameIsNotMovedAndAFailedSwapIsTold) {
    // The name is in the lists but has no row, as with a filter not saved yet.
    window->filterNames->Append("New one");
    dialog->comboFilterRecall->setCurrentIndex(2);
    const QStringList before = Table();
    Page().UpDown1FilterRecall->stepUp();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(LastBox().title, "Velmora - Reposition Filter");
    EXPECT_EQ(LastBox().text, "Please save the new filter before repositioning it.");
    EXPECT_EQ(LastBox().icon, DialogIcon::Information);
    EXPECT_EQ(ListNames(), QStringList({"A", "B", "New one"}));

    dialog->comboFilterRecall->setCurrentIndex(0);
    // Refuses just A's half of the exchange. The table must equal `before`, so B may not keep 1001
    // either.
    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON FilterDefinitions "
         "WHEN NEW.ForcedSort = '1002' AND NEW.FilterName = 'A' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Page().UpDown1FilterRecall->stepDown();
    EXPECT_EQ(Table(), before);
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(LastBox().icon, DialogIcon::Warning);
    // After a failed exchange no position is chosen, so the main window's lists stay as they were.
    EXPECT_TRUE(chosen.isEmpty());
}

// --- Add New, Save Changes, Delete ------------------------------------------------------

TEST_F(WorkFiltersPageTest, AddNewStoresThePageUnderTheCleanedNameLast) {
    AddRow("C", "1003");
    // Brings the lists in line with the row just added, so a name appended later really lands
    // last.
    window->filterNames->Refill({"A", "B", "C"});
    // A dot and an apostrophe become "-", while a colon, a space and digits stay. The third name
    // has 40 characters and is stored with its first 30. Each new filter takes the highest sort
    // plus one: after C at 1003 comes 1004.
    const struct {
        const char* typed;
        const char* stored;
        const char* sort;
    } cases[] = {
        {"Dr. O'Brien", "Dr- O-Brien", "1004"},
        {"Night Shift: 2", "Night Shift: 2", "1005"},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwxyz0123", "1006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A different author for each case shows that the row is filled from the page as it stands
        // at that moment.
        criteria.txtInQueueFilterAuthor = QString("by ") + c.sort;
        chosen.clear();
        // Queued before the button is pressed, because the input box is answered from the script
        // while the click is still running.
        dialogs.AnswerInput(QString(c.typed));
        Press(AddNew);
        EXPECT_EQ(Field(c.stored, "ForcedSort"), c.sort);
        EXPECT_EQ(Field(c.stored, "Author"), QString("by ") + c.sort);
        EXPECT_EQ(ListNames().last(), c.stored);
        // Four names after the first case, so the new filter sits at position 3 in all three
        // lists.
        const int last = int(ListNames().size()) - 1;
        EXPECT_EQ(Positions(), QList<int>({last, last, last}));
        EXPECT_EQ(chosen, QList<int>{last});
        EXPECT_EQ(LastBox().title, "Velmora - Add Filter");
        EXPECT_EQ(LastBox().text, QString(c.stored) + " Filter Added.");
    }
    EXPECT_EQ(ListNames().size(), 6);
}

TEST_F(WorkFiltersPageTest, AddNewRefusesCaseVariantsAndTellsAFailedStore) {
    const QStringList before = Table();
    dialogs.AnswerInput(std::nullopt); // Cancel
    Press(AddNew);
    // An empty name given with OK differs from Cancel above, but both end without a further
    // message.
    dialogs.AnswerInput(QString());
    Press(AddNew);
    ASSERT_EQ(dialogs.shown().size(), 2); // the two input boxes alone
    EXPECT_EQ(LastBox().title, "Velmora - New Filter");
    EXPECT_EQ(LastBox().text, "Enter new Work Filter Name\n\n\r(30 characters max.)");
    EXPECT_EQ(LastBox().maxLength, 30) << "the box takes no more than it says";

    // Differs from the stored "A" only in case and is still taken as the same name.
    dialogs.AnswerInput(QString("a"));
    dialogs.Answer(DialogAnswer::Ok);
    Press(AddNew);
    // Two more than before: the input box and the warning.
    ASSERT_EQ(dialogs.shown().size(), 4);
    EXPECT_EQ(LastBox().title, "Velmora - Add Filter");
    EXPECT_EQ(LastBox().text, "A Filter Already Exists with that Name.");
    EXPECT_EQ(LastBox().buttons, DialogButtons::OkCancel);
    EXPECT_EQ(LastBox().icon, DialogIcon::Warning);

    // From here the database refuses new rows, so the name passes the checks and the store itself
    // fails.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON FilterDefinitions "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    dialogs.AnswerInput(QString("Other"));
    Press(AddNew);
    ASSERT_EQ(dialogs.shown().size(), 6);
    EXPECT_NE(LastBox().text, "Other Filter Added.");
    EXPECT_EQ(LastBox().icon, DialogIcon::Warning);
    EXPECT_EQ(Table(), before);
    // The name joins the lists only when its row was stored.
    EXPECT_EQ(ListNames(), QStringList({"A", "B"}));
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(WorkFiltersPageTest, SaveChangesWritesThePageOrSaysWhyNot) {
    Pick("B");
    // Written to the criteria directly; Save Changes takes its values from there and the source
    // from the list's position.
    criteria.txtInQueueFilterSubject = "777";
    criteria.chkInQueueFilterSavedOnly = true;
    Page().comboFilterPoolPath->setCurrentIndex(2);
    // A has the lower sort and so comes first. Its row must not change when B is saved.
    const QString otherRow = Table().first();
    Press(SaveChanges);
    EXPECT_EQ(Field("B", "Subject"), "777");
    EXPECT_EQ(Field("B", "SavedOnly"), "1");
    EXPECT_EQ(Field("B", "FilterPoolPathChoice"), "2");
    EXPECT_EQ(Field("B", "ForcedSort"), "1002");
    EXPECT_EQ(Table().first(), otherRow);
    EXPECT_EQ(LastBox().title, "Velmora - Save Filter");
    EXPECT_EQ(LastBox().text, "B Filter Changes Saved.");
    EXPECT_EQ(ListNames(), QStringList({"A", "B"}));
    EXPECT_TRUE(chosen.isEmpty());

    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON FilterDefinitions "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QStringList before = Table();
    criteria.txtInQueueFilterSubject = "888";
    Press(SaveChanges);
    EXPECT_EQ(Table(), before);
    EXPECT_NE(LastBox().text, "B Filter Changes Saved.");
    EXPECT_EQ(LastBox().icon, DialogIcon::Warning);

    // Without a row there is nothing to update. That is told as a critical error, unlike the
    // refused write above, which is a warning.
    window->filterNames->Append("Gone");
    dialog->comboFilterRecall->setCurrentIndex(2);
    Press(SaveChanges);
    EXPECT_EQ(LastBox().title, "Velmora - Filter Name");
    EXPECT_EQ(LastBox().text, "Database does not contain data for that filter name.");
    EXPECT_EQ(LastBox().icon, DialogIcon::Critical);
}

TEST_F(WorkFiltersPageTest, DeleteRenumbersShortensTheListAndChoosesTheFirst) {
    AddRow("C", "1003");
    window->filterNames->Refill({"A", "B", "C"});
    Page().comboFilterPoolPath->setCurrentIndex(0);
    Pick("B");
    chosen.clear();
    // After a No the lists keep all three names and the question is the last box shown.
    dialogs.Answer(DialogAnswer::No);
    Press(Delete);
    EXPECT_EQ(ListNames(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(LastBox().text, "Are you sure you want to Delete Filter B?");
    EXPECT_EQ(LastBox().buttons, DialogButtons::YesNo);

    dialogs.Answer(DialogAnswer::Yes);
    recalls = 0;
    Press(Delete);
    EXPECT_EQ(Field("B", "ForcedSort"), "(none)");
    EXPECT_EQ(Field("A", "ForcedSort"), "1001");
    // C moves up from 1003 to 1002, so no gap is left. The arrows depend on this, as a filter
    // moves only to the next number.
    EXPECT_EQ(Field("C", "ForcedSort"), "1002");
    EXPECT_EQ(ListNames(), QStringList({"A", "C"}));
    EXPECT_EQ(Positions(), QList<int>({0, 0, 0}));
    EXPECT_EQ(chosen, QList<int>{0});
    // The lists go to the first filter and it is recalled, so the page shows A's criteria and not
    // those of the deleted B.
    EXPECT_EQ(recalls, 1);
    EXPECT_EQ(criteria.txtInQueueFilterAuthor, "Smith");
    EXPECT_EQ(dialogs.shown().size(), 2); // no closing message
}

TEST_F(WorkFiltersPageTest, DeleteRefusesTheLastAndTellsAFailure) {
    // The question is answered with Yes, so it is the database that refuses. Row and name must
    // both stay.
    Exec("CREATE TRIGGER refuse BEFORE DELETE ON FilterDefinitions "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QStringList before = Table();
    dialogs.Answer(DialogAnswer::Yes);
    Press(Delete);
    EXPECT_EQ(Table(), before);
    EXPECT_EQ(ListNames(), QStringList({"A", "B"}));
    EXPECT_EQ(LastBox().title, "Velmora - Delete Filter");
    EXPECT_EQ(LastBox().icon, DialogIcon::Warning);
    EXPECT_TRUE(chosen.isEmpty());

    Exec("DROP TRIGGER refuse");
    // The lists get one name while the table still holds two rows, so the refusal goes by the
    // list's length.
    window->filterNames->Refill({"A"});
    Press(Delete);
    EXPECT_EQ(LastBox().text, "The Last Remaining Filter may NOT be Deleted.");
    // Two names pass the check for the last filter, but the chosen one has no row to delete.
    window->filterNames->Refill({"A", "Gone"});
    dialog->comboFilterRecall->setCurrentIndex(1);
    Press(Delete);
    EXPECT_EQ(LastBox().text, "There is NO Current Filter to Delete.");
    EXPECT_EQ(Table(), before);
}

// --- Copy, Paste, Defaults --------------------------------------------------------------

TEST_F(WorkFiltersPageTest, CopyRecallPasteSaveGivesTheSecondFilterTheFirstsCriteria) {
    EXPECT_FALSE(Page().cmdFilterButtons[Paste]->isEnabled());
    Press(Copy);
    EXPECT_TRUE(Page().cmdFilterButtons[Paste]->isEnabled());
    // A copy by value, since `criteria` itself is overwritten when B is picked.
    const WorkFilterCriteria first = criteria;
    Pick("B");
    // Makes sure that B's criteria are on the page; otherwise a Paste that did nothing would pass
    // the comparison below.
    ASSERT_EQ(criteria.txtInQueueFilterAuthor, "Jones");
    const QStringList before = Table();
    Press(Paste);
    // Nothing is stored by Paste alone.
    EXPECT_EQ(Table(), before);
    EXPECT_EQ(criteria, first);
    // Paste brings the source and the two number lists along: A's choice '1' is position 1, work
    // 12 is position 13 and department 4 is position 5.
    EXPECT_EQ(Page().comboFilterPoolPath->currentIndex(), 1);
    EXPECT_EQ(Page().comboWorkCrossRef1->currentIndex(), 13);
    EXPECT_EQ(Page().comboDeptCrossRef1->currentIndex(), 5);
    EXPECT_TRUE(Controls().chkInQueueFilterPriority->isChecked());
    // The page's boxes show what was pasted.
    EXPECT_EQ(Controls().txtInQueueFilterAuthor->text(), "Smith");
    EXPECT_EQ(Controls().txtInQueueFilterWork->text(), "12");
    // The pasted criteria are stored under the chosen filter, B, which keeps its own name and
    // sort.
    Press(SaveChanges);
    const auto a = FilterDefinitions(database()).Find("A");
    const auto b = FilterDefinitions(database()).Find("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->ForcedSort, "1002");
    // Compared row against row, so that fields with no control checked above are covered too.
    for (const auto& [mine, theirs] : {std::pair{b->Author, a->Author},
                                       {b->AuthorID, a->AuthorID},
                                       {b->Work, a->Work},
                                       {b->Department, a->Department},
                                       {b->Subject, a->Subject},
                                       {b->Saved, a->Saved},
                                       {b->Secretary, a->Secretary},
                                       {b->FilterPoolPathChoice, a->FilterPoolPathChoice},
                                       {b->RecordedFrom, a->RecordedFrom},
                                       {b->RecordedTo, a->RecordedTo},
                                       {b->SystemID, a->SystemID},
                                       {b->Length, a->Length}})
        EXPECT_EQ(mine, theirs);
    EXPECT_EQ(b->Priority, a->Priority);
    EXPECT_EQ(b->SavedOnly, a->SavedOnly);
    EXPECT_EQ(b->ExcAsgAny, a->ExcAsgAny);

    // Entering the page again disables Paste; the kept criteria stay.
    EnterPage();
    EXPECT_FALSE(Page().cmdFilterButtons[Paste]->isEnabled());
    // Only the button is reset on entry; what Copy took is still held by the dialog.
    EXPECT_EQ(dialog->FilterButtons().Clipboard().criteria, first);
}

TEST_F(WorkFiltersPageTest, ACopyWithoutASourceChoiceLeavesTheSourceAtPaste) {
    // A filter saved with no source: the recall leaves no source chosen.
    Exec("UPDATE FilterDefinitions SET FilterPoolPathChoice = '-1' WHERE FilterName = 'A'");
    // The row was changed behind the page. Going to B and back makes the page recall A as it is
    // stored now.
    Pick("B");
    Pick("A");
    ASSERT_EQ(Page().comboFilterPoolPath->currentIndex(), -1);
    Press(Copy);
    // Position -1 is kept as no value at all, which is how Paste knows to leave the source alone.
    EXPECT_FALSE(dialog->FilterButtons().Clipboard().sourcePosition.has_value());
    Pick("B");
    ASSERT_EQ(Page().comboFilterPoolPath->currentIndex(), 2);
    Press(Paste);
    // B's source stays at 2 although the other criteria now come from A.
    EXPECT_EQ(Page().comboFilterPoolPath->currentIndex(), 2);
    EXPECT_EQ(criteria.txtInQueueFilterAuthor, "Smith");
}

TEST_F(WorkFiltersPageTest, DefaultsClearsPageAndRowOnlyAfterAYes) {
    const QStringList before = Table();
    const WorkFilterCriteria shown = criteria;
    dialogs.Answer(DialogAnswer::No);
    Press(Defaults);
    EXPECT_EQ(LastBox().title, "Velmora - Default Filter");
    EXPECT_EQ(LastBox().text, "Are you sure you want to set Filter A to Defaults?");
    EXPECT_EQ(Table(), before);
    EXPECT_EQ(criteria, shown);

    dialogs.Answer(DialogAnswer::Yes);
    Press(Defaults);
    // Equal to a newly made object, so a field added to the criteria later is covered as well.
    EXPECT_EQ(criteria, WorkFilterCriteria());
    // The first source, position 0, is the default, and not the unchosen -1; the row stores it as
    // "0".
    EXPECT_EQ(Page().comboFilterPoolPath->currentIndex(), 0);
    EXPECT_EQ(Page().comboWorkCrossRef1->currentIndex(), 0);
    EXPECT_FALSE(Controls().chkInQueueFilterPriority->isChecked());
    EXPECT_EQ(Controls().txtInQueueFilterAuthor->text(), "");
    EXPECT_EQ(Controls().txtInQueueFilterSubject->text(), "");
    const auto a = FilterDefinitions(database()).Find("A");
    ASSERT_TRUE(a);
    // A reset clears the criteria but leaves the filter at its place in the order.
    EXPECT_EQ(a->ForcedSort, "1001");
    EXPECT_EQ(a->FilterPoolPathChoice, "0");
    for (const QString& text :
         {a->Author, a->AuthorID, a->Work, a->Department, a->Subject, a->Saved, a->Secretary,
          a->RecordedFrom, a->RecordedTo, a->SystemID, a->Length})
        EXPECT_EQ(text, "");
    EXPECT_FALSE(a->Priority || a->SavedOnly || a->ExcAsgAny);
    EXPECT_EQ(LastBox().title, "Velmora - Set to Defaults");
    EXPECT_EQ(LastBox().text, "A Filter set to Defaults.");

    Pick("B");
    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON FilterDefinitions "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Taken after the trigger is in place and with B chosen, to compare with the table once the
    // reset has been refused.
    const QStringList stored = Table();
    dialogs.Answer(DialogAnswer::Yes);
    Press(Defaults);
    EXPECT_EQ(Table(), stored);
    EXPECT_NE(LastBox().text, "B Filter set to Defaults.");
    EXPECT_EQ(LastBox().icon, DialogIcon::Warning);
}

// --- The recall click, the check boxes and the locks ------------------------------------

TEST_F(WorkFiltersPageTest, PickingAFilterRecallsItAndChoosesItsWorkAndDept) {
    Pick("B");
    EXPECT_EQ(recalls, 1);
    EXPECT_EQ(settings().FilterChoice, "B");
    // B has no work number, so the list shows its first entry, which stands for none.
    EXPECT_EQ(Page().comboWorkCrossRef1->currentIndex(), 0);
    EXPECT_EQ(Page().comboFilterPoolPath->currentIndex(), 2);
    EXPECT_EQ(runState.ActiveSourceFolder, runState.SourceFolder3);
    // The main window's lists keep their choice until the Available view
    // chooses there.
    EXPECT_EQ(window->comboFilterChoice->currentIndex(), 0);
    Pick("A");
    EXPECT_EQ(Page().comboWorkCrossRef1->currentIndex(), 13);
    // Filled anew by each recall, the list keeps its 101 entries however often a filter is picked.
    EXPECT_EQ(Page().comboWorkCrossRef1->count(), 101);
    EXPECT_EQ(Page().comboDeptCrossRef1->currentIndex(), 5);
    EXPECT_EQ(criteria.txtInQueueFilterWork, "12");
    EXPECT_TRUE(Controls().chkInQueueFilterPriority->isChecked());
    EXPECT_FALSE(Controls().chkInQueueFilterSavedOnly->isChecked());
    EXPECT_TRUE(Controls().chkInQueueFilterExcAsgPlusAny->isChecked());
    // After the pick the combo is closed to keys again, so a stray arrow key cannot change the
    // filter.
    EXPECT_TRUE(Page().IsLocked(dialog->comboFilterRecall));
}

TEST_F(WorkFiltersPageTest, CheckBoxesAndNameBoxesAreTheCriteria) {
    // A is stored with this box off and Priority on, so the two clicks test one change in each
    // direction.
    Controls().chkInQueueFilterSavedOnly->click();
    EXPECT_TRUE(criteria.chkInQueueFilterSavedOnly);
    Controls().chkInQueueFilterPriority->click();
    EXPECT_FALSE(criteria.chkInQueueFilterPriority);
    EXPECT_FALSE(Controls().chkInQueueFilterExcAsgPlusAny->isVisible());

    EXPECT_EQ(Controls().txtInQueueFilterAuthor->text(), "Smith");
    EXPECT_EQ(Controls().txtInQueueFilterSaved->text(), "Mary");
    Controls().txtInQueueFilterAuthor->clear();
    QTest::keyClicks(Controls().txtInQueueFilterAuthor, "Abcdefghijklmnopq");
    // Seventeen letters are typed and fourteen are kept. They are sent one by one, and the
    // criteria follow without a save.
    EXPECT_EQ(criteria.txtInQueueFilterAuthor, "Abcdefghijklmn");
    Pick("B");
    EXPECT_EQ(Controls().txtInQueueFilterAuthor->text(), "Jones");
    // B has no such name stored, so the box must be emptied and not left with A's "Mary".
    EXPECT_EQ(Controls().txtInQueueFilterSaved->text(), "");
}

TEST_F(WorkFiltersPageTest, TheCombosTakeKeysOnlyWhileTheirListIsOpen) {
    for (QComboBox* combo : {dialog->comboFilterRecall, Page().comboFilterPoolPath}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        EXPECT_TRUE(Page().IsLocked(combo));
        const int before = combo->currentIndex();
        // Sent straight to the combo, which needs no focus. An ordinary combo would move to the
        // next entry on this key.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(combo, &key);
        EXPECT_EQ(combo->currentIndex(), before);
    }
    // The handler of the opening list is called without a popup; it is what lifts the lock.
    Page().comboFilterRecall_DropDown();
    EXPECT_FALSE(Page().IsLocked(dialog->comboFilterRecall));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Moving the mouse over the frame round the combo sets the lock again, which covers a list
    // that was closed without a choice.
    QCoreApplication::sendEvent(Page().frameWorkFilterName, &move);
    EXPECT_TRUE(Page().IsLocked(dialog->comboFilterRecall));
    Page().comboFilterPoolPath_DropDown();
    EXPECT_FALSE(Page().IsLocked(Page().comboFilterPoolPath));
    Page().comboFilterPoolPath->setCurrentIndex(1);
    // For a source, the choice itself sets the lock. The signal is sent by hand because the line
    // above does not send it.
    emit Page().comboFilterPoolPath->activated(1);
    EXPECT_TRUE(Page().IsLocked(Page().comboFilterPoolPath));
}

// Letters typed into the source combo while it is open pick the first
// source, in the closed combo as in its open list.
TEST_F(WorkFiltersPageTest, TypingIntoTheOpenSourceComboPicksTheFirstSource) {
    QComboBox* combo = Page().comboFilterPoolPath;
    // Position 2 must exist, so that a jump to the first source can be seen.
    ASSERT_GE(combo->count(), 3);
    // One event serves all three sends: sendEvent delivers at once and does not take the event
    // over.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("D"));

    combo->setCurrentIndex(2);
    QCoreApplication::sendEvent(combo, &typed); // locked: ignored
    EXPECT_EQ(combo->currentIndex(), 2);

    Page().comboFilterPoolPath_DropDown();
    QCoreApplication::sendEvent(combo, &typed);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(Page().IsLocked(combo));
    // The focus leaves the combo after the pick, so further letters do not go to it.
    EXPECT_EQ(dialog->focusWidget(), dialog->txtFocus);

    combo->setCurrentIndex(2);
    combo->showPopup();
    Page().comboFilterPoolPath_DropDown();
    // While the list is open its view gets the keys and not the combo, so the same letter is sent
    // there.
    QCoreApplication::sendEvent(combo->view(), &typed);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(Page().IsLocked(combo));
}

} // namespace
} // namespace velmora::test
