// Runs the whole program on a temporary drive: in this process the splash
// hands over, the load step and the first refresh run and the exit is
// answered with the window's own Yes; as a started program, a second start
// while another holds the lock.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include "app/velmora_program.h"
#include "ftp/ftp_profiles.h"
#include "jobs/email_alert.h"
#include "platform/core/clock.h"
#include "platform/media/movie_player.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_record.h"
#include "support/duty_cycle.h"
#include "support/ftp_server.h"
#include "support/live_database.h"
#include "support/menu_command.h"
#include "support/program_run.h"
#include "support/scripted_dialogs.h"
#include "support/shipped_database.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"
#include "velmora_run_fixture.h"

namespace velmora::test {
namespace {

TEST_F(VelmoraRunTest, StartsLoadsRefreshesAndExitsThroughYes) {
    Install();
    if (HasFatalFailure()) return;
    WriteOldFile(program + "/Files/eW2Queue/keep.txt"); // an eW2 queue in use stays
    Field(QStringLiteral("!UPDATE GeneralSettings SET Speed = '25', SendCopyPointer = 3"));

    const QString inQueue = program + "/Files/InQueue/";
    const QString conforming = "0001 0 Author 4711 3 7 2026 9 5 7 12 0 3 R 0 0_.wav";
    const QString completed = "0002 0 Author 4711 3 7 2026 9 5 7 12 0 3 R Completed 0_.wav";
    WriteOldFile(inQueue + conforming, "one");
    WriteOldFile(inQueue + completed, "two");
    WriteOldFile(inQueue + "Dictation_Author7_001.wav", "three");
    WriteOldFile(program + "/dwaLeftover.tmp");

    // Once the first refresh has run, the user asks to exit and says Yes.
    const int exitCode = Run(60000, [](VelmoraProgram&, frmMain& window) {
        ChooseMenuCommand(window.mnuExit);
        window.cmdExitYes->click();
    });
    ASSERT_EQ(exitCode, 0) << "Velmora did not end through its exit";

    // The folder tree of the start.
    for (const char* folder : {"/Files/Documents", "/Files/PendingProcessing/dssQueue",
                               "/Files/PendingProcessing/FtpQueue", "/Reports/Available",
                               "/Reports/Completed", "/Snapshots"})
        EXPECT_TRUE(QDir(program + folder).exists()) << folder;
    EXPECT_TRUE(QDir(drive.Root() + "/Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data/4")
                    .exists());

    // The completed dictation went into Completed; the non-conforming name
    // was renamed into the layout; the conforming one stayed as it was.
    EXPECT_EQ(Files(inQueue + "Completed"), QStringList{completed});
    const QStringList available = Files(inQueue);
    EXPECT_TRUE(available.contains(conforming));
    EXPECT_FALSE(available.contains("Dictation_Author7_001.wav"));
    ASSERT_EQ(available.size(), 2) << available.join(" | ").toStdString();
    const QString renamed = available[0] == conforming ? available[1] : available[0];
    EXPECT_TRUE(renamed.contains(" Author7 ")) << renamed.toStdString();
    EXPECT_TRUE(renamed.endsWith("_.wav"));
    EXPECT_EQ(ReadAll(inQueue + renamed), QByteArray("three"));
    EXPECT_FALSE(Exists(program + "/dwaLeftover.tmp"));

    // What the exit saved: the level reset, the Send To placeholder (no
    // intake folders), the first filter, the column widths; no pedal reader
    // was in use.
    EXPECT_EQ(Field("Speed"), "0");
    EXPECT_EQ(Field("SendCopyPointer"), "0");
    EXPECT_EQ(Field("FilterIndex"), "0");
    EXPECT_FALSE(Field("SavedWidthQ").isEmpty());
    EXPECT_FALSE(Exists(program + "/ShutdownTreadwire.txt"));
}

// The real program downloads two dictations from a local FTP server; the
// next Available refresh routes them into the source and lists them.
TEST_F(VelmoraRunTest, DownloadsFromAnFtpFolderAndListsTheDictations) {
    Install();
    if (HasFatalFailure()) return;
    QTemporaryDir serverRoot;
    const QStringList dictations{"0101 0 Author 4711 3 7 2026 9 5 7 12 0 3 R 0 0_.wav",
                                 "0102 0 Author 4711 3 7 2026 9 6 7 12 0 3 R 0 P_.wav"};
    for (const QString& name : dictations)
        WriteOldFile(serverRoot.path() + u'/' + name, "dictation " + name.left(4).toUtf8());
    FtpServer server(serverRoot.path());
    ASSERT_TRUE(server.IsRunning());

    QStringList shown, listed;
    // Once the download is complete and the connection closed, the Available
    // view is shown (its refresh runs the intake sweep), then the user exits.
    const auto watchMessages = [&](VelmoraProgram&, frmMain& window) {
        QObject::connect(window.eMessage, &QLineEdit::textChanged,
                         [&](const QString& text) { shown << text; });
        auto* done = new QTimer(&window);
        QObject::connect(done, &QTimer::timeout, &window, [&, done, w = &window] {
            if (!shown.contains(QStringLiteral(" DOWNLOAD COMPLETE"))) return;
            done->stop();
            ChooseMenuCommand(w->mnuViewQueue);
            QTimer::singleShot(0, w, [&, w] {
                QTreeWidget* list = w->listViewInQueue;
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    listed << list->topLevelItem(i)->text(0);
                ChooseMenuCommand(w->mnuExit);
                w->cmdExitYes->click();
            });
        });
        done->start(50);
    };
    const auto connect = [&](VelmoraProgram& velmora, frmMain& window) {
        ASSERT_TRUE(FtpProfiles(velmora.Context().database).Write(1, OfficeFtpProfile(server)));
        ChooseMenuCommand(window.mnuViewFtp);
        ASSERT_EQ(window.comboFtpServerNames->currentText(), QStringLiteral("Office"));
        window.bConnect->click();
    };
    const int exitCode = Run(90000, connect, watchMessages);
    ASSERT_EQ(exitCode, 0) << shown.join(" | ").toStdString();

    EXPECT_EQ(listed.size(), 2) << listed.join(" | ").toStdString();
    const QString inQueue = program + "/Files/InQueue/";
    for (const QString& name : dictations) {
        EXPECT_EQ(ReadAll(inQueue + name), "dictation " + name.left(4).toUtf8())
            << name.toStdString();
        EXPECT_FALSE(QFile::exists(serverRoot.path() + u'/' + name));
    }
    EXPECT_TRUE(QDir(program + "/Files/PendingProcessing/FtpQueue")
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// A damaged settings database beside an intact backup: the program keeps the
// damaged file, starts on the backup's settings and says so.
TEST_F(VelmoraRunTest, DamagedDatabaseWithIntactBackupStarts) {
    Install();
    if (HasFatalFailure()) return;
    Field(QStringLiteral("!UPDATE GeneralSettings SET Speed = '25'"));
    const QString live = SettingsDatabase::LivePath(program);
    const QString backup = program + "/Backup_Velmora.mdb";
    ASSERT_TRUE(QFile::copy(live, backup));
    const QByteArray backupBefore = ReadAll(backup);
    {
        QFile f(live);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 4096);
        f.seek(4096);
        f.write(QByteArray(f.size() - 4096, '\xA5'));
    }
    const QByteArray damaged = ReadAll(live);

    QString speedAtLoad;
    QList<ScriptedDialogs::Shown> boxes;
    const int exitCode = Run(
        60000,
        [&](VelmoraProgram&, frmMain& window) {
            speedAtLoad = Field(QStringLiteral("Speed"));
            ChooseMenuCommand(window.mnuExit);
            window.cmdExitYes->click();
        },
        {}, &boxes);
    ASSERT_EQ(exitCode, 0) << "Velmora did not end through its exit";

    EXPECT_EQ(speedAtLoad, "25");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Velmora - Settings Restored");
    EXPECT_TRUE(boxes[0].text.contains("was damaged")) << boxes[0].text.toStdString();
    const QStringList kept = QDir(program).entryList({"Damaged_Velmora *.mdb"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(ReadAll(program + "/" + kept[0]), damaged);
    EXPECT_TRUE(boxes[0].text.contains(QDir::toNativeSeparators(program + "/" + kept[0])));
    EXPECT_EQ(ReadAll(backup), backupBefore);
}

// A start on a machine so busy that the program gets a few percent of one
// processor (every thread of it stopped and let go on in turn): the start's
// and the first refresh's questions to the folders of this computer's own
// disk come late, and none is told busy; the program ends through its exit.
TEST_F(VelmoraRunTest, AStartSlowedToAFewPercentOfOneProcessorTellsNoFolderOfTheDiskBusy) {
    Install();
    if (HasFatalFailure()) return;
    WriteOldFile(program + "/Files/InQueue/0001 0 Author 4711 3 7 2026 9 5 7 12 0 3 R 0 0_.wav",
                 "one");
    QList<ScriptedDialogs::Shown> boxes;
    int exitCode = -1;
    {
        // 5 ms of every 100 ms.
        const DutyCycle busy(::getpid(), 5, 100);
        ASSERT_TRUE(busy.Running());
        exitCode = Run(
            280000,
            [](VelmoraProgram&, frmMain& window) {
                ChooseMenuCommand(window.mnuExit);
                window.cmdExitYes->click();
            },
            {}, &boxes);
    }
    EXPECT_EQ(exitCode, 0);
    QStringList busyBoxes;
    for (const auto& box : boxes)
        if (box.title.endsWith(QLatin1String(" - Path Busy"))) busyBoxes << box.text;
    EXPECT_EQ(busyBoxes.join(" | "), "");
}

// A second start, while this process holds the instance lock, leaves its
// marker for the running one and ends without touching the database.
TEST_F(VelmoraRunTest, SecondStartAppendsMarkerAndEnds) {
    LiveDatabase live(program);
    ASSERT_TRUE(live.MakeFile());
    SingleInstance first(program);
    ASSERT_TRUE(first.TryTake());
    const QByteArray before = ReadAll(live.Path());
    QProcess velmora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DRIVE"), drive.Root());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    velmora.setProcessEnvironment(env);
    velmora.start(kProgram, {QStringLiteral("1")});
    ASSERT_TRUE(velmora.waitForFinished(30000)) << velmora.errorString().toStdString();
    EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velmora.exitCode(), 0);
    const QByteArray marker = ReadAll(PopUpMarkerPath(program));
    EXPECT_EQ(marker.count("\r\n"), 1) << marker.constData();
    EXPECT_TRUE(marker.startsWith("\"Velmora "));
    EXPECT_EQ(ReadAll(live.Path()), before);
    EXPECT_FALSE(QFile::exists(program + "/Backup_Velmora.mdb"));
}

// The built program tried under its trial name after an upgrade, started
// with the trial's mark, notes each step of its trial itself: ended after it
// took its folder and before its window (as a program dies at the first call
// of a function its libraries lack), the upgrade is still on trial; left to
// start, its window shows, and only once the window has stayed the settled
// time, the program still running, does it say so.
TEST_F(VelmoraRunTest, AProgramOnTrialNotesItsWindowAndOnlyLaterThatItStays) {
    using State = UpgradeRecord::State;
    const QString mark = QStringLiteral("c0ffee");
    for (const bool endedEarly : {true, false}) {
        SCOPED_TRACE(endedEarly);
        QDir(program).removeRecursively();
        Install();
        const QString trial = program + "/" + TrialProgramName();
        ASSERT_TRUE(QFile::copy(kProgram, trial));
        UpgradeRecord record;
        record.state = State::Trial;
        record.handOvers = 1;
        record.trialMark = mark;
        record.putBack = {{TrialProgramName(), QString()}};
        ASSERT_TRUE(record.Write(program));
        QProcess velmora;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_DRIVE"), drive.Root());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QString::fromLatin1(TrialMarkVariable()), mark);
        velmora.setProcessEnvironment(env);
        QElapsedTimer sinceStart;
        sinceStart.start();
        velmora.start(trial, {QStringLiteral("1")});
        ASSERT_TRUE(velmora.waitForStarted(30000));
        const QByteArray pid = QByteArray::number(velmora.processId());
        QDeadlineTimer deadline(60000);
        const auto state = [&] { return UpgradeRecord::Read(program).state; };
        if (endedEarly) {
            // Holding its folder: its lock names it.
            while (!ReadAll(InstanceLockPath(program)).startsWith(pid) && !deadline.hasExpired())
                QThread::msleep(10);
            ASSERT_TRUE(ReadAll(InstanceLockPath(program)).startsWith(pid));
            velmora.kill();
            velmora.waitForFinished(30000);
            EXPECT_EQ(state(), State::Trial);
            continue;
        }
        while (state() == State::Trial && !deadline.hasExpired() &&
               velmora.state() == QProcess::Running)
            QThread::msleep(20);
        const qint64 firstLook = sinceStart.elapsed();
        const State shown = state();
        // Its window showed after it started: it cannot have stayed the
        // settled time before this look unless the look came that late.
        if (firstLook < kTrialSettledMs) {
            EXPECT_EQ(shown, State::Shown) << velmora.readAll().constData();
        } else {
            EXPECT_TRUE(shown == State::Shown || shown == State::Proven);
        }
        QDeadlineTimer stays(kTrialSettledMs + 60000);
        while (state() != State::Proven && !stays.hasExpired() &&
               velmora.state() == QProcess::Running)
            QThread::msleep(50);
        EXPECT_EQ(state(), State::Proven) << velmora.readAll().constData();
        EXPECT_EQ(velmora.state(), QProcess::Running);
        EXPECT_GE(sinceStart.elapsed(), kTrialSettledMs);
        velmora.kill();
        velmora.waitForFinished(30000);
    }
}

// The program on trial closed by the user through its own exit notes so: its
// upgrade holds once it has ended with success. Its mark is taken out of its
// environment, so that what it starts does not carry it.
TEST_F(VelmoraRunTest, AProgramOnTrialClosedByTheUserNotesItsExit) {
    Install();
    if (HasFatalFailure()) return;
    UpgradeRecord record;
    record.state = UpgradeRecord::State::Trial;
    record.handOvers = 1;
    record.trialMark = QStringLiteral("b0a7");
    record.putBack = {{TrialProgramName(), QString()}};
    ASSERT_TRUE(record.Write(program));
    qputenv(TrialMarkVariable(), "b0a7");

    const int exitCode = Run(60000, [&](VelmoraProgram& velmora, frmMain& window) {
        EXPECT_FALSE(qEnvironmentVariableIsSet(TrialMarkVariable()));
        EXPECT_EQ(velmora.Context().trialMark, QStringLiteral("b0a7"));
        EXPECT_EQ(UpgradeRecord::Read(program).state, UpgradeRecord::State::Shown);
        window.mnuExit->trigger();
        window.cmdExitYes->click();
    });
    qunsetenv(TrialMarkVariable());
    ASSERT_EQ(exitCode, 0) << "Velmora did not end through its exit";
    EXPECT_EQ(UpgradeRecord::Read(program).state, UpgradeRecord::State::Exited);
}

// A dictation's whole road through the running program: the first row of
// the Available list is opened and played, saved part-way, played again
// from there and completed; the disk then holds the completed file, its
// length file, the four status records and the alert.
TEST_F(VelmoraRunTest, TakesTheFirstAvailableDictationThroughPlaySaveAndComplete) {
    Install();
    if (HasFatalFailure()) return;
    // The alert program is installed and the completion alert is on.
    WriteOldFile(AlertProgramPath());
    ASSERT_TRUE(QDir().mkpath(EmailAlertFolder()));
    Field(QStringLiteral("!UPDATE GeneralSettings SET EmailTo = 'office@example.org', "
                         "EmailCompleted = 1, AudioPromptsFlag = 'N', PlayerUser = 'Tess'"));
    const QString inQueue = program + "/Files/InQueue/";
    const QString first = "0001 0 Author 4711 3 7 2026 9 5 7 12 0 3 R7 0 0_.wav";
    const QString second = "0002 0 Author 4711 3 8 2026 9 5 7 12 0 3 R8 0 0_.wav";
    WriteSineWav(inQueue + first, 8000, 20000);
    WriteSineWav(inQueue + second, 8000, 20000);

    QString opened;
    QString savedName;
    QString resumedStatus;
    double resumedMs = -1;
    bool played = false;
    bool replayed = false;
    const int exitCode = Run(120000, [&](VelmoraProgram& velmora, frmMain& window) {
        RunState& s = velmora.Context().runState;
        MoviePlayer* player = velmora.Context().player;
        QTreeWidget* list = window.listViewInQueue;
        const auto openRow = [&](const QString& name) {
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = list->topLevelItem(i);
                if (name.isEmpty() || row->text(11) == name) {
                    emit list->itemClicked(row, 0);
                    break;
                }
            }
            window.cmdPlay->click();
        };
        ASSERT_GE(list->topLevelItemCount(), 1);
        opened = list->topLevelItem(0)->text(11);
        openRow(QString());
        played = s.JobStarted && s.CurrentFileName == opened &&
                 QTest::qWaitFor([&] { return player && player->IsPlaying(); });
        // Stopped seven seconds in, as the position slider shows.
        window.slPosition->setValue(7);
        emit window.cmdSave->clicked();
        savedName = s.CurrentFileName;
        openRow(savedName);
        replayed = s.JobStarted && s.CurrentFileName == savedName &&
                   QTest::qWaitFor([&] { return player->IsPlaying(); });
        resumedStatus = s.DemographicFields.Status;
        resumedMs = player->MediaPositionMs();
        emit window.cmdComplete->clicked();
        ChooseMenuCommand(window.mnuExit);
        window.cmdExitYes->click();
    });
    ASSERT_EQ(exitCode, 0) << "Velmora did not end through its exit";
    EXPECT_TRUE(played);
    EXPECT_TRUE(replayed);
    // The second Play opened the saved dictation with the position Save left.
    EXPECT_EQ(resumedStatus, "7000");
    // and the player went on from there, not from the start.
    EXPECT_GE(resumedMs, 7000.0);
    EXPECT_LT(resumedMs, 20000.0);
    ASSERT_TRUE(opened == first || opened == second) << opened.toStdString();
    const QString head = opened.left(opened.indexOf(" 0 0_"));
    const QString waiting = opened == first ? second : first;
    EXPECT_TRUE(savedName.startsWith(head + " 7000 0_Tess 989 ")) << savedName.toStdString();

    // The completed file and its length file; the other dictation waits.
    const QStringList completed = Files(inQueue + "Completed");
    ASSERT_EQ(completed.size(), 1);
    const QString done = completed[0];
    EXPECT_TRUE(done.startsWith(head + " Completed 0_Tess 989 ")) << done.toStdString();
    EXPECT_EQ(Files(inQueue), QStringList{waiting});
    const QString aux = inQueue + "AuxFileData/" + done.left(done.size() - 4) + ".aux";
    EXPECT_TRUE(ReadAll(aux).startsWith("20")) << ReadAll(aux).constData();
    EXPECT_EQ(Files(inQueue + "AuxFileData").size(), 2);

    // PLAY, SAVE, PLAY and COMPLETED, each naming the file as it then was.
    const QString statusFolder =
        drive.Root() + "/Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data/1/";
    QStringList events;
    for (const QString& f : Files(statusFolder)) {
        const QString text = QString::fromLatin1(ReadAll(statusFolder + f));
        for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts)) {
            for (const char* e : {"PLAY", "SAVE", "COMPLETED"})
                if (line.contains(QStringLiteral("\",\"%1\",\"").arg(e))) events << e;
            if (line.contains("\"COMPLETED\"")) {
                EXPECT_TRUE(line.contains("\"" + done + "\""));
            }
            if (line.contains("\"SAVE\"")) {
                EXPECT_TRUE(line.contains("\"" + savedName + "\""));
            }
        }
    }
    events.sort();
    EXPECT_EQ(events, (QStringList{"COMPLETED", "PLAY", "PLAY", "SAVE"}));
    const QStringList alerts = Files(EmailAlertFolder());
    ASSERT_EQ(alerts.size(), 1);
    const QByteArray alert = ReadAll(EmailAlertFolder() + "/" + alerts[0]);
    EXPECT_TRUE(alert.startsWith(("\"" + done + "\",\"\",\"office@example.org\"").toLatin1()))
        << alert.constData();
    EXPECT_TRUE(alert.contains("\"COMPLETED (Tess) "));
}

} // namespace
} // namespace velmora::test
