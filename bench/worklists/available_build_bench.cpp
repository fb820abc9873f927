// The Available list build over a folder of conforming dictations, beside a
// bare scan of the same folder (list, stat, read each length file). The
// build's fixed pauses are left out; everything else runs as in the program.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <clocale>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include "bench/support/bench_support.h"
#include "bench/support/heartbeat.h"
#include "bench/support/other_writers.h"
#include "intake/aux_length_file.h"
#include "intake/intake_feedback.h"
#include "intake/parsed_status_reader.h"
#include "intake/source_housekeeping.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_work.h"
#include "platform/core/open_writers.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/work_filter_criteria.h"
#include "shell/caption_label.h"
#include "shell/form_builder.h"
#include "shell/status_panel_bar.h"
#include "worklists/available_work_list_build.h"
#include "worklists/ui/available_work_list.h"

#include "tests/support/dropped_capabilities.h"

#include "bare_scan.h"
#include "dictation_folder.h"

namespace velmora {
namespace {

// The rows kept as the list would keep them.
class KeptRows : public AvailableListView {
  public:
    void ClearRows() override { rows.clear(); }
    void AddRow(const AvailableRow& row) override { rows.push_back(row); }
    void EndRows() override {}
    void SortRows(const ListSort&) override {}
    void ShowHeading(const QString& text) override { heading = text; }
    void ResetTimeLabels() override {}
    void ReleaseMediaFile() override {}
    std::vector<AvailableRow> rows;
    QString heading;
};

enum Mode { LengthsPresent = 0, TenPercentMeasured = 1, OmitFileLengths = 2 };

// The settings database the cross-reference names come from, closed
// before the application goes.
struct SettingsCopy {
    QTemporaryDir dir;
    SettingsDatabase database;
};
std::unique_ptr<SettingsCopy> settingsCopy;

SettingsDatabase& Database() {
    if (!settingsCopy) {
        settingsCopy = std::make_unique<SettingsCopy>();
        const QString live = settingsCopy->dir.path() + QStringLiteral("/Velmora.mdb");
        QFile::copy(QStringLiteral(VELMORA_BINARY_DIR "/assets/Shipped/Velmora.mdb"), live);
        settingsCopy->database.Open(live);
    }
    return settingsCopy->database;
}

// Lets the interface run between files, as the program's feedback does,
// where a case measures the interface's pauses (the other cases keep the
// figures of earlier rounds comparable).
class RunningFeedback : public NullIntakeFeedback {
  public:
    void ProcessEvents() override {
        if (letEventsRun) QCoreApplication::processEvents();
    }
    bool letEventsRun = false;
};

struct BuildParts {
    RunState state;
    WorkFilterCriteria filter;
    SilentDialogs dialogs;
    RunningFeedback feedback;
    SystemClock clock;
    LeapingClock relocationClock;
    AvailableBuildSteps steps;

    BuildParts(const Folder& folder, Mode mode, bool relocation = true) {
        state.ActiveSourceFolder = folder.source;
        state.OmitFileLengths = mode == OmitFileLengths;
        if (relocation)
            steps.relocateCompletedFiles = [this](const QString& source, FolderListing& listing,
                                                  const FolderWork& work) {
                SourceHousekeeping(state, feedback, relocationClock,
                                   ParsedStatusReader(state, relocationClock))
                    .RelocateCompletedFiles(source, &listing, &work);
            };
    }
};

// Takes the length files of every tenth dictation away, so that the build
// measures those and writes them again.
void DropTenthLengths(const Folder& folder) {
    for (int i = 0; i < folder.names.size(); i += 10)
        QFile::remove(AuxLengthFile::PathOf(folder.source, folder.names[i]));
}

void BM_Build(benchmark::State& state) {
    const Folder& folder = FolderOf(int(state.range(0)));
    const Mode mode = Mode(state.range(1));
    BuildParts parts(folder, mode, state.range(2) != 0);
    KeptRows view;
    for (auto _ : state) {
        if (mode == TenPercentMeasured) {
            state.PauseTiming();
            DropTenthLengths(folder);
            state.ResumeTiming();
        }
        AvailableWorkListBuild build(parts.state, parts.filter, Database(), parts.dialogs,
                                     parts.feedback, view, parts.clock, parts.steps);
        if (build.RefreshAvailableWorkList() != AvailableBuildEnd::Normal ||
            int(view.rows.size()) != folder.names.size())
            state.SkipWithError("the build did not list every dictation");
    }
    Report(state, folder);
}

// The main window's list widget and its labels (not shown, as during a
// refresh), with the list that builds into them.
struct ListWindow {
    explicit ListWindow(BuildParts& parts) {
        list.setColumnCount(AvailableColumnCount);
        AvailableListHooks hooks;
        hooks.steps = parts.steps;
        available = std::make_unique<AvailableWorkList>(
            parts.state, parts.filter, Database(), parts.dialogs, parts.feedback, parts.clock,
            AvailableListControls{&list, &heading, &length, &position, &statusBar}, hooks);
    }
    QTreeWidget list;
    QLabel heading, length;
    CaptionLabel position;
    StatusPanelBar statusBar;
    std::unique_ptr<AvailableWorkList> available;
};

// The same build into the main window's list widget (not shown, as during
// a refresh), the default sort included.
void BM_BuildIntoList(benchmark::State& state) {
    const Folder& folder = FolderOf(int(state.range(0)));
    BuildParts parts(folder, LengthsPresent);
    ListWindow window(parts);
    QTreeWidget& list = window.list;
    AvailableWorkList& available = *window.available;
    for (auto _ : state) {
        if (available.RefreshAvailableWorkList() != AvailableBuildEnd::Normal ||
            list.topLevelItemCount() != folder.names.size())
            state.SkipWithError("the build did not list every dictation");
    }
    Report(state, folder);
}

// Shows nothing, and lets the interface run where the build lets it run.
class EventsFeedback : public NullIntakeFeedback {
  public:
    void ProcessEvents() override { QCoreApplication::processEvents(); }
};

// The build into the main window's list widget while a 10 ms heartbeat timer
// runs on the interface thread: the longest gap between its ticks is the
// longest the interface was held, the listing, the walk, the sort and the
// filling of the widget included. Each build replaces the rows of the one
// before, as every refresh does. As a refresh builds it (second argument 0):
// the list hidden during the build and shown after it; or as Send To and Copy
// To build it (1): shown throughout. The build's fixed pauses are left out:
// they let the interface run.
void BM_LongestPauseWhileFilling(benchmark::State& state) {
    const Folder& folder = FolderOf(int(state.range(0)));
    const bool shownThroughout = state.range(1) != 0;
    BuildParts parts(folder, LengthsPresent);
    // The build's pauses let the interface run, without waiting their length.
    parts.steps.pause = [](double) { QCoreApplication::processEvents(); };
    EventsFeedback feedback;
    // The list as the main window makes it, on the screen.
    std::unique_ptr<QTreeWidget> made(
        form::ListView(nullptr, "listViewInQueue", AvailableColumnCount, 0, 0, 600, 300));
    QTreeWidget& list = *made;
    QLabel heading, length;
    CaptionLabel position;
    StatusPanelBar statusBar;
    AvailableListHooks hooks;
    hooks.steps = parts.steps;
    AvailableWorkList available(
        parts.state, parts.filter, Database(), parts.dialogs, feedback, parts.clock,
        AvailableListControls{&list, &heading, &length, &position, &statusBar}, hooks);
    list.show();
    qint64 longestNs = 0;
    double buildSeconds = 0;
    for (auto _ : state) {
        const bench::Heartbeat heartbeat;
        QElapsedTimer took;
        took.start();
        if (!shownThroughout) list.hide();
        if (available.RefreshAvailableWorkList() != AvailableBuildEnd::Normal ||
            list.topLevelItemCount() != folder.names.size())
            state.SkipWithError("the build did not list every dictation");
        list.show();
        buildSeconds += double(took.nsecsElapsed()) / 1e9;
        // The window lays out and paints what it was given at the next turns.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestNs = qMax(longestNs, heartbeat.LongestNsNow());
    }
    state.counters["longest_pause_ms"] = double(longestNs) / 1e6;
    state.counters["build_ms"] = buildSeconds * 1000 / double(state.iterations());
    Report(state, folder);
}

// A source folder of n files: half conforming dictations with their length
// files, half a recorder's own names without, which the fallback rule
// renames (and the build measures) on every build.
struct MixedFolder {
    Folder folder;
    QStringList recorderNames;
    QSet<QString> conforming;
};

MixedFolder& MixedFolderOf(int n) {
    static std::map<int, std::unique_ptr<MixedFolder>> folders;
    auto& slot = folders[n];
    if (slot) return *slot;
    slot = std::make_unique<MixedFolder>();
    Folder& f = slot->folder;
    f.source = f.dir.path() + QStringLiteral("/InQueue/");
    QDir().mkpath(f.source + QStringLiteral("AuxFileData"));
    const QByteArray wav = SmallWav();
    for (int i = 0; i < n; ++i) {
        const QString name = i % 2 == 0
                                 ? DictationName(i)
                                 : QStringLiteral("REC%1.wav").arg(i, 6, 10, QLatin1Char('0'));
        f.names << name;
        WriteFile(f.source + name, wav);
        if (i % 2 == 0) {
            WriteFile(AuxLengthFile::PathOf(f.source, name), AuxLengthFile::Format(100));
            slot->conforming.insert(name);
        } else {
            slot->recorderNames << name;
        }
    }
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : f.names) {
        QFile file(f.source + name);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(past, QFileDevice::FileModificationTime);
    }
    bench::AwaitSettled();
    return *slot;
}

// Gives the renamed files their recorder names back, as new arrivals, and
// takes their length files away.
void RestoreRecorderNames(MixedFolder& mixed) {
    const QString& source = mixed.folder.source;
    int next = 0;
    for (const QString& name : FileOps::ListFiles(source, QStringLiteral("*.*"))) {
        if (mixed.conforming.contains(name) || mixed.recorderNames.contains(name)) continue;
        QFile::remove(AuxLengthFile::PathOf(source, name));
        while (QFile::exists(source + mixed.recorderNames[next]))
            ++next;
        QFile::rename(source + name, source + mixed.recorderNames[next++]);
    }
}

void BM_BareScanMixed(benchmark::State& state) {
    MixedFolder& mixed = MixedFolderOf(int(state.range(0)));
    for (auto _ : state)
        ScanBare(mixed.folder.source);
    Report(state, mixed.folder);
}

// Who answers the in-use test's question of writers: a lease (the files
// are ours), or, for files of another user (CAP_LEASE dropped), the open
// files of the processes, on a quiet machine or with 200 other processes
// holding 10 files each open for writing.
enum Leases { LeasesAnswer = 0, NoLeases = 1, NoLeasesBusyMachine = 2 };

// Gives the folder's dictations to another user (uid 65534) or back to us.
void GiveFiles(const QString& source, uid_t owner) {
    for (const QString& name : FileOps::ListFiles(source, QStringLiteral("*.*")))
        if (::chown(QFile::encodeName(source + name).constData(), owner, owner) != 0) return;
}

// The build into the list widget over the mixed folder: half the files are
// renamed by the fallback rule and measured.
void BM_BuildIntoListRenaming(benchmark::State& state) {
    MixedFolder& mixed = MixedFolderOf(int(state.range(0)));
    const Leases leases = Leases(state.range(1));
    const Folder& folder = mixed.folder;
    std::unique_ptr<test::DroppedCapabilities> noLease;
    std::unique_ptr<bench::OtherWriters> others;
    if (leases != LeasesAnswer) {
        if (::geteuid() != 0) {
            state.SkipWithError("files of another user need root");
            return;
        }
        GiveFiles(folder.source, 65534);
        noLease =
            std::make_unique<test::DroppedCapabilities>(std::initializer_list<int>{CAP_LEASE});
        if (leases == NoLeasesBusyMachine) others = std::make_unique<bench::OtherWriters>(200, 10);
    }
    BuildParts parts(folder, LengthsPresent);
    parts.feedback.letEventsRun = true;
    ListWindow window(parts);
    QTreeWidget& list = window.list;
    AvailableWorkList& available = *window.available;
    // The longest time the interface waited for its next event during a
    // build: a timer that fires at every turn of the event loop.
    QElapsedTimer sinceTurn;
    qint64 longestPauseNs = 0;
    bool building = false;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (building) longestPauseNs = qMax(longestPauseNs, sinceTurn.nsecsElapsed());
        sinceTurn.start();
    });
    turns.start();
    const OpenWritersCounts before = OpenWritersCounted();
    for (auto _ : state) {
        state.PauseTiming();
        RestoreRecorderNames(mixed);
        // Arrivals settled by their change time, which the renames set: as
        // a recorder's files found at a later refresh.
        bench::AwaitSettled();
        state.ResumeTiming();
        sinceTurn.start();
        building = true;
        const AvailableBuildEnd end = available.RefreshAvailableWorkList();
        building = false;
        longestPauseNs = qMax(longestPauseNs, sinceTurn.nsecsElapsed());
        if (end != AvailableBuildEnd::Normal || list.topLevelItemCount() != folder.names.size()) {
            state.SkipWithError(QStringLiteral("the build listed %1 of %2 (end %3)")
                                    .arg(list.topLevelItemCount())
                                    .arg(folder.names.size())
                                    .arg(int(end))
                                    .toStdString()
                                    .c_str());
            break;
        }
    }
    RestoreRecorderNames(mixed);
    // What answered the in-use questions: a case without leases that was
    // granted one is no figure.
    const OpenWritersCounts after = OpenWritersCounted();
    const double builds = double(state.iterations());
    state.counters["leases_granted"] = double(after.leasesGranted - before.leasesGranted) / builds;
    state.counters["leases_refused"] =
        double(after.leasesRefusedForAnOpener - before.leasesRefusedForAnOpener) / builds;
    state.counters["leases_not_given"] =
        double(after.leasesNotGiven - before.leasesNotGiven) / builds;
    state.counters["table_reads"] = double(after.tableReads - before.tableReads) / builds;
    state.counters["longest_pause_ms"] = double(longestPauseNs) / 1e6;
    if (leases != LeasesAnswer && after.leasesGranted != before.leasesGranted)
        state.SkipWithError("a case without leases was granted leases");
    if (leases == LeasesAnswer && after.leasesNotGiven != before.leasesNotGiven)
        state.SkipWithError("a case with leases was refused them");
    if (others) state.counters["other_writers"] = others->Count();
    others.reset();
    noLease.reset();
    if (leases != LeasesAnswer) GiveFiles(folder.source, ::geteuid());
    Report(state, folder);
}

// The relocation alone over the same folder, which holds no completed
// dictation, its own listing included: one call examines at most a thousand
// entries, and moves nothing.
void BM_Relocation(benchmark::State& state) {
    const Folder& folder = FolderOf(int(state.range(0)));
    BuildParts parts(folder, LengthsPresent);
    for (auto _ : state)
        SourceHousekeeping(parts.state, parts.feedback, parts.relocationClock,
                           ParsedStatusReader(parts.state, parts.relocationClock))
            .RelocateCompletedFiles(folder.source);
    const int examined = qMin<int>(folder.names.size(), SourceHousekeeping::kEntriesPerCall);
    state.counters["us_per_entry"] =
        benchmark::Counter(double(examined), benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

// The goal: the build into the list widget at most twice the bare scan of
// the same folder, at a flat cost per file from 1,000 to 50,000.
BENCHMARK(BM_BareScan)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
// mode 0: every length file there, 1: every tenth measured and written, 2:
// OmitFileLengths. relocation 0 leaves out the relocation of completed
// dictations, which lists the folder on its own.
BENCHMARK(BM_Build)
    ->ArgsProduct({{1000, 10000}, {LengthsPresent, TenPercentMeasured, OmitFileLengths}, {1}})
    ->Args({1000, LengthsPresent, 0})
    ->Args({10000, LengthsPresent, 0})
    ->ArgNames({"files", "mode", "relocation"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildIntoList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
// The goal: no pause of the interface over 100 ms at 100,000 files.
BENCHMARK(BM_LongestPauseWhileFilling)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"files", "shown"})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The goal: at most five times the bare scan of the same folder.
BENCHMARK(BM_BareScanMixed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// leases 0: a lease answers; 1: files of another user, no lease; 2: the
// same with 200 other processes holding 10 files each open for writing.
// The goals at 10,000: 1 within 1.5 times 0, and 2 within twice 0.
BENCHMARK(BM_BuildIntoListRenaming)
    ->ArgsProduct({{1000, 10000}, {LeasesAnswer, NoLeases, NoLeasesBusyMachine}})
    ->ArgNames({"files", "leases"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relocation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    velmora::settingsCopy.reset();
    return 0;
}
