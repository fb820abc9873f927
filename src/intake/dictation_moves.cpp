#include "intake/dictation_moves.h"

#include "intake/job_renames.h"
#include "platform/core/file_ops.h"
#include "platform/core/file_system_clock.h"

#include <QFile>

#include <sys/stat.h>

namespace velmora {

namespace {
constexpr qsizetype kMaxNameBytes = 255;
} // namespace

bool SetAttributesNormal(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_mode & S_IWUSR) return true;
    if (::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) != 0) return false;
    // The mode's change sets the change time: no write, and no hold.
    NoteOwnChange(path, st, st);
    return true;
}

QString KeptDictationName(const QString& name, int n) {
    // A number before the extension would end up in the completion block or
    // the priority field, and the name would no longer parse.
    if (!LocateJobNameFields(name)) return FileOps::NumberedName(name, n);
    const int first = int(name.indexOf(QLatin1Char(' ')));
    const int second = int(name.indexOf(QLatin1Char(' '), first + 1));
    const QString kept = name.left(first + 1) + QString::number(n) + name.mid(second);
    // Every other field is part of the description: none gives way.
    if (QFile::encodeName(kept).size() > kMaxNameBytes) return QString();
    return kept;
}

} // namespace velmora
