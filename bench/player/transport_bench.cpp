// Winding and seeking with the program's own parts: the real player on null
// outputs (plays in real time), the main window's slider, labels and
// tmrRewindForward on the offscreen platform, wired as the program wires
// them. Figures: the cost of one wind tick at the 0.1 s pace, the delay from
// a seek to the first position the player reports there, and how far the
// wind position and the player part after 30 s of winding.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/widget_bench_main.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/shell.h"
#include "platform/media/movie_player.h"
#include "player/play_position.h"
#include "player/winding.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"

namespace velmora {
namespace {

using bench::NoShell;
using bench::SilentDialogs;

// A silent 8 kHz mono WAV of the given length, written in pieces.
void WriteSilentWav(const QString& path, int lengthMs) {
    const quint32 bytes = quint32(qint64(8000) * lengthMs / 1000 * 2);
    QByteArray header(44, '\0');
    char* p = header.data();
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + bytes, p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(8000, p + 24);
    qToLittleEndian<quint32>(16000, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(bytes, p + 40);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(header);
    const QByteArray second(16000, '\0');
    for (quint32 written = 0; written < bytes; written += 16000)
        f.write(second.constData(), qMin<quint32>(16000, bytes - written));
}

void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A long dictation open in the player, with the window parts a wind touches.
struct WindBench {
    QTemporaryDir dir;
    RunState state;
    GeneralSettings settings;
    SettingsDatabase database;
    SystemClock clock;
    SilentDialogs dialogs;
    NoShell shell;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<MoviePlayer> owned;
    MoviePlayer* player = nullptr;
    std::unique_ptr<PlayPosition> position;
    std::unique_ptr<Winding> winding;
    // Nanoseconds each tick took, and when each started.
    std::vector<qint64> tickCost;
    std::vector<qint64> tickStart;
    QElapsedTimer sinceStart;

    explicit WindBench(int lengthMs) {
        const QString path = dir.path() + QStringLiteral("/dictation.wav");
        WriteSilentWav(path, lengthMs);
        window =
            std::make_unique<frmMain>(dir.path(), state, settings, database, clock, dialogs, shell);
        MediaOutputs null;
        null.audio = null.video = QStringLiteral("null");
        owned = std::make_unique<MoviePlayer>(null);
        player = owned.get();
        player->SetMediaFile(path);
        state.CurrentFilePath = path;
        state.CurrentLengthMs = player->MediaDuration() * 1000.0;
        state.JobStarted = true;
        frmMain* w = window.get();
        w->slPosition->setMaximum(std::max(1, int(state.CurrentLengthMs / 1000)));
        PlayPositionHooks ph;
        ph.writeCurrentLabel = [w](const QString& t) { w->lblFilePositionHMS->setText(t); };
        ph.currentText = [w] { return w->lblFilePositionHMS->text(); };
        ph.totalText = [w] { return w->lblFileLengthHMS->text(); };
        ph.setRemaining = [w](const QString& t) { w->lblFileRemainingHMS->setText(t); };
        ph.setWindowCaption = [w](const QString& t) { w->setWindowTitle(t); };
        ph.setClipboard = [](const QString&) {};
        ph.sliderValue = [w] { return w->slPosition->value(); };
        ph.setSlider = [w](int v) { w->slPosition->setValue(v); };
        ph.stopWindTimer = [w] { w->tmrRewindForward->stop(); };
        ph.focusBox = [] {};
        ph.enableComplete = [] {};
        ph.completedViewShown = [] { return false; };
        ph.restoreMinimised = [] {};
        ph.playPrompt = [](const QString&) {};
        ph.startKeepFileInUseDelay = [] {};
        position = std::make_unique<PlayPosition>(state, player, std::move(ph));
        WindingHooks h;
        h.stopSnippetTimer = [] {};
        h.startTimer = [w](int ms) {
            w->tmrRewindForward->setInterval(ms);
            w->tmrRewindForward->start();
        };
        h.stopTimer = [w] { w->tmrRewindForward->stop(); };
        h.timerInterval = [w] { return w->tmrRewindForward->interval(); };
        h.setSlider = [w](int v) { w->slPosition->setValue(v); };
        h.setPositionLabel = [this](const QString& t) { position->SetCurrent(t); };
        h.lengthCaption = [w] { return w->lblFileLengthHMS->text(); };
        h.playPrompt = [](const QString&) {};
        h.enableComplete = [] {};
        h.restoreMinimised = [] {};
        h.windIncrement = [] { return 3.0; };
        h.accelerate = [] { return true; };
        // Snippets, not tones: the slow steps play the dictation.
        h.beepWhileWinding = [] { return false; };
        winding = std::make_unique<Winding>(state, player, std::move(h));
        QObject::connect(player, &MoviePlayer::OnPlaying, w,
                         [this](double s, const QString&) { position->OnPlaying(s); });
        QObject::connect(w->tmrRewindForward, &QTimer::timeout, w, [this] {
            QElapsedTimer t;
            t.start();
            tickStart.push_back(sinceStart.nsecsElapsed());
            winding->tmrRewindForward_Timer();
            tickCost.push_back(t.nsecsElapsed());
        });
        window->show();
    }
};

double At(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::size_t(q * double(v.size() - 1))];
}

// One tick at the 100 ms pace: the silent step, the slider, the Current
// label with its caption and Remaining label.
void BM_WindTickAtTenthSecondPace(benchmark::State& bench) {
    WindBench rig(20 * 60 * 1000);
    std::vector<double> costMs;
    for (auto _ : bench) {
        rig.tickCost.clear();
        rig.state.PlayPosition = 10;
        rig.winding->WindForward();
        rig.sinceStart.start();
        // 12.4 s to reach the 100 ms pace, then 10 s of it.
        Spin(22500);
        rig.window->tmrRewindForward->stop();
        // From the 19th tick on the pace is 100 ms.
        for (std::size_t i = 18; i < rig.tickCost.size(); ++i)
            costMs.push_back(double(rig.tickCost[i]) / 1e6);
        bench.SetIterationTime(double(rig.tickCost.back()) / 1e9);
    }
    bench.counters["ticks"] = double(costMs.size());
    bench.counters["p50_ms"] = At(costMs, 0.5);
    bench.counters["p99_ms"] = At(costMs, 0.99);
    bench.counters["max_ms"] = costMs.empty() ? 0 : *std::max_element(costMs.begin(), costMs.end());
}
BENCHMARK(BM_WindTickAtTenthSecondPace)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From SeekMediaMs and PlayMedia to the first position the player reports at
// the target, for random targets in a 20 min dictation.
void BM_SeekLatency(benchmark::State& bench) {
    WindBench rig(20 * 60 * 1000);
    std::vector<double> delays;
    for (auto _ : bench) {
        const double target = 5 + QRandomGenerator::global()->bounded(1100.0);
        bool there = false;
        const auto c = QObject::connect(rig.player, &MoviePlayer::OnPlaying, rig.window.get(),
                                        [&](double s, const QString&) {
                                            if (std::fabs(s - target) < 0.5) there = true;
                                        });
        QElapsedTimer t;
        t.start();
        rig.player->StopMedia();
        rig.player->SeekMediaMs(target * 1000);
        rig.player->PlayMedia();
        while (!there && t.elapsed() < 5000)
            Spin(1);
        QObject::disconnect(c);
        if (!there) bench.SkipWithError("no position at the target");
        delays.push_back(double(t.nsecsElapsed()) / 1e6);
        bench.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        rig.player->StopMedia();
    }
    bench.counters["p50_ms"] = At(delays, 0.5);
    bench.counters["p99_ms"] = At(delays, 0.99);
}
BENCHMARK(BM_SeekLatency)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// 30 s of a held forward wind with acceleration: where the wind says it
// stands against where the player stands, and how far the ticks fell behind
// the schedule (the time each tick takes adds to its interval).
void BM_PositionDriftOver30sWind(benchmark::State& bench) {
    WindBench rig(30 * 60 * 1000);
    double gapS = 0, stepGapS = 0, lagMs = 0;
    for (auto _ : bench) {
        rig.tickCost.clear();
        rig.tickStart.clear();
        rig.state.PlayPosition = 10;
        rig.sinceStart.start();
        rig.winding->WindForward();
        Spin(30000);
        rig.window->tmrRewindForward->stop();
        Spin(300);
        const double windAt = rig.state.PlayPosition;
        const double playerAt = rig.player->MediaPositionMs() / 1000.0;
        gapS = std::fabs(windAt - playerAt);
        // Every step moves exactly 3 s: the position owes nothing to timing.
        stepGapS = std::fabs(windAt - (10 + 3.0 * double(rig.tickCost.size() + 1)));
        // The scheduled start of the last tick against its real start.
        double scheduled = 1500;
        for (int step = 1; step < int(rig.tickStart.size()); ++step)
            scheduled += Winding::NextInterval(step, true);
        lagMs = double(rig.tickStart.back()) / 1e6 - scheduled;
        bench.SetIterationTime(30);
    }
    bench.counters["ticks"] = double(rig.tickCost.size());
    bench.counters["wind_vs_player_s"] = gapS;
    // The dictation plays on between steps, and its position events move the
    // wind on by what played.
    bench.counters["wind_past_steps_s"] = stepGapS;
    bench.counters["schedule_lag_ms"] = lagMs;
}
BENCHMARK(BM_PositionDriftOver30sWind)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    return velmora::bench::RunWidgetBenchmarks(argc, argv);
}
