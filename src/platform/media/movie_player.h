#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/file_in_use.h"
#include "platform/media/mpv_handle.h"

class QEventLoop;
struct mpv_render_context;
struct mpv_event;

namespace velmora {

// What became of an open: a failure tells a file another workstation took
// or moved from one that cannot be played, and either from a load that only
// took long. Only CannotPlay says anything of the file's bytes.
enum class MediaOpen {
    Opened,
    Missing,    // no such file (any more)
    Held,       // there, but another workstation holds it
    CannotPlay, // mpv could not load it (or no player)
    Slow,       // not loaded within kOpenTimeoutMs: a busy machine or share
    Superseded  // another open or a close took the player over meanwhile
};

// The one player control that measures and plays every dictation, over one
// mpv handle on the interface thread. Reads are answered from observed
// values; events arrive as Qt signals on the interface thread.
class MoviePlayer : public QObject {
    Q_OBJECT
  public:
    explicit MoviePlayer(const MediaOutputs& outputs = MediaOutputs(), QObject* parent = nullptr);
    ~MoviePlayer() override;
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // False when mpv could not be started; every call then fails or reads 0.
    bool IsReady() const { return mpv_.IsReady(); }

    // Opens a file (replacing and releasing the one open) and holds it
    // against other workstations; returns once it is loaded, stopped at 0.
    // The empty text closes and releases. False when the file cannot be
    // played: then nothing is open and nothing is held.
    bool SetMediaFile(const QString& path);
    // Closes the open file as SetMediaFile("") does, but hands its hold to
    // the caller: the file stays held against other workstations for as
    // long as the caller keeps it.
    FileHold ReleaseKeepingHold();
    // The same, with what kept a file from opening.
    MediaOpen OpenMediaFile(const QString& path);
    QString MediaFile() const { return file_; }

    // Length of the open file in seconds; 0 with nothing open.
    double MediaDuration() const { return duration_; }

    void PlayMedia();
    // Stops and keeps the position.
    void StopMedia();
    bool IsPlaying() const { return playing_; }

    void SetMediaPosition(double seconds);
    void SeekMediaMs(double ms);
    // While playing, the last position mpv reported moved on by the time
    // since at the current rate.
    double MediaPositionMs() const;

    // Playback rate, 0.40 to 2, pitch kept; false (and no change) outside.
    bool SetMediaRate(double rate);
    double MediaRate() const { return rate_; }
    // Attenuation in hundredths of a dB: 0 full, -2000 is -20 dB; false
    // (and no change) outside 0 to -10000.
    bool SetMediaVolume(int attenuation);
    int MediaVolume() const { return volume_; }
    // 0 centre; positive quietens the left channel, negative the right, in
    // hundredths of a dB; false (and no change) outside -10000 to 10000.
    bool SetMediaBalance(int balance);
    int MediaBalance() const { return balance_; }

    // Picture scale in per cent of the video's size (130 normal).
    void SetVideoScale(int scaleX, int scaleY);
    int VideoScaleX() const { return scaleX_; }
    int VideoScaleY() const { return scaleY_; }
    // Size of the open video's picture; empty for audio.
    QSize VideoSize() const { return videoSize_; }

    // Writes the current frame as a BMP file; true when saved.
    bool SaveVideoFrame(const QString& path);

    // Draws the current frame scaled into the target (used by VideoWidget).
    // False when there is nothing to draw.
    bool RenderFrame(QImage& target);

    // Longest wait for a file to load; a file still loading then is closed
    // and the open told as slow, never as a file that cannot be played.
    static constexpr int kOpenTimeoutMs = 15000;

  signals:
    // Repeatedly while playing: the position in seconds and as time text.
    void OnPlaying(double currentSeconds, const QString& timeText);
    // Once when the media has played to its end.
    void OnCompleted();
    // A new video frame can be drawn, or the picture's size or scale changed.
    void FrameReady();
    void VideoScaleChanged();

  private slots:
    void CheckEnd();

  private:
    void HandleEvent(const mpv_event& ev);
    // How a load ended: loaded, failed (mpv's own verdict on the file), or
    // still under way when the wait's bound passed.
    enum class LoadEnd { Loaded, Failed, StillLoading };
    LoadEnd WaitForLoad();
    void CloseFile();
    void ApplyBalanceFilter();
    void Seek(double seconds);
    void ReachedEnd();
    void ReadVideoSize();
    static void RenderUpdate(void* self);

    mpv_render_context* render_ = nullptr;
    std::atomic<bool> renderQueued_{false};

    QString file_;
    FileHold hold_;
    // The playlist entry being opened or open, and what became of it.
    int64_t entryId_ = -1;
    int64_t loadingId_ = -1;
    enum class Load { None, Waiting, Starting, Loaded, Failed } load_ = Load::None;
    QEventLoop* waitLoop_ = nullptr;
    quint64 openGeneration_ = 0;

    double duration_ = 0;
    // The last position observed (or sought) and when it was taken.
    double positionMs_ = 0;
    QElapsedTimer positionClock_;
    bool seeking_ = false;
    // Seeks asked, and whether mpv has taken the last of them: a restart
    // before that is an earlier seek's, its reports stale.
    uint64_t seeksAsked_ = 0;
    bool lastSeekTaken_ = true;
    bool eof_ = false;
    // While playing, looks for the end in case mpv folded a quick
    // "left the end, back at the end" into no change at all.
    QTimer endWatch_;
    bool playing_ = false;
    double rate_ = 1;
    int volume_ = 0;
    int balance_ = 0;
    int scaleX_ = 130;
    int scaleY_ = 130;
    QSize videoSize_;
    // Declared last so that it is destroyed first: mpv lets go of the file
    // before the hold on it is released.
    MpvHandle mpv_;
};

} // namespace velmora
