#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace velmora {

// Opening pages, files and folders in the desktop's own programs, starting
// our programs, and the login name. Programs are started with an argument
// list, never through a command string.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool OpenUrl(const QUrl& url);
    virtual bool OpenPath(const QString& path);
    // Starts the program detached; true when it started.
    virtual bool StartProgram(const QString& program, const QStringList& args,
                              const QString& workingDir = QString());
    // The login name of the user running the program.
    virtual QString UserName() const;
};

} // namespace velmora
