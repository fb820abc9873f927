// A slider's moves by key: Moved follows a key that moved it and no other
// key, so a key that leaves the slider where it was (Tab, a letter, an
// arrow at its end) never acts as a release; on the play position that
// would be a seek.
#include "shell/slider_keys.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

TEST(SliderKeysTest, MovedOnlyWhenTheKeyMovedTheSlider) {
    const struct {
        const char* name;
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {"Right", 5, Qt::Key_Right, 6},
        {"Left", 5, Qt::Key_Left, 4},
        {"Page Up", 5, Qt::Key_PageUp, 8},
        {"Home", 5, Qt::Key_Home, 0},
        {"End", 5, Qt::Key_End, 10},
        {"Right at the end", 10, Qt::Key_Right, 10},
        {"End at the end", 10, Qt::Key_End, 10},
        {"Left at the start", 0, Qt::Key_Left, 0},
        {"Tab", 5, Qt::Key_Tab, 5},
        {"a letter", 5, Qt::Key_A, 5},
        {"Enter", 5, Qt::Key_Return, 5},
    };
    QWidget window;
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setRange(0, 10);
    slider->setPageStep(3);
    QSignalSpy moved(SliderKeys::Of(slider), &SliderKeys::Moved);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slider->setValue(c.from);
        moved.clear();
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->value(), c.to);
        EXPECT_EQ(moved.count(), c.to != c.from ? 1 : 0);
    }
    // One watcher per slider, whoever asks.
    EXPECT_EQ(SliderKeys::Of(slider), SliderKeys::Of(slider));
}

} // namespace
} // namespace velmora::test
