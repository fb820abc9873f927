// The status bar of an opened dictation: the full and the short layout.
#include <gtest/gtest.h>

#include <QStringList>

#include "player/status_bar_layout.h"

namespace velmora {
namespace {

// Only the author varies, because the length of the name selects the layout. The other fields are
// fixed values that the expected panel texts and tool tips repeat.
DemographicFields Fields(const QString& author) {
    DemographicFields f;
    f.FileNumber = QStringLiteral("0012");
    f.AuthorName = author;
    f.AuthorPin = 4711;
    f.DeptNumber = 3;
    f.WorkNumber = 7;
    f.Reference = QStringLiteral("R1");
    f.Priority = QStringLiteral("P");
    f.DictDate = QStringLiteral("03/15/2013");
    f.DictTime = QStringLiteral("09:30:05");
    return f;
}

class StatusBarLayoutTest : public ::testing::Test {
  protected:
    // The two lookups note each call with its number before they answer, so a test can check which
    // names were asked for, and in what order, as well as the finished text.
    StatusBarLayout Make(const DemographicFields& f) {
        return DictationStatusBar(
            f, QStringLiteral("Reference"),
            [this](int n) {
                asked << QStringLiteral("dept %1").arg(n);
                return QStringLiteral("Cardio");
            },
            [this](int n) {
                asked << QStringLiteral("work %1").arg(n);
                return QStringLiteral("Letter");
            });
    }
    QStringList asked;
};

// Fourteen characters, hyphens included, is the longest name that still gets seven panels. The
// hyphens are shown as spaces.
TEST_F(StatusBarLayoutTest, AuthorOfFourteenCharactersGivesTheFullLayout) {
    const StatusBarLayout layout = Make(Fields(QStringLiteral("Anne-Le-Goffic"))); // 14
    ASSERT_TRUE(layout.full);
    const int widths[7] = {1300, 500, 1800, 900, 700, 2950, 990};
    const char* texts[7] = {"File: 0012", "Pri",           "Anne Le Goffic", "Dept: Cardio",
                            "WT: Letter", "Reference: R1", "03/15/13"};
    for (int i = 0; i < 7; ++i) {
        // Panels are optional, so each is checked for presence before its width and text are read;
        // an empty one ends the test here.
        ASSERT_TRUE(layout.panels[size_t(i)].has_value()) << i;
        EXPECT_EQ(layout.panels[size_t(i)]->widthTwips, widths[i]) << i;
        EXPECT_EQ(layout.panels[size_t(i)]->text, QString::fromLatin1(texts[i])) << i;
    }
    EXPECT_EQ(layout.panels[1]->toolTip, "Priority: Yes");
    EXPECT_EQ(layout.panels[2]->toolTip, "Author: Anne Le Goffic  PIN: 4711");
    EXPECT_EQ(layout.panels[6]->toolTip, "Dict On: 03/15/2013  At: 09:30:05");
    // These panels must have no tool tip at all, which is not the same as an empty one.
    for (int i : {0, 3, 4, 5})
        EXPECT_FALSE(layout.panels[size_t(i)]->toolTip.has_value()) << i;
    // Each lookup runs exactly once, the department before the work type.
    EXPECT_EQ(asked, (QStringList{"dept 3", "work 7"}));
}

// One character more leaves two panels. The first is 8150 wide, the sum of the first six in the
// full layout, so both layouts fill the same 9140 twips. It shows the author after "File:" in
// place of the file number.
TEST_F(StatusBarLayoutTest, AuthorOfFifteenCharactersGivesTheShortLayout) {
    const StatusBarLayout layout = Make(Fields(QStringLiteral("Anne-Le-Goffics"))); // 15
    EXPECT_FALSE(layout.full);
    ASSERT_TRUE(layout.panels[0] && layout.panels[1]);
    EXPECT_EQ(layout.panels[0]->widthTwips, 8150);
    EXPECT_EQ(layout.panels[0]->text, "File: Anne Le Goffics");
    EXPECT_EQ(layout.panels[1]->widthTwips, 990);
    EXPECT_EQ(layout.panels[1]->text, "03/15/13");
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(layout.panels[size_t(i)]->toolTip.has_value());
    for (int i = 2; i < 7; ++i)
        EXPECT_FALSE(layout.panels[size_t(i)].has_value()) << i;
    // The short layout shows neither department nor work type, so it must not ask for their names.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(StatusBarLayoutTest, NormalPriorityAndDayFirstDate) {
    DemographicFields f = Fields(QStringLiteral("John-Smith"));
    // A priority of 0 empties the panel's text but keeps the panel, whose tool tip then says No.
    f.Priority = QStringLiteral("0");
    // The date keeps the order of its parts and only the year is shortened, so 15/03/2013 becomes
    // 15/03/13 and is not turned into month first.
    f.DictDate = QStringLiteral("15/03/2013");
    const StatusBarLayout layout = Make(f);
    EXPECT_EQ(layout.panels[1]->text, "");
    EXPECT_EQ(layout.panels[1]->toolTip, "Priority: No");
    EXPECT_EQ(layout.panels[6]->text, "15/03/13");
    EXPECT_EQ(AuthorDisplayNameOf(f), "John Smith");
}

} // namespace
} // namespace velmora
