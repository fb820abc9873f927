#include "intake/dictation_moves.h"

#include <QFile>

#include <sys/stat.h>

namespace velmora {

bool SetAttributesNormal(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_mode & S_IWUSR) return true;
    return ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

} // namespace velmora
