// Ends a program at a chosen step of its work on the drive, as a power cut or
// kill -9 would. Loaded into the installed programs with LD_PRELOAD, it counts
// every rename, delete and folder removal under the drive root
// (VELMORA_DRIVE), and every write and fsync of a settings database file
// there (a name holding ".mdb": the databases, their journals and copies),
// across all the processes that load it, in the file that
// VELMORA_KILL_COUNTER names; at step VELMORA_KILL_AT it writes the step into
// that file + ".killed" and ends the process with SIGKILL before the step is
// made. With VELMORA_KILL_MATCH set, only steps on paths holding that text
// count. With VELMORA_KILL_PAUSE_MS set, the process is not ended at the
// step but waits that long before it, as on a slow drive or a busy computer.
// The programs themselves run unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool UnderDrive(const char* path) {
    const char* drive = std::getenv("VELMORA_DRIVE");
    if (!drive || !*drive || !path) return false;
    const size_t n = std::strlen(drive);
    return std::strncmp(path, drive, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

// The number of this step across all processes, or 0 when nothing counts.
long NextStep(const char* counter) {
    const int fd = ::open(counter, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    ::flock(fd, LOCK_EX);
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    const long step = (got > 0 ? std::atol(text) : 0) + 1;
    const int length = std::snprintf(text, sizeof text, "%ld\n", step);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text, size_t(length), 0) != length) {
        ::close(fd);
        return 0;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return step;
}

void Step(const char* what, const char* path, const char* other = nullptr) {
    const char* counter = std::getenv("VELMORA_KILL_COUNTER");
    const char* at = std::getenv("VELMORA_KILL_AT");
    if (!counter || !at || !UnderDrive(path)) return;
    const char* match = std::getenv("VELMORA_KILL_MATCH");
    if (match && *match && !std::strstr(path, match) && !(other && std::strstr(other, match)))
        return;
    const long step = NextStep(counter);
    if (step == 0 || step != std::atol(at)) return;
    if (const char* pause = std::getenv("VELMORA_KILL_PAUSE_MS")) {
        const long ms = std::atol(pause);
        struct timespec wait = {ms / 1000, (ms % 1000) * 1000000};
        while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
        return;
    }
    const std::string note = std::string(counter) + ".killed";
    const std::string line = std::to_string(step) + ' ' + what + ' ' + path +
                             (other ? std::string(" -> ") + other : std::string()) + '\n';
    const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (::write(fd, line.data(), line.size()) < 0) {
        }
        ::close(fd);
    }
    ::raise(SIGKILL);
}

template <typename F> F Real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// A write or fsync of a settings database file under the drive counts as a
// step; the file's path comes from the descriptor.
void DatabaseStep(const char* what, int fd) {
    if (!std::getenv("VELMORA_KILL_AT")) return;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = '\0';
    if (!std::strstr(path, ".mdb")) return;
    Step(what, path);
}

} // namespace

extern "C" {

int rename(const char* from, const char* to) {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    Step("rename", from, to);
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    Step("rename", from, to);
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static const auto real =
        Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    Step("rename", from, to);
    return real(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
    static const auto real = Real<int (*)(const char*)>("unlink");
    Step("delete", path);
    return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    Step("delete", path);
    return real(dir, path, flags);
}

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    DatabaseStep("write", fd);
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    DatabaseStep("write", fd);
    return real(fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    DatabaseStep("write", fd);
    return real(fd, data, size, at);
}

int fsync(int fd) {
    static const auto real = Real<int (*)(int)>("fsync");
    DatabaseStep("fsync", fd);
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = Real<int (*)(int)>("fdatasync");
    DatabaseStep("fsync", fd);
    return real(fd);
}

int rmdir(const char* path) {
    static const auto real = Real<int (*)(const char*)>("rmdir");
    Step("remove folder", path);
    return real(path);
}

} // extern "C"
