#pragma once

// Processes of another program that hold files open for writing, as a busy
// machine has them, for the benchmarks of the in-use test's questions.
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;

namespace velmora::bench {

// Processes that hold files open for writing until destroyed, in a folder of
// their own on the file system of the temporary folder.
class OtherWriters {
  public:
    OtherWriters(int processes, int filesEach) {
        std::string script = "exec";
        for (int i = 1; i <= filesEach; ++i)
            script += " " + std::to_string(i + 2) + ">>\"${" + std::to_string(i) + "}\"";
        script += "; exec sleep 100000";
        for (int p = 0; p < processes; ++p) {
            std::vector<std::string> args = {"bash", "-c", script, "holder"};
            for (int i = 0; i < filesEach; ++i)
                args.push_back(
                    QFile::encodeName(dir_.filePath(QStringLiteral("held-%1-%2").arg(p).arg(i)))
                        .toStdString());
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = 0;
            if (::posix_spawn(&pid, "/bin/bash", nullptr, nullptr, argv.data(), environ) == 0)
                pids_.push_back(pid);
        }
        // Ready once each has become the sleep that keeps the files.
        for (pid_t pid : pids_) {
            const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
            for (int i = 0; i < 1000 && !QFileInfo(exe).symLinkTarget().endsWith("sleep"); ++i)
                ::usleep(10000);
        }
    }
    ~OtherWriters() {
        for (pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }
    OtherWriters(const OtherWriters&) = delete;
    OtherWriters& operator=(const OtherWriters&) = delete;
    int Count() const { return int(pids_.size()); }

  private:
    QTemporaryDir dir_;
    std::vector<pid_t> pids_;
};

} // namespace velmora::bench
