// The main window's load step: its order, the settings it reads and
// mends, the pedal input, and the first refresh after it returns.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "app/main_window_load.h"
#include "config/ui/pages/general_options_group.h"
#include "config/ui/pages/general_settings_page.h"
#include "load_exit_fixture.h"
#include "platform/core/folder_answer.h"
#include "platform/core/paths.h"
#include "settings/settings_view.h"
#include "support/fault_injection.h"
#include "support/machine_delay.h"
#include "support/silent_folder.h"
#include "worklists/ui/available_refresh.h"
#include "worklists/ui/work_list_events.h"

namespace velmora::test {
namespace {

class LoadStepTest : public LoadExitFixture {
  protected:
    void SetUp() override {
        LoadExitFixture::SetUp();
        if (HasFatalFailure()) return;
        // Notes what the load step relies on at the moments the filter
        // combos are set.
        services->availableRefresh.reset();
        WorkListEventHooks hooks;
        hooks.selectFilterRecall = [this](int index) {
            suppressedAtClick << state().SuppressComboClick;
            dialogLoadedAtClick << services->configuration->IsLoaded();
            services->configuration->SelectFilterRecall(index);
        };
        hooks.getSelectedJob = [] {};
        hooks.previewCompletedFile = [] {};
        services->listEvents =
            std::make_unique<WorkListEvents>(state(), settings(), *window, hooks);
        services->availableRefresh = std::make_unique<AvailableRefresh>(
            state(), settings(), context->database, dialogs, *window, *services->busyState,
            *services->availableList, *services->listEvents, services->AvailableRefreshHooksFor());
    }
    // A load again meets the window's timers as the program's start does:
    // one an earlier load started would fire inside this load's waits.
    void RunLoad() {
        if (!load) {
            idleBeforeLoad.clear();
            for (QTimer* t : window->findChildren<QTimer*>())
                if (!t->isActive()) idleBeforeLoad << t;
        }
        for (const QPointer<QTimer>& t : idleBeforeLoad)
            if (t) t->stop();
        load = std::make_unique<MainWindowLoad>(*context, *window, *services);
        load->frmMain_Load();
    }
    // Runs a statement on the live database past the program's objects.
    void Exec(const QString& sql) {
        QSqlQuery q(context->database.Connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QStringList FilterPlaces() {
        QStringList places;
        QSqlQuery q(context->database.Connection());
        EXPECT_TRUE(q.exec("SELECT ForcedSort FROM FilterDefinitions ORDER BY FilterName"));
        while (q.next())
            places << q.value(0).toString();
        return places;
    }
    void TearDown() override {
        SetListingFault(nullptr);
        load.reset();
        LoadExitFixture::TearDown();
    }
    std::unique_ptr<MainWindowLoad> load;
    QList<QPointer<QTimer>> idleBeforeLoad;
    QList<bool> suppressedAtClick;
    QList<bool> dialogLoadedAtClick;
};

TEST_F(LoadStepTest, CombosAreSilentAndTheFirstRefreshComesAfterTheLoad) {
    settings().FtpFileTypePointer = 2;
    ASSERT_TRUE(settings().WriteFtpFileTypePointer(context->database));
    RunLoad();
    // The filter combos were set with the dialog loaded and clicks held back.
    ASSERT_FALSE(suppressedAtClick.isEmpty());
    EXPECT_FALSE(suppressedAtClick.contains(false));
    EXPECT_FALSE(dialogLoadedAtClick.contains(false));
    EXPECT_FALSE(state().SuppressComboClick);
    // Selecting the first FTP file type stored nothing.
    EXPECT_EQ(StoredField(QStringLiteral("FtpFileTypePointer")), QStringLiteral("2"));
    EXPECT_EQ(state().FtpFileTypeIndex, 2);
    EXPECT_EQ(window->comboFtpFileTypesToList->count(), 3);

    // No list build yet: its heading is still empty.
    EXPECT_TRUE(window->lblInQueue->text().isEmpty());
    EXPECT_TRUE(window->tmrGetAllJobs->isActive());
    EXPECT_FALSE(window->mnuFile->isEnabled());
    EXPECT_EQ(pauses, QList<double>{1}); // the one pause, before the folders
    ASSERT_TRUE(QTest::qWaitFor([&] { return pauses.contains(0.5); }, 5000));
    EXPECT_TRUE(window->lblInQueue->text().startsWith("AVAILABLE:"));
    EXPECT_FALSE(window->tmrGetAllJobs->isActive());
    EXPECT_TRUE(window->mnuFile->isEnabled());
    EXPECT_TRUE(window->mnuDocuments->isEnabled());
}

// The sort and the relocations of the load: completed dictations lying in
// Source 1 before the start go to its Completed folder, an ".m4a" one under
// the name the sort gives it; the rest stay where the sort leaves them.
TEST_F(LoadStepTest, CompletedDictationsOfSourceOneAreRelocatedAfterTheSort) {
    const QString source = programFolder + QStringLiteral("/Files/InQueue/");
    const auto name = [](int number, const char* status, const char* extension) {
        return QStringLiteral("000%1 0 Author 4711 3 7 2026 9 5 7 12 0 3 R %2 0_.%3")
            .arg(number)
            .arg(QLatin1String(status), QLatin1String(extension));
    };
    for (const QString& placed : {name(1, "Completed", "wav"), name(2, "0", "wav"),
                                  name(3, "Completed", "m4a"), QStringLiteral("letter.doc")})
        WriteOldFile(source + placed);
    // Sources 3 and 4 name the same folder as shipped, and their relocations
    // would finish what the first left.
    settings().InQueuePathPool2 = QStringLiteral("C:\\Kelmor\\Source3");
    settings().InQueuePathPool3 = QStringLiteral("C:\\Kelmor\\Source4");
    RunLoad();
    ASSERT_EQ(state().SourceFolder1, source);
    ASSERT_NE(state().SourceFolder3, source);
    ASSERT_NE(state().SourceFolder4, source);
    EXPECT_EQ(QDir(source).entryList(QDir::Files), QStringList{name(2, "0", "wav")});
    EXPECT_EQ(QDir(source + "Completed").entryList(QDir::Files),
              (QStringList{name(1, "Completed", "wav"), name(3, "Completed", "m4v")}));
    EXPECT_TRUE(QFileInfo::exists(programFolder + "/Files/Documents/InQueue/letter.doc"));
}

// The clean-up of the temps a killed move left reads none of its folders
// before the window shows (the sources' Completed and AuxFileData folders
// are not opened at all), then runs a bounded step at a time once events
// run: stale temps go, one changed within the hour or held by another
// process stays.
TEST_F(LoadStepTest, StaleMoveTempsGoOnceTheWindowIsUp) {
    clock.SetNow(QDateTime::currentDateTime());
    const QString inQueue = programFolder + "/Files/InQueue/";
    const QString pool = drive.Root() + "/Kelmor/Mirotan/Dictation Files/";
    const QStringList stale{
        inQueue + ".a.wav.vtmp-Ab12Cd", inQueue + "Completed/.b.wav.vtmp-Ab12Cd",
        inQueue + "AuxFileData/.b.aux.vtmp-Ab12Cd", pool + "Completed/.b.wav.vtmp-Ab12Cd"};
    const QString fresh = inQueue + ".c.wav.vtmp-Cd34Ef";
    const QString held = pool + "Completed/.d.wav.vtmp-Ef56Gh";
    for (const QString& temp : stale + QStringList{fresh, held}) {
        WriteOldFile(temp);
        MakeOld(temp, temp == fresh ? 60 : 2 * 3600);
    }
    ChildHold hold(held);
    ASSERT_TRUE(hold.IsHeld());
    // Sources 3 and 4 of their own, not Source 1 again as shipped.
    settings().InQueuePathPool2 = QStringLiteral("C:\\Kelmor\\Source3");
    settings().InQueuePathPool3 = QStringLiteral("C:\\Kelmor\\Source4");
    // Folders are read on threads of their own too.
    std::mutex openedMutex;
    QMap<QString, int> opened;
    SetListingFault([&](const QString& folder, ListingStep step) {
        if (step != ListingStep::Open) return 0;
        const std::lock_guard lock(openedMutex);
        ++opened[Paths::WithSlash(QDir::cleanPath(folder))];
        return 0;
    });
    RunLoad();
    std::unique_lock lock(openedMutex);
    for (const QString& temp : stale + QStringList{fresh, held})
        EXPECT_TRUE(Exists(temp)) << temp.toStdString();
    const QStringList sources{state().SourceFolder1, state().SourceFolder2, state().SourceFolder3,
                              state().SourceFolder4};
    ASSERT_EQ(sources.count(inQueue), 1);
    for (const QString& source : sources) {
        EXPECT_EQ(opened.value(source + "Completed/"), 0) << source.toStdString();
        EXPECT_EQ(opened.value(source + "AuxFileData/"), 0) << source.toStdString();
    }
    lock.unlock();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return std::none_of(stale.begin(), stale.end(), Exists); }, 10000));
    SetListingFault(nullptr);
    EXPECT_TRUE(Exists(fresh));
    EXPECT_TRUE(Exists(held));
}

// A step of that clean-up held by its folder (a share that stopped in the
// middle of it) holds neither the window nor its timers: the interface goes
// on while the step waits. Once the load step has gone (the window closed),
// the program's end waits for that step alone, which then ends whole.
TEST_F(LoadStepTest, AStaleTempStepHeldByItsFolderHoldsNeitherTheWindowNorTheEndBeyondIt) {
    clock.SetNow(QDateTime::currentDateTime());
    const QString completed = programFolder + "/Files/InQueue/Completed";
    const QString temp = completed + "/.b.wav.vtmp-Ab12Cd";
    WriteOldFile(temp);
    MakeOld(temp, 2 * 3600);
    // Shared with the step's thread, which may outlive the test.
    struct Held {
        std::mutex mutex;
        std::condition_variable cv;
        QString folder;
        bool held = false, going = false, ended = false;
    };
    auto held = std::make_shared<Held>();
    held->folder = QDir::cleanPath(completed);
    SetListingFault([held](const QString& folder, ListingStep step) {
        if (step != ListingStep::Open || QDir::cleanPath(folder) != held->folder ||
            QThread::currentThread() == QCoreApplication::instance()->thread())
            return 0;
        std::unique_lock<std::mutex> lock(held->mutex);
        held->held = true;
        held->cv.notify_all();
        // Only keeps a step that holds the window from holding the test.
        held->cv.wait_for(lock, std::chrono::seconds(30), [&] { return held->going; });
        held->ended = true;
        return 0;
    });
    const auto locked = [&held](const std::function<bool()>& read) {
        const std::lock_guard<std::mutex> guard(held->mutex);
        return read();
    };
    RunLoad();
    window->tmrGetAllJobs->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return locked([&] { return held->held; }); }, 20000));
    // The interface runs its own turns while the step is held.
    bool ticked = false;
    QTimer::singleShot(0, window.get(), [&ticked] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    EXPECT_FALSE(locked([&] { return held->ended; })) << "the window waited for the step";
    load.reset();
    EXPECT_EQ(FolderAnswer::WorkLeft(), QStringList{held->folder});
    {
        const std::lock_guard<std::mutex> guard(held->mutex);
        held->going = true;
        held->cv.notify_all();
    }
    FolderAnswer::AwaitWorkLeft();
    EXPECT_TRUE(FolderAnswer::WorkLeft().isEmpty());
    EXPECT_FALSE(Exists(temp));
}

// A start whose Source 1 lies on a share that stopped answering shows the
// main window within the bound: the sources are asked at once while the
// interface runs, the sort tells the silent one busy, and nothing of the
// load touches it; the clean-up after the window is up passes over it and
// reads the other folders.
TEST_F(LoadStepTest, AStartWithASourceThatDoesNotAnswerShowsTheWindow) {
    clock.SetNow(QDateTime::currentDateTime());
    settings().InQueuePath = QStringLiteral("C:\\Kelmor\\Share\\Dictation");
    const QString share = drive.Root() + "/Kelmor/Share/Dictation/";
    WriteOldFile(share + "0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav");
    const QString staleTemp = programFolder + "/Files/InQueue/.a.wav.vtmp-Ab12Cd";
    WriteOldFile(staleTemp);
    MakeOld(staleTemp, 2 * 3600);
    // The eW2 queue of the same share, which nothing before the clean-up
    // asks.
    settings().Ew2QueuePath = QStringLiteral("C:\\Kelmor\\Share\\eW2");
    const QString queue = drive.Root() + "/Kelmor/Share/eW2/";
    QDir().mkpath(queue);
    auto silent = std::make_shared<SilentFolder>(QStringList{share, queue});
    QTimer::singleShot(FolderAnswer::kBoundMs + 8000, [weak = std::weak_ptr<SilentFolder>(silent)] {
        if (const auto alive = weak.lock()) alive->Answer();
    });
    const InterfaceTicks heartbeat;
    MachineDelay machine;
    QElapsedTimer took;
    took.start();
    RunLoad();
    window->show();
    const qint64 tookMs = took.elapsed();
    const qint64 delayMs = machine.StopMs();
    // What the start made the window wait, the machine's own delay aside.
    EXPECT_LT(tookMs - delayMs, FolderAnswer::kBoundMs + 1500)
        << tookMs << " ms, " << delayMs << " ms of them the machine's";
    EXPECT_GT(heartbeat.ticks, 10);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(state().SourceFolder1, share);
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.shown().first().title, "Velmora - Path Busy");
    window->tmrGetAllJobs->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Exists(staleTemp); }, 10000));
    // The clean-up's thread asks the queue after the program's folder: the
    // sources' question and the queue's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent->Held() == 2; }, 10000)) << silent->Held();
    EXPECT_EQ(silent->OnInterfaceThread(), 0);
}

TEST_F(LoadStepTest, FtpAttachFailureIsShownAndTheRestRuns) {
    for (const int result : {0, -1}) {
        ftp->attachResult = result;
        ftp->calls.clear();
        RunLoad();
        EXPECT_EQ(ftp->calls, QStringList{QStringLiteral("fceAttach(1)")});
        EXPECT_EQ(state().FtpAttached, result == 0);
        EXPECT_EQ(window->eMessage->text(),
                  result == 0 ? QString() : QStringLiteral(" CANNOT ATTACH: to FTP Client Module"));
        EXPECT_TRUE(window->tmrGetAllJobs->isActive());
        window->eMessage->clear();
    }
}

// The load clears what an earlier run's conversion failure left: a marked
// recording whose backup is whole goes from the queue with its marker, and a
// DSS recording whose WAV came out empty is moved aside.
TEST_F(LoadStepTest, ConversionLeftoversOfTheLastRunAreClearedAtLoad) {
    const QString pending = programFolder + QStringLiteral("/Files/PendingProcessing/");
    WriteOldFile(pending + "dS2Queue/ConvErr/Memo.dS2", "\"Do Not Delete This File!\"\r\n");
    WriteOldFile(pending + "dS2Queue/Memo.dS2", "ds2");
    WriteOldFile(pending + "dS2Queue/ConvErrBackupFiles/Memo.dS2", "ds2");
    WriteOldFile(pending + "dssQueue/Rec.dss", "dss");
    WriteOldFile(pending + "dssQueue/Rec.wav", QByteArray());
    RunLoad();
    EXPECT_FALSE(QFileInfo::exists(pending + "dS2Queue/ConvErr"));
    EXPECT_FALSE(QFileInfo::exists(pending + "dS2Queue/Memo.dS2"));
    EXPECT_TRUE(QFileInfo::exists(pending + "dS2Queue/ConvErrBackupFiles/Memo.dS2"));
    EXPECT_FALSE(QFileInfo::exists(pending + "dssQueue/Rec.dss"));
    EXPECT_TRUE(QFileInfo::exists(programFolder + "/Files/InQueue/UnplayableDSS/Rec.dss"));
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Velmora - Unconverted DSS File"));
}

TEST_F(LoadStepTest, EditionMarkerPresentOrAbsent) {
    RunLoad();
    EXPECT_FALSE(state().FerrovantEdition);
    EXPECT_TRUE(window->lblFerrovantUserName->isHidden());

    WriteOldFile(programFolder + QStringLiteral("/Ferrovant062210.txt"), QByteArray());
    RunLoad();
    EXPECT_TRUE(state().FerrovantEdition);
    EXPECT_FALSE(window->lblFerrovantUserName->isHidden());
    EXPECT_EQ(window->lblFerrovantUserName->text(), QStringLiteral("User: tester"));
}

TEST_F(LoadStepTest, PlayerLevelsOutsideTheirRangesAreReset) {
    struct Case {
        const char *speed, *volume, *balance;
        const char *speedAfter, *volumeAfter, *balanceAfter;
        int speedSlider, volumeSlider, balanceSlider;
    };
    const Case cases[] = {
        {"25", "11", "-10001", "0", "10", "0", 0, 10, 0},
        {"-20", "0", "10000", "-20", "0", "10000", -20, 0, 10000},
        {"fast", "x", "?", "fast", "x", "?", 0, 0, 0},
    };
    for (const Case& c : cases) {
        settings().Speed = c.speed;
        settings().Volume = c.volume;
        settings().Balance = c.balance;
        RunLoad();
        EXPECT_EQ(settings().Speed, c.speedAfter);
        EXPECT_EQ(settings().Volume, c.volumeAfter);
        EXPECT_EQ(settings().Balance, c.balanceAfter);
        EXPECT_EQ(window->Slider1->value(), c.speedSlider) << c.speed;
        EXPECT_EQ(window->sldVol->value(), c.volumeSlider) << c.volume;
        EXPECT_EQ(window->sliderBalance->value(), c.balanceSlider) << c.balance;
    }
}

TEST_F(LoadStepTest, EmptyPreviewAndWindAreFilled) {
    settings().AutoPreview = QString();
    settings().WindIncrement = QString();
    RunLoad();
    EXPECT_EQ(settings().AutoPreview, QStringLiteral("5"));
    EXPECT_EQ(settings().WindIncrement, QStringLiteral("3"));
    settings().AutoPreview = QStringLiteral("0");
    RunLoad();
    EXPECT_EQ(settings().AutoPreview, QStringLiteral("0"));
}

TEST_F(LoadStepTest, StoredFilterIndexBeyondTheFiltersSelectsTheFirstAndFiltersAreRenumbered) {
    Exec("UPDATE FilterDefinitions SET ForcedSort = '1005'");
    Exec("INSERT INTO FilterDefinitions (ForcedSort, FilterName) VALUES ('1001', 'A first')");
    Exec("INSERT INTO FilterDefinitions (ForcedSort, FilterName) VALUES ('1009', 'Z last')");
    settings().FilterIndex = 7;
    RunLoad();
    QComboBox* recall = services->configuration->comboFilterRecall;
    EXPECT_EQ(recall->count(), 3);
    EXPECT_EQ(recall->currentIndex(), 0);
    EXPECT_EQ(window->comboFilterChoice->currentIndex(), 0);
    EXPECT_EQ(window->comboFilterChoiceCompleted->currentIndex(), 0);
    EXPECT_EQ(settings().FilterChoice, QStringLiteral("A first"));    // the bound box
    EXPECT_EQ(FilterPlaces(), (QStringList{"1001", "1002", "1003"})); // A first, All Work, Z last
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(LoadStepTest, PedalReaderChosenAtTheSplashIsStartedAndTheWatcherLeftAlone) {
    settings().UseTreadwire = false;
    state().PedalReaderChosenAtStart = true;
    RunLoad();
    EXPECT_TRUE(settings().UseTreadwire);
    EXPECT_TRUE(dialogs.shown().isEmpty()); // the click after the dialog's load is swallowed
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, programFolder + QStringLiteral("/Treadwire"));
    EXPECT_TRUE(state().UsePedalReader);
    EXPECT_TRUE(window->TmrHIDRead->isActive());
    EXPECT_TRUE(pedalsense->calls.isEmpty());
}

TEST_F(LoadStepTest, UsbWatcherIsTriedFrom255Down) {
    struct Case {
        QList<int> succeedFor;
        int calls;
        bool polling;
        int monitor;
    };
    const Case cases[] = {{{250}, 6, true, 7250}, {{}, 15, false, 0}, {{255, 241}, 1, true, 7255}};
    for (const Case& c : cases) {
        pedalsense->calls.clear();
        pedalsense->succeedFor = c.succeedFor;
        window->TmrHIDRead->stop();
        RunLoad();
        ASSERT_EQ(pedalsense->calls.size(), c.calls);
        for (int i = 0; i < c.calls; ++i)
            EXPECT_EQ(pedalsense->calls[i], 255 - i);
        EXPECT_EQ(window->TmrHIDRead->isActive(), c.polling);
        EXPECT_EQ(window->MyMonitor, c.monitor);
        EXPECT_FALSE(state().UsePedalReader);
        EXPECT_TRUE(shell.started.isEmpty());
    }
    // The setting off and the splash button not pressed: the user's next
    // click on the box tells when the change takes effect.
    EXPECT_FALSE(state().ConfigurationLoaded);
    dialogs.SetNoticesNeedNoAnswer(true);
    services->configuration->SetUseTreadwire(true);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Foot Pedal Driver"));
}

TEST_F(LoadStepTest, SerialPedalPortOpensOnlyForTheSerialTypeAndAFailureIsTold) {
    settings().USBorSerialFootPedal = QStringLiteral("U");
    settings().SerialFootPedalComPort = QStringLiteral("x");
    RunLoad();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(settings().SerialFootPedalComPort, QStringLiteral("x"));

    // Port 0 never opens: the poll stays off, the lamps grey.
    for (Pedal p : {Pedal::Left, Pedal::Centre, Pedal::Right})
        services->configuration->SetPedalLamp(p, true);
    window->tmrSerialFootPedal->start();
    settings().USBorSerialFootPedal = QStringLiteral("S");
    dialogs.SetNoticesNeedNoAnswer(true);
    services->configuration->txtSerialFootPedalComPort_Change();
    EXPECT_EQ(settings().SerialFootPedalComPort, QStringLiteral("0"));
    EXPECT_FALSE(window->tmrSerialFootPedal->isActive());
    const GeneralSettingsPage& page = *services->configuration->general;
    for (const QFrame* lamp : {page.ShapeLeftPedal, page.ShapeCenterPedal, page.ShapeRightPedal})
        EXPECT_EQ(lamp->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, state().ProductTitle + QStringLiteral(" - Serial Port"));
    EXPECT_EQ(dialogs.shown()[0].text,
              QStringLiteral("Serial port 0 is unavailable for the serial foot pedal."));
}

TEST_F(LoadStepTest, WriteExeBecomesNotepadAndTheReportFormatFollowsTheText) {
    struct Case {
        const char* text;
        const char* after;
        const char* extension;
    };
    const Case cases[] = {{"write.exe", "Notepad.exe", ".txt"},
                          {"notepad.exe", "notepad.exe", ""},
                          {"Word", "Word", ".doc"},
                          {"Word Perfect", "Word Perfect", ".wpd"}};
    for (const Case& c : cases) {
        state().ReportFileExtension.clear();
        settings().WordProcessorPath = c.text;
        RunLoad();
        EXPECT_EQ(settings().WordProcessorPath, c.after);
        EXPECT_EQ(state().ReportFileExtension, c.extension) << c.text;
    }
    EXPECT_EQ(StoredField(QStringLiteral("WordProcessorPath")), QStringLiteral("Notepad.exe"));
    EXPECT_TRUE(services->configuration->options->optReportAsWpd->isChecked());
    EXPECT_FALSE(services->configuration->options->optReportAsTxt->isChecked());
}

// The word processor's write goes through the main window's view, so the
// level resets of the same start reach the database with it.
TEST_F(LoadStepTest, LevelResetsAreStoredWithTheWordProcessorWrite) {
    Exec("UPDATE GeneralSettings SET Speed = '25', Volume = '11', Balance = '-10001', "
         "WordProcessorPath = 'WRITE.EXE'");
    ASSERT_TRUE(settings().Load(context->database));
    RunLoad();
    EXPECT_EQ(StoredField(QStringLiteral("Speed")), QStringLiteral("0"));
    EXPECT_EQ(StoredField(QStringLiteral("Volume")), QStringLiteral("10"));
    EXPECT_EQ(StoredField(QStringLiteral("Balance")), QStringLiteral("0"));
    EXPECT_EQ(StoredField(QStringLiteral("WordProcessorPath")), QStringLiteral("Notepad.exe"));
}

TEST_F(LoadStepTest, LeftoverDwaFilesGoOnlyWhenPlainFilesOfTheProgramFolder) {
    const QString outside = drive.Path(QStringLiteral("elsewhere.txt"));
    WriteOldFile(outside);
    for (const char* name : {"dwa1", "DWAx.tmp", "xdwa"})
        WriteOldFile(programFolder + u'/' + QLatin1String(name));
    WriteOldFile(programFolder + QStringLiteral("/dwaFolder/inside"));
    ASSERT_TRUE(QFile::link(outside, programFolder + QStringLiteral("/dwaLink")));
    RunLoad();
    EXPECT_FALSE(Exists(programFolder + QStringLiteral("/dwa1")));
    EXPECT_FALSE(Exists(programFolder + QStringLiteral("/DWAx.tmp")));
    EXPECT_TRUE(Exists(programFolder + QStringLiteral("/xdwa")));
    EXPECT_TRUE(Exists(programFolder + QStringLiteral("/dwaFolder/inside")));
    EXPECT_TRUE(QFileInfo(programFolder + QStringLiteral("/dwaLink")).isSymLink());
    EXPECT_TRUE(Exists(outside));
}

TEST_F(LoadStepTest, WelcomePromptBecomesIntroUnlessIntroIsThere) {
    const QString prompts = programFolder + QStringLiteral("/Prompts/");
    WriteOldFile(prompts + "Welcome.wav", "welcome");
    RunLoad();
    EXPECT_FALSE(Exists(prompts + "Welcome.wav"));
    EXPECT_EQ(ReadAll(prompts + "Intro.wav"), QByteArray("welcome"));

    WriteOldFile(prompts + "Welcome.wav", "second");
    RunLoad();
    EXPECT_EQ(ReadAll(prompts + "Welcome.wav"), QByteArray("second"));
    EXPECT_EQ(ReadAll(prompts + "Intro.wav"), QByteArray("welcome"));
}

TEST_F(LoadStepTest, ReviewOnlyModeHidesItsMenusAndSendTo) {
    settings().ReviewOnlyMode = true;
    RunLoad();
    for (QAction* m : {window->mnuViewCompleted, window->mnuDocuments, window->mnuViewFtp,
                       window->mnuImportWork, window->mnuStreamWork})
        EXPECT_FALSE(m->isVisible()) << m->objectName().toStdString();
    EXPECT_TRUE(window->mnuViewQueue->isVisible());
    EXPECT_TRUE(window->cmdUploadTo[0]->isHidden());
    EXPECT_FALSE(window->cmdUploadTo[1]->isHidden());
    EXPECT_TRUE(state().ReviewOnlyPlayback);
    EXPECT_TRUE(state().ReviewOnlySetting);
}

TEST_F(LoadStepTest, StoredModesApplyTheirMenusViewsAndBoxesAtTheStart) {
    settings().ShowDownloadAndDocumentMenuOnly = true;
    settings().ShowDownloadMenuAtStartupFlag = false;
    settings().UseWindowsUserForTranName = true;
    RunLoad();
    const GeneralSettingsPage& page = *services->configuration->general;
    for (QAction* m : {window->mnuViewQueue, window->mnuViewCompleted, window->mnuImportWork,
                       window->mnuStreamWork})
        EXPECT_FALSE(m->isVisible()) << m->objectName().toStdString();
    EXPECT_TRUE(window->mnuDocuments->isVisible());
    EXPECT_TRUE(window->mnuViewFtp->isVisible());
    EXPECT_FALSE(window->frameFtp->isHidden());
    EXPECT_TRUE(page.chkGeneralSettings[10]->isChecked());
    EXPECT_FALSE(page.chkGeneralSettings[8]->isEnabled());
    EXPECT_FALSE(services->configuration->options->txtUserName->isEnabled());
}

TEST_F(LoadStepTest, BothStoredModesHideTheMenusOfEither) {
    settings().ShowDownloadAndDocumentMenuOnly = true;
    settings().ReviewOnlyMode = true;
    settings().BypassFileInUseTest = false;
    RunLoad();
    for (QAction* m : {window->mnuViewQueue, window->mnuViewCompleted, window->mnuViewFtp,
                       window->mnuImportWork, window->mnuStreamWork, window->mnuDocuments})
        EXPECT_FALSE(m->isVisible()) << m->objectName().toStdString();
    EXPECT_TRUE(window->cmdUploadTo[0]->isHidden());
    EXPECT_TRUE(services->configuration->general->chkGeneralSettings[7]->isChecked());
    EXPECT_EQ(state().FileInUseTestMode, QStringLiteral("Bypass"));
}

TEST_F(LoadStepTest, AnnouncementBaselineAndTimerWhateverTheMode) {
    settings().NewDictationAlertInterval = QStringLiteral("60");
    settings().WorkWaitingAlertMode = QStringLiteral("0");
    state().SourceFolder1.clear();
    const QString inQueue = programFolder + QStringLiteral("/Files/InQueue/");
    WriteOldFile(inQueue + "one.wav");
    WriteOldFile(inQueue + "two.wav");
    RunLoad();
    EXPECT_EQ(window->tmrWorkWaitingAlert->interval(), 60000);
    EXPECT_TRUE(window->tmrWorkWaitingAlert->isActive());
    EXPECT_EQ(state().ActiveSourceFolder, inQueue);
    EXPECT_EQ(state().AvailableCount, 2);
    EXPECT_EQ(state().LastAvailableCount, state().AvailableCount);
}

TEST_F(LoadStepTest, AnnouncementIntervalStaysWithinOneToSixtySeconds) {
    const struct {
        const char* stored;
        int interval;
    } cases[] = {{"", 1000}, {"0", 1000}, {"abc", 1000}, {"7", 7000}, {"99", 60000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        settings().NewDictationAlertInterval = QString::fromLatin1(c.stored);
        RunLoad();
        EXPECT_EQ(window->tmrWorkWaitingAlert->interval(), c.interval);
        window->tmrWorkWaitingAlert->stop();
    }
}

} // namespace
} // namespace velmora::test
