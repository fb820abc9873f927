// The Available build on folders whose files this workstation cannot open
// for writing for a cause of the file system's own: the files stay out of
// the list, as any file whose hold cannot be asked, and the user is told
// once a run why, instead of meeting an empty list at every Refresh.
#include <QFile>

#include <functional>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/file_system_clock.h"

#include "support/fault_injection.h"
#include "support/real_share.h"
#include "support/temp_drive.h"
#include "testfs/test_fs_mount.h"
#include "worklist_fixture.h"

namespace velmora::test {
namespace {

struct UnwritableCase {
    const char* name;
    // Makes the folder and a settled dictation in it as its server keeps
    // it; the folder as the workstation sees it, or a reason it cannot.
    std::function<QString(const QString& work, const QString& dictation, QString& why)> make;
    const char* cause; // what the box says of the cause
};

TEST_F(AvailableBuildTest, AFolderWhoseFilesCannotBeOpenedForWritingIsToldOnceARun) {
    std::unique_ptr<RealShare> readOnly;
    std::unique_ptr<TestFsMount> refusing;
    const UnwritableCase cases[] = {
        {"a read-only mount",
         [&](const QString& work, const QString& dictation, QString& why) {
             QDir().mkpath(work + "/served");
             WriteOldFile(work + "/served/" + dictation);
             AwaitSettledNow(work + "/served/" + dictation);
             readOnly = std::make_unique<RealShare>(RealShare::Kind::Bindfs, work,
                                                    RealShare::Access::ReadOnly);
             why = readOnly->reason();
             return readOnly->mounted() ? readOnly->path() + "/" : QString();
         },
         "read-only file system"},
        {"a share that fails the close of a file opened for writing",
         [&](const QString& work, const QString& dictation, QString& why) {
             refusing = std::make_unique<TestFsMount>(work);
             why = refusing->reason();
             if (!refusing->mounted() || !refusing->setRefuseWriteClose(true)) return QString();
             WriteOldFile(refusing->backing() + "/" + dictation);
             AwaitSettledNow(refusing->backing() + "/" + dictation);
             return refusing->mountPoint() + "/";
         },
         "fails the close of a file opened for writing"},
        {"read-only files",
         [&](const QString& work, const QString& dictation, QString&) {
             WriteOldFile(work + "/" + dictation);
             QFile::setPermissions(work + "/" + dictation, QFile::ReadOwner | QFile::ReadOther);
             return work + "/";
         },
         "they are read-only"},
    };
    Dictation d;
    for (const UnwritableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString work = drive.Path(QStringLiteral("case%1").arg(&c - cases));
        QDir().mkpath(work);
        QString why;
        const QString folder = c.make(work, d.Name(), why);
        ASSERT_FALSE(folder.isEmpty()) << why.toStdString();
        state.ActiveSourceFolder = folder;
        const int before = int(dialogs.shown().size());
        dialogs.SetNoticesNeedNoAnswer(true);
        for (int build = 1; build <= 2; ++build) {
            SCOPED_TRACE(build);
            EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
            EXPECT_TRUE(view.rows.isEmpty());
        }
        ASSERT_EQ(dialogs.shown().size(), before + 1) << "told once a run";
        const auto& box = dialogs.shown().last();
        EXPECT_EQ(box.title, state.ProductTitle + QStringLiteral(" - Folder Not Writable"));
        EXPECT_TRUE(box.text.contains(folder)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QLatin1String(c.cause))) << box.text.toStdString();
    }
}

// A dictation another workstation holds in a folder this one may write is
// left out as ever, without a word.
TEST_F(AvailableBuildTest, AHeldDictationInAWritableFolderIsLeftOutWithoutAWord) {
    Dictation d;
    const QString path = Put(d.Name());
    ChildHold other(path);
    ASSERT_TRUE(other.IsHeld());
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    EXPECT_TRUE(view.rows.isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A recorder's ".eW2" in a shared folder where users may add files but not
// remove one another's (mode 1777), reached by sshfs logged in as another
// user than the recording's owner: the share refuses its rename to ".wav"
// whole, so it stays under its one name (one link), is not listed, and the
// box that says so is true; the login's own recording there is renamed and
// listed.
TEST_F(AvailableBuildTest, AnotherUsersRecordingInAStickyFolderKeepsItsOneName) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the recording another owner here";
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Sshfs, drive.Path("share"), RealShare::Access::ReadWrite,
                    QStringLiteral("nobody"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    const struct passwd* login = ::getpwnam("nobody");
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(::chmod(QFile::encodeName(share.backing()).constData(), 01777), 0);
    Dictation theirs, own;
    theirs.extension = own.extension = QStringLiteral("eW2");
    own.fileNumber = QStringLiteral("0013");
    for (const Dictation* d : {&theirs, &own}) {
        const QByteArray path = QFile::encodeName(share.backing() + u'/' + d->Name());
        WriteOldFile(QFile::decodeName(path));
        ASSERT_EQ(::chmod(path.constData(), 0666), 0);
        if (d == &own) ASSERT_EQ(::chown(path.constData(), login->pw_uid, login->pw_gid), 0);
        AwaitSettledNow(QFile::decodeName(path));
    }
    state.ActiveSourceFolder = share.path() + u'/';
    dialogs.SetNoticesNeedNoAnswer(true);
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    Dictation ownWav = own;
    ownWav.extension = QStringLiteral("wav");
    EXPECT_EQ(view.FileNames(), QStringList{ownWav.Name()});
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().title, QStringLiteral("Velmora - Recording Not Renamed"));
    EXPECT_TRUE(dialogs.shown().first().text.contains(theirs.Name()));
    const QStringList served = QDir(share.backing()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(served.join(" | ").toStdString(),
              (theirs.Name() + " | " + ownWav.Name()).toStdString());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(share.backing() + u'/' + theirs.Name()).constData(), &st),
              0);
    EXPECT_EQ(st.st_nlink, 1u) << "a second name of the recording";
}

} // namespace
} // namespace velmora::test
