#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

struct mpv_handle;
struct mpv_event;

namespace velmora {

// Where a player sends its sound and picture (mpv's "ao" and "vo"). The
// program uses the defaults; tests use "null" for both, or audio "pcm" with
// audioFile to capture the output as a WAV file.
struct MediaOutputs {
    // mpv's own order of sound outputs, then the null output: a seat without
    // a sound device still opens and plays a dictation (length, position,
    // end) in silence. Without an output that opens, mpv drops the sound
    // stream and an audio file has no length.
    QString audio = QStringLiteral("pipewire,pulse,alsa,jack,sdl,null");
    // "libmpv" draws through VideoWidget; "null" decodes without a picture.
    QString video = QStringLiteral("libmpv");
    QString audioFile;
};

struct MpvOption {
    const char* name;
    QByteArray value;
};

// Owns one started mpv handle and brings its events to this object's thread:
// mpv's wakeup only queues a drain here, and the drain hands every waiting
// event to the handler. A drain still queued when this object is destroyed
// is dropped with it.
class MpvHandle : public QObject {
    Q_OBJECT
  public:
    using EventHandler = std::function<void(const mpv_event&)>;

    // Creates and starts mpv with the options, the outputs' audio device and
    // (when set) its capture file; not ready when mpv refuses any of it.
    MpvHandle(const std::vector<MpvOption>& options, const MediaOutputs& outputs,
              EventHandler handler, QObject* parent = nullptr);
    // Stops the wakeups, then terminates and destroys the handle.
    ~MpvHandle() override;
    MpvHandle(const MpvHandle&) = delete;
    MpvHandle& operator=(const MpvHandle&) = delete;

    bool IsReady() const { return handle_ != nullptr; }
    explicit operator bool() const { return IsReady(); }
    // Null when not ready.
    mpv_handle* get() const { return handle_; }

    // Hands every event waiting now to the handler, in order; also called
    // directly by a player waiting for an event of its own.
    void Drain();

  private:
    // Runs on mpv's threads: may only queue the drain.
    static void Wakeup(void* self);

    mpv_handle* handle_ = nullptr;
    EventHandler handler_;
    std::atomic<bool> drainQueued_{false};
};

} // namespace velmora
