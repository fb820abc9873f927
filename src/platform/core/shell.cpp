#include "platform/core/shell.h"

#include <QProcess>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

namespace velmora {

bool Shell::StartProgram(const QString& program, const QStringList& args, const QString& workingDir,
                         qint64* pid) {
    if (pid) *pid = 0;
    return QProcess::startDetached(program, args, workingDir, pid);
}

QString Shell::UserName() const {
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty()) {
        if (const passwd* pw = getpwuid(geteuid())) name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

} // namespace velmora
