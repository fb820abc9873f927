// The letter-case rule on every move and copy, with what it keeps between
// calls: a name differing only in case from one in the target folder is
// taken, whether it was there before the folder was read or another process
// made it after.
#include "platform/core/file_ops.h"
#include "platform/core/folder_index.h"
#include "support/fault_injection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_drive.h"

using velmora::FileOps;
using velmora::FolderIndex;
using velmora::MoveResult;
using velmora::test::ReadAll;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

class CaseRuleTest : public ::testing::Test {
  protected:
    void SetUp() override { FolderIndex::Forget(); }
    void TearDown() override { velmora::test::SetRenameFault(nullptr); }
    TempDrive drive;
};

// Another workstation's change, made by another process.
void ByAnotherProcess(const QString& script, const QString& path) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, path}),
              0);
}

enum class Op {
    NoReplace,
    Replacing,
    NoReplaceAcross,
    ReplacingAcross,
    KeepingBoth,
    KeepingBothAcross,
    CopyNoReplace,
    CopyReplacing,
    CopyKeepingBoth,
};

bool Across(Op op) {
    return op == Op::NoReplaceAcross || op == Op::ReplacingAcross || op == Op::KeepingBothAcross;
}

// The operation's result and the path it put the file at (the target or a
// numbered name beside it).
std::pair<MoveResult, QString> RunOp(Op op, const QString& from, const QString& to) {
    switch (op) {
    case Op::NoReplace:
    case Op::NoReplaceAcross:
        return {FileOps::MoveNoReplace(from, to), to};
    case Op::Replacing:
    case Op::ReplacingAcross:
        return {FileOps::MoveReplacing(from, to), to};
    case Op::KeepingBoth:
    case Op::KeepingBothAcross: {
        const auto outcome = FileOps::MoveKeepingBoth(from, to);
        return {outcome.result, outcome.path};
    }
    case Op::CopyNoReplace:
        return {FileOps::CopyNoReplace(from, to), to};
    case Op::CopyReplacing:
        return {FileOps::CopyReplacing(from, to), to};
    case Op::CopyKeepingBoth: {
        const auto outcome = FileOps::CopyKeepingBoth(from, to);
        return {outcome.result, outcome.path};
    }
    }
    return {MoveResult::Failed, QString()};
}

bool Keeps(Op op) {
    return op == Op::KeepingBoth || op == Op::KeepingBothAcross || op == Op::CopyKeepingBoth;
}

bool Copies(Op op) {
    return op == Op::CopyNoReplace || op == Op::CopyReplacing || op == Op::CopyKeepingBoth;
}

} // namespace

TEST_F(CaseRuleTest, ACaseVariantTargetIsTakenOnEveryMoveAndCopy) {
    enum class When { BeforeTheRead, ByAnotherProcessAfterTheRead };
    const Op ops[] = {Op::NoReplace,       Op::Replacing,     Op::NoReplaceAcross,
                      Op::ReplacingAcross, Op::KeepingBoth,   Op::KeepingBothAcross,
                      Op::CopyNoReplace,   Op::CopyReplacing, Op::CopyKeepingBoth};
    int row = 0;
    for (const When when : {When::BeforeTheRead, When::ByAnotherProcessAfterTheRead}) {
        for (const Op op : ops) {
            SCOPED_TRACE(testing::Message() << "op " << int(op) << " when " << int(when));
            const QString src = drive.Path(QStringLiteral("src%1").arg(row));
            const QString dir = drive.Path(QStringLiteral("target%1").arg(row++));
            QDir().mkpath(dir);
            WriteOldFile(src + "/a.wav", "source");
            WriteOldFile(src + "/warm.wav", "warm");
            for (int i = 0; i < 20; ++i)
                WriteOldFile(dir + QStringLiteral("/other%1.wav").arg(i));
            if (Across(op))
                velmora::test::SetRenameFault([src](const QString& from, const QString&) {
                    return from.startsWith(src) ? EXDEV : 0;
                });
            if (when == When::BeforeTheRead) {
                WriteOldFile(dir + "/B.WAV", "other");
            } else {
                // The folder read and kept by a move into it, then changed.
                ASSERT_EQ(RunOp(op, src + "/warm.wav", dir + "/warm.wav").first, MoveResult::Ok);
                ByAnotherProcess(QStringLiteral("printf other > \"$0\""), dir + "/B.WAV");
            }

            const auto [result, path] = RunOp(op, src + "/a.wav", dir + "/b.wav");
            velmora::test::SetRenameFault(nullptr);

            EXPECT_EQ(ReadAll(dir + "/B.WAV"), "other");
            EXPECT_FALSE(QFile::exists(dir + "/b.wav"));
            if (Keeps(op)) {
                EXPECT_EQ(result, MoveResult::Ok);
                EXPECT_EQ(path, dir + "/b_1.wav");
                EXPECT_EQ(ReadAll(dir + "/b_1.wav"), "source");
            } else {
                EXPECT_EQ(result, MoveResult::TargetExists);
            }
            EXPECT_EQ(QFile::exists(src + "/a.wav"), Copies(op) || !Keeps(op));
            // No dot-temp of a copy is left behind.
            EXPECT_TRUE(QDir(dir)
                            .entryList({QStringLiteral(".*vtmp*")}, QDir::Files | QDir::Hidden)
                            .isEmpty());
        }
    }
}

// A name that went, by another process, is free again; one put there by a
// move of this process is taken at once.
TEST_F(CaseRuleTest, WhatIsKeptFollowsEveryChangeOfTheFolder) {
    const QString src = drive.Path("src");
    const QString dir = drive.Path("target");
    WriteOldFile(dir + "/B.WAV", "other");
    for (const char* name : {"a.wav", "c.wav", "d.wav"})
        WriteOldFile(src + "/" + name, name);

    EXPECT_EQ(FileOps::MoveNoReplace(src + "/a.wav", dir + "/b.wav"), MoveResult::TargetExists);
    ByAnotherProcess(QStringLiteral("rm \"$0\""), dir + "/B.WAV");
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "b.wav"), QString());
    EXPECT_EQ(FileOps::MoveNoReplace(src + "/a.wav", dir + "/b.wav"), MoveResult::Ok);

    // Moves and renames of this process, in the folder and out of it.
    EXPECT_EQ(FileOps::MoveNoReplace(src + "/c.wav", dir + "/C One.wav"), MoveResult::Ok);
    EXPECT_EQ(FileOps::MoveNoReplace(src + "/d.wav", dir + "/c one.WAV"), MoveResult::TargetExists);
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/C One.wav", dir + "/Renamed.wav"), MoveResult::Ok);
    EXPECT_EQ(FileOps::MoveNoReplace(src + "/d.wav", dir + "/c one.WAV"), MoveResult::Ok);
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "RENAMED.WAV"), "Renamed.wav");
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/b.wav", src + "/b.wav"), MoveResult::Ok);
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "B.wav"), QString());
    EXPECT_TRUE(FileOps::Remove(dir + "/Renamed.wav"));
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "renamed.wav"), QString());
    EXPECT_TRUE(FileOps::WriteFileAtomic(dir + "/Status.TXT", "s"));
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "status.txt"), "Status.TXT");
}

// A batch of moves into one folder reads it once, not once a move: its own
// changes are written into what is kept.
TEST_F(CaseRuleTest, ABatchOfMovesReadsTheTargetFolderOnce) {
    const QString src = drive.Path("src");
    const QString dir = drive.Path("target");
    for (int i = 0; i < 200; ++i)
        WriteOldFile(dir + QStringLiteral("/old%1.wav").arg(i));
    for (int i = 0; i < 30; ++i)
        WriteOldFile(src + QStringLiteral("/new%1.wav").arg(i));
    QElapsedTimer timer;
    timer.start();
    const long before = FolderIndex::Listings();
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(FileOps::MoveNoReplace(src + QStringLiteral("/new%1.wav").arg(i),
                                         dir + QStringLiteral("/New%1.wav").arg(i)),
                  MoveResult::Ok);
        // The rename of each beside the folder's other files, as the
        // fallback rule does.
        ASSERT_EQ(FileOps::MoveNoReplace(dir + QStringLiteral("/New%1.wav").arg(i),
                                         dir + QStringLiteral("/Renamed%1.wav").arg(i)),
                  MoveResult::Ok);
        // And a new small file beside them, as a length file is written.
        ASSERT_EQ(FileOps::WriteNewFile(dir + QStringLiteral("/Renamed%1.aux").arg(i), "1\r\n"),
                  FileOps::NewFile::Written);
    }
    // A folder whose last change is younger than two seconds is read again
    // once two seconds have passed (a change in the same tick of the clock).
    EXPECT_LE(FolderIndex::Listings() - before, 1 + timer.elapsed() / 2000);
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "renamed29.WAV"), "Renamed29.wav");
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "new29.wav"), QString());
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "renamed29.AUX"), "Renamed29.aux");
}

// The same folder reached by two spellings of its path: a rename through
// one is seen through the other.
TEST_F(CaseRuleTest, AFolderUnderTwoSpellingsOfItsPathSeesEveryChange) {
    const QString dir = drive.Path("target");
    const QString other = dir + "/./";
    WriteOldFile(dir + "/a.wav", "a");
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "x.wav"), QString());
    EXPECT_EQ(FileOps::FindCaseVariant(other, "x.wav"), QString());
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", other + "Moved.wav"), MoveResult::Ok);
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "MOVED.WAV"), "Moved.wav");
    EXPECT_EQ(FileOps::FindCaseVariant(other, "MOVED.WAV"), "Moved.wav");
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "A.WAV"), QString());
    EXPECT_EQ(FileOps::FindCaseVariant(other, "A.WAV"), QString());
}
