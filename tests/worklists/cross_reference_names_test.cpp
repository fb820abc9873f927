#include "worklists/cross_reference_names.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include "support/live_database.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

TEST(CrossReferenceNames, NamesNumbersAndMissingRows) {
    TempDrive drive;
    LiveDatabase live(drive.ProgramFolder());
    ASSERT_TRUE(live.Open());
    QSqlQuery edit(live.database.Connection());
    ASSERT_TRUE(edit.exec("UPDATE WorkXRef SET WorkXRef = NULL, DeptXRef = '' "
                          "WHERE NumericSorter = '2'"));

    CrossReferenceNames names(live.database);
    EXPECT_EQ(names.WorkName(1), "Letter");
    EXPECT_EQ(names.DeptName(1), "Administration");
    EXPECT_EQ(names.WorkName(2), "2"); // no name: the number
    EXPECT_EQ(names.DeptName(2), "");  // an empty name stays empty
    EXPECT_EQ(names.WorkName(150), "150");
    EXPECT_EQ(names.DeptName(150), "150");

    // A name changed since shows once the names are forgotten.
    ASSERT_TRUE(edit.exec("UPDATE WorkXRef SET WorkXRef = 'Memo, urgent' "
                          "WHERE NumericSorter = '1'"));
    names.Forget();
    EXPECT_EQ(names.WorkName(1), "Memo, urgent");
}

TEST(CrossReferenceNames, ClosedDatabaseGivesTheNumbers) {
    SettingsDatabase closed;
    CrossReferenceNames names(closed);
    EXPECT_EQ(names.WorkName(4), "4");
    EXPECT_EQ(names.DeptName(0), "0");
}

} // namespace
} // namespace velmora::test
