// One no-replace move into folders of 100 to 100,000 files, the letter-case
// rule included: warm (the folder's names kept since this process last
// changed it) and after another workstation changed the folder (read again).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

#include "platform/core/file_ops.h"
#include "platform/core/folder_index.h"

#include "bench/support/bench_support.h"

namespace velmora {
namespace {

using bench::Touch;

struct Target {
    QTemporaryDir dir;
    QString folder;
};

// A folder of n files with names as long as a dictation's.
const Target& TargetOf(int n) {
    static std::map<int, std::unique_ptr<Target>> targets;
    auto& slot = targets[n];
    if (slot) return *slot;
    slot = std::make_unique<Target>();
    slot->folder = slot->dir.path() + QStringLiteral("/Completed/");
    QDir().mkpath(slot->folder);
    for (int i = 0; i < n; ++i)
        Touch(slot->folder +
              QStringLiteral("%1 0 Author-%2 R%3 1 2 2025 10 11 12 0 0 Typist1 989.wav")
                  .arg(100000 + i)
                  .arg(i % 50)
                  .arg(i));
    return *slot;
}

// arg 0: files in the target folder; arg 1: 1 when another workstation
// renames a file of it before each move.
void BM_MoveNoReplace(benchmark::State& state) {
    const Target& target = TargetOf(int(state.range(0)));
    const bool otherChanges = state.range(1) != 0;
    QTemporaryDir sourceDir;
    const QString from = sourceDir.path() + QStringLiteral("/Dictation One.wav");
    const QString to = target.folder + QStringLiteral("Dictation One.wav");
    Touch(from);
    Touch(target.folder + QStringLiteral(".other-0"));
    FolderIndex::Forget();
    int other = 0;
    for (auto _ : state) {
        if (otherChanges) {
            state.PauseTiming();
            const QString was = target.folder + QStringLiteral(".other-%1").arg(other++);
            ::rename(QFile::encodeName(was).constData(),
                     QFile::encodeName(target.folder + QStringLiteral(".other-%1").arg(other))
                         .constData());
            state.ResumeTiming();
        }
        if (FileOps::MoveNoReplace(from, to) != MoveResult::Ok)
            state.SkipWithError("the move failed");
        state.PauseTiming();
        if (FileOps::MoveNoReplace(to, from) != MoveResult::Ok)
            state.SkipWithError("the move back failed");
        state.ResumeTiming();
    }
    QFile::remove(target.folder + QStringLiteral(".other-%1").arg(other));
    state.counters["listings"] = double(FolderIndex::Listings());
}

BENCHMARK(BM_MoveNoReplace)
    ->ArgsProduct({{100, 1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"files", "other"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velmora

BENCHMARK_MAIN();
