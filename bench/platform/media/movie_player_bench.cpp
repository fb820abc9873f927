// Opening a dictation in the player and reading its length, against the
// header probe that the work lists use for hundreds of files.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <utime.h>

#include "platform/media/media_length.h"
#include "platform/media/movie_player.h"

namespace {

QByteArray SineWav(int rate, int ms) {
    const int frames = int(qint64(rate) * ms / 1000);
    QByteArray b(44 + frames * 2, '\0');
    char* p = b.data();
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + frames * 2, p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(rate, p + 24);
    qToLittleEndian<quint32>(rate * 2, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(frames * 2, p + 40);
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(16000 * std::sin(2 * M_PI * 440 * i / rate)),
                                p + 44 + 2 * i);
    return b;
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    f.close();
    // Old enough that nothing takes it for a file still being written.
    struct utimbuf t = {::time(nullptr) - 60, ::time(nullptr) - 60};
    ::utime(QFile::encodeName(path).constData(), &t);
}

velmora::MediaOutputs NullOutputs() {
    velmora::MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    return o;
}

void BM_OpenAndReadDuration(benchmark::State& state) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.wav");
    const QString b = dir.filePath("b.wav");
    WriteFile(a, SineWav(11025, int(state.range(0))));
    WriteFile(b, SineWav(11025, int(state.range(0))));
    velmora::MoviePlayer player(NullOutputs());
    bool flip = false;
    for (auto _ : state) {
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
        WriteFile(files.back(), wav);
    }
    for (auto _ : state) {
        double total = 0;
        for (const QString& f : files)
            total += velmora::MeasureMediaDuration(f).value_or(0);
        if (std::abs(total - 2000.0) > 0.01) state.SkipWithError("wrong lengths");
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * files.size());
}
BENCHMARK(BM_MeasureFolderOf1000Wavs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
