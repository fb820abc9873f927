#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "intake/intake_feedback.h"
#include "support/fake_clock.h"

namespace velmora::test {

// A new dictation, and one saved at 61.25 s by Typist1.
inline const QString kExampleName =
    QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 0 P_.wav");
inline const QString kExampleWithBlock = QStringLiteral(
    "1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 61250 P_Typist1 989 3 8 2026 14 2 41.wav");

// A conforming name with file number `number` (four digits) and `status`.
inline QString DictationName(int number, const QString& status) {
    return QStringLiteral("%1 0 Author 4711 3 7 2026 9 5 7 12 0 3 R %2 0_.wav")
        .arg(number, 4, 10, QLatin1Char('0'))
        .arg(status);
}

// Records the sweeps' labels; each turn of the event loop moves the fake
// clock on, so a sweep's closing pause ends without real waiting.
class SweepFeedback : public IntakeFeedback {
  public:
    explicit SweepFeedback(FakeClock& clock) : clock_(clock) {}
    void SetLight(IntakeLight, LightColor) override {}
    void SetLabel(IntakeLabel label, const QString& text) override {
        labels.append(IntakeLabelName(label) + "=" + text);
    }
    void ProcessEvents() override {
        ++turns;
        if (onTurn) onTurn();
        clock_.Advance(500);
    }
    QStringList labels;
    int turns = 0;
    std::function<void()> onTurn;

  private:
    FakeClock& clock_;
};

} // namespace velmora::test
