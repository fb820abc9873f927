// The whole program taking dictations from shares that refuse what a job
// asks of them, the user's clicks sent through the display and the boxes
// answered on the screen: a shared sticky folder reached as another user
// than the dictations' owner, a share whose mount fails while a dictation
// plays, and the shares where a saved dictation used to stay out of the
// list. Each dictation keeps one name, listed once, and the box says what
// happened.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/file_system_clock.h"
#include "seat_fixture.h"
#include "support/display_input.h"
#include "support/real_share.h"

namespace velmora::test {
namespace {

// The user the workstation logs in as to a share whose files another user
// owns.
const char kOtherLogin[] = "nobody";

class JobsOnRefusingSharesTest : public SeatTest {
  protected:
    // Dictations 1 to `count` on the server, settled.
    static void ServedDictations(const QString& served, int count) {
        for (int n = 1; n <= count; ++n) {
            WriteSineWav(served + u'/' + Dictation(n), 8000, 3000);
            MakeOld(served + u'/' + Dictation(n));
        }
    }
    // The names the Available list shows.
    static QStringList Listed(const frmMain& w) {
        QStringList names;
        for (int i = 0; i < w.listViewInQueue->topLevelItemCount(); ++i)
            names << w.listViewInQueue->topLevelItem(i)->text(AvailableFileNameColumn);
        return names;
    }
    // Clicks `pressed` (a job's button) and answers the box it brings on the
    // screen with `answer`, once `meanwhile` has run; waits for the job's
    // end. The box's text, or an empty text when none came.
    static QString ClickAndAnswer(DisplayInput& input, frmMain& w, const RunState& s,
                                  QPushButton* pressed, QMessageBox::StandardButton answer,
                                  const std::function<void()>& meanwhile = {}) {
        QString text;
        QTimer box;
        QObject::connect(&box, &QTimer::timeout, &w, [&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!text.isEmpty() || !shown || !shown->isActiveWindow()) return;
            text = shown->text();
            if (meanwhile) meanwhile();
            QAbstractButton* button = shown->button(answer);
            if (!button) {
                ADD_FAILURE() << "the box has no such button: " << text.toStdString();
                button = shown->buttons().value(0);
            }
            input.Click(button);
        });
        box.start(5);
        input.Click(pressed);
        AwaitJobEnd(s);
        box.stop();
        return text;
    }
};

// A shared folder where every user may add files but none may remove
// another's (mode 1777), reached by sshfs logged in as another user than the
// owner of its dictations: Complete and Save each tell that the folder does
// not let the dictation be renamed, in the action's own words; after Cancel
// each dictation is on the server under its one name (one link) and listed
// once.
TEST_F(JobsOnRefusingSharesTest, AnotherUsersDictationInAStickyFolderKeepsOneNameAndSaysWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the dictations another owner here";
    ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Sshfs, drive.Path("share"), RealShare::Access::ReadWrite,
                    QString::fromLatin1(kOtherLogin));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(share.backing()).constData(), 01777), 0);
    ServedDictations(share.backing(), 2);
    for (int n = 1; n <= 2; ++n)
        ASSERT_TRUE(QFile::setPermissions(share.backing() + u'/' + Dictation(n),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::WriteGroup | QFile::ReadOther |
                                              QFile::WriteOther));
    SourceOnShare(share.path());
    if (HasFatalFailure()) return;
    const struct {
        const char* name;
        QPushButton* frmMain::*button;
        const char* again; // what the box's Retry does
    } actions[] = {
        {"Complete", &frmMain::cmdComplete, "mark this file COMPLETED"},
        {"Save", &frmMain::cmdSave, "ave this file"},
    };
    BoxesOnScreen boxes;
    boxesExpected = true;
    QStringList texts;
    QStringList listedAfter;
    const int exitCode = Run(
        [&](VelmoraProgram& velmora, frmMain& w) {
            DisplayInput input;
            TakeKeys(input, w);
            if (::testing::Test::HasFatalFailure()) return;
            const RunState& s = velmora.Context().runState;
            for (const auto& action : actions) {
                SCOPED_TRACE(action.name);
                OpenForAction(input, w, s, Dictation(int(&action - actions) + 1), w.*action.button);
                if (::testing::Test::HasFatalFailure()) return;
                texts << ClickAndAnswer(input, w, s, w.*action.button, QMessageBox::Cancel);
                if (::testing::Test::HasFatalFailure()) return;
            }
            listedAfter = Listed(w);
            ExitByKeys(input, w);
        },
        nullptr, {}, &boxes);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(boxes.titles, QStringList(2, QStringLiteral("Velmora - Rename Not Permitted")));
    ASSERT_EQ(texts.size(), 2);
    for (const auto& action : actions) {
        const QString& text = texts[&action - actions];
        EXPECT_TRUE(text.contains(QLatin1String(action.again))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("busy"))) << text.toStdString();
    }
    EXPECT_FALSE(texts[1].contains(QLatin1String("COMPLETED"))) << texts[1].toStdString();
    const std::string both = (Dictation(1) + " | " + Dictation(2)).toStdString();
    listedAfter.sort();
    EXPECT_EQ(listedAfter.join(" | ").toStdString(), both);
    QStringList served = QDir(share.backing()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(served.join(" | ").toStdString(), both);
    for (const QString& name : std::as_const(served)) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(share.backing() + u'/' + name).constData(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << name.toStdString();
    }
}

// The share's mount fails while a dictation plays (its daemon killed: every
// call answers that it is not connected): Save tells the path as not
// accessible, with Retry, never that another user took the dictation; a
// Retry once the share is mounted again saves it, and it is listed.
TEST_F(JobsOnRefusingSharesTest, ASaveOnAShareThatFailedIsMadeByRetryOnceTheShareIsBack) {
    ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Bindfs, drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    ServedDictations(share.backing(), 1);
    SourceOnShare(share.path());
    if (HasFatalFailure()) return;
    BoxesOnScreen boxes;
    boxesExpected = true;
    QString text;
    bool remounted = false;
    QStringList listedAfter;
    const int exitCode = Run(
        [&](VelmoraProgram& velmora, frmMain& w) {
            DisplayInput input;
            TakeKeys(input, w);
            if (::testing::Test::HasFatalFailure()) return;
            const RunState& s = velmora.Context().runState;
            OpenForAction(input, w, s, Dictation(1), w.cmdSave);
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_TRUE(share.KillClient());
            text = ClickAndAnswer(input, w, s, w.cmdSave, QMessageBox::Retry,
                                  [&] { remounted = share.Remount(); });
            if (::testing::Test::HasFatalFailure()) return;
            listedAfter = Listed(w);
            ExitByKeys(input, w);
        },
        nullptr, {}, &boxes);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(remounted);
    EXPECT_EQ(boxes.titles.join(" | ").toStdString(), "Velmora - Path Not Accessible");
    EXPECT_TRUE(text.contains(QLatin1String("is not accessible"))) << text.toStdString();
    const QStringList served =
        QDir(share.backing()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(served.size(), 1) << served.join(" | ").toStdString();
    EXPECT_TRUE(served.first().startsWith(QStringLiteral("0001 ")));
    EXPECT_TRUE(served.first().contains(QStringLiteral("_Tess 989 ")))
        << served.first().toStdString();
    EXPECT_EQ(listedAfter.join(" | ").toStdString(), served.join(" | ").toStdString());
}

class ListedAgainTest : public JobsOnRefusingSharesTest,
                        public ::testing::WithParamInterface<RealShare::Kind> {};

// Save and Skip on the shares where the saved dictation used to stay out of
// the list: each dictation is listed again by the job's own refresh, as on
// a plain folder, with no Refresh.
TEST_P(ListedAgainTest, ASavedOrSkippedDictationIsListedByTheJobsOwnRefresh) {
    ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    ServedDictations(share.backing(), 2);
    SourceOnShare(share.path());
    if (HasFatalFailure()) return;
    const struct {
        const char* name;
        QPushButton* frmMain::*button;
    } actions[] = {{"Save", &frmMain::cmdSave}, {"Skip", &frmMain::cmdSkip}};
    QList<QStringList> listed;
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        const RunState& s = velmora.Context().runState;
        for (const auto& action : actions) {
            SCOPED_TRACE(action.name);
            OpenForAction(input, w, s, Dictation(int(&action - actions) + 1), w.*action.button);
            if (::testing::Test::HasFatalFailure()) return;
            input.Click(w.*action.button);
            AwaitJobEnd(s);
            if (::testing::Test::HasFatalFailure()) return;
            listed << Listed(w);
        }
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
    const QStringList served =
        QDir(share.backing()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(served.size(), 2) << served.join(" | ").toStdString();
    EXPECT_TRUE(served[0].contains(QStringLiteral("_Tess 989 "))) << served[0].toStdString();
    EXPECT_EQ(served[1], Dictation(2));
    ASSERT_EQ(listed.size(), 2);
    for (QStringList& names : listed)
        names.sort();
    EXPECT_EQ(listed[0].join(" | ").toStdString(), served.join(" | ").toStdString())
        << "after Save";
    EXPECT_EQ(listed[1].join(" | ").toStdString(), served.join(" | ").toStdString())
        << "after Skip";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListedAgainTest,
                         ::testing::Values(RealShare::Kind::Unionfs, RealShare::Kind::Bindfs,
                                           RealShare::Kind::Sshfs, RealShare::Kind::Smb),
                         [](const auto& info) { return std::string(RealShare::Name(info.param)); });

// A share that refuses the close of a file opened for writing (rclone's
// mount without its cache): the program's stamps of the share's clock are
// all gone from it once the program has ended by its exit.
TEST_F(JobsOnRefusingSharesTest, NoStampOfTheProgramsStaysInAShareThatRefusesClosesAfterItsExit) {
    ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Rclone, drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    ServedDictations(share.backing(), 2);
    SourceOnShare(share.path());
    if (HasFatalFailure()) return;
    boxesExpected = true;
    const int exitCode = Run([&](VelmoraProgram&, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
    // The one box: the folder's files cannot be opened for writing.
    QStringList titles;
    for (const auto& box : dialogs.shown())
        titles << box.title;
    EXPECT_EQ(titles, QStringList{QStringLiteral("Velmora - Folder Not Writable")});
    EXPECT_GT(FileSystemClockProbes(), 0) << "no stamp was made";
    const QStringList stamps = QDir(share.backing())
                                   .entryList({QStringLiteral(".velmora-clock.vtmp-*")},
                                              QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(stamps.isEmpty()) << stamps.join(" | ").toStdString();
}

} // namespace
} // namespace velmora::test
