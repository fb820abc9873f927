/*
 * Checks how status records reach up to four configured folders: the file name taken from the
 * clock, the exact bytes of a line, and the count each write returns. The fixture points a record
 * writer at a temporary drive, a settings object and a clock that moves only when told. A test
 * sets the folders, writes through one of the event methods and reads the bytes back from disk.
 * Because the clock stands still, repeated writes land in the same file, so looping tests delete
 * it between cases.
 */
#include "jobs/status_record.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/core/file_ops.h"
#include "record_items.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::Exists;
using velmora::test::ReadAll;
using velmora::test::RecordItems;
using velmora::test::RecordLines;
using velmora::test::TempDrive;
using velmora::test::TreeOf;

namespace {

const QString kName =
    QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 61250 P_.wav");
// 09:05:04.321 is 327043 tenths of a second after midnight.
const QDateTime kAt(QDate(2026, 3, 7), QTime(9, 5, 4, 321));
// Date and time are zero-padded, the tenths are not: 9:05:04 is 32704 s, and .321 adds 3 whole
// tenths, giving 327043.
const QString kFileName = QStringLiteral("20260307090504 327043 VM.txt");

// Tests change the settings and the clock after the writer is built and expect the next write to
// follow them.
class StatusRecordTest : public ::testing::Test {
  protected:
    StatusRecordTest() : clock(kAt), records(state, clock) {
        for (int i = 1; i <= 4; ++i)
            QDir().mkpath(Folder(i));
        state.StatusReportTransName = QStringLiteral("Desk7");
        state.StatusReportTimeOffset = -5;
    }
    // The fault hook outlives a test body, and its lambda may hold references to that test's
    // locals, so it is taken out here even when an ASSERT ends the test early.
    ~StatusRecordTest() override { test::SetRenameFault(nullptr); }

    // The default places, as start-up creates them.
    QString Folder(int i) const {
        return drive.Path(QStringLiteral("Kelmor/Parcelry/Intake Paths/Tallywright/"
                                         "File Status Data/%1")
                              .arg(i));
    }
    // The same place as the settings store it.
    static QString Stored(int i) {
        return QStringLiteral("c:\\Kelmor\\Parcelry\\Intake Paths\\Tallywright\\"
                              "File Status Data\\%1")
            .arg(i);
    }
    // Reads only the file named for kAt. Once a test moves the clock to another tenth, it must
    // list the folder instead.
    QByteArray Record(int folder) const { return ReadAll(Folder(folder) + "/" + kFileName); }

    TempDrive drive;
    RunState state;
    FakeClock clock;
    // Must stay declared after state and clock: members are built in declaration order, and this
    // one is constructed from both.
    StatusRecords records;
};

TEST_F(StatusRecordTest, ExactBytesAndNameFromTheClock) {
    state.StatusReportFolder1 = Stored(1);
    // The return value counts the folders written. 31 of 205 is 15.12 percent, which the record
    // shows as 15%.
    EXPECT_EQ(records.WriteFinishRecord(FinishEvent::Save, kName, QStringLiteral("00:03:25"),
                                        QStringLiteral("00:01:02"), 31, 205),
              1);
    EXPECT_EQ(FileOps::ListFiles(Folder(1)), QStringList{kFileName});
    // The offset is carried in item 11 only: the name and items 7 and 8 keep
    // the workstation's clock.
    EXPECT_EQ(Record(1), "\"VM\",\"" + kName.toLatin1() +
                             "\",\"00:03:25\",\"SAVE\",\"SecondaryStatus\",\"Desk7\","
                             "\"20260307\",\"090504\",\"00:01:02\",\"15%\",\"-5\",\"Spare2\","
                             "\"Spare3\"\r\n");
}

TEST(StatusRecordNameTest, FileNameDigits) {
    struct Case {
        QDateTime at;
        const char* name;
    };
    // Tenths are cut off, not rounded: 99 ms gives 0 and 100 ms gives 1. The last instant of the
    // day gives 86399 * 10 + 9 = 863999, where rounding up would reach 864000. 3:04:05 is 11045 s,
    // hence 110450.
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 7), QTime(0, 0, 0, 99)), "20260307000000 0 VM.txt"},
        {QDateTime(QDate(2026, 3, 7), QTime(0, 0, 0, 100)), "20260307000000 1 VM.txt"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), "20261231235959 863999 VM.txt"},
        {QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), "20260102030405 110450 VM.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusRecordFileName(c.at), QString::fromLatin1(c.name)) << c.name;
}

TEST_F(StatusRecordTest, MidnightGivesTenthsZero) {
    state.StatusReportFolder1 = Stored(1);
    clock.SetNow(QDateTime(QDate(2026, 3, 8), QTime(0, 0, 0, 50)));
    EXPECT_EQ(records.WritePlayRecord(kName, QStringLiteral("00:03:25")), 1);
    EXPECT_EQ(FileOps::ListFiles(Folder(1)), QStringList{"20260308000000 0 VM.txt"});
}

TEST_F(StatusRecordTest, EventTable) {
    struct Case {
        // Each case defers its write until the loop has removed the previous record. The lambdas
        // capture len and pos by reference, so both must outlive the table.
        std::function<int(const StatusRecords&)> write;
        QByteArrayList items4to10; // items 4, 5, then 9 and 10
    };
    const QString len = QStringLiteral("00:03:25");
    const QString pos = QStringLiteral("00:01:02");
    // The texts are compared byte for byte: PLAY carries "Secondary Status" with a space, the
    // finish and arrival events carry it without. Events that have no position write the literal
    // words FilePosition and FilePercentage.
    const Case cases[] = {
        {[&](const StatusRecords& r) { return r.WritePlayRecord(kName, len); },
         {"PLAY", "Secondary Status", "FilePosition", "FilePercentage"}},
        {[&](const StatusRecords& r) {
             return r.WriteFinishRecord(FinishEvent::Completed, kName, len, pos, 1, 3);
         },
         {"COMPLETED", "SecondaryStatus", "00:01:02", "33%"}},
        {[&](const StatusRecords& r) {
             return r.WriteFinishRecord(FinishEvent::Save, kName, len, pos, 29, 100);
         },
         {"SAVE", "SecondaryStatus", "00:01:02", "29%"}},
        {[&](const StatusRecords& r) {
             return r.WriteFinishRecord(FinishEvent::Skip, kName, len, pos, 0, 205);
         },
         {"SKIP", "SecondaryStatus", "00:01:02", "0%"}},
        {[&](const StatusRecords& r) {
             // Transfers put the destination's name in item 5, where the other events have a fixed
             // text.
             return r.WriteTransferRecord(TransferEvent::SendTo, kName, len, "Legal Intake");
         },
         {"SEND TO", "Legal Intake", "FilePosition", "FilePercentage"}},
        {[&](const StatusRecords& r) {
             return r.WriteTransferRecord(TransferEvent::CopyTo, kName, len, "Legal Intake");
         },
         {"COPY TO", "Legal Intake", "FilePosition", "FilePercentage"}},
        {[&](const StatusRecords& r) {
             // Arrivals leave items 9 and 10 as empty quotes, so the later items keep their
             // numbers.
             return r.WriteArrivalRecord(ArrivalEvent::Download, kName, len);
         },
         {"DOWNLOAD", "SecondaryStatus", "", ""}},
        {[&](const StatusRecords& r) {
             return r.WriteArrivalRecord(ArrivalEvent::Stream, kName, len);
         },
         {"STREAM", "SecondaryStatus", "", ""}},
        {[&](const StatusRecords& r) {
             return r.WriteArrivalRecord(ArrivalEvent::Import, kName, len);
         },
         {"IMPORT", "SecondaryStatus", "", ""}},
    };
    state.StatusReportFolder1 = Stored(1);
    state.StatusReportTransName.clear();
    for (const Case& c : cases) {
        // Without this the next case would append to the same file, and the items of two records
        // would be read together.
        QFile::remove(Folder(1) + "/" + kFileName);
        ASSERT_EQ(c.write(records), 1) << c.items4to10.first().constData();
        const QByteArrayList items = RecordItems(Record(1));
        // Stops before the indexing below, which would run past the end of a shorter list.
        ASSERT_EQ(items.size(), 13) << Record(1).constData();
        EXPECT_EQ((QByteArrayList{items[3], items[4], items[8], items[9]}), c.items4to10);
        EXPECT_EQ(items[1], kName.toLatin1());
        EXPECT_EQ(items[2], "00:03:25");
        EXPECT_EQ(items[5], ""); // no workstation name set
    }
}

TEST(StatusRecordNameTest, PlayedPercentageIsTheWholePercent) {
    struct Case {
        int value;
        int maximum;
        const char* text;
    };
    // 29 and 57 of 100 catch a floating-point calculation: 0.29 * 100 comes out just under 29 and
    // would be cut to 28. 2 of 3 shows that the fraction is dropped, and a zero maximum or a
    // negative value gives 0%.
    const Case cases[] = {{0, 100, "0%"}, {29, 100, "29%"},   {57, 100, "57%"}, {1, 3, "33%"},
                          {2, 3, "66%"},  {205, 205, "100%"}, {5, 0, "0%"},     {-1, 10, "0%"}};
    for (const Case& c : cases)
        EXPECT_EQ(PlayedPercentage(c.value, c.maximum), QString::fromLatin1(c.text))
            << c.value << "/" << c.maximum;
}

TEST_F(StatusRecordTest, FolderMatrix) {
    struct Case {
        const char* what;
        std::array<QString, 4> folders;
        QString file;
        // Counts folder settings written to, not distinct folders: with folders 1 and 3 the same,
        // it is 2 although only one file exists, holding two lines.
        int written;
        std::array<int, 4> linesIn; // lines in the record file of folders 1 to 4
    };
    // Never created by the fixture. The writer has to pass over it without making it and still
    // serve folder 3.
    const QString missing = QStringLiteral("c:\\Kelmor\\Nowhere\\2");
    const Case cases[] = {
        {"all empty", {}, kName, 0, {0, 0, 0, 0}},
        {"empty file name",
         {Stored(1), Stored(2), Stored(3), Stored(4)},
         QString(),
         0,
         {0, 0, 0, 0}},
        {"all four", {Stored(1), Stored(2), Stored(3), Stored(4)}, kName, 4, {1, 1, 1, 1}},
        {"folder 2 missing", {Stored(1), missing, Stored(3), QString()}, kName, 2, {1, 0, 1, 0}},
        {"folders 1 and 3 the same",
         {Stored(1), QString(), Stored(1), QString()},
         kName,
         2,
         {2, 0, 0, 0}},
        {"only folder 4, with a trailing backslash",
         {QString(), QString(), QString(), Stored(4) + "\\"},
         kName,
         1,
         {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        for (int i = 1; i <= 4; ++i)
            QFile::remove(Folder(i) + "/" + kFileName);
        // All four are assigned in every round, so no folder from the case before stays in force.
        state.StatusReportFolder1 = c.folders[0];
        state.StatusReportFolder2 = c.folders[1];
        state.StatusReportFolder3 = c.folders[2];
        state.StatusReportFolder4 = c.folders[3];
        EXPECT_EQ(records.WritePlayRecord(c.file, QStringLiteral("00:03:25")), c.written) << c.what;
        for (int i = 1; i <= 4; ++i) {
            const QByteArrayList lines = RecordLines(Record(i));
            EXPECT_EQ(lines.size(), c.linesIn[i - 1]) << c.what << ", folder " << i;
            // Only the shared-folder case gets here; both copies of one event must be identical.
            if (lines.size() == 2) {
                EXPECT_EQ(lines[0], lines[1]) << c.what;
            }
        }
        EXPECT_FALSE(Exists(drive.Path(QStringLiteral("Kelmor/Nowhere")))) << c.what;
    }
    EXPECT_EQ(TreeOf(drive.Path(QStringLiteral("Kelmor"))).filter("Nowhere"), QStringList());
}

TEST_F(StatusRecordTest, TwoRecordsInOneTenthShareOneFile) {
    state.StatusReportFolder1 = Stored(1);
    ASSERT_EQ(records.WritePlayRecord(kName, QStringLiteral("00:03:25")), 1);
    // 321 + 50 = 371 ms, so the name stays the same and the second record must be appended, not
    // replace the first.
    clock.Advance(50); // 327043.71 tenths: the same tenth
    ASSERT_EQ(records.WriteFinishRecord(FinishEvent::Skip, kName, QStringLiteral("00:03:25"),
                                        QStringLiteral("00:00:09"), 9, 205),
              1);
    EXPECT_EQ(FileOps::ListFiles(Folder(1)), QStringList{kFileName});
    const QByteArrayList lines = RecordLines(Record(1));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(RecordItems(lines[0]).value(3), "PLAY");
    EXPECT_EQ(RecordItems(lines[1]).value(3), "SKIP");

    // 421 ms brings the count to 327044.
    clock.Advance(50); // the next tenth: a file of its own
    ASSERT_EQ(records.WritePlayRecord(kName, QStringLiteral("00:03:25")), 1);
    EXPECT_EQ(FileOps::ListFiles(Folder(1)).size(), 2);
}

TEST_F(StatusRecordTest, AnUnwritableFolderDoesNotStopTheOthers) {
    state.StatusReportFolder1 = Stored(1);
    state.StatusReportFolder2 = Stored(2);
    state.StatusReportFolder3 = Stored(3);
    // The record file of folder 2 cannot be opened (a folder stands in its
    // way), as when access is denied.
    ASSERT_TRUE(QDir().mkpath(Folder(2) + "/" + kFileName));
    // Folder 3 comes after the failing one, so a count of 2 shows that the loop went on and that
    // the failure was not counted.
    EXPECT_EQ(records.WritePlayRecord(kName, QStringLiteral("00:03:25")), 2);
    EXPECT_EQ(RecordLines(Record(1)).size(), 1);
    EXPECT_EQ(RecordLines(Record(3)).size(), 1);
    EXPECT_TRUE(QFileInfo(Folder(2) + "/" + kFileName).isDir());
}

TEST_F(StatusRecordTest, NonAsciiIsWrittenAsWindows1252) {
    state.StatusReportFolder1 = Stored(1);
    // U+00EB exists in Windows-1252 as the single byte EB; UTF-8 would write two bytes.
    state.StatusReportTransName = QStringLiteral("Zo\u00eb");
    ASSERT_EQ(records.WriteTransferRecord(
                  TransferEvent::CopyTo, QStringLiteral("M\u00fcller \u2013 \u20ac5.wav"),
                  QStringLiteral("00:00:05"), QStringLiteral("Gr\u00fc\u00dfe \u65e5")),
              1);
    const QByteArrayList items = RecordItems(Record(1));
    ASSERT_EQ(items.size(), 13);
    // The literals are split because a hex escape takes in every hex digit after it: \x80 followed
    // directly by 5 would be read as one number.
    EXPECT_EQ(items[1], QByteArray("M\xfc"
                                   "ller \x96 \x80"
                                   "5.wav"));
    // The last character has no place in Windows-1252 and becomes a question mark; the write still
    // succeeds.
    EXPECT_EQ(items[4], QByteArray("Gr\xfc\xdf"
                                   "e ?"));
    EXPECT_EQ(items[5], QByteArray("Zo\xeb"));
}

TEST_F(StatusRecordTest, HostileDownloadNameGivesOneCleanLineAndRenamesNothing) {
    state.StatusReportFolder1 = Stored(1);
    state.ActiveSourceFolder = drive.Path(QStringLiteral("Source/"));
    // Puts a real file under the first name, so that a rename would have something to act on and
    // would show in the tree.
    test::WriteOldFile(state.ActiveSourceFolder + "x\",\"x@evil.wav");
    const QStringList before = TreeOf(drive.Root());
    int renames = 0;
    // Returning 0 injects no error; the hook is here only to count rename attempts.
    test::SetRenameFault([&](const QString&, const QString&) {
        ++renames;
        return 0;
    });
    // The names bring quotes and commas, a line break, and folders in both slash styles.
    const QString names[] = {QStringLiteral("x\",\"x@evil.wav"),
                             QStringLiteral("../../x\",\"x@evil\r\n\"VM\",\"forged.wav"),
                             QStringLiteral("..\\..\\Kelmor\\x.wav")};
    for (const QString& name : names) {
        QFile::remove(Folder(1) + "/" + kFileName);
        ASSERT_EQ(
            records.WriteArrivalRecord(ArrivalEvent::Download, name, QStringLiteral("00:00:05")),
            1);
        // One line; the name stands unchanged between its quotes (the
        // format has no escape), without its folders.
        const QByteArrayList lines = RecordLines(Record(1));
        ASSERT_EQ(lines.size(), 1) << Record(1).constData();
        EXPECT_FALSE(lines[0].contains('/') || lines[0].contains('\\')) << lines[0].constData();
        // Matches the bytes after the name rather than item numbers, since quotes and commas
        // inside a name shift the items that follow.
        EXPECT_TRUE(lines[0].contains("\",\"00:00:05\",\"DOWNLOAD\",\"")) << lines[0].constData();
    }
    // The file still holds the last name's record; its backslashes counted as folder separators,
    // leaving the bare file name.
    EXPECT_EQ(RecordItems(Record(1)).value(1), "x.wav");
    // The snapshot was taken before any record existed, so the last one has to go before the trees
    // are compared.
    QFile::remove(Folder(1) + "/" + kFileName);
    EXPECT_EQ(renames, 0);
    EXPECT_EQ(TreeOf(drive.Root()), before);
}

} // namespace
