#pragma once

// What the tests that run the bootstraps for real share: a program that
// shows it runs and notes how it was started, and a shell that starts
// programs for real. The test target defines VELMORA_STAND_IN, the path of
// the built stand-in (support/stand_in_main.cpp).
#include "support/scripted_dialogs.h"

#include "support/temp_drive.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <unistd.h>

namespace velmora::test {

// A program that does what Velmora's start does for an upgrade on trial
// (through the stand-in), then writes its arguments into <its name>.started
// beside itself. It runs without the kill switch: the steps that count are
// the bootstraps'.
inline QByteArray NotingProgram(const QByteArray& version) {
    return "#!/bin/sh\n# " + version +
           "\nunset LD_PRELOAD\nexec '" VELMORA_STAND_IN "' \"$0\" \"$@\"\n";
}

// A program that takes its folder as Velmora's start does and ends before
// its start-up is through (as one ends at the first call of a function its
// libraries lack): it confirms nothing and notes nothing.
inline QByteArray ProgramEndingAfterItsLock(const QByteArray& version) {
    return "#!/bin/sh\n# " + version +
           "\nunset LD_PRELOAD\nVELMORA_STAND_IN_ENDS_AFTER_LOCK=1 exec '" VELMORA_STAND_IN
           "' \"$0\" \"$@\"\n";
}

// A program that takes its folder as Velmora's start does and then hangs
// before its window shows.
inline QByteArray ProgramHangingAfterItsLock(const QByteArray& version) {
    return "#!/bin/sh\n# " + version +
           "\nunset LD_PRELOAD\nVELMORA_STAND_IN_HANGS_AFTER_LOCK=1 exec '" VELMORA_STAND_IN
           "' \"$0\" \"$@\"\n";
}

// A program that shows its window and ends with 1 `ms` later, at every start
// (as one that crashes in its first refresh); `saysItStays`: having said at
// once, too early, that its window stays.
inline QByteArray ProgramFailingAfterItsWindow(const QByteArray& version, int ms,
                                               bool saysItStays = false) {
    return "#!/bin/sh\n# " + version + "\nunset LD_PRELOAD\n" +
           (saysItStays ? QByteArray("VELMORA_STAND_IN_SAYS_IT_STAYS=1 ") : QByteArray()) +
           "VELMORA_STAND_IN_FAILS_AFTER_WINDOW_MS=" + QByteArray::number(ms) +
           " exec '" VELMORA_STAND_IN "' \"$0\" \"$@\"\n";
}

// A program whose window stays `ms` and says so; it runs on until its trial
// is over and 3 s after, then notes its start as the noting program does.
inline QByteArray ProgramStaying(const QByteArray& version, qint64 ms) {
    return "#!/bin/sh\n# " + version +
           "\nunset LD_PRELOAD\nVELMORA_STAND_IN_STAYS_MS=" + QByteArray::number(ms) +
           " exec '" VELMORA_STAND_IN "' \"$0\" \"$@\"\n";
}

// A program that the user closes once its window showed, and that then ends
// with `code`.
inline QByteArray ProgramClosedWith(const QByteArray& version, int code) {
    return "#!/bin/sh\n# " + version +
           "\nunset LD_PRELOAD\nVELMORA_STAND_IN_CLOSED_WITH=" + QByteArray::number(code) +
           " exec '" VELMORA_STAND_IN "' \"$0\" \"$@\"\n";
}

// A launcher that starts the noting program in the background after
// `delay` (a shell command) and ends at once.
inline QByteArray LaunchingProgram(const QByteArray& version, const QByteArray& delay) {
    return "#!/bin/sh\n# " + version + "\nunset LD_PRELOAD\n(" + delay +
           "; exec '" VELMORA_STAND_IN "' \"$0\" \"$@\") &\nexit 0\n";
}

// The arguments a noting program (or the stand-in) was started with: it runs
// on its own, so its note is waited for (bounded) until it is whole (its one
// line, written at once, ends with a newline); empty when none came.
inline QByteArray StartedWith(const QString& program, int waitMs = 120000) {
    const QString note = program + QStringLiteral(".started");
    QDeadlineTimer deadline(waitMs);
    QByteArray text = ReadAll(note);
    while (!text.endsWith('\n') && !deadline.hasExpired()) {
        QThread::msleep(20);
        text = ReadAll(note);
    }
    return text.trimmed();
}

// Waits (bounded) until every program started on the drive has ended: no
// process but this one works in a folder of the drive (the programs are
// started there, and their children with them). A process keeps its folder
// through a new program's loading and until its open files and their locks
// are let go, unlike its memory and environment. A process that is ending
// has let its folder go while it still holds its number (a lock naming it
// is not yet stale): it is looked at until it is gone or only its exit
// status is left. Its main thread shows that status while its other
// threads may still be ending, holding its open files and their locks: only
// its last thread's leaves nothing held. Each process listed is looked at until it is seen not to
// work there; the answer comes from a listing taken after every look, so
// that a program started by one that ended meanwhile is listed too. True
// when none is left.
inline bool ProgramsOfTheDriveEnded(const QString& root, int waitMs = 120000) {
    const QByteArray drive = QFile::encodeName(QDir(root).canonicalPath());
    const QString self = QString::number(::getpid());
    enum class Where { Drive, Elsewhere, Ending };
    // A process is its number and start time: numbers come round again.
    const auto stat = [](const QString& pid) {
        const QByteArray text = ReadAll("/proc/" + pid + "/stat");
        return text.mid(text.lastIndexOf(')') + 2).split(' ');
    };
    const auto where = [&](const QString& pid) {
        char target[4096];
        ssize_t n = ::readlink(QFile::encodeName("/proc/" + pid + "/cwd").constData(), target,
                               sizeof target);
        // A process whose main thread has ended tells its folder through a
        // thread still running (another test's program, say, elsewhere).
        if (n < 0 && errno == ENOENT) {
            const QString tasks = "/proc/" + pid + "/task";
            for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                n = ::readlink(QFile::encodeName(tasks + '/' + task + "/cwd").constData(), target,
                               sizeof target);
                if (n >= 0) break;
            }
            if (n < 0) errno = ENOENT;
        }
        if (n < 0 && errno == ENOENT) {
            // Gone, or ending: only a process whose exit is whole (no
            // thread left but its main one's status) has let go of everything.
            const QList<QByteArray> fields = stat(pid);
            const QByteArray state = fields.value(0);
            const bool whole = (state == "Z" || state == "X") && fields.value(17).toInt() <= 1;
            return state.isEmpty() || whole ? Where::Elsewhere : Where::Ending;
        }
        const QByteArray cwd(target, n > 0 ? n : 0);
        return cwd == drive || cwd.startsWith(drive + '/') ? Where::Drive : Where::Elsewhere;
    };
    const auto started = [&](const QString& pid) {
        return pid + QLatin1Char(' ') + QString::fromLatin1(stat(pid).value(19));
    };
    QSet<QString> passed;
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        bool looked = false, left = false;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            pid.toInt(&number);
            if (!number || pid == self) continue;
            const QString process = started(pid);
            if (passed.contains(process)) continue;
            looked = true;
            if (where(pid) == Where::Elsewhere)
                passed.insert(process);
            else
                left = true;
        }
        if (!looked) return true;
        if (left) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(20);
        }
    }
}

// Starts programs for real, as the desktop would, but without a display and
// with their output (and that of what they start in turn) in one file. The
// variables of `extra` are added to their environment.
class LaunchingShell : public RecordingShell {
  public:
    explicit LaunchingShell(const QString& output,
                            const QProcessEnvironment& extra = QProcessEnvironment())
        : output_(output), extra_(extra) {}
    bool StartProgram(const QString& program, const QStringList& args, const QString& workingDir,
                      qint64* pid = nullptr, StartMode mode = StartMode::Detached) override {
        RecordingShell::StartProgram(program, args, workingDir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(extra_);
        // Started without a folder, a program works in the drive's root: so
        // it is told apart from other tests' programs (ProgramsOfTheDriveEnded).
        const QString folder =
            workingDir.isEmpty() ? env.value(QStringLiteral("VELMORA_DRIVE")) : workingDir;
        if (mode == StartMode::OwnGroup)
            return StartProgramInOwnGroup(program, args, folder, pid, env.toStringList(), output_);
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setWorkingDirectory(folder);
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(output_, QIODevice::Append);
        p.setStandardErrorFile(output_, QIODevice::Append);
        return p.startDetached(pid);
    }

  private:
    QString output_;
    QProcessEnvironment extra_;
};

} // namespace velmora::test
