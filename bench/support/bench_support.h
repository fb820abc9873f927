#pragma once

// What the player benchmarks share: a test tone, an old file on disk, and
// boxes and a shell that answer nothing.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utime.h>

#include "platform/core/dialogs.h"
#include "platform/core/file_system_clock.h"
#include "platform/core/shell.h"

namespace velmora::bench {

// An empty file made by a plain open, past FileOps: another workstation's.
inline void Touch(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

// A 16-bit mono WAV of a 440 Hz tone.
inline QByteArray SineWav(int rate, int ms) {
    const int frames = int(qint64(rate) * ms / 1000);
    QByteArray b(44 + frames * 2, '\0');
    char* p = b.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + frames * 2, p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(rate, p + 24);
    qToLittleEndian<quint32>(rate * 2, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(frames * 2, p + 40);
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(16000 * std::sin(2 * M_PI * 440 * i / rate)),
                                p + 44 + 2 * i);
    return b;
}

// Waits until the files written so far are settled by their change time,
// which no dating sets back: once for a whole fixture, before it is timed.
inline void AwaitSettled() {
    QThread::msleep(velmora::kStillWritingMs + 50);
}

// Writes the file, its folder made, and dates it a minute back: old enough
// by its modification time that nothing takes it for a file still being
// written once its change time is too (AwaitSettled).
inline void WriteOldFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    f.close();
    struct utimbuf t = {::time(nullptr) - 60, ::time(nullptr) - 60};
    ::utime(QFile::encodeName(path).constData(), &t);
}

class SilentDialogs : public Dialogs {
  public:
    DialogAnswer Ask(const QString&, const QString&, DialogButtons, DialogIcon) override {
        return DialogAnswer::Ok;
    }
    std::optional<QString> Input(const QString&, const QString&, const QString&, int) override {
        return std::nullopt;
    }
};

class NoShell : public Shell {
  public:
    bool OpenUrl(const QUrl&, OpenFailed) override { return false; }
    bool OpenPath(const QString&, OpenFailed) override { return false; }
};

} // namespace velmora::bench
