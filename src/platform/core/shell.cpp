#include "platform/core/shell.h"

#include <QDir>
#include <QProcess>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

#include "platform/core/dialogs.h"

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

bool OpenOrTell(Shell& shell, Dialogs& dialogs, const QString& title, DesktopItem kind,
                const QString& item) {
    QString text;
    switch (kind) {
    case DesktopItem::Folder:
        text = QStringLiteral("The folder ") + QDir::toNativeSeparators(item) +
               QStringLiteral(" could not be opened.\n\n\rNo program that shows folders was "
                              "found on this computer.");
        break;
    case DesktopItem::File:
        text = QStringLiteral("The file ") + QDir::toNativeSeparators(item) +
               QStringLiteral(" could not be opened.\n\n\rNo program that opens it was found on "
                              "this computer.");
        break;
    case DesktopItem::Page:
        text = QStringLiteral("The page ") + item +
               QStringLiteral(" could not be opened.\n\n\rNo web browser was found on this "
                              "computer.");
        break;
    }
    // The program's boxes live as long as the program.
    Dialogs* boxes = &dialogs;
    const Shell::OpenFailed tell = [boxes, title, text] {
        boxes->Tell(title, text, DialogIcon::Warning);
    };
    const bool started =
        kind == DesktopItem::Page ? shell.OpenUrl(QUrl(item), tell) : shell.OpenPath(item, tell);
    if (!started) tell();
    return started;
}

} // namespace velmora
