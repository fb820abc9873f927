/*
 * Finds and opens HID interfaces through hidapi and reads their input reports in one uniform
 * shape. Open parses the descriptor that sysfs holds for the node, and the resulting layout stays
 * with the device. Each read then uses that layout to size its buffer and to decide where the
 * report-ID byte goes.
 */
#include "platform/pedal/hid_devices.h"

#include <QFile>
#include <QFileInfo>

#include <hidapi/hidapi.h>

#include <map>

namespace velmora {

InputReportLayout ParseInputReportLayout(const QByteArray& descriptor) {
    // Short items only: a prefix byte (size in bits 0-1, type in 2-3, tag in
    // 4-7) and 0, 1, 2 or 4 data bytes; a long item (0xFE) is skipped whole.
    struct Globals {
        quint32 reportSize = 0;
        quint32 reportCount = 0;
        quint32 reportId = 0;
    };
    Globals globals;
    QList<Globals> stack;
    // Bits are summed per report ID, since several input items can make up one report.
    std::map<quint32, quint64> inputBits;
    bool numbered = false;
    const auto* bytes = reinterpret_cast<const quint8*>(descriptor.constData());
    const qsizetype n = descriptor.size();
    for (qsizetype i = 0; i < n;) {
        const quint8 prefix = bytes[i];
        if (prefix == 0xFE) {
            if (i + 1 >= n) break;
            // A long item has three bytes before its data: prefix, data size and tag.
            i += 3 + bytes[i + 1];
            continue;
        }
        const int size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        // An item cut off by the end of the descriptor stops the parse; what was counted so far
        // still stands.
        if (i + 1 + size > n) break;
        quint32 value = 0;
        for (int b = 0; b < size; ++b)
            value |= quint32(bytes[i + 1 + b]) << (8 * b);
        switch (prefix & 0xFC) {
        case 0x74:
            globals.reportSize = value;
            break;
        case 0x94:
            globals.reportCount = value;
            break;
        case 0x84:
            globals.reportId = value;
            numbered = true;
            break;
        case 0xA4:
            stack.append(globals);
            break;
        case 0xB4:
            // Push and pop save and restore size, count and ID together; a pop without a push
            // changes nothing.
            if (!stack.isEmpty()) globals = stack.takeLast();
            break;
        case 0x80:
            // Widened before multiplying, as size and count are each 32-bit values from the
            // device.
            inputBits[globals.reportId] += quint64(globals.reportSize) * globals.reportCount;
            break;
        default:
            break;
        }
        i += 1 + size;
    }
    InputReportLayout layout;
    layout.numbered = numbered;
    for (const auto& [id, bits] : inputBits) {
        Q_UNUSED(id);
        // Bits round up to whole bytes, plus one for the ID byte: three 1-bit fields and five bits
        // of padding make 8 bits, so the length is 2.
        layout.byteLength = std::max(layout.byteLength, int((bits + 7) / 8) + 1);
    }
    return layout;
}

HidReadResult ReadReportInLayout(const InputReportLayout& layout, QByteArray& report,
                                 const HidRawRead& read) {
    // Zeroed at full length for each read, so a short report ends in zeros and an unnumbered one
    // has 0 as its ID byte.
    report = QByteArray(std::max(layout.byteLength, 1), '\0');
    // hidraw hands reports of a device without IDs without the ID byte.
    const int skip = layout.numbered ? 0 : 1;
    auto* buffer = reinterpret_cast<unsigned char*>(report.data()) + skip;
    const int got = read(buffer, size_t(report.size() - skip));
    if (got < 0) return HidReadResult::Error;
    if (got == 0) return HidReadResult::Timeout;
    return HidReadResult::Report;
}

namespace {

// The descriptor of a hidraw node, from sysfs.
QByteArray ReportDescriptorOf(const QByteArray& path) {
    // The path's last part names the sysfs entry: "/dev/hidraw3" gives "hidraw3".
    const QString node = QFileInfo(QString::fromLocal8Bit(path)).fileName();
    QFile file(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

class HidapiDevice : public HidDevice {
  public:
    // Takes over the handle, which the destructor closes.
    HidapiDevice(hid_device* handle, InputReportLayout layout) : handle_(handle), layout_(layout) {}
    ~HidapiDevice() override { hid_close(handle_); }

    int InputReportByteLength() const override { return layout_.byteLength; }

    HidReadResult ReadReport(int timeoutMs, QByteArray& report) override {
        return ReadReportInLayout(layout_, report, [&](unsigned char* buffer, size_t size) {
            return hid_read_timeout(handle_, buffer, size, timeoutMs);
        });
    }

  private:
    hid_device* handle_;
    InputReportLayout layout_;
};

} // namespace

HidapiDeviceSource::HidapiDeviceSource() {
    hid_init();
}

HidapiDeviceSource::~HidapiDeviceSource() {
    hid_exit();
}

QList<HidDeviceInfo> HidapiDeviceSource::Enumerate() {
    QList<HidDeviceInfo> found;
    hid_device_info* all = hid_enumerate(0, 0);
    // The path is copied into the QByteArray, as hidapi's list is freed before the return.
    for (const hid_device_info* d = all; d; d = d->next)
        found.append({QByteArray(d->path), d->vendor_id, d->product_id});
    hid_free_enumeration(all);
    return found;
}

std::unique_ptr<HidDevice> HidapiDeviceSource::Open(const QByteArray& path) {
    hid_device* handle = hid_open_path(path.constData());
    if (!handle) return nullptr;
    // An unreadable descriptor parses as empty and gives length 0, which HidPedalsense::OpenPedal
    // passes over.
    return std::make_unique<HidapiDevice>(handle, ParseInputReportLayout(ReportDescriptorOf(path)));
}

} // namespace velmora
