#include "startup/upgrade_check.h"
#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"
#include "support/fake_clock.h"
#include "support/fault_injection.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::ReadAll;

const QString kUpgradeName = ProgramFileName(QStringLiteral("Velmora Upgrade Bootstrap"));
const QString kProgramName = ProgramFileName(QStringLiteral("Velmora"));

// The program on trial notes each step of its trial in turn, and only the
// program started with the trial's mark is heard: a note out of turn, from
// a start without the mark or with another trial's, changes nothing.
TEST(UpgradeRecordTest, OnlyTheProgramOnTrialNotesEachStepInItsTurn) {
    using State = UpgradeRecord::State;
    struct Case {
        State from;
        TrialNote note;
        const char* mark;
        State to; // `from` when nothing is noted
    };
    const Case cases[] = {
        {State::Trial, TrialNote::WindowShown, "a1", State::Shown},
        {State::Shown, TrialNote::WindowStays, "a1", State::Proven},
        {State::Shown, TrialNote::UserExited, "a1", State::Exited},
        {State::Proven, TrialNote::UserExited, "a1", State::Exited},
        // Out of turn.
        {State::Trial, TrialNote::WindowStays, "a1", State::Trial},
        {State::Trial, TrialNote::UserExited, "a1", State::Trial},
        {State::Shown, TrialNote::WindowShown, "a1", State::Shown},
        {State::Undoing, TrialNote::UserExited, "a1", State::Undoing},
        {State::Unfinished, TrialNote::WindowShown, "a1", State::Unfinished},
        // Not the program on trial.
        {State::Trial, TrialNote::WindowShown, "", State::Trial},
        {State::Trial, TrialNote::WindowShown, "b2", State::Trial},
        {State::Shown, TrialNote::WindowStays, "b2", State::Shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " " << int(c.note) << " " << c.mark);
        test::TempDrive drive;
        const QString folder = drive.ProgramFolder();
        UpgradeRecord record;
        record.state = c.from;
        record.trialMark = QStringLiteral("a1");
        record.putBack = {{TrialProgramName(), QString()}};
        ASSERT_TRUE(record.Write(folder));
        EXPECT_EQ(NoteTrial(folder, QString::fromUtf8(c.mark), c.note), c.to != c.from);
        const UpgradeRecord after = UpgradeRecord::Read(folder);
        EXPECT_EQ(after.state, c.to);
        EXPECT_EQ(after.putBack, record.putBack);
        EXPECT_EQ(RunningOnTrial(folder, QString::fromUtf8(c.mark)),
                  QByteArray(c.mark) == "a1" && after.OnTrial());
    }
}

// The program on trial notes the user's exit just as the bootstrap judges
// that it proved itself, on a slow disk (its note is written 300 ms after it
// was read). One party at a time: the verdict meets the record as the note
// left it, and closes it; the note never brings back the record the verdict
// closed, which would tell the upgrade again at the next start and keep any
// later delivery from being installed.
TEST(UpgradeRecordTest, ANoteAndTheVerdictChangeTheRecordOneAtATime) {
    test::TempDrive drive;
    const QString folder = drive.ProgramFolder();
    test::WriteOldFile(folder + QLatin1Char('/') + TrialProgramName(), "new program");
    UpgradeRecord record;
    record.state = UpgradeRecord::State::Proven;
    record.trialMark = QStringLiteral("a1");
    ASSERT_TRUE(record.Write(folder));
    const QString path = UpgradeRecord::PathIn(folder);
    std::atomic<bool> writing{false};
    const std::thread::id main = std::this_thread::get_id();
    test::SetRenameFault([&](const QString&, const QString& to) {
        if (to == path && std::this_thread::get_id() != main) {
            writing = true;
            QThread::msleep(300);
        }
        return 0;
    });
    std::thread note([&] { NoteTrial(folder, QStringLiteral("a1"), TrialNote::UserExited); });
    while (!writing)
        QThread::msleep(1);
    const ProvenInPlace verdict = PutProvenProgramInPlace(folder);
    note.join();
    test::SetRenameFault(nullptr);

    EXPECT_EQ(verdict, ProvenInPlace::Moved);
    EXPECT_EQ(ReadAll(folder + QLatin1Char('/') + kProgramName), "new program");
    EXPECT_FALSE(QFile::exists(path)) << ReadAll(path).toStdString();
    // And once judged, a note changes nothing.
    EXPECT_FALSE(NoteTrial(folder, QStringLiteral("a1"), TrialNote::UserExited));
    EXPECT_FALSE(QFile::exists(path));
}

// The verdict that the program's window stayed waits for a note under way
// and is not given when the note says the user closed it: the bootstrap
// then follows the program to its end.
TEST(UpgradeRecordTest, AVerdictThatTheWindowStaysIsNotGivenOverTheUsersExit) {
    test::TempDrive drive;
    const QString folder = drive.ProgramFolder();
    test::WriteOldFile(folder + QLatin1Char('/') + TrialProgramName(), "new program");
    UpgradeRecord record;
    record.state = UpgradeRecord::State::Exited;
    record.trialMark = QStringLiteral("a1");
    ASSERT_TRUE(record.Write(folder));
    EXPECT_EQ(PutProvenProgramInPlace(folder, true), ProvenInPlace::NotProven);
    EXPECT_EQ(UpgradeRecord::Read(folder).state, UpgradeRecord::State::Exited);
    EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + TrialProgramName()));
    EXPECT_EQ(PutProvenProgramInPlace(folder), ProvenInPlace::Moved);
}

// Only the program started with the trial's mark, in the session of the
// bootstrap that started it, is the program on trial, and only while the
// trial runs; a record that names no session (written before sessions were
// noted) asks the mark alone. A bootstrap in a container whose session
// leader is out of its sight notes session 0: only a program in that same
// unseen session is on trial, never one in a session of its own.
TEST(UpgradeRecordTest, TheProgramOnTrialRunsInTheBootstrapsSession) {
    using State = UpgradeRecord::State;
    const qint64 own = qint64(::getsid(0));
    struct Case {
        State state;
        qint64 session;
        const char* mark;
        bool onTrial;
    };
    const Case cases[] = {
        {State::Trial, own, "e1", true},      {State::Proven, own, "e1", true},
        {State::Trial, -1, "e1", true},       {State::Trial, 0, "e1", own == 0},
        {State::Trial, own + 1, "e1", false}, {State::Trial, own, "e2", false},
        {State::Trial, own, "", false},       {State::Undoing, own, "e1", false},
        {State::None, own, "e1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state) << " " << c.session << " " << c.mark);
        test::TempDrive drive;
        const QString folder = drive.ProgramFolder();
        UpgradeRecord record;
        record.state = c.state;
        record.trialMark = QStringLiteral("e1");
        record.trialSession = c.session;
        ASSERT_TRUE(record.Write(folder));
        EXPECT_EQ(RunningOnTrial(folder, QString::fromUtf8(c.mark)), c.onTrial);
    }
}

// A bootstrap killed part-way leaves its staging behind; the next start
// that goes on (nothing of an upgrade left to put back) removes it. The
// settings as delivered and the note of what they were carried from stay
// while an upgrade is under way: its next run starts from them.
TEST(UpgradeStagingTest, WhatAKilledBootstrapStagedGoesAtTheNextStart) {
    using State = UpgradeRecord::State;
    const QStringList staged = {QStringLiteral(".Velmora.mdb.upgrade"),
                                QStringLiteral(".Velmora.mdb.upgrade-journal"),
                                QStringLiteral(".Velmora.mdb.carried"),
                                QStringLiteral(".Velmora on trial.upgrade"),
                                QStringLiteral("Prompts/.Intro.wav.upgrade"),
                                QStringLiteral("VelmoraUpgradeBootstrap/.") + kUpgradeName +
                                    QStringLiteral(".upgrade")};
    const QStringList kept = {QStringLiteral(".Velmora.mdb.delivered"),
                              QStringLiteral(".Velmora.mdb.migrated"), PlacedSettingsName()};
    for (const State state : {State::None, State::LeftBehind, State::Unfinished}) {
        SCOPED_TRACE(int(state));
        test::TempDrive drive;
        const QString folder = drive.ProgramFolder();
        for (const QString& name : staged + kept)
            test::WriteOldFile(folder + QLatin1Char('/') + name, "staged");
        test::WriteOldFile(folder + QStringLiteral("/Prompts/Intro.wav"), "intro");
        UpgradeRecord record;
        record.state = state;
        record.handOvers = 1;
        record.fingerprint = "abc";
        ASSERT_TRUE(record.Write(folder));
        FakeClock clock;
        test::ScriptedDialogs dialogs;
        EXPECT_TRUE(FinishInterruptedUpgrade(folder, clock.Now(), dialogs));
        EXPECT_TRUE(dialogs.shown().isEmpty());
        for (const QString& name : staged)
            EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
        for (const QString& name : kept)
            EXPECT_EQ(QFile::exists(folder + QLatin1Char('/') + name), state == State::Unfinished)
                << name.toStdString();
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/Prompts/Intro.wav")), "intro");
    }
}

TEST(UpgradeRecordTest, ReadsWhatItWrites) {
    test::TempDrive drive;
    const QString folder = drive.ProgramFolder();
    EXPECT_EQ(UpgradeRecord::Read(folder).state, UpgradeRecord::State::None);
    UpgradeRecord unfinished;
    unfinished.state = UpgradeRecord::State::Unfinished;
    unfinished.handOvers = 2;
    unfinished.replacing = true;
    unfinished.settingsPending = true;
    unfinished.blocked = QStringLiteral("\"Velmora.mdb\" is locked.\nClose it.");
    unfinished.keptProgram = QStringLiteral("Velmora upgraded 03 08 2015 20 14 06_1");
    unfinished.installedBootstraps = true;
    ASSERT_TRUE(unfinished.Write(folder));
    const UpgradeRecord read = UpgradeRecord::Read(folder);
    EXPECT_TRUE(read.installedBootstraps);
    EXPECT_EQ(read.state, UpgradeRecord::State::Unfinished);
    EXPECT_EQ(read.handOvers, 2);
    EXPECT_TRUE(read.replacing);
    EXPECT_TRUE(read.settingsPending);
    EXPECT_EQ(read.blocked, QStringLiteral("\"Velmora.mdb\" is locked. Close it."));
    EXPECT_EQ(read.keptProgram, QStringLiteral("Velmora upgraded 03 08 2015 20 14 06_1"));
    // Where the program was kept is a name in Temp, never a path elsewhere.
    for (const char* name : {"../Velmora", "/usr/bin/velmora", ".."}) {
        unfinished.keptProgram = QString::fromUtf8(name);
        ASSERT_TRUE(unfinished.Write(folder));
        EXPECT_EQ(UpgradeRecord::Read(folder).keptProgram, QString()) << name;
    }

    // Each step of a trial, with its mark and what the run set aside (names
    // as a delivery may give them).
    for (const auto state :
         {UpgradeRecord::State::Trial, UpgradeRecord::State::Shown, UpgradeRecord::State::Proven,
          UpgradeRecord::State::Exited, UpgradeRecord::State::Undoing}) {
        UpgradeRecord trial;
        trial.state = state;
        trial.trialMark = QStringLiteral("5c0ffee");
        trial.trialSession = 4242;
        trial.setAside = {QStringLiteral("notes.txt"), QStringLiteral("two\nlines\tand 100%")};
        trial.setAsideIn = QStringLiteral("Temp/Upgrade leftovers 03 08 2015 20 14 06");
        trial.settingsBack = {
            QStringLiteral("2049:77"), 17, true,
            QStringLiteral("Temp/Upgrade leftovers 03 08 2015 20 14 06/Velmora.mdb"),
            QStringLiteral("Temp/Upgrade leftovers 03 08 2015 20 14 06/Velmora.mdb "
                           "- not carried back.txt")};
        ASSERT_TRUE(trial.Write(folder));
        const UpgradeRecord back = UpgradeRecord::Read(folder);
        EXPECT_EQ(back.state, state);
        EXPECT_EQ(back.trialMark, trial.trialMark);
        EXPECT_EQ(back.trialSession, 4242);
        // A session out of sight is noted as such, not as none.
        trial.trialSession = 0;
        ASSERT_TRUE(trial.Write(folder));
        EXPECT_EQ(UpgradeRecord::Read(folder).trialSession, 0);
        trial.trialSession = -1;
        ASSERT_TRUE(trial.Write(folder));
        EXPECT_EQ(UpgradeRecord::Read(folder).trialSession, -1);
        EXPECT_EQ(back.setAside, trial.setAside);
        EXPECT_EQ(back.setAsideIn, trial.setAsideIn);
        EXPECT_EQ(back.settingsBack, trial.settingsBack);
    }
    // Where entries were set aside, and the settings kept, are inside the
    // program folder.
    UpgradeRecord outside;
    outside.state = UpgradeRecord::State::Undoing;
    outside.setAsideIn = QStringLiteral("../elsewhere");
    outside.settingsBack = {QStringLiteral("1:2"), 0, false, QStringLiteral("/etc/passwd"),
                            QStringLiteral("../list.txt")};
    ASSERT_TRUE(outside.Write(folder));
    EXPECT_EQ(UpgradeRecord::Read(folder).setAsideIn, QString());
    EXPECT_EQ(UpgradeRecord::Read(folder).settingsBack.aside, QString());
    EXPECT_EQ(UpgradeRecord::Read(folder).settingsBack.notCarried, QString());

    UpgradeRecord left;
    left.state = UpgradeRecord::State::LeftBehind;
    left.fingerprint = "abc123";
    ASSERT_TRUE(left.Write(folder));
    EXPECT_EQ(UpgradeRecord::Read(folder).fingerprint, "abc123");
    EXPECT_EQ(UpgradeRecord::Read(folder).state, UpgradeRecord::State::LeftBehind);

    // The fingerprint alone, as earlier versions wrote it.
    test::WriteOldFile(UpgradeRecord::PathIn(folder), "def456\n");
    EXPECT_EQ(UpgradeRecord::Read(folder).state, UpgradeRecord::State::LeftBehind);
    EXPECT_EQ(UpgradeRecord::Read(folder).fingerprint, "def456");

    ASSERT_TRUE(UpgradeRecord{}.Write(folder));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
}

} // namespace
} // namespace velmora
