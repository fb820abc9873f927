/*
 * Starts an mpv handle and carries its events from mpv's threads to the thread of the owning
 * object. Start sets the options and initializes mpv, and the constructor then registers Wakeup.
 * Wakeup posts at most one pending Drain, and Drain empties mpv's queue into the handler. The flag
 * drainQueued_ is the one piece of state that both threads touch.
 */
#include "platform/media/mpv_handle.h"

#include <QFile>
#include <QPointer>

#include <mpv/client.h>

namespace velmora {

namespace {

mpv_handle* Start(const std::vector<MpvOption>& options, const MediaOutputs& outputs) {
    mpv_handle* handle = mpv_create();
    if (!handle) return nullptr;
    bool ok = mpv_set_option_string(handle, "ao", outputs.audio.toUtf8().constData()) >= 0;
    for (const MpvOption& o : options)
        ok = ok && mpv_set_option_string(handle, o.name, o.value.constData()) >= 0;
    if (ok && !outputs.audioFile.isEmpty())
        ok = mpv_set_option_string(handle, "ao-pcm-file",
                                   QFile::encodeName(outputs.audioFile).constData()) >= 0;
    if (!ok || mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return nullptr;
    }
    return handle;
}

} // namespace

// The handle and the handler are in place before the callback is registered, since Wakeup may run
// on another thread at once.
MpvHandle::MpvHandle(const std::vector<MpvOption>& options, const MediaOutputs& outputs,
                     EventHandler handler, QObject* parent)
    : QObject(parent), handle_(Start(options, outputs)), handler_(std::move(handler)) {
    if (handle_) mpv_set_wakeup_callback(handle_, &MpvHandle::Wakeup, this);
}

MpvHandle::~MpvHandle() {
    if (!handle_) return;
    // Once this returns no wakeup is running or will run; a drain it queued
    // is removed with this object.
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    mpv_terminate_destroy(handle_);
}

void MpvHandle::Wakeup(void* self) {
    auto* owner = static_cast<MpvHandle*>(self);
    // The exchange returns the old value, so three wakeups before the drain runs post one call,
    // not three.
    if (!owner->drainQueued_.exchange(true))
        QMetaObject::invokeMethod(owner, &MpvHandle::Drain, Qt::QueuedConnection);
}

void MpvHandle::Drain() {
    // Cleared before the queue is read: an event arriving during the loop then posts a new drain.
    // Cleared afterwards, that wakeup would be swallowed and its event left waiting.
    drainQueued_ = false;
    if (!handle_) return;
    // The handler may destroy its player, and with it this object.
    const QPointer<MpvHandle> alive(this);
    // A copy, because destroying this object inside the call would otherwise destroy the function
    // while it runs.
    const EventHandler handler = handler_;
    for (;;) {
        // A timeout of 0 never blocks. The event stays valid only until the next mpv_wait_event,
        // so a handler that calls Drain itself must be done with its event first.
        mpv_event* ev = mpv_wait_event(handle_, 0);
        if (ev->event_id == MPV_EVENT_NONE) break;
        if (handler) handler(*ev);
        if (!alive) return;
    }
}

} // namespace velmora
