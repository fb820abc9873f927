// Two workstations appending to the same status record file: each line must
// arrive whole. The test program runs itself twice as the two writers.
#include "jobs/status_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "record_items.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"
#include "support/temp_drive.h"

using namespace velmora;

namespace {

constexpr int kRecordsPerWriter = 1000;
const QDateTime kAt(QDate(2026, 3, 7), QTime(9, 5, 4, 321));
const QString kFileName = QStringLiteral("20260307090504 327043 VM.txt");
const char* const kFolderVariable = "VELMORA_RECORD_WRITER_FOLDER";
const char* const kTagVariable = "VELMORA_RECORD_WRITER_TAG";

// Long enough that a buffered writer would split it into several writes.
QString Padding() {
    return QString(6000, QLatin1Char('p'));
}

// The child: says "ready", waits for "go" on its standard input, so that
// both writers run at the same time, then appends its records.
TEST(StatusRecordWriterChild, DISABLED_AppendsRecords) {
    const QString folder = qEnvironmentVariable(kFolderVariable);
    const QString tag = qEnvironmentVariable(kTagVariable);
    ASSERT_FALSE(folder.isEmpty());
    RunState state;
    state.StatusReportFolder1 = folder;
    FakeClock clock(kAt);
    StatusRecords records(state, clock);
    std::cout << "\nready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    for (int i = 0; i < kRecordsPerWriter; ++i) {
        ASSERT_EQ(records.WriteTransferRecord(TransferEvent::CopyTo, tag + ".wav",
                                              QString::number(i), Padding()),
                  1);
    }
}

TEST(StatusRecordAppendTest, TwoWritersGiveOnlyWholeLines) {
    test::TempDrive drive;
    const QString folder = drive.Path(QStringLiteral("Status"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList tags = {QStringLiteral("A"), QStringLiteral("B")};
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString& tag : tags) {
        auto writer = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFolderVariable), folder);
        env.insert(QString::fromLatin1(kTagVariable), tag);
        writer->setProcessEnvironment(env);
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=StatusRecordWriterChild.*"),
                       QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(writer->waitForStarted(30000));
        writers.push_back(std::move(writer));
    }
    for (auto& writer : writers) {
        QByteArray output;
        while (!output.contains("\nready\n") && writer->waitForReadyRead(30000))
            output += writer->readAllStandardOutput();
        ASSERT_TRUE(output.contains("\nready\n")) << output.toStdString();
    }
    for (auto& writer : writers) {
        // QProcess writes only while it waits: send at once, not when the
        // first writer has finished.
        writer->write("go\n");
        ASSERT_TRUE(writer->waitForBytesWritten(30000));
        writer->closeWriteChannel();
    }
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(240000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardOutput().toStdString();
    }

    const QByteArrayList lines = test::RecordLines(test::ReadAll(folder + "/" + kFileName));
    ASSERT_EQ(lines.size(), 2 * kRecordsPerWriter);
    QMap<QByteArray, QList<int>> seen;
    for (const QByteArray& line : lines) {
        const QByteArrayList items = test::RecordItems(line);
        ASSERT_EQ(items.size(), 13) << line.left(200).constData();
        ASSERT_EQ(items[4], Padding().toLatin1());
        seen[items[1]].append(items[2].toInt());
    }
    ASSERT_EQ(seen.keys(), (QByteArrayList{"A.wav", "B.wav"}));
    for (const QList<int>& numbers : seen) {
        // Each writer's lines arrive in its own order, none lost or doubled.
        ASSERT_EQ(numbers.size(), kRecordsPerWriter);
        for (int i = 0; i < kRecordsPerWriter; ++i)
            ASSERT_EQ(numbers[i], i);
    }
}

} // namespace
