#pragma once

#include <QDir>
#include <QList>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/app_context.h"
#include "app/main_window_exit.h"
#include "app/main_window_load.h"
#include "app/subsystem_services.h"
#include "config/ui/frm_configuration.h"
#include "platform/ftp/ftp_client.h"
#include "platform/pedal/pedalsense.h"
#include "shell/main_window.h"
#include "support/fake_clock.h"
#include "support/live_database.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"
#include "worklists/ui/completed_work_list.h"

namespace velmora::test {

// The program's composition root and main window on a temporary drive with a
// live settings database made from the shipped one, scripted boxes and a
// recording shell.
class AppWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        programFolder = drive.ProgramFolder();
        live = std::make_unique<LiveDatabase>(programFolder);
        ASSERT_TRUE(live->MakeFile());
        context = std::make_unique<AppContext>(programFolder, clock, dialogs, shell);
        ASSERT_TRUE(context->OpenSettings());
        window = std::make_unique<frmMain>(programFolder, context->runState, context->settings,
                                           context->database, clock, dialogs, shell);
    }
    void TearDown() override {
        window.reset();
        context.reset();
        live.reset();
    }

    // A field of the stored settings row, read past the program's objects.
    QString StoredField(const QString& field) { return live->StoredField(field); }

    TempDrive drive;
    QString programFolder;
    FakeClock clock;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    std::unique_ptr<LiveDatabase> live;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<frmMain> window;
    RunState& state() { return context->runState; }
    GeneralSettings& settings() { return context->settings; }
};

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

class RecordingJobLifecycle : public JobLifecycle {
  public:
    RecordingJobLifecycle(AppContext& context, frmMain& window, SubsystemServices& services)
        : JobLifecycle(context.runState, context.settings, context.dialogs, context.clock, window,
                       *services.completedList, services.JobLifecycleHooksFor(window)),
          window_(window) {}
    void cmdSave_Click() override {
        ++saves;
        frameVisibleAtSave = window_.frameExit->isVisible();
        JobLifecycle::cmdSave_Click();
    }
    int saves = 0;
    bool frameVisibleAtSave = false;

  private:
    frmMain& window_;
};

// The main window with the stand-in services on null player outputs,
// recorded pauses (none waits) and a recorded end of the program.
class LoadExitFixture : public AppWindowTest {
  protected:
    // After the load step, the first refresh left out: its timer stopped,
    // and Refresh List on as that refresh leaves it.
    void SkipFirstRefresh() {
        window->tmrGetAllJobs->stop();
        window->cmdUpdateFileList->setEnabled(true);
    }
    void SetUp() override {
        AppWindowTest::SetUp();
        if (HasFatalFailure()) return;
        MediaOutputs nullOutputs;
        nullOutputs.audio = QStringLiteral("null");
        nullOutputs.video = QStringLiteral("null");
        services = SubsystemServices::Make(*context, *window, nullOutputs);
        auto ftpClient = std::make_unique<RecordingFtpClient>();
        ftp = ftpClient.get();
        services->ftpClient = std::move(ftpClient);
        auto pedal = std::make_unique<ScriptedPedalsense>();
        pedalsense = pedal.get();
        services->pedalsense = std::move(pedal);
        auto jobLifecycle = std::make_unique<RecordingJobLifecycle>(*context, *window, *services);
        jobs = jobLifecycle.get();
        services->jobs = std::move(jobLifecycle);
        services->pause = [this](double seconds) { pauses << seconds; };
        services->endProgram = [this] { ++ends; };
    }
    void TearDown() override {
        exitStep.reset();
        services.reset();
        AppWindowTest::TearDown();
    }
    MainWindowExit& Exit() {
        if (!exitStep) exitStep = std::make_unique<MainWindowExit>(*context, *window, *services);
        return *exitStep;
    }

    std::unique_ptr<SubsystemServices> services;
    std::unique_ptr<MainWindowExit> exitStep;
    RecordingFtpClient* ftp = nullptr;
    ScriptedPedalsense* pedalsense = nullptr;
    RecordingJobLifecycle* jobs = nullptr;
    QList<double> pauses;
    int ends = 0;
};

// The main window after its load step with the real job lifecycle (not the
// recording one), the first refresh's timer stopped and the recorder queues
// in place.
class LoadedJobWindowTest : public LoadExitFixture {
  protected:
    void SetUp() override {
        LoadExitFixture::SetUp();
        if (HasFatalFailure()) return;
        load = std::make_unique<MainWindowLoad>(*context, *window, *services);
        load->frmMain_Load();
        SkipFirstRefresh();
        for (const QString& queue : {state().Ds2QueueFolder, state().Eu2QueueFolder})
            QDir().mkpath(queue);
        services->jobs = std::make_unique<JobLifecycle>(state(), settings(), dialogs, clock,
                                                        *window, *services->completedList,
                                                        services->JobLifecycleHooksFor(*window));
        state().TranscriptionistName = QStringLiteral("Tess");
    }
    void TearDown() override {
        load.reset();
        LoadExitFixture::TearDown();
    }
    // One dictation listed and played as a job.
    void StartJob() {
        const QString path = state().ActiveSourceFolder +
                             QStringLiteral("0001 0 Author 4711 3 7 2026 9 5 7 12 0 3 R7 0 0_.wav");
        WriteSineWav(path, 8000, 20000);
        MakeOld(path);
        window->cmdUpdateFileList->click();
        QTreeWidget* list = window->listViewInQueue;
        ASSERT_EQ(list->topLevelItemCount(), 1);
        emit list->itemClicked(list->topLevelItem(0), 0);
        window->cmdPlay->click();
        ASSERT_TRUE(state().JobStarted);
    }
    std::unique_ptr<MainWindowLoad> load;
};

} // namespace velmora::test
