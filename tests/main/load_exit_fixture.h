#pragma once

#include <QList>

#include "main/main_window_exit.h"
#include "main/neighbour_services.h"
#include "main_window_fixture.h"
#include "platform/ftp_client.h"
#include "platform/pedalsense.h"

namespace velmora::test {

// Records the FTP library calls instead of making them; attach answers with
// attachResult.
class RecordingFtpClient : public FtpClient {
  public:
    int fceAttach(int channels) override {
        calls << QStringLiteral("fceAttach(%1)").arg(channels);
        return attachResult;
    }
    int fceClose(int channel) override {
        calls << QStringLiteral("fceClose(%1)").arg(channel);
        return 0;
    }
    int fceRelease() override {
        calls << QStringLiteral("fceRelease");
        return 0;
    }
    int attachResult = 0;
    QStringList calls;
};

// Watching starts only for the numbers listed.
class ScriptedPedalsense : public Pedalsense {
  public:
    // Every number is recorded, but only a listed one succeeds. With 2 in succeedFor, a call for 2
    // sets monitor to 7002 and returns 1; other numbers return 0 and leave monitor unchanged.
    quint8 StartWatch(qint32 number, qint32 reportSize, qint32 buttons, qint32& monitor) override {
        calls << number;
        EXPECT_EQ(reportSize, 12);
        EXPECT_EQ(buttons, 3);
        if (!succeedFor.contains(number)) return 0;
        monitor = 7000 + number;
        return 1;
    }
    QByteArray GetData(qint32) override { return {}; }
    void StopWatch(qint32) override {}
    QList<int> succeedFor;
    QList<int> calls;
};

// Runs the real save, but first counts it and notes whether the exit frame was showing. The frame
// is read beforehand because the save itself may change what is visible.
class RecordingJobLifecycle : public JobLifecycle {
  public:
    using JobLifecycle::JobLifecycle;
    void cmdSave_Click() override {
        ++saves;
        frameVisibleAtSave = window_.frameExit->isVisible();
        JobLifecycle::cmdSave_Click();
    }
    int saves = 0;
    bool frameVisibleAtSave = false;
};

// The main window with the stand-in services on null player outputs,
// recorded pauses (none waits) and a recorded end of the program.
class LoadExitFixture : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        MediaOutputs nullOutputs;
        nullOutputs.audio = QStringLiteral("null");
        nullOutputs.video = QStringLiteral("null");
        services = NeighbourServices::StandIns(*context, *window, nullOutputs);
        auto ftpClient = std::make_unique<RecordingFtpClient>();
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. The pedal
        // and job objects below are handled the same way.
        ftp = ftpClient.get();
        services->ftpClient = std::move(ftpClient);
        auto pedal = std::make_unique<ScriptedPedalsense>();
        pedalsense = pedal.get();
        services->pedalsense = std::move(pedal);
        auto jobLifecycle = std::make_unique<RecordingJobLifecycle>(*context, *window);
        jobs = jobLifecycle.get();
        services->jobs = std::move(jobLifecycle);
        services->pause = [this](double seconds) { pauses << seconds; };
        services->endProgram = [this] { ++ends; };
    }
    void TearDown() override {
        // The exit step was built on *services, so it is destroyed first.
        exitStep.reset();
        services.reset();
        MainWindowTest::TearDown();
    }
    // Built on the first call, so a test can still change the services or the state before it.
    // Later calls return the same object.
    MainWindowExit& Exit() {
        if (!exitStep) exitStep = std::make_unique<MainWindowExit>(*context, *window, *services);
        return *exitStep;
    }

    std::unique_ptr<NeighbourServices> services;
    std::unique_ptr<MainWindowExit> exitStep;
    // These three are borrowed from services and dangle once it is reset.
    RecordingFtpClient* ftp = nullptr;
    ScriptedPedalsense* pedalsense = nullptr;
    RecordingJobLifecycle* jobs = nullptr;
    QList<double> pauses;
    int ends = 0;
};

} // namespace velmora::test
