#pragma once

#include <QString>

namespace velmora {

enum class Pedal { Left, Centre, Right };

// The settings dialog's pedal test frame: a lamp per pedal (lit while seen
// held) and the hidden box that shows each value read from Treadwire.
class PedalTestFrame {
  public:
    virtual ~PedalTestFrame() = default;
    virtual void SetPedalLamp(Pedal pedal, bool held) = 0;
    // txtTreadwireData.
    virtual void ShowTreadwireData(const QString& value) = 0;
};

} // namespace velmora
