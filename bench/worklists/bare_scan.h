#pragma once
// The bare scan the work-list benchmarks set their figures beside (list the
// folder, stat each file, read its length file), and the figure a file that
// each of them reports.
#include <QFileInfo>
#include <QString>
#include <benchmark/benchmark.h>

#include "dictation_folder.h"
#include "intake/aux_length_file.h"
#include "platform/core/file_ops.h"

namespace velmora {
namespace {

void Report(benchmark::State& state, const Folder& folder) {
    state.SetItemsProcessed(state.iterations() * folder.names.size());
    state.counters["us_per_file"] = benchmark::Counter(
        double(folder.names.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ScanBare(const QString& source) {
    double total = 0;
    qint64 bytes = 0;
    for (const QString& name : FileOps::ListFiles(source, QStringLiteral("*.*"))) {
        bytes += QFileInfo(source + name).size();
        total += AuxLengthFile::Read(source, name);
    }
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(bytes);
}

void BM_BareScan(benchmark::State& state) {
    const Folder& folder = FolderOf(int(state.range(0)));
    for (auto _ : state)
        ScanBare(folder.source);
    Report(state, folder);
}

} // namespace
} // namespace velmora
