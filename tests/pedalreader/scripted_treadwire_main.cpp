// Treadwire with one made-up pedal whose reports a test appends to a script
// file (TREADWIRE_SCRIPT): one report a line in hex bytes ("00 02 00"), or
// "error" for a failing read. Built for the tests only.
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "pedalreader/ui/treadwire_splash.h"
#include "platform/pedal/hid_devices.h"

namespace {

using namespace velmora;

// Every opening reads on where the last one stopped.
class ScriptedPedal : public HidDevice {
  public:
    ScriptedPedal(const QString& script, qsizetype& consumed)
        : script_(script), consumed_(consumed) {}
    int InputReportByteLength() const override { return 3; }
    HidReadResult ReadReport(int timeoutMs, QByteArray& report) override {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QFile file(script_);
            if (file.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> lines = file.readAll().split('\n');
                // The last piece is the line still being written.
                if (lines.size() - 1 > consumed_) {
                    const QByteArray line = lines[consumed_++].trimmed();
                    if (line == "error") return HidReadResult::Error;
                    report = QByteArray::fromHex(line);
                    return HidReadResult::Report;
                }
            }
            if (waited.elapsed() >= timeoutMs) return HidReadResult::Timeout;
            QThread::msleep(2);
        }
    }

  private:
    const QString& script_;
    qsizetype& consumed_;
};

class ScriptedSource : public HidDeviceSource {
  public:
    explicit ScriptedSource(QString script) : script_(std::move(script)) {}
    QList<HidDeviceInfo> Enumerate() override {
        return {{QByteArrayLiteral("scripted"), kPedalVendorId, kPedalProductId}};
    }
    std::unique_ptr<HidDevice> Open(const QByteArray&) override {
        return std::make_unique<ScriptedPedal>(script_, consumed_);
    }

  private:
    QString script_;
    qsizetype consumed_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    const QString script = qEnvironmentVariable("TREADWIRE_SCRIPT");
    return RunTreadwire(argc, argv, [&script] { return std::make_unique<ScriptedSource>(script); });
}
