#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmora {

class Clock;
class HidDeviceSource;
class PedalReader;
class TerminationSignals;

// What the program shows: the splash, for the first kSplashPauseMs.
struct TreadwireSplashHooks {
    std::function<void()> show;
    std::function<void()> hide;
};

// Treadwire from its start to its end: one instance per program folder,
// the splash pause, then the hidden reader; a termination signal ends it.
class TreadwireProgram : public QObject {
    Q_OBJECT

  public:
    static constexpr int kSplashPauseMs = 3000;

    TreadwireProgram(const QString& programFolder, HidDeviceSource& source, const Clock& clock,
                     TreadwireSplashHooks splash, std::function<void()> endProgram);
    ~TreadwireProgram() override;

    // The splash's load. False when another instance runs: the program ends
    // at once, having touched no file.
    bool Start();
    void tmrSplashPause_Timer();

    // Null until the splash pause has ended.
    PedalReader* Reader() const { return reader_.get(); }

    QTimer tmrSplashPause;

  private:
    void OnSignal(int signo);

    const QString programFolder_;
    HidDeviceSource& source_;
    const QDateTime startedAt_;
    TreadwireSplashHooks splash_;
    std::function<void()> endProgram_;
    QLockFile lock_;
    std::unique_ptr<PedalReader> reader_;
    std::unique_ptr<TerminationSignals> signals_;
};

} // namespace velmora
