#include "bootstrap/upgrade/upgrade_bootstrap.h"

#include "../restart/restart_fixture.h"
#include "bootstrap/common/delivery_migration.h"
#include "settings/database_upkeep.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_record.h"
#include "support/fault_injection.h"
#include "support/launching_shell.h"
#include "support/sqlite_committer.h"
#include "support/wal_holder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString kBackup = QStringLiteral("Temp/Velmora upgraded 03 08 2015 20 14 06 .mdb");
const QString kLeftovers = QStringLiteral("Temp/Upgrade leftovers 03 08 2015 20 14 06/");
const QString kSuccess =
    QStringLiteral("Velmora has been upgraded successfully and will restart now.");

// Notes how many programs had been started when each box was shown.
class OrderedDialogs : public test::ScriptedDialogs {
  public:
    explicit OrderedDialogs(const test::RecordingShell& shell) : shell_(shell) {}
    DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                     DialogIcon icon) override {
        startedBefore << int(shell_.started.size());
        return ScriptedDialogs::Ask(title, text, buttons, icon);
    }
    QList<int> startedBefore;

  private:
    const test::RecordingShell& shell_;
};

class UpgradeBootstrapRun : public test::RestartFixture {
  public:
    // For the tables of cases.
    using RestartFixture::Folder;
    using RestartFixture::Put;

  protected:
    UpgradeBootstrapRun() {
        test::MakeSettingsFile(paths.LiveDatabase());
        test::Sql(paths.LiveDatabase(), "UPDATE GeneralSettings SET Volume = '4'");
        Put("Velmora", "program");
    }
    ~UpgradeBootstrapRun() override {
        test::SetRenameFault(nullptr);
        test::SetDeleteFault(nullptr);
    }
    int Run(const QStringList& args, qint64 waitMs = 200) {
        return UpgradeBootstrap(paths, clock, *boxes, shell, waitMs, test::kTrialMs,
                                test::kSettledMs)
            .Run(args);
    }

  public:
    // A migrated delivery: the shipped database with the live settings.
    void Deliver(const QString& name = QStringLiteral("Velmora.mdb")) {
        QDir().mkpath(Folder("Upgrade"));
        test::MakeSettingsFile(Folder("Upgrade/" + name));
        test::Sql(Folder("Upgrade/" + name),
                  "UPDATE GeneralSettings SET Volume = '4', Speed = '7'");
    }

    // The old program in place and its copy kept in Temp, the new one beside
    // it under its trial name.
    void PutProgramsAsTheRestartBootstrapLeavesThem(const QByteArray& old,
                                                    const QByteArray& onTrial,
                                                    const QString& keptName) {
        Put("Temp/" + keptName, old);
        for (const auto& [name, content] :
             {std::pair<QString, QByteArray>{"Velmora", old}, {TrialProgramName(), onTrial}}) {
            Put(name, content);
            QFile::setPermissions(Folder(name),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // The record as the restart bootstrap leaves it: the new program on
    // trial, the settings still to come.
    static UpgradeRecord UnfinishedRecord() {
        UpgradeRecord record;
        record.state = UpgradeRecord::State::Unfinished;
        record.handOvers = 1;
        record.replacing = true;
        record.settingsPending = true;
        record.putBack = {{TrialProgramName(), QString()}};
        return record;
    }
    // Another program (Python's sqlite3) reads the live file while the
    // swap's first try keeps its copy, holds it open for 300 ms and ends;
    // `kept` counts the tries.
    void LookAtTheLiveFileDuringTheFirstTry(QProcess& other, int& kept) {
        other.setProgram(QStringLiteral("/usr/bin/python3"));
        other.setArguments(
            {QStringLiteral("-c"),
             QStringLiteral("import sqlite3, sys, time\n"
                            "c = sqlite3.connect(sys.argv[1])\n"
                            "c.execute('SELECT Volume FROM GeneralSettings').fetchall()\n"
                            "print('ready', flush=True)\n"
                            "time.sleep(0.3)\n"),
             paths.LiveDatabase()});
        test::SetRenameFault([&other, &kept](const QString&, const QString& to) {
            if (to.endsWith(".mdb") && to.contains("/Temp/Velmora upgraded") && ++kept == 1) {
                other.start();
                EXPECT_TRUE(other.waitForReadyRead(30000));
            }
            return 0;
        });
    }

  protected:
    void ExpectRestarted() {
        ASSERT_EQ(shell.started.size(), 1);
        EXPECT_EQ(shell.started[0].program, paths.MainProgram());
        EXPECT_EQ(shell.started[0].args, QStringList{"1"});
        EXPECT_EQ(shell.started[0].workingDir, paths.InstallFolder());
        // The box waits for OK before the restart.
        EXPECT_EQ(boxes->startedBefore, QList<int>{0});
    }
    // Nothing of the swap's own is left in the install folder (but what an
    // undo still to come needs: `needed`).
    void ExpectNoStagedFiles(const QStringList& needed = {}) {
        const QStringList names =
            QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            if (needed.contains(name)) continue;
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
            for (const char* side : {"-journal", "-wal", "-shm"})
                EXPECT_FALSE(name.endsWith(side)) << name.toStdString();
        }
    }

    std::unique_ptr<OrderedDialogs> boxes = std::make_unique<OrderedDialogs>(shell);
};

TEST_F(UpgradeBootstrapRun, WithoutAnArgumentNothingIsTouched) {
    Deliver();
    const auto before = Snapshot();
    for (const QStringList& args : {QStringList{}, QStringList{""}}) {
        EXPECT_EQ(Run(args), 0);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(shell.started.isEmpty());
        EXPECT_TRUE(boxes->shown().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(Folder("Temp")));
    }
}

TEST_F(UpgradeBootstrapRun, AnyArgumentSwapsTheDatabaseAndRestarts) {
    for (const QStringList& args : {QStringList{"1"}, QStringList{"x"}, QStringList{"1", "2"}}) {
        SCOPED_TRACE(args.join('|').toStdString());
        test::TempDrive drive;
        InstallPaths paths(drive.ProgramFolder());
        test::RecordingShell shell;
        OrderedDialogs ordered(shell);
        test::MakeSettingsFile(paths.LiveDatabase());
        test::Sql(paths.LiveDatabase(), "UPDATE GeneralSettings SET Volume = '4'");
        const QByteArray old = test::ReadAll(paths.LiveDatabase());
        QDir().mkpath(paths.UpgradeFolder());
        test::MakeSettingsFile(paths.UpgradeDatabase());
        test::Sql(paths.UpgradeDatabase(), "UPDATE GeneralSettings SET Speed = '7'");
        const QByteArray delivered = test::ReadAll(paths.UpgradeDatabase());

        EXPECT_EQ(
            UpgradeBootstrap(paths, clock, ordered, shell, 200, test::kTrialMs, test::kSettledMs)
                .Run(args),
            0);
        EXPECT_EQ(test::ReadAll(paths.InstallFolder() + "/" + kBackup), old);
        EXPECT_EQ(test::ReadAll(paths.LiveDatabase()), delivered);
        EXPECT_FALSE(QFileInfo::exists(paths.UpgradeFolder()));
        ASSERT_EQ(ordered.shown().size(), 1);
        EXPECT_EQ(ordered.shown()[0].title, "Velmora - Upgraded");
        EXPECT_EQ(ordered.shown()[0].text, kSuccess);
        EXPECT_EQ(ordered.shown()[0].icon, DialogIcon::Information);
        ASSERT_EQ(shell.started.size(), 1);
        EXPECT_EQ(shell.started[0].program, paths.MainProgram());
        EXPECT_EQ(shell.started[0].args, QStringList{"1"});
        EXPECT_EQ(ordered.startedBefore, QList<int>{0});
    }
}

// What the swap refuses: the live database stays as it was, the failure is
// told, and the program restarts on its old settings.
TEST_F(UpgradeBootstrapRun, AMissingOrBadDeliveryLeavesTheLiveDatabase) {
    struct Case {
        const char* what;
        std::function<void(UpgradeBootstrapRun&)> make;
        bool setAside; // the delivery is moved out of Upgrade
    };
    const QList<Case> cases = {
        {"no Upgrade folder", [](UpgradeBootstrapRun&) {}, false},
        {"an empty Upgrade folder",
         [](UpgradeBootstrapRun& t) { QDir().mkpath(t.Folder("Upgrade")); }, false},
        {"not a database", [](UpgradeBootstrapRun& t) { t.Put("Upgrade/Velmora.mdb", "text"); },
         true},
        {"an empty file", [](UpgradeBootstrapRun& t) { t.Put("Upgrade/Velmora.mdb", ""); }, true},
        {"damaged pages",
         [](UpgradeBootstrapRun& t) {
             t.Deliver();
             QFile f(t.Folder("Upgrade/Velmora.mdb"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_GT(f.size(), 8192);
             f.seek(4096);
             f.write(QByteArray(f.size() - 4096, '\xA5'));
         },
         true},
        {"a table missing",
         [](UpgradeBootstrapRun& t) {
             t.Deliver();
             test::Sql(t.Folder("Upgrade/Velmora.mdb"), "DROP TABLE FtpSettings");
         },
         true},
        {"a journal beside it",
         [](UpgradeBootstrapRun& t) {
             t.Deliver();
             t.Put("Upgrade/Velmora.mdb-journal", "unfinished");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Folder("Upgrade")).removeRecursively();
        QDir(Folder("Temp")).removeRecursively();
        shell.started.clear();
        boxes = std::make_unique<OrderedDialogs>(shell);
        c.make(*this);
        const QByteArray live = test::ReadAll(paths.LiveDatabase());
        const QByteArray delivered = test::ReadAll(Folder("Upgrade/Velmora.mdb"));

        EXPECT_EQ(Run({"1"}), 1);
        EXPECT_EQ(test::ReadAll(paths.LiveDatabase()), live);
        ASSERT_EQ(boxes->shown().size(), 1);
        EXPECT_EQ(boxes->shown()[0].title, "Velmora - Upgrade Not Finished");
        EXPECT_EQ(boxes->shown()[0].icon, DialogIcon::Warning);
        EXPECT_TRUE(boxes->shown()[0].text.contains("Velmora restarts with the settings it had."));
        ExpectRestarted();
        ExpectNoStagedFiles();
        EXPECT_FALSE(QFileInfo::exists(Folder(kBackup)));
        if (c.setAside) {
            EXPECT_EQ(Get(kLeftovers + "Velmora.mdb"), delivered);
            EXPECT_FALSE(Has("Upgrade"));
        }
    }
}

TEST_F(UpgradeBootstrapRun, AJournalOfTheLiveDatabaseStopsTheSwap) {
    Deliver();
    Put("Velmora.mdb-journal", "unfinished");
    const auto before = Snapshot();
    EXPECT_EQ(Run({"1"}), 1);
    // The delivery waits for another try.
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_TRUE(boxes->shown()[0].text.contains("unfinished changes"));
    ExpectRestarted();
}

// An empty write-ahead log holds nothing, and its index (-shm) never holds
// changes: left over, they stop no swap, whatever the index's size; while
// another program holds the database open in WAL mode, that program is named
// and nothing is replaced under it.
TEST_F(UpgradeBootstrapRun, AnEmptyWriteAheadLogCountsOnlyWhileAProgramHoldsTheFile) {
    enum class Side { Held, EmptyLog, FullIndex };
    for (const char* file : {"Velmora.mdb", "Upgrade/Velmora.mdb"}) {
        for (const Side side : {Side::EmptyLog, Side::FullIndex, Side::Held}) {
            const bool held = side == Side::Held;
            SCOPED_TRACE(std::string(file) + (held                     ? " held"
                                              : side == Side::EmptyLog ? " empty log left over"
                                                                       : " index left over"));
            test::TempDrive drive;
            InstallPaths paths(drive.ProgramFolder());
            test::RecordingShell shell;
            OrderedDialogs ordered(shell);
            test::MakeSettingsFile(paths.LiveDatabase());
            QDir().mkpath(paths.UpgradeFolder());
            test::MakeSettingsFile(paths.UpgradeDatabase());
            test::Sql(paths.UpgradeDatabase(), "UPDATE GeneralSettings SET Speed = '7'");
            const QString database = paths.InstallFolder() + "/" + file;
            std::unique_ptr<test::WalHolder> holder;
            if (held) {
                holder = std::make_unique<test::WalHolder>(database);
                ASSERT_TRUE(holder->IsHolding());
            } else if (side == Side::EmptyLog) {
                test::WriteOldFile(database + "-wal", QByteArray());
                ASSERT_EQ(QFileInfo(database + "-wal").size(), 0);
            } else {
                // As a program that ended without closing the file leaves it.
                test::WriteOldFile(database + "-shm", QByteArray(32768, '\x11'));
            }
            if (held) ASSERT_EQ(QFileInfo(database + "-wal").size(), 0);
            const QByteArray live = test::ReadAll(paths.LiveDatabase());
            const QByteArray delivered = test::ReadAll(paths.UpgradeDatabase());

            const int code = UpgradeBootstrap(paths, clock, ordered, shell, 200, test::kTrialMs,
                                              test::kSettledMs)
                                 .Run({"1"});

            ASSERT_EQ(ordered.shown().size(), 1);
            if (held) {
                EXPECT_EQ(code, 1);
                EXPECT_EQ(ordered.shown()[0].title, "Velmora - Upgrade Not Finished");
                EXPECT_TRUE(ordered.shown()[0].text.contains(
                    QStringLiteral("(process %1). Close that program").arg(holder->Pid())))
                    << ordered.shown()[0].text.toStdString();
                EXPECT_EQ(test::ReadAll(paths.LiveDatabase()), live);
                EXPECT_EQ(test::ReadAll(paths.UpgradeDatabase()), delivered);
            } else {
                EXPECT_EQ(code, 0);
                EXPECT_EQ(ordered.shown()[0].text, kSuccess);
                EXPECT_EQ(test::ReadAll(paths.LiveDatabase()), delivered);
                EXPECT_EQ(test::ReadAll(paths.InstallFolder() + "/" + kBackup), live);
                EXPECT_FALSE(QFileInfo::exists(paths.UpgradeFolder()));
            }
            ASSERT_EQ(shell.started.size(), 1);
            EXPECT_EQ(shell.started[0].program, paths.MainProgram());
        }
    }
}

// What the record says after a swap that did not come: with nothing
// installed and the delivered copy set aside, the upgrade is over and the old
// program goes on; with nothing installed and the delivery still there, the
// record keeps why, for the next start to offer it again (and to know that
// this run has ended, so that the program it starts does not wait for it);
// once the new program is in place, the record keeps why the settings are
// not, for the next start to say.
TEST_F(UpgradeBootstrapRun, TheRecordTellsTheNextStartWhatBecameOfTheUpgrade) {
    struct Case {
        const char* what;
        bool replacing;
        const char* spoil; // a delivered database file spoiled or a side file left
        QByteArray content;
        const char* blocked; // empty: the record is no longer unfinished
    };
    for (const Case& c :
         {Case{"nothing installed, the delivery set aside", false, "Upgrade/Velmora.mdb", "", ""},
          Case{"nothing installed, the delivery still there", false, "Upgrade/Velmora.mdb-journal",
               "unfinished", "has unfinished changes beside it"},
          Case{"new program beside the old one", true, "Upgrade/Velmora.mdb", "",
               "has no table FtpSettings"}}) {
        SCOPED_TRACE(c.what);
        QDir(Folder("Upgrade")).removeRecursively();
        QDir(Folder("Temp")).removeRecursively();
        shell.started.clear();
        boxes = std::make_unique<OrderedDialogs>(shell);
        Deliver();
        if (c.content.isEmpty())
            test::Sql(Folder(c.spoil), "DROP TABLE FtpSettings"); // refused, set aside
        else
            Put(c.spoil, c.content);
        UpgradeRecord record;
        record.state = UpgradeRecord::State::Unfinished;
        record.handOvers = 1;
        record.replacing = c.replacing;
        record.settingsPending = true;
        ASSERT_TRUE(record.Write(Folder()));

        EXPECT_EQ(Run({"1"}), 1);

        const UpgradeRecord after = UpgradeRecord::Read(Folder());
        ASSERT_EQ(boxes->shown().size(), 1);
        const QString text = boxes->shown()[0].text;
        if (c.replacing) {
            // Without its settings the upgrade cannot go on: put back, told.
            ASSERT_FALSE(Has("Upgrade/Velmora.mdb"));
            EXPECT_NE(after.state, UpgradeRecord::State::Unfinished);
            EXPECT_EQ(boxes->shown()[0].title, "Velmora - Upgrade Undone");
            EXPECT_TRUE(text.contains(c.blocked)) << text.toStdString();
            EXPECT_TRUE(text.contains("Velmora is back as it was")) << text.toStdString();
        } else if (*c.blocked) {
            ASSERT_TRUE(Has("Upgrade/Velmora.mdb"));
            EXPECT_EQ(after.state, UpgradeRecord::State::Unfinished);
            EXPECT_FALSE(after.replacing);
            EXPECT_TRUE(after.blocked.contains(c.blocked)) << after.blocked.toStdString();
            EXPECT_TRUE(text.contains("Velmora restarts now with the program and settings it "
                                      "had, and tries the upgrade again."))
                << text.toStdString();
        } else {
            ASSERT_FALSE(Has("Upgrade/Velmora.mdb"));
            EXPECT_NE(after.state, UpgradeRecord::State::Unfinished);
            EXPECT_TRUE(text.contains("Velmora restarts with the settings it had."))
                << text.toStdString();
            EXPECT_FALSE(text.contains("tries the upgrade again")) << text.toStdString();
        }
    }
}

// The program the restart bootstrap put in place must show that it runs on the
// settings put in place here. One that does not takes them back with it: the
// settings first, so that the old program never meets the new ones; both new
// files are kept in the leftovers and named, and the old program starts on
// its own settings (none, when it had none: it makes them at its start). When
// the settings cannot go back, the program stays too, and the user is told
// what to put back by hand. One that runs keeps both. The programs run for
// real.
TEST_F(UpgradeBootstrapRun, AProgramThatDoesNotRunHereTakesItsSettingsBack) {
    const QByteArray old = test::NotingProgram("old");
    struct Case {
        const char* what;
        bool runs;
        bool hadSettings;
        bool settingsStay = false; // the second rename onto the live file fails
        bool runsOn = false;       // its window stays, and it goes on running
    };
    for (const Case& c :
         {Case{"runs", true, true}, Case{"runs on after its trial", true, true, false, true},
          Case{"ends at once", false, true}, Case{"ends at once, no settings before", false, false},
          Case{"ends at once, the settings cannot go back", false, true, true}}) {
        SCOPED_TRACE(c.what);
        const bool runs = c.runs;
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        if (c.hadSettings) {
            test::MakeSettingsFile(paths.LiveDatabase());
            test::Sql(paths.LiveDatabase(), "UPDATE GeneralSettings SET Volume = '4'");
        }
        const QByteArray live = Get("Velmora.mdb");
        ASSERT_EQ(live.isEmpty(), !c.hadSettings);
        Deliver();
        const QByteArray delivered = Get("Upgrade/Velmora.mdb");
        // As the restart bootstrap leaves it: the new program in place, the
        // old one kept, and where it was kept in the record.
        const QByteArray program = c.runsOn ? test::ProgramStaying("new", test::kSettledMs)
                                   : runs   ? test::NotingProgram("new")
                                            : "#!/bin/sh\nexit 1\n";
        const QString keptName = "Velmora upgraded 03 08 2015 20 14 06";
        PutProgramsAsTheRestartBootstrapLeavesThem(old, program, keptName);
        UpgradeRecord record;
        record.state = UpgradeRecord::State::Unfinished;
        record.handOvers = 1;
        record.replacing = true;
        record.settingsPending = true;
        record.keptProgram = keptName;
        record.putBack = {{TrialProgramName(), QString()}};
        ASSERT_TRUE(record.Write(Folder()));
        test::ScriptedDialogs boxes;
        test::LaunchingShell launcher(drive.Path("output.txt"));
        int renamesOntoLive = 0;
        if (c.settingsStay)
            test::SetRenameFault([&](const QString&, const QString& to) {
                return to == paths.LiveDatabase() && ++renamesOntoLive == 2 ? EIO : 0;
            });

        const int code =
            UpgradeBootstrap(paths, clock, boxes, launcher, 200, test::kTrialMs, test::kSettledMs)
                .Run({"1"});
        test::SetRenameFault(nullptr);

        if (c.settingsStay) {
            // Never the old program on the new settings: the new ones stay,
            // nothing more is started, what to put back is said, and the
            // record says the put-back is under way for the next start.
            EXPECT_EQ(code, 1);
            EXPECT_EQ(Get("Velmora"), old);
            EXPECT_EQ(Get("Velmora.mdb"), delivered);
            EXPECT_EQ(launcher.started.size(), 1);
            EXPECT_EQ(UpgradeRecord::Read(Folder()).state, UpgradeRecord::State::Undoing);
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].title, "Velmora - Upgrade Not Finished");
            const QString text = boxes.shown()[0].text;
            for (const QString& part : {QStringLiteral("It could not be undone"),
                                        QStringLiteral("the copy kept as \"%1\" back as \"%2\"")
                                            .arg(QDir::toNativeSeparators(Folder(kBackup)),
                                                 QDir::toNativeSeparators(paths.LiveDatabase()))})
                EXPECT_TRUE(text.contains(part))
                    << "lacks: " << part.toStdString() << "\nin: " << text.toStdString();
            EXPECT_TRUE(text.contains("Velmora is not started now.")) << text.toStdString();
            // The settings as they were put in place stay for the undo's end.
            ExpectNoStagedFiles({PlacedSettingsName()});
            EXPECT_TRUE(Has(PlacedSettingsName()));
            continue;
        }
        EXPECT_EQ(test::StartedWith(paths.MainProgram(), 30000), "1");
        EXPECT_EQ(Get(kBackup), live);
        EXPECT_EQ(Has(kBackup), c.hadSettings);
        EXPECT_FALSE(Has("Upgrade"));
        EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(Folder())));
        ExpectNoStagedFiles();
        ASSERT_EQ(boxes.shown().size(), 1);
        if (runs) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(Get("Velmora"), program);
            EXPECT_EQ(Get("Velmora.mdb"), delivered);
            if (c.runsOn) {
                // Not restarted, and not told so: it runs on.
                EXPECT_EQ(boxes.shown()[0].text,
                          "Velmora has been upgraded successfully. The upgraded Velmora goes on "
                          "running.");
                EXPECT_EQ(launcher.started.size(), 1);
                continue;
            }
            EXPECT_EQ(boxes.shown()[0].text, kSuccess);
            // Closed by the user within its trial, it restarts after the box.
            EXPECT_EQ(launcher.started.size(), 2);
            continue;
        }
        EXPECT_EQ(code, 1);
        EXPECT_EQ(Get("Velmora"), old);
        EXPECT_FALSE(Has(TrialProgramName()));
        EXPECT_EQ(Get("Velmora.mdb"), live);
        EXPECT_EQ(Has("Velmora.mdb"), c.hadSettings);
        EXPECT_EQ(Get(kLeftovers + "Velmora"), program);
        EXPECT_EQ(Get(kLeftovers + "Velmora.mdb"), delivered);
        EXPECT_EQ(launcher.started.size(), 2);
        EXPECT_EQ(boxes.shown()[0].title, "Velmora - Upgrade Undone");
        const QString text = boxes.shown()[0].text;
        for (const QString& part :
             {QStringLiteral("The upgraded program \"%1\" did not run on this computer")
                  .arg(QDir::toNativeSeparators(paths.MainProgram())),
              QStringLiteral("set aside as \"%1\"")
                  .arg(QDir::toNativeSeparators(Folder(kLeftovers + "Velmora"))),
              QStringLiteral("the settings made for it as \"%1\"")
                  .arg(QDir::toNativeSeparators(Folder(kLeftovers + "Velmora.mdb")))})
            EXPECT_TRUE(text.contains(part))
                << "lacks: " << part.toStdString() << "\nin: " << text.toStdString();
    }
}

TEST_F(UpgradeBootstrapRun, AFailedReplacementKeepsTheLiveDatabase) {
    Deliver();
    const QByteArray live = Get("Velmora.mdb");
    const QByteArray delivered = Get("Upgrade/Velmora.mdb");
    const QString target = paths.LiveDatabase();
    test::SetRenameFault(
        [target](const QString&, const QString& to) { return to == target ? EIO : 0; });
    EXPECT_EQ(Run({"1"}), 1);
    test::SetRenameFault(nullptr);
    EXPECT_EQ(Get("Velmora.mdb"), live);
    EXPECT_EQ(Get("Upgrade/Velmora.mdb"), delivered);
    EXPECT_EQ(Get(kBackup), live);
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].title, "Velmora - Upgrade Not Finished");
    ExpectRestarted();
    ExpectNoStagedFiles();
}

// Another program's change under way as the upgrade begins: its journal
// stands beside the live file while it holds it, and the swap waits for it
// rather than taking it for changes left unfinished.
TEST_F(UpgradeBootstrapRun, AChangeUnderWayAtTheStartIsWaitedFor) {
    Deliver();
    QProcess other;
    other.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sqlite3, sys, time\n"
                                "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                "c.execute('PRAGMA journal_mode=DELETE').fetchall()\n"
                                "c.execute('BEGIN IMMEDIATE')\n"
                                "c.execute('CREATE TABLE Mine (n INTEGER)')\n"
                                "c.execute('INSERT INTO Mine VALUES (1)')\n"
                                "print('writing', flush=True)\n"
                                "time.sleep(0.3)\n"
                                "c.execute('COMMIT')\n"
                                "c.close()\n"
                                "print('committed', flush=True)\n"),
                 paths.LiveDatabase()});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(other.waitForReadyRead(10000));
    ASSERT_EQ(other.readLine().trimmed(), "writing");
    ASSERT_GT(QFileInfo(paths.LiveDatabase() + "-journal").size(), 0);
    EXPECT_EQ(Run({"1"}), 0);
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_TRUE(other.readAll().contains("committed"));
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].text, kSuccess);
}

// Another program committing to the live settings every 30 ms on a
// connection it keeps: its file is not replaced under it, every commit it
// was told was made is there afterwards, none of its later ones is refused,
// and the delivery waits for the next try.
TEST_F(UpgradeBootstrapRun, AProgramCommittingToTheLiveSettingsKeepsThem) {
    Deliver();
    const QByteArray delivered = Get("Upgrade/Velmora.mdb");
    test::SqliteCommitter other(paths.LiveDatabase());
    ASSERT_TRUE(other.IsCommitting());
    ASSERT_TRUE(other.WaitForCommits(3));

    EXPECT_EQ(Run({"1"}), 1);

    ASSERT_TRUE(other.WaitForCommits(3));
    other.Stop();
    EXPECT_TRUE(other.Errors().isEmpty()) << other.Errors().join('\n').toStdString();
    QSet<qint64> kept;
    {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(paths.LiveDatabase());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT n FROM Commits")));
            while (q.next())
                kept << q.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(name);
    }
    for (qint64 n : other.Committed())
        EXPECT_TRUE(kept.contains(n)) << n;
    EXPECT_EQ(test::Sql(paths.LiveDatabase(), "SELECT Volume FROM GeneralSettings").toString(),
              "4");
    EXPECT_EQ(Get("Upgrade/Velmora.mdb"), delivered);
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].title, "Velmora - Upgrade Not Finished");
    // A commit under way shows as its journal.
    const QString text = boxes->shown()[0].text;
    EXPECT_TRUE(text.contains("is open in another program") || text.contains("unfinished changes"))
        << text.toStdString();
    ExpectRestarted();
}

// A program that begins to write while the live file is being kept in Temp
// waits until the delivered settings are in place: the kept file is the one
// that was replaced.
TEST_F(UpgradeBootstrapRun, AWriterWaitsWhileTheLiveFileIsKept) {
    Deliver();
    const QByteArray live = Get("Velmora.mdb");
    const QString database = paths.LiveDatabase();
    QString refused = QStringLiteral("not tried");
    test::SetRenameFault([&](const QString&, const QString& to) {
        if (to.endsWith(".mdb") && to.contains("/Temp/Velmora upgraded")) {
            const QString name = QUuid::createUuid().toString();
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(database);
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
                QSqlQuery q(db);
                refused = db.open() && q.exec("UPDATE GeneralSettings SET Volume = '9'")
                              ? QString()
                              : q.lastError().text();
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        return 0;
    });

    EXPECT_EQ(Run({"1"}), 0);
    test::SetRenameFault(nullptr);

    EXPECT_TRUE(refused.contains("locked")) << refused.toStdString();
    EXPECT_EQ(Get(kBackup), live);
    EXPECT_EQ(test::Sql(paths.LiveDatabase(), "SELECT Speed FROM GeneralSettings").toString(), "7");
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].text, kSuccess);
}

// A program that opens the live file while it is being kept in Temp keeps
// it: the delivered settings wait, and its later commit is not refused.
TEST_F(UpgradeBootstrapRun, AProgramThatOpensTheLiveFileMeanwhileKeepsIt) {
    Deliver();
    const QByteArray delivered = Get("Upgrade/Velmora.mdb");
    const QString name = QUuid::createUuid().toString();
    test::SetRenameFault([&](const QString&, const QString& to) {
        if (to.endsWith(".mdb") && to.contains("/Temp/Velmora upgraded") &&
            !QSqlDatabase::contains(name)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(paths.LiveDatabase());
            QSqlQuery q(db);
            EXPECT_TRUE(db.open() && q.exec("SELECT Volume FROM GeneralSettings"));
        }
        return 0;
    });

    EXPECT_EQ(Run({"1"}), 1);
    test::SetRenameFault(nullptr);

    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("UPDATE GeneralSettings SET Volume = '9'"))
            << q.lastError().text().toStdString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_EQ(test::Sql(paths.LiveDatabase(), "SELECT Volume FROM GeneralSettings").toString(),
              "9");
    EXPECT_EQ(Get("Upgrade/Velmora.mdb"), delivered);
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_TRUE(boxes->shown()[0].text.contains("was opened or changed by another program"))
        << boxes->shown()[0].text.toStdString();
    ExpectRestarted();
}

// The restart bootstrap migrated the live settings into the delivery; another
// program committed to the live file after it read the file. The swap carries
// over what it committed, from the live file as it is when the delivered
// settings go in place: looked at once more under the hold, where nobody
// commits, also after a commit while the swap copies in a new migration. A
// profile removed since gets the delivered values, as in a first migration.
TEST_F(UpgradeBootstrapRun, WhatWasCommittedAfterTheMigrationIsCarriedOver) {
    struct Case {
        const char* what;
        bool copyOfLive;             // the delivery is the copy "2" made of the live file
        int commitAtCopy;            // another commit at the swap's n-th copy of the delivery
        bool profileRemoved;         // the commit after the migration removes profiles
        bool whileMigrating = false; // the first commit comes once the migration read the file
    };
    const Case cases[] = {
        {"a commit before the swap", false, 0, false},
        {"a commit before the swap, a copy of the live file", true, 0, false},
        {"another while a new migration is copied in", false, 2, false},
        {"another while a new migration is copied in, a copy of the live file", true, 2, false},
        {"profiles removed before the swap", false, 0, true},
        {"a commit while the migration writes", false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        shell.started.clear();
        boxes = std::make_unique<OrderedDialogs>(shell);
        const QString live = paths.LiveDatabase();
        test::MakeSettingsFile(live);
        test::Sql(live, "UPDATE ImportAuthors SET AuthorLastName = 'Live' || NumericSorter");
        Put("Velmora", "program");
        if (c.copyOfLive) {
            QDir().mkpath(Folder("Upgrade"));
            ASSERT_TRUE(QFile::copy(live, paths.UpgradeDatabase()));
        } else {
            Deliver();
            test::Sql(paths.UpgradeDatabase(),
                      "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");
            test::Sql(paths.UpgradeDatabase(),
                      "UPDATE ImportAuthors SET AuthorLastName = 'Delivered' || NumericSorter");
        }
        const QString added =
            "INSERT INTO FilterDefinitions (ForcedSort, FilterName) VALUES (?, ?)";
        if (c.whileMigrating)
            test::SetRenameFault([&](const QString&, const QString& to) {
                if (to.endsWith("/.Velmora.mdb.migrating"))
                    test::Sql(live, added, {"5001", "Added after the migration"});
                return 0;
            });
        ASSERT_TRUE(MigrateDelivery(paths, paths.UpgradeDatabase(), c.copyOfLive).ok);
        test::SetRenameFault(nullptr);
        if (!c.whileMigrating) test::Sql(live, added, {"5001", "Added after the migration"});
        if (c.profileRemoved)
            test::Sql(live, "DELETE FROM ImportAuthors WHERE CAST(NumericSorter AS INTEGER) > 3");
        int copies = 0;
        test::SetRenameFault([&](const QString&, const QString& to) {
            if (to.endsWith("/.Velmora.mdb.upgrade") && ++copies == c.commitAtCopy)
                test::Sql(live, added, {"5002", "Added during the swap"});
            return 0;
        });

        EXPECT_EQ(Run({"1"}), 0);
        test::SetRenameFault(nullptr);

        ASSERT_EQ(boxes->shown().size(), 1);
        EXPECT_EQ(boxes->shown()[0].text, kSuccess) << boxes->shown()[0].text.toStdString();
        const QVariantList filters =
            test::SqlColumn(live, "SELECT FilterName FROM FilterDefinitions");
        EXPECT_TRUE(filters.contains("Added after the migration"));
        EXPECT_EQ(filters.contains("Added during the swap"), c.commitAtCopy > 0);
        EXPECT_EQ(test::Sql(live, "SELECT Revision FROM RevisionInfo").toString() ==
                      "Revision: 5.0",
                  !c.copyOfLive);
        const QString fourth = "SELECT AuthorLastName FROM ImportAuthors WHERE NumericSorter = '4'";
        EXPECT_EQ(test::Sql(live, fourth).toString(), c.profileRemoved ? "Delivered4" : "Live4");
        EXPECT_TRUE(DatabaseUpkeep::IsIntact(live));
        EXPECT_FALSE(Has("Upgrade"));
        // What the migration was made from goes with the upgrade.
        ExpectNoStagedFiles();
        ExpectRestarted();
    }
}

// A program in WAL mode commits while the live file is being kept in Temp, and
// is killed before it closes the file: its commit lies only in the log beside
// the file, which nobody has open. The delivered settings do not go in place
// over it (the log would be applied to them), the commit is kept, and the
// delivery waits.
TEST_F(UpgradeBootstrapRun, AWalCommitLeftBesideTheLiveFileStopsTheSwap) {
    Deliver();
    const QString live = paths.LiveDatabase();
    test::Sql(live, "PRAGMA journal_mode=WAL");
    ASSERT_FALSE(QFileInfo::exists(live + "-wal"));
    const QByteArray delivered = Get("Upgrade/Velmora.mdb");
    bool committed = false;
    test::SetRenameFault([&](const QString&, const QString& to) {
        if (!committed && to.endsWith(".mdb") && to.contains("/Temp/Velmora upgraded"))
            committed =
                test::CommitInWalModeAndDie(live, "UPDATE GeneralSettings SET Volume = '9'");
        return 0;
    });

    EXPECT_EQ(Run({"1"}), 1);
    test::SetRenameFault(nullptr);

    ASSERT_TRUE(committed);
    EXPECT_GT(QFileInfo(live + "-wal").size(), 0);
    EXPECT_EQ(test::Sql(live, "SELECT Volume FROM GeneralSettings").toString(), "9");
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(live));
    EXPECT_EQ(Get("Upgrade/Velmora.mdb"), delivered);
    // No copy of the file without its log is kept as its backup.
    EXPECT_FALSE(Has(kBackup));
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].title, "Velmora - Upgrade Not Finished");
    EXPECT_TRUE(
        boxes->shown()[0].text.contains(QStringLiteral("has unfinished changes beside it in \"%1\"")
                                            .arg(QDir::toNativeSeparators(live + "-wal"))))
        << boxes->shown()[0].text.toStdString();
    ExpectRestarted();
}

// A swap stopped by a log left beside the live file removes the copy it had
// kept: the record names no put-back from it (an undo would stop at the
// missing copy, or a later one would put it over newer settings).
TEST_F(UpgradeBootstrapRun, ASwapThatDidNotReplaceLeavesNoPutBackOfItsCopy) {
    Deliver();
    const QString live = paths.LiveDatabase();
    test::Sql(live, "PRAGMA journal_mode=WAL");
    ASSERT_TRUE(UnfinishedRecord().Write(Folder()));
    bool committed = false;
    test::SetRenameFault([&](const QString&, const QString& to) {
        if (!committed && to.endsWith(".mdb") && to.contains("/Temp/Velmora upgraded"))
            committed =
                test::CommitInWalModeAndDie(live, "UPDATE GeneralSettings SET Volume = '9'");
        return 0;
    });

    EXPECT_EQ(Run({"1"}), 1);
    test::SetRenameFault(nullptr);

    ASSERT_TRUE(committed);
    EXPECT_EQ(test::Sql(live, "SELECT Volume FROM GeneralSettings").toString(), "9");
    EXPECT_FALSE(Has(kBackup));
    for (const UpgradeRecord::PutBack& p : UpgradeRecord::Read(Folder()).putBack)
        EXPECT_TRUE(p.kept.isEmpty() || QFileInfo::exists(Folder(p.kept)))
            << p.target.toStdString() << " from " << p.kept.toStdString();
}

// A program that looks at the live file while it is being replaced, and is
// done a moment later, only delays the swap: it is tried again, and the try it
// stopped leaves no second copy of the live file in Temp.
TEST_F(UpgradeBootstrapRun, APassingLookAtTheLiveFileOnlyDelaysTheSwap) {
    Deliver();
    const QByteArray live = Get("Velmora.mdb");
    const QByteArray delivered = Get("Upgrade/Velmora.mdb");
    QProcess other;
    int kept = 0;
    LookAtTheLiveFileDuringTheFirstTry(other, kept);

    EXPECT_EQ(Run({"1"}), 0);
    test::SetRenameFault(nullptr);
    other.waitForFinished(30000);

    EXPECT_GE(kept, 2);
    EXPECT_EQ(Get("Velmora.mdb"), delivered);
    EXPECT_EQ(Get(kBackup), live);
    EXPECT_EQ(QDir(Folder("Temp")).entryList(QDir::Files),
              QStringList{QFileInfo(kBackup).fileName()});
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].text, kSuccess);
    ExpectRestarted();
    ExpectNoStagedFiles();
}

// A try of the swap that another program's look stopped keeps no copy of the
// live file, and the record names none: when the upgraded program then does
// not run, the settings it replaced come back from the copy the last try
// kept, and the upgrade is undone, not left half done.
TEST_F(UpgradeBootstrapRun, AnUndoAfterADelayedSwapPutsBackTheCopyOfTheTryThatReplaced) {
    const QByteArray old = test::NotingProgram("old");
    Deliver();
    const QByteArray live = Get("Velmora.mdb");
    const QByteArray delivered = Get("Upgrade/Velmora.mdb");
    const QString keptName = "Velmora upgraded 03 08 2015 20 14 06";
    PutProgramsAsTheRestartBootstrapLeavesThem(old, "#!/bin/sh\nexit 1\n", keptName);
    UpgradeRecord record = UnfinishedRecord();
    record.keptProgram = keptName;
    ASSERT_TRUE(record.Write(Folder()));
    QProcess other;
    int kept = 0;
    LookAtTheLiveFileDuringTheFirstTry(other, kept);
    test::ScriptedDialogs shown;
    test::LaunchingShell launcher(drive.Path("output.txt"));

    const int code =
        UpgradeBootstrap(paths, clock, shown, launcher, 200, test::kTrialMs, test::kSettledMs)
            .Run({"1"});
    test::SetRenameFault(nullptr);
    other.waitForFinished(30000);

    EXPECT_GE(kept, 2);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(Get("Velmora.mdb"), live);
    EXPECT_EQ(Get("Velmora"), old);
    EXPECT_EQ(Get(kLeftovers + "Velmora.mdb"), delivered);
    ASSERT_EQ(shown.shown().size(), 1);
    EXPECT_EQ(shown.shown()[0].title, "Velmora - Upgrade Undone")
        << shown.shown()[0].text.toStdString();
    EXPECT_EQ(test::StartedWith(paths.MainProgram(), 30000), "1");
    ExpectNoStagedFiles();
}

TEST_F(UpgradeBootstrapRun, ABackupThatCannotBeMadeKeepsTheLiveDatabase) {
    Deliver();
    Put("Temp", "a file where the folder belongs");
    const QByteArray live = Get("Velmora.mdb");
    EXPECT_EQ(Run({"1"}), 1);
    EXPECT_EQ(Get("Velmora.mdb"), live);
    EXPECT_TRUE(Has("Upgrade/Velmora.mdb"));
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].title, "Velmora - Upgrade Not Finished");
    ExpectRestarted();
    ExpectNoStagedFiles();
}

TEST_F(UpgradeBootstrapRun, ADeliveryThatCannotBeRemovedIsReportedAfterTheSwap) {
    Deliver();
    const QByteArray delivered = Get("Upgrade/Velmora.mdb");
    const QString file = paths.UpgradeDatabase();
    test::SetDeleteFault([file](const QString& path) { return path == file ? EACCES : 0; });
    EXPECT_EQ(Run({"1"}), 1);
    test::SetDeleteFault(nullptr);
    EXPECT_EQ(Get("Velmora.mdb"), delivered);
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_TRUE(boxes->shown()[0].text.startsWith("The upgraded settings are in place"));
    ExpectRestarted();
}

TEST_F(UpgradeBootstrapRun, ADatabaseNamedInAnotherCaseIsPutInPlaceUnderTheProgramsName) {
    Deliver("velmora.mdb");
    const QByteArray delivered = Get("Upgrade/velmora.mdb");
    EXPECT_EQ(Run({"1"}), 0);
    EXPECT_EQ(Get("Velmora.mdb"), delivered);
    EXPECT_FALSE(Has("Upgrade"));
    EXPECT_EQ(QDir(Folder()).entryList({"*.mdb"}, QDir::Files), QStringList{"Velmora.mdb"});
}

TEST_F(UpgradeBootstrapRun, OtherFilesKeepTheUpgradeFolder) {
    Deliver();
    Put("Upgrade/Intro.wav", "a prompt that failed to install");
    EXPECT_EQ(Run({"1"}), 0);
    EXPECT_FALSE(Has("Upgrade/Velmora.mdb"));
    EXPECT_EQ(Get("Upgrade/Intro.wav"), "a prompt that failed to install");
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].title, "Velmora - Upgraded");
}

TEST_F(UpgradeBootstrapRun, WhileTheProgramHoldsItsLockNothingIsTouched) {
    Deliver();
    SingleInstance program(paths.InstallFolder());
    ASSERT_TRUE(program.TryTake());
    const auto before = Snapshot();
    EXPECT_EQ(Run({"1"}), 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(shell.started.isEmpty());
    EXPECT_TRUE(boxes->shown().isEmpty());
}

} // namespace
} // namespace velmora
