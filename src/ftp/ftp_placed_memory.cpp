#include "ftp/ftp_placed_memory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include "ftp/ftp_look_stamps.h"
#include "platform/core/file_ops.h"

namespace velmora {

namespace {

constexpr char kFormat[] = "velmora-ftp-placed 2";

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

// The server folder as one text: the host as it is connected to (its ASCII
// form, any case) with its port, the user, and the folder's steps (a
// leading "/": from the root), so that one folder named two ways is one.
QString ServerFolderOf(const QString& serverId, const QString& user, const QString& folder) {
    QByteArray host;
    int port = 21;
    QString where = SplitFtpServerId(serverId, host, port)
                        ? QString::fromLatin1(host).toLower() + u':' + QString::number(port)
                        : serverId;
    QString steps = folder.split(u'/', Qt::SkipEmptyParts).join(u'/');
    if (folder.startsWith(u'/')) steps.prepend(u'/');
    return where + u'\n' + user + u'\n' + steps;
}

QByteArray PlacedLine(const FtpPlacedFile& file) {
    return "+\t" + QByteArray::number(file.size) + '\t' + Escaped(file.fine) + '\t' +
           Escaped(file.listed) + '\t' + file.listedOn.toString(Qt::ISODate).toLatin1() + '\t' +
           file.digest.toHex() + '\t' + (file.proven ? "1" : "0") + '\t' + Escaped(file.name) +
           '\n';
}

QByteArray ForgottenLine(const QString& name) {
    return "-\t" + Escaped(name) + '\n';
}

} // namespace

QByteArray FtpPlacedDigest(const QString& path) {
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
}

FtpPlacedMemory::FtpPlacedMemory(const QString& programFolder, const QString& serverId,
                                 const QString& user, const QString& serverFolder)
    : where_(ServerFolderOf(serverId, user, serverFolder)) {
    // One file per server folder, named by its digest: any text a host, user
    // or folder holds makes a plain file name.
    const QByteArray key = QCryptographicHash::hash(where_.toUtf8(), QCryptographicHash::Sha256);
    path_ = programFolder + QStringLiteral("/Files/FtpPlaced/") +
            QString::fromLatin1(key.toHex().left(32)) + QStringLiteral(".txt");
}

QByteArray FtpPlacedMemory::Header() const {
    QByteArray header = kFormat;
    for (const QString& part : where_.split(u'\n'))
        header += '\t' + Escaped(part);
    return header + '\n';
}

const FtpPlacedFile* FtpPlacedMemory::Find(const QString& name) const {
    const auto held = files_.constFind(name);
    return held == files_.cend() ? nullptr : &held->file;
}

FtpPlacedRead FtpPlacedMemory::Load() {
    files_.clear();
    nextOrder_ = lines_ = 0;
    ours_ = false;
    if (!QFileInfo::exists(path_)) return FtpPlacedRead::Read;
    bool ok = false;
    const QByteArray text = FileOps::ReadFile(path_, &ok);
    if (!ok) return FtpPlacedRead::Unreadable;
    const QByteArray header = Header();
    bool damaged = !text.startsWith(header);
    // A line at a time, so that a long damaged file costs no more than its
    // reading. The last piece holds no line end: a line cut by a crash while
    // it was appended, or nothing.
    for (qsizetype at = header.size(), end = 0; !damaged && (end = text.indexOf('\n', at)) >= 0;
         at = end + 1) {
        const QList<QByteArray> fields = text.sliced(at, end - at).split('\t');
        ++lines_;
        if (fields.size() == 2 && fields[0] == "-") {
            files_.remove(Unescaped(fields[1]));
            continue;
        }
        FtpPlacedFile file;
        bool sized = false;
        if (fields.size() == 8 && fields[0] == "+") {
            file.size = fields[1].toLongLong(&sized);
            file.fine = Unescaped(fields[2]);
            file.listed = Unescaped(fields[3]);
            file.listedOn = QDate::fromString(QString::fromLatin1(fields[4]), Qt::ISODate);
            file.digest = QByteArray::fromHex(fields[5]);
            file.proven = fields[6] == "1";
            file.name = Unescaped(fields[7]);
        }
        // A digest that could not be taken is none: such a file's bytes
        // prove nothing.
        if (!sized || file.name.isEmpty() || (!file.digest.isEmpty() && file.digest.size() != 32)) {
            damaged = true;
            break;
        }
        files_.insert(file.name, {file, nextOrder_++});
    }
    if (!damaged) {
        ours_ = true;
        if (files_.size() > kMostFiles) {
            DropOldest();
            WriteWhole();
        }
        return FtpPlacedRead::Read;
    }
    // What follows a damaged line cannot be trusted: the records before it
    // are kept, and the file is made whole again.
    DropOldest();
    WriteWhole();
    return FtpPlacedRead::Damaged;
}

void FtpPlacedMemory::DropOldest() {
    if (files_.size() <= kMostFiles) return;
    QList<qint64> orders;
    orders.reserve(files_.size());
    for (const Held& held : std::as_const(files_))
        orders << held.order;
    std::nth_element(orders.begin(), orders.end() - kMostFiles, orders.end());
    const qint64 keepFrom = *(orders.end() - kMostFiles);
    files_.removeIf([keepFrom](QHash<QString, Held>::iterator it) { return it->order < keepFrom; });
}

FtpPlacedMatch FtpPlacedMemory::Match(const QString& name, const FtpFileFacts& look) const {
    const auto held = files_.constFind(name);
    if (held == files_.cend() || !look.Found()) return FtpPlacedMatch::New;
    const FtpPlacedFile& file = held->file;
    if (look.size && *look.size != file.size) return FtpPlacedMatch::Changed;
    const QString fine = FineOf(look);
    if (!file.fine.isEmpty() && !fine.isEmpty() && !SameFineTime(file.fine, fine))
        return FtpPlacedMatch::Changed;
    const QString listed = ListOf(look);
    if (!file.listed.isEmpty() && !listed.isEmpty() &&
        !ListedTimesSame(file.listed, file.listedOn, listed))
        return FtpPlacedMatch::Changed;
    return FtpPlacedMatch::ToProve;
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
        text += PlacedLine(held->file);
    const QString folder = QFileInfo(path_).path();
    if (!QDir().mkpath(folder) || !FileOps::WriteFileAtomic(path_, text)) return false;
    FileOps::SyncToDisk(folder);
    ours_ = true;
    lines_ = files_.size();
    return true;
}

bool FtpPlacedMemory::Append(const QByteArray& lines, int count) {
    // Lines beyond the files held are let go of now and then.
    if (!ours_ || !QFileInfo::exists(path_) || lines_ + count > 2 * files_.size() + 64)
        return WriteWhole();
    QFile f(path_);
    if (!f.open(QIODevice::Append) || f.write(lines) != lines.size() || !f.flush()) return false;
    f.close();
    lines_ += count;
    return FileOps::SyncToDisk(path_);
}

bool FtpPlacedMemory::Remember(const FtpPlacedFile& file) {
    files_.insert(file.name, {file, nextOrder_++});
    if (files_.size() > kMostFiles) {
        DropOldest();
        return WriteWhole();
    }
    return Append(PlacedLine(file), 1);
}

bool FtpPlacedMemory::Forget(const QSet<QString>& names) {
    QByteArray lines;
    int count = 0;
    for (const QString& name : names)
        if (files_.remove(name) > 0) {
            lines += ForgottenLine(name);
            ++count;
        }
    return count == 0 || Append(lines, count);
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
                           const FtpFileFacts& reference, QDate today, const QByteArray& digest,
                           bool proven) {
    FtpPlacedFile file;
    file.name = name;
    file.size = size;
    file.fine = FineOf(after);
    if (file.fine.isEmpty()) file.fine = FineOf(reference);
    file.listed = ListOf(after);
    if (file.listed.isEmpty()) file.listed = ListOf(reference);
    file.listedOn = today;
    file.digest = digest;
    file.proven = proven;
    return file;
}

} // namespace velmora
