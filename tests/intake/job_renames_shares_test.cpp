// The renames of a finished job on the shares offices mount (sshfs, bindfs,
// SMB through smbnetfs, run for real on this machine), the dictation held by
// this workstation from the player's release to the last rename: each goes
// through with no question, and leaves the dictation under one name.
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

#include <cerrno>
#include <functional>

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
        RunState state;
        state.ActiveSourceFolder = source;
        state.TranscriptionistName = QStringLiteral("Tess");
        state.ProductTitle = QStringLiteral("Velmora");
        state.CurrentFileName = kName;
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

// A share that lets the new name be linked but refuses to remove the old
// one (a sticky folder of another user's files, a server that lets users
// add but not delete): the link is taken back and the rename refused, the
// file under its one old name.
TEST_P(JobRenamesOnShares, ARenameWhoseOldNameCannotGoIsRefusedWithOneNameLeft) {
    if (GetParam() == RealShare::Kind::Smb)
        GTEST_SKIP() << "SMB refuses links: the server renames in one step";
    test::TempDrive drive;
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    test::WriteOldFile(share.backing() + u'/' + kName, "audio");
    const QString source = share.path() + u'/';
    Settle(share.backing() + u'/' + kName, source + kName);
    RunState state;
    state.ActiveSourceFolder = source;
    state.TranscriptionistName = QStringLiteral("Tess");
    state.ProductTitle = QStringLiteral("Velmora");
    state.CurrentFileName = kName;
    test::ScriptedDialogs dialogs;
    dialogs.Answer(DialogAnswer::Cancel);
    FakeClock clock{QDateTime(QDate(2015, 3, 14), QTime(9, 5, 7))};
    NullWorkListServices lists;
    int refused = 0;
    test::SetDeleteFault([&](const QString& path) {
        if (path != source + kName) return 0;
        ++refused;
        return EACCES;
    });
    JobRenames renames(state, dialogs, clock, lists);
    EXPECT_EQ(renames.MarkJobFileCompleted(), RenameResult::Cancelled);
    test::SetDeleteFault(nullptr);
    EXPECT_EQ(refused, 1);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().title, QStringLiteral("Velmora - Path Busy"));
    EXPECT_EQ(state.CurrentFileName, kName);
    EXPECT_EQ(Files(source), kName.toStdString());
    EXPECT_EQ(Files(share.backing()), kName.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Kinds, JobRenamesOnShares, ::testing::ValuesIn(RealShare::kAll),
                         [](const auto& info) { return std::string(RealShare::Name(info.param)); });

} // namespace
