/*
 * These tests queue email alerts as text files in a pending folder on a temporary drive and
 * compare the files with the returned record lines. The fixture shares one settings object and one
 * fake clock with the alert writer, so a test changes either of them first and then queues. The
 * clock moves only when a test advances it, which makes file names and event times exact. An alert
 * that is held back shows up as an empty returned line and an empty folder. Where one test queues
 * several cases, it empties the folder between them, because alerts with the same name and second
 * share a file.
 */
#include "jobs/email_alert.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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

// Besides their numbers, the two names differ in the last field before the extension: "P_" here
// passes the priority-only settings, "0_" in kPlain does not.
const QString kPriority =
    QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 0 P_.wav");
const QString kPlain =
    QStringLiteral("1235 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1002 0 0_.wav");
// The 321 milliseconds leave room to advance by 500 and stay within second 04. The seconds appear
// in the file name but not in the event text, which stops at the minute.
const QDateTime kAt(QDate(2026, 3, 7), QTime(9, 5, 4, 321));
// This is kAt written as month, day, four-digit year, hour, minute and second, so the two
// constants must change together.
const QString kTail = QStringLiteral(" on 03 07 2026 at 09 05 04.txt");

// Every event is switched on and one recipient has an address, so an alert passes unless a test
// changes something. The priority-only settings keep their defaults, and the gate case without a
// priority setting relies on these being off.
RunState AlertState() {
    RunState s;
    s.AlertProgramPresent = true;
    s.TranscriptionistName = QStringLiteral("Typist1");
    s.AlertToName = QStringLiteral("Ann Lee");
    s.AlertToAddress = QStringLiteral("ann@example.com");
    s.AlertSubject = QStringLiteral("Dictation");
    s.AlertOnCompleted = s.AlertOnSave = s.AlertOnSkip = true;
    s.AlertOnDownload = s.AlertOnImport = s.AlertOnStream = true;
    return s;
}

class EmailAlertTest : public ::testing::Test {
  protected:
    // The folder has to be made here because queueing does not create it. EmailAlertFolder()
    // resolves to a path on the temporary drive, so the drive must already exist at this point.
    EmailAlertTest() : state(AlertState()), clock(kAt), alerts(state, clock) {
        QDir().mkpath(EmailAlertFolder());
    }
    // The rename hook outlives a single test, and the one set below refers to a local counter.
    // Without this reset a later rename could call it after the counter is gone.
    ~EmailAlertTest() override { test::SetRenameFault(nullptr); }

    QStringList Queued() const { return FileOps::ListFiles(EmailAlertFolder()); }
    QByteArray Content(const QString& name) const {
        return ReadAll(EmailAlertFolder() + "/" + name);
    }
    // With the clock standing still, a second alert for the same file would be added to the first
    // one's file, so loops call this before each case.
    void ClearQueue() const {
        for (const QString& name : Queued())
            QFile::remove(EmailAlertFolder() + "/" + name);
    }

    // The order of these members matters: they are built from top to bottom, so the drive is ready
    // before the rest, and state and clock exist before alerts receives them. They are destroyed
    // in reverse.
    TempDrive drive;
    RunState state;
    FakeClock clock;
    EmailAlerts alerts;
};

TEST_F(EmailAlertTest, PendingFolderIsFixedOnTheDrive) {
    EXPECT_EQ(EmailAlertFolder(), drive.Path(QStringLiteral("Kelmor/Clarivost/Pending Email/"
                                                            "Velmora")));
}

TEST_F(EmailAlertTest, ExactFileNameAndLine) {
    const QByteArray line =
        alerts.QueueEventAlert(AlertEvent::Completed, kPriority, QStringLiteral("00:03:25"));
    const QString name = "Velmora Alert for Typist1 File " + kPriority + kTail;
    ASSERT_EQ(Queued(), QStringList{name});
    // A record has 13 quoted items, counted from 0: the file is item 0, the recipient's name and
    // address are 1 and 2, the subject 7, the length 8 and the event text 10. The items without a
    // value still stand as empty quotes, so the positions never shift. The event text has a
    // two-digit year, unlike the file name.
    const QByteArray expected = "\"" + kPriority.toLatin1() +
                                "\",\"Ann Lee\",\"ann@example.com\",\"\",\"\",\"\",\"\","
                                "\"Dictation\",\"00:03:25\",\"\","
                                "\"COMPLETED (Typist1) 03/07/26 09:05\",\"\",\"\"\r\n";
    EXPECT_EQ(Content(name), expected);
    EXPECT_EQ(line, expected);
}

TEST_F(EmailAlertTest, EventLineCarriesEachEventWord) {
    struct Case {
        AlertEvent event;
        const char* word;
    };
    const Case cases[] = {{AlertEvent::Completed, "COMPLETED"}, {AlertEvent::Save, "SAVE"},
                          {AlertEvent::Skip, "SKIP"},           {AlertEvent::Download, "DOWNLOAD"},
                          {AlertEvent::Import, "IMPORT"},       {AlertEvent::Stream, "STREAM"}};
    for (const Case& c : cases) {
        ClearQueue();
        const QByteArray line = alerts.QueueEventAlert(c.event, kPlain, QStringLiteral("00:00:07"));
        // value() gives an empty item when the list is too short, so a malformed line fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(RecordItems(line).value(10), QByteArray(c.word) + " (Typist1) 03/07/26 09:05");
        EXPECT_EQ(RecordItems(line).value(8), "00:00:07");
    }
}

// Each case starts from AlertState(), applies one change and states whether an alert is queued.
// Completed, save and skip are tried with the two dictation names. Download needs the whole name
// to fit, so a size or a folder in front of a priority name holds the alert back. Import and
// stream accept a path with any name ending in " P_.wav", but the match is case-sensitive, so "
// P_.WAV" fails.
TEST_F(EmailAlertTest, GateTable) {
    struct Case {
        const char* what;
        std::function<void(RunState&)> set;
        AlertEvent event;
        QString file;
        bool queued;
    };
    auto none = [](RunState&) {};
    const QString media = QStringLiteral("/media/disk/In Box/");
    const Case cases[] = {
        {"program absent", [](RunState& s) { s.AlertProgramPresent = false; },
         AlertEvent::Completed, kPriority, false},
        {"event's alert off", [](RunState& s) { s.AlertOnCompleted = false; },
         AlertEvent::Completed, kPriority, false},
        {"no priority setting", none, AlertEvent::Completed, kPlain, true},
        {"completed, priority only, 0", [](RunState& s) { s.AlertOnCompletedPriorityOnly = true; },
         AlertEvent::Completed, kPlain, false},
        {"completed, priority only, P", [](RunState& s) { s.AlertOnCompletedPriorityOnly = true; },
         AlertEvent::Completed, kPriority, true},
        {"another event's priority only", [](RunState& s) { s.AlertOnSavePriorityOnly = true; },
         AlertEvent::Completed, kPlain, true},
        {"save, priority only, 0", [](RunState& s) { s.AlertOnSavePriorityOnly = true; },
         AlertEvent::Save, kPlain, false},
        {"save, priority only, P", [](RunState& s) { s.AlertOnSavePriorityOnly = true; },
         AlertEvent::Save, kPriority, true},
        {"skip, priority only, 0", [](RunState& s) { s.AlertOnSkipPriorityOnly = true; },
         AlertEvent::Skip, kPlain, false},
        {"download, priority only, 0", [](RunState& s) { s.AlertOnDownloadPriorityOnly = true; },
         AlertEvent::Download, kPlain, false},
        {"download, priority only, P", [](RunState& s) { s.AlertOnDownloadPriorityOnly = true; },
         AlertEvent::Download, kPriority, true},
        {"download, priority only, size in front",
         [](RunState& s) { s.AlertOnDownloadPriorityOnly = true; }, AlertEvent::Download,
         "[12 KB] " + kPriority, false},
        {"download, priority only, P with a folder",
         [](RunState& s) { s.AlertOnDownloadPriorityOnly = true; }, AlertEvent::Download,
         "../" + kPriority, false},
        {"import, priority only, ' P_.wav'",
         [](RunState& s) { s.AlertOnImportPriorityOnly = true; }, AlertEvent::Import,
         media + "Any Name P_.wav", true},
        {"import, priority only, ' P_.WAV'",
         [](RunState& s) { s.AlertOnImportPriorityOnly = true; }, AlertEvent::Import,
         media + "Any Name P_.WAV", false},
        {"import, priority only, a plain dictation",
         [](RunState& s) { s.AlertOnImportPriorityOnly = true; }, AlertEvent::Import,
         media + kPlain, false},
        {"import, ' P_.WAV' without priority only", none, AlertEvent::Import,
         media + "Any Name P_.WAV", true},
        {"stream, priority only, ' P_.wav'",
         [](RunState& s) { s.AlertOnStreamPriorityOnly = true; }, AlertEvent::Stream,
         media + "Any Name P_.wav", true},
        {"stream, priority only, ' P_.WAV'",
         [](RunState& s) { s.AlertOnStreamPriorityOnly = true; }, AlertEvent::Stream,
         media + "Any Name P_.WAV", false},
        {"no address, names and subject set",
         [](RunState& s) {
             // Names and a subject do not make a recipient: with the only address cleared, nothing
             // is queued.
             s.AlertToAddress.clear();
             s.AlertCcName = QStringLiteral("Cc");
             s.AlertCc1Name = QStringLiteral("Cc1");
         },
         AlertEvent::Save, kPriority, false},
        {"only the first copy address",
         [](RunState& s) {
             // One address in any recipient place is enough, even when the main one is empty; here
             // the first copy address carries the alert.
             s.AlertToAddress.clear();
             s.AlertCcAddress = QStringLiteral("cc@example.com");
         },
         AlertEvent::Save, kPriority, true},
    };
    for (const Case& c : cases) {
        ClearQueue();
        // Assigning into the same object keeps the reference held by alerts valid and drops the
        // settings left by the previous case.
        state = AlertState();
        c.set(state);
        const QByteArray line = alerts.QueueEventAlert(c.event, c.file, QStringLiteral("00:00:07"));
        EXPECT_EQ(!line.isEmpty(), c.queued) << c.what;
        EXPECT_EQ(Queued().size(), c.queued ? 1 : 0) << c.what;
        // The checks above do not stop the test when they fail, so the list is tested again before
        // first() is called on it.
        if (c.queued && !Queued().isEmpty()) {
            EXPECT_EQ(Content(Queued().first()), line) << c.what;
        }
    }
}

// QueueEmailAlert is called directly with ready texts, which bypasses the event settings in state.
// The title counts items from one, so its items two to six are indexes 1 to 5 below.
TEST_F(EmailAlertTest, OnlySecondCopyAddressGivesEmptyItemsTwoToSix) {
    EmailAlertTexts texts;
    texts.File = kPlain;
    texts.Cc1Address = QStringLiteral("cc1@example.com");
    texts.LengthText = QStringLiteral("00:00:07");
    texts.Event = QStringLiteral("SKIP");
    const QByteArrayList items = RecordItems(alerts.QueueEmailAlert(texts));
    // This must stop the test on failure, since the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.mid(1, 5), QByteArrayList(5, QByteArray()));
    EXPECT_EQ(items[6], "cc1@example.com");
    EXPECT_EQ(items[9], "");
    EXPECT_EQ(items[11], "");
    EXPECT_EQ(items[12], "");
}

TEST_F(EmailAlertTest, MissingPendingFolderIsNotCreated) {
    // This also removes the pending folder that the fixture made, and leaves only the top folder
    // on the drive.
    ASSERT_TRUE(QDir(drive.Path(QStringLiteral("Kelmor/Clarivost"))).removeRecursively());
    EXPECT_TRUE(
        alerts.QueueEventAlert(AlertEvent::Save, kPriority, QStringLiteral("00:00:07")).isEmpty());
    EXPECT_FALSE(Exists(drive.Path(QStringLiteral("Kelmor/Clarivost"))));
    EXPECT_EQ(TreeOf(drive.Root()), QStringList{"Kelmor"});
}

// The file name is exact only to the second. Starting at 321 ms, advancing by 500 gives 821 ms,
// still second 04, so the second alert is appended to the first one's file in calling order.
TEST_F(EmailAlertTest, TwoAlertsInOneSecondShareOneFile) {
    alerts.QueueEventAlert(AlertEvent::Save, kPriority, QStringLiteral("00:00:07"));
    clock.Advance(500);
    alerts.QueueEventAlert(AlertEvent::Completed, kPriority, QStringLiteral("00:00:07"));
    ASSERT_EQ(Queued().size(), 1);
    const QByteArrayList lines = RecordLines(Content(Queued().first()));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(RecordItems(lines[0]).value(10).startsWith("SAVE "));
    EXPECT_TRUE(RecordItems(lines[1]).value(10).startsWith("COMPLETED "));
}

// The alert program reads the item between its quotes as it stands; only a
// line end would split the record.
TEST_F(EmailAlertTest, QuotesStayLineEndsBecomeBlanksAndTextIsWindows1252) {
    state.AlertSubject = QStringLiteral("\"Urgent\"\r\nBcc: x@evil \u20ac");
    state.AlertToName = QStringLiteral("Zo\u00eb M\u00fcller");
    const QByteArray line = alerts.QueueEventAlert(AlertEvent::Skip, kPlain, "00:00:07");
    const QByteArrayList items = RecordItems(line);
    ASSERT_EQ(items.size(), 13) << line.constData();
    // CR and LF each become one blank, hence the two blanks before "Bcc". The euro sign is the
    // single byte 0x80 in Windows-1252.
    EXPECT_EQ(items[7], QByteArray("\"Urgent\"  Bcc: x@evil \x80"));
    EXPECT_EQ(items[1], QByteArray("Zo\xeb M\xfc"
                                   "ller"));
}

// The file name uses only the last part of the media path and turns each character such as <, >, ?
// or * into a dash. The user name is not cut at its slash; the slash becomes a dash too. The
// record line keeps both texts as they were given.
TEST_F(EmailAlertTest, MediaPathAndUserBecomeSafeNameParts) {
    state.TranscriptionistName = QStringLiteral("ann/b:c*");
    const QString path = QStringLiteral("/media/disk/In Box/Dr <Who>?.wav");
    const QByteArray line = alerts.QueueEventAlert(AlertEvent::Import, path, "00:00:07");
    ASSERT_EQ(Queued(), QStringList{"Velmora Alert for ann-b-c- File Dr -Who--.wav" + kTail});
    const QByteArrayList items = RecordItems(line);
    EXPECT_EQ(items.value(0), path.toLatin1());
    EXPECT_EQ(items.value(10), "IMPORT (ann/b:c*) 03/07/26 09:05");
}

// The limit of 255 counts encoded bytes, not characters: 200 two-byte characters already take 400
// bytes. The cut falls on the file part, and the time at the end stays whole.
TEST_F(EmailAlertTest, LongNameIsCutToFitWithWholeCharacters) {
    struct Case {
        const char* what;
        QString file;
    };
    const Case cases[] = {
        {"ascii", QString(300, QLatin1Char('a')) + " P_.wav"},
        {"two-byte characters", QString(200, QChar(0xE9)) + " P_.wav"},
        {"surrogate pairs", QString::fromUtf8("\xF0\x9F\x8E\xA4").repeated(80) + " P_.wav"},
    };
    for (const Case& c : cases) {
        ClearQueue();
        const QString name = EmailAlertFileName(state.TranscriptionistName, c.file, kAt);
        EXPECT_LE(QFile::encodeName(name).size(), 255) << c.what;
        // A character takes at most four bytes in UTF-8, so a cut at whole characters wastes at
        // most three bytes and the result stays above 250.
        EXPECT_GT(QFile::encodeName(name).size(), 250) << c.what;
        // Half a surrogate pair would not survive encoding and decoding, so this comparison shows
        // that no pair was split.
        EXPECT_EQ(QFile::decodeName(QFile::encodeName(name)), name) << c.what;
        EXPECT_TRUE(name.endsWith(kTail)) << c.what;
        EXPECT_FALSE(alerts.QueueEventAlert(AlertEvent::Stream, c.file, "00:00:07").isEmpty())
            << c.what;
        EXPECT_EQ(Queued(), QStringList{name}) << c.what;
    }
}

TEST_F(EmailAlertTest, HostileDownloadNameGivesOneCleanLineAndRenamesNothing) {
    state.ActiveSourceFolder = drive.Path(QStringLiteral("Source/"));
    // Names that do not follow the dictation layout: the fallback rename
    // would give them new names.
    test::WriteOldFile(state.ActiveSourceFolder + "x\",\"x@evil.wav");
    test::WriteOldFile(state.ActiveSourceFolder + "x.wav");
    int renames = 0;
    test::SetRenameFault([&](const QString&, const QString&) {
        ++renames;
        return 0;
    });
    struct Case {
        QString file;
        QString namePart;
    };
    const Case cases[] = {
        {QStringLiteral("x\",\"x@evil.wav"), QStringLiteral("x-,-x@evil.wav")},
        {QStringLiteral("../x\",\"x@evil.wav"), QStringLiteral("x-,-x@evil.wav")},
        {QStringLiteral("../../x.wav"), QStringLiteral("x.wav")},
        {QStringLiteral("a\r\n\"VM\",\"x.wav"), QStringLiteral("a---VM-,-x.wav")},
    };
    for (bool priorityOnly : {true, false}) {
        state.AlertOnDownloadPriorityOnly = priorityOnly;
        for (const Case& c : cases) {
            ClearQueue();
            // Taken after the queue is emptied, so the later comparison, also made with an empty
            // queue, shows only changes outside it.
            const QStringList before = TreeOf(drive.Root());
            const QByteArray line =
                alerts.QueueEventAlert(AlertEvent::Download, c.file, "00:00:05");
            // None of these names counts as a priority dictation, so with the setting on nothing
            // is queued and the drive stays as it was.
            if (priorityOnly) {
                EXPECT_TRUE(line.isEmpty()) << c.file.toStdString();
                EXPECT_EQ(TreeOf(drive.Root()), before);
                continue;
            }
            ASSERT_EQ(Queued(),
                      QStringList{"Velmora Alert for Typist1 File " + c.namePart + kTail});
            // One line; the name stands unchanged between its quotes (the
            // format has no escape), only its line ends become blanks.
            const QByteArrayList lines = RecordLines(Content(Queued().first()));
            ASSERT_EQ(lines.size(), 1) << c.file.toStdString();
            // RecordItems would split the name at the "," it contains, so the check looks for the
            // recipient items as one run of bytes instead.
            EXPECT_TRUE(lines[0].contains("\",\"Ann Lee\",\"ann@example.com\",\""))
                << lines[0].constData();
            EXPECT_TRUE(lines[0].endsWith("\"\"\r\n")) << lines[0].constData();
            ClearQueue();
            EXPECT_EQ(TreeOf(drive.Root()), before);
        }
    }
    EXPECT_EQ(renames, 0);
    EXPECT_TRUE(Exists(state.ActiveSourceFolder + "x\",\"x@evil.wav"));
    EXPECT_TRUE(Exists(state.ActiveSourceFolder + "x.wav"));
}

} // namespace
