#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace velmora {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop: the
// handler only writes the signal number into a socket pair, whose reading
// end the loop watches. One at a time per process.
class TerminationSignals : public QObject {
    Q_OBJECT

  public:
    explicit TerminationSignals(std::function<void(int)> onSignal);
    ~TerminationSignals() override;
    // False when the handlers could not be installed.
    bool Installed() const { return installed_; }

  private:
    void Drain();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

} // namespace velmora
