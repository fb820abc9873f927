#include "upgrade_check_fixture.h"

#include "startup/staged_copy.h"

#include "startup/upgrade_check.h"
#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"
#include "support/dropped_capabilities.h"
#include "support/fake_clock.h"
#include "support/fault_injection.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace velmora {
namespace {

using test::ReadAll;

using test::Chmod;
using test::kProgramName;
using test::kRestartName;
using test::kUpgradeName;
using test::Script;
using test::UpgradeCheckTest;

TEST(UpgradeBackupNameTest, NameCarriesStampAndExtension) {
    const QDateTime at(QDate(2026, 7, 4), QTime(9, 5, 3));
    EXPECT_EQ(UpgradeBackupName(QStringLiteral("Velmora Restart Bootstrap.exe"), at),
              QStringLiteral("Velmora Restart Bootstrap upgraded 07 04 2026 09 05 03 .exe"));
    EXPECT_EQ(UpgradeBackupName(QStringLiteral("Velmora Upgrade Bootstrap"),
                                QDateTime(QDate(2031, 12, 25), QTime(23, 59, 0))),
              QStringLiteral("Velmora Upgrade Bootstrap upgraded 12 25 2031 23 59 00"));
}

TEST(UserPrivateGroupTest, OwnGroupWithoutOtherMembers) {
    struct Case {
        const char* name;
        QString groupName;
        uint gid;
        QStringList members;
        bool isPrivate;
    };
    const QString ann = QStringLiteral("ann");
    const QString bob = QStringLiteral("bob");
    const QString staff = QStringLiteral("staff");
    const Case cases[] = {
        {"named like the user and primary", ann, 1000, {}, true},
        {"named like the user, not primary", ann, 1005, {}, true},
        {"primary, named otherwise", staff, 1000, {}, true},
        {"the user listed as its member", ann, 1000, {ann}, true},
        {"another member", ann, 1000, {bob}, false},
        {"the user and another member", ann, 1000, {ann, bob}, false},
        {"another user's group", bob, 1001, {}, false},
        {"a group the user is a member of", staff, 50, {ann}, false},
        {"named like the user in another case", QStringLiteral("Ann"), 1005, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUserPrivateGroup(ann, 1000, c.gid, c.groupName, c.members), c.isPrivate)
            << c.name;
}

TEST_F(UpgradeCheckTest, NoFolderTouchesNothing) {
    const QStringList before = QDir(folder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
    EXPECT_EQ(QDir(folder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(shell_.started.isEmpty());
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(UpgradeCheckTest, EmptyFolderStartsRestartWithTwo) {
    MakeFolder(QStringLiteral("Upgrade"));
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    ASSERT_EQ(shell_.started.size(), 1);
    EXPECT_EQ(shell_.started[0].program, RestartPath());
    EXPECT_EQ(shell_.started[0].args, QStringList{QStringLiteral("2")});
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(UpgradeCheckTest, RestartBootstrapOnlyIsSwappedThenStartedWithTwo) {
    Deliver(kRestartName, Script("new restart"));
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    EXPECT_EQ(ReadAll(KeptRestart()), "old restart");
    EXPECT_EQ(ReadAll(RestartPath()), Script("new restart"));
    // Delivered without its execute bit, it is installed as a program runs.
    EXPECT_TRUE(QFileInfo(RestartPath()).isExecutable());
    EXPECT_FALSE(QFile::exists(P(QStringLiteral("Upgrade/")) + kRestartName));
    ASSERT_EQ(shell_.started.size(), 1);
    EXPECT_EQ(shell_.started[0].args, QStringList{QStringLiteral("2")});
    EXPECT_TRUE(dialogs_.shown().isEmpty());
    // The untouched upgrade bootstrap stays as it was.
    EXPECT_EQ(ReadAll(P(QStringLiteral("VelmoraUpgradeBootstrap/") + kUpgradeName)), "old upgrade");
}

TEST_F(UpgradeCheckTest, BootstrapWithoutTempFolderIsReplacedWithoutCopy) {
    QDir(P(QStringLiteral("VelmoraUpgradeBootstrap/Temp"))).removeRecursively();
    Deliver(kUpgradeName, Script("new upgrade"));
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    EXPECT_EQ(ReadAll(P(QStringLiteral("VelmoraUpgradeBootstrap/") + kUpgradeName)),
              Script("new upgrade"));
    EXPECT_FALSE(QFile::exists(P(QStringLiteral("Upgrade/")) + kUpgradeName));
}

// Without its folder the bootstrap was never installed: the folder is made
// and the delivered one installed.
TEST_F(UpgradeCheckTest, AMissingBootstrapFolderIsMadeAndTheDeliveryInstalled) {
    QDir(P(QStringLiteral("VelmoraUpgradeBootstrap"))).removeRecursively();
    Deliver(kUpgradeName, Script("new upgrade"));
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    EXPECT_EQ(ReadAll(P(QStringLiteral("VelmoraUpgradeBootstrap/") + kUpgradeName)),
              Script("new upgrade"));
    EXPECT_FALSE(QFile::exists(P(QStringLiteral("Upgrade/")) + kUpgradeName));
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

struct AskCase {
    const char* name;
    bool program;
    bool database;
    DialogAnswer answer;
};
void PrintTo(const AskCase& c, std::ostream* os) {
    *os << c.name;
}

class UpgradeQuestionTest : public UpgradeCheckTest,
                            public ::testing::WithParamInterface<AskCase> {};

TEST_P(UpgradeQuestionTest, NewProgramOrDatabaseIsAskedFirst) {
    const AskCase c = GetParam();
    if (c.program) Deliver(kProgramName);
    if (c.database) Deliver(QStringLiteral("Velmora.mdb"));
    Deliver(kRestartName, Script("new restart"));
    dialogs_.Answer(c.answer);

    const UpgradeOutcome outcome = Check();

    ASSERT_EQ(dialogs_.shown().size(), 1);
    const auto& box = dialogs_.shown()[0];
    EXPECT_EQ(box.title, QStringLiteral("Velmora - Upgrade Now?"));
    EXPECT_EQ(box.text, QStringLiteral("A Velmora upgrade is available.\n\n\rClick OK to upgrade "
                                       "and Velmora will restart in about 15 seconds,\n\ror click "
                                       "Cancel to start Velmora without upgrading."));
    EXPECT_EQ(box.buttons, DialogButtons::OkCancel);
    EXPECT_EQ(box.icon, DialogIcon::Information);
    // The new restart bootstrap is handed the upgrade from its copy beside
    // the installed one, and takes its place once it has run here; declined,
    // it stays in the delivery and the installed one in place.
    const QString delivered = P(QStringLiteral("Upgrade/") + kRestartName);
    const QString copy = StagedNameFor(RestartPath());
    EXPECT_FALSE(QFile::exists(copy));
    if (c.answer == DialogAnswer::Ok) {
        EXPECT_EQ(outcome, UpgradeOutcome::EndProgram);
        ASSERT_EQ(shell_.started.size(), 1);
        EXPECT_EQ(shell_.started[0].program, copy);
        EXPECT_TRUE(shell_.started[0].args.isEmpty());
        EXPECT_EQ(ReadAll(RestartPath()), Script("new restart"));
        EXPECT_FALSE(QFile::exists(delivered));
    } else {
        EXPECT_EQ(outcome, UpgradeOutcome::GoOn);
        EXPECT_TRUE(shell_.started.isEmpty());
        EXPECT_EQ(ReadAll(RestartPath()), "old restart");
        EXPECT_EQ(ReadAll(delivered), Script("new restart"));
        // Declined: asked again at the next start.
        dialogs_.Answer(DialogAnswer::Cancel);
        EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
        EXPECT_EQ(dialogs_.shown().size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, UpgradeQuestionTest,
    ::testing::Values(AskCase{"DatabaseOk", false, true, DialogAnswer::Ok},
                      AskCase{"ProgramOk", true, false, DialogAnswer::Ok},
                      AskCase{"BothOk", true, true, DialogAnswer::Ok},
                      AskCase{"DatabaseCancel", false, true, DialogAnswer::Cancel},
                      AskCase{"ProgramCancel", true, false, DialogAnswer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpgradeCheckTest, DeliveryNameComparesWithoutCase) {
    Deliver(QStringLiteral("VELMORA.MDB"));
    dialogs_.Answer(DialogAnswer::Cancel);
    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
    EXPECT_EQ(dialogs_.shown().size(), 1);
}

struct UnsafeCase {
    const char* name;
    std::function<void(UpgradeCheckTest&, const QString& upgrade)> make;
};
void PrintTo(const UnsafeCase& c, std::ostream* os) {
    *os << c.name;
}

class UnsafeDeliveryTest : public UpgradeCheckTest,
                           public ::testing::WithParamInterface<UnsafeCase> {
  public:
    using UpgradeCheckTest::Deliver;
    using UpgradeCheckTest::P;
};

TEST_P(UnsafeDeliveryTest, RefusedWithOneMessage) {
    Deliver(kRestartName, Script("new restart"));
    Deliver(kProgramName);
    GetParam().make(*this, P(QStringLiteral("Upgrade")));
    if (IsSkipped()) return;

    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);

    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Upgrade Refused"));
    EXPECT_TRUE(dialogs_.shown()[0].text.contains(QStringLiteral("starts without upgrading")));
    EXPECT_TRUE(shell_.started.isEmpty());
    EXPECT_EQ(ReadAll(RestartPath()), "old restart");
}

bool Chgrp(const QString& path, gid_t group) {
    return ::chown(QFile::encodeName(path).constData(), uid_t(-1), group) == 0;
}

// A group other than the user's own that this process may give its files:
// one of its other groups, or, for root, any group.
std::optional<gid_t> OtherGroup() {
    const passwd* me = ::getpwuid(::geteuid());
    if (!me) return std::nullopt;
    const QString user = QString::fromLocal8Bit(me->pw_name);
    const gid_t own = me->pw_gid;
    std::vector<gid_t> candidates(std::max(::getgroups(0, nullptr), 0));
    candidates.resize(std::max(::getgroups(int(candidates.size()), candidates.data()), 0));
    if (::geteuid() == 0) candidates.insert(candidates.end(), {100, 65534, 1});
    for (const gid_t gid : candidates) {
        const group* g = ::getgrgid(gid);
        if (gid != own && (!g || QString::fromLocal8Bit(g->gr_name) != user)) return gid;
    }
    return std::nullopt;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, UnsafeDeliveryTest,
    ::testing::Values(UnsafeCase{"LinkedFile",
                                 [](UpgradeCheckTest&, const QString& up) {
                                     QFile::remove(up + QLatin1Char('/') + kProgramName);
                                     QFile::link(QStringLiteral("/bin/true"),
                                                 up + QLatin1Char('/') + kProgramName);
                                 }},
                      UnsafeCase{"GroupWritableFileOfAnotherGroup",
                                 [](UpgradeCheckTest&, const QString& up) {
                                     const std::optional<gid_t> other = OtherGroup();
                                     if (!other) GTEST_SKIP() << "no other group to give a file";
                                     ASSERT_TRUE(
                                         Chgrp(up + QLatin1Char('/') + kRestartName, *other));
                                     Chmod(up + QLatin1Char('/') + kRestartName, 0664);
                                 }},
                      UnsafeCase{"GroupWritableFolderOfAnotherGroup",
                                 [](UpgradeCheckTest&, const QString& up) {
                                     const std::optional<gid_t> other = OtherGroup();
                                     if (!other) GTEST_SKIP() << "no other group to give a file";
                                     ASSERT_TRUE(Chgrp(up, *other));
                                     Chmod(up, 0775);
                                 }},
                      UnsafeCase{"WorldWritableFileOfOwnGroup",
                                 [](UpgradeCheckTest&, const QString& up) {
                                     Chmod(up + QLatin1Char('/') + kRestartName, 0666);
                                 }},
                      UnsafeCase{"WorldWritableFolder",
                                 [](UpgradeCheckTest&, const QString& up) { Chmod(up, 0777); }},
                      UnsafeCase{"WritableFileInSubFolder",
                                 [](UpgradeCheckTest&, const QString& up) {
                                     QDir().mkpath(up + QStringLiteral("/Prompts"));
                                     Chmod(up + QStringLiteral("/Prompts"), 0755);
                                     test::WriteOldFile(up + QStringLiteral("/Prompts/Hello.wav"));
                                     Chmod(up + QStringLiteral("/Prompts/Hello.wav"), 0646);
                                 }},
                      UnsafeCase{"LinkedFolder",
                                 [](UpgradeCheckTest&, const QString& up) {
                                     const QString real = up + QStringLiteral("-real");
                                     QDir().rename(up, real);
                                     QFile::link(real, up);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// With a umask of 002 every delivery is group-writable; a group that is the
// user's alone adds nobody who could have changed it.
TEST_F(UpgradeCheckTest, GroupWritableDeliveryOfOwnPrivateGroupIsTaken) {
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    const group* own = ::getgrgid(me->pw_gid);
    ASSERT_NE(own, nullptr);
    for (char** m = own->gr_mem; *m; ++m)
        if (qstrcmp(*m, me->pw_name) != 0) GTEST_SKIP() << "this account's group has other members";
    Deliver(kRestartName, Script("new restart"));
    Deliver(kProgramName);
    const QString up = P(QStringLiteral("Upgrade"));
    for (const QString& path :
         {up, up + QLatin1Char('/') + kRestartName, up + QLatin1Char('/') + kProgramName})
        ASSERT_TRUE(Chgrp(path, me->pw_gid));
    Chmod(up, 0775);
    Chmod(up + QLatin1Char('/') + kRestartName, 0664);
    Chmod(up + QLatin1Char('/') + kProgramName, 0664);
    dialogs_.Answer(DialogAnswer::Ok);

    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);

    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Upgrade Now?"));
    EXPECT_EQ(ReadAll(RestartPath()), Script("new restart"));
    ASSERT_EQ(shell_.started.size(), 1);
}

TEST_F(UpgradeCheckTest, FailedStartGoesOnAndIsNotRemembered) {
    Deliver(kProgramName);
    shell_.startSucceeds = false;
    dialogs_.Answer(DialogAnswer::Ok);
    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
    ASSERT_EQ(dialogs_.shown().size(), 2);
    EXPECT_EQ(dialogs_.shown()[1].title, QStringLiteral("Velmora - Upgrade Not Started"));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder_)));

    // The next start asks again and may hand over.
    shell_.startSucceeds = true;
    dialogs_.Answer(DialogAnswer::Ok);
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    ASSERT_EQ(dialogs_.shown().size(), 3);
    EXPECT_EQ(dialogs_.shown()[2].title, QStringLiteral("Velmora - Upgrade Now?"));
}

// What a bootstrap run records when it ends with files it could not install.
void BootstrapLeftItBehind(const QString& folder) {
    ASSERT_TRUE(UpgradeRecord::AfterRun(folder).Write(folder));
}

TEST_F(UpgradeCheckTest, DeliveryLeftBehindIsNotHandedOverAgain) {
    MakeFolder(QStringLiteral("Upgrade"));
    Put(QStringLiteral("Upgrade/Readme.txt"), "support");
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    ASSERT_EQ(shell_.started.size(), 1);

    // The bootstrap ended and left it: the start goes on.
    BootstrapLeftItBehind(folder_);
    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
    EXPECT_EQ(shell_.started.size(), 1);

    // A changed delivery is a new upgrade.
    Put(QStringLiteral("Upgrade/Other.txt"), "more");
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    EXPECT_EQ(shell_.started.size(), 2);
}

TEST_F(UpgradeCheckTest, LaterDeliveryEmptyAfterTheSwapIsStillHandedOver) {
    // An empty delivery is handed over and the bootstrap removes it.
    MakeFolder(QStringLiteral("Upgrade"));
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    ASSERT_TRUE(QDir(P(QStringLiteral("Upgrade"))).removeRecursively());
    BootstrapLeftItBehind(folder_);

    // A later delivery of a bootstrap alone is empty once the bootstrap is
    // installed: it is a new upgrade all the same.
    Deliver(kRestartName, Script("newer restart"));
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    ASSERT_EQ(shell_.started.size(), 2);
    EXPECT_EQ(shell_.started[1].args, QStringList{QStringLiteral("2")});
    EXPECT_EQ(ReadAll(RestartPath()), Script("newer restart"));

    // Left behind in its turn, it is not handed over again.
    BootstrapLeftItBehind(folder_);
    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
    EXPECT_EQ(shell_.started.size(), 2);
}

TEST_F(UpgradeCheckTest, AcceptedUpgradeLeftBehindIsNotAskedAgain) {
    Deliver(QStringLiteral("Velmora.mdb"));
    dialogs_.Answer(DialogAnswer::Ok);
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    BootstrapLeftItBehind(folder_);
    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
    EXPECT_EQ(dialogs_.shown().size(), 1);
}

// A bootstrap that ended half-way (killed, or the machine went down) left the
// record of the hand-over: the next start finishes the upgrade before anything
// else, without asking again, the delivery changed by the bootstrap or not.
TEST_F(UpgradeCheckTest, AnUnfinishedUpgradeIsHandedOverAgain) {
    struct Case {
        const char* name;
        QStringList delivered;
        QStringList args;
        bool asked;
    };
    const Case cases[] = {
        {"program and settings", {kProgramName, QStringLiteral("Velmora.mdb")}, {}, true},
        {"settings only", {QStringLiteral("Velmora.mdb")}, {}, true},
        {"prompts only", {QStringLiteral("Intro.wav")}, {QStringLiteral("2")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(P(QStringLiteral("Upgrade"))).removeRecursively();
        QFile::remove(UpgradeRecord::PathIn(folder_));
        shell_.started.clear();
        dialogs_ = test::ScriptedDialogs();
        for (const QString& name : c.delivered)
            Deliver(name);
        if (c.asked) dialogs_.Answer(DialogAnswer::Ok);
        ASSERT_EQ(Check(), UpgradeOutcome::EndProgram);
        EXPECT_EQ(UpgradeRecord::Read(folder_).state, UpgradeRecord::State::Unfinished);

        // Ended before its first step, and again after a step that changed
        // the delivery.
        for (int handOver = 2; handOver <= UpgradeCheck::kHandOversWithoutAsking; ++handOver) {
            if (handOver == 3) Put(QStringLiteral("Upgrade/") + c.delivered.back(), "changed");
            EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
            ASSERT_EQ(shell_.started.size(), handOver);
            EXPECT_EQ(shell_.started.back().program, RestartPath());
            EXPECT_EQ(shell_.started.back().args, c.args);
            EXPECT_EQ(dialogs_.shown().size(), c.asked ? 1 : 0);
            EXPECT_EQ(UpgradeRecord::Read(folder_).handOvers, handOver);
        }
    }
}

// A bootstrap that never finishes does not end every start: after a few
// hand-overs the transcriptionist is asked, and may start without upgrading.
TEST_F(UpgradeCheckTest, AnUpgradeThatNeverFinishesIsAskedAbout) {
    Deliver(kProgramName);
    UpgradeRecord record;
    record.state = UpgradeRecord::State::Unfinished;
    record.handOvers = UpgradeCheck::kHandOversWithoutAsking;
    record.replacing = true;
    ASSERT_TRUE(record.Write(folder_));
    dialogs_.Answer(DialogAnswer::Cancel);
    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Upgrade Now?"));
    EXPECT_TRUE(shell_.started.isEmpty());
    EXPECT_EQ(UpgradeRecord::Read(folder_).state, UpgradeRecord::State::Unfinished);

    dialogs_.Answer(DialogAnswer::Ok);
    EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
    const UpgradeRecord after = UpgradeRecord::Read(folder_);
    EXPECT_EQ(after.handOvers, UpgradeCheck::kHandOversWithoutAsking + 1);
    EXPECT_TRUE(after.replacing);
}

// Once the new program is in place, the settings it was installed for are
// put in place before it runs: the question offers to finish, or to end, and
// never to go on without the upgrade.
TEST_F(UpgradeCheckTest, TheNewProgramNeverRunsOnTheOldSettings) {
    struct Case {
        const char* name;
        bool folder;     // the Upgrade folder is there
        bool database;   // it holds the settings database
        int handOvers;   // as the record has them
        QString blocked; // as the record has it
        const char* says;
        bool unsafe = false; // the delivery may be changed by other users
        bool pending = true; // the record says the settings are not in place
    };
    const QString upgrade = QDir::toNativeSeparators(P(QStringLiteral("Upgrade")));
    const Case cases[] = {
        {"bootstrap ended three times before the swap", true, true, 3, QString(),
         "it was started 3 times and ended before it finished."},
        {"swap refused: the bootstrap said why", true, true, 1,
         QStringLiteral("\"x\" has unfinished changes beside it."),
         "\"x\" has unfinished changes beside it."},
        {"database set aside, folder removed", false, false, 1,
         QStringLiteral("the delivered settings database is damaged; it was set aside."),
         "the delivered settings database is damaged; it was set aside."},
        {"database gone, nothing said", true, false, 1, QString(),
         "its settings database is not in"},
        {"folder and database gone, nothing said", false, false, 1, QString(),
         "Put the settings database delivered with the upgrade into"},
        // Not safe to take, and the new program waits for its settings: the
        // start must not go on without them.
        {"unsafe delivery while the settings wait", true, true, 1, QString(),
         "is not safe to install", true},
        {"unsafe delivery after a refused swap", true, true, 1,
         QStringLiteral("\"x\" has unfinished changes beside it."), "is not safe to install", true},
        // The settings are in place, but the last run said why it stopped:
        // that is said, not taken for a new offer.
        {"files left: the bootstrap said why", true, false, 1,
         QStringLiteral("\"Intro.wav\" could not be installed."),
         "\"Intro.wav\" could not be installed.", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(P(QStringLiteral("Upgrade"))).removeRecursively();
        shell_.started.clear();
        dialogs_ = test::ScriptedDialogs();
        if (c.folder) MakeFolder(QStringLiteral("Upgrade"));
        if (c.database) Deliver(QStringLiteral("Velmora.mdb"));
        if (!c.pending) Deliver(QStringLiteral("Intro.wav"));
        if (c.unsafe) ::chmod(QFile::encodeName(P(QStringLiteral("Upgrade"))).constData(), 0777);
        UpgradeRecord record;
        record.state = UpgradeRecord::State::Unfinished;
        record.handOvers = c.handOvers;
        record.replacing = true;
        record.settingsPending = c.pending;
        record.blocked = c.blocked;
        ASSERT_TRUE(record.Write(folder_));

        // Cancel ends the program: the new one must not run on the old settings.
        dialogs_.Answer(DialogAnswer::Cancel);
        EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
        EXPECT_TRUE(shell_.started.isEmpty());
        ASSERT_EQ(dialogs_.shown().size(), 1);
        EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Upgrade Not Finished"));
        EXPECT_EQ(dialogs_.shown()[0].buttons, DialogButtons::OkCancel);
        EXPECT_TRUE(dialogs_.shown()[0].text.contains(QLatin1String(c.says)))
            << dialogs_.shown()[0].text.toStdString();
        EXPECT_FALSE(dialogs_.shown()[0].text.contains(QStringLiteral("without upgrading")));
        EXPECT_EQ(UpgradeRecord::Read(folder_).NewProgramWaitsForSettings(), c.pending);
        if (c.unsafe) ::chmod(QFile::encodeName(P(QStringLiteral("Upgrade"))).constData(), 0755);
        if (c.unsafe || !c.pending) continue; // the first answer is what these rows are about

        // OK tries again: handed over when the settings database is there,
        // asked again while it is not.
        if (c.database) {
            dialogs_.Answer(DialogAnswer::Ok);
            EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
            ASSERT_EQ(shell_.started.size(), 1);
            EXPECT_TRUE(shell_.started[0].args.isEmpty());
            EXPECT_TRUE(UpgradeRecord::Read(folder_).blocked.isEmpty());
        } else {
            dialogs_.Answer(DialogAnswer::Ok);
            dialogs_.Answer(DialogAnswer::Cancel);
            EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
            EXPECT_TRUE(shell_.started.isEmpty());
            EXPECT_EQ(dialogs_.shown().size(), 3);
            // Put where it belongs, it is handed over on the next try.
            Deliver(QStringLiteral("Velmora.mdb"));
            dialogs_.Answer(DialogAnswer::Ok);
            EXPECT_EQ(Check(), UpgradeOutcome::EndProgram);
            ASSERT_EQ(shell_.started.size(), 1);
            EXPECT_TRUE(shell_.started[0].args.isEmpty());
        }
    }
}

// The last bootstrap removes the Upgrade folder before the record.
TEST_F(UpgradeCheckTest, ARecordWithoutAnUpgradeFolderBelongsToAFinishedUpgrade) {
    UpgradeRecord record;
    record.state = UpgradeRecord::State::Unfinished;
    record.handOvers = 1;
    ASSERT_TRUE(record.Write(folder_));
    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder_)));

    // A later delivery is asked about as any other.
    Deliver(kProgramName);
    dialogs_.Answer(DialogAnswer::Cancel);
    EXPECT_EQ(Check(), UpgradeOutcome::GoOn);
    EXPECT_EQ(dialogs_.shown().size(), 1);
}

// Whether a bootstrap is at work on an upgrade: a process of one of this
// folder's bootstrap programs runs (also one whose program file was replaced
// while it runs, as "(deleted)" in the process list shows it) and the record
// says the upgrade is unfinished with nothing blocking it. A blocked run has
// ended its work: a start then must not wait for it, nor while a new program
// is on trial.
TEST(UpgradeBeingFinishedTest, ABootstrapAtWorkOnAnUnfinishedUpgrade) {
    struct Case {
        const char* what;
        UpgradeRecord::State state;
        const char* blocked;
        bool runs;
        bool replacedWhileRunning;
        bool beingFinished;
        const char* ownMark = ""; // the mark this start was given
        bool fromItsCopy = false; // a delivered one, run from its copy beside its place
    };
    const Case cases[] = {
        {"at work", UpgradeRecord::State::Unfinished, "", true, false, true},
        {"a delivered one at work from its copy", UpgradeRecord::State::Unfinished, "", true, false,
         true, "", true},
        {"at work, its file replaced", UpgradeRecord::State::Unfinished, "", true, true, true},
        {"blocked", UpgradeRecord::State::Unfinished, "\"Velmora.mdb\" is locked.", true, false,
         false},
        {"no bootstrap runs", UpgradeRecord::State::Unfinished, "", false, false, false},
        {"a new program on trial", UpgradeRecord::State::Trial, "", true, false, true},
        {"a new program whose window showed", UpgradeRecord::State::Shown, "", true, false, true},
        {"a new program proven", UpgradeRecord::State::Proven, "", true, false, true},
        {"a new program closed by the user", UpgradeRecord::State::Exited, "", true, false, true},
        {"a new program put back", UpgradeRecord::State::Undoing, "", true, false, true},
        {"a new program on trial, no bootstrap", UpgradeRecord::State::Trial, "", false, false,
         false},
        // Started by the bootstrap, or by the launcher it started.
        {"the program on trial itself", UpgradeRecord::State::Trial, "", true, false, false,
         "7f3a"},
        {"the program on trial itself, its window shown", UpgradeRecord::State::Shown, "", true,
         false, false, "7f3a"},
        {"a program with another trial's mark", UpgradeRecord::State::Trial, "", true, false, true,
         "0b1d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDrive drive;
        const QString folder = drive.ProgramFolder();
        const QString bootstrap =
            folder + QStringLiteral("/VelmoraUpgradeBootstrap/") + kUpgradeName;
        QDir().mkpath(QFileInfo(bootstrap).path());
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), bootstrap));
        UpgradeRecord record;
        record.state = c.state;
        record.handOvers = 1;
        record.blocked = QString::fromUtf8(c.blocked);
        record.trialMark = QStringLiteral("7f3a");
        ASSERT_TRUE(record.Write(folder));
        const QString copy = StagedNameFor(bootstrap);
        if (c.fromItsCopy) ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
        QProcess running;
        if (c.runs) {
            running.start(c.fromItsCopy ? copy : bootstrap, {QStringLiteral("60")});
            ASSERT_TRUE(running.waitForStarted());
        }
        if (c.replacedWhileRunning) {
            ASSERT_TRUE(QFile::remove(bootstrap));
            ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), bootstrap));
        }
        EXPECT_EQ(UpgradeBeingFinished(folder, QString::fromUtf8(c.ownMark)), c.beingFinished);
        running.kill();
        running.waitForFinished();
    }
}

} // namespace
} // namespace velmora
