// The speed, volume and balance controls of the player panel.
#include <QPushButton>
#include <QSlider>
#include <QtTest/QTest>

#include "platform/media/movie_player.h"
#include "player_ui_fixture.h"

namespace velmora::test {
namespace {

// Checks how the buttons and sliders carry a level to the player and into the settings. A button
// click moves its slider, the player and the stored setting together, while a slider passes its
// value on only at the mouse release. While JobActionBusy is set, neither path changes anything.
// SetUp shows the window and enables the buttons, since a click on a disabled button does nothing.
class LevelsTest : public PlayerWindowTest {
  protected:
    void SetUp() override {
        PlayerWindowTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked
        // before the window is used.
        if (HasFatalFailure()) return;
        window->show();
        for (QPushButton* b : {window->cmdSpeedHigher, window->cmdSpeedLower,
                               window->cmdNormalSpeed, window->cmdNormalBalance})
            b->setEnabled(true);
    }
    static void Release(QSlider* slider) {
        QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->rect().center());
    }
};

TEST_F(LevelsTest, SpeedButtonsStopAtTheEndsOfTheTable) {
    // One click more than the 20 steps from 0 to the top; the last must change nothing. Upwards a
    // step is worth 0.05, so 20 gives rate 2.
    for (int i = 0; i < 21; ++i)
        window->cmdSpeedHigher->click();
    EXPECT_EQ(window->Slider1->value(), 20);
    EXPECT_EQ(Media()->MediaRate(), 2);
    EXPECT_EQ(settings().Speed, "20");

    // From 20 down to -20 is 40 steps, and the 41st must stop at the end. Below 0 a step is worth
    // 0.03: 1 - 20 x 0.03 = 0.40.
    for (int i = 0; i < 41; ++i)
        window->cmdSpeedLower->click();
    EXPECT_EQ(window->Slider1->value(), -20);
    EXPECT_DOUBLE_EQ(Media()->MediaRate(), 0.40);
    EXPECT_EQ(settings().Speed, "-20");

    window->cmdNormalSpeed->click();
    EXPECT_EQ(window->Slider1->value(), 0);
    EXPECT_EQ(Media()->MediaRate(), 1);
    EXPECT_EQ(settings().Speed, "0");
}

TEST_F(LevelsTest, SlidersActOnTheMouseReleaseOnly) {
    window->Slider1->setValue(-5);
    window->sldVol->setValue(6);
    window->sliderBalance->setValue(-3000);
    // Moved by keys or code: nothing reached the player yet.
    EXPECT_EQ(Media()->MediaRate(), 1);
    EXPECT_EQ(Media()->MediaVolume(), 0);
    EXPECT_EQ(Media()->MediaBalance(), 0);

    // The release brings the waiting values through: -5 gives 1 - 5 x 0.03 = 0.85.
    Release(window->Slider1);
    Release(window->sldVol);
    Release(window->sliderBalance);
    EXPECT_DOUBLE_EQ(Media()->MediaRate(), 0.85);
    EXPECT_EQ(Media()->MediaVolume(), -500);
    EXPECT_EQ(Media()->MediaBalance(), window->sliderBalance->value());
    EXPECT_EQ(settings().Speed, QString::number(window->Slider1->value()));
    EXPECT_EQ(settings().Volume, QString::number(window->sldVol->value()));
    EXPECT_EQ(settings().Balance, QString::number(window->sliderBalance->value()));

    window->cmdNormalBalance->click();
    EXPECT_EQ(window->sliderBalance->value(), 0);
    EXPECT_EQ(Media()->MediaBalance(), 0);
    EXPECT_EQ(settings().Balance, "0");
}

TEST_F(LevelsTest, BusyJobActionOnlyGivesTheFocusBack) {
    // The rate is set past the slider, which stays at 0, so any control that still acted would
    // show as a changed rate, slider or setting.
    ASSERT_TRUE(Media()->SetMediaRate(1.5));
    settings().Speed = "10";
    settings().Volume = "10";
    settings().Balance = "0";
    window->sldVol->setValue(2);
    window->sliderBalance->setValue(700);
    state().JobActionBusy = true;
    for (QPushButton* b : {window->cmdSpeedHigher, window->cmdSpeedLower, window->cmdNormalSpeed,
                           window->cmdNormalBalance})
        b->click();
    for (QSlider* s : {window->Slider1, window->sldVol, window->sliderBalance})
        Release(s);
    EXPECT_EQ(Media()->MediaRate(), 1.5);
    EXPECT_EQ(Media()->MediaVolume(), 0);
    EXPECT_EQ(Media()->MediaBalance(), 0);
    EXPECT_EQ(window->sliderBalance->value(), 700);
    EXPECT_EQ(window->Slider1->value(), 0);
    EXPECT_EQ(settings().Speed, "10");
    EXPECT_EQ(settings().Volume, "10");
    EXPECT_EQ(settings().Balance, "0");
}

} // namespace
} // namespace velmora::test
