#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace velmora {

// The USB foot-pedal watcher: watching starts for a device number, and the
// pedal reports gathered since are fetched through the handle that
// StartWatch gave. The hidapi watcher implements it; tests use fakes.
class Pedalsense {
  public:
    virtual ~Pedalsense() = default;
    // Starts watching; 1 when watching has started, then monitor holds the
    // handle. Any other result: nothing is watched.
    virtual quint8 StartWatch(qint32 number, qint32 reportSize, qint32 buttons,
                              qint32& monitor) = 0;
    // The reports gathered since the last call, oldest first (empty: none).
    virtual QByteArray GetData(qint32 monitor) = 0;
    virtual void StopWatch(qint32 monitor) = 0;
};

// No USB pedal can be watched: every StartWatch fails.
class NullPedalsense : public Pedalsense {
  public:
    quint8 StartWatch(qint32 number, qint32 reportSize, qint32 buttons, qint32& monitor) override;
    QByteArray GetData(qint32 monitor) override;
    void StopWatch(qint32 monitor) override;
};

} // namespace velmora
