// The automatic selection over a row model: saved rows passed over, held
// rows taken out through the counter, the first free row opened.
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include "settings/run_state.h"
#include "worklists/auto_select.h"

namespace velmora::test {
namespace {

struct Row {
    QString savedBy;
    QString name;
};

// Rows count from 1 here while the list counts from 0, so row 3 reads rows.at(2). The list is
// public because a hook removes rows from it during the search.
class FakeRows : public AvailableRowSource {
  public:
    int RowCount() const override { return int(rows.size()); }
    QString SavedBy(int r) const override { return rows.at(r - 1).savedBy; }
    QString FileName(int r) const override { return rows.at(r - 1).name; }
    QList<Row> rows;
};

// What one selection did; index stays 0 unless a row was opened.
struct Outcome {
    QString opened; // empty: nothing opened
    int index = 0;
    QStringList left;
    bool enabled = false;
};

// Runs one selection over its own copy of the rows. The state starts with a file path already set,
// so that the check after the call shows it was cleared. The hooks hold references to locals and
// are valid only within this function.
Outcome Select(const QString& flag, QList<Row> rows, const QSet<QString>& held) {
    RunState state;
    state.ActiveSourceFolder = "/src/";
    state.CurrentFilePath = "/was/open.wav";
    FakeRows model;
    model.rows = rows;
    Outcome out;
    AutoSelectHooks hooks;
    // "/src/" has five characters, so mid(5) turns "/src/c" into "c", the form the held set uses.
    hooks.isFileInUse = [&](const QString& path) {
        EXPECT_TRUE(path.startsWith("/src/"));
        return held.contains(path.mid(5));
    };
    // Takes out the selected row, and the rows behind it move up. With "c" held in the mixed list,
    // row 3 goes and "d" becomes row 3, hence the expected index 3 for "d".
    hooks.decrementQueueListData = [&] {
        model.rows.removeAt(state.AvailableSelectedIndex - 1);
        state.CurrentFileName.clear();
    };
    hooks.getSelectedJob = [&] {
        EXPECT_TRUE(out.opened.isEmpty()) << "opened twice";
        out.opened = state.CurrentFileName;
        out.index = state.AvailableSelectedIndex;
    };
    hooks.enableReportAndUpload = [&](bool on) { out.enabled = on; };
    AutoSelectNextJob(state, flag, model, hooks);
    // Holds for each case in the table, even with the flag off or no rows.
    EXPECT_TRUE(state.CurrentFilePath.isEmpty());
    for (const Row& r : model.rows)
        out.left << r.name;
    return out;
}

// Each outcome gives the opened name, its index, the rows left and the enabled state. With three
// held in a row, each removal brings the next one to row 1, so "4" opens at index 1. A free row
// with an empty name ends the search, though "b" behind it is free.
TEST(AutoSelectNextJobTest, Table) {
    const QList<Row> mixed = {{"Ann", "a"}, {"Bob", "b"}, {"", "c"}, {"", "d"}};
    const struct {
        const char* what;
        QString flag;
        QList<Row> rows;
        QSet<QString> held;
        Outcome expected;
    } cases[] = {
        {"off", "N", mixed, {}, {"", 0, {"a", "b", "c", "d"}, true}},
        {"lower-case y is off", "y", mixed, {}, {"", 0, {"a", "b", "c", "d"}, true}},
        {"empty", "Y", {}, {}, {"", 0, {}, false}},
        {"empty while off", "N", {}, {}, {"", 0, {}, false}},
        {"all saved", "Y", {{"Ann", "a"}, {"Bob", "b"}}, {}, {"", 0, {"a", "b"}, true}},
        {"rows 1-2 saved", "Y", mixed, {}, {"c", 3, {"a", "b", "c", "d"}, true}},
        {"first free row held", "Y", mixed, {"c"}, {"d", 3, {"a", "b", "d"}, true}},
        {"last row held", "Y", {{"Ann", "a"}, {"", "z"}}, {"z"}, {"", 0, {"a"}, true}},
        {"three held in a row",
         "Y",
         {{"", "1"}, {"", "2"}, {"", "3"}, {"", "4"}},
         {"1", "2", "3"},
         {"4", 1, {"4"}, true}},
        {"all free rows held",
         "Y",
         {{"", "1"}, {"Ann", "a"}, {"", "2"}},
         {"1", "2"},
         {"", 0, {"a"}, true}},
        {"empty file name stops", "Y", {{"", ""}, {"", "b"}}, {}, {"", 0, {"", "b"}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome got = Select(c.flag, c.rows, c.held);
        EXPECT_EQ(got.opened, c.expected.opened);
        EXPECT_EQ(got.index, c.expected.index);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.enabled, c.expected.enabled);
    }
}

// A removal that takes nothing out must not test the same row forever.
TEST(AutoSelectNextJobTest, ARemovalThatRemovesNothingEndsTheSearch) {
    RunState state;
    FakeRows model;
    model.rows = {{"", "a"}, {"", "b"}};
    int tests = 0;
    AutoSelectHooks hooks;
    // Says "in use" 99 times and then "free", so a search that kept testing would end in a failure
    // instead of hanging.
    hooks.isFileInUse = [&](const QString&) { return ++tests < 100; };
    hooks.decrementQueueListData = [] {};
    hooks.getSelectedJob = [] { ADD_FAILURE() << "nothing may open"; };
    hooks.enableReportAndUpload = [](bool) {};
    AutoSelectNextJob(state, "Y", model, hooks);
    // One test of the first row is enough; "b" is not tried either.
    EXPECT_EQ(tests, 1);
}

} // namespace
} // namespace velmora::test
