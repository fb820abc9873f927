// The daily purge of old completed dictations over real folders, on a fake
// clock: when it runs, what it deletes and what it keeps.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <cerrno>

#include "intake/aux_length_file.h"
#include "platform/core/folder_answer.h"
#include "settings/settings_view.h"
#include "support/fault_injection.h"
#include "support/silent_folder.h"
#include "worklist_fixture.h"
#include "worklists/old_completed_purge.h"

namespace velmora::test {
namespace {

const QDate kToday(2026, 3, 20);

// A completed dictation named as completed on the given day; with another
// status, a dictation whose name carries a completion block all the same.
QString CompletedOn(const QDate& day, const QString& fileNumber = QStringLiteral("0012"),
                    const QString& status = QStringLiteral("Completed")) {
    Dictation d;
    d.fileNumber = fileNumber;
    d.status = status;
    QString name = d.Name();
    return name.replace(QStringLiteral("_."), QStringLiteral("_Mary 989 %1 %2 %3 10 0 0.")
                                                  .arg(day.month())
                                                  .arg(day.day())
                                                  .arg(day.year()));
}

class PurgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        live = std::make_unique<LiveDatabase>(drive.ProgramFolder());
        ASSERT_TRUE(live->Open());
        for (int i = 0; i < 4; ++i) {
            sources[i] = drive.Path(QStringLiteral("Source%1/").arg(i + 1));
            QDir().mkpath(sources[i] + "Completed");
        }
        state.SourceFolder1 = sources[0];
        state.SourceFolder2 = sources[1];
        state.SourceFolder3 = sources[2];
        state.SourceFolder4 = sources[3];
        clock.SetNow(QDateTime(kToday, QTime(4, 0, 5)));
        OldCompletedPurgeHooks hooks;
        hooks.disableWorkListControls = [this] { locks << "disable"; };
        hooks.enableWorkListControls = [this] { locks << "enable"; };
        hooks.pause = [this](double seconds) { pauses << seconds; };
        purge = std::make_unique<OldCompletedPurge>(state, live->settings, live->database, clock,
                                                    feedback, timer, hooks);
    }
    void TearDown() override { SetDeleteFault(nullptr); }

    // The stored day count of source n (1 to 4), as the settings dialog
    // saved it.
    void StoreDays(int n, const QString& days) {
        QSqlQuery q(live->database.Connection());
        q.prepare(
            QStringLiteral("UPDATE GeneralSettings SET DeleteCompletedFilesPool%1 = ?").arg(n));
        q.addBindValue(days);
        ASSERT_TRUE(q.exec());
    }
    QString Put(int source, const QString& name) {
        const QString path = sources[source - 1] + "Completed/" + name;
        WriteOldFile(path);
        AuxLengthFile::Write(sources[source - 1], name, 1000);
        MakeOld(AuxLengthFile::PathOf(sources[source - 1], name));
        return path;
    }
    QString AuxOf(int source, const QString& name) const {
        return AuxLengthFile::PathOf(sources[source - 1], name);
    }
    int DailyRuns() const { return int(locks.count("disable")); }

    TempDrive drive;
    std::unique_ptr<LiveDatabase> live;
    QString sources[4];
    RunState state;
    FakeClock clock;
    RecordingFeedback feedback;
    QTimer timer;
    QStringList locks;
    QList<double> pauses;
    std::unique_ptr<OldCompletedPurge> purge;
};

TEST_F(PurgeTest, ArmSwitchesTheTimerOnAndItsTickRunsThePurge) {
    timer.setInterval(1);
    EXPECT_FALSE(timer.isActive());
    purge->Arm();
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return DailyRuns() == 1; }));
}

// A night of ticks every 10 seconds: one run, at the first tick of the
// 04:00 hour; the 05:00 hour clears the day for the next night.
TEST_F(PurgeTest, OneRunPerNight) {
    StoreDays(1, "7");
    const QString old = Put(1, CompletedOn(kToday.addDays(-30)));
    for (QDateTime t(kToday.addDays(-1), QTime(23, 0)); t < QDateTime(kToday, QTime(6, 0));
         t = t.addSecs(10)) {
        clock.SetNow(t);
        purge->tmrDeleteOldCompleted_Timer();
        if (t.time() == QTime(4, 0)) {
            EXPECT_EQ(DailyRuns(), 1);
            EXPECT_FALSE(Exists(old));
        }
    }
    EXPECT_EQ(DailyRuns(), 1);
    EXPECT_EQ(locks, (QStringList{"disable", "enable"}));
    EXPECT_FALSE(state.OldCompletedDeletedToday);
    clock.SetNow(QDateTime(kToday.addDays(1), QTime(4, 0, 3)));
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_EQ(DailyRuns(), 2);
}

TEST_F(PurgeTest, AJobOpenAllHourMeansNoRunThatNight) {
    StoreDays(1, "7");
    const QString old = Put(1, CompletedOn(kToday.addDays(-30)));
    state.JobStarted = true;
    for (QDateTime t(kToday, QTime(4, 0)); t < QDateTime(kToday, QTime(5, 0)); t = t.addSecs(10)) {
        clock.SetNow(t);
        purge->tmrDeleteOldCompleted_Timer();
    }
    state.JobStarted = false;
    clock.SetNow(QDateTime(kToday, QTime(5, 0, 1)));
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_EQ(DailyRuns(), 0);
    EXPECT_TRUE(Exists(old));
}

TEST_F(PurgeTest, AgeAgainstTheDayCount) {
    const struct {
        const char* days;
        int age; // days before today
        bool deleted;
    } cases[] = {
        {"7", 8, false},     {"7", 9, true},   {"1", 2, false},    {"1", 3, true},
        {"0", 400, false},   {"", 400, false}, {"-1", 400, false}, {"x", 400, false},
        {"2.5", 3, false},   {"2.5", 4, true}, {"3.5", 5, false},  {"3.5", 6, true},
        {"999", 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.days) + " days, age " + std::to_string(c.age));
        StoreDays(1, c.days);
        const QString name = CompletedOn(kToday.addDays(-c.age));
        const QString path = Put(1, name);
        state.OldCompletedDeletedToday = false;
        purge->tmrDeleteOldCompleted_Timer();
        EXPECT_EQ(Exists(path), !c.deleted);
        EXPECT_EQ(Exists(AuxOf(1, name)), !c.deleted);
        QFile::remove(path);
    }
}

TEST_F(PurgeTest, KeepDaysOfTable) {
    const struct {
        const char* text;
        int days;
    } cases[] = {{"", 0},   {"0", 0},   {"-1", 0},  {"abc", 0}, {"7", 7},   {" 7", 7},
                 {"7x", 7}, {"2.5", 2}, {"3.5", 4}, {"0.5", 0}, {"1.5", 2}, {"999", 999}};
    for (const auto& c : cases)
        EXPECT_EQ(OldCompletedPurge::KeepDaysOf(QString::fromLatin1(c.text)), c.days) << c.text;
}

// The age comes from the name's numbers, whichever way the dates are shown.
TEST_F(PurgeTest, DayFirstDatesAgeAsMonthFirst) {
    state.DateOrder = QStringLiteral("DDMMYY");
    StoreDays(1, "7");
    clock.SetNow(QDateTime(QDate(2026, 12, 10), QTime(4, 0, 5)));
    // 5 December shows as "05/12/2026", which read month first is 12 May.
    const QString kept = Put(1, CompletedOn(QDate(2026, 12, 5), "0001"));
    const QString gone = Put(1, CompletedOn(QDate(2026, 11, 20), "0002"));
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_TRUE(Exists(kept));
    EXPECT_FALSE(Exists(gone));
}

TEST_F(PurgeTest, EachSourceWithItsOwnCountInOrder) {
    StoreDays(1, "1");
    StoreDays(2, "0");
    StoreDays(3, "10");
    StoreDays(4, "3");
    const QString name = CompletedOn(kToday.addDays(-5));
    QStringList paths;
    for (int n = 1; n <= 4; ++n)
        paths << Put(n, name);
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_FALSE(Exists(paths[0]));
    EXPECT_TRUE(Exists(paths[1]));
    EXPECT_TRUE(Exists(paths[2]));
    EXPECT_FALSE(Exists(paths[3]));
    EXPECT_TRUE(state.OldCompletedDeletedToday);
}

// The counts saved since the settings were loaded are the ones used; the
// live object is not reloaded.
TEST_F(PurgeTest, ReadsTheCountsAsStoredNow) {
    live->settings.DeleteCompletedFilesPool1 = "0";
    live->settings.Speed = "5"; // a level changed in this run, not yet saved
    StoreDays(1, "1");
    const QString path = Put(1, CompletedOn(kToday.addDays(-5)));
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(live->settings.Speed, "5");
    EXPECT_EQ(live->settings.DeleteCompletedFilesPool1, "0");
}

TEST_F(PurgeTest, ReviewOnlyDeletesNothingButLocksAndSetsTheDay) {
    StoreDays(1, "1");
    state.ReviewOnlySetting = true;
    const QString path = Put(1, CompletedOn(kToday.addDays(-30)));
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(locks, (QStringList{"disable", "enable"}));
    EXPECT_TRUE(state.OldCompletedDeletedToday);
    EXPECT_FALSE(state.ListRefreshInProgress);
}

TEST_F(PurgeTest, WhatStaysAndWhatGoes) {
    StoreDays(1, "1");
    const QString old = CompletedOn(kToday.addDays(-30), "0001");
    const QString readOnly = Put(1, CompletedOn(kToday.addDays(-30), "0002"));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    Dictation available; // status "0": no completed dictation
    const QString notCompleted = Put(1, available.Name());
    const QString savedWithBlock = Put(1, CompletedOn(kToday.addDays(-30), "0006", "83000"));
    const QString stray = Put(1, "notes.txt");
    const QString held = Put(1, CompletedOn(kToday.addDays(-30), "0003"));
    const QString failing = Put(1, CompletedOn(kToday.addDays(-30), "0004"));
    const QString last = Put(1, CompletedOn(kToday.addDays(-30), "0005"));
    Put(1, old);
    QFile::remove(AuxOf(1, old)); // a missing length file is no failure
    ChildHold hold(held);
    ASSERT_TRUE(hold.IsHeld());
    SetDeleteFault([&](const QString& p) { return p == failing ? EACCES : 0; });

    purge->tmrDeleteOldCompleted_Timer();

    EXPECT_FALSE(Exists(sources[0] + "Completed/" + old));
    EXPECT_FALSE(Exists(readOnly));
    EXPECT_TRUE(Exists(notCompleted));
    EXPECT_TRUE(Exists(savedWithBlock));
    EXPECT_TRUE(Exists(stray));
    EXPECT_TRUE(Exists(held));
    EXPECT_TRUE(Exists(AuxOf(1, QFileInfo(held).fileName())));
    EXPECT_TRUE(Exists(failing));
    // The run goes on past the held and the failing file.
    EXPECT_FALSE(Exists(last));
    EXPECT_EQ(feedback.labels[IntakeLabel::AutoRefresh1], "Refreshing list...");
    EXPECT_EQ(feedback.labels[IntakeLabel::AutoRefresh2], "please wait");
    EXPECT_EQ(pauses, QList<double>{0.5});
    EXPECT_FALSE(state.ListRefreshInProgress);
}

TEST_F(PurgeTest, CountsItsDeletionsInTheDetailLabel) {
    StoreDays(1, "1");
    for (const char* n : {"0001", "0002", "0003"})
        Put(1, CompletedOn(kToday.addDays(-30), n));
    QStringList details;
    feedback.onTurn = [&] { details << feedback.labels[IntakeLabel::AutoRefresh2]; };
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_EQ(details.last(), "3 files deleted");
    EXPECT_TRUE(details.contains("1 files deleted"));
}

TEST_F(PurgeTest, AnEmptyOrMissingFolderEndsAtOnce) {
    StoreDays(1, "1");
    StoreDays(2, "1");
    QDir(sources[1] + "Completed").removeRecursively();
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_EQ(feedback.labels[IntakeLabel::AutoRefresh1], "Refreshing list...");
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_FALSE(state.ListRefreshInProgress);
}

// A Completed folder that cannot be read, or whose listing fails part way,
// ends its source's call with nothing deleted; the next source still runs.
TEST_F(PurgeTest, AFolderThatCannotBeReadLosesNothing) {
    StoreDays(1, "1");
    StoreDays(2, "1");
    const QString unreadable = sources[0] + "Completed";
    const struct {
        const char* what;
        ListingFault fault;
    } cases[] = {
        {"cannot be opened", FolderCannotBeOpened(unreadable)},
        {"fails part way",
         [unreadable, reads = 0](const QString& folder, ListingStep step) mutable {
             return step == ListingStep::Read && QDir::cleanPath(folder) == unreadable &&
                            ++reads == 4
                        ? EIO
                        : 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList kept;
        for (const char* n : {"0001", "0002", "0003"})
            kept << Put(1, CompletedOn(kToday.addDays(-30), n));
        const QString other = Put(2, CompletedOn(kToday.addDays(-30)));
        ScopedListingFault fault(c.fault);
        purge->PurgeSources();
        for (const QString& path : kept) {
            EXPECT_TRUE(Exists(path)) << path.toStdString();
            EXPECT_TRUE(Exists(AuxOf(1, QFileInfo(path).fileName())));
        }
        EXPECT_FALSE(Exists(other));
        EXPECT_FALSE(state.ListRefreshInProgress);
    }
}

// Completed folders on shares that stopped answering are asked at once,
// within one bound, and passed over untouched; the sources that answer are
// purged as ever, and no later call asks the silent ones again.
TEST_F(PurgeTest, SharesThatDoNotAnswerArePassedOverWithinOneBound) {
    for (int n = 1; n <= 4; ++n)
        StoreDays(n, "1");
    const QString name = CompletedOn(kToday.addDays(-30));
    QStringList paths;
    for (int n = 1; n <= 4; ++n)
        paths << Put(n, name);
    SilentFolder shares({sources[0], sources[2] + "Completed"});
    // The timer ends with the test: it must not reach the shares once gone.
    QObject scope;
    QTimer::singleShot(FolderAnswer::kBoundMs + 5000, &scope, [&] { shares.Answer(); });
    QElapsedTimer took;
    took.start();
    purge->PurgeSources();
    EXPECT_LT(took.elapsed(), FolderAnswer::kBoundMs + 1500);
    EXPECT_TRUE(Exists(paths[0]));
    EXPECT_FALSE(Exists(paths[1]));
    EXPECT_TRUE(Exists(paths[2]));
    EXPECT_FALSE(Exists(paths[3]));
    EXPECT_FALSE(state.ListRefreshInProgress);
    took.restart();
    purge->DeleteOldCompletedFiles(sources[0]);
    purge->DeleteOldCompletedFiles(sources[2]);
    EXPECT_LT(took.elapsed(), 500);
    EXPECT_EQ(shares.Held(), 3); // Source 1, its Completed folder, Source 3's
    EXPECT_EQ(shares.OnInterfaceThread(), 0);
}

TEST_F(PurgeTest, ASourceWithoutAFolderIsLeftAlone) {
    StoreDays(2, "1");
    state.SourceFolder2.clear();
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_TRUE(feedback.labels.isEmpty());
}

TEST_F(PurgeTest, AtMost5000EntriesACall) {
    StoreDays(1, "1");
    const QString completed = sources[0] + "Completed/";
    for (int i = 0; i < 6000; ++i) {
        Dictation d;
        d.fileNumber = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        QString name = CompletedOn(kToday.addDays(-30), d.fileNumber);
        QFile f(completed + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    clock.SetNow(QDateTime(kToday, QTime(4, 0, 5)));
    // Written just now: settled by the time the purge looks.
    for (const QString& name : QDir(completed).entryList(QDir::Files))
        MakeOld(completed + name);
    feedback.labels.clear();
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_EQ(QDir(completed).entryList(QDir::Files).size(), 1000);
    EXPECT_EQ(feedback.labels[IntakeLabel::AutoRefresh2], "5000 files deleted");
    EXPECT_EQ(feedback.labels[IntakeLabel::AutoRefresh1], "Deleting old completed files...");
    EXPECT_FALSE(state.ListRefreshInProgress);
}

// A Cancel ends its own run; the next run starts with the flag cleared.
TEST_F(PurgeTest, PurgingWorksAfterACancel) {
    StoreDays(1, "1");
    const QString first = Put(1, CompletedOn(kToday.addDays(-30), "0001"));
    const QString second = Put(1, CompletedOn(kToday.addDays(-30), "0002"));
    const QString third = Put(1, CompletedOn(kToday.addDays(-30), "0003"));
    // Cancel pressed while the purge lets the interface run after the first
    // file: the purge stops at its next test, after the entry in hand.
    feedback.onTurn = [&] { state.HaltOldCompletedDeletion = true; };
    purge->PurgeSources();
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_TRUE(Exists(third));
    EXPECT_FALSE(state.ListRefreshInProgress);
    EXPECT_EQ(feedback.labels[IntakeLabel::AutoRefresh2], "2 files deleted");
    feedback.onTurn = nullptr;
    purge->tmrDeleteOldCompleted_Timer();
    EXPECT_FALSE(Exists(third));
}

} // namespace
} // namespace velmora::test
