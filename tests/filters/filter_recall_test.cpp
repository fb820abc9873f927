/*
 * Recalls stored filter rows into the current criteria and checks the criteria, the source folder
 * and the notices shown. The window is replaced by hooks that read and write fixture fields: the
 * chosen name, the pool choice and the position of the source combo. A test alters the row or
 * those fields, calls FilterRecall and looks at the same objects, since the recall works directly
 * on the fixture's state and criteria. The outcome value separates a recall, an unknown name and a
 * call made during syncing.
 */
#include "filters/filter_recall.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include "settings/run_state.h"
#include "settings/work_filter_criteria.h"
#include "support/live_database.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

class FilterRecallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(live.Open());
        Exec("DELETE FROM FilterDefinitions WHERE ForcedSort <> '1001'");
        Exec("UPDATE FilterDefinitions SET FilterName = 'Full'");
        dialogs.SetNoticesNeedNoAnswer(true);
        state.SourceFolder1 = "/s1/";
        state.SourceFolder2 = "/s2/";
        state.SourceFolder3 = "/s3/";
        state.SourceFolder4 = "/s4/";
        // A folder that belongs to none of the four sources, so a test can see whether the recall
        // set it at all.
        state.ActiveSourceFolder = "/before/";
        FilterRecallHooks hooks;
        // The hooks read the fields at the time of the call, so a test can change chosen or
        // sourcePosition after SetUp.
        hooks.chosenName = [this] { return chosen; };
        hooks.setPoolChoice = [this](const QString& t) { poolChoice = t; };
        hooks.sourcePosition = [this] { return sourcePosition; };
        hooks.selectSource = [this](int p) { sourcePosition = p; };
        recall = std::make_unique<WorkFilters>(state, live.database, dialogs, criteria,
                                               std::move(hooks));
    }
    void Exec(const QString& sql) {
        QSqlQuery q(live.database.Connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    void Set(const QString& field, const QVariant& value, const QString& name = "Full") {
        QSqlQuery q(live.database.Connection());
        // SQL cannot bind a column name, so the field is put into the text and only the values are
        // bound. Pass fixed column names here.
        q.prepare(QString("UPDATE FilterDefinitions SET %1 = ? WHERE FilterName = ?").arg(field));
        q.addBindValue(value);
        q.addBindValue(name);
        ASSERT_TRUE(q.exec());
    }

    TempDrive drive;
    LiveDatabase live{drive.ProgramFolder()};
    ScriptedDialogs dialogs;
    RunState state;
    WorkFilterCriteria criteria;
    QString chosen = "Full";
    // Differs from any stored choice used here, which shows whether the hook was called.
    QString poolChoice = "untouched";
    int sourcePosition = 0;
    // Declared last so that it is destroyed first, before the fields its hooks use.
    std::unique_ptr<WorkFilters> recall;
};

TEST_F(FilterRecallTest, ASparseRowAfterAFullOneLeavesNothingBehind) {
    // Fills the criteria first, so that anything the second recall fails to reset shows up in the
    // comparison with a default WorkFilterCriteria.
    Exec("UPDATE FilterDefinitions SET Priority = 1, SavedOnly = 1, ExcAsgAny = 1, "
         "Author = 'Smith', AuthorID = '12', Work = '3', Department = '4', Subject = '55', "
         "Saved = 'Ann', Secretary = '7', FilterPoolPathChoice = '1', RecordedFrom = '1/2/2020', "
         "RecordedTo = '3/4/2020', SystemID = '99', Length = '5'");
    Exec("INSERT INTO FilterDefinitions (FilterName, ForcedSort) VALUES ('Sparse', '1002')");
    EXPECT_EQ(recall->FilterRecall(), RecallOutcome::Recalled);
    EXPECT_EQ(criteria.txtInQueueFilterAuthor, "Smith");
    EXPECT_TRUE(criteria.chkInQueueFilterPriority);
    EXPECT_EQ(state.ActiveSourceFolder, "/s2/");
    chosen = "sparse"; // letter case does not matter
    EXPECT_EQ(recall->FilterRecall(), RecallOutcome::Recalled);
    EXPECT_EQ(criteria, WorkFilterCriteria());
    // The sparse row was given no source; its choice reads as "0", which selects the first folder.
    EXPECT_EQ(poolChoice, "0");
    EXPECT_EQ(state.ActiveSourceFolder, "/s1/");
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(FilterRecallTest, TheSourceIsReadFromTheLeadingNumber) {
    // The folder follows the combo position after the recall, not the stored number. "5" fits no
    // source, so the combo stays at 3 and the folder is "/s4/". "-1" clears the combo and leaves
    // the folder alone. "1.6" is rounded to 2, and "2abc" counts as 2.
    const struct {
        const char* stored;
        int position; // the combo's position after the recall
        const char* folder;
    } cases[] = {
        {"", 0, "/s1/"},     {"0", 0, "/s1/"},       {"1", 1, "/s2/"}, {"2", 2, "/s3/"},
        {"3", 3, "/s4/"},    {"-1", -1, "/before/"}, {"5", 3, "/s4/"}, // left as it was
        {"2abc", 2, "/s3/"}, {"1.6", 2, "/s3/"},
    };
    for (const auto& c : cases) {
        // Both are reset for each case, or the result of the case before could pass for this one.
        state.ActiveSourceFolder = "/before/";
        sourcePosition = 3;
        Set("FilterPoolPathChoice", QString(c.stored));
        EXPECT_EQ(recall->FilterRecall(), RecallOutcome::Recalled) << c.stored;
        // The pool choice gets the text as stored, not the number read from it.
        EXPECT_EQ(poolChoice, QString(c.stored)) << c.stored;
        EXPECT_EQ(sourcePosition, c.position) << c.stored;
        EXPECT_EQ(state.ActiveSourceFolder, QString(c.folder)) << c.stored;
    }
}

// No test is made that the source is set up: its folder is taken as it
// stands, without a word (the list builds list nothing for no folder).
TEST_F(FilterRecallTest, ASourceWithoutAFolderIsTakenAsItStandsWithoutAWord) {
    state.SourceFolder3.clear();
    Set("FilterPoolPathChoice", "2");
    EXPECT_EQ(recall->FilterRecall(), RecallOutcome::Recalled);
    EXPECT_EQ(state.ActiveSourceFolder, "");
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(FilterRecallTest, AnUnknownNameTellsOnceAndChangesNothing) {
    criteria.txtInQueueFilterAuthor = "kept";
    chosen = "Nobody";
    EXPECT_EQ(recall->FilterRecall(), RecallOutcome::UnknownName);
    // The lookup has to succeed before anything is cleared; otherwise a wrong name would cost the
    // user the current criteria.
    EXPECT_EQ(criteria.txtInQueueFilterAuthor, "kept");
    EXPECT_EQ(poolChoice, "untouched");
    EXPECT_EQ(state.ActiveSourceFolder, "/before/");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().text, "Database does not contain data for that filter name.");
    EXPECT_EQ(dialogs.shown().first().title, "Velmora - Filter Name");
    EXPECT_EQ(dialogs.shown().first().icon, DialogIcon::Critical);
}

TEST_F(FilterRecallTest, StoredValuesPassTheInputRules) {
    Set("AuthorID", "1.5");
    Set("Secretary", "95");
    Set("Subject", "12a34");
    Set("Length", "123");
    // Seventeen letters, of which the first 14 are kept.
    Set("Author", "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(recall->FilterRecall(), RecallOutcome::Recalled);
    EXPECT_EQ(criteria.txtInQueueFilterAuthorID, "1");
    EXPECT_EQ(criteria.txtInQueueFilterSecretary, "89");
    EXPECT_EQ(criteria.txtInQueueFilterSubject, "12");
    EXPECT_EQ(criteria.txtInQueueFilterLength, "12");
    EXPECT_EQ(criteria.txtInQueueFilterAuthor, "ABCDEFGHIJKLMN");
    // Four values are cut without a word; only Secretary, lowered from 95 to 89, brings a notice.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().text, "Exclusive Assignment range is 0 to 89.");
}

TEST_F(FilterRecallTest, NothingHappensWhileTheListsAreSynced) {
    state.SyncingFilterChoice = true;
    // Outside syncing this name would give UnknownName and a notice, so the empty list shows that
    // the recall stopped before that.
    chosen = "Nobody";
    EXPECT_EQ(recall->FilterRecall(), RecallOutcome::Syncing);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace
} // namespace velmora::test
