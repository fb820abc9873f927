#include "platform/core/folder_index.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

namespace {

constexpr qint64 kYoungNs = 2'000'000'000; // a FAT share's time steps are 2 s
constexpr size_t kFoldersKept = 8;

qint64 NowNs(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 Ns(const timespec& t) {
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool SameStamp(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           Ns(a.st_mtim) == Ns(b.st_mtim) && Ns(a.st_ctim) == Ns(b.st_ctim);
}

bool SameFolder(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool StatFolder(const QString& key, struct stat& st) {
    return ::stat(QFile::encodeName(key).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// FNV-1a over the UTF-16 units of the case-folded name.
constexpr quint64 kFnvStart = 1469598103934665603ull;
constexpr quint64 kFnvPrime = 1099511628211ull;

quint64 FoldHash(const QString& name) {
    quint64 h = kFnvStart;
    for (const QChar c : name.toCaseFolded()) {
        h = (h ^ c.unicode()) * kFnvPrime;
    }
    return h;
}

// The same from a name's bytes: ASCII names (nearly all) without decoding.
quint64 FoldHash(const char* bytes, size_t size) {
    quint64 h = kFnvStart;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) return FoldHash(QFile::decodeName(QByteArray(bytes, qsizetype(size))));
        h = (h ^ (c >= 'A' && c <= 'Z' ? c + 32 : c)) * kFnvPrime;
    }
    return h;
}

// The folder's path without the slashes at its end.
QString Key(const QString& folder) {
    QString key = folder.isEmpty() ? QStringLiteral(".") : folder;
    while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

// The names of one folder: its entries' bytes, each ended by a zero, one
// after another, found by the hash of their case-folded text.
struct Names {
    std::string bytes;
    std::unordered_multimap<quint64, quint32> at; // hash -> offset in bytes

    void Add(const char* name, size_t size, quint64 hash) {
        at.emplace(hash, quint32(bytes.size()));
        bytes.append(name, size + 1);
    }
    const char* Name(quint32 offset) const { return bytes.data() + offset; }
};

struct Entry {
    quint64 id = 0;
    QString key;
    struct stat stamp {};
    Names names;
    qint64 listedAtNs = 0; // monotonic
    bool settled = false;  // read when its stamp was old enough to be final
    quint64 lastUse = 0;
};

struct Kept {
    std::mutex mutex;
    std::vector<std::unique_ptr<Entry>> entries;
    quint64 nextId = 1;
    quint64 uses = 0;
    long listings = 0;
};

Kept& Store() {
    static Kept kept;
    return kept;
}

Entry* Find(Kept& kept, const QString& key) {
    for (auto& e : kept.entries)
        if (e->key == key) return e.get();
    return nullptr;
}

void Erase(Kept& kept, const Entry* entry) {
    kept.entries.erase(std::remove_if(kept.entries.begin(), kept.entries.end(),
                                      [&](const auto& e) { return e.get() == entry; }),
                       kept.entries.end());
}

// Reads the folder's names; false when it cannot be read to its end.
bool ReadNames(Kept& kept, const QString& key, Names& names) {
    DIR* dir = ::opendir(QFile::encodeName(key).constData());
    if (!dir) return false;
    ++kept.listings;
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            whole = errno == 0;
            break;
        }
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        const size_t size = std::strlen(n);
        names.Add(n, size, FoldHash(n, size));
    }
    ::closedir(dir);
    return whole;
}

// The kept names of the folder when they are still its names, else a new
// reading, kept when the folder did not change while it was read. Null when
// the folder cannot be read; `scratch` holds a reading not kept.
const Entry* Current(Kept& kept, const QString& key, Entry& scratch, bool reread = false) {
    struct stat now;
    if (!StatFolder(key, now)) return nullptr;
    Entry* entry = Find(kept, key);
    if (entry && !reread && SameStamp(entry->stamp, now) &&
        (entry->settled || NowNs(CLOCK_MONOTONIC) - entry->listedAtNs < kYoungNs)) {
        entry->lastUse = ++kept.uses;
        return entry;
    }
    if (entry) Erase(kept, entry);
    auto fresh = std::make_unique<Entry>();
    fresh->listedAtNs = NowNs(CLOCK_MONOTONIC);
    if (!ReadNames(kept, key, fresh->names)) return nullptr;
    struct stat after;
    if (!StatFolder(key, after) || !SameStamp(now, after)) {
        scratch.names = std::move(fresh->names);
        return &scratch;
    }
    fresh->id = kept.nextId++;
    fresh->key = key;
    fresh->stamp = now;
    fresh->settled = Ns(now.st_mtim) < NowNs(CLOCK_REALTIME) - kYoungNs;
    fresh->lastUse = ++kept.uses;
    if (kept.entries.size() >= kFoldersKept) {
        auto oldest =
            std::min_element(kept.entries.begin(), kept.entries.end(),
                             [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
        kept.entries.erase(oldest);
    }
    kept.entries.push_back(std::move(fresh));
    return kept.entries.back().get();
}

QString Variant(const Names& names, const QString& name) {
    const auto [from, to] = names.at.equal_range(FoldHash(name));
    for (auto it = from; it != to; ++it) {
        const QString decoded = QFile::decodeName(names.Name(it->second));
        if (decoded.compare(name, Qt::CaseInsensitive) == 0) return decoded;
    }
    return QString();
}

bool Exists(const QString& key, const QString& name) {
    struct stat st;
    return ::lstat(QFile::encodeName(key + QLatin1Char('/') + name).constData(), &st) == 0;
}

} // namespace

QString FolderIndex::FindCaseVariant(const QString& folder, const QString& name) {
    const QString key = Key(folder);
    if (Exists(key, name)) return name;
    Kept& kept = Store();
    std::lock_guard lock(kept.mutex);
    Entry scratch;
    const Entry* entry = Current(kept, key, scratch);
    if (!entry) return QString();
    QString variant = Variant(entry->names, name);
    // A kept name counts only while it is there: one gone since is read anew.
    if (!variant.isEmpty() && entry != &scratch && !Exists(key, variant)) {
        entry = Current(kept, key, scratch, true);
        variant = entry ? Variant(entry->names, name) : QString();
    }
    return variant;
}

int FolderIndex::OthersReadingAs(const QString& folder, const QString& name) {
    const QByteArray own = QFile::encodeName(name);
    Kept& kept = Store();
    std::lock_guard lock(kept.mutex);
    Entry scratch;
    const Entry* entry = Current(kept, Key(folder), scratch);
    if (!entry) return -1;
    int count = 0;
    const auto [from, to] = entry->names.at.equal_range(FoldHash(name));
    for (auto it = from; it != to; ++it) {
        const char* bytes = entry->names.Name(it->second);
        if (own != bytes && QFile::decodeName(bytes) == name) ++count;
    }
    return count;
}

FolderIndex::Change::Change(const QString& fromFolder, const QString& toFolder) {
    from_.key = fromFolder.isNull() ? QString() : Key(fromFolder);
    to_.key = toFolder.isNull() ? QString() : Key(toFolder);
    from_.seen = !from_.key.isNull() && StatFolder(from_.key, from_.before);
    // A rename inside one folder: its stamp is read once.
    if (to_.key == from_.key)
        to_ = from_;
    else
        to_.seen = !to_.key.isNull() && StatFolder(to_.key, to_.before);
}

namespace {

void Apply(Kept& kept, const FolderIndex::Change::Side& side, const QString& removed,
           const QString& added) {
    if (!side.seen) return;
    Entry* entry = Find(kept, side.key);
    // The same folder kept under another spelling of its path does not see
    // this change: it reads the folder again.
    kept.entries.erase(std::remove_if(kept.entries.begin(), kept.entries.end(),
                                      [&](const auto& e) {
                                          return e.get() != entry &&
                                                 SameFolder(e->stamp, side.before);
                                      }),
                       kept.entries.end());
    if (!entry || !SameStamp(entry->stamp, side.before)) return;
    struct stat after;
    if (!StatFolder(side.key, after)) {
        Erase(kept, entry);
        return;
    }
    Names& names = entry->names;
    if (!removed.isEmpty()) {
        const QByteArray bytes = QFile::encodeName(removed);
        const auto [from, to] = names.at.equal_range(FoldHash(bytes.constData(), bytes.size()));
        for (auto it = from; it != to; ++it)
            if (bytes == names.Name(it->second)) {
                names.at.erase(it);
                break;
            }
    }
    if (!added.isEmpty()) {
        const QByteArray bytes = QFile::encodeName(added);
        const quint64 hash = FoldHash(bytes.constData(), bytes.size());
        const auto [from, to] = names.at.equal_range(hash);
        if (std::none_of(from, to, [&](const auto& kv) { return bytes == names.Name(kv.second); }))
            names.Add(bytes.constData(), bytes.size(), hash);
    }
    entry->stamp = after;
    entry->settled = false;
}

} // namespace

void FolderIndex::Change::Done(const QString& removed, const QString& added) {
    Kept& kept = Store();
    std::lock_guard lock(kept.mutex);
    if (from_.key == to_.key) {
        Apply(kept, to_, removed, added);
    } else {
        Apply(kept, from_, removed, QString());
        Apply(kept, to_, QString(), added);
    }
    from_.seen = to_.seen = false;
}

long FolderIndex::Listings() {
    Kept& kept = Store();
    std::lock_guard lock(kept.mutex);
    return kept.listings;
}

void FolderIndex::Forget() {
    Kept& kept = Store();
    std::lock_guard lock(kept.mutex);
    kept.entries.clear();
}

} // namespace velmora
