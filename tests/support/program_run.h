#pragma once

// Runs the whole Velmora program in the test's own process, the way the
// end-to-end and acceptance tests drive it: steps run from its event loop
// once its window exists and after its first refresh. For test programs that
// link the app library.
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "app/velmora_program.h"
#include "ftp/ftp_profiles.h"
#include "shell/main_window.h"
#include "support/ftp_server.h"

namespace velmora::test {

using ProgramStep = std::function<void(VelmoraProgram&, frmMain&)>;

struct ProgramRun {
    // 99: not ended within the limit; 98: a step failed; -1: did not start.
    int exitCode = -1;
    bool windowShown = false;
    bool refreshed = false;
};

inline int TestFailureCount() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// Starts `velmora` and runs its event loop until the program ends. `started`
// runs once its main window exists, `refreshed` once after the first tick of
// the Available refresh timer.
inline ProgramRun RunProgram(VelmoraProgram& velmora, int limitMs, const ProgramStep& refreshed,
                             const ProgramStep& started = {}) {
    ProgramRun run;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        frmMain* window = velmora.MainWindow();
        if (run.windowShown || !window) return;
        run.windowShown = true;
        if (started) started(velmora, *window);
        QObject::connect(window->tmrGetAllJobs, &QTimer::timeout, window, [&, window] {
            QTimer::singleShot(0, window, [&, window] {
                if (run.refreshed) return;
                run.refreshed = true;
                const int failures = TestFailureCount();
                refreshed(velmora, *window);
                if (TestFailureCount() > failures) QCoreApplication::exit(98);
            });
        });
    });
    watch.start(10);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(limitMs);
    if (velmora.Start())
        run.exitCode = QCoreApplication::exec();
    else
        ADD_FAILURE() << "Velmora did not start";
    return run;
}

// An FTP folder "Office" on the test server that lists and downloads at once
// and deletes the server's copy.
inline FtpProfile OfficeFtpProfile(const FtpServer& server) {
    FtpProfile profile;
    profile.FtpServerName = QStringLiteral("Office");
    profile.FtpServerID = server.Host();
    profile.FtpServerUserID = server.Settings().user;
    profile.FtpServerPassword = server.Settings().password;
    profile.FtpAutoListDownloadCheck = true;
    profile.FtpDeleteFileCheck = true;
    return profile;
}

} // namespace velmora::test
