// Opening a dictation in the player and reading its length, against the
// header probe that the work lists use for hundreds of files.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <cmath>
#include <utime.h>

#include "bench/support/bench_support.h"
#include "bench/support/widget_bench_main.h"
#include "platform/media/media_length.h"
#include "platform/media/movie_player.h"

namespace {

using velmora::bench::SineWav;
using velmora::bench::WriteOldFile;

// Times two ways of learning how long WAV files are. The first benchmark keeps one MoviePlayer on
// null outputs and has it open a file and give its duration in each pass; the second sums
// MeasureMediaDuration over a folder. Both write their files before the timed loop, so only
// opening and reading are counted.
velmora::MediaOutputs NullOutputs() {
    velmora::MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    return o;
}

void BM_OpenAndReadDuration(benchmark::State& state) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.wav");
    const QString b = dir.filePath("b.wav");
    WriteOldFile(a, SineWav(11025, int(state.range(0))));
    WriteOldFile(b, SineWav(11025, int(state.range(0))));
    velmora::MoviePlayer player(NullOutputs());
    bool flip = false;
    for (auto _ : state) {
        // Alternating between two equal files gives each SetMediaFile a path other than the one
        // already open: a in the first pass, b in the second.
        flip = !flip;
        if (!player.SetMediaFile(flip ? a : b)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(player.MediaDuration());
    }
}
BENCHMARK(BM_OpenAndReadDuration)->Arg(5000)->Arg(600000)->Unit(benchmark::kMillisecond);

void BM_MeasureFolderOf1000Wavs(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray wav = SineWav(8000, 2000);
    QStringList files;
    for (int i = 0; i < 1000; ++i) {
        files << dir.filePath(QStringLiteral("d%1.wav").arg(i, 4, 10, QLatin1Char('0')));
        WriteOldFile(files.back(), wav);
    }
    for (auto _ : state) {
        double total = 0;
        for (const QString& f : files)
            total += velmora::MeasureMediaDuration(f).value_or(0);
        // 1000 files of 2 s make 2000 s. A file whose length cannot be read counts as 0 and lowers
        // the sum by 2 s, far beyond the tolerance.
        if (std::abs(total - 2000.0) > 0.01) state.SkipWithError("wrong lengths");
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * files.size());
}
BENCHMARK(BM_MeasureFolderOf1000Wavs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunWidgetBenchmarks(argc, argv);
}
