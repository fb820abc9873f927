/*
 * Checks what the parse does with a file whose name does not conform: it derives author, reference
 * and extension from the old name, builds a conforming name from them and the clock, and renames
 * the file in the source folder. Each test writes real files to a temporary drive, parses one
 * through the fixture, then reads the outcome from the returned status, the shared run state and
 * the folder itself. The run state carries a fallback counter from parse to parse, and the counter
 * feeds the new name's seconds, so a test that expects an exact name must know or reset both clock
 * and counter.
 */
#include "intake/fallback_rename.h"

#include <QDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/time.h>
#include <unistd.h>

#include "intake/demographic_name.h"
#include "platform/core/file_ops.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"

#include "dictation_names.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"

using velmora::DemographicParseStatus;
using velmora::FakeClock;
using velmora::FileOps;
using velmora::ParseDemographicFileName;
using velmora::RunState;
using velmora::test::ChildHold;
using velmora::test::ReadAll;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

// One file to rename and what must come of it. The first group sets the scene (old name, clock
// time, counter before the parse); newName, author and reference are the expected results.
struct RenameCase {
    const char* what;
    QString oldName;
    QTime time;
    int counterBefore;
    QString newName;
    QString author;
    QString reference;
};

// The source folder gets a Completed subfolder, and its path ends in "/", because the tests join
// path and file name by plain concatenation.
class FallbackRenameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = drive.Path("Source/");
        QDir().mkpath(source + "Completed");
        state.ActiveSourceFolder = source;
        state.TranscriptionistName = "Typist9";
    }

    // DirEntry is set before the parse, so a test can tell afterwards whether the parse put a new
    // name there or left the given one. The folder is passed apart from ActiveSourceFolder because
    // one test needs the two to differ.
    DemographicParseStatus ParseIn(const QString& folder, const QString& name) {
        state.DirEntry = name;
        return ParseDemographicFileName(state, clock, folder, name);
    }

    // Renames c.oldName and checks the result and that it parses back.
    void ExpectRenamed(const RenameCase& c);

    TempDrive drive;
    QString source;
    RunState state;
    // With the counter at 0 the first fallback adds one second to this time, which is where the 10
    // 00 01 in the expected names comes from.
    FakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(10, 0, 0))};
};

// The name a plain fallback gives at 10:00:01 on 7 March 2026.
QString FallbackAtTen(const QString& author, const QString& reference, const QString& ext) {
    // Fits only a clock at 10:00:00 and a counter of 0 before the parse; any other start needs its
    // name written out.
    return "0 0 " + author + " 0 3 7 2026 10 00 01 1 0 0 " + reference + " 0 0_." + ext;
}

// Files named by exact bytes, as another program may name them: QDir does
// not list a name that is not valid UTF-8, so these go through POSIX.
void WriteRawOldFile(const QByteArray& path, const QByteArray& data) {
    // O_EXCL makes a file left over from an earlier case fail here instead of being silently
    // reused.
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
    // Access and modification time go back a minute, but utimes cannot set the change time, which
    // becomes the present moment.
    struct timeval times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ::utimes(path.constData(), times);
    velmora::test::AwaitSettledWhenOpened(path);
}

// Gives "(missing)" for a file that cannot be opened, so a lost file shows up as a plain mismatch.
// One read of up to 256 bytes is enough, as the contents written here are short file names.
QByteArray ReadRaw(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(missing)";
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return QByteArray(buf, n < 0 ? 0 : qsizetype(n));
}

// Lists names as the bytes on disk, with no decoding that could drop or alter one. A folder that
// cannot be opened gives an empty list.
QList<QByteArray> RawNames(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != ".." && name != "Completed") names.append(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order, so the list is sorted and the expected one must be sorted too.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Needs an empty source folder, since the listing must show the new name and nothing else. It
// parses twice: first the old name, which must be renamed, then the new name, which must be
// accepted as it stands.
void FallbackRenameTest::ExpectRenamed(const RenameCase& c) {
    SCOPED_TRACE(c.what);
    WriteOldFile(source + c.oldName, "audio");
    clock.SetNow(QDateTime(QDate(2026, 3, 7), c.time));
    // Set anew for each case, so a case does not depend on how many ran before it.
    state.FallbackCounter = c.counterBefore;

    EXPECT_EQ(ParseIn(source, c.oldName), DemographicParseStatus::Renamed);
    EXPECT_EQ(state.DirEntry, c.newName);
    EXPECT_EQ(FileOps::ListFiles(source), QStringList{c.newName});
    EXPECT_EQ(ReadAll(source + c.newName), "audio");
    EXPECT_EQ(state.OldFilePath, source + c.oldName);
    EXPECT_EQ(state.NewFilePath, source + c.newName);
    EXPECT_EQ(state.DemographicFields.AuthorName, c.author);
    EXPECT_EQ(state.DemographicFields.Reference, c.reference);
    // The limit is on encoded bytes, not characters: a name of 112 characters can take 254 bytes
    // when 71 of them need 3 bytes each.
    EXPECT_LE(QFile::encodeName(c.newName).size(), 255);

    // The new name parses, and its record is the one the fallback gave.
    const auto fallbackFields = state.DemographicFields;
    // A name that conforms must not use up a counter value, so the second parse has to leave this
    // number as it is.
    const int counter = state.FallbackCounter;
    EXPECT_EQ(ParseIn(source, c.newName), DemographicParseStatus::Conforming);
    EXPECT_EQ(state.FallbackCounter, counter);
    EXPECT_EQ(state.DemographicFields.DictDateTimeKey, fallbackFields.DictDateTimeKey);
    EXPECT_EQ(state.DemographicFields.AuthorName, fallbackFields.AuthorName);
    EXPECT_EQ(state.DemographicFields.Reference, fallbackFields.Reference);
    // Empties the folder for the next case's exact listing.
    for (const QString& name : FileOps::ListFiles(source))
        QFile::remove(source + name);
}

TEST_F(FallbackRenameTest, RenamesNonConformingFilesInTheSourceFolder) {
    const QString long90(90, u'x');
    const QTime ten(10, 0, 0);
    // The counter goes up by one and is added to the seconds. 10:00:58 with 4 before gives 58 + 5
    // = 63, which becomes 10:01:00: the seconds restart at 00 and the 3 left over are dropped.
    // 23:59:58 with 1 before gives 60 and so 00:00:00, still dated 7 March. After 99 the counter
    // restarts at 1. The reference is the last three characters of its part, so "001-C" gives
    // "1-C", and "Smith", with no second "_", gives "ith".
    const std::vector<RenameCase> cases = {
        {"Dictation_ shape", "Dictation_Author7_001.wav", ten, 0,
         "0 0 Author7 0 3 7 2026 10 00 01 1 0 0 001 0 0_.wav", "Author7", "001"},
        {"Dictation_ shape with -c", "Dictation_Author7_001-c.wav", ten, 0,
         "0 0 Author7 0 3 7 2026 10 00 01 1 0 0 001 0 0_.wav", "Author7", "001"},
        {"-c.wav only in that letter case", "Dictation_A_001-C.WAV", ten, 0,
         "0 0 A 0 3 7 2026 10 00 01 1 0 0 1-C 0 0_.WAV", "A", "1-C"},
        {"empty author", "Dictation__001.wav", ten, 0,
         "0 0 Unknown 0 3 7 2026 10 00 01 1 0 0 001 0 0_.wav", "Unknown", "001"},
        {"lower-case prefix is a plain name", "dictation_Author7_001.wav", ten, 0,
         "0 0 dictation-Author7-001 0 3 7 2026 10 00 01 1 0 0 0 0 0_.wav", "dictation-Author7-001",
         "0"},
        {"author cut to 14", "Dictation_ABCDEFGHIJKLMNOPQ_123.wav", ten, 0,
         "0 0 ABCDEFGHIJKLMN 0 3 7 2026 10 00 01 1 0 0 123 0 0_.wav", "ABCDEFGHIJKLMN", "123"},
        {"no second _: author runs to the extension", "Dictation_Smith.wav", ten, 0,
         "0 0 Smith 0 3 7 2026 10 00 01 1 0 0 ith 0 0_.wav", "Smith", "ith"},
        {"blank becomes -", "my talk.mp3", ten, 0,
         "0 0 my-talk 0 3 7 2026 10 00 01 1 0 0 0 0 0_.mp3", "my-talk", "0"},
        {"dots become -", "a.b.c.wav", ten, 0, "0 0 a-b-c 0 3 7 2026 10 00 01 1 0 0 0 0 0_.wav",
         "a-b-c", "0"},
        {"base cut to 80", long90 + ".wav", ten, 0,
         "0 0 " + long90.left(80) + " 0 3 7 2026 10 00 01 1 0 0 0 0 0_.wav", long90.left(80), "0"},
        {"four-letter extension kept whole", "talk.mpeg", ten, 0,
         "0 0 talk 0 3 7 2026 10 00 01 1 0 0 0 0 0_.mpeg", "talk", "0"},
        {"an empty base gives an empty author", ".wav", ten, 0,
         "0 0  0 3 7 2026 10 00 01 1 0 0 0 0 0_.wav", "", "0"},
        {"no base name", "abc", ten, 0, "0 0 Unknown 0 3 7 2026 10 00 01 1 0 0 0 0 0_.abc",
         "Unknown", "0"},
        {"seconds overflow to the next minute", "a.wav", QTime(10, 0, 58), 4,
         "0 0 a 0 3 7 2026 10 01 00 1 0 0 0 0 0_.wav", "a", "0"},
        {"overflow past midnight keeps the date", "a.wav", QTime(23, 59, 58), 1,
         "0 0 a 0 3 7 2026 00 00 00 1 0 0 0 0 0_.wav", "a", "0"},
        {"overflow to the next hour", "a.wav", QTime(10, 59, 59), 0,
         "0 0 a 0 3 7 2026 11 00 00 1 0 0 0 0 0_.wav", "a", "0"},
        {"counter wraps after 99", "a.wav", QTime(10, 0, 0), 99,
         "0 0 a 0 3 7 2026 10 00 01 1 0 0 0 0 0_.wav", "a", "0"},
        {"counter 99 is added", "a.wav", QTime(10, 0, 0), 98,
         "0 0 a 0 3 7 2026 10 01 00 1 0 0 0 0 0_.wav", "a", "0"},
    };
    for (const RenameCase& c : cases)
        ExpectRenamed(c);
}

TEST_F(FallbackRenameTest, NamesTheFileSystemAllowsButAFieldCannotHoldAreMended) {
    const QTime ten(10, 0, 0);
    // The 80-character cut comes first and leaves 240 bytes, still too many beside the 41 fixed
    // ones, so a second cut by bytes must follow.
    const QString wide(81, QChar(0x8A9E)); // 3 bytes each: the old name has 247
    // Two units each make a cut at an even or odd place matter: "a" and 39 of these are 79 units,
    // and the 80th would be half a character, so the author stops at 79. Likewise "x" and 6 of
    // them stop at 13 of 14, and a reference of three units holds just one.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // 2 UTF-16 units, 4 bytes
    // The rest of the new name takes 38 bytes without its extension, and 38 + 240 is over 255 even
    // with an empty author. The extension then shrinks to "eee", and the author comes from the
    // whole old name, its dot turned into "-" and cut to 80.
    const QString e240(240, u'e');
    const std::vector<RenameCase> cases = {
        {"line feed in the author", "my\ntalk.wav", ten, 0, FallbackAtTen("my-talk", "0", "wav"),
         "my-talk", "0"},
        {"tab in the author, DEL in the reference",
         "Dictation_A\tB_0\x7f"
         "1.wav",
         ten, 0, FallbackAtTen("A-B", "0-1", "wav"), "A-B", "0-1"},
        {"carriage return in the extension", "talk.w\ra", ten, 0, FallbackAtTen("talk", "0", "w-a"),
         "talk", "0"},
        {"C1 control in the author", "a" + QString(QChar(0x85)) + "b.wav", ten, 0,
         FallbackAtTen("a-b", "0", "wav"), "a-b", "0"},
        // 41 bytes besides the author leave 214: 71 characters of 3 bytes.
        {"over 255 bytes: the author is shortened", wide + ".wav", ten, 0,
         FallbackAtTen(wide.left(71), "0", "wav"), wide.left(71), "0"},
        {"an extension no author leaves room for: the last three characters", "x." + e240, ten, 0,
         FallbackAtTen("x-" + e240.left(78), "0", "eee"), "x-" + e240.left(78), "0"},
        {"the 80-character cut keeps a character whole", "a" + face.repeated(50) + ".wav", ten, 0,
         FallbackAtTen("a" + face.repeated(39), "0", "wav"), "a" + face.repeated(39), "0"},
        {"so does the 14-character cut", "Dictation_x" + face.repeated(10) + "_001.wav", ten, 0,
         FallbackAtTen("x" + face.repeated(6), "001", "wav"), "x" + face.repeated(6), "001"},
        {"and the reference", "Dictation_A_" + face.repeated(2) + ".wav", ten, 0,
         FallbackAtTen("A", face, "wav"), "A", face},
    };
    for (const RenameCase& c : cases)
        ExpectRenamed(c);
}

TEST_F(FallbackRenameTest, NameThatDoesNotReadBackToItsBytesIsLeftAlone) {
    // Bytes that are not UTF-8 read as U+FFFD: that text names other bytes,
    // which may be another file. Neither may be renamed in its place; nor
    // may a real U+FFFD name where the folder cannot be listed to tell.
    const struct {
        const char* what;
        // The text handed to the parse, which may not lead back to the bytes listed in onDisk.
        QString given;
        QList<QByteArray> onDisk;
        DemographicParseStatus status;
        // Set to false only for the case whose folder must refuse to be listed during the parse.
        bool listable = true;
    } cases[] = {
        {"invalid byte",
         QFile::decodeName("bad\xff.wav"),
         {"bad\xff.wav"},
         DemographicParseStatus::KeptName},
        {"invalid byte beside a name that reads the same",
         QFile::decodeName("bad\xff.wav"),
         {"bad\xff.wav", "bad\xef\xbf\xbd.wav"},
         DemographicParseStatus::KeptName},
        {"half a character",
         "half" + QString(QChar(0xD800)) + ".wav",
         {"half\xef\xbf\xbd.wav"},
         DemographicParseStatus::KeptName},
        {"faulting name",
         QFile::decodeName("1 0 A\xfe 4 3 7 2026 9 5 7 12 0 3 X 0 P.wav"),
         {"1 0 A\xfe 4 3 7 2026 9 5 7 12 0 3 X 0 P.wav",
          "1 0 A\xef\xbf\xbd 4 3 7 2026 9 5 7 12 0 3 X 0 P.wav"},
         DemographicParseStatus::Fault},
        {"real U+FFFD in a folder that cannot be listed",
         QFile::decodeName("real\xef\xbf\xbd.wav"),
         {"real\xef\xbf\xbd.wav"},
         DemographicParseStatus::KeptName,
         false},
    };
    const QByteArray folder = QFile::encodeName(source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each file holds its own name as data, so the check below also notices two files that
        // changed places.
        for (const QByteArray& name : c.onDisk)
            WriteRawOldFile(folder + name, name);

        // The fault may last only for the parse: it is dropped before RawNames, which has to open
        // the same folder.
        std::optional<velmora::test::ScopedListingFault> unlistable;
        if (!c.listable) unlistable.emplace(velmora::test::FolderCannotBeOpened(source));
        EXPECT_EQ(ParseIn(source, c.given), c.status);
        unlistable.reset();
        EXPECT_EQ(state.DirEntry, c.given);
        QList<QByteArray> expected = c.onDisk;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(RawNames(folder), expected);
        for (const QByteArray& name : c.onDisk) {
            EXPECT_EQ(ReadRaw(folder + name), name);
            ::unlink((folder + name).constData());
        }
    }
}

TEST_F(FallbackRenameTest, FillsTheRecordWithTheFallbackValues) {
    // Day first shows that DictDate follows this setting, while the sortable keys and TranDate,
    // which stays month first, do not.
    state.DateOrder = "DDMMYY";
    clock.SetNow(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)));
    WriteOldFile(source + "Dictation_Lee_042.wav");
    ASSERT_EQ(ParseIn(source, "Dictation_Lee_042.wav"), DemographicParseStatus::Renamed);
    const auto& f = state.DemographicFields;
    EXPECT_EQ(state.FallbackCounter, 1);
    EXPECT_EQ(f.FileNumber, "0");
    EXPECT_EQ(f.AuthorName, "Lee");
    EXPECT_EQ(f.AuthorPin, 0);
    EXPECT_EQ(f.DictDate, "07/03/2026");
    EXPECT_EQ(f.DictDateKey, 20260307);
    // 09:05:02 plus the counter's new value of 1.
    EXPECT_EQ(f.DictTime, "09:05:03");
    EXPECT_EQ(f.DictDateTimeKey, "20260307090503");
    EXPECT_EQ(f.DeptNumber, 1);
    EXPECT_EQ(f.ExcAsg, 0);
    EXPECT_EQ(f.WorkNumber, 0);
    EXPECT_EQ(f.Reference, "042");
    EXPECT_EQ(f.Status, "0");
    EXPECT_EQ(f.Priority, "0");
    // The fallback does not take the name in the run state, Typist9; a conforming name with
    // nothing after its "_" does.
    EXPECT_EQ(f.Transcriptionist, "Unknown");
    EXPECT_EQ(f.TranId, "989");
    EXPECT_EQ(f.TranDate, "03 07 2026");
    EXPECT_EQ(f.TranTime, "09:05:03");
}

TEST_F(FallbackRenameTest, ConformingNameIsNotTouched) {
    const QString name = velmora::test::kExampleName;
    WriteOldFile(source + name);
    EXPECT_EQ(ParseIn(source, name), DemographicParseStatus::Conforming);
    EXPECT_EQ(state.FallbackCounter, 0);
    EXPECT_EQ(state.DirEntry, name);
    EXPECT_EQ(state.DemographicFields.Transcriptionist, "Typist9");
    EXPECT_EQ(FileOps::ListFiles(source), QStringList{name});
}

TEST_F(FallbackRenameTest, ExistingTargetInAnyCaseLeavesBothFiles) {
    const QString newName = "0 0 talk 0 3 7 2026 10 00 01 1 0 0 0 0 0_.wav";
    // On a case-sensitive file system the ".WAV" file would not stop a plain rename, so the second
    // pass proves that names are compared without regard to case.
    for (const QString& taken : {newName, QString(newName).replace(".wav", ".WAV")}) {
        SCOPED_TRACE(taken.toStdString());
        WriteOldFile(source + "talk.wav", "old");
        WriteOldFile(source + taken, "there");
        // Without this the second pass would aim at 10 00 02, miss the taken name and rename the
        // file.
        state.FallbackCounter = 0;
        EXPECT_EQ(ParseIn(source, "talk.wav"), DemographicParseStatus::KeptName);
        EXPECT_EQ(state.DirEntry, "talk.wav");
        EXPECT_EQ(ReadAll(source + "talk.wav"), "old");
        EXPECT_EQ(ReadAll(source + taken), "there");
        EXPECT_EQ(FileOps::ListFiles(source).size(), 2);
        // The record holds the fallback values all the same.
        EXPECT_EQ(state.DemographicFields.AuthorName, "talk");
        EXPECT_EQ(state.DemographicFields.DictTime, "10:00:01");
        QFile::remove(source + taken);
        QFile::remove(source + "talk.wav");
    }
}

TEST_F(FallbackRenameTest, NameFromAnotherFolderIsNotRenamedAnywhere) {
    // A file of the same name in the source folder must not be renamed in
    // place of the one in Completed.
    WriteOldFile(source + "Completed/talk.wav", "completed");
    WriteOldFile(source + "talk.wav", "source");
    EXPECT_EQ(ParseIn(source + "Completed/", "talk.wav"), DemographicParseStatus::KeptName);
    EXPECT_EQ(state.DirEntry, "talk.wav");
    EXPECT_EQ(state.DemographicFields.AuthorName, "talk");
    EXPECT_EQ(state.DemographicFields.Transcriptionist, "Unknown");
    EXPECT_EQ(FileOps::ListFiles(source + "Completed"), QStringList{"talk.wav"});
    EXPECT_EQ(FileOps::ListFiles(source), QStringList{"talk.wav"});
    // The old path is recorded from the folder that was passed in, even though no rename follows.
    EXPECT_EQ(state.OldFilePath, source + "Completed/talk.wav");

    // The same folder written without its trailing "/" is the source folder.
    EXPECT_EQ(ParseIn(source.chopped(1), "talk.wav"), DemographicParseStatus::Renamed);
    // The contents tell which of the two files was renamed, as both had the same name.
    EXPECT_EQ(ReadAll(source + state.DirEntry), "source");
}

TEST_F(FallbackRenameTest, FileHeldElsewhereKeepsItsName) {
    WriteOldFile(source + "talk.wav");
    ChildHold hold(source + "talk.wav");
    // Without a real hold the refusal expected next would prove nothing.
    ASSERT_TRUE(hold.IsHeld());
    EXPECT_EQ(ParseIn(source, "talk.wav"), DemographicParseStatus::KeptName);
    EXPECT_EQ(FileOps::ListFiles(source), QStringList{"talk.wav"});
    hold.Release();
    // The next parse tries again with the next counter value.
    EXPECT_EQ(ParseIn(source, "talk.wav"), DemographicParseStatus::Renamed);
    // The refused attempt used counter value 1, so this one gets 2 and a later second.
    EXPECT_EQ(state.DirEntry, "0 0 talk 0 3 7 2026 10 00 02 1 0 0 0 0 0_.wav");
}

TEST_F(FallbackRenameTest, OnlyAHoldStopsTheRename) {
    // A read-only file can be renamed all the same; it is not held.
    WriteOldFile(source + "ro.wav", "ro");
    // Renaming needs write permission on the folder, not on the file.
    QFile::setPermissions(source + "ro.wav", QFile::ReadOwner);
    EXPECT_EQ(ParseIn(source, "ro.wav"), DemographicParseStatus::Renamed);
    EXPECT_EQ(ReadAll(source + state.DirEntry), "ro");
    // Leaves the folder empty for the exact listing at the end of this test.
    QFile::remove(source + state.DirEntry);

    // Bypassing the in-use test for playback does not let the rename take a
    // file from under another workstation.
    state.FileInUseTestMode = "Bypass";
    WriteOldFile(source + "talk.wav");
    ChildHold hold(source + "talk.wav");
    ASSERT_TRUE(hold.IsHeld());
    EXPECT_EQ(ParseIn(source, "talk.wav"), DemographicParseStatus::KeptName);
    EXPECT_EQ(FileOps::ListFiles(source), QStringList{"talk.wav"});
}

TEST_F(FallbackRenameTest, FaultingNamePassesAFailedRenameToTheCaller) {
    // Fifteen blanks but no "_": a fault, not a failed test.
    const QString faulty = "1234 0 A 4711 3 7 2026 9 5 7 12 0 3 X 0 P.wav";
    WriteOldFile(source + "Completed/" + faulty);
    // Outside the source folder no rename is made, and the caller gets Fault, where a merely
    // non-conforming name would give KeptName. The record is filled from the fallback all the
    // same.
    EXPECT_EQ(ParseIn(source + "Completed/", faulty), DemographicParseStatus::Fault);
    EXPECT_EQ(state.DemographicFields.AuthorName, "1234-0-A-4711-3-7-2026-9-5-7-12-0-3-X-0-P");
    EXPECT_TRUE(QFile::exists(source + "Completed/" + faulty));

    WriteOldFile(source + faulty);
    // In the source folder the rename succeeds, and its result replaces the fault.
    EXPECT_EQ(ParseIn(source, faulty), DemographicParseStatus::Renamed);
    EXPECT_FALSE(QFile::exists(source + faulty));
}
