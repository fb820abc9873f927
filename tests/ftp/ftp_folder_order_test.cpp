/*
 * Checks how FTP folders are moved up and down and put back in default order, against a real
 * settings database. A move is given as an index into the visible names, while the order itself
 * lies in each row's ForcedSort. The tests therefore look at both: the names as listed and the
 * places as stored. The fixture sets known names and places before each test.
 */
#include <gtest/gtest.h>

#include "ftp/ftp_folder_order.h"
#include "ftp/ftp_profiles.h"
#include "settings/settings_fixture.h"

namespace velmora::test {
namespace {

class FtpFolderOrderTest : public SettingsFixture {
  protected:
    // The base class must open the database first. If that failed, its fatal failure does not end
    // this method by itself, hence the check before the updates.
    void SetUp() override {
        SettingsFixture::SetUp();
        if (HasFatalFailure()) return;
        // Folders 1 to 5 get names that are listed; the other twenty begin with "Ftp" and are left
        // out. Places run from 10 to 34, all two digits, so they sort alike as text and as
        // numbers.
        for (int k = 1; k <= 25; ++k)
            Exec(QStringLiteral("UPDATE FtpSettings SET FtpServerName = ?, ForcedSort = ? "
                                "WHERE NumericSort = ?"),
                 {k <= 5 ? QVariant(QStringLiteral("Office %1").arg(k))
                         : QVariant(QStringLiteral("Ftp Folder %1").arg(k)),
                  QString::number(9 + k), k});
    }
    QStringList Names() { return FtpProfiles(*db_).FolderNames(); }
    QString Place(int folder) {
        return Scalar(QStringLiteral("SELECT ForcedSort FROM FtpSettings WHERE NumericSort = ?"),
                      {folder})
            .toString();
    }
    static QStringList Offices(std::initializer_list<int> order) {
        QStringList names;
        for (int k : order)
            names << QStringLiteral("Office %1").arg(k);
        return names;
    }
};

// A move returns the folder's new index, or no value at either end of the list, where the order
// stays as it was.
TEST_F(FtpFolderOrderTest, MovesExchangeWithTheNeighbour) {
    const struct {
        int index;
        FolderMove move;
        std::optional<int> to;
        QStringList order;
    } cases[] = {
        {2, FolderMove::Down, 3, Offices({1, 2, 4, 3, 5})},
        {2, FolderMove::Up, 1, Offices({1, 3, 2, 4, 5})},
        {0, FolderMove::Up, std::nullopt, Offices({1, 2, 3, 4, 5})},
        {4, FolderMove::Down, std::nullopt, Offices({1, 2, 3, 4, 5})},
    };
    for (const auto& c : cases) {
        // Each case changes the stored order, so the next one needs the default order again.
        ASSERT_TRUE(DefaultSortFtpFolders(*db_));
        EXPECT_EQ(MoveFtpFolder(*db_, c.index, c.move), c.to) << c.index;
        EXPECT_EQ(Names(), c.order) << c.index;
        // No row may be left at place 99, whether the move was made or refused.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FtpSettings WHERE ForcedSort = '99'"))
                      .toInt(),
                  0);
    }
    // In default order index 2 is folder 3, at place 12, and its lower neighbour is folder 4, at
    // 13.
    ASSERT_TRUE(DefaultSortFtpFolders(*db_));
    MoveFtpFolder(*db_, 2, FolderMove::Down);
    // The two exchange their default places.
    EXPECT_EQ(Place(3), QStringLiteral("13"));
    EXPECT_EQ(Place(4), QStringLiteral("12"));
}

TEST_F(FtpFolderOrderTest, AnUnusedFolderBetweenKeepsItsPlace) {
    Exec(QStringLiteral("UPDATE FtpSettings SET FtpServerName = 'Ftp Two' WHERE NumericSort = 2"));
    // With folder 2 hidden, index 1 is folder 3. It trades place 12 for folder 1's 10, skipping
    // the hidden row at 11.
    EXPECT_EQ(MoveFtpFolder(*db_, 1, FolderMove::Up), 0);
    EXPECT_EQ(Place(3), QStringLiteral("10"));
    EXPECT_EQ(Place(1), QStringLiteral("12"));
    EXPECT_EQ(Place(2), QStringLiteral("11"));
}

TEST_F(FtpFolderOrderTest, RepeatedNamesMoveTheRightRow) {
    Exec(QStringLiteral(
        "UPDATE FtpSettings SET FtpServerName = 'Same' WHERE NumericSort IN (2, 3)"));
    // Index 2 is folder 3. A lookup by its name would find folder 2 first and move the wrong row.
    EXPECT_EQ(MoveFtpFolder(*db_, 2, FolderMove::Up), 1);
    EXPECT_EQ(Place(3), QStringLiteral("11"));
    EXPECT_EQ(Place(2), QStringLiteral("12"));
}

TEST_F(FtpFolderOrderTest, DefaultSortFromAShuffledOrder) {
    const int places[] = {64, 60, 62, 61, 63};
    for (int k = 1; k <= 5; ++k)
        Exec(QStringLiteral("UPDATE FtpSettings SET ForcedSort = ? WHERE NumericSort = ?"),
             {QString::number(places[k - 1]), k});
    ASSERT_EQ(Names(), Offices({2, 4, 3, 5, 1}));
    ASSERT_TRUE(DefaultSortFtpFolders(*db_));
    // All 25 rows get their default place back, the unlisted ones included.
    for (int k = 1; k <= 25; ++k)
        EXPECT_EQ(Place(k), QString::number(9 + k)) << k;
    EXPECT_EQ(Names(), Offices({1, 2, 3, 4, 5}));
}

} // namespace
} // namespace velmora::test
