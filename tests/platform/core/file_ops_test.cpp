#include "platform/core/file_ops.h"
#include "support/fault_injection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "platform/core/file_system_clock.h"
#include "support/temp_drive.h"
#include "support/unwritable_folder.h"
#include "testfs/test_fs_mount.h"

#include <fcntl.h>
#include <sys/stat.h>

using velmora::FileOps;
using velmora::MoveOutcome;
using velmora::MoveResult;
using velmora::test::ChildHold;
using velmora::test::Exists;
using velmora::test::MakeOld;
using velmora::test::ReadAll;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

class FileOpsTest : public ::testing::Test {
  protected:
    void TearDown() override {
        velmora::test::SetRenameFault(nullptr);
        velmora::test::SetDeleteFault(nullptr);
        velmora::test::SetListingFault(nullptr);
        velmora::test::SetWriteFault(nullptr);
    }
    TempDrive drive;
};

} // namespace

TEST_F(FileOpsTest, ListsOrdinaryFilesMatchingWithoutRegardToCase) {
    const QString dir = drive.Path("src");
    WriteOldFile(dir + "/b.WAV");
    WriteOldFile(dir + "/A.wav");
    WriteOldFile(dir + "/c.dss");
    WriteOldFile(dir + "/noext");
    WriteOldFile(dir + "/.hidden.wav");
    QDir().mkpath(dir + "/folder.wav");
    QFile::link(dir + "/A.wav", dir + "/link.wav");

    EXPECT_EQ(FileOps::ListFiles(dir, "*.wav"), (QStringList{"A.wav", "b.WAV"}));
    EXPECT_EQ(FileOps::ListFiles(dir, "*.*"), (QStringList{"A.wav", "b.WAV", "c.dss", "noext"}));
    EXPECT_EQ(FileOps::ListFiles(dir, "?.DSS"), (QStringList{"c.dss"}));
    bool ok = true;
    EXPECT_TRUE(FileOps::ListFiles(drive.Path("missing"), "*", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

// A folder that cannot be opened or read to its end is told apart from an
// empty one: no names and ok = false, never the part read before the fault.
TEST_F(FileOpsTest, AListingThatFailsIsNotAnEmptyFolder) {
    const QString dir = drive.Path("src");
    const QString empty = drive.Path("empty");
    QDir().mkpath(empty);
    const QStringList names{"a.wav", "b.wav", "c.wav", "d.wav"};
    for (const QString& n : names)
        WriteOldFile(dir + "/" + n);
    using velmora::test::ListingStep;
    const struct {
        const char* what;
        QString folder;
        std::function<int(const QString&, ListingStep)> fault;
        bool unreadable;
        QStringList listed;
        bool ok;
    } cases[] = {
        {"readable", dir, nullptr, false, names, true},
        {"empty", empty, nullptr, false, {}, true},
        {"missing", drive.Path("missing"), nullptr, false, {}, false},
        {"may not be read", dir, nullptr, true, {}, false},
        {"cannot be opened",
         dir,
         [](const QString&, ListingStep step) { return step == ListingStep::Open ? EACCES : 0; },
         false,
         {},
         false},
        // "." and ".." and at least one name come before the fault.
        {"fails part way",
         dir,
         [reads = 0](const QString&, ListingStep step) mutable {
             return step == ListingStep::Read && ++reads == 4 ? EIO : 0;
         },
         false,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        velmora::test::SetListingFault(c.fault);
        std::optional<velmora::test::UnreadableFolder> locked;
        if (c.unreadable) locked.emplace(drive.Root(), dir);
        bool ok = !c.ok;
        EXPECT_EQ(FileOps::ListFiles(c.folder, "*.*", &ok), c.listed);
        EXPECT_EQ(ok, c.ok);
        locked.reset();
        velmora::test::SetListingFault(nullptr);
    }
}

TEST_F(FileOpsTest, ExtensionTestIgnoresCase) {
    EXPECT_TRUE(FileOps::HasExtension("Memo.DS2", "ds2"));
    EXPECT_TRUE(FileOps::HasExtension("Memo.ds2", ".DS2"));
    EXPECT_FALSE(FileOps::HasExtension(".ds2", "ds2"));
    EXPECT_FALSE(FileOps::HasExtension("Memods2", "ds2"));
}

TEST_F(FileOpsTest, NoReplaceMoveRefusesAnExistingTargetInAnyCase) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "source");
    WriteOldFile(dir + "/B.WAV", "target");
    for (const char* target : {"B.WAV", "b.wav", "b.Wav"}) {
        EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", dir + "/" + target),
                  MoveResult::TargetExists)
            << target;
    }
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "source");
    EXPECT_EQ(ReadAll(dir + "/B.WAV"), "target");
    EXPECT_EQ(FileOps::ListFiles(dir).size(), 2);
}

TEST_F(FileOpsTest, NoReplaceMoveMovesAndRenamesOnlyInCase) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/Completed");
    WriteOldFile(dir + "/a.wav", "data");
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", dir + "/Completed/x.wav"), MoveResult::Ok);
    EXPECT_EQ(ReadAll(dir + "/Completed/x.wav"), "data");
    EXPECT_FALSE(QFile::exists(dir + "/a.wav"));
    // Changing only the letter case of a name is a rename, not a clash.
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/Completed/x.wav", dir + "/Completed/X.WAV"),
              MoveResult::Ok);
    EXPECT_EQ(FileOps::ListFiles(dir + "/Completed"), (QStringList{"X.WAV"}));
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/gone.wav", dir + "/y.wav"), MoveResult::SourceMissing);
}

TEST_F(FileOpsTest, FolderMoveTakesTheWholeTreeAndNeverReplaces) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/docs/readme.txt", "notes");
    WriteOldFile(dir + "/docs/more/a.wav", "deep");
    QDir().mkpath(dir + "/Taken");
    WriteOldFile(dir + "/file", "a file");
    for (const char* target : {"Taken", "taken", "file"}) {
        EXPECT_EQ(FileOps::MoveFolderNoReplace(dir + "/docs", dir + "/" + target),
                  MoveResult::TargetExists)
            << target;
    }
    EXPECT_EQ(FileOps::MoveFolderNoReplace(dir + "/file", dir + "/x"), MoveResult::SourceMissing);
    EXPECT_EQ(FileOps::MoveFolderNoReplace(dir + "/gone", dir + "/x"), MoveResult::SourceMissing);
    // Across file systems a folder is not copied: it stays whole where it was.
    velmora::test::SetRenameFault([](const QString&, const QString&) { return EXDEV; });
    EXPECT_EQ(FileOps::MoveFolderNoReplace(dir + "/docs", dir + "/Taken/docs"), MoveResult::Failed);
    velmora::test::SetRenameFault(nullptr);
    EXPECT_EQ(ReadAll(dir + "/docs/more/a.wav"), "deep");
    EXPECT_EQ(FileOps::MoveFolderNoReplace(dir + "/docs", dir + "/Taken/docs"), MoveResult::Ok);
    EXPECT_EQ(ReadAll(dir + "/Taken/docs/readme.txt"), "notes");
    EXPECT_EQ(ReadAll(dir + "/Taken/docs/more/a.wav"), "deep");
    EXPECT_FALSE(QFileInfo::exists(dir + "/docs"));
}

TEST_F(FileOpsTest, CrossFileSystemMoveCopiesSyncsAndDeletesTheSource) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/other");
    WriteOldFile(dir + "/a.wav", QByteArray(200000, 'z'));
    int calls = 0;
    // The first, direct rename fails as it would across devices.
    velmora::test::SetRenameFault(
        [&](const QString&, const QString&) { return ++calls == 1 ? EXDEV : 0; });
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", dir + "/other/b.wav"), MoveResult::Ok);
    EXPECT_EQ(ReadAll(dir + "/other/b.wav"), QByteArray(200000, 'z'));
    EXPECT_FALSE(QFile::exists(dir + "/a.wav"));
    // No temp file is left behind.
    EXPECT_EQ(QDir(dir + "/other").entryList(QDir::Files | QDir::Hidden), (QStringList{"b.wav"}));
}

TEST_F(FileOpsTest, CrossFileSystemMoveThatCannotFinishLeavesTheSource) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/other");
    WriteOldFile(dir + "/a.wav", "keep");
    // Every rename fails: first as across devices, then the temp's rename.
    int calls = 0;
    velmora::test::SetRenameFault(
        [&](const QString&, const QString&) { return ++calls == 1 ? EXDEV : EACCES; });
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", dir + "/other/b.wav"), MoveResult::Failed);
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "keep");
    EXPECT_TRUE(QDir(dir + "/other").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(FileOpsTest, FailedRenameLeavesBothFiles) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "a");
    WriteOldFile(dir + "/b.wav", "b");
    velmora::test::SetRenameFault([](const QString&, const QString&) { return EACCES; });
    EXPECT_EQ(FileOps::MoveReplacing(dir + "/a.wav", dir + "/b.wav"), MoveResult::Failed);
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "a");
    EXPECT_EQ(ReadAll(dir + "/b.wav"), "b");
}

TEST_F(FileOpsTest, ReplacingMoveReplacesOnlyTheSameSpelling) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "new");
    WriteOldFile(dir + "/b.wav", "old");
    EXPECT_EQ(FileOps::MoveReplacing(dir + "/a.wav", dir + "/b.wav"), MoveResult::Ok);
    EXPECT_EQ(FileOps::ListFiles(dir), (QStringList{"b.wav"}));
    EXPECT_EQ(ReadAll(dir + "/b.wav"), "new");

    // A name of another spelling is another file: it is not replaced.
    WriteOldFile(dir + "/c.wav", "arriving");
    WriteOldFile(dir + "/D.wav", "other");
    EXPECT_EQ(FileOps::MoveReplacing(dir + "/c.wav", dir + "/d.wav"), MoveResult::TargetExists);
    EXPECT_EQ(ReadAll(dir + "/c.wav"), "arriving");
    EXPECT_EQ(ReadAll(dir + "/D.wav"), "other");
    EXPECT_FALSE(QFile::exists(dir + "/d.wav"));
}

// A writer that pauses past the in-use test's two seconds may write while the
// copy runs: the source then stays, and the move fails.
TEST_F(FileOpsTest, CrossFileSystemMoveKeepsASourceThatChangedDuringTheCopy) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/other");
    struct Case {
        const char* what;
        bool replace;
        bool sameSize; // rewritten in place with a later time, or grown
    } cases[] = {
        {"grown", false, false}, {"rewritten", false, true}, {"grown, replacing", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir + "/other/b.wav");
        WriteOldFile(dir + "/a.wav", "first part");
        int calls = 0;
        velmora::test::SetRenameFault([&](const QString& from, const QString&) {
            if (++calls == 1) return EXDEV;
            // The temp copy is whole now; the writer goes on.
            if (QFileInfo(from).fileName().startsWith(".")) {
                QFile f(dir + "/a.wav");
                if (c.sameSize) {
                    f.open(QIODevice::ReadWrite);
                    f.write("FIRST PART");
                } else {
                    f.open(QIODevice::Append);
                    f.write(" and the rest");
                }
                f.close(); // dated now: the source was dated a minute back
            }
            return 0;
        });
        const MoveResult r = c.replace
                                 ? FileOps::MoveReplacing(dir + "/a.wav", dir + "/other/b.wav")
                                 : FileOps::MoveNoReplace(dir + "/a.wav", dir + "/other/b.wav");
        velmora::test::SetRenameFault(nullptr);
        EXPECT_EQ(r, MoveResult::Failed);
        EXPECT_EQ(ReadAll(dir + "/a.wav"),
                  c.sameSize ? QByteArray("FIRST PART") : QByteArray("first part and the rest"));
        if (!c.replace) EXPECT_FALSE(QFile::exists(dir + "/other/b.wav"));
        // No temp file is left behind.
        EXPECT_TRUE(QDir(dir + "/other")
                        .entryList(QDir::Files | QDir::Hidden)
                        .filter(QRegularExpression("^\\."))
                        .isEmpty());
    }
}

TEST_F(FileOpsTest, CopyNoReplaceKeepsTheSourceAndRefusesATarget) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "a");
    WriteOldFile(dir + "/T.wav", "t");
    for (const char* target : {"T.wav", "t.WAV"}) {
        EXPECT_EQ(FileOps::CopyNoReplace(dir + "/a.wav", dir + "/" + target),
                  MoveResult::TargetExists)
            << target;
    }
    EXPECT_EQ(ReadAll(dir + "/T.wav"), "t");
    EXPECT_EQ(FileOps::CopyNoReplace(dir + "/a.wav", dir + "/c.wav"), MoveResult::Ok);
    EXPECT_EQ(ReadAll(dir + "/c.wav"), "a");
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "a");
}

// A target that another workstation writes after the check and before the
// rename is still never replaced: the rename itself refuses it.
TEST_F(FileOpsTest, ATargetThatAppearsJustBeforeTheRenameIsKept) {
    const QString dir = drive.Path("f");
    struct Case {
        const char* what;
        std::function<MoveResult()> call;
    };
    const Case cases[] = {
        {"move", [&] { return FileOps::MoveNoReplace(dir + "/a.wav", dir + "/t.wav"); }},
        {"copy", [&] { return FileOps::CopyNoReplace(dir + "/a.wav", dir + "/t.wav"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir + "/t.wav");
        WriteOldFile(dir + "/a.wav", "source");
        velmora::test::SetRenameFault([&](const QString&, const QString& to) {
            if (to == dir + "/t.wav" && !QFile::exists(to)) WriteOldFile(to, "theirs");
            return 0;
        });
        EXPECT_EQ(c.call(), MoveResult::TargetExists);
        velmora::test::SetRenameFault(nullptr);
        EXPECT_EQ(ReadAll(dir + "/t.wav"), "theirs");
        EXPECT_EQ(ReadAll(dir + "/a.wav"), "source");
    }
}

// A copy asked to keep its source's time has it to the nanosecond, over a
// new file and over one it replaces; otherwise it is dated when made.
TEST_F(FileOpsTest, CopyKeepsTheSourceTimeOnlyWhenAsked) {
    using velmora::CopyTime;
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "a");
    MakeOld(dir + "/a.wav", 3600);
    const QDateTime source = QFileInfo(dir + "/a.wav").lastModified();
    WriteOldFile(dir + "/r.wav", "replaced");
    const struct {
        const char* target;
        bool replacing;
        CopyTime time;
    } rows[] = {{"n.wav", false, CopyTime::Source},
                {"r.wav", true, CopyTime::Source},
                {"m.wav", false, CopyTime::Now},
                {"q.wav", true, CopyTime::Now}};
    for (const auto& row : rows) {
        const QString target = dir + "/" + row.target;
        const MoveResult r = row.replacing
                                 ? FileOps::CopyReplacing(dir + "/a.wav", target, row.time)
                                 : FileOps::CopyNoReplace(dir + "/a.wav", target, row.time);
        ASSERT_EQ(r, MoveResult::Ok) << row.target;
        EXPECT_EQ(ReadAll(target), "a") << row.target;
        const QDateTime copied = QFileInfo(target).lastModified();
        if (row.time == CopyTime::Source)
            EXPECT_EQ(copied, source) << row.target;
        else
            EXPECT_GT(copied, source.addSecs(3000)) << row.target;
    }
    EXPECT_EQ(QFileInfo(dir + "/a.wav").lastModified(), source);
}

TEST_F(FileOpsTest, CopyReplacingReplacesOnlyTheExactNameAndKeepsTheSource) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "new");
    WriteOldFile(dir + "/t.wav", "old");
    WriteOldFile(dir + "/U.wav", "other spelling");
    EXPECT_EQ(FileOps::CopyReplacing(dir + "/a.wav", dir + "/t.wav"), MoveResult::Ok);
    EXPECT_EQ(ReadAll(dir + "/t.wav"), "new");
    EXPECT_EQ(FileOps::CopyReplacing(dir + "/a.wav", dir + "/c.wav"), MoveResult::Ok);
    EXPECT_EQ(ReadAll(dir + "/c.wav"), "new");
    EXPECT_EQ(FileOps::CopyReplacing(dir + "/a.wav", dir + "/u.wav"), MoveResult::TargetExists);
    EXPECT_EQ(ReadAll(dir + "/U.wav"), "other spelling");
    EXPECT_EQ(FileOps::CopyReplacing(dir + "/gone.wav", dir + "/t.wav"), MoveResult::SourceMissing);
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "new");

    // A failed rename into place leaves the old file and no temp.
    WriteOldFile(dir + "/a.wav", "newer");
    velmora::test::SetRenameFault([](const QString&, const QString&) { return EIO; });
    EXPECT_EQ(FileOps::CopyReplacing(dir + "/a.wav", dir + "/t.wav"), MoveResult::Failed);
    velmora::test::SetRenameFault(nullptr);
    EXPECT_EQ(ReadAll(dir + "/t.wav"), "new");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.wav", "c.wav", "t.wav", "U.wav"}));
}

TEST_F(FileOpsTest, AtomicWriteReplacesWholeAndLeavesNoTemp) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir);
    EXPECT_TRUE(FileOps::WriteFileAtomic(dir + "/x.aux", "1234\r\n"));
    EXPECT_TRUE(FileOps::WriteFileAtomic(dir + "/x.aux", "99\r\n"));
    EXPECT_EQ(ReadAll(dir + "/x.aux"), "99\r\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"x.aux"}));
    EXPECT_FALSE(FileOps::WriteFileAtomic(drive.Path("missing/x.aux"), "1"));
    // Without the sync the file is replaced whole all the same.
    EXPECT_TRUE(FileOps::WriteFileAtomic(dir + "/x.aux", "\"3\"\r\n", FileOps::Sync::Transient));
    EXPECT_EQ(ReadAll(dir + "/x.aux"), "\"3\"\r\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"x.aux"}));
}

// A new file is written in place; a name already taken, by a file or a
// folder, is left as it is, for the caller to replace whole. A write cut
// short by a full drive leaves nothing, or an empty file where it cannot be
// deleted: never a part of the figure.
// The clean-up over several folders reads a bounded number of entries a
// step, however large the folders, and passes over one it cannot read.
TEST_F(FileOpsTest, StaleTempSweepReadsABoundedNumberOfEntriesAStep) {
    const QString big = drive.Path("big/"), small = drive.Path("small/");
    for (int i = 0; i < 40; ++i)
        WriteOldFile(big + QStringLiteral("f%1.wav").arg(i));
    for (const QString& temp : {big + ".a.wav.vtmp-Ab12Cd", small + ".b.wav.vtmp-Ab12Cd"}) {
        WriteOldFile(temp);
        MakeOld(temp, 2 * 3600);
    }
    int reads = 0;
    velmora::test::SetListingFault([&](const QString&, velmora::test::ListingStep step) {
        if (step == velmora::test::ListingStep::Read) ++reads;
        return 0;
    });
    velmora::StaleFileSweep sweep({drive.Path("missing/"), big, QString(), small},
                                  QDateTime::currentDateTime().addSecs(-3600));
    int steps = 0;
    for (bool more = true; more; ++steps) {
        reads = 0;
        more = sweep.Step(10);
        EXPECT_LE(reads, 10);
        ASSERT_LT(steps, 100);
    }
    // 42 entries and the end of the big folder, 3 and the end of the small.
    EXPECT_GE(steps, 5);
    EXPECT_EQ(sweep.Removed(), 2);
    EXPECT_FALSE(Exists(big + ".a.wav.vtmp-Ab12Cd"));
    EXPECT_FALSE(Exists(small + ".b.wav.vtmp-Ab12Cd"));
    EXPECT_EQ(QDir(big).entryList(QDir::Files).size(), 40);
}

TEST_F(FileOpsTest, NewFileIsWrittenInPlaceOnlyWhereTheNameIsFree) {
    using NewFile = FileOps::NewFile;
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/taken.aux");
    WriteOldFile(dir + "/old.aux", "1234567\r\n");
    const struct {
        const char* name;
        NewFile result;
        QByteArray after; // null: not a file
        qint64 fullAfter; // the bytes the drive takes; -1: room enough
        bool undeletable;
    } cases[] = {
        {"new.aux", NewFile::Written, "83000\r\n", -1, false},
        {"old.aux", NewFile::Exists, "1234567\r\n", -1, false},
        {"taken.aux", NewFile::Exists, QByteArray(), -1, false},
        {"missing/x.aux", NewFile::NoFolder, QByteArray(), -1, false},
        {"full.aux", NewFile::Failed, QByteArray(), 1, false},
        {"full at once.aux", NewFile::Failed, QByteArray(), 0, false},
        {"full, undeletable.aux", NewFile::Failed, "", 1, true},
    };
    for (const auto& c : cases) {
        const QString path = dir + "/" + c.name;
        if (c.fullAfter >= 0)
            velmora::test::SetWriteFault(velmora::test::DiskFullAfter(path, c.fullAfter));
        if (c.undeletable)
            velmora::test::SetDeleteFault(
                [path](const QString& p) { return p == path ? EACCES : 0; });
        EXPECT_EQ(FileOps::WriteNewFile(path, "83000\r\n"), c.result) << c.name;
        velmora::test::SetWriteFault(nullptr);
        velmora::test::SetDeleteFault(nullptr);
        if (c.after.isNull())
            EXPECT_FALSE(QFileInfo(path).isFile()) << c.name;
        else
            EXPECT_EQ(ReadAll(path), c.after) << c.name;
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"full, undeletable.aux", "new.aux", "old.aux"}));
}

TEST_F(FileOpsTest, CrossFileSystemMoveWhoseSourceCannotGoKeepsOneOrBothCopies) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/other");
    velmora::test::SetDeleteFault(
        [](const QString& path) { return path.endsWith("/a.wav") ? EACCES : 0; });
    struct Case {
        bool replace;
        bool targetExists;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace ? (c.targetExists ? "replace existing" : "replace") : "no-replace");
        WriteOldFile(dir + "/a.wav", "new");
        QFile::remove(dir + "/other/b.wav");
        if (c.targetExists) WriteOldFile(dir + "/other/b.wav", "old");
        int calls = 0;
        velmora::test::SetRenameFault(
            [&](const QString&, const QString&) { return ++calls == 1 ? EXDEV : 0; });
        const MoveResult r = c.replace
                                 ? FileOps::MoveReplacing(dir + "/a.wav", dir + "/other/b.wav")
                                 : FileOps::MoveNoReplace(dir + "/a.wav", dir + "/other/b.wav");
        EXPECT_EQ(r, MoveResult::Failed);
        EXPECT_EQ(ReadAll(dir + "/a.wav"), "new");
        // Without replacing, one file remains; a replaced target keeps the new data.
        if (c.replace)
            EXPECT_EQ(ReadAll(dir + "/other/b.wav"), "new");
        else
            EXPECT_FALSE(QFile::exists(dir + "/other/b.wav"));
    }
}

TEST_F(FileOpsTest, NumberedNameGoesBeforeTheExtension) {
    const struct {
        const char* name;
        int n;
        const char* numbered;
    } cases[] = {
        {"rec.DS2", 1, "rec_1.DS2"},   {"letter.docx", 2, "letter_2.docx"},
        {"a.b.wav", 1, "a.b_1.wav"},   {"readme", 3, "readme_3"},
        {"x P_.wav", 1, "x P__1.wav"}, {".hidden", 1, ".hidden_1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileOps::NumberedName(c.name, c.n), c.numbered) << c.name;
    // A long name gives up the end of its stem, whole characters only, to
    // stay within 255 bytes.
    const QString wide(127, QChar(0x00e9)); // 254 bytes
    EXPECT_EQ(FileOps::NumberedName(wide, 1), QString(126, QChar(0x00e9)) + "_1");
    const QString rec = QString(251, QLatin1Char('r')) + ".DS2";
    EXPECT_EQ(FileOps::NumberedName(rec, 12), QString(248, QLatin1Char('r')) + "_12.DS2");
    // A character of two UTF-16 units goes whole, never half of it (half
    // would be written as a 3-byte U+FFFD and fit).
    const QString face = QString::fromUcs4(U"\U0001F600"); // 4 bytes
    const QString stem(250, QLatin1Char('a'));
    EXPECT_EQ(FileOps::NumberedName(stem + face, 1), stem + "_1");
}

// Only a file of exactly the target's name and the same content is replaced;
// every other file at the target stays and the arriving one is numbered.
TEST_F(FileOpsTest, MoveKeepingBothNeverLosesTheFileAtTheTarget) {
    struct Case {
        const char* what;
        QMap<QString, QByteArray> before; // in the target folder
        const char* target;
        QMap<QString, QByteArray> after;
        const char* landed;
    };
    const Case cases[] = {
        {"free name", {}, "b.wav", {{"b.wav", "new"}}, "b.wav"},
        {"same name, same content", {{"b.wav", "new"}}, "b.wav", {{"b.wav", "new"}}, "b.wav"},
        {"same name, other content",
         {{"b.wav", "old"}},
         "b.wav",
         {{"b.wav", "old"}, {"b_1.wav", "new"}},
         "b_1.wav"},
        {"other spelling, same content",
         {{"B.WAV", "new"}},
         "b.wav",
         {{"B.WAV", "new"}, {"b_1.wav", "new"}},
         "b_1.wav"},
        {"first numbered names taken",
         {{"b.wav", "old"}, {"b_1.wav", "older"}, {"B_2.wav", "oldest"}},
         "b.wav",
         {{"b.wav", "old"}, {"b_1.wav", "older"}, {"B_2.wav", "oldest"}, {"b_3.wav", "new"}},
         "b_3.wav"},
        {"longer extension",
         {{"letter.docx", "old"}},
         "Letter.docx",
         {{"letter.docx", "old"}, {"Letter_1.docx", "new"}},
         "Letter_1.docx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = drive.Path(QString("keep/") + c.what);
        WriteOldFile(dir + "/in/a.wav", "new");
        QDir().mkpath(dir + "/out");
        for (auto it = c.before.begin(); it != c.before.end(); ++it)
            WriteOldFile(dir + "/out/" + it.key(), it.value());

        const MoveOutcome moved =
            FileOps::MoveKeepingBoth(dir + "/in/a.wav", dir + "/out/" + c.target);

        EXPECT_EQ(moved.result, MoveResult::Ok);
        EXPECT_EQ(moved.path, dir + "/out/" + c.landed);
        EXPECT_FALSE(QFile::exists(dir + "/in/a.wav"));
        QMap<QString, QByteArray> after;
        for (const QString& f : QDir(dir + "/out").entryList(QDir::Files | QDir::Hidden))
            after.insert(f, ReadAll(dir + "/out/" + f));
        EXPECT_EQ(after, c.after);
    }
    EXPECT_EQ(FileOps::MoveKeepingBoth(drive.Path("gone.wav"), drive.Path("b.wav")).result,
              MoveResult::SourceMissing);
}

// A namer that has no further name ends the search: the arriving file stays
// where it is, nothing at the target is touched, and a copy leaves no temp.
TEST_F(FileOpsTest, KeepingBothWithoutAFreeNameLeavesEveryFile) {
    const QString dir = drive.Path("full");
    WriteOldFile(dir + "/in/a.wav", "new");
    WriteOldFile(dir + "/out/b.wav", "old");
    WriteOldFile(dir + "/out/b_1.wav", "older");
    static int asked = 0;
    const FileOps::NumberedNamer onlyOne = [](const QString& name, int n) {
        ++asked;
        return n == 1 ? FileOps::NumberedName(name, n) : QString();
    };
    EXPECT_EQ(FileOps::MoveKeepingBoth(dir + "/in/a.wav", dir + "/out/b.wav", onlyOne).result,
              MoveResult::TargetExists);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(FileOps::CopyKeepingBoth(dir + "/in/a.wav", dir + "/out/b.wav", onlyOne).result,
              MoveResult::TargetExists);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(ReadAll(dir + "/in/a.wav"), "new");
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::Files | QDir::Hidden),
              (QStringList{"b.wav", "b_1.wav"}));
    EXPECT_EQ(ReadAll(dir + "/out/b.wav"), "old");
}

TEST_F(FileOpsTest, MoveKeepingBothAcrossFileSystemsAndItsCopy) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "new");
    WriteOldFile(dir + "/other/b.wav", "old");
    int calls = 0;
    velmora::test::SetRenameFault(
        [&](const QString&, const QString&) { return ++calls == 1 ? EXDEV : 0; });
    MoveOutcome moved = FileOps::MoveKeepingBoth(dir + "/a.wav", dir + "/other/b.wav");
    velmora::test::SetRenameFault(nullptr);
    EXPECT_EQ(moved.result, MoveResult::Ok);
    EXPECT_EQ(moved.path, dir + "/other/b_1.wav");
    EXPECT_EQ(ReadAll(dir + "/other/b.wav"), "old");
    EXPECT_EQ(ReadAll(dir + "/other/b_1.wav"), "new");
    EXPECT_FALSE(QFile::exists(dir + "/a.wav"));

    // The copy leaves its source and replaces only the same bytes.
    WriteOldFile(dir + "/c.wav", "new");
    moved = FileOps::CopyKeepingBoth(dir + "/c.wav", dir + "/other/b_1.wav");
    EXPECT_EQ(moved.result, MoveResult::Ok);
    EXPECT_EQ(moved.path, dir + "/other/b_1.wav");
    moved = FileOps::CopyKeepingBoth(dir + "/c.wav", dir + "/other/b.wav");
    EXPECT_EQ(moved.path, dir + "/other/b_2.wav");
    EXPECT_EQ(ReadAll(dir + "/c.wav"), "new");
    EXPECT_EQ(QDir(dir + "/other").entryList(QDir::Files | QDir::Hidden),
              (QStringList{"b.wav", "b_1.wav", "b_2.wav"}));
    EXPECT_EQ(ReadAll(dir + "/other/b.wav"), "old");
    EXPECT_EQ(ReadAll(dir + "/other/b_2.wav"), "new");
}

TEST_F(FileOpsTest, OnlyTheTempNamesMadeHereCountAsTemps) {
    const struct {
        const char* name;
        bool temp;
    } cases[] = {
        {".a.wav.vtmp-Ab12Cd", true},    {".1234 0 A_.wav.vtmp-000000", true},
        {".a.wav.vtmp-Ab12C", false},    {".a.wav.vtmp-Ab12Cde", false},
        {"a.wav.vtmp-Ab12Cd", false},    {"..vtmp-Ab12Cd", false},
        {".a.wav.Ab12Cd", false},        {".a.wav.vtmp-Ab_2Cd", false},
        {".settings.key.Ab12Cd", false}, {".a.wav.vtmp-Ab12Cd.wav", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileOps::IsTempName(c.name), c.temp) << c.name;
}

// A move killed between its copy and its rename leaves a dot-temp: the
// clean-up takes it once it is old and nobody holds it, and nothing else.
TEST_F(FileOpsTest, StaleTempsGoFreshOrHeldOnesAndOtherFilesStay) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "sound");
    QDir().mkpath(dir + "/other");
    // The temp's rename and its delete fail: as if the program died there.
    int calls = 0;
    velmora::test::SetRenameFault(
        [&](const QString&, const QString&) { return ++calls == 1 ? EXDEV : EACCES; });
    velmora::test::SetDeleteFault(
        [](const QString& path) { return path.contains("/.") ? EIO : 0; });
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", dir + "/other/a.wav"), MoveResult::Failed);
    velmora::test::SetRenameFault(nullptr);
    velmora::test::SetDeleteFault(nullptr);
    const QStringList left = QDir(dir + "/other").entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    const QString leftover = left.first();
    EXPECT_TRUE(FileOps::IsTempName(leftover)) << leftover.toStdString();
    EXPECT_TRUE(leftover.startsWith(".a.wav.")) << leftover.toStdString();

    const QString other = dir + "/other/";
    const int twoHours = 2 * 3600;
    MakeOld(other + leftover, twoHours);
    WriteOldFile(other + ".b.wav.vtmp-Fresh1"); // a minute old: may be in progress
    WriteOldFile(other + ".c.wav.vtmp-Held01");
    MakeOld(other + ".c.wav.vtmp-Held01", twoHours);
    WriteOldFile(other + ".d.wav.Ab12Cd"); // not our pattern
    MakeOld(other + ".d.wav.Ab12Cd", twoHours);
    WriteOldFile(other + "e.wav.vtmp-Ab12Cd"); // not a dot-file
    MakeOld(other + "e.wav.vtmp-Ab12Cd", twoHours);
    ChildHold hold(other + ".c.wav.vtmp-Held01");
    ASSERT_TRUE(hold.IsHeld());

    EXPECT_EQ(FileOps::RemoveStaleTemps(other, QDateTime::currentDateTime().addSecs(-3600)), 1);
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".b.wav.vtmp-Fresh1", ".c.wav.vtmp-Held01", ".d.wav.Ab12Cd",
                           "e.wav.vtmp-Ab12Cd"}));
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "sound");
    EXPECT_EQ(FileOps::RemoveStaleTemps(drive.Path("missing"), QDateTime::currentDateTime()), 0);
}

// A whole write killed between its temp and its rename leaves the temp in a
// shared folder, young: no workstation's hourly clean-up may take it yet.
// The run noted it as its own; the next start of the program takes it,
// whatever its age, unless another process holds a lock on it. A temp in a
// folder that does not answer is noted again for the start after, and a
// name that is no temp of ours is never touched.
TEST_F(FileOpsTest, TheTempsAKilledRunLeftGoAtTheNextStart) {
    using velmora::OwnTemps;
    const QString journal = drive.Path("program/Velmora.temps");
    QDir().mkpath(drive.Path("program"));
    const QString share = drive.Path("share/AuxFileData");
    const QString silent = drive.Path("silent");
    QDir().mkpath(share);
    QDir().mkpath(silent);
    OwnTemps::Keep(journal);
    // The run dies at the rename: its temp stays (the delete of the failed
    // rename is refused too, as a kill would leave it).
    velmora::test::SetRenameFault([](const QString&, const QString&) { return EIO; });
    velmora::test::SetDeleteFault(
        [](const QString& path) { return path.contains("/.") ? EIO : 0; });
    WriteOldFile(share + "/x.aux", "1\r\n");
    EXPECT_FALSE(FileOps::WriteFileAtomic(share + "/x.aux", "2\r\n"));
    EXPECT_FALSE(FileOps::WriteFileAtomic(silent + "/y.aux", "3\r\n"));
    velmora::test::SetRenameFault(nullptr);
    velmora::test::SetDeleteFault(nullptr);
    const QStringList left = QDir(share).entryList({".*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    const QString temp = share + "/" + left.first();
    const QStringList silentLeft = QDir(silent).entryList({".*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(silentLeft.size(), 1);
    const QString silentTemp = silent + "/" + silentLeft.first();
    // Another workstation's temp, and a file that only looks like one.
    const QString heldTemp = share + "/.z.aux.vtmp-Held01";
    WriteOldFile(heldTemp);
    ChildHold held(heldTemp);
    ASSERT_TRUE(held.IsHeld());
    const QString mine = share + "/.w.aux.vtmp-Mine01";
    WriteOldFile(mine);
    QFile add(journal);
    ASSERT_TRUE(add.open(QIODevice::Append));
    add.write(QFile::encodeName(heldTemp) + "\n" + QFile::encodeName(share + "/notes.txt") + "\n");
    add.close();
    WriteOldFile(share + "/notes.txt");

    // The next start.
    OwnTemps::Keep(journal);
    EXPECT_EQ(OwnTemps::SweepLeftovers([&](const QString& folder) { return folder != silent; }), 1);
    EXPECT_FALSE(Exists(temp));
    EXPECT_TRUE(Exists(silentTemp));
    EXPECT_TRUE(Exists(heldTemp));
    EXPECT_TRUE(Exists(mine)); // never noted: not this program's
    EXPECT_TRUE(Exists(share + "/notes.txt"));
    EXPECT_EQ(ReadAll(share + "/x.aux"), "1\r\n");
    // The start after: the folder answers again.
    OwnTemps::Keep(journal);
    EXPECT_EQ(OwnTemps::SweepLeftovers({}), 1);
    EXPECT_FALSE(Exists(silentTemp));
    EXPECT_TRUE(Exists(heldTemp));
    held.Release();
    OwnTemps::Keep(journal);
    EXPECT_EQ(OwnTemps::SweepLeftovers({}), 1);
    EXPECT_FALSE(Exists(heldTemp));
    OwnTemps::Keep(journal);
    EXPECT_EQ(OwnTemps::SweepLeftovers({}), 0);
}

// A run's temps that went (renamed into place, or deleted after a failed
// rename) are not carried to the next start, whatever their number: the
// journal a start takes holds only the temp a kill left, and once that is
// swept, nothing. Unforgotten, every start would ask the share for every
// temp any earlier run made.
TEST_F(FileOpsTest, TheJournalCarriesOnlyTheTempsAKillLeft) {
    using velmora::OwnTemps;
    const QString journal = drive.Path("program/Velmora.temps");
    QDir().mkpath(drive.Path("program"));
    const QString folder = drive.Path("share");
    QDir().mkpath(folder);
    const auto wellEndedTemps = [&] {
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(FileOps::WriteFileAtomic(folder + "/a.aux", QByteArray::number(i)));
        velmora::test::SetRenameFault([](const QString&, const QString&) { return EIO; });
        EXPECT_FALSE(FileOps::WriteFileAtomic(folder + "/b.aux", "1"));
        velmora::test::SetRenameFault(nullptr);
    };
    OwnTemps::Keep(journal);
    wellEndedTemps();
    // The run is killed at a rename: its temp stays.
    velmora::test::SetRenameFault([](const QString&, const QString&) { return EIO; });
    velmora::test::SetDeleteFault(
        [](const QString& path) { return path.contains("/.") ? EIO : 0; });
    EXPECT_FALSE(FileOps::WriteFileAtomic(folder + "/c.aux", "2"));
    velmora::test::SetRenameFault(nullptr);
    velmora::test::SetDeleteFault(nullptr);
    const QStringList left = QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    const QByteArray killed = QFile::encodeName(folder + "/" + left.first());

    OwnTemps::Keep(journal);
    EXPECT_EQ(ReadAll(journal), killed + "\n");
    wellEndedTemps();
    EXPECT_EQ(OwnTemps::SweepLeftovers({}), 1);
    OwnTemps::Keep(journal);
    EXPECT_EQ(ReadAll(journal), QByteArray());
    EXPECT_EQ(OwnTemps::SweepLeftovers({}), 0);
    EXPECT_EQ(ReadAll(folder + "/a.aux"), "4");
    EXPECT_FALSE(Exists(folder + "/b.aux"));
}

// A share whose "change time" is the moment of asking (as some servers
// report it) cannot show that a source stayed as it was during a copy: its
// size, modification time and the copied bytes do. A finished file moves
// whole; one rewritten in place during the copy (same size, its stamp set
// back) stays where it was, and no temp is left.
TEST_F(FileOpsTest, AMoveFromAShareWhoseChangeTimeIsTheMomentOfAskingIsProvenByItsBytes) {
    using Mode = velmora::test::TestFsMount::ChangeTimes;
    velmora::test::TestFsMount fs(drive.Path("fs"));
    if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
    ASSERT_TRUE(fs.setChangeTimes(Mode::Now));
    const QString local = drive.Path("local");
    ASSERT_TRUE(QDir().mkpath(local));
    const struct {
        const char* what;
        bool rewritten;
    } rows[] = {{"finished", false}, {"rewritten during the copy", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        velmora::ForgetFileSystemClocks();
        const QByteArray bytes = velmora::test::Pattern(300000);
        WriteOldFile(fs.backing() + "/rec.wav", bytes);
        QByteArray rewrite = bytes;
        rewrite[10] = char(~rewrite[10]); // in the part copied already
        bool rewrote = false;
        if (row.rewritten)
            velmora::test::SetWriteFault([&](const QString& path, qint64, qint64 size) {
                if (!rewrote && path.startsWith(local + "/.")) {
                    rewrote = true;
                    struct stat before;
                    // Through the share, as a writer of this machine would.
                    const QByteArray served = QFile::encodeName(fs.mountPoint() + "/rec.wav");
                    ::stat(served.constData(), &before);
                    QFile f(fs.mountPoint() + "/rec.wav");
                    f.open(QIODevice::ReadWrite);
                    f.write(rewrite);
                    f.close();
                    const struct timespec times[2] = {before.st_atim, before.st_mtim};
                    ::utimensat(AT_FDCWD, served.constData(), times, 0);
                }
                return size;
            });
        const MoveResult r =
            FileOps::MoveNoReplace(fs.mountPoint() + "/rec.wav", local + "/rec.wav");
        velmora::test::SetWriteFault(nullptr);
        if (row.rewritten) {
            EXPECT_TRUE(rewrote);
            EXPECT_EQ(r, MoveResult::Failed);
            EXPECT_EQ(ReadAll(fs.backing() + "/rec.wav"), rewrite);
            EXPECT_FALSE(QFile::exists(local + "/rec.wav"));
        } else {
            EXPECT_EQ(r, MoveResult::Ok);
            EXPECT_EQ(ReadAll(local + "/rec.wav"), bytes);
            EXPECT_FALSE(QFile::exists(fs.backing() + "/rec.wav"));
        }
        EXPECT_TRUE(QDir(local)
                        .entryList(QDir::Files | QDir::Hidden)
                        .filter(QRegularExpression("^\\."))
                        .isEmpty());
        QFile::remove(local + "/rec.wav");
        QFile::remove(fs.backing() + "/rec.wav");
    }
}
