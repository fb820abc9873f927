#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace velmora {

class Dialogs;

// How a program is started: on its own (detached), or as the leader of a
// process group of its own, so that it can be watched and stopped with
// everything it starts.
enum class StartMode { Detached, OwnGroup };

// Starts the program as the leader of a process group of its own, as a child
// of this process: its number, which is the group's, stays this process's
// until it is reaped (ProcessWatch). `env` holds "NAME=value" entries (empty:
// this program's environment); its output is appended to `outputFile` when
// one is given. True when it started; `pid` receives its number.
bool StartProgramInOwnGroup(const QString& program, const QStringList& args,
                            const QString& workingDir, qint64* pid,
                            const QStringList& env = QStringList(),
                            const QString& outputFile = QString());

// Opening pages, files and folders in the desktop's own programs, starting
// our programs, and the login name. Programs are started with an argument
// list, never through a command string. Opening needs the desktop, so it is
// left to DesktopShell.
class Shell {
  public:
    // Runs once, from the event loop, when an opener that started ends
    // saying it could not open what it was given.
    using OpenFailed = std::function<void()>;

    virtual ~Shell() = default;
    // Open a page, or a file or folder, in the desktop's own program; false
    // when no opener could be started. One that started may still fail:
    // `failed` then runs.
    virtual bool OpenUrl(const QUrl& url, OpenFailed failed) = 0;
    virtual bool OpenPath(const QString& path, OpenFailed failed) = 0;
    // Starts the program detached, or in a group of its own; true when it
    // started. `pid`, when given, receives its process number (0 when it
    // cannot be known).
    virtual bool StartProgram(const QString& program, const QStringList& args,
                              const QString& workingDir = QString(), qint64* pid = nullptr,
                              StartMode mode = StartMode::Detached);
    // The login name of the user running the program.
    virtual QString UserName() const;
};

// What a user asked the desktop to open, for the box that says it could not.
enum class DesktopItem { Folder, File, Page };

// Opens a folder or file (a path) or a page (an address) in the desktop's
// own program. Where none could be started, or the one started says it
// could not open it (later, when it ends), a box under the title names what
// could not be opened and why, so nothing is left to stderr alone. True
// when an opener started.
bool OpenOrTell(Shell& shell, Dialogs& dialogs, const QString& title, DesktopItem kind,
                const QString& item);

} // namespace velmora
