// One working day on the installed programs: three dictations arrive (by
// FTP, through the DSS queue, and under a name of their own), the user works
// them with the pedal and the finishing buttons, the records and reports of
// the day are checked as written, the nightly purge runs days later and a
// second start finds every setting as the first left it.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "acceptance_fixture.h"
#include "filters/filter_definitions.h"
#include "ftp/ftp_profiles.h"
#include "ftp/send_to.h"
#include "jobs/email_alert.h"
#include "one_day_expected.h"
#include "platform/media/movie_player.h"
#include "startup/startup_steps.h"
#include "support/ftp_server.h"
#include "support/menu_command.h"
#include "support/wav_fixture.h"
#include "worklists/work_report.h"

namespace velmora::test {
namespace {

const QDateTime kMorning(QDate(2026, 3, 9), QTime(9, 30, 0));
const QDateTime kLater = kMorning.addSecs(600);
const QString kFtpName = QStringLiteral("0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R 0 0_.wav");
const QString kOwnName = QStringLiteral("Dictation_Author7_001.wav");
// What the day's steps make of them.
const QString kImported = QStringLiteral("0000 0 Author1 1 3 9 2026 9 30 1 1 0 1 0 0 0_.wav");
const QString kRenamed = QStringLiteral("0 0 Author7 0 3 9 2026 09 40 01 1 0 0 001 0 0_.wav");
const QString kSaved = QStringLiteral(
    "0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R 7000 0_Tess 989 3 9 2026 9 40 0.wav");
const QString kCompleted = QStringLiteral(
    "0101 0 Ferris 4711 3 9 2026 8 5 7 12 0 3 R Completed 0_Tess 989 3 9 2026 9 40 0.wav");
// Completed on the 12th: kept by the purge on the 13th, gone by the 16th.
const QString kCompletedLater = QStringLiteral(
    "0102 0 Ferris 4711 3 9 2026 8 6 7 12 0 3 R Completed 0_Tess 989 3 12 2026 16 0 0.wav");

class OneDayTest : public AcceptanceFixture {
  protected:
    QString inQueue() const { return program + "/Files/InQueue/"; }
    QString statusFolder() const {
        return drive.Root() + "/Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data/1/";
    }
    QString Aux(const QString& name) const {
        return inQueue() + "AuxFileData/" + name.left(name.size() - 4) + ".aux";
    }
    // The live settings as the first start makes them, set up for the day:
    // the pedal reader, alerts, completed work kept two days, a second
    // filter for one author, an alert program and one Send To destination.
    void PrepareTheDay() {
        ASSERT_TRUE(SettingsDatabase::CreateFromShipped(program));
        Sql("UPDATE GeneralSettings SET UseTreadwire = 1, "
            "PlayerUser = 'Tess', EmailTo = 'office@example.org', EmailCompleted = 1, "
            "EmailSave = 1, EmailSkip = 1, DeleteCompletedFilesPool1 = '2'");
        {
            SettingsDatabase database;
            ASSERT_TRUE(database.Open(SettingsDatabase::LivePath(program)));
            FilterCriteriaFields ferris;
            ferris.criteria.txtInQueueFilterAuthor = QStringLiteral("Ferris");
            ASSERT_EQ(FilterDefinitions(database).Add(QStringLiteral("Ferris only"), ferris),
                      FilterWrite::Done);
        }
        WriteOldFile(AlertProgramPath());
        ASSERT_TRUE(QDir().mkpath(EmailAlertFolder()));
        ASSERT_TRUE(QDir().mkpath(SendToRootFolder() + "/Office"));
    }

    // The FTP dictation downloaded through the view; a recording dropped in
    // the DSS queue and a dictation under its own name in the source; the
    // refresh lists all three, the second filter only the FTP one.
    void Arrivals(VelmoraProgram& velmora, frmMain& w, const FtpServer& server) {
        RunState& s = velmora.Context().runState;
        QObject::connect(w.eMessage, &QLineEdit::textChanged,
                         [this](const QString& text) { messages << text; });
        ASSERT_TRUE(FtpProfiles(velmora.Context().database).Write(1, OfficeFtpProfile(server)));
        ChooseMenuCommand(w.mnuViewFtp);
        ASSERT_EQ(w.comboFtpServerNames->currentText(), QStringLiteral("Office"));
        w.bConnect->click();
        // The queue waits the settle window once.
        ASSERT_TRUE(RunUntil([&] { return messages.contains(" DOWNLOAD COMPLETE"); }, 180000))
            << messages.join(" | ").toStdString();

        // A recording dropped into the DSS queue, and ten minutes later a
        // dictation under a name of its own into the source folder.
        WriteSineWav(program + "/Files/PendingProcessing/dssQueue/Rec.dss", 8000, 12000);
        ChooseMenuCommand(w.mnuViewQueue);
        ASSERT_TRUE(RefreshUntil(s, w, 2));
        clock.SetNow(kLater);
        WriteSineWav(inQueue() + kOwnName, 8000, 9000);
        ASSERT_TRUE(RefreshUntil(s, w, 3));
        allWork = Column(w.listViewInQueue, kFileNameColumn);

        ASSERT_EQ(w.comboFilterChoice->count(), 2);
        w.comboFilterChoice->setCurrentIndex(1);
        emit w.comboFilterChoice->activated(1);
        ASSERT_TRUE(RunUntil([&] { return w.listViewInQueue->topLevelItemCount() == 1; }));
        narrowed = Column(w.listViewInQueue, kFileNameColumn);
        w.comboFilterChoice->setCurrentIndex(0);
        emit w.comboFilterChoice->activated(0);
        ASSERT_TRUE(RunUntil([&] { return w.listViewInQueue->topLevelItemCount() == 3; }));
        w.cmdPrintAvailableCompletedList[0]->click();
    }

    // Refreshes the Available list until it shows the count of rows.
    static bool RefreshUntil(RunState& s, frmMain& w, int rows) {
        return RunUntil([&] {
            if (w.listViewInQueue->topLevelItemCount() < rows && !s.ListRefreshInProgress)
                w.cmdUpdateFileList->click();
            return w.listViewInQueue->topLevelItemCount() == rows;
        });
    }

    // The FTP dictation played by the pedal: play, rewind, fast forward;
    // saved seven seconds in, played again from there, completed.
    void FirstDictation(VelmoraProgram& velmora, frmMain& w) {
        RunState& s = velmora.Context().runState;
        MoviePlayer*& player = velmora.Context().player;
        ASSERT_TRUE(ClickRow(w.listViewInQueue, kFtpName));
        Press("00 02 00");
        ASSERT_TRUE(RunUntil([&] { return s.JobStarted && player && player->IsPlaying(); }));
        ASSERT_TRUE(RunUntil([&] { return player->MediaPositionMs() >= 3000; }));
        Press("00 00 00");
        ASSERT_TRUE(RunUntil([&] { return !player->IsPlaying(); }));
        const double stopped = player->MediaPositionMs();
        Press("00 01 00");
        ASSERT_TRUE(RunUntil([&] { return player->MediaPositionMs() < stopped - 500; }))
            << "rewind from " << stopped;
        Press("00 00 00");
        ASSERT_TRUE(RunUntil([&] { return s.WindDirection.isEmpty(); }));
        const double rewound = player->MediaPositionMs();
        Press("00 04 00");
        ASSERT_TRUE(RunUntil([&] { return player->MediaPositionMs() > rewound + 1000; }))
            << "fast forward from " << rewound;
        Press("00 00 00");
        ASSERT_TRUE(RunUntil([&] { return s.WindDirection.isEmpty(); }));

        // Stopped seven seconds in, as the position slider shows.
        ASSERT_EQ(w.slPosition->maximum(), 20);
        w.slPosition->setValue(7);
        savedAt = w.lblFilePositionHMS->text();
        w.cmdSave->click();
        ASSERT_FALSE(s.JobStarted);
        EXPECT_EQ(s.CurrentFileName, kSaved);
        ASSERT_TRUE(RunUntil([&] { return ClickRow(w.listViewInQueue, kSaved); }));
        Press("00 02 00");
        ASSERT_TRUE(RunUntil([&] { return s.JobStarted && player->IsPlaying(); }));
        resumedAtMs = player->MediaPositionMs();
        Press("00 00 00");
        ASSERT_TRUE(RunUntil([&] { return !player->IsPlaying(); }));
        // Wound on to the end, then completed.
        Press("00 04 00");
        ASSERT_TRUE(RunUntil([&] { return w.lblFilePositionHMS->text() == "00:00:20"; }));
        Press("00 00 00");
        ASSERT_TRUE(RunUntil([&] { return s.WindDirection.isEmpty() && !player->IsPlaying(); }));
        w.cmdComplete->click();
        ASSERT_FALSE(s.JobStarted);
    }

    // The imported recording opened and skipped; the renamed one sent to
    // the Office destination.
    void SecondAndThird(VelmoraProgram& velmora, frmMain& w, ScriptedDialogs& dialogs) {
        RunState& s = velmora.Context().runState;
        ASSERT_TRUE(RunUntil([&] { return ClickRow(w.listViewInQueue, kImported); }));
        w.cmdPlay->click();
        ASSERT_TRUE(RunUntil([&] { return s.JobStarted; }));
        // Wound back to the beginning, then skipped.
        Press("00 01 00");
        ASSERT_TRUE(RunUntil([&] {
            return s.WindDirection.isEmpty() && w.lblFilePositionHMS->text() == "00:00:00";
        }));
        Press("00 00 00");
        RunFor(200);
        w.cmdSkip->click();
        ASSERT_FALSE(s.JobStarted);

        ASSERT_TRUE(RunUntil([&] { return ClickRow(w.listViewInQueue, kRenamed); }));
        ASSERT_EQ(w.comboUploadTo->currentText(), QStringLiteral("Office"));
        dialogs.Answer(DialogAnswer::Yes);
        w.cmdUploadTo[0]->click();
        ASSERT_TRUE(RunUntil([&] { return w.listViewInQueue->topLevelItemCount() == 1; }));

        ChooseMenuCommand(w.mnuViewCompleted);
        ASSERT_TRUE(RunUntil([&] { return w.listViewCompleted->topLevelItemCount() == 1; }));
        w.cmdPrintAvailableCompletedList[1]->click();
        ChooseMenuCommand(w.mnuViewQueue);
    }

    // Four days later at 04:00 the daily purge runs over the source.
    void NightlyPurge(VelmoraProgram& velmora, frmMain& w) {
        RunState& s = velmora.Context().runState;
        WriteOldFile(inQueue() + "Completed/" + kCompletedLater, "later");
        WriteOldFile(Aux(kCompletedLater), "9000");
        WriteOldFile(inQueue() + "Completed/notes.txt", "not a dictation");
        clock.SetNow(QDateTime(QDate(2026, 3, 13), QTime(4, 0, 0)));
        // Its ten-second tick is not what this test is about.
        w.tmrDeleteOldCompleted->setInterval(100);
        ASSERT_TRUE(
            RunUntil([&] { return s.OldCompletedDeletedToday && !s.ListRefreshInProgress; }));
    }

    QStringList messages;
    QStringList allWork;
    QStringList narrowed;
    double resumedAtMs = -1;
    QString savedAt; // the position label at Save
    FakeClock clock{kMorning};
};

TEST_F(OneDayTest, ThreeDictationsFromArrivalToPurgeAndASecondStart) {
    InstallPrograms();
    if (HasFatalFailure()) return;
    PrepareTheDay();
    if (HasFatalFailure()) return;
    QTemporaryDir serverRoot;
    WriteSineWav(serverRoot.path() + u'/' + kFtpName, 8000, 20000);
    FtpServer server(serverRoot.path());
    ASSERT_TRUE(server.IsRunning());

    ScriptedDialogs dialogs;
    RecordingShell shell;
    QStringList completedAfterTheDay;
    const int exitCode = Run(clock, dialogs, shell, [&](VelmoraProgram& velmora, frmMain& w) {
        StartReader(shell);
        if (HasFatalFailure()) return;
        Arrivals(velmora, w, server);
        if (HasFatalFailure()) return;
        FirstDictation(velmora, w);
        if (HasFatalFailure()) return;
        SecondAndThird(velmora, w, dialogs);
        if (HasFatalFailure()) return;
        completedAfterTheDay = Files(inQueue() + "Completed");
        NightlyPurge(velmora, w);
        if (HasFatalFailure()) return;
        ChooseMenuCommand(w.mnuExit);
        w.cmdExitYes->click();
    });
    ASSERT_EQ(exitCode, 0) << messages.join(" | ").toStdString();
    // The exit's shutdown request ends the reader.
    ASSERT_TRUE(reader.state() == QProcess::NotRunning || reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0);

    // Arrival: all three listed under the default filter, one under the
    // second; the player resumed where Save left it.
    QStringList sorted = allWork;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{kRenamed, kImported, kFtpName}));
    EXPECT_EQ(narrowed, QStringList{kFtpName});
    EXPECT_GE(resumedAtMs, 6900);
    EXPECT_LT(resumedAtMs, 15000);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Send To FTP Folder");
    EXPECT_EQ(dialogs.shown()[0].text,
              "Are you sure you want to SEND this dictation to this FTP Folder?\n\n"
              "File: 0\nAuthor: Author7\nSend To: Office");

    // Where the three went; the purge took the completed dictation of the
    // 9th and its length file, and kept the later one and the stray file.
    EXPECT_EQ(completedAfterTheDay, QStringList{kCompleted});
    EXPECT_EQ(Files(inQueue()), QStringList{kImported});
    EXPECT_EQ(Files(SendToRootFolder() + "/Office"), QStringList{kRenamed});
    EXPECT_EQ(Files(inQueue() + "Completed"), (QStringList{kCompletedLater, "notes.txt"}));
    EXPECT_FALSE(Exists(Aux(kCompleted)));
    EXPECT_TRUE(Exists(Aux(kCompletedLater)));
    EXPECT_TRUE(Files(serverRoot.path()).isEmpty());
    EXPECT_TRUE(Files(program + "/Files/PendingProcessing/FtpQueue").isEmpty());
    EXPECT_TRUE(Files(program + "/Files/PendingProcessing/dssQueue").isEmpty());

    // The day's records and reports, as written.
    EXPECT_EQ(Files(statusFolder()),
              (QStringList{"20260309093000 342000 VM.txt", "20260309094000 348000 VM.txt"}));
    EXPECT_EQ(ReadAll(statusFolder() + "20260309093000 342000 VM.txt"), ExpectedDownloadRecords());
    EXPECT_EQ(ReadAll(statusFolder() + "20260309094000 348000 VM.txt"),
              ExpectedLaterRecords(savedAt.toLatin1()));
    QStringList alertNames;
    for (const auto& [name, text] : ExpectedAlerts()) {
        alertNames << name;
        EXPECT_EQ(ReadAll(EmailAlertFolder() + u'/' + name), text) << name.toStdString();
    }
    EXPECT_EQ(Files(EmailAlertFolder()), alertNames);
    const QByteArray created = "Created on 3/9/2026 at " +
                               ReportTimeText(kLater.time(), QLocale::system()).toLatin1() + "\r\n";
    EXPECT_EQ(ReadAll(program + "/Reports/Available/Available.txt"),
              ExpectedAvailableReport(created));
    EXPECT_EQ(ReadAll(program + "/Reports/Completed/Completed.txt"),
              ExpectedCompletedReport(created));
    EXPECT_EQ(shell.openedPaths, (QStringList{program + "/Reports/Available/Available.txt",
                                              program + "/Reports/Completed/Completed.txt"}));

    // A second start, three days on: the first refresh purges the dictation
    // completed on the 12th; every setting the first run left is kept.
    const QStringList settingsBefore = Rows("GeneralSettings");
    const QStringList filtersBefore = Rows("FilterDefinitions");
    for (const char* kept : {"UseTreadwire=1", "PlayerUser=Tess", "DeleteCompletedFilesPool1=2",
                             "EmailTo=office@example.org"})
        EXPECT_TRUE(settingsBefore.contains(kept)) << kept;
    const QMap<QString, QByteArray> configBefore = ConfigFiles();
    clock.SetNow(QDateTime(QDate(2026, 3, 16), QTime(9, 0, 0)));
    ScriptedDialogs secondDialogs;
    RecordingShell secondShell;
    const int secondExit = Run(clock, secondDialogs, secondShell, [](VelmoraProgram&, frmMain& w) {
        ChooseMenuCommand(w.mnuExit);
        w.cmdExitYes->click();
    });
    EXPECT_EQ(secondExit, 0);
    EXPECT_TRUE(secondDialogs.shown().isEmpty());
    EXPECT_EQ(secondShell.started.size(), 1);
    EXPECT_EQ(Files(inQueue() + "Completed"), QStringList{"notes.txt"});
    EXPECT_EQ(Rows("GeneralSettings"), settingsBefore);
    EXPECT_EQ(Rows("FilterDefinitions"), filtersBefore);
    EXPECT_EQ(ConfigFiles(), configBefore);
    EXPECT_FALSE(configBefore.isEmpty());
    EXPECT_FALSE(Exists(Aux(kCompletedLater)));
}

} // namespace
} // namespace velmora::test
