// A Complete (the completion stamp renamed into the name, then the move
// into Completed) into a Completed folder of 0 to 100,000 files: warm (the
// folder's names kept since this workstation last changed it) and after
// another workstation changed the folder (read again).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

#include "intake/job_renames.h"
#include "intake/work_list_services.h"
#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_index.h"
#include "settings/run_state.h"

#include "bench/support/bench_support.h"

namespace velmora {
namespace {

using bench::Touch;

const QString kDictation =
    QStringLiteral("100001 0 Author-1 1 2 3 2025 10 11 12 1 0 1 R1 0 0_.wav");

struct Source {
    QTemporaryDir dir;
    QString folder;
};

// A source folder whose Completed folder holds n completed dictations.
const Source& SourceOf(int n) {
    static std::map<int, std::unique_ptr<Source>> sources;
    auto& slot = sources[n];
    if (slot) return *slot;
    slot = std::make_unique<Source>();
    slot->folder = slot->dir.path() + QStringLiteral("/InQueue/");
    QDir().mkpath(slot->folder + QStringLiteral("Completed"));
    for (int i = 0; i < n; ++i)
        Touch(slot->folder + QStringLiteral("Completed/") +
              QStringLiteral("%1 0 Author-%2 1 2 3 2025 10 11 12 1 0 1 R%3 Completed 0_Typist1 "
                             "989 1 16 2024 10 0 0.wav")
                  .arg(200000 + i)
                  .arg(i % 50)
                  .arg(i));
    return *slot;
}

// arg 0: files in Completed; arg 1: 1 when another workstation renames a
// file there before each Complete.
void BM_Complete(benchmark::State& state) {
    const Source& source = SourceOf(int(state.range(0)));
    const bool otherChanges = state.range(1) != 0;
    const QString completed = source.folder + QStringLiteral("Completed/");
    RunState run;
    run.ActiveSourceFolder = source.folder;
    run.TranscriptionistName = QStringLiteral("Typist1");
    bench::SilentDialogs dialogs;
    SystemClock clock;
    NullWorkListServices lists;
    Touch(completed + QStringLiteral(".other-0"));
    FolderIndex::Forget();
    // Completed read once before, as by the Complete before this one.
    FileOps::FindCaseVariant(completed, kDictation);
    int other = 0;
    // Settled once; each Complete's file is moved back by the program's own
    // move, which keeps its age (a file just written would be one still
    // being written).
    bench::WriteOldFile(source.folder + kDictation, "x");
    bench::AwaitSettled();
    for (auto _ : state) {
        state.PauseTiming();
        run.CurrentFileName = kDictation;
        if (otherChanges) {
            const QString was = completed + QStringLiteral(".other-%1").arg(other++);
            ::rename(
                QFile::encodeName(was).constData(),
                QFile::encodeName(completed + QStringLiteral(".other-%1").arg(other)).constData());
        }
        state.ResumeTiming();
        JobRenames renames(run, dialogs, clock, lists);
        if (renames.MarkJobFileCompleted() != RenameResult::Renamed ||
            renames.SetJobStatus(QStringLiteral("Completed")) != RenameResult::Renamed)
            state.SkipWithError("the Complete failed");
        state.PauseTiming();
        FileOps::MoveNoReplace(completed + run.CurrentFileName, source.folder + kDictation);
        state.ResumeTiming();
    }
    QFile::remove(completed + QStringLiteral(".other-%1").arg(other));
}

// The goal: into 100,000 files within twice the time into an empty folder.
BENCHMARK(BM_Complete)
    ->ArgsProduct({{0, 100000}, {0, 1}})
    ->ArgNames({"files", "other"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
