/*
 * Checks how destination folders are listed, how a pointer picks one of them, and how a dictation
 * is sent or copied into the chosen folder, using real files on a temporary drive. Each test
 * starts with a source file and a root path, and makes the sub-folders it needs itself. Transfers
 * are judged twice, by the returned result and by what is then on disk, because a result alone
 * would not show a lost source or a leftover file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ftp/send_to.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"
#include "support/unwritable_folder.h"

namespace velmora::test {
namespace {

class SendToTest : public ::testing::Test {
  protected:
    // The source is written as an old file because a send refuses one that still looks in use, as
    // AFileStillBeingWrittenIsNotSent shows.
    void SetUp() override {
        root_ = drive_.Path(QStringLiteral("Intake"));
        source_ = drive_.Path(QStringLiteral("Source/rec.DS2"));
        WriteOldFile(source_, QByteArray("dictation"));
    }
    TempDrive drive_;
    QString root_;
    QString source_;
};

TEST_F(SendToTest, DestinationsAreTheSubFoldersOrThePlaceholder) {
    EXPECT_EQ(SendToDestinations(root_), QStringList{QStringLiteral("To use, setup PARCELRY")});
    // Beta is made before Alpha, so the expected order comes from sorting and not from creation.
    QDir().mkpath(root_ + QStringLiteral("/Beta"));
    QDir().mkpath(root_ + QStringLiteral("/Alpha"));
    WriteOldFile(root_ + QStringLiteral("/loose.txt"));
    EXPECT_EQ(SendToDestinations(root_),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

TEST_F(SendToTest, PointerBeyondTheListTakesTheFirst) {
    const struct {
        // With a count of 3 the valid pointers are 0 to 2, so 3 is the first one past the end and
        // falls back to 0, as does a negative one.
        int pointer, count, expected;
    } cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 0}, {7, 1, 0}, {-1, 2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SendCopyIndex(c.pointer, c.count), c.expected) << c.pointer << "/" << c.count;
}

TEST_F(SendToTest, SendMovesCopyKeeps) {
    QDir().mkpath(root_ + QStringLiteral("/Office"));
    EXPECT_EQ(TransferDictation(SendCopyAction::Copy, source_, root_, QStringLiteral("Office"),
                                QStringLiteral("rec.DS2")),
              TransferResult::Copied);
    EXPECT_TRUE(Exists(source_));
    EXPECT_EQ(ReadAll(root_ + QStringLiteral("/Office/rec.DS2")), QByteArray("dictation"));
    // A second folder is needed: Office already holds rec.DS2 from the copy, and an existing
    // target is refused.
    QDir().mkpath(root_ + QStringLiteral("/Other"));
    EXPECT_EQ(TransferDictation(SendCopyAction::Send, source_, root_, QStringLiteral("Other"),
                                QStringLiteral("rec.DS2")),
              TransferResult::Sent);
    EXPECT_FALSE(Exists(source_));
    EXPECT_EQ(ReadAll(root_ + QStringLiteral("/Other/rec.DS2")), QByteArray("dictation"));
    // Hidden files are counted too, so a temporary file left beside the target would fail this.
    EXPECT_TRUE(
        QDir(root_ + QStringLiteral("/Other")).entryList(QDir::Hidden | QDir::Files).size() == 1);
}

TEST_F(SendToTest, RefusedCopiesChangeNothing) {
    QDir().mkpath(root_ + QStringLiteral("/Office"));
    // An existing target, also in another letter case, is kept.
    WriteOldFile(root_ + QStringLiteral("/Office/REC.ds2"), QByteArray("other"));
    // In order: a folder where the name is taken, a folder that does not exist, the placeholder
    // text, an empty name, and the parent folder, which exists but lies outside the root.
    const QString names[] = {QStringLiteral("Office"), QStringLiteral("Missing"),
                             QStringLiteral("To use, setup PARCELRY"), QString(),
                             QStringLiteral("..")};
    for (const QString& name : names) {
        for (SendCopyAction action : {SendCopyAction::Send, SendCopyAction::Copy}) {
            // The taken name is told apart, for the user to be told.
            EXPECT_EQ(TransferDictation(action, source_, root_, name, QStringLiteral("rec.DS2")),
                      name == QLatin1String("Office") ? TransferResult::TargetExists
                                                      : TransferResult::CopyFailed)
                << name.toStdString();
            EXPECT_EQ(ReadAll(source_), QByteArray("dictation"));
        }
    }
    EXPECT_EQ(ReadAll(root_ + QStringLiteral("/Office/REC.ds2")), QByteArray("other"));
    EXPECT_FALSE(Exists(root_ + QStringLiteral("/Office/rec.DS2")));
}

TEST_F(SendToTest, AReadOnlyDestinationFailsTheCopy) {
    const QString office = root_ + QStringLiteral("/Office");
    QDir().mkpath(office);
    for (SendCopyAction action : {SendCopyAction::Send, SendCopyAction::Copy}) {
        // Made anew for each action and gone at the end of each pass, before the folder is listed
        // below.
        UnwritableFolder locked(drive_.Root(), office);
        EXPECT_EQ(TransferDictation(action, source_, root_, QStringLiteral("Office"),
                                    QStringLiteral("rec.DS2")),
                  TransferResult::CopyFailed);
    }
    EXPECT_EQ(ReadAll(source_), QByteArray("dictation"));
    EXPECT_TRUE(QDir(office).entryList(QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(SendToTest, AFileStillBeingWrittenIsNotSent) {
    QDir().mkpath(root_ + QStringLiteral("/Office"));
    // Takes back the age SetUp gave the source, so it looks freshly written.
    MakeOld(source_, 0);
    EXPECT_EQ(TransferDictation(SendCopyAction::Send, source_, root_, QStringLiteral("Office"),
                                QStringLiteral("rec.DS2")),
              TransferResult::CopyFailed);
    EXPECT_TRUE(Exists(source_));
    EXPECT_FALSE(Exists(root_ + QStringLiteral("/Office/rec.DS2")));
}

// A copy that comes out short (the disk filled while it landed) leaves the
// source where it was.
TEST_F(SendToTest, ASendWhoseCopyComesOutShortKeepsTheSource) {
    QDir().mkpath(root_ + QStringLiteral("/Office"));
    const QString target = root_ + QStringLiteral("/Office/rec.DS2");
    // Acts only on the rename that puts the copy in place, cutting its 9 bytes to 3 just before it
    // lands.
    SetRenameFault([&](const QString& from, const QString& to) {
        if (to == target) QFile::resize(from, 3);
        return 0;
    });
    EXPECT_EQ(TransferDictation(SendCopyAction::Send, source_, root_, QStringLiteral("Office"),
                                QStringLiteral("rec.DS2")),
              TransferResult::SentSourceKept);
    // The hook holds a reference to the local target, so it must be cleared before the test
    // returns.
    SetRenameFault(nullptr);
    EXPECT_EQ(ReadAll(source_), QByteArray("dictation"));
}

} // namespace
} // namespace velmora::test
