#pragma once
// A source folder of conforming dictations with their length files, shared
// by the work-list benchmarks, and the quiet parts they run with.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <memory>

#include "intake/aux_length_file.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_system_clock.h"

namespace velmora {
namespace {

// A 16-bit mono WAV of 100 ms.
QByteArray SmallWav() {
    const int rate = 8000, samples = 800;
    QByteArray data(samples * 2, '\0');
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&wav](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    u32(36 + quint32(data.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(data.size()));
    return wav + data;
}

QString DictationName(int i) {
    QString name = QStringLiteral("%1 0 Author-%2 %3 %4 %5 %6 %7 %8 %9 ")
                       .arg(100000 + i)
                       .arg(i % 50)
                       .arg(i % 1000)
                       .arg(1 + i % 12)
                       .arg(1 + i % 28)
                       .arg(2024 + i % 3)
                       .arg(i % 24)
                       .arg(i % 60)
                       .arg((i * 7) % 60);
    name += QStringLiteral("%1 0 %2 R%3 ").arg(1 + i % 20).arg(1 + i % 15).arg(i);
    const bool saved = i % 7 == 0;
    name += saved ? QStringLiteral("61250 ") : QStringLiteral("0 ");
    name += i % 10 == 0 ? QStringLiteral("P_") : QStringLiteral("0_");
    if (saved) name += QStringLiteral("Typist1 989 1 16 2024 10 0 0");
    return name + QStringLiteral(".wav");
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
}

// A source folder of n dictations with their length files, dated back so
// that the in-use test takes them for settled files.
struct Folder {
    QTemporaryDir dir;
    QString source;
    QStringList names;
};

Folder& FolderOf(int n) {
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& slot = folders[n];
    if (slot) return *slot;
    slot = std::make_unique<Folder>();
    Folder& f = *slot;
    f.source = f.dir.path() + QStringLiteral("/InQueue/");
    QDir().mkpath(f.source + QStringLiteral("AuxFileData"));
    const QByteArray wav = SmallWav();
    for (int i = 0; i < n; ++i) {
        const QString name = DictationName(i);
        f.names << name;
        WriteFile(f.source + name, wav);
        WriteFile(AuxLengthFile::PathOf(f.source, name), AuxLengthFile::Format(100));
    }
    // Settled an hour ago, and by the change time too.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : f.names) {
        QFile file(f.source + name);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(past, QFileDevice::FileModificationTime);
    }
    QThread::msleep(kStillWritingMs + 50);
    return f;
}

// The program's wall clock for the names; the monotonic clock leaps a second
// on every reading, so that the relocation's closing pause ends at once.
class LeapingClock : public SystemClock {
  public:
    qint64 MonotonicMs() const override { return now_ += 1000; }

  private:
    mutable qint64 now_ = 0;
};

class SilentDialogs : public Dialogs {
  public:
    DialogAnswer Ask(const QString&, const QString&, DialogButtons, DialogIcon) override {
        return DialogAnswer::Ok;
    }
    std::optional<QString> Input(const QString&, const QString&, const QString&, int) override {
        return std::nullopt;
    }
};

} // namespace
} // namespace velmora
