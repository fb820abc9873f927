// The renames of a finished job on the shares offices mount (sshfs, bindfs,
// SMB through smbnetfs, run for real on this machine), the dictation held by
// this workstation from the player's release to the last rename: each goes
// through with no question, and leaves the dictation under one name. Where
// the share refuses (another user's dictation in a shared sticky folder, a
// share that failed during the job), the dictation keeps its one name and
// the question says why.
#include "intake/job_renames.h"

#include "intake/aux_length_file.h"
#include "intake/work_list_services.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_system_clock.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"
#include "support/fault_injection.h"
#include "support/real_share.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace velmora;
using velmora::test::RealShare;

namespace {

const QString kName =
    QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 0 P_.wav");

std::string Files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name).join(" | ").toStdString();
}

// A file written on the server, found free as the list build finds it: by
// the looks the share allows (two, 2 s apart, where its change time cannot
// be trusted).
void Settle(const QString& served, const QString& path) {
    test::AwaitSettledNow(served);
    SecondLooks looks;
    looks.Note(LookIfFileInUse(path, QStringLiteral("Standard")).secondLookAtNs);
    looks.Wait();
    ASSERT_FALSE(IsFileInUse(path, QStringLiteral("Standard")));
}

// The run state of a job on `name` in `source`, worked by Tess.
RunState JobState(const QString& source, const QString& name) {
    RunState state;
    state.ActiveSourceFolder = source;
    state.TranscriptionistName = QStringLiteral("Tess");
    state.ProductTitle = QStringLiteral("Velmora");
    state.CurrentFileName = name;
    return state;
}

// A job's renames, as its action makes them.
struct JobCase {
    const char* name;
    std::function<void(JobRenames&, RunState&)> act;
    // Where the dictation ends, under the source folder, and its name.
    const char* folder;
    QString finalName;
};

class JobRenamesOnShares : public ::testing::TestWithParam<RealShare::Kind> {};

TEST_P(JobRenamesOnShares, EachActionsRenamesGoThroughBesideTheHoldUnderOneName) {
    const QString stamp = QStringLiteral("_Tess 989 3 14 2015 9 5 7.wav");
    const JobCase cases[] = {
        {"Complete",
         [](JobRenames& r, RunState& s) {
             r.MarkJobFileCompleted();
             r.SetJobStatus(QStringLiteral("Completed"));
             (void)s;
         },
         "Completed/",
         QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 Completed P") + stamp},
        {"Save",
         [](JobRenames& r, RunState& s) {
             r.SetJobStatus(QStringLiteral("83000"));
             r.MarkJobFileCompleted();
             (void)s;
         },
         "", QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 83000 P") + stamp},
        {"Skip with a Reference edit",
         [](JobRenames& r, RunState& s) {
             s.CurrentReference = QStringLiteral("R-77");
             r.UpdateReferenceInFileName(QStringLiteral("Skip"));
         },
         "", QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 R-77 0 P_.wav")},
    };
    test::TempDrive drive;
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sub = QStringLiteral("S%1").arg(&c - cases);
        ASSERT_TRUE(QDir().mkpath(share.backing() + u'/' + sub));
        test::WriteOldFile(share.backing() + u'/' + sub + u'/' + kName, "audio");
        const QString source = share.path() + u'/' + sub + u'/';
        RunState state = JobState(source, kName);
        ASSERT_TRUE(AuxLengthFile::Write(source, kName, 83000));
        test::ScriptedDialogs dialogs;
        FakeClock clock{QDateTime(QDate(2015, 3, 14), QTime(9, 5, 7))};
        NullWorkListServices lists;
        Settle(share.backing() + u'/' + sub + u'/' + kName, source + kName);
        FileHold hold(source + kName);
        ASSERT_TRUE(hold.IsHeld());
        JobRenames renames(state, dialogs, clock, lists, &hold);
        c.act(renames, state);
        for (const auto& box : dialogs.shown())
            ADD_FAILURE() << "box: " << box.title.toStdString() << ": " << box.text.toStdString();
        EXPECT_EQ(state.CurrentFileName.toStdString(), c.finalName.toStdString());
        const QString folder = source + QLatin1String(c.folder);
        EXPECT_EQ(Files(folder), c.finalName.toStdString());
        if (QLatin1String(c.folder) != QLatin1String("")) EXPECT_EQ(Files(source), "");
        // The server keeps the one file too.
        EXPECT_EQ(Files(share.backing() + u'/' + sub + u'/' + QLatin1String(c.folder)),
                  c.finalName.toStdString());
        EXPECT_EQ(hold.Path().toStdString(), (folder + c.finalName).toStdString());
        EXPECT_TRUE(hold.IsHeld());
        // Still held under its new name: another opener is refused it.
        EXPECT_FALSE(FileHold(folder + c.finalName).IsHeld());
        hold.Release();
        EXPECT_TRUE(FileHold(folder + c.finalName).IsHeld()) << "let go with the hold";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JobRenamesOnShares, ::testing::ValuesIn(RealShare::kAll),
                         [](const auto& info) { return std::string(RealShare::Name(info.param)); });

// Runs something while a question is open (the user mending the share
// meanwhile), then answers from the script.
class MendingDialogs : public test::ScriptedDialogs {
  public:
    DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                     DialogIcon icon) override {
        if (whileOpen) std::exchange(whileOpen, nullptr)();
        return ScriptedDialogs::Ask(title, text, buttons, icon);
    }
    std::function<void()> whileOpen;
};

// The user the tests log in as to a share whose files another user owns.
const QString kOtherLogin = QStringLiteral("nobody");

// A job's renames in a shared folder where every user may add files but
// none may remove another's (mode 1777), reached by sshfs logged in as
// another user than the dictation's owner: each rename is refused whole by
// the share, the dictation keeps its one name there (one link), and the
// question says the folder does not let it be renamed, in the action's own
// words, never that the path is busy. A dictation of the login's own there
// goes through with no question.
TEST(JobRenamesInAStickyFolder, AnotherUsersDictationKeepsItsOneNameAndTheQuestionSaysWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the dictation another owner here";
    const struct {
        const char* name;
        RenamesFor purpose;
        std::function<void(JobRenames&, RunState&)> act;
        const char* again; // what the question's Retry does
    } cases[] = {
        {"Complete", RenamesFor::Complete,
         [](JobRenames& r, RunState&) {
             if (r.MarkJobFileCompleted() != RenameResult::Cancelled)
                 r.SetJobStatus(QStringLiteral("Completed"));
         },
         "to mark this file COMPLETED"},
        {"Save", RenamesFor::Save,
         [](JobRenames& r, RunState&) {
             if (r.SetJobStatus(QStringLiteral("83000")) != RenameResult::Cancelled)
                 r.MarkJobFileCompleted();
         },
         "to try again to Save this file"},
        {"Save at its start (the stamp alone)", RenamesFor::Save,
         [](JobRenames& r, RunState&) {
             if (r.SetJobStatus(QStringLiteral("0")) != RenameResult::Cancelled)
                 r.MarkJobFileCompleted();
         },
         "to try again to save this file"},
        {"Skip with a Reference edit", RenamesFor::Other,
         [](JobRenames& r, RunState& s) {
             s.CurrentReference = QStringLiteral("R-77");
             r.UpdateReferenceInFileName(QStringLiteral("Skip"));
         },
         "to update the Reference"},
    };
    test::TempDrive drive;
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Sshfs, drive.Path("share"), RealShare::Access::ReadWrite,
                    kOtherLogin);
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    const struct passwd* login = ::getpwnam(kOtherLogin.toLocal8Bit().constData());
    ASSERT_NE(login, nullptr);
    for (const auto& c : cases) {
        for (const bool own : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (own ? ", the login's own dictation" : ""));
            const QString sub = QStringLiteral("S%1%2").arg(&c - cases).arg(own);
            const QString served = share.backing() + u'/' + sub;
            ASSERT_TRUE(QDir().mkpath(served + QStringLiteral("/AuxFileData")));
            ASSERT_EQ(::chmod(QFile::encodeName(served).constData(), 01777), 0);
            ASSERT_EQ(
                ::chmod(QFile::encodeName(served + QStringLiteral("/AuxFileData")).constData(),
                        01777),
                0);
            const QByteArray file = QFile::encodeName(served + u'/' + kName);
            test::WriteOldFile(served + u'/' + kName, "audio");
            // Written and read by anyone, as an office's drop folder keeps it;
            // owned by the test's user, or by the login.
            ASSERT_EQ(::chmod(file.constData(), 0666), 0);
            if (own) ASSERT_EQ(::chown(file.constData(), login->pw_uid, login->pw_gid), 0);
            const QString source = share.path() + u'/' + sub + u'/';
            Settle(served + u'/' + kName, source + kName);
            RunState state = JobState(source, kName);
            test::ScriptedDialogs dialogs;
            dialogs.Answer(DialogAnswer::Cancel);
            FakeClock clock{QDateTime(QDate(2015, 3, 14), QTime(9, 5, 7))};
            NullWorkListServices lists;
            FileHold hold(source + kName);
            ASSERT_TRUE(hold.IsHeld());
            JobRenames renames(state, dialogs, clock, lists, &hold, c.purpose);
            c.act(renames, state);
            hold.Release();
            if (own) {
                EXPECT_TRUE(dialogs.shown().isEmpty());
                EXPECT_NE(state.CurrentFileName, kName);
                const bool completed = c.purpose == RenamesFor::Complete;
                EXPECT_EQ(Files(completed ? served + QStringLiteral("/Completed") : served),
                          state.CurrentFileName.toStdString());
                continue;
            }
            ASSERT_EQ(dialogs.shown().size(), 1);
            const auto& box = dialogs.shown().first();
            EXPECT_EQ(box.title, QStringLiteral("Velmora - Rename Not Permitted"));
            EXPECT_TRUE(box.text.contains(QLatin1String(c.again))) << box.text.toStdString();
            EXPECT_TRUE(box.text.contains(kName)) << box.text.toStdString();
            EXPECT_FALSE(box.text.contains(QLatin1String("busy"))) << box.text.toStdString();
            if (c.purpose == RenamesFor::Save)
                EXPECT_FALSE(box.text.contains(QLatin1String("COMPLETED"), Qt::CaseInsensitive))
                    << box.text.toStdString();
            EXPECT_EQ(box.buttons, DialogButtons::RetryCancel);
            EXPECT_EQ(state.CurrentFileName, kName);
            EXPECT_EQ(Files(source), kName.toStdString());
            EXPECT_EQ(Files(served), kName.toStdString());
            struct stat st;
            ASSERT_EQ(::stat(file.constData(), &st), 0);
            EXPECT_EQ(st.st_nlink, 1u) << "a second name of the dictation";
        }
    }
    // Move to AVAILABLE of another user's completed dictation there: not
    // offered again, and told as the folder's refusal, not as a dictation
    // in use by another user.
    const QString completed = share.backing() + QStringLiteral("/Back/Completed");
    ASSERT_TRUE(QDir().mkpath(completed));
    for (const QString& folder : {share.backing() + QStringLiteral("/Back"), completed})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const QString done =
        QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 Completed P_.wav");
    test::WriteOldFile(completed + u'/' + done, "audio");
    ASSERT_EQ(::chmod(QFile::encodeName(completed + u'/' + done).constData(), 0666), 0);
    RunState state = JobState(share.path() + QStringLiteral("/Back/"), done);
    test::ScriptedDialogs dialogs;
    dialogs.Answer(DialogAnswer::Ok);
    FakeClock clock{QDateTime(QDate(2015, 3, 14), QTime(9, 5, 7))};
    NullWorkListServices lists;
    Settle(completed + u'/' + done, state.ActiveSourceFolder + QStringLiteral("Completed/") + done);
    JobRenames(state, dialogs, clock, lists).SetJobStatus(QStringLiteral("ReturnToQueue0"));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().title, QStringLiteral("Velmora - Rename Not Permitted"));
    EXPECT_EQ(dialogs.shown().first().buttons, DialogButtons::Ok);
    EXPECT_TRUE(state.StatusRenameFailed);
    EXPECT_EQ(Files(completed), done.toStdString());
    EXPECT_EQ(Files(share.backing() + QStringLiteral("/Back")), "");
}

// A job's rename on a share that fails while the job is open (the mount's
// daemon killed: every call answers ENOTCONN; the mount gone: the folder it
// stood on answers without the dictation): told as the path not accessible,
// with Retry, never as a dictation another user took; a Retry once the
// share is mounted again renames it, under the hold taken again.
TEST(JobRenamesOnAFailedShare, IsToldNotAccessibleAndRetryFinishesItOnceTheShareIsBack) {
    const struct {
        const char* name;
        bool unmounted; // the failed mount taken away, its folder left bare
    } cases[] = {{"the share's daemon gone", false}, {"the share's mount gone", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDrive drive;
        ForgetFileSystemClocks();
        RealShare share(RealShare::Kind::Bindfs, drive.Path("share"));
        ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
        test::WriteOldFile(share.backing() + u'/' + kName, "audio");
        const QString source = share.path() + u'/';
        Settle(share.backing() + u'/' + kName, source + kName);
        RunState state = JobState(source, kName);
        ASSERT_TRUE(AuxLengthFile::Write(source, kName, 83000));
        MendingDialogs dialogs;
        dialogs.Answer(DialogAnswer::Retry);
        dialogs.whileOpen = [&] { ASSERT_TRUE(share.Remount()); };
        FakeClock clock{QDateTime(QDate(2015, 3, 14), QTime(9, 5, 7))};
        NullWorkListServices lists;
        FileHold hold(source + kName);
        ASSERT_TRUE(hold.IsHeld());
        ASSERT_TRUE(share.KillClient());
        if (c.unmounted)
            ASSERT_EQ(::umount2(QFile::encodeName(share.path()).constData(), MNT_DETACH), 0);
        JobRenames renames(state, dialogs, clock, lists, &hold, RenamesFor::Save);
        EXPECT_EQ(renames.SetJobStatus(QStringLiteral("83000")), RenameResult::Renamed);
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown().first().title, QStringLiteral("Velmora - Path Not Accessible"));
        EXPECT_EQ(dialogs.shown().first().text,
                  QStringLiteral("The path ") + source +
                      QStringLiteral(" is not accessible.\n\n\rClick Retry to try again to Save "
                                     "this file, or click Cancel."));
        const QString saved =
            QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 83000 P_.wav");
        EXPECT_EQ(state.CurrentFileName, saved);
        EXPECT_EQ(Files(share.backing()), saved.toStdString());
        EXPECT_EQ(AuxLengthFile::Read(source, saved), 83000.0);
        // Held again under its new name: another opener is refused it.
        EXPECT_TRUE(hold.IsHeld());
        EXPECT_FALSE(FileHold(source + saved).IsHeld());
    }
}

} // namespace
