#include "platform/pedal/pedalsense.h"

namespace velmora {

quint8 NullPedalsense::StartWatch(qint32, qint32, qint32, qint32&) {
    return 0;
}

QByteArray NullPedalsense::GetData(qint32) {
    return {};
}

void NullPedalsense::StopWatch(qint32) {}

} // namespace velmora
