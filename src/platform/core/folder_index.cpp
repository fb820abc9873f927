#include "platform/core/folder_index.h"

#include "platform/core/file_system_clock.h"
#include "platform/core/folder_answer.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace velmora {

namespace {

constexpr qint64 kYoungNs = FolderIndex::kShareTrustMs * 1'000'000;
constexpr size_t kFoldersKept = 8;
constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF | IN_ONLYDIR;

qint64 MonotonicNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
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
// after another in blocks, found by the hash of their case-folded text. A
// name added by a rename of ours goes into the last block, or a new one:
// never a copy of all the names (8 MB at 100,000), nor a new hash table
// while the folder holds no more names than it was read with and half as
// many again.
struct Names {
    static constexpr size_t kBlock = 1 << 16; // a name takes at most NAME_MAX + 1
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t used = kBlock;                         // in the last block
    std::unordered_multimap<quint64, quint32> at; // hash -> block << 16 | offset

    void Add(const char* name, size_t size, quint64 hash) {
        if (used + size + 1 > kBlock) {
            blocks.push_back(std::make_unique<char[]>(kBlock));
            used = 0;
        }
        at.emplace(hash, quint32(((blocks.size() - 1) << 16) | used));
        std::memcpy(blocks.back().get() + used, name, size + 1);
        used += size + 1;
    }
    const char* Name(quint32 offset) const {
        return blocks[offset >> 16].get() + (offset & 0xFFFF);
    }
    // Room for `count` names and the renames to come, made off the interface
    // thread; a table with room for a quarter more is left as it is (a new
    // one for each reading of 100,000 names cost a fifth of a move).
    void Reserve(size_t count) {
        if (double(count + count / 4 + 16) <= double(at.bucket_count()) * at.max_load_factor())
            return;
        at.reserve(count + count / 2 + 64);
    }
};

struct Entry {
    QString key;
    struct stat stamp {};
    Names names;
    qint64 listedAtNs = 0;   // monotonic, when the listing began
    qint64 stampSinceNs = 0; // monotonic, when this stamp was first seen
    int watch = -1;          // the folder's change watch; -1: changes are not told
    bool changed = false;    // a change was told that the names do not hold
    quint64 lastUse = 0;
};

// Whether a folder's stamp was seen to move with a change of its names: our
// own change into it is the test. A share's server may leave a folder's
// time alone when a file is added.
enum class Witness { Untried, Moves, StaysStill };

// A reading of a folder's names under way without the lock, and whether a
// change of another program was told meanwhile.
struct InFlight {
    QString key;
    int watch;
    bool told = false;
};

struct Kept {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, Witness> witnesses;
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<InFlight> reading;
    quint64 uses = 0;
    long listings = 0;
    int watcher = -1; // inotify descriptor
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

// A watch of the folder's names, made before it is listed so that no change
// falls between the listing and the watch; -1 when none can be made.
int AddWatch(Kept& kept, const QString& key) {
    // Tried again at each listing: the user's limit of watchers may free up.
    if (kept.watcher < 0) kept.watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (kept.watcher < 0) return -1;
    return ::inotify_add_watch(kept.watcher, QFile::encodeName(key).constData(), kWatched);
}

// Ends a watch that no kept folder uses (the same folder under two spellings
// of its path shares one), nor a reading under way.
void DropWatch(Kept& kept, int watch) {
    if (watch < 0) return;
    for (const auto& e : kept.entries)
        if (e->watch == watch) return;
    for (const InFlight& r : kept.reading)
        if (r.watch == watch) return;
    ::inotify_rm_watch(kept.watcher, watch);
}

// Forgets a kept folder, and its watch unless that is `keep` (the watch of
// the folder's new reading).
void Erase(Kept& kept, const Entry* entry, int keep = -1) {
    const int watch = entry->watch;
    kept.entries.erase(std::remove_if(kept.entries.begin(), kept.entries.end(),
                                      [&](const auto& e) { return e.get() == entry; }),
                       kept.entries.end());
    if (watch != keep) DropWatch(kept, watch);
}

// A change of this process's own, told by the watch of its folder.
struct Ours {
    int watch;
    uint32_t kinds;
    QByteArray name;
};

// Reads the changes told since the last reading. A kept folder told of one
// that is not among `ours` is marked changed; so is every one when changes
// were lost. Returns the watches told of such a change (-1: all of them).
std::vector<int> ReadChanges(Kept& kept, std::vector<Ours> ours = {}) {
    std::vector<int> told;
    if (kept.watcher < 0) return told;
    alignas(inotify_event) char buffer[16384];
    constexpr ssize_t kLongestEvent = sizeof(inotify_event) + NAME_MAX + 1;
    for (ssize_t n = sizeof buffer; n > ssize_t(sizeof buffer) - kLongestEvent;) {
        n = ::read(kept.watcher, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const QByteArray name(event->len ? event->name : "");
            const auto own = std::find_if(ours.begin(), ours.end(), [&](const Ours& o) {
                return o.watch == event->wd && (event->mask & o.kinds) && o.name == name;
            });
            if (own != ours.end()) {
                ours.erase(own);
                continue;
            }
            const int watch = (event->mask & IN_Q_OVERFLOW) ? -1 : event->wd;
            told.push_back(watch);
            for (auto& e : kept.entries)
                if (watch == -1 || e->watch == watch) e->changed = true;
            for (InFlight& r : kept.reading)
                if (watch == -1 || r.watch == watch) r.told = true;
        }
    }
    return told;
}

bool Told(const std::vector<int>& told, int watch) {
    return std::any_of(told.begin(), told.end(), [&](int w) { return w == -1 || w == watch; });
}

bool OnInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Reads the folder's names; false when it cannot be read to its end. `seen`
// tells whether the folder's file system tells every change to a watch;
// `expected`, how many names the last reading found.
bool ReadNames(const QString& key, Names& names, bool& seen, size_t expected) {
    DIR* dir = ::opendir(QFile::encodeName(key).constData());
    if (!dir) return false;
    seen = IsThisComputersFileSystem(::dirfd(dir));
    names.Reserve(expected);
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
    names.Reserve(names.at.size());
    return whole;
}

Witness WitnessOf(const Kept& kept, const struct stat& st) {
    const auto it = kept.witnesses.find({st.st_dev, st.st_ino});
    return it == kept.witnesses.end() ? Witness::Untried : it->second;
}

// Whether a kept folder's names still hold, as far as its stamp tells. A
// watched folder's are told of every change. Elsewhere a change in the same
// step of the file system's clock may leave the stamp alone, and a server
// may leave it alone altogether: a listing is trusted for two seconds, and
// without end only where the stamp was seen to move with our own change into
// the folder and the stamp it was read with had been seen two seconds
// earlier (a same-step change came before it). Both spans are this
// computer's: a file server's clock may lag.
bool StillHolds(const Kept& kept, const Entry& entry, const struct stat& now, qint64 nowNs) {
    if (entry.changed || !SameStamp(entry.stamp, now)) return false;
    return entry.watch >= 0 || nowNs - entry.listedAtNs < kYoungNs ||
           (entry.listedAtNs - entry.stampSinceNs >= kYoungNs &&
            WitnessOf(kept, now) == Witness::Moves);
}

// The kept names of the folder when they are still its names, else a new
// reading, kept when the folder did not change while it was read. Null when
// the folder cannot be read; `scratch` holds a reading not kept. The reading
// is made without the lock, which `lock` holds on entry and on return, and
// on a thread of its own where the caller is the interface thread: a folder
// of 100,000 names takes longer to read than the interface may wait.
const Entry* Current(Kept& kept, std::unique_lock<std::mutex>& lock, const QString& key,
                     Entry& scratch, bool reread = false) {
    // Asked without the lock: on a share that stopped answering the status
    // waits, and every other user of the index (the interface thread's
    // questions of its own folders) would wait with it.
    struct stat now;
    lock.unlock();
    const bool there = StatFolder(key, now);
    lock.lock();
    ReadChanges(kept);
    if (!there) return nullptr;
    const qint64 nowNs = MonotonicNs();
    Entry* entry = Find(kept, key);
    if (entry && !reread && StillHolds(kept, *entry, now, nowNs)) {
        entry->lastUse = ++kept.uses;
        return entry;
    }
    auto fresh = std::make_unique<Entry>();
    fresh->listedAtNs = nowNs;
    fresh->stampSinceNs =
        entry && !entry->changed && SameStamp(entry->stamp, now) ? entry->stampSinceNs : nowNs;
    // A reading of the folder under way (by a step that let this one in
    // while it waited): this one reads on its own and keeps nothing.
    const bool another = std::any_of(kept.reading.begin(), kept.reading.end(),
                                     [&](const InFlight& r) { return r.key == key; });
    const size_t expected = entry ? entry->names.at.size() : 0;
    int watch = -1;
    if (!another) {
        watch = AddWatch(kept, key);
        if (entry) Erase(kept, entry, watch);
        kept.reading.push_back({key, watch});
    }
    ++kept.listings;
    bool seen = false, whole = false, same = false;
    const auto read = [&] {
        whole = ReadNames(key, fresh->names, seen, expected);
        struct stat after;
        same = StatFolder(key, after) && SameStamp(now, after);
    };
    lock.unlock();
    if (OnInterfaceThread())
        RunOffInterfaceThread(read);
    else
        read();
    lock.lock();
    if (another) {
        if (!whole) return nullptr;
        scratch.names = std::move(fresh->names);
        return &scratch;
    }
    const auto mine = std::find_if(kept.reading.begin(), kept.reading.end(),
                                   [&](const InFlight& r) { return r.key == key; });
    bool told = mine->told;
    kept.reading.erase(mine);
    told = Told(ReadChanges(kept), watch) || told;
    if (!whole || !seen) DropWatch(kept, watch);
    if (!whole) return nullptr;
    if (!same || (seen && told)) {
        if (seen) DropWatch(kept, watch);
        scratch.names = std::move(fresh->names);
        return &scratch;
    }
    fresh->key = key;
    fresh->stamp = now;
    fresh->watch = seen ? watch : -1;
    fresh->lastUse = ++kept.uses;
    if (kept.entries.size() >= kFoldersKept) {
        const auto oldest =
            std::min_element(kept.entries.begin(), kept.entries.end(),
                             [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
        Erase(kept, oldest->get());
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
    std::unique_lock lock(kept.mutex);
    Entry scratch;
    const Entry* entry = Current(kept, lock, key, scratch);
    if (!entry) return QString();
    const QString variant = Variant(entry->names, name);
    if (variant.isEmpty() || entry == &scratch) return variant;
    // A kept name counts only while it is there (asked without the lock):
    // one gone since is read anew.
    lock.unlock();
    const bool there = Exists(key, variant);
    lock.lock();
    if (there) return variant;
    entry = Current(kept, lock, key, scratch, true);
    return entry ? Variant(entry->names, name) : QString();
}

int FolderIndex::OthersReadingAs(const QString& folder, const QString& name) {
    const QByteArray own = QFile::encodeName(name);
    Kept& kept = Store();
    std::unique_lock lock(kept.mutex);
    Entry scratch;
    const Entry* entry = Current(kept, lock, Key(folder), scratch);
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

// The folder's kept names with this process's change written in. A folder
// whose changes are not told to a watch cannot show that another program
// changed it between the two status reads around ours: its names are read
// again at the next check.
void Apply(Kept& kept, const FolderIndex::Change::Side& side, const std::optional<struct stat>& now,
           const QString& removed, const QString& added) {
    if (!side.seen) return;
    const bool read = now && SameFolder(*now, side.before);
    const struct stat after = now ? *now : side.before;
    if (read) {
        // A stamp that stayed across our change witnesses nothing there.
        Witness& witness = kept.witnesses[{after.st_dev, after.st_ino}];
        if (SameStamp(side.before, after))
            witness = Witness::StaysStill;
        else if (!added.isEmpty() && witness == Witness::Untried)
            witness = Witness::Moves;
    }
    Entry* entry = Find(kept, side.key);
    // The same folder kept under another spelling of its path does not see
    // this change: it reads the folder again.
    std::vector<const Entry*> others;
    for (const auto& e : kept.entries)
        if (e.get() != entry && SameFolder(e->stamp, side.before)) others.push_back(e.get());
    for (const Entry* other : others)
        Erase(kept, other);
    if (!entry || entry->changed || !SameStamp(entry->stamp, side.before)) return;
    if (entry->watch < 0 || !read) {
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
}

// What the watch of the side's folder tells of the change itself.
void AddOurs(Kept& kept, const FolderIndex::Change::Side& side, const QString& removed,
             const QString& added, std::vector<Ours>& ours) {
    const Entry* entry = side.seen ? Find(kept, side.key) : nullptr;
    if (!entry || entry->watch < 0) return;
    if (!removed.isEmpty())
        ours.push_back({entry->watch, IN_MOVED_FROM | IN_DELETE, QFile::encodeName(removed)});
    if (!added.isEmpty())
        ours.push_back({entry->watch, IN_MOVED_TO | IN_CREATE, QFile::encodeName(added)});
}

} // namespace

void FolderIndex::Change::Done(const QString& removed, const QString& added) {
    // The folders' status after the change, asked before the lock is taken
    // (on a share it may wait).
    const auto statusOf = [](const Side& side) -> std::optional<struct stat> {
        struct stat st;
        if (!side.seen || !StatFolder(side.key, st)) return std::nullopt;
        return st;
    };
    const std::optional<struct stat> fromNow = statusOf(from_);
    const std::optional<struct stat> toNow = from_.key == to_.key ? fromNow : statusOf(to_);
    Kept& kept = Store();
    std::lock_guard lock(kept.mutex);
    std::vector<Ours> ours;
    if (from_.key == to_.key) {
        AddOurs(kept, to_, removed, added, ours);
    } else {
        AddOurs(kept, from_, removed, QString(), ours);
        AddOurs(kept, to_, QString(), added, ours);
    }
    // Anything else told meanwhile is another program's change.
    ReadChanges(kept, std::move(ours));
    if (from_.key == to_.key) {
        Apply(kept, to_, toNow, removed, added);
    } else {
        Apply(kept, from_, fromNow, removed, QString());
        Apply(kept, to_, toNow, QString(), added);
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
    while (!kept.entries.empty())
        Erase(kept, kept.entries.back().get());
    kept.witnesses.clear();
}

} // namespace velmora
