#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace velmora {

// One present HID interface.
struct HidDeviceInfo {
    QByteArray path;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

enum class HidReadResult { Report, Timeout, Error };

// An opened HID interface.
class HidDevice {
  public:
    virtual ~HidDevice() = default;
    // Length of one input report including its report-ID byte; 0 when the
    // device has no input report.
    virtual int InputReportByteLength() const = 0;
    // Waits up to timeoutMs for one input report. On Report, report holds
    // it with the report-ID byte first (0 for a device without report IDs).
    virtual HidReadResult ReadReport(int timeoutMs, QByteArray& report) = 0;
};

// The HID interfaces of the machine. The hidapi source is the real one;
// tests feed reports through fakes.
class HidDeviceSource {
  public:
    virtual ~HidDeviceSource() = default;
    // The present interfaces, in enumeration order.
    virtual QList<HidDeviceInfo> Enumerate() = 0;
    // Null when the interface cannot be opened.
    virtual std::unique_ptr<HidDevice> Open(const QByteArray& path) = 0;
};

// The Infinity IN-USB-1 and IN-USB-2 foot pedals.
constexpr quint16 kPedalVendorId = 0x05F3;
constexpr quint16 kPedalProductId = 0x00FF;

// What a HID report descriptor says of its input reports: the longest one
// in bytes, its report-ID byte counted (0 without any input item), and
// whether the reports carry an ID byte at all.
struct InputReportLayout {
    int byteLength = 0;
    bool numbered = false;
};
InputReportLayout ParseInputReportLayout(const QByteArray& descriptor);

// Reads one input report in the layout's shape, report-ID byte first. read
// fills a buffer as hidraw does (a device without report IDs hands its
// reports without the ID byte) and returns the bytes read, 0 on a time-out
// or a negative number on an error.
using HidRawRead = std::function<int(unsigned char* buffer, size_t size)>;
HidReadResult ReadReportInLayout(const InputReportLayout& layout, QByteArray& report,
                                 const HidRawRead& read);

// hidapi over hidraw.
class HidapiDeviceSource : public HidDeviceSource {
  public:
    HidapiDeviceSource();
    ~HidapiDeviceSource() override;
    HidapiDeviceSource(const HidapiDeviceSource&) = delete;
    HidapiDeviceSource& operator=(const HidapiDeviceSource&) = delete;

    QList<HidDeviceInfo> Enumerate() override;
    std::unique_ptr<HidDevice> Open(const QByteArray& path) override;
};

} // namespace velmora
