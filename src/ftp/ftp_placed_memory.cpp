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

constexpr char kFormat[] = "velmora-ftp-placed 3";
// An earlier program's: its records have no record flag, item or length, and
// its files were recorded as they were placed.
constexpr char kEarlierFormat[] = "velmora-ftp-placed 2";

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

// The profile's host as the program connects to it (its ASCII form, any
// case) with its port.
QString TypedHost(const QString& serverId) {
    QByteArray host;
    int port = 21;
    return SplitFtpServerId(serverId, host, port)
               ? QString::fromLatin1(host).toLower() + u':' + QString::number(port)
               : serverId;
}

// The profile's folder as its steps (a leading "/": from the root).
QString TypedSteps(const QString& folder) {
    QString steps = folder.split(u'/', Qt::SkipEmptyParts).join(u'/');
    if (folder.startsWith(u'/')) steps.prepend(u'/');
    return steps;
}

// The server folder as an earlier program named it: as the profile spells
// it.
QString EarlierServerFolderOf(const FtpServerFolder& f) {
    return TypedHost(f.serverId) + u'\n' + f.user + u'\n' + TypedSteps(f.typedFolder);
}

// The server folder as one text: the address the log-in reached (every
// address of this computer's own, 127.0.0.0/8 and ::1, as one: a server
// listening on both is reached by "localhost" at either), the user, and the
// folder as the server names it ("/in", the root "/"), so that one folder
// named two ways is one. Where the session could not tell them, the
// profile's spelling.
QString ServerFolderOf(const FtpServerFolder& f) {
    QString host = f.reached.isEmpty() ? TypedHost(f.serverId) : f.reached;
    if (host.startsWith(QLatin1String("127.")) || host.startsWith(QLatin1String("[::1]:")))
        host = QStringLiteral("127.0.0.1:") + host.section(u':', -1);
    QString folder = TypedSteps(f.typedFolder);
    if (!f.folder.isEmpty()) {
        QByteArray named = f.folder;
        while (named.size() > 1 && named.endsWith('/'))
            named.chop(1);
        folder = QString::fromLatin1(named.toPercentEncoding("/"));
    }
    return host + u'\n' + f.user + u'\n' + folder;
}

QByteArray PlacedLine(const FtpPlacedFile& file) {
    return "+\t" + QByteArray::number(file.size) + '\t' + Escaped(file.fine) + '\t' +
           Escaped(file.listed) + '\t' + file.listedOn.toString(Qt::ISODate).toLatin1() + '\t' +
           file.digest.toHex() + '\t' + (file.proven ? "1" : "0") + '\t' +
           (file.recorded ? "1" : "0") + '\t' + Escaped(file.itemText) + '\t' +
           Escaped(file.lengthText) + '\t' + Escaped(file.name) + '\n';
}

QByteArray ForgottenLine(const QString& name) {
    return "-\t" + Escaped(name) + '\n';
}

QByteArray RecordedLine(const QString& name) {
    return "r\t" + Escaped(name) + '\n';
}

QByteArray HeaderOf(const char* format, const QString& where) {
    QByteArray header = format;
    for (const QString& part : where.split(u'\n'))
        header += '\t' + Escaped(part);
    return header + '\n';
}

QString PathOf(const QString& programFolder, const QString& where) {
    // One file per server folder, named by its digest: any text a host, user
    // or folder holds makes a plain file name.
    const QByteArray key = QCryptographicHash::hash(where.toUtf8(), QCryptographicHash::Sha256);
    return programFolder + QStringLiteral("/Files/FtpPlaced/") +
           QString::fromLatin1(key.toHex().left(32)) + QStringLiteral(".txt");
}

} // namespace

QByteArray FtpPlacedDigest(const QString& path) {
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
}

FtpPlacedMemory::FtpPlacedMemory(const QString& programFolder, const FtpServerFolder& folder)
    : where_(ServerFolderOf(folder)), earlierWhere_(EarlierServerFolderOf(folder)) {
    path_ = PathOf(programFolder, where_);
    earlierPath_ = PathOf(programFolder, earlierWhere_);
}

QByteArray FtpPlacedMemory::Header() const {
    return HeaderOf(kFormat, where_);
}

const FtpPlacedFile* FtpPlacedMemory::Find(const QString& name) const {
    const auto held = files_.constFind(name);
    return held == files_.cend() ? nullptr : &held->file;
}

bool FtpPlacedMemory::ReadLines(const QByteArray& text, qsizetype from) {
    // A line at a time, so that a long damaged file costs no more than its
    // reading.
    qsizetype at = from;
    for (qsizetype end = 0; (end = text.indexOf('\n', at)) >= 0; at = end + 1) {
        const QList<QByteArray> fields = text.sliced(at, end - at).split('\t');
        ++lines_;
        if (fields.size() == 2 && fields[0] == "-") {
            files_.remove(Unescaped(fields[1]));
            continue;
        }
        if (fields.size() == 2 && fields[0] == "r") {
            const auto held = files_.find(Unescaped(fields[1]));
            if (held != files_.end()) held->file.recorded = true;
            continue;
        }
        FtpPlacedFile file;
        bool sized = false;
        // An earlier program's record has no record flag, item or length.
        const bool earlier = fields.size() == 8;
        if ((earlier || fields.size() == 11) && fields[0] == "+") {
            file.size = fields[1].toLongLong(&sized);
            file.fine = Unescaped(fields[2]);
            file.listed = Unescaped(fields[3]);
            file.listedOn = QDate::fromString(QString::fromLatin1(fields[4]), Qt::ISODate);
            file.digest = QByteArray::fromHex(fields[5]);
            file.proven = fields[6] == "1";
            if (!earlier) {
                file.recorded = fields[7] == "1";
                file.itemText = Unescaped(fields[8]);
                file.lengthText = Unescaped(fields[9]);
            }
            file.name = Unescaped(fields.last());
        }
        // A digest that could not be taken is none: such a file's bytes
        // prove nothing.
        if (!sized || file.name.isEmpty() || (!file.digest.isEmpty() && file.digest.size() != 32))
            return false;
        files_.insert(file.name, {file, nextOrder_++});
    }
    // The last piece holds no line end: nothing, or a line a crash cut while
    // it was appended (its file was placed, and is not known by it).
    return at == text.size();
}

FtpPlacedRead FtpPlacedMemory::Load() {
    files_.clear();
    nextOrder_ = lines_ = 0;
    ours_ = false;
    bool damaged = false;
    bool earlierRead = false;
    // The memory an earlier program kept of the folder as the profile spells
    // it: its files are the older ones.
    if (earlierPath_ != path_ && QFileInfo::exists(earlierPath_)) {
        bool ok = false;
        const QByteArray text = FileOps::ReadFile(earlierPath_, &ok);
        const QByteArray header = HeaderOf(kEarlierFormat, earlierWhere_);
        if (!ok || !text.startsWith(header) || !ReadLines(text, header.size())) damaged = true;
        earlierRead = ok;
    }
    bool anew = earlierRead;
    if (QFileInfo::exists(path_)) {
        bool ok = false;
        const QByteArray text = FileOps::ReadFile(path_, &ok);
        if (!ok) {
            files_.clear();
            return FtpPlacedRead::Unreadable;
        }
        const QByteArray header = Header();
        const QByteArray earlierHeader = HeaderOf(kEarlierFormat, where_);
        const qsizetype from = text.startsWith(header)          ? header.size()
                               : text.startsWith(earlierHeader) ? earlierHeader.size()
                                                                : -1;
        // What follows a damaged line cannot be trusted: the records before
        // it are kept, and the file is made whole again.
        if (from < 0 || !ReadLines(text, from)) damaged = true;
        // Written anew in this program's form before anything is added.
        anew = anew || damaged || from != header.size();
        ours_ = !anew;
    }
    if (files_.size() > kMostFiles) {
        DropOldest();
        anew = true;
    }
    if (anew && WriteWhole() && earlierRead) QFile::remove(earlierPath_);
    return damaged ? FtpPlacedRead::Damaged : FtpPlacedRead::Read;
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

bool FtpPlacedMemory::MarkRecorded(const QString& name) {
    const auto held = files_.find(name);
    if (held == files_.end() || held->file.recorded) return true;
    held->file.recorded = true;
    return Append(RecordedLine(name), 1);
}

QList<FtpPlacedFile> FtpPlacedMemory::Unrecorded() const {
    QList<const Held*> held;
    for (const Held& h : files_)
        if (!h.file.recorded) held << &h;
    std::sort(held.begin(), held.end(),
              [](const Held* a, const Held* b) { return a->order < b->order; });
    QList<FtpPlacedFile> files;
    for (const Held* h : held)
        files << h->file;
    return files;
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

bool LookShowsPlacedFile(const FtpPlacedFile& held, const FtpFileFacts& look, bool doubtful,
                         qint64 fineUnitMs) {
    const QString fine = FineOf(look);
    return held.proven && !doubtful && fineUnitMs <= 2000 && look.size && *look.size == held.size &&
           StampBelievable(look) && !held.fine.isEmpty() && !fine.isEmpty() &&
           SameFineTime(held.fine, fine);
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
