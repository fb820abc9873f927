#include "platform/core/folder_index.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <mutex>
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

size_t FoldHash(const QString& name) {
    return qHash(name.toCaseFolded());
}

// The folder's path without the slashes at its end.
QString Key(const QString& folder) {
    QString key = folder.isEmpty() ? QStringLiteral(".") : folder;
    while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

// The names of one folder: its entries' bytes under the hash of their
// case-folded text.
using Names = std::unordered_multimap<size_t, QByteArray>;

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
        const QByteArray bytes(n);
        names.emplace(FoldHash(QFile::decodeName(bytes)), bytes);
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
    const auto [from, to] = names.equal_range(FoldHash(name));
    for (auto it = from; it != to; ++it) {
        const QString decoded = QFile::decodeName(it->second);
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

int FolderIndex::CountReadingAs(const QString& folder, const QString& name) {
    Kept& kept = Store();
    std::lock_guard lock(kept.mutex);
    Entry scratch;
    const Entry* entry = Current(kept, Key(folder), scratch);
    if (!entry) return -1;
    int count = 0;
    const auto [from, to] = entry->names.equal_range(FoldHash(name));
    for (auto it = from; it != to; ++it)
        if (QFile::decodeName(it->second) == name) ++count;
    return count;
}

FolderIndex::Change::Change(const QString& fromFolder, const QString& toFolder) {
    from_.key = fromFolder.isNull() ? QString() : Key(fromFolder);
    to_.key = toFolder.isNull() ? QString() : Key(toFolder);
    for (Side* side : {&from_, &to_})
        side->seen = !side->key.isNull() && StatFolder(side->key, side->before);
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
    if (!removed.isEmpty()) {
        const QByteArray bytes = QFile::encodeName(removed);
        const auto [from, to] = entry->names.equal_range(FoldHash(removed));
        for (auto it = from; it != to; ++it)
            if (it->second == bytes) {
                entry->names.erase(it);
                break;
            }
    }
    if (!added.isEmpty()) {
        const QByteArray bytes = QFile::encodeName(added);
        const size_t hash = FoldHash(added);
        const auto [from, to] = entry->names.equal_range(hash);
        if (std::none_of(from, to, [&](const auto& kv) { return kv.second == bytes; }))
            entry->names.emplace(hash, bytes);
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
