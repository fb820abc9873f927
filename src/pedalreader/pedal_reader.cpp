/*
 * Two timers drive the reader: one polls the pedal and publishes its bits, the other looks for a
 * shutdown request. A poll searches for the pedal while none is held and reads it once it is. A
 * read error drops the device, so that later polls search again. Both a shutdown request and a
 * signal close the pedal and finish in End.
 */
#include "pedalreader/pedal_reader.h"

#include <QFile>
#include <QFileInfo>

#include "pedalreader/pedal_exchange_files.h"
#include "platform/core/file_ops.h"
#include "platform/pedal/hid_devices.h"

namespace velmora {

PedalReader::PedalReader(const QString& programFolder, HidDeviceSource& source,
                         const QDateTime& startedAt, std::function<void()> endProgram)
    : programFolder_(programFolder), source_(source), startedAt_(startedAt),
      endProgram_(std::move(endProgram)) {
    tmrContinuousDataCollect.setObjectName(QStringLiteral("tmrContinuousDataCollect"));
    tmrCheckShutdown.setObjectName(QStringLiteral("tmrCheckShutdown"));
    tmrCheckShutdown.setInterval(5000);
    connect(&tmrContinuousDataCollect, &QTimer::timeout, this,
            &PedalReader::tmrContinuousDataCollect_Timer);
    connect(&tmrCheckShutdown, &QTimer::timeout, this, &PedalReader::tmrCheckShutdown_Timer);
}

PedalReader::~PedalReader() = default;

void PedalReader::Load() {
    // Clears bits an earlier run may have left, before the first poll can publish new ones.
    WritePedalState(programFolder_, 0);
    InitReader();
    tmrContinuousDataCollect.start();
    tmrCheckShutdown.start();
}

void PedalReader::InitReader() {
    // Only sets the pace; Load starts the timer afterwards.
    tmrContinuousDataCollect.stop();
    tmrContinuousDataCollect.setInterval(50);
}

void PedalReader::tmrContinuousDataCollect_Timer() {
    tmrContinuousDataCollect.stop();
    PollPedal();
    // Keeps a tick from restarting the timer once End has stopped it.
    if (!ended_) tmrContinuousDataCollect.start();
}

void PedalReader::PollPedal() {
    if (!DeviceKnown_) DeviceKnown_ = FindTheHid();
    // Not an else branch: the poll that finds the pedal also reads it.
    if (DeviceKnown_) ReadPedalReport();
}

bool PedalReader::FindTheHid() {
    DeviceKnown_ = false;
    for (const HidDeviceInfo& info : source_.Enumerate()) {
        if (info.vendorId != kPedalVendorId || info.productId != kPedalProductId) continue;
        std::unique_ptr<HidDevice> device = source_.Open(info.path);
        // A pedal without an input report can never be read: look on.
        if (!device || device->InputReportByteLength() < 1) continue;
        device_ = std::move(device);
        InputReportByteLength_ = device_->InputReportByteLength();
        return true;
    }
    return false;
}

void PedalReader::ReadPedalReport() {
    QByteArray report;
    switch (device_->ReadReport(kReadTimeoutMs, report)) {
    case HidReadResult::Timeout:
        // The pedal stays open: closing it would lose the report of a
        // change made before it is found again.
        return;
    case HidReadResult::Error:
        // Unplugged or failing: no pedal is held any more.
        WritePedalState(programFolder_, 0);
        Shutdown();
        // Must go with the closed device_: the next poll would otherwise read through a null
        // pointer instead of searching.
        DeviceKnown_ = false;
        return;
    case HidReadResult::Report:
        break;
    }
    // Brings each report to the device's full length. With a length of 8, a 2-byte report 00 05 is
    // followed by six zeros, and a longer one is cut to 8.
    QByteArray buffer(InputReportByteLength_, '\0');
    buffer.replace(0, std::min(report.size(), buffer.size()), report.left(buffer.size()));
    // The pedal bits are taken from the second byte; with a report length of 1 there is none and
    // the state file stays as it is.
    if (buffer.size() >= 2) WritePedalState(programFolder_, quint8(buffer[1]));
}

void PedalReader::tmrCheckShutdown_Timer() {
    const QString path = PedalShutdownFilePath(programFolder_);
    QFile file(path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) content = file.read(256);
    file.close();
    // A file that is missing or cannot be opened leaves content empty, which is no request.
    if (!IsShutdownRequest(content)) return;
    const QDateTime written = QFileInfo(path).lastModified();
    // Only a strictly older request is dropped; one with an equal or unreadable time is obeyed.
    if (written.isValid() && written < startedAt_) {
        // Left by an exit while no reader ran: not meant for this run.
        FileOps::Remove(path);
        return;
    }
    // Removed first, so that the next run does not find the request again.
    FileOps::Remove(path);
    WritePedalState(programFolder_, 0);
    Shutdown();
    End();
}

void PedalReader::Shutdown() {
    device_.reset();
}

void PedalReader::EndOnSignal(bool publishRelease) {
    if (publishRelease) WritePedalState(programFolder_, 0);
    Shutdown();
    End();
}

void PedalReader::End() {
    // The flag and the timers are settled before the callback, so no further tick starts work
    // while the program ends.
    ended_ = true;
    tmrContinuousDataCollect.stop();
    tmrCheckShutdown.stop();
    endProgram_();
}

} // namespace velmora
