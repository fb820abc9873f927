/*
 * Plays one prompt at a time on its own mpv handle and reports when it ends. Play stops the
 * current prompt, loads the new file and keeps the playlist entry id mpv returns; HandleEvent
 * matches end events against that id. The flag sounding_ ties the paths together: whichever clears
 * it emits Finished, so a started prompt reports its end once.
 */
#include "platform/media/prompt_player.h"

#include <QFileInfo>

#include <mpv/client.h>

#include <functional>
#include <vector>

namespace velmora {

namespace {

// Sound only, idle between prompts, nothing of mpv's own configuration or
// scripts.
std::vector<MpvOption> PromptOptions() {
    // With idle on, the handle outlives each file and can load the next; with keep-open off, a
    // prompt played out is unloaded and so yields the end event HandleEvent needs.
    return {
        {"config", "no"},        {"terminal", "no"},  {"input-default-bindings", "no"},
        {"load-scripts", "no"},  {"ytdl", "no"},      {"resume-playback", "no"},
        {"audio-display", "no"}, {"vid", "no"},       {"vo", "null"},
        {"idle", "yes"},         {"keep-open", "no"},
    };
}

} // namespace

PromptPlayer::PromptPlayer(const MediaOutputs& outputs, QObject* parent)
    : QObject(parent),
      mpv_(PromptOptions(), outputs, std::bind_front(&PromptPlayer::HandleEvent, this), this) {}

PromptPlayer::~PromptPlayer() = default;

void PromptPlayer::HandleEvent(const mpv_event& ev) {
    if (ev.event_id != MPV_EVENT_END_FILE) return;
    const auto* end = static_cast<mpv_event_end_file*>(ev.data);
    // The end event of a prompt cut off by Play can arrive after its successor has started. If
    // entry 4 was cut off and entry 5 sounds, the event for 4 is ignored.
    if (sounding_ && end->playlist_entry_id == entryId_) {
        sounding_ = false;
        emit Finished();
    }
}

void PromptPlayer::Play(const QString& path, int fromMs, int toMs) {
    if (!mpv_) return;
    Stop();
    const QFileInfo info(path);
    if (!info.isFile()) return;
    QByteArray options;
    // Milliseconds become seconds with three decimals: 1250 and 2000 give start=1.250,end=2.000.
    // With the default -1, or an end before the start, the text stays empty.
    if (fromMs >= 0 && toMs >= fromMs)
        options = "start=" + QByteArray::number(fromMs / 1000.0, 'f', 3) +
                  ",end=" + QByteArray::number(toMs / 1000.0, 'f', 3);
    // An absolute path is never taken for a URL.
    const QByteArray url = QFile::encodeName(info.absoluteFilePath());
    const char* args[] = {"loadfile", url.constData(), "replace",
                          options.isEmpty() ? nullptr : options.constData(), nullptr};
    mpv_node result;
    if (mpv_command_ret(mpv_.get(), args, &result) < 0) return;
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
    if (!mpv_) return;
    const char* args[] = {"stop", nullptr};
    mpv_command(mpv_.get(), args);
    // The flag is cleared before the signal, so mpv's own end event for this entry, drained later,
    // emits nothing more.
    if (sounding_) {
        sounding_ = false;
        emit Finished();
    }
}

bool PromptPlayer::SetVolume(int percent) {
    if (!mpv_ || percent < 0 || percent > 100) return false;
    double volume = percent;
    if (mpv_set_property(mpv_.get(), "volume", MPV_FORMAT_DOUBLE, &volume) < 0) return false;
    volume_ = percent;
    return true;
}

} // namespace velmora
