#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

#include "platform/media/mpv_handle.h"

struct mpv_event;

namespace velmora {

// Plays the short spoken prompts and tones: a second mpv handle, audio only,
// with a volume of its own, so the system mixer and the dictation player's
// levels are never touched.
class PromptPlayer : public QObject {
    Q_OBJECT
  public:
    explicit PromptPlayer(const MediaOutputs& outputs = MediaOutputs(), QObject* parent = nullptr);
    ~PromptPlayer() override;
    PromptPlayer(const PromptPlayer&) = delete;
    PromptPlayer& operator=(const PromptPlayer&) = delete;

    bool IsReady() const { return mpv_.IsReady(); }

    // Cuts off any prompt still sounding and starts this WAV file once;
    // returns without waiting. fromMs and toMs (both >= 0) play only that
    // stretch. A missing or unreadable file sounds nothing.
    void Play(const QString& path, int fromMs = -1, int toMs = -1);
    // Silences the prompt and lets go of its file.
    void Stop();
    bool IsSounding() const { return sounding_; }

    // Loudness in per cent, 0 to 100; false (and no change) outside.
    bool SetVolume(int percent);
    int Volume() const { return volume_; }

  signals:
    // A prompt has stopped sounding: played out, cut off, stopped or failed.
    void Finished();

  private:
    void HandleEvent(const mpv_event& ev);

    int64_t entryId_ = -1;
    bool sounding_ = false;
    int volume_ = 100;
    MpvHandle mpv_;
};

} // namespace velmora
