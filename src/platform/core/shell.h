#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace velmora {

// Opening pages, files and folders in the desktop's own programs, starting
// our programs, and the login name. Programs are started with an argument
// list, never through a command string. Opening needs the desktop, so it is
// left to DesktopShell.
class Shell {
  public:
    virtual ~Shell() = default;
    virtual bool OpenUrl(const QUrl& url) = 0;
    virtual bool OpenPath(const QString& path) = 0;
    // Starts the program detached; true when it started. `pid`, when given,
    // receives its process number (0 when it cannot be known).
    virtual bool StartProgram(const QString& program, const QStringList& args,
                              const QString& workingDir = QString(), qint64* pid = nullptr);
    // The login name of the user running the program.
    virtual QString UserName() const;
};

} // namespace velmora
