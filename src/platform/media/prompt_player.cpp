#include "platform/media/prompt_player.h"

#include <QFileInfo>

#include <mpv/client.h>

#include "platform/media/mpv_setup.h"

namespace velmora {

PromptPlayer::PromptPlayer(const MediaOutputs& outputs, QObject* parent) : QObject(parent) {
    handle_ = CreateMpvHandle({{"config", "no"},
                               {"terminal", "no"},
                               {"input-default-bindings", "no"},
                               {"load-scripts", "no"},
                               {"ytdl", "no"},
                               {"resume-playback", "no"},
                               {"audio-display", "no"},
                               {"vid", "no"},
                               {"vo", "null"},
                               {"idle", "yes"},
                               {"keep-open", "no"}},
                              outputs);
    if (!handle_)
        return;
    mpv_set_wakeup_callback(handle_, &PromptPlayer::Wakeup, this);
}

PromptPlayer::~PromptPlayer() {
    if (handle_) {
        mpv_set_wakeup_callback(handle_, nullptr, nullptr);
        mpv_terminate_destroy(handle_);
    }
}

void PromptPlayer::Wakeup(void* self) {
    auto* p = static_cast<PromptPlayer*>(self);
    if (!p->drainQueued_.exchange(true))
        QMetaObject::invokeMethod(p, "Drain", Qt::QueuedConnection);
}

void PromptPlayer::Drain() {
    drainQueued_ = false;
    if (!handle_)
        return;
    for (;;) {
        mpv_event* ev = mpv_wait_event(handle_, 0);
        if (ev->event_id == MPV_EVENT_NONE)
            break;
        if (ev->event_id != MPV_EVENT_END_FILE)
            continue;
        const auto* end = static_cast<mpv_event_end_file*>(ev->data);
        if (sounding_ && end->playlist_entry_id == entryId_) {
            sounding_ = false;
            emit Finished();
        }
    }
}

void PromptPlayer::Play(const QString& path, int fromMs, int toMs) {
    if (!handle_)
        return;
    Stop();
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    QByteArray options;
    if (fromMs >= 0 && toMs >= fromMs)
        options = "start=" + QByteArray::number(fromMs / 1000.0, 'f', 3) +
                  ",end=" + QByteArray::number(toMs / 1000.0, 'f', 3);
    // An absolute path is never taken for a URL.
    const QByteArray url = QFile::encodeName(info.absoluteFilePath());
    const char* args[] = {"loadfile", url.constData(), "replace",
                          options.isEmpty() ? nullptr : options.constData(), nullptr};
    mpv_node result;
    if (mpv_command_ret(handle_, args, &result) < 0)
        return;
    entryId_ = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i)
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                entryId_ = result.u.list->values[i].u.int64;
    }
    mpv_free_node_contents(&result);
    sounding_ = true;
}

void PromptPlayer::Stop() {
    if (!handle_)
        return;
    const char* args[] = {"stop", nullptr};
    mpv_command(handle_, args);
    if (sounding_) {
        sounding_ = false;
        emit Finished();
    }
}

bool PromptPlayer::SetVolume(int percent) {
    if (!handle_ || percent < 0 || percent > 100)
        return false;
    double volume = percent;
    if (mpv_set_property(handle_, "volume", MPV_FORMAT_DOUBLE, &volume) < 0)
        return false;
    volume_ = percent;
    return true;
}

} // namespace velmora
