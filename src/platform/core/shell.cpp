/*
 * Starts programs and turns a failed request to open something on the desktop into a message box.
 * The start mode picks either posix_spawn, which makes the child the leader of a new process
 * group, or Qt's detached start; both paths zero `pid` first, so a failed start leaves no old
 * number there. OpenOrTell gives the shell one callback for a late failure and calls it itself
 * when nothing started, so both show the same text.
 */
#include "platform/core/shell.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtGlobal>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

#include "platform/core/dialogs.h"

namespace velmora {

bool StartProgramInOwnGroup(const QString& program, const QStringList& args,
                            const QString& workingDir, qint64* pid, const QStringList& env,
                            const QString& outputFile) {
    if (pid) *pid = 0;
    // These arrays own the bytes that argv and envp point into: they must stay unchanged and alive
    // until posix_spawn returns.
    QList<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString& a : args)
        argBytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QList<QByteArray> envBytes;
    for (const QString& e : env)
        envBytes << e.toLocal8Bit();
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    // A group of its own, with the signal mask and dispositions a fresh
    // program expects.
    sigset_t none, all;
    // Blocked and ignored signals pass on to a started program, so the mask is emptied and the
    // dispositions are set back to default.
    sigemptyset(&none);
    sigfillset(&all);
    // Group 0 means a new group whose number is the child's own process number.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    const QByteArray dir = QFile::encodeName(workingDir);
    // File actions run in the order they are added, so a relative `outputFile` is opened inside
    // `workingDir`.
    if (!workingDir.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    const QByteArray out = QFile::encodeName(outputFile);
    if (!outputFile.isEmpty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(),
                                         O_WRONLY | O_APPEND | O_CREAT, 0600);
        // Standard error shares the file opened for standard output, so both append to it.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t child = 0;
    // The program is taken as a path, without a search through PATH; failure comes back as the
    // result, not in errno.
    const int failed = ::posix_spawn(&child, argv[0], &actions, &attr, argv.data(),
                                     env.isEmpty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (failed != 0) return false;
    if (pid) *pid = child;
    return true;
}

bool Shell::StartProgram(const QString& program, const QStringList& args, const QString& workingDir,
                         qint64* pid, StartMode mode) {
    if (mode == StartMode::OwnGroup) return StartProgramInOwnGroup(program, args, workingDir, pid);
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
    // The callback may run after this function has returned, so it holds copies of the texts and a
    // plain pointer to the boxes.
    const Shell::OpenFailed tell = [boxes, title, text] {
        boxes->Tell(title, text, DialogIcon::Warning);
    };
    const bool started =
        kind == DesktopItem::Page ? shell.OpenUrl(QUrl(item), tell) : shell.OpenPath(item, tell);
    if (!started) tell();
    return started;
}

} // namespace velmora
