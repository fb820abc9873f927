#include "platform/media/media_length.h"

#include <QDir>
#include <gtest/gtest.h>

#include "media_fixture.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

using velmora::MeasureMediaDuration;
using namespace velmora::test;

TEST(MediaLength, WavLengthsComeFromTheirHeaders) {
    TempDrive drive;
    const struct {
        int rate, ms, channels;
    } cases[] = {{8000, 1000, 1}, {11025, 2500, 1}, {44100, 1234, 2}, {22050, 60, 1}};
    for (const auto& c : cases) {
        const QString f = drive.Path(QStringLiteral("%1_%2.wav").arg(c.rate).arg(c.ms));
        WriteSineWav(f, c.rate, c.ms, c.channels);
        const auto seconds = MeasureMediaDuration(f);
        ASSERT_TRUE(seconds.has_value()) << c.rate;
        EXPECT_NEAR(*seconds, c.ms / 1000.0, 0.0005) << c.rate << " " << c.ms;
    }
}

TEST(MediaLength, VideoLengthIsMeasured) {
    TempDrive drive;
    const QString f = drive.Path("clip.avi");
    ASSERT_TRUE(WriteTestVideo(f, 64, 48, 10, 10, Qt::red));
    const auto seconds = MeasureMediaDuration(f);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_NEAR(*seconds, 1.0, 0.11);
}

TEST(MediaLength, UnreadableFilesGiveNoLength) {
    TempDrive drive;
    WriteOldFile(drive.Path("text.wav"),
                 QByteArray("this is no recording at all\r\n").repeated(20));
    WriteOldFile(drive.Path("empty.wav"), QByteArray());
    WriteOldFile(drive.Path("cut.wav"), MakeSineWav(8000, 100).left(20));
    QDir().mkpath(drive.Path("folder.wav"));
    const char* names[] = {"text.wav", "empty.wav", "cut.wav", "folder.wav", "missing.wav"};
    for (const char* name : names)
        EXPECT_FALSE(MeasureMediaDuration(drive.Path(name)).has_value()) << name;
}

TEST(MediaLength, NameThatLooksLikeAProtocolIsReadAsAFile) {
    TempDrive drive;
    const QString f = drive.Path("concat:a.wav");
    WriteSineWav(f, 8000, 500);
    const auto seconds = MeasureMediaDuration(f);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_NEAR(*seconds, 0.5, 0.0005);
}
