// From GetSelectedJob to the first audio the player reports for a local
// WAV, and a warm prompt from PlayPrompt to its end less its own length,
// both on the null outputs (real time, no device).
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <cmath>
#include <utime.h>

#include "bench/support/bench_support.h"
#include "bench/support/widget_bench_main.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/shell.h"
#include "platform/media/movie_player.h"
#include "platform/media/prompt_player.h"
#include "player/player_services.h"
#include "player/ui/dictation_opening.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"

namespace velmora {
namespace {

using bench::NoShell;
using bench::SilentDialogs;
using bench::SineWav;
using bench::WriteOldFile;

// Times two waits a user meets in the player. WaitFor runs short event loops so that signals and
// timers are served on this thread until a condition holds, and each benchmark hands its own
// measured seconds to the library. The first builds the window, the player services and the
// opening object around one RunState, then opens the same job over and over; the second plays one
// prompt repeatedly and leaves its sound out of the figure.
MediaOutputs NullOutputs() {
    MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    return o;
}

// Waits, letting the interface run, until the condition holds; false after
// 5 s.
template <typename F> bool WaitFor(F done) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running the event loop.
    while (!done()) {
        if (t.elapsed() > 5000) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void BM_GetSelectedJobToFirstAudio(benchmark::State& bench) {
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/InQueue/");
    const QString name = QStringLiteral("0012 0 John-Smith 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav");
    WriteOldFile(source + name, SineWav(11025, 10000));
    bench::AwaitSettled();
    RunState state;
    state.ActiveSourceFolder = source;
    state.CurrentFileName = name;
    GeneralSettings settings;
    settings.AutoPreview = QStringLiteral("5");
    SettingsDatabase database;
    SystemClock clock;
    SilentDialogs dialogs;
    NoShell shell;
    frmMain window(dir.path(), state, settings, database, clock, dialogs, shell);
    MoviePlayer* slot = nullptr;
    PlayerServices player(dir.path(), state, settings, slot, NullOutputs());
    // The engine is opened before the loop, so this call is not in the figures.
    player.OpenPlayerEngine();
    DictationOpening opening(state, settings, database, dialogs, clock, player, window,
                             DictationOpeningHooks{[] {}, [] {}, [] {}, [] {}});
    for (auto _ : bench) {
        bool heard = false;
        // Connected before the job is opened so that no early position is missed. A position of 0
        // does not count as audio yet.
        const auto c = QObject::connect(player.Player(), &MoviePlayer::OnPlaying,
                                        [&](double seconds, const QString&) {
                                            if (seconds > 0) heard = true;
                                        });
        QElapsedTimer t;
        t.start();
        opening.GetSelectedJob();
        if (!WaitFor([&] { return heard; })) bench.SkipWithError("no audio");
        bench.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // The slot refers to heard, which ends with this pass, so it must be gone before the next
        // one.
        QObject::disconnect(c);
    }
}
BENCHMARK(BM_GetSelectedJobToFirstAudio)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WarmPromptStart(benchmark::State& bench) {
    QTemporaryDir dir;
    const int lengthMs = 100;
    WriteOldFile(dir.path() + QStringLiteral("/Prompts/Save.wav"), SineWav(11025, lengthMs));
    RunState state;
    state.AudioPromptsOn = true;
    GeneralSettings settings;
    settings.PromptVolume = QStringLiteral("80");
    MoviePlayer* slot = nullptr;
    PlayerServices player(dir.path(), state, settings, slot, NullOutputs());
    player.OpenPlayerEngine();
    // Warm: the file has sounded once.
    player.PlayPrompt(QStringLiteral("Save"));
    // The first sounding should be over here, or the first timed pass would begin while it still
    // plays.
    WaitFor([&] { return !player.Prompts()->IsSounding(); });
    for (auto _ : bench) {
        // Timing runs until the prompt falls silent, and its 100 ms are then taken off: silence
        // after 130 ms records 30 ms, and anything below zero becomes 0. This needs IsSounding to
        // be true as soon as PlayPrompt returns, or the wait would end at once.
        QElapsedTimer t;
        t.start();
        player.PlayPrompt(QStringLiteral("Save"));
        if (!WaitFor([&] { return !player.Prompts()->IsSounding(); }))
            bench.SkipWithError("prompt did not end");
        // What the prompt took beyond its own sound.
        bench.SetIterationTime(qMax(0.0, double(t.nsecsElapsed()) / 1e9 - lengthMs / 1000.0));
    }
}
BENCHMARK(BM_WarmPromptStart)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    return velmora::bench::RunWidgetBenchmarks(argc, argv);
}
