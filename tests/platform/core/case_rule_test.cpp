// The letter-case rule on every move and copy, with what it keeps between
// calls: a name differing only in case from one in the target folder is
// taken, whether it was there before the folder was read or another process
// made it after.
#include "platform/core/file_ops.h"
#include "platform/core/folder_index.h"
#include "support/fault_injection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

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
    void TearDown() override {
        velmora::test::SetRenameFault(nullptr);
        velmora::test::SetStatFault(nullptr);
        velmora::test::SetFileSystemTypeFault(nullptr);
        velmora::test::SetListingFault(nullptr);
    }
    TempDrive drive;
};

// How a folder's stamps and changes reach the program: a folder of this
// computer's disk, or one on a share (whose other computers' changes no
// watch tells), with the times of the file system or cut to a file server's
// 2-second steps, with its clock 3 s behind or not.
struct Place {
    const char* what;
    bool share;
    int stepSeconds; // 0: the file system's own times
    int behindSeconds;
};

const Place kPlaces[] = {
    {"disk", false, 0, 0},
    {"disk, 2-second stamps 3 s behind", false, 2, 3},
    {"share", true, 0, 0},
    {"share, 2-second stamps", true, 2, 0},
    {"share, 2-second stamps 3 s behind", true, 2, 3},
};

// The stamps and file system of each place's folder.
void SetPlaces(const std::vector<std::pair<Place, QString>>& folders) {
    velmora::test::SetStatFault([folders](const QString& path, struct stat& st) {
        for (const auto& [place, folder] : folders)
            if (place.stepSeconds)
                velmora::test::CoarseStamps(folder, place.stepSeconds, place.behindSeconds)(path,
                                                                                            st);
    });
    velmora::test::SetFileSystemTypeFault([folders](const QString& path) -> long {
        for (const auto& [place, folder] : folders)
            if (place.share)
                if (const long type = velmora::test::OnAShare(folder)(path)) return type;
        return 0;
    });
}

void WriteRawFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ::close(fd);
}

// The names in a folder, "." and ".." left out.
int NamesIn(const QString& dir) {
    DIR* listing = ::opendir(QFile::encodeName(dir).constData());
    if (!listing) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
    ::closedir(listing);
    return count;
}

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
    enum class When {
        BeforeTheRead,
        ByAnotherProcessAfterTheRead,
        ByAnotherProcessDuringOurMoveIntoIt
    };
    const Op ops[] = {Op::NoReplace,       Op::Replacing,     Op::NoReplaceAcross,
                      Op::ReplacingAcross, Op::KeepingBoth,   Op::KeepingBothAcross,
                      Op::CopyNoReplace,   Op::CopyReplacing, Op::CopyKeepingBoth};
    int row = 0;
    for (const When when : {When::BeforeTheRead, When::ByAnotherProcessAfterTheRead,
                            When::ByAnotherProcessDuringOurMoveIntoIt}) {
        for (const Op op : ops) {
            SCOPED_TRACE(testing::Message() << "op " << int(op) << " when " << int(when));
            const QString src = drive.Path(QStringLiteral("src%1").arg(row));
            const QString dir = drive.Path(QStringLiteral("target%1").arg(row++));
            QDir().mkpath(dir);
            WriteOldFile(src + "/a.wav", "source");
            WriteOldFile(src + "/warm.wav", "warm");
            for (int i = 0; i < 20; ++i)
                WriteOldFile(dir + QStringLiteral("/other%1.wav").arg(i));
            // The folder read by a first move into it; for the last rows
            // another program makes its file just before that move's rename.
            const bool during = when == When::ByAnotherProcessDuringOurMoveIntoIt;
            bool made = false;
            velmora::test::SetRenameFault([&, src, dir](const QString& from, const QString& to) {
                if (Across(op) && from.startsWith(src)) return EXDEV;
                if (during && !made && to == dir + "/warm.wav") {
                    made = true;
                    ByAnotherProcess(QStringLiteral("printf other > \"$0\""), dir + "/B.WAV");
                }
                return 0;
            });
            if (when == When::BeforeTheRead) {
                WriteOldFile(dir + "/B.WAV", "other");
            } else {
                ASSERT_EQ(RunOp(op, src + "/warm.wav", dir + "/warm.wav").first, MoveResult::Ok);
                if (!during)
                    ByAnotherProcess(QStringLiteral("printf other > \"$0\""), dir + "/B.WAV");
                EXPECT_EQ(made, during);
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
    EXPECT_LE(FolderIndex::Listings() - before, 1 + timer.elapsed() / FolderIndex::kShareTrustMs);
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "renamed29.WAV"), "Renamed29.wav");
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "new29.wav"), QString());
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "renamed29.AUX"), "Renamed29.aux");
}

// A folder of 100,000 names takes longer to read than the interface may
// wait: asked on the interface thread, the rule reads the folder on a thread
// of its own, the interface's timers running meanwhile, and answers as a
// reading of its own would.
TEST_F(CaseRuleTest, AFolderIsReadOffTheInterfaceThread) {
    const QString src = drive.Path("src");
    const QString dir = drive.Path("target");
    for (int i = 0; i < 20; ++i)
        WriteOldFile(dir + QStringLiteral("/old%1.wav").arg(i));
    WriteOldFile(src + "/new.wav", "new");
    std::atomic<int> ticks{0}, onInterface{0}, elsewhere{0}, tickedWhileRead{0};
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(1);
    velmora::test::SetListingFault([&](const QString& folder, velmora::test::ListingStep step) {
        if (QDir::cleanPath(folder) != dir) return 0;
        if (QThread::currentThread() == qApp->thread()) {
            ++onInterface;
            return 0;
        }
        ++elsewhere;
        // The first entry is read once the interface has ticked since the
        // listing began.
        if (step == velmora::test::ListingStep::Open) {
            const int before = ticks;
            QElapsedTimer waited;
            waited.start();
            while (ticks == before && waited.elapsed() < 10000)
                QThread::msleep(1);
            if (ticks != before) ++tickedWhileRead;
        }
        return 0;
    });
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "OLD7.WAV"), "old7.wav");
    EXPECT_EQ(FileOps::MoveNoReplace(src + "/new.wav", dir + "/OLD3.wav"),
              MoveResult::TargetExists);
    EXPECT_EQ(FileOps::MoveNoReplace(src + "/new.wav", dir + "/New.wav"), MoveResult::Ok);
    velmora::test::SetListingFault(nullptr);
    EXPECT_EQ(onInterface, 0);
    EXPECT_GT(elsewhere, 0);
    EXPECT_GT(tickedWhileRead, 0);
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "new.WAV"), "New.wav");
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

// Another program's file made while the program renames into the same
// folder, wherever the folder lives: the next move of a name differing from
// it only in case does not make a second one beside it.
TEST_F(CaseRuleTest, AVariantMadeDuringOurRenameIntoTheFolderIsNotHidden) {
    std::vector<std::pair<Place, QString>> folders;
    int row = 0;
    for (const Place& place : kPlaces)
        folders.push_back({place, drive.Path(QStringLiteral("target%1").arg(row++))});
    SetPlaces(folders);
    const QString src = drive.Path("src");
    for (const auto& [place, dir] : folders) {
        SCOPED_TRACE(place.what);
        for (const char* name : {"warm.wav", "a.wav", "c.wav"})
            WriteOldFile(src + "/" + name, name);
        for (int i = 0; i < 20; ++i)
            WriteOldFile(dir + QStringLiteral("/other%1.wav").arg(i));
        // Read and kept, and our own rename written in.
        ASSERT_EQ(FileOps::MoveNoReplace(src + "/warm.wav", dir + "/warm.wav"), MoveResult::Ok);
        velmora::test::SetRenameFault([&, dir = dir](const QString&, const QString& to) {
            if (to == dir + "/a.wav")
                ByAnotherProcess(QStringLiteral("printf other > \"$0\""), dir + "/ABC.WAV");
            return 0;
        });
        ASSERT_EQ(FileOps::MoveNoReplace(src + "/a.wav", dir + "/a.wav"), MoveResult::Ok);
        velmora::test::SetRenameFault(nullptr);

        EXPECT_EQ(FileOps::MoveNoReplace(src + "/c.wav", dir + "/abc.wav"),
                  MoveResult::TargetExists);
        EXPECT_EQ(FileOps::FindCaseVariant(dir, "Abc.wav"), "ABC.WAV");
        EXPECT_EQ(ReadAll(dir + "/ABC.WAV"), "other");
        EXPECT_FALSE(QFile::exists(dir + "/abc.wav"));
        QFile::remove(src + "/c.wav");
    }
}

// A listing taken in the same step of a coarse clock as another program's
// change after it: on the disk the change is told at once; on a share it is
// seen within two seconds of the listing, whatever the server's clock says.
TEST_F(CaseRuleTest, AChangeInTheSameClockStepAsTheListingIsSeenWithinTwoSeconds) {
    // Everything below happens in the first part of one 2-second step.
    while (QDateTime::currentMSecsSinceEpoch() % 2000 > 100)
        QThread::msleep(10);
    std::vector<std::pair<Place, QString>> folders;
    int row = 0;
    for (const Place& place : kPlaces)
        folders.push_back({place, drive.Path(QStringLiteral("target%1").arg(row++))});
    // And a share's folder nobody changes.
    const QString still = drive.Path("still");
    auto places = folders;
    places.push_back({{"unchanged share", true, 2, 3}, still});
    SetPlaces(places);
    for (const auto& [place, dir] : places) {
        QDir().mkpath(dir);
        EXPECT_EQ(FileOps::FindCaseVariant(dir, "abc.wav"), QString()) << place.what;
    }
    QElapsedTimer sinceListing;
    sinceListing.start();
    for (const auto& [place, dir] : folders)
        ByAnotherProcess(QStringLiteral("printf other > \"$0\""), dir + "/ABC.WAV");
    for (const auto& [place, dir] : folders) {
        if (!place.share)
            EXPECT_EQ(FileOps::FindCaseVariant(dir, "abc.wav"), "ABC.WAV") << place.what;
    }
    QThread::msleep(quint64(qMax<qint64>(0, FolderIndex::kShareTrustMs - sinceListing.elapsed())));
    for (const auto& [place, dir] : folders)
        EXPECT_EQ(FileOps::FindCaseVariant(dir, "abc.wav"), "ABC.WAV") << place.what;

    // The folder whose stamp was seen to move with our own change into it,
    // read again once its stamp is two seconds old by this computer's
    // clock, is trusted from then on.
    ASSERT_EQ(FileOps::WriteNewFile(still + "/ours.txt", "o"), FileOps::NewFile::Written);
    EXPECT_EQ(FileOps::FindCaseVariant(still, "abc.wav"), QString());
    QThread::msleep(FolderIndex::kShareTrustMs);
    EXPECT_EQ(FileOps::FindCaseVariant(still, "abc.wav"), QString());
    const long before = FolderIndex::Listings();
    EXPECT_EQ(FileOps::FindCaseVariant(still, "abc.wav"), QString());
    EXPECT_EQ(FolderIndex::Listings() - before, 0);
}

// Every capital letter folds, whether the name on the disk or the name asked
// for holds it.
TEST_F(CaseRuleTest, EveryLetterFoldsBothWays) {
    const QString upper = drive.Path("upper"), lower = drive.Path("lower");
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString name = QString(QLatin1Char(c)) + "HANG 0412.WAV";
        WriteOldFile(upper + "/" + name);
        WriteOldFile(lower + "/" + name.toLower());
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString name = QString(QLatin1Char(c)) + "HANG 0412.WAV";
        EXPECT_EQ(FileOps::FindCaseVariant(upper, name.toLower()), name);
        EXPECT_EQ(FileOps::FindCaseVariant(lower, name), name.toLower());
    }
}

// A listing that a read error cut short is not the folder: it gives no
// answer and is not kept, and once the fault clears every name counts.
TEST_F(CaseRuleTest, AListingCutShortByAReadErrorIsNotKept) {
    const QString dir = drive.Path("target");
    for (int i = 0; i < 20; ++i)
        WriteOldFile(dir + QStringLiteral("/F%1.WAV").arg(i, 2, 10, QLatin1Char('0')));
    int reads = 0;
    velmora::test::SetListingFault([&](const QString& folder, velmora::test::ListingStep step) {
        if (QDir::cleanPath(folder) != dir || step != velmora::test::ListingStep::Read) return 0;
        return ++reads == 6 ? EIO : 0;
    });
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "f00.wav"), QString());
    EXPECT_EQ(reads, 6);
    velmora::test::SetListingFault(nullptr);
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("F%1.WAV").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(FileOps::FindCaseVariant(dir, name.toLower()), name);
    }
}

// Another program's files made while the folder is being read, after the
// listing passed the place of their names, on a disk whose stamps do not
// show it (times in steps of days): that reading is not kept, and the next
// check reads the folder again.
TEST_F(CaseRuleTest, FilesMadeWhileTheFolderIsReadAreSeenAtTheNextCheck) {
    const QString dir = drive.Path("target");
    for (int i = 0; i < 10; ++i)
        WriteOldFile(dir + QStringLiteral("/old%1.wav").arg(i));
    velmora::test::SetStatFault(velmora::test::CoarseStamps(dir, 1 << 20, 0));
    int reads = 0;
    velmora::test::SetListingFault([&](const QString& folder, velmora::test::ListingStep step) {
        // Ten names, "." and "..": the 13th read finds the end.
        if (QDir::cleanPath(folder) == dir && step == velmora::test::ListingStep::Read &&
            ++reads == 13)
            ByAnotherProcess(QStringLiteral("for i in $(seq 20); do : > \"$0/NEW$i.WAV\"; done"),
                             dir);
        return 0;
    });
    const long before = FolderIndex::Listings();
    EXPECT_EQ(FileOps::FindCaseVariant(dir, "x.wav"), QString());
    velmora::test::SetListingFault(nullptr);
    EXPECT_EQ(reads, 13);
    EXPECT_EQ(FolderIndex::Listings() - before, 1);
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(FileOps::FindCaseVariant(dir, QStringLiteral("new%1.wav").arg(i)),
                  QStringLiteral("NEW%1.WAV").arg(i));
}

// How many other names read as a name: its own bytes never count, a name
// whose bytes are not UTF-8 (read as U+FFFD) does, and a folder that cannot
// be read gives no count.
TEST_F(CaseRuleTest, OtherNamesReadingTheSameCountOnlyOtherBytes) {
    const QString replacement = QString("r") + QChar::ReplacementCharacter + ".wav";
    const struct {
        const char* what;
        QList<QByteArray> onDisk;
        QString asked;
        bool readable;
        int others;
    } cases[] = {
        {"a real U+FFFD name alone", {"r\xef\xbf\xbd.wav"}, replacement, true, 0},
        {"beside a name of a byte that is not UTF-8",
         {"r\xef\xbf\xbd.wav", "r\xff.wav"},
         replacement,
         true,
         1},
        {"only the name of other bytes", {"r\xfe.wav"}, replacement, true, 1},
        {"two names of other bytes", {"r\xfe.wav", "r\xff.wav"}, replacement, true, 2},
        {"a plain name", {"plain.wav", "PLAIN.WAV"}, "plain.wav", true, 0},
        {"a folder that cannot be read", {"r\xef\xbf\xbd.wav"}, replacement, false, -1},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = drive.Path(QStringLiteral("f%1").arg(row++));
        QDir().mkpath(dir);
        for (const QByteArray& name : c.onDisk)
            WriteRawFile(QFile::encodeName(dir) + "/" + name);
        std::optional<velmora::test::ScopedListingFault> fault;
        if (!c.readable) fault.emplace(velmora::test::FolderCannotBeOpened(dir));
        EXPECT_EQ(FileOps::OtherNamesReadingAs(dir, c.asked), c.others);
    }
}

// A share that leaves a folder's time alone when files are added, always or
// only sometimes: its stamp witnesses nothing, whether no change of ours has
// tried it yet, our own change showed that, or it moved with one change of
// ours and stood still with another, in either order. Another program's case
// variant made there is seen within two seconds, however long the folder's
// stamp has stood still, and the next move keeps both names apart.
TEST_F(CaseRuleTest, AShareFolderWhoseTimeDoesNotAlwaysMoveIsReadAgainAfterTwoSeconds) {
    const struct {
        const char* what;
        std::vector<bool> ours; // our changes in turn, each moving the folder's time or not
    } cases[] = {
        {"no change of ours yet", {}},
        {"our own change did not move it", {false}},
        {"it moved with our change, then stood still with the next", {true, false}},
        {"it stood still with our change, then moved with the next", {false, true}},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = drive.Path(QStringLiteral("still%1").arg(row++));
        const QString src = drive.Path("src");
        for (int i = 0; i < 5; ++i)
            WriteOldFile(dir + QStringLiteral("/other%1.wav").arg(i));
        WriteOldFile(src + "/abc.wav", "ours");
        // The server's stamp: its times never move, its size moves with the
        // folder's names only while `moves` is set.
        struct Stamp {
            struct stat held {};
            bool moves = false;
        };
        const auto stamp = std::make_shared<Stamp>();
        ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &stamp->held), 0);
        velmora::test::SetStatFault([dir, stamp](const QString& path, struct stat& st) {
            if (QDir::cleanPath(path) != dir) return;
            st.st_size = stamp->moves ? NamesIn(dir) : stamp->held.st_size;
            st.st_mtim = stamp->held.st_mtim;
            st.st_ctim = stamp->held.st_ctim;
        });
        velmora::test::SetFileSystemTypeFault(velmora::test::OnAShare(dir));
        const auto moving = [&](bool moves) {
            if (stamp->moves && !moves) stamp->held.st_size = NamesIn(dir);
            stamp->moves = moves;
        };
        for (size_t i = 0; i < c.ours.size(); ++i) {
            moving(c.ours[i]);
            ASSERT_EQ(FileOps::WriteNewFile(dir + QStringLiteral("/ours%1.txt").arg(i), "o"),
                      FileOps::NewFile::Written);
        }
        moving(false);
        // Read, and read again once its stamp had stood long enough to be
        // trusted where it moves with every change.
        EXPECT_EQ(FileOps::FindCaseVariant(dir, "abc.wav"), QString());
        QThread::msleep(FolderIndex::kShareTrustMs);
        EXPECT_EQ(FileOps::FindCaseVariant(dir, "abc.wav"), QString());
        ByAnotherProcess(QStringLiteral("printf other > \"$0\""), dir + "/ABC.WAV");
        QThread::msleep(FolderIndex::kShareTrustMs);
        EXPECT_EQ(FileOps::FindCaseVariant(dir, "abc.wav"), "ABC.WAV");
        EXPECT_EQ(FileOps::MoveNoReplace(src + "/abc.wav", dir + "/abc.wav"),
                  MoveResult::TargetExists);
        EXPECT_FALSE(QFile::exists(dir + "/abc.wav"));
        EXPECT_EQ(ReadAll(dir + "/ABC.WAV"), "other");
        velmora::test::SetStatFault(nullptr);
        velmora::test::SetFileSystemTypeFault(nullptr);
        QFile::remove(src + "/abc.wav");
    }
}

// A folder whose names fill more than one of the blocks its kept names are
// read into (64 KB of names; a Completed folder holds 100,000): every name
// is found letter case aside wherever its bytes lie, the last one listed
// included, and so are the names our own moves put there after the folder
// was read (past the block the reading ended in). A move onto a case variant
// of any of them, replacing or not, is refused and the file there stays.
TEST_F(CaseRuleTest, AFolderOfMoreNamesThanOneBlockIsFoundWhole) {
    constexpr int kNames = 6000;
    constexpr int kMoved = 400;
    // Long names: the moved ones alone fill more than a block.
    const QString tail = QString(160, QLatin1Char('x')) + QStringLiteral(".WAV");
    const auto make = [](const QString& path) {
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
        return fd >= 0;
    };
    std::vector<std::pair<Place, QString>> folders;
    int row = 0;
    for (const Place& place : {kPlaces[0], kPlaces[2]})
        folders.push_back({place, drive.Path(QStringLiteral("target%1").arg(row++))});
    SetPlaces(folders);
    for (const auto& [place, dir] : folders) {
        SCOPED_TRACE(place.what);
        const QString src = drive.Path(QStringLiteral("src%1").arg(row++));
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(QDir().mkpath(src));
        for (int i = 0; i < kNames; ++i)
            ASSERT_TRUE(make(dir + QStringLiteral("/%1 Dictation Of Dr Example-Smith R1.WAV")
                                       .arg(i, 5, 10, QLatin1Char('0'))));
        // The name the listing gives last: its bytes are read into the last
        // block.
        QString last;
        {
            DIR* listing = ::opendir(QFile::encodeName(dir).constData());
            ASSERT_NE(listing, nullptr);
            while (const dirent* entry = ::readdir(listing))
                if (entry->d_name[0] != '.') last = QFile::decodeName(entry->d_name);
            ::closedir(listing);
        }
        int missed = 0;
        for (int i = 0; i < kNames; ++i) {
            const QString name = QStringLiteral("%1 Dictation Of Dr Example-Smith R1.WAV")
                                     .arg(i, 5, 10, QLatin1Char('0'));
            if (FileOps::FindCaseVariant(dir, name.toLower()) != name) ++missed;
        }
        EXPECT_EQ(missed, 0) << "of " << kNames;
        EXPECT_EQ(FileOps::FindCaseVariant(dir, last.toUpper()).toStdString(), last.toStdString());

        // Our own moves into the folder, written into what is kept.
        for (int i = 0; i < kMoved; ++i) {
            const QString name = QStringLiteral("Moved %1 ").arg(i, 3, 10, QLatin1Char('0')) + tail;
            ASSERT_TRUE(make(src + u'/' + name.toLower()));
            ASSERT_EQ(FileOps::MoveNoReplace(src + u'/' + name.toLower(), dir + u'/' + name),
                      MoveResult::Ok);
        }
        missed = 0;
        for (int i = 0; i < kMoved; ++i) {
            const QString name = QStringLiteral("Moved %1 ").arg(i, 3, 10, QLatin1Char('0')) + tail;
            if (FileOps::FindCaseVariant(dir, name.toLower()) != name) ++missed;
        }
        EXPECT_EQ(missed, 0) << "of " << kMoved;

        // Another dictation onto a case variant of the last name listed and
        // of the last name moved in.
        const QString lastMoved =
            QStringLiteral("Moved %1 ").arg(kMoved - 1, 3, 10, QLatin1Char('0')) + tail;
        WriteOldFile(src + "/other.wav", "other");
        for (const QString& taken : {last, lastMoved}) {
            const QString variant = taken.toLower();
            ASSERT_NE(variant, taken);
            EXPECT_EQ(FileOps::MoveNoReplace(src + "/other.wav", dir + u'/' + variant),
                      MoveResult::TargetExists);
            EXPECT_EQ(FileOps::MoveReplacing(src + "/other.wav", dir + u'/' + variant),
                      MoveResult::TargetExists);
            EXPECT_FALSE(QFile::exists(dir + u'/' + variant));
            EXPECT_EQ(ReadAll(dir + u'/' + taken), QByteArray());
        }
        EXPECT_EQ(ReadAll(src + "/other.wav"), "other");
        EXPECT_EQ(NamesIn(dir), kNames + kMoved);
    }
}
