/*
 * Plays a small generated red clip through MoviePlayer and checks the picture at both places it
 * comes out: the bitmap SaveVideoFrame writes, and the frame VideoWidget draws. The clip is
 * written anew for each test on a temporary drive. Both paths are judged by the colour of a pixel
 * in the middle.
 */
#include "platform/media/movie_player.h"
#include "platform/ui/video_widget.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "platform/media/media_fixture.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

using velmora::MediaOutputs;
using velmora::MoviePlayer;
using velmora::VideoWidget;
using namespace velmora::test;

namespace {

// The null audio output lets the tests run on a machine without a sound device.
MediaOutputs Outputs(const char* video) {
    MediaOutputs o;
    o.audio = QStringLiteral("null");
    o.video = QString::fromLatin1(video);
    return o;
}

// A range rather than pure red, since video encoding and colour conversion may shift the values a
// little.
bool IsReddish(QRgb c) {
    return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80;
}

class VideoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clip_ = drive_.Path("clip.avi");
        ASSERT_TRUE(WriteTestVideo(clip_, 64, 48, 10, 10, Qt::red));
    }
    TempDrive drive_;
    QString clip_;
};

TEST_F(VideoTest, SavedFrameIsABitmapOfTheVideosSize) {
    MoviePlayer player(Outputs("null"));
    ASSERT_TRUE(player.SetMediaFile(clip_));
    EXPECT_EQ(player.VideoSize(), QSize(64, 48));
    const QString shot = drive_.Path("Snapshots/shot one.bmp");
    QDir().mkpath(drive_.Path("Snapshots"));
    ASSERT_TRUE(player.SaveVideoFrame(shot));
    EXPECT_TRUE(ReadAll(shot).startsWith("BM"));
    QImage image;
    ASSERT_TRUE(image.load(shot, "BMP"));
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_TRUE(IsReddish(image.pixel(32, 24))) << std::hex << image.pixel(32, 24);
}

TEST_F(VideoTest, NoFrameNoFile) {
    MoviePlayer player(Outputs("null"));
    const QString shot = drive_.Path("shot.bmp");
    EXPECT_FALSE(player.SaveVideoFrame(shot)); // nothing open
    const QString wav = drive_.Path("a.wav");
    WriteSineWav(wav, 8000, 500);
    ASSERT_TRUE(player.SetMediaFile(wav));
    EXPECT_TRUE(player.VideoSize().isEmpty());
    EXPECT_FALSE(player.SaveVideoFrame(shot)); // sound only
    ASSERT_TRUE(player.SetMediaFile(clip_));
    EXPECT_FALSE(player.SaveVideoFrame(drive_.Path("no such folder/shot.bmp")));
    EXPECT_FALSE(QFile::exists(shot));
}

TEST_F(VideoTest, WidgetDrawsTheFramesOffscreenAtTheVideoScale) {
    MoviePlayer player(Outputs("libmpv"));
    VideoWidget widget(player);
    widget.resize(128, 96);
    widget.show();
    QSignalSpy frames(&player, &MoviePlayer::FrameReady);
    ASSERT_TRUE(player.SetMediaFile(clip_));
    // Integer division cuts the fraction off: at the initial 130 percent 64 x 48 becomes 83 x 62,
    // and at 330 percent 211 x 158.
    EXPECT_EQ(widget.sizeHint(), QSize(64 * 130 / 100, 48 * 130 / 100));
    player.SetVideoScale(330, 330);
    EXPECT_EQ(widget.sizeHint(), QSize(64 * 330 / 100, 48 * 330 / 100));
    // The first frame shows while stopped.
    bool drawn = false;
    // Frames arrive some time after the file is opened, so this tries up to 40 times, waiting at
    // most 50 ms for each. grab() makes the widget paint, which LastFrame() is then read from.
    for (int i = 0; i < 40 && !drawn; ++i) {
        frames.wait(50);
        widget.grab();
        drawn = IsReddish(widget.LastFrame().pixel(64, 48));
    }
    EXPECT_TRUE(drawn);
    // Closing the file leaves a black picture.
    ASSERT_TRUE(player.SetMediaFile(QString()));
    // Painted once more, so that the check sees the picture after closing and not the last red
    // one.
    widget.grab();
    EXPECT_EQ(widget.LastFrame().pixel(64, 48), qRgb(0, 0, 0));
}

} // namespace
