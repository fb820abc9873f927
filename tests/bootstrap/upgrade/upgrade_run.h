#pragma once

// What the end-to-end upgrade tests share: a main program that notes how it
// was started, and a shell that starts programs for real.
#include "support/scripted_dialogs.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace velmora::test {

// A program that writes its arguments into <its name>.started beside itself.
inline QByteArray NotingProgram(const QByteArray& version) {
    return "#!/bin/sh\n# " + version + "\necho \"$@\" > \"$0.started\"\n";
}

// Starts programs for real, as the desktop would, but without a display and
// with their output (and that of what they start in turn) in one file. The
// variables of `extra` are added to their environment.
class LaunchingShell : public RecordingShell {
  public:
    explicit LaunchingShell(const QString& output,
                            const QProcessEnvironment& extra = QProcessEnvironment())
        : output_(output), extra_(extra) {}
    bool StartProgram(const QString& program, const QStringList& args,
                      const QString& workingDir) override {
        RecordingShell::StartProgram(program, args, workingDir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(extra_);
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setWorkingDirectory(workingDir);
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(output_, QIODevice::Append);
        p.setStandardErrorFile(output_, QIODevice::Append);
        return p.startDetached();
    }

  private:
    QString output_;
    QProcessEnvironment extra_;
};

} // namespace velmora::test
