#include "pedalreader/treadwire_program.h"

#include <csignal>

#include "pedalreader/pedal_exchange_files.h"
#include "pedalreader/pedal_reader.h"
#include "pedalreader/termination_signals.h"
#include "platform/core/clock.h"

namespace velmora {

TreadwireProgram::TreadwireProgram(const QString& programFolder, HidDeviceSource& source,
                                   const Clock& clock, TreadwireSplashHooks splash,
                                   std::function<void()> endProgram)
    : programFolder_(programFolder), source_(source), startedAt_(clock.Now()),
      splash_(std::move(splash)), endProgram_(std::move(endProgram)),
      lock_(programFolder + QStringLiteral("/Treadwire.lock")) {
    tmrSplashPause.setObjectName(QStringLiteral("tmrSplashPause"));
    tmrSplashPause.setInterval(kSplashPauseMs);
    connect(&tmrSplashPause, &QTimer::timeout, this, &TreadwireProgram::tmrSplashPause_Timer);
}

TreadwireProgram::~TreadwireProgram() = default;

bool TreadwireProgram::Start() {
    // A lock left by a reader that died is taken over (QLockFile checks
    // whether its process still lives).
    if (!lock_.tryLock(0)) return false;
    signals_ = std::make_unique<TerminationSignals>([this](int signo) { OnSignal(signo); });
    if (splash_.show) splash_.show();
    tmrSplashPause.start();
    return true;
}

void TreadwireProgram::tmrSplashPause_Timer() {
    tmrSplashPause.stop();
    reader_ = std::make_unique<PedalReader>(programFolder_, source_, startedAt_, endProgram_);
    if (splash_.hide) splash_.hide();
    reader_->Load();
}

void TreadwireProgram::OnSignal(int signo) {
    // An interrupt from a terminal leaves the state file as it is, as any
    // other end outside a shutdown request does.
    const bool publishRelease = signo == SIGTERM || signo == SIGHUP;
    tmrSplashPause.stop();
    if (reader_) {
        reader_->EndOnSignal(publishRelease);
        return;
    }
    if (publishRelease) WritePedalState(programFolder_, 0);
    endProgram_();
}

} // namespace velmora
