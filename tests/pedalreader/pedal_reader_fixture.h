/*
 * Gives the pedal tests a shared base with the exchange file paths and helpers to write, read and
 * back-date those files; a derived SetUp must call this one first, because the paths are built
 * from the folder it sets.
 */
#pragma once

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include "pedalreader/pedal_exchange_files.h"
#include "support/fake_hid_source.h"
#include "support/temp_drive.h"

namespace velmora::test {

// A program folder on a temporary drive and a fake HID source.
class PedalReaderFixture : public ::testing::Test {
  protected:
    void SetUp() override { folder = drive.ProgramFolder(); }

    QString StatePath() const { return PedalStateFilePath(folder); }
    QString ShutdownPath() const { return PedalShutdownFilePath(folder); }
    QByteArray State() const { return ReadAll(StatePath()); }
    void WriteFile(const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }
    // ReadWrite without Truncate keeps the content, so a file can be written first and dated
    // afterwards.
    void DateFile(const QString& path, const QDateTime& when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    TempDrive drive;
    QString folder;
    FakeHidSource source;
};

} // namespace velmora::test
