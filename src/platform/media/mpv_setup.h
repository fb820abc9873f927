#pragma once

#include <QByteArray>

#include <initializer_list>

struct mpv_handle;

namespace velmora {

struct MediaOutputs;

struct MpvOption {
    const char* name;
    QByteArray value;
};

// Creates and starts an mpv handle with the options, the outputs' audio
// device and (when set) its capture file; null when mpv refuses any of it.
mpv_handle* CreateMpvHandle(std::initializer_list<MpvOption> options, const MediaOutputs& outputs);

} // namespace velmora
