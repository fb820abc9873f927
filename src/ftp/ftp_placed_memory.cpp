#include "ftp/ftp_placed_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include <limits>

#include "ftp/ftp_look_stamps.h"
#include "platform/core/file_ops.h"

namespace velmora {

namespace {

constexpr char kFormat[] = "velmora-ftp-placed 1";

QByteArray Escaped(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

QString Unescaped(const QByteArray& text) {
    return QUrl::fromPercentEncoding(text);
}

QString FineOf(const FtpFileFacts& facts) {
    if (!facts.modified.isEmpty()) return facts.modified;
    if (facts.listed.startsWith(QLatin1String("modify="))) return facts.listed.mid(7);
    return QString();
}

QString ListOf(const FtpFileFacts& facts) {
    return facts.listed.startsWith(QLatin1String("list=")) ? facts.listed : QString();
}

// The same second, and the same fraction of it where both give one.
bool SameFineTime(const QString& a, const QString& b) {
    if (a.left(14) != b.left(14)) return false;
    if (a.size() <= 15 || b.size() <= 15) return true;
    QString fa = a.mid(15), fb = b.mid(15);
    while (fa.endsWith(u'0'))
        fa.chop(1);
    while (fb.endsWith(u'0'))
        fb.chop(1);
    return fa == fb;
}

} // namespace

FtpPlacedMemory::FtpPlacedMemory(const QString& programFolder, int folder, const QString& host,
                                 const QString& user, const QString& serverFolder)
    : path_(programFolder + QStringLiteral("/Files/FtpPlaced/Folder %1.txt").arg(folder)),
      where_(host + u'\n' + user + u'\n' + serverFolder) {}

QByteArray FtpPlacedMemory::Header() const {
    QByteArray header = kFormat;
    for (const QString& part : where_.split(u'\n'))
        header += '\t' + Escaped(part);
    return header + '\n';
}

QByteArray FtpPlacedMemory::Line(const FtpPlacedFile& file) {
    return "+\t" + QByteArray::number(file.size) + '\t' + Escaped(file.fine) + '\t' +
           Escaped(file.listed) + '\t' + file.listedOn.toString(Qt::ISODate).toLatin1() + '\t' +
           Escaped(file.name) + '\n';
}

bool FtpPlacedMemory::Load() {
    files_.clear();
    nextOrder_ = lines_ = 0;
    ours_ = false;
    if (!QFileInfo::exists(path_)) return true;
    bool ok = false;
    const QByteArray text = FileOps::ReadFile(path_, &ok);
    if (!ok) return false;
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() + '\n' != Header()) return true;
    ours_ = true;
    // The last piece holds no line end: a line cut by a crash while it was
    // appended, or nothing.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != 6 || fields[0] != "+") continue;
        FtpPlacedFile file;
        bool sized = false;
        file.size = fields[1].toLongLong(&sized);
        file.fine = Unescaped(fields[2]);
        file.listed = Unescaped(fields[3]);
        file.listedOn = QDate::fromString(QString::fromLatin1(fields[4]), Qt::ISODate);
        file.name = Unescaped(fields[5]);
        ++lines_;
        if (sized && !file.name.isEmpty()) files_.insert(file.name, {file, nextOrder_++});
    }
    return true;
}

FtpPlacedMatch FtpPlacedMemory::Match(const QString& name, const FtpFileFacts& look) const {
    const auto held = files_.constFind(name);
    if (held == files_.cend() || !look.Found()) return FtpPlacedMatch::New;
    const FtpPlacedFile& file = held->file;
    if (look.size && *look.size != file.size) return FtpPlacedMatch::Changed;
    bool compared = false;
    const QString fine = FineOf(look);
    if (!file.fine.isEmpty() && !fine.isEmpty()) {
        if (!SameFineTime(file.fine, fine)) return FtpPlacedMatch::Changed;
        compared = true;
    }
    const QString listed = ListOf(look);
    if (!file.listed.isEmpty() && !listed.isEmpty()) {
        if (!ListedTimesSame(file.listed, file.listedOn, listed)) return FtpPlacedMatch::Changed;
        compared = true;
    }
    // Without its size or a time to hold, nothing tells it is the file.
    return compared && look.size ? FtpPlacedMatch::Placed : FtpPlacedMatch::New;
}

bool FtpPlacedMemory::WriteWhole() {
    QByteArray text = Header();
    QList<const Held*> inOrder;
    inOrder.reserve(files_.size());
    for (const Held& held : std::as_const(files_))
        inOrder << &held;
    std::sort(inOrder.begin(), inOrder.end(),
              [](const Held* a, const Held* b) { return a->order < b->order; });
    for (const Held* held : inOrder)
        text += Line(held->file);
    const QString folder = QFileInfo(path_).path();
    if (!QDir().mkpath(folder) || !FileOps::WriteFileAtomic(path_, text)) return false;
    FileOps::SyncToDisk(folder);
    ours_ = true;
    lines_ = files_.size();
    return true;
}

bool FtpPlacedMemory::Remember(const FtpPlacedFile& file) {
    const bool replaced = files_.contains(file.name);
    files_.insert(file.name, {file, nextOrder_++});
    bool whole = !ours_ || !QFileInfo::exists(path_);
    while (files_.size() > kMostFiles) {
        auto oldest = files_.begin();
        for (auto it = files_.begin(); it != files_.end(); ++it)
            if (it->order < oldest->order) oldest = it;
        files_.erase(oldest);
        whole = true;
    }
    // Lines beyond the files held are let go of now and then.
    if (whole || (replaced && lines_ + 1 > 2 * files_.size() + 64)) return WriteWhole();
    QFile f(path_);
    if (!f.open(QIODevice::Append) || f.write(Line(file)) < 0 || !f.flush()) return false;
    f.close();
    ++lines_;
    return FileOps::SyncToDisk(path_);
}

bool FtpPlacedMemory::Forget(const QSet<QString>& names) {
    bool any = false;
    for (const QString& name : names)
        any = files_.remove(name) > 0 || any;
    return !any || WriteWhole();
}

QSet<QString> FtpPlacedMemory::GoneOrChanged(
    const QSet<QString>& listed,
    const std::function<FtpFileFacts(const QString&)>& listedFacts) const {
    QSet<QString> names;
    for (auto it = files_.cbegin(); it != files_.cend(); ++it)
        if (!listed.contains(it.key()) ||
            Match(it.key(), listedFacts(it.key())) == FtpPlacedMatch::Changed)
            names.insert(it.key());
    return names;
}

FtpPlacedFile PlacedFileOf(const QString& name, qint64 size, const FtpFileFacts& after,
                           const FtpFileFacts& reference, QDate today) {
    FtpPlacedFile file;
    file.name = name;
    file.size = size;
    file.fine = FineOf(after);
    if (file.fine.isEmpty()) file.fine = FineOf(reference);
    file.listed = ListOf(after);
    if (file.listed.isEmpty()) file.listed = ListOf(reference);
    file.listedOn = today;
    return file;
}

} // namespace velmora
