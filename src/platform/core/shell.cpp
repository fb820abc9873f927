#include "platform/core/shell.h"

#include <QProcess>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

namespace velmora {

bool Shell::StartProgram(const QString& program, const QStringList& args,
                         const QString& workingDir) {
    return QProcess::startDetached(program, args, workingDir);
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
