#include "platform/media/movie_player.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/interface_waits.h"
#include "platform/core/time_text.h"

namespace velmora {

namespace {

enum Observed : uint64_t { kTimePos = 1, kDuration, kEofReached, kWidth, kHeight };
// Replies to seeks: this plus the seek's number.
constexpr uint64_t kSeekReplies = uint64_t(1) << 32;

constexpr double kMinRate = 0.40;
constexpr double kMaxRate = 2.0;
constexpr int kQuietest = -10000;

QByteArray Num(double v) {
    return QByteArray::number(v, 'f', 6);
}

// Gain of an attenuation in hundredths of a dB.
double GainOf(int attenuation) {
    return std::pow(10.0, attenuation / 2000.0);
}

int Command(mpv_handle* h, std::initializer_list<const char*> args) {
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    return mpv_command(h, argv.data());
}

// A paused, idle player that stays on a file's last frame at its end, with
// nothing of mpv's own interface, configuration or scripts.
std::vector<MpvOption> MovieOptions(const MediaOutputs& outputs) {
    return {
        {"config", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"osc", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        // The chosen file is played as it is: a playlist, an edit list or
        // a stream manifest inside it is not followed to other files or to
        // the network.
        {"access-references", "no"},
        {"resume-playback", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"audio-display", "no"},
        {"osd-level", "0"},
        {"idle", "yes"},
        // At the end the last position stays instead of the file unloading.
        {"keep-open", "yes"},
        {"pause", "yes"},
        {"hr-seek", "yes"},
        {"audio-pitch-correction", "yes"},
        {"vo", outputs.video.toUtf8()},
    };
}

} // namespace

MoviePlayer::MoviePlayer(const MediaOutputs& outputs, QObject* parent)
    : QObject(parent),
      mpv_(MovieOptions(outputs), outputs, std::bind_front(&MoviePlayer::HandleEvent, this), this) {
    endWatch_.setInterval(100);
    connect(&endWatch_, &QTimer::timeout, this, &MoviePlayer::CheckEnd);
    mpv_handle* const handle = mpv_.get();
    if (!handle) return;
    mpv_observe_property(handle, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(handle, kWidth, "width", MPV_FORMAT_INT64);
    mpv_observe_property(handle, kHeight, "height", MPV_FORMAT_INT64);

    if (outputs.video == QLatin1String("libmpv")) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&render_, handle, params) < 0)
            render_ = nullptr;
        else
            mpv_render_context_set_update_callback(render_, &MoviePlayer::RenderUpdate, this);
    }
}

MoviePlayer::~MoviePlayer() {
    if (render_) {
        mpv_render_context_set_update_callback(render_, nullptr, nullptr);
        mpv_render_context_free(render_);
    }
    // mpv_ goes next, then the hold on the file.
}

void MoviePlayer::RenderUpdate(void* self) {
    auto* p = static_cast<MoviePlayer*>(self);
    if (!p->renderQueued_.exchange(true))
        QMetaObject::invokeMethod(
            p,
            [p] {
                p->renderQueued_ = false;
                emit p->FrameReady();
            },
            Qt::QueuedConnection);
}

void MoviePlayer::HandleEvent(const mpv_event& ev) {
    switch (ev.event_id) {
    case MPV_EVENT_START_FILE:
        entryId_ = static_cast<mpv_event_start_file*>(ev.data)->playlist_entry_id;
        break;
    case MPV_EVENT_FILE_LOADED:
        if (load_ == Load::Waiting && entryId_ == loadingId_) load_ = Load::Starting;
        break;
    case MPV_EVENT_END_FILE: {
        // A file that fails, or turns out to be a playlist of others, is
        // not opened.
        const auto* end = static_cast<mpv_event_end_file*>(ev.data);
        if ((load_ == Load::Waiting || load_ == Load::Starting) &&
            end->playlist_entry_id == loadingId_) {
            load_ = Load::Failed;
            if (waitLoop_) waitLoop_->quit();
        }
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
        if (ev.reply_userdata == kSeekReplies + seeksAsked_) {
            lastSeekTaken_ = true;
            // Refused: no restart will come for it.
            if (ev.error < 0) seeking_ = false;
        }
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // Loaded and the first frame decoded: ready to show and save.
        if (load_ == Load::Starting) {
            load_ = Load::Loaded;
            if (waitLoop_) waitLoop_->quit();
        }
        // An earlier seek landing while a later one waits: the later one
        // still stands until its own restart.
        if (seeking_ && !lastSeekTaken_) break;
        if (seeking_) positionClock_.restart();
        seeking_ = false;
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        if (load_ != Load::Loaded) break;
        const auto* prop = static_cast<mpv_event_property*>(ev.data);
        if (ev.reply_userdata == kTimePos && prop->format == MPV_FORMAT_DOUBLE) {
            // While stopped only our own seeks move the position; mpv's
            // reports then may still reflect the audio buffer refilling.
            if (seeking_ || !playing_) break;
            positionMs_ = *static_cast<double*>(prop->data) * 1000.0;
            positionClock_.restart();
            QString text;
            FormatMsAsHms(positionMs_, text);
            emit OnPlaying(positionMs_ / 1000.0, text);
        } else if (ev.reply_userdata == kDuration && prop->format == MPV_FORMAT_DOUBLE) {
            duration_ = *static_cast<double*>(prop->data);
        } else if (ev.reply_userdata == kEofReached && prop->format == MPV_FORMAT_FLAG) {
            const bool eof = *static_cast<int*>(prop->data) != 0;
            const bool completed = eof && !eof_ && playing_;
            eof_ = eof;
            if (completed) ReachedEnd();
        } else if ((ev.reply_userdata == kWidth || ev.reply_userdata == kHeight)) {
            ReadVideoSize();
        }
        break;
    }
    default:
        break;
    }
}

void MoviePlayer::ReachedEnd() {
    // The player rests at the end; the last position report may still be on
    // its way.
    endWatch_.stop();
    playing_ = false;
    positionMs_ = duration_ * 1000.0;
    emit OnCompleted();
}

void MoviePlayer::CheckEnd() {
    if (!mpv_ || load_ != Load::Loaded || !playing_ || seeking_ || eof_) {
        if (!playing_) endWatch_.stop();
        return;
    }
    int eof = 0;
    if (mpv_get_property(mpv_.get(), "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0 && eof) {
        eof_ = true;
        ReachedEnd();
    }
}

FileHold MoviePlayer::ReleaseKeepingHold() {
    FileHold kept = std::move(hold_);
    CloseFile();
    return kept;
}

bool MoviePlayer::SetMediaFile(const QString& path) {
    return OpenMediaFile(path) == MediaOpen::Opened;
}

MediaOpen MoviePlayer::OpenMediaFile(const QString& path) {
    CloseFile();
    if (path.isEmpty()) return MediaOpen::Opened;
    if (!mpv_) return MediaOpen::CannotPlay;
    const QFileInfo info(path);
    // An absolute path is never taken for a URL or a protocol.
    const QString absolute = info.absoluteFilePath();
    if (!info.isFile()) return MediaOpen::Missing;
    // Another workstation may have taken or moved the file since this one
    // last looked: neither makes it a file that cannot be played.
    if (!hold_.Take(absolute))
        return QFileInfo::exists(absolute) ? MediaOpen::Held : MediaOpen::Missing;

    const quint64 generation = ++openGeneration_;
    mpv_node result;
    const QByteArray native = QFile::encodeName(absolute);
    const char* args[] = {"loadfile", native.constData(), "replace", nullptr};
    if (mpv_command_ret(mpv_.get(), args, &result) < 0) {
        hold_.Release();
        return MediaOpen::CannotPlay;
    }
    loadingId_ = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                loadingId_ = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    load_ = Load::Waiting;

    const LoadEnd end = WaitForLoad();
    // A later open or close took over meanwhile: nothing is known of this
    // file.
    if (generation != openGeneration_) return MediaOpen::Superseded;
    if (end != LoadEnd::Loaded) {
        CloseFile();
        return end == LoadEnd::Failed ? MediaOpen::CannotPlay : MediaOpen::Slow;
    }
    file_ = path;
    eof_ = false;
    positionMs_ = 0;
    double duration = 0;
    if (mpv_get_property(mpv_.get(), "duration", MPV_FORMAT_DOUBLE, &duration) < 0 || duration < 0)
        duration = 0;
    duration_ = duration;
    ReadVideoSize();
    return MediaOpen::Opened;
}

// Runs the event loop (without user input, which waits its turn) until the
// file has loaded and shows its first frame, or has failed, or the bounded
// wait has passed.
MoviePlayer::LoadEnd MoviePlayer::WaitForLoad() {
    mpv_.Drain();
    const auto pending = [this] { return load_ == Load::Waiting || load_ == Load::Starting; };
    const auto end = [&] {
        if (load_ == Load::Loaded) return LoadEnd::Loaded;
        return pending() ? LoadEnd::StillLoading : LoadEnd::Failed;
    };
    if (!pending()) return end();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(kOpenTimeoutMs);
    QEventLoop* outer = waitLoop_;
    waitLoop_ = &loop;
    while (pending() && timer.isActive())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    waitLoop_ = outer;
    // A click made while the file loaded (Save, Complete) is taken now, not
    // at the next unrelated event.
    HandOverHeldInput();
    return end();
}

void MoviePlayer::CloseFile() {
    if (load_ == Load::Waiting || load_ == Load::Starting) {
        ++openGeneration_;
        if (waitLoop_) waitLoop_->quit();
    }
    if (mpv_ && load_ != Load::None) {
        int pause = 1;
        mpv_set_property(mpv_.get(), "pause", MPV_FORMAT_FLAG, &pause);
        Command(mpv_.get(), {"stop"});
    }
    load_ = Load::None;
    loadingId_ = -1;
    file_.clear();
    hold_.Release();
    duration_ = 0;
    positionMs_ = 0;
    seeking_ = false;
    eof_ = false;
    playing_ = false;
    endWatch_.stop();
    if (!videoSize_.isEmpty()) {
        videoSize_ = QSize();
        emit FrameReady();
    }
}

double MoviePlayer::MediaPositionMs() const {
    if (!playing_ || seeking_ || !positionClock_.isValid()) return positionMs_;
    double ms = positionMs_ + double(positionClock_.nsecsElapsed()) / 1e6 * rate_;
    if (duration_ > 0) ms = std::min(ms, duration_ * 1000.0);
    return ms;
}

void MoviePlayer::PlayMedia() {
    if (load_ != Load::Loaded) return;
    positionClock_.restart();
    playing_ = true;
    endWatch_.start();
    int pause = 0;
    mpv_set_property(mpv_.get(), "pause", MPV_FORMAT_FLAG, &pause);
}

void MoviePlayer::StopMedia() {
    if (load_ != Load::Loaded) return;
    const bool wasPlaying = playing_;
    const double stoppedAt = MediaPositionMs();
    playing_ = false;
    endWatch_.stop();
    int pause = 1;
    mpv_set_property(mpv_.get(), "pause", MPV_FORMAT_FLAG, &pause);
    // mpv reports positions in steps of its audio buffer, so the pause lands
    // a little away from the last report: stand exactly where we say we
    // stopped, and play on from there.
    if (wasPlaying && !eof_) Seek(stoppedAt / 1000.0);
}

void MoviePlayer::SetMediaPosition(double seconds) {
    Seek(seconds);
}

void MoviePlayer::SeekMediaMs(double ms) {
    Seek(ms / 1000.0);
}

void MoviePlayer::Seek(double seconds) {
    if (load_ != Load::Loaded || std::isnan(seconds)) return;
    seconds = std::max(0.0, seconds);
    if (duration_ > 0) seconds = std::min(seconds, duration_);
    const QByteArray target = Num(seconds);
    // Asked in order with everything else; its reply comes before its
    // restart, after any restart of an earlier seek.
    const char* argv[] = {"seek", target.constData(), "absolute+exact", nullptr};
    if (mpv_command_async(mpv_.get(), kSeekReplies + seeksAsked_ + 1, argv) < 0) return;
    ++seeksAsked_;
    lastSeekTaken_ = false;
    // Until the seek has landed, reads give its target.
    positionMs_ = seconds * 1000.0;
    seeking_ = true;
    // Leaving the end: mpv may not report the flag going off and on again.
    if (seconds < duration_) eof_ = false;
}

bool MoviePlayer::SetMediaRate(double rate) {
    if (!mpv_ || !(rate >= kMinRate - 1e-9 && rate <= kMaxRate + 1e-9)) return false;
    if (mpv_set_property(mpv_.get(), "speed", MPV_FORMAT_DOUBLE, &rate) < 0) return false;
    rate_ = rate;
    return true;
}

bool MoviePlayer::SetMediaVolume(int attenuation) {
    if (!mpv_ || attenuation > 0 || attenuation < kQuietest) return false;
    // mpv's volume is cubic: its gain is (volume / 100)^3.
    double volume = 100.0 * std::cbrt(GainOf(attenuation));
    if (mpv_set_property(mpv_.get(), "volume", MPV_FORMAT_DOUBLE, &volume) < 0) return false;
    volume_ = attenuation;
    return true;
}

bool MoviePlayer::SetMediaBalance(int balance) {
    if (!mpv_ || balance < kQuietest || balance > -kQuietest) return false;
    balance_ = balance;
    ApplyBalanceFilter();
    return true;
}

void MoviePlayer::ApplyBalanceFilter() {
    if (!mpv_) return;
    if (balance_ == 0) {
        Command(mpv_.get(), {"af", "clr", ""});
        return;
    }
    const double left = balance_ > 0 ? GainOf(-balance_) : 1.0;
    const double right = balance_ < 0 ? GainOf(balance_) : 1.0;
    // Names rather than numbers, so one filter serves mono and stereo files.
    const QByteArray graph = "lavfi=[pan=stereo|c0=" + Num(left) + "*FL+" + Num(left) +
                             "*FC|c1=" + Num(right) + "*FR+" + Num(right) + "*FC]";
    Command(mpv_.get(), {"af", "set", graph.constData()});
}

void MoviePlayer::SetVideoScale(int scaleX, int scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    emit VideoScaleChanged();
}

void MoviePlayer::ReadVideoSize() {
    int64_t w = 0;
    int64_t h = 0;
    QSize size;
    if (load_ == Load::Loaded && mpv_get_property(mpv_.get(), "width", MPV_FORMAT_INT64, &w) >= 0 &&
        mpv_get_property(mpv_.get(), "height", MPV_FORMAT_INT64, &h) >= 0 && w > 0 && h > 0)
        size = QSize(int(w), int(h));
    if (size != videoSize_) {
        videoSize_ = size;
        emit FrameReady();
    }
}

bool MoviePlayer::SaveVideoFrame(const QString& path) {
    if (load_ != Load::Loaded || path.isEmpty()) return false;
    const char* args[] = {"screenshot-raw", "video", nullptr};
    mpv_node result;
    if (mpv_command_ret(mpv_.get(), args, &result) < 0) return false;
    int64_t w = 0, h = 0, stride = 0;
    QByteArray format;
    const mpv_byte_array* data = nullptr;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list* m = result.u.list;
        for (int i = 0; i < m->num; ++i) {
            const char* key = m->keys[i];
            const mpv_node& v = m->values[i];
            if (v.format == MPV_FORMAT_INT64 && qstrcmp(key, "w") == 0)
                w = v.u.int64;
            else if (v.format == MPV_FORMAT_INT64 && qstrcmp(key, "h") == 0)
                h = v.u.int64;
            else if (v.format == MPV_FORMAT_INT64 && qstrcmp(key, "stride") == 0)
                stride = v.u.int64;
            else if (v.format == MPV_FORMAT_STRING && qstrcmp(key, "format") == 0)
                format = v.u.string;
            else if (v.format == MPV_FORMAT_BYTE_ARRAY && qstrcmp(key, "data") == 0)
                data = v.u.ba;
        }
    }
    bool saved = false;
    // "bgr0" is the byte order of a 32-bit RGB image on this little-endian
    // machine.
    if (format == "bgr0" && w > 0 && h > 0 && stride >= w * 4 && data &&
        data->size >= size_t(stride * h)) {
        const QImage frame(static_cast<const uchar*>(data->data), int(w), int(h), int(stride),
                           QImage::Format_RGB32);
        // Written aside and renamed into place: a failed save leaves no file.
        QSaveFile out(path);
        saved = out.open(QIODevice::WriteOnly) && frame.save(&out, "BMP") && out.commit();
    }
    mpv_free_node_contents(&result);
    return saved;
}

bool MoviePlayer::RenderFrame(QImage& target) {
    if (!render_ || target.isNull() || target.format() != QImage::Format_RGB32) return false;
    mpv_render_context_update(render_);
    int size[2] = {target.width(), target.height()};
    size_t stride = size_t(target.bytesPerLine());
    char format[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},      {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride}, {MPV_RENDER_PARAM_SW_POINTER, target.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(render_, params) >= 0 && !videoSize_.isEmpty();
}

} // namespace velmora
