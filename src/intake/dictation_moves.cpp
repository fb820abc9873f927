#include "dictation_moves.h"

#include "platform/file_in_use.h"

#include <QFile>

#include <sys/stat.h>

namespace velmora {

bool SetAttributesNormal(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_mode & S_IWUSR)
        return true;
    return ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool IsHeldForMove(const QString& path) {
    // Always the full test: the "Bypass" setting is about opening files, and
    // a held file can never be renamed on the shared folders.
    return IsFileInUse(path, QStringLiteral("Standard"));
}

} // namespace velmora
