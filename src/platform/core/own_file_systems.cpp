#include "platform/core/own_file_systems.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// The kinds that live on this computer's own disks or memory. A FUSE file
// system (fuseblk and fuse.* included) may be a share, or a daemon that can
// stop: not among them.
bool OwnKind(const std::string& kind) {
    static const char* const kOwn[] = {
        "ext2", "ext3",     "ext4",    "xfs",   "btrfs",    "tmpfs",   "ramfs", "f2fs",
        "zfs",  "vfat",     "msdos",   "exfat", "ntfs3",    "overlay", "jfs",   "hfsplus",
        "hfs",  "squashfs", "iso9660", "udf",   "bcachefs", "nilfs2",  "erofs", "devtmpfs"};
    return std::any_of(std::begin(kOwn), std::end(kOwn),
                       [&](const char* own) { return kind == own; });
}

struct Mount {
    std::string point;
    bool own = false;
};

// A mount point as the table writes it: blanks, tabs, line ends and
// backslashes as three octal digits after a backslash.
std::string Unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            out +=
                char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The mounts of this process's namespace, in the table's order (a later one
// over an earlier one at the same point). Read with the calls the program
// makes for every file (open and read), never through a library of another.
std::vector<Mount> ReadMounts() {
    std::string text;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buf, size_t(n));
        }
        ::close(fd);
    }
    std::vector<Mount> mounts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> fields;
        size_t at = 0;
        while (at < line.size()) {
            const size_t blank = line.find(' ', at);
            const size_t stop = blank == std::string::npos ? line.size() : blank;
            fields.push_back(line.substr(at, stop - at));
            at = stop + 1;
        }
        // "id parent major:minor root point options [optional...] - kind ..."
        const auto dash = std::find(fields.begin(), fields.end(), std::string("-"));
        if (fields.size() < 5 || dash == fields.end() || dash + 1 == fields.end()) continue;
        mounts.push_back({Unescaped(fields[4]), OwnKind(*(dash + 1))});
    }
    return mounts;
}

// The mount `path` (whole, with no link in it) lies on: the last of the
// longest points it lies in.
const Mount* MountOf(const std::vector<Mount>& mounts, const std::string& path) {
    const Mount* found = nullptr;
    for (const Mount& m : mounts) {
        const bool inside =
            m.point == "/" || path == m.point ||
            (path.size() > m.point.size() && path.compare(0, m.point.size(), m.point) == 0 &&
             path[m.point.size()] == '/');
        if (inside && (!found || m.point.size() >= found->point.size())) found = &m;
    }
    return found;
}

// Links followed before a path counts as a loop, as the kernel counts them.
constexpr int kMostLinks = 40;

// The rule for one path against the mounts read.
bool OnOwnFileSystems(const std::vector<Mount>& mounts, const QString& path) {
    if (!QDir::isAbsolutePath(path)) return false;
    // The parts still to follow, and the path followed so far (no link in
    // it, no "." or "..").
    std::vector<std::string> left;
    const auto push = [&left](const std::string& text) {
        std::vector<std::string> parts;
        size_t at = 0;
        while (at <= text.size()) {
            size_t slash = text.find('/', at);
            if (slash == std::string::npos) slash = text.size();
            if (slash > at) parts.push_back(text.substr(at, slash - at));
            at = slash + 1;
        }
        left.insert(left.end(), parts.rbegin(), parts.rend());
    };
    push(QFile::encodeName(path).toStdString());
    std::string followed;
    int links = 0;
    while (!left.empty()) {
        const std::string part = left.back();
        left.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            followed.erase(std::min(followed.size(), followed.rfind('/')));
            continue;
        }
        const std::string next = followed + '/' + part;
        const Mount* mount = MountOf(mounts, next);
        if (!mount || !mount->own) return false;
        struct stat st;
        if (::fstatat(AT_FDCWD, next.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT || errno == ENOTDIR || errno == EACCES;
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMostLinks) return false;
            std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n <= 0 || size_t(n) >= target.size()) return false;
            target.resize(size_t(n));
            if (target[0] == '/') followed.clear();
            push(target);
            continue;
        }
        followed = next;
    }
    // The root itself.
    const Mount* root = MountOf(mounts, followed.empty() ? "/" : followed);
    return root && root->own;
}

} // namespace

bool OnThisComputersOwnFileSystems(const QString& path) {
    return OnOwnFileSystems(ReadMounts(), path);
}

QList<bool> OnThisComputersOwnFileSystems(const QStringList& paths) {
    const std::vector<Mount> mounts = ReadMounts();
    QList<bool> own;
    for (const QString& path : paths)
        own << OnOwnFileSystems(mounts, path);
    return own;
}

} // namespace velmora
