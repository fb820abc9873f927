/*
 * Polls one foot pedal and hands its waiting reports on in batches. StartWatch opens the pedal and
 * makes the caller's number the handle, which GetData and StopWatch check against monitor_. The
 * watch outlives the device: after a read error device_ is empty while monitor_ stays set, and the
 * next GetData tries to open a pedal again.
 */
#include "platform/pedal/pedalsense.h"

#include "platform/pedal/hid_devices.h"

namespace velmora {

HidPedalsense::HidPedalsense(std::unique_ptr<HidDeviceSource> source)
    : source_(std::move(source)) {}

HidPedalsense::~HidPedalsense() = default;

bool HidPedalsense::OpenPedal() {
    for (const HidDeviceInfo& info : source_->Enumerate()) {
        if (info.vendorId != kPedalVendorId || info.productId != kPedalProductId) continue;
        std::unique_ptr<HidDevice> device = source_->Open(info.path);
        if (device && device->InputReportByteLength() > 0) {
            device_ = std::move(device);
            return true;
        }
    }
    return false;
}

quint8 HidPedalsense::StartWatch(qint32 number, qint32, qint32, qint32& monitor) {
    // 0 stands for no watch, so it cannot be a handle; a second watch is refused until StopWatch.
    if (monitor_ != 0 || number <= 0 || !OpenPedal()) return 0;
    monitor_ = number;
    monitor = number;
    return 1;
}

QByteArray HidPedalsense::GetData(qint32 monitor) {
    if (monitor == 0 || monitor != monitor_) return {};
    if (!device_ && !OpenPedal()) return {};
    const int length = device_->InputReportByteLength();
    QByteArray batch;
    QByteArray report;
    // Only whole reports fit: at 8 bytes each, 12 reports make 96.
    while (batch.size() + length <= kMaxBatchBytes) {
        const HidReadResult result = device_->ReadReport(0, report);
        if (result == HidReadResult::Timeout) break;
        if (result == HidReadResult::Error) {
            device_.reset();
            break;
        }
        batch += report.left(length).leftJustified(length, '\0');
    }
    return batch;
}

void HidPedalsense::StopWatch(qint32 monitor) {
    if (monitor == 0 || monitor != monitor_) return;
    device_.reset();
    monitor_ = 0;
}

} // namespace velmora
