/*
 * Builds a started mpv handle in one call and gives it to the caller, who must end it with
 * mpv_terminate_destroy; no wakeup callback is set here.
 */
#include "platform/media/mpv_setup.h"

#include <QFile>

#include <mpv/client.h>

#include "platform/media/movie_player.h"

namespace velmora {

mpv_handle* CreateMpvHandle(std::initializer_list<MpvOption> options, const MediaOutputs& outputs) {
    mpv_handle* handle = mpv_create();
    if (!handle)
        return nullptr;
    bool ok = mpv_set_option_string(handle, "ao", outputs.audio.toUtf8().constData()) >= 0;
    for (const MpvOption& o : options)
        ok = ok && mpv_set_option_string(handle, o.name, o.value.constData()) >= 0;
    if (ok && !outputs.audioFile.isEmpty())
        ok = mpv_set_option_string(handle, "ao-pcm-file",
                                   QFile::encodeName(outputs.audioFile).constData()) >= 0;
    // One refused option leaves ok false and skips the rest; the half-built handle is then
    // destroyed, so null leaks nothing.
    if (!ok || mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return nullptr;
    }
    return handle;
}

} // namespace velmora
