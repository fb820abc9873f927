#pragma once

#include <QByteArray>
#include <QList>

#include <memory>

#include "platform/pedal/hid_devices.h"

namespace velmora::test {

// One read a fake HID device answers with.
struct ScriptedHidRead {
    HidReadResult result = HidReadResult::Timeout;
    QByteArray report;
};

inline ScriptedHidRead Report(QByteArray bytes) {
    return {HidReadResult::Report, std::move(bytes)};
}
inline ScriptedHidRead ReadError() {
    return {HidReadResult::Error, {}};
}

// A HID interface of the fake source: what it answers and what was done
// with it.
struct FakeHidInterface {
    HidDeviceInfo info;
    int reportLength = 3;
    bool openable = true;
    // Answered in order; once empty every read times out.
    QList<ScriptedHidRead> reads;
    int opens = 0;
    int closes = 0;
    int readsMade = 0;
    QList<int> timeouts;
};

// HID interfaces made up by a test.
class FakeHidSource : public HidDeviceSource {
  public:
    // Adds an interface; the pointer stays valid for the source's life.
    FakeHidInterface* Add(quint16 vendor, quint16 product, int reportLength = 3) {
        auto added = std::make_shared<FakeHidInterface>();
        added->info = {QByteArray("/dev/hidraw") + QByteArray::number(interfaces.size()), vendor,
                       product};
        added->reportLength = reportLength;
        interfaces.append(added);
        return added.get();
    }
    FakeHidInterface* AddPedal(int reportLength = 3) {
        return Add(kPedalVendorId, kPedalProductId, reportLength);
    }

    QList<HidDeviceInfo> Enumerate() override {
        ++enumerations;
        QList<HidDeviceInfo> infos;
        for (const auto& i : interfaces)
            infos.append(i->info);
        return infos;
    }
    std::unique_ptr<HidDevice> Open(const QByteArray& path) override {
        for (const auto& i : interfaces) {
            if (i->info.path != path) continue;
            if (!i->openable) return nullptr;
            ++i->opens;
            return std::make_unique<Device>(i);
        }
        return nullptr;
    }

    QList<std::shared_ptr<FakeHidInterface>> interfaces;
    int enumerations = 0;

  private:
    class Device : public HidDevice {
      public:
        explicit Device(std::shared_ptr<FakeHidInterface> i) : i_(std::move(i)) {}
        ~Device() override { ++i_->closes; }
        int InputReportByteLength() const override { return i_->reportLength; }
        HidReadResult ReadReport(int timeoutMs, QByteArray& report) override {
            ++i_->readsMade;
            i_->timeouts.append(timeoutMs);
            if (i_->reads.isEmpty()) return HidReadResult::Timeout;
            const ScriptedHidRead next = i_->reads.takeFirst();
            report = next.report;
            return next.result;
        }

      private:
        std::shared_ptr<FakeHidInterface> i_;
    };
};

} // namespace velmora::test
