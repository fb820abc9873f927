#include "support/fault_injection.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

namespace velmora::test {

RenameFault g_renameFault;
DeleteFault g_deleteFault;

int RenameFaultFor(const char* from, const char* to) {
    if (!g_renameFault) return 0;
    return g_renameFault(QFile::decodeName(from), QFile::decodeName(to));
}

void SetRenameFault(RenameFault fault) {
    g_renameFault = std::move(fault);
}

void SetDeleteFault(DeleteFault fault) {
    g_deleteFault = std::move(fault);
}

} // namespace velmora::test

extern "C" {
int __real_rename(const char* from, const char* to);
int __real_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int __real_unlink(const char* path);

int __wrap_rename(const char* from, const char* to) {
    if (const int err = velmora::test::RenameFaultFor(from, to)) {
        errno = err;
        return -1;
    }
    return __real_rename(from, to);
}

int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (const int err = velmora::test::RenameFaultFor(from, to)) {
        errno = err;
        return -1;
    }
    return __real_renameat2(fromDir, from, toDir, to, flags);
}

int __wrap_unlink(const char* path) {
    if (velmora::test::g_deleteFault) {
        if (const int err = velmora::test::g_deleteFault(QFile::decodeName(path))) {
            errno = err;
            return -1;
        }
    }
    return __real_unlink(path);
}
}
