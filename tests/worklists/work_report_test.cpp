// The work reports: the fixed-column text against golden files (bytes as
// written, Windows-1252, CR LF), the column rule, and the report files.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "support/temp_drive.h"
#include "support/unwritable_folder.h"
#include "worklists/work_report.h"

namespace velmora::test {
namespace {

// The breaks inside are LF CR, the reverse of the CR LF that ends the report's lines, so the text
// holds no CR LF of its own.
const QString kVersion = QStringLiteral("Version:\n\r22.04.04.VM\n\r7\n\rBuild: 040415:1240");

// Opened without text mode, so the CR LF pairs arrive unchanged. A file that cannot be opened
// fails the test here and gives an empty array. VELMORA_SOURCE_DIR has to be a string literal, as
// it is joined to the path at compile time.
QByteArray Golden(const char* name) {
    QFile f(QStringLiteral(VELMORA_SOURCE_DIR "/tests/worklists/golden/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

WorkReportContent AvailableContent() {
    WorkReportContent c;
    c.ProductTitle = QStringLiteral("Velmora");
    c.FilterName = QStringLiteral("All Work");
    // Date and time are fixed, so the text is the same on each run.
    c.CreatedOn = QDate(2026, 3, 5);
    c.CreatedAt = QStringLiteral("9:05:03 AM");
    c.DateOrder = QStringLiteral("MMDDYY");
    c.RowCount = 2;
    // The sum of the two rows' lengths: 00:01:01 and 00:00:01 make 62 seconds.
    c.TotalMs = 62000;
    c.VersionText = kVersion;
    // The second row's department and work names push it onto three lines.
    c.Rows = {{"Pri", "Maryanne", "John Smith", "12", "ENT", "Op", "R1", "00:01:01", "01/15/2024",
               "09:30:00", "    0012", "f1.wav", "P", "20240115093000", "Any"},
              {"", "", QStringLiteral("Zoë Ümlaut"), "999999", "Cardiology", "Dictation",
               QStringLiteral("Überweisung"), "00:00:01", "01/16/2024", "10:00:00", "12345678",
               "f2.wav", "", "20240116100000", "3"}};
    return c;
}

WorkReportContent CompletedContent() {
    WorkReportContent c;
    c.ProductTitle = QStringLiteral("Velmora");
    c.FilterName = QStringLiteral("Legal");
    c.CreatedOn = QDate(2026, 3, 5);
    c.CreatedAt = QStringLiteral("09:05:03");
    c.DateOrder = QStringLiteral("DDMMYY");
    c.RowCount = 2;
    // The sum of the rows' lengths: 12:00:00 is 43200 seconds and 00:01:01 is 61, together 43261.
    c.TotalMs = 43261000;
    c.VersionText = kVersion;
    // These rows have 19 cells against the available list's 15: a name, a number, a date and a
    // time come in between the file number and the file name.
    c.Rows = {{"Pri", "Saved", "John Smith", "12", "ENT", "Op", "R1", "00:01:01", "01/15/2024",
               "09:30:00", "    0012", "Mary", "989", "01/16/2024", "10:00:00", "f1.wav", "P",
               "20240115093000", "Any"},
              {"", "Saved", "Bartholomew Longname", "7", "Cardiology",
               "A very long work type name, cut here", "Ref-15-chars-ok", "12:00:00", "15/01/2024",
               "23:59:59", "1", "Jo", "989", "16/01/2024", "00:00:01", "f2.wav", "",
               "20240115235959", "4"}};
    return c;
}

// Writes each character below 0x100 as the byte of the same value, which agrees with Windows-1252
// for ASCII and for the accented letters in the samples, such as "Ü" at 0xDC. Anything higher
// becomes "?".
QByteArray Cp1252(const QString& text) {
    QByteArray out;
    for (QChar c : text)
        out.append(c.unicode() < 0x100 ? char(c.unicode()) : '?');
    return out;
}

TEST(WorkReportText, AvailableMatchesItsGoldenFile) {
    const QString text = WorkReportText(ReportedList::Available, AvailableContent());
    // Compared as bytes, so blanks and line ends count as much as the words.
    EXPECT_EQ(Cp1252(text), Golden("available_report.golden"));
}

TEST(WorkReportText, CompletedMatchesItsGoldenFile) {
    const QString text = WorkReportText(ReportedList::Completed, CompletedContent());
    EXPECT_EQ(Cp1252(text), Golden("completed_report.golden"));
}

TEST(WorkReportText, ColumnRule) {
    WorkReportContent c = AvailableContent();
    // DT "ENT" ends right before WT's column: WT follows with nothing
    // between. The row's lines by themselves:
    c.Rows = {c.Rows[0]};
    QStringList lines = WorkReportText(ReportedList::Available, c).split(QStringLiteral("\r\n"));
    // Eight lines of heading come first, so the first row is at index 8.
    const QString row = lines[8];
    // DT starts at column 62 and "ENT" takes three places, so WT begins at 65 with no blank before
    // it.
    EXPECT_EQ(row.mid(62, 5), "ENTOp");
    EXPECT_EQ(row.indexOf("R1"), 76);
    EXPECT_EQ(row.indexOf("00:01:01"), 92);
    // The length starts at 92 and takes 8 characters, so the line ends at 100: the row's later
    // cells are not on it.
    EXPECT_EQ(row.size(), 100);

    // An overlong author pushes the PIN to its column on a line of its own.
    c.Rows[0][2] = QStringLiteral("A name of twenty-one");
    lines = WorkReportText(ReportedList::Available, c).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[8], " Pri Marya A name of twenty-one");
    EXPECT_EQ(lines[9].indexOf("12"), 26);
    EXPECT_TRUE(lines[9].left(26).trimmed().isEmpty());
}

TEST(WorkReportText, DateOrderAndAnEmptyTotal) {
    WorkReportContent c = AvailableContent();
    c.DateOrder = QStringLiteral("DDMMYY");
    // Rows, count and total are separate fields, so an empty report has to clear all three.
    c.Rows.clear();
    c.RowCount = 0;
    c.TotalMs = 0;
    const QStringList lines =
        WorkReportText(ReportedList::Available, c).split(QStringLiteral("\r\n"));
    // Day first and without leading zeros: 5 March is written 5/3.
    EXPECT_EQ(lines[1], "Created on 5/3/2026 at 9:05:03 AM");
    EXPECT_EQ(lines[3], "AVAILABLE Work:  0   00:00:00");
}

TEST(WorkReportText, TimeOfDayInTheLocalesFormat) {
    EXPECT_EQ(ReportTimeText(QTime(9, 5, 3), QLocale(QLocale::English, QLocale::UnitedStates)),
              "9:05:03 AM");
    // The C locale keeps the 24-hour clock, while the English one above gives 12 hours with AM.
    EXPECT_EQ(ReportTimeText(QTime(21, 5, 3), QLocale::c()), "21:05:03");
}

class WorkReportFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        programFolder = drive.ProgramFolder();
        for (const char* folder : {"Available", "Completed"})
            QDir().mkpath(programFolder + "/Reports/" + folder);
    }
    QString Path(ReportedList list, const char* extension) const {
        return WorkReportPath(programFolder, list, QLatin1String(extension));
    }
    TempDrive drive;
    QString programFolder;
};

TEST_F(WorkReportFiles, OneReportPerListInWindows1252) {
    EXPECT_EQ(Path(ReportedList::Available, ".txt"),
              programFolder + "/Reports/Available/Available.txt");
    EXPECT_EQ(Path(ReportedList::Completed, ".wpd"),
              programFolder + "/Reports/Completed/Completed.wpd");
    // Both lists get old reports, to show that writing one list's report clears only that list's
    // folder of other formats.
    WriteOldFile(Path(ReportedList::Available, ".doc"), "old doc");
    WriteOldFile(Path(ReportedList::Available, ".txt"), "old txt");
    WriteOldFile(Path(ReportedList::Completed, ".doc"), "other list");
    // A name of another spelling is another file.
    WriteOldFile(programFolder + "/Reports/Available/available.wpd", "kept");

    ASSERT_TRUE(
        WriteWorkReport(programFolder, ReportedList::Available, ".txt", QStringLiteral("Zoë\r\n")));
    // The letter "ë" must be the single byte 0xEB; UTF-8 would give two.
    EXPECT_EQ(ReadAll(Path(ReportedList::Available, ".txt")), QByteArray("Zo\xEB\r\n"));
    EXPECT_FALSE(Exists(Path(ReportedList::Available, ".doc")));
    EXPECT_EQ(ReadAll(Path(ReportedList::Completed, ".doc")), "other list");
    EXPECT_EQ(ReadAll(programFolder + "/Reports/Available/available.wpd"), "kept");
}

TEST_F(WorkReportFiles, AReportThatCannotBeWrittenKeepsTheOldOnes) {
    const QString folder = programFolder + "/Reports/Completed";
    WriteOldFile(Path(ReportedList::Completed, ".txt"), "old txt");
    WriteOldFile(Path(ReportedList::Completed, ".doc"), "old doc");
    // Locked only after the old reports are in place, as they could not be written afterwards.
    UnwritableFolder locked(drive.Root(), folder);
    if (!locked.IsUnwritable()) GTEST_SKIP() << "root keeps its rights here";
    EXPECT_FALSE(WriteWorkReport(programFolder, ReportedList::Completed, ".txt", "new"));
    // The report of the same name and the one with the other extension both survive, so nothing
    // may be removed or overwritten before the new report is known to be written.
    EXPECT_EQ(ReadAll(Path(ReportedList::Completed, ".txt")), "old txt");
    EXPECT_EQ(ReadAll(Path(ReportedList::Completed, ".doc")), "old doc");
}

} // namespace
} // namespace velmora::test
