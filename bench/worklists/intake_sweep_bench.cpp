// The new-work announcement's tick over a folder of 10,000 entries, and a
// whole intake sweep (sort, routing, the empty conversion queues,
// relocation, list build) over 10,000 dictations without the fixed pauses,
// beside a bare scan of the same folder (list, stat, read each length
// file).
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <clocale>

#include "intake/conversion.h"
#include "intake/intake_feedback.h"
#include "intake/parsed_status_reader.h"
#include "intake/routing.h"
#include "intake/source_housekeeping.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_work.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/work_filter_criteria.h"
#include "worklists/available_work_list_build.h"
#include "worklists/intake_sweep.h"
#include "worklists/work_waiting_alert.h"

#include "bare_scan.h"
#include "dictation_folder.h"

namespace velmora {
namespace {

// Counts rows in place of showing them. ClearRows sets the count back to zero, so a build that
// clears first leaves its own total alone.
class KeptRows : public AvailableListView {
  public:
    void ClearRows() override { rows = 0; }
    void AddRow(const AvailableRow&) override { ++rows; }
    void EndRows() override {}
    void SortRows(const ListSort&) override {}
    void ShowHeading(const QString&) override {}
    void ResetTimeLabels() override {}
    void ReleaseMediaFile() override {}
    int rows = 0;
};

// One object stands in for the interfaces that routing, conversion and the announcement take. Its
// answers are fixed and its actions do nothing, so StartTimer arms nothing and the benchmark calls
// the tick itself.
class QuietWindow : public RoutingViewState,
                    public ConversionFailureHandler,
                    public AnnouncementWindow {
  public:
    QString ConnectCaption() const override { return QStringLiteral("Connect"); }
    QString FtpFolderName() const override { return {}; }
    QString WorkFilterName() const override { return QStringLiteral("All Work"); }
    void StopSweepTimers() override {}
    void RequestImmediateExit() override {}
    bool OtherViewShown() const override { return false; }
    bool SettingsDialogVisible() const override { return false; }
    bool Minimised() const override { return false; }
    void RestoreNormal() override {}
    void ShowSourceBusy() override {}
    void SetTopmost(bool) override {}
    void StopTimer() override {}
    void StartTimer(int) override {}
};

// The database is declared after its folder and so is destroyed first, while the folder holding
// its file still exists.
struct SettingsCopy {
    QTemporaryDir dir;
    SettingsDatabase database;
};
std::unique_ptr<SettingsCopy> settingsCopy;

// The first call copies the shipped database into a temporary folder and opens the copy; later
// calls return that same open database, also across repeated runs of a benchmark function.
SettingsDatabase& Database() {
    if (!settingsCopy) {
        settingsCopy = std::make_unique<SettingsCopy>();
        const QString live = settingsCopy->dir.path() + QStringLiteral("/Velmora.mdb");
        QFile::copy(QStringLiteral(VELMORA_BINARY_DIR "/assets/Shipped/Velmora.mdb"), live);
        settingsCopy->database.Open(live);
    }
    return settingsCopy->database;
}

void BM_AnnouncementTick(benchmark::State& state) {
    const Folder& folder = FolderOf(int(state.range(0)));
    RunState run;
    run.ActiveSourceFolder = folder.source;
    GeneralSettings settings;
    settings.WorkWaitingAlertMode = QStringLiteral("A");
    settings.NewDictationAlertInterval = QStringLiteral("5");
    SilentDialogs dialogs;
    QuietWindow window;
    AnnouncementHooks hooks;
    hooks.stopPlayback = [] {};
    hooks.playPrompt = [](const QString&) {};
    hooks.pause = [](double) {};
    hooks.pressRefreshList = [] {};
    WorkWaitingAlert alert(run, settings, dialogs, window, hooks);
    for (auto _ : state) {
        // No growth: the count only.
        run.LastAvailableCount = int(folder.names.size());
        alert.tmrWorkWaitingAlert_Timer();
        if (run.AvailableCount != folder.names.size())
            state.SkipWithError("the tick did not count every file");
    }
    // Comes after the loop, when the iteration count is complete. The counter is an inverted rate:
    // 20 ms of processor time per tick over 10,000 files gives 2 us per file.
    Report(state, folder);
}

// Each pass sweeps the same folder, so it has to leave every dictation in place for the next; the
// row count checked after each sweep would show a loss.
void BM_WholeSweep(benchmark::State& state) {
    const Folder& folder = FolderOf(int(state.range(0)));
    QTemporaryDir queues;
    RunState run;
    run.ActiveSourceFolder = folder.source;
    run.FtpQueueFolder = queues.path() + QStringLiteral("/FtpQueue/");
    run.Ds2QueueFolder = queues.path() + QStringLiteral("/dS2Queue/");
    run.Eu2QueueFolder = queues.path() + QStringLiteral("/eU2Queue/");
    run.Ew2QueueFolder = queues.path() + QStringLiteral("/eW2Queue/");
    for (const QString* q :
         {&run.FtpQueueFolder, &run.Ds2QueueFolder, &run.Eu2QueueFolder, &run.Ew2QueueFolder})
        QDir().mkpath(*q);
    GeneralSettings settings;
    settings.AutoImportMode = QStringLiteral("Y");
    settings.Ds2QueuePath = run.Ds2QueueFolder;
    settings.Eu2QueuePath = run.Eu2QueueFolder;
    settings.Ew2QueuePath = run.Ew2QueueFolder;
    WorkFilterCriteria filter;
    SilentDialogs dialogs;
    NullIntakeFeedback feedback;
    SystemClock clock;
    LeapingClock relocationClock;
    QuietWindow window;
    KeptRows view;
    AvailableBuildSteps buildSteps;
    // Only the relocation gets the leaping clock; the list build reads the system clock. The
    // build's own listing and folder work are passed on by address.
    buildSteps.relocateCompletedFiles = [&](const QString& source, FolderListing& listing,
                                            const FolderWork& work) {
        SourceHousekeeping(run, feedback, relocationClock, ParsedStatusReader(run, relocationClock))
            .RelocateCompletedFiles(source, &listing, &work);
    };
    for (auto _ : state) {
        QueueRouting routing(run, dialogs, feedback, window);
        RecorderConversion conversion(run, ConversionSettings::From(settings), dialogs, feedback,
                                      window);
        conversion.SetPause([] {});
        IntakeSweepSteps steps;
        // The sort may return no listing. If it returns one, the names are moved out and handed on
        // for release instead of being destroyed in this step.
        steps.sortInQueueFiles = [&] {
            if (std::optional<FolderListing> sorted = routing.SortInQueueFiles())
                ReleaseOffInterfaceThread(std::move(sorted->names));
        };
        steps.routeFtpQueueFiles = [&] { routing.RouteFtpQueueFiles(); };
        steps.autoImportDssQueue = [] {};
        steps.convertDs2QueueFiles = [&] { conversion.ConvertDs2QueueFiles(); };
        steps.importEu2Files = [&] { conversion.ImportEu2Files(); };
        steps.importEw2Files = [&] { conversion.ImportEw2Files(); };
        steps.refreshAvailableWorkList = [&] {
            AvailableWorkListBuild(run, filter, Database(), dialogs, feedback, view, clock,
                                   buildSteps)
                .RefreshAvailableWorkList();
        };
        steps.pause = [](double) {};
        // The sweep takes the steps by move, so they are set up again on every pass.
        IntakeSweep(run, feedback, std::move(steps)).Run(false);
        if (view.rows != folder.names.size())
            state.SkipWithError("the sweep did not list every dictation");
    }
    Report(state, folder);
}

// All three take the same count, so FolderOf builds one folder of 10,000 files for them. Another
// count would give a benchmark a folder of its own, no longer the one the bare scan measured.
BENCHMARK(BM_BareScan)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnnouncementTick)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSweep)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    QTemporaryDir config;
    // Set before the application object exists, so that later lookups through this variable land
    // in the temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication app(argc, argv);
    // On Unix the application object adopts the environment's locale, so the numeric part is put
    // back after it; a decimal comma would change how C functions read and print numbers.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the database while the application object still exists; static destruction would come
    // after it is gone.
    velmora::settingsCopy.reset();
    return 0;
}
