/*
 * Checks the splash window's texts, its fixed size without minimize or maximize buttons, and how
 * it leaves the screen.
 */
#include <QLabel>

#include <gtest/gtest.h>

#include "pedalreader/ui/treadwire_splash.h"

namespace velmora {
namespace {

TEST(TreadwireSplashTest, ShowsItsLinesAndCannotBeClosed) {
    TreadwireSplash splash;
    EXPECT_EQ(splash.objectName(), QStringLiteral("frmSplash"));
    EXPECT_EQ(splash.lblRevision[0]->text(), QStringLiteral("Version 01.00.00 TW"));
    EXPECT_EQ(splash.lblRevision[1]->text(), QStringLiteral("Build: 030815:0046"));
    for (QLabel* line : splash.lblSplash)
        EXPECT_FALSE(line->text().isEmpty());
    EXPECT_EQ(splash.minimumSize(), splash.maximumSize()) << "fixed size";
    EXPECT_FALSE(splash.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(splash.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    splash.ShowCentred();
    ASSERT_TRUE(splash.isVisible());
    // close() returns false when the window refuses the close event, so the splash stays up;
    // hide() is what takes it down.
    EXPECT_FALSE(splash.close());
    EXPECT_TRUE(splash.isVisible());
    splash.hide();
    EXPECT_FALSE(splash.isVisible());
}

} // namespace
} // namespace velmora
