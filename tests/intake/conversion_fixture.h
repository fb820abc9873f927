/*
 * Gives the conversion tests a program folder on a temporary drive and a RecorderConversion wired
 * to doubles that record lights, labels, dialogs and the request to exit. A test puts recordings
 * into the queue folders named in the run state, calls a step and then compares folders and
 * records. Code can be run in the middle of a step through the fake converter's hook or the pause
 * hook, which is how tests bring in a halt or a file arriving late.
 */
#pragma once

#include "intake/conversion.h"
#include "intake/intake_feedback.h"
#include "platform/core/paths.h"
#include "platform/media/tonforge_converter.h"
#include "settings/run_state.h"
#include "support/fault_injection.h"

#include <QDir>
#include <QFileInfo>
#include <QPair>
#include <QStringList>
#include <gtest/gtest.h>

#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

namespace velmora::test {

// A stand-in for a converter that can read DS2: writes a short WAV at the
// target and records the call.
struct FakeConverter {
    QStringList sources;
    QStringList targets;
    // With a result other than kTonforgeOk no WAV is written, so the step meets a failed
    // conversion that left nothing at the target.
    int result = kTonforgeOk;
    // Runs after the call is recorded and before the WAV is written, so sources.size() already
    // counts the current file: it is 1 during the first conversion.
    std::function<void()> during;
    RecorderConversion::ConverterCall Call() {
        // The callable points back to this object, which must therefore live as long as steps are
        // run with it. The rate is ignored.
        return [this](const QString&, const QString& source,
                      const QString& target) -> std::optional<int> {
            sources.append(QFileInfo(source).fileName());
            targets.append(target);
            if (during) during();
            if (result == kTonforgeOk) WriteSineWav(target, 16000, 50);
            return result;
        };
    }
};

// A recorder's queue and the step of the pass that takes its recordings.
struct RecorderQueue {
    const char* queue;
    // A pointer to member, so the folder is looked up in the test's own run state and a test can
    // point that queue elsewhere before the step runs.
    QString RunState::*folder;
    const char* recording;
    void (RecorderConversion::*step)();
};
// DSS has no row because its step takes a name and a sub-folder, which the step pointer's type
// does not allow.
inline const RecorderQueue kRecorderQueues[] = {
    {"dS2", &RunState::Ds2QueueFolder, "memo.dS2", &RecorderConversion::ConvertDs2QueueFiles},
    {"eU2", &RunState::Eu2QueueFolder, "memo.eU2", &RecorderConversion::ImportEu2Files},
    {"eW2", &RunState::Ew2QueueFolder, "memo.eW2", &RecorderConversion::ImportEw2Files}};

// Records the lights and labels as the main window would show them.
class ConversionFeedback : public IntakeFeedback {
  public:
    void SetLight(IntakeLight light, LightColor color) override {
        lights.append({IntakeLightName(light), color});
    }
    void SetLabel(IntakeLabel label, const QString& text) override {
        labels.append({IntakeLabelName(label), text});
    }
    void ProcessEvents() override {}
    QList<LightColor> LightsOf(const QString& shape) const {
        QList<LightColor> out;
        for (const auto& l : lights)
            if (l.first == shape) out.append(l.second);
        return out;
    }
    QStringList LabelsOf(const QString& label) const {
        QStringList out;
        for (const auto& l : labels)
            if (l.first == label) out.append(l.second);
        return out;
    }
    QList<QPair<QString, LightColor>> lights;
    QList<QPair<QString, QString>> labels;
};

// Records the program's end, and what the user had been shown by then.
class ConversionExitRecorder : public ConversionFailureHandler {
  public:
    explicit ConversionExitRecorder(const ScriptedDialogs& dialogs) : dialogs_(dialogs) {}
    void StopSweepTimers() override {
        timersStopped = true;
        // The count tells the order of events: 0 here and 1 at the exit mean that the timers
        // stopped before the message was shown.
        boxesWhenTimersStopped = int(dialogs_.shown().size());
    }
    void RequestImmediateExit() override {
        exitRequested = true;
        boxesAtExit = int(dialogs_.shown().size());
    }
    bool timersStopped = false;
    bool exitRequested = false;
    // -1 tells "never called" apart from a call made before a box was shown, which stores 0.
    int boxesWhenTimersStopped = -1;
    int boxesAtExit = -1;

  private:
    const ScriptedDialogs& dialogs_;
};

// A program folder with the queues, a source folder and the live settings.
class ConversionTest : public ::testing::Test {
  protected:
    ConversionTest() {
        pf = drive.ProgramFolder();
        state.Ds2QueueFolder = pf + "/Files/PendingProcessing/dS2Queue/";
        state.DssQueueFolder = pf + "/Files/PendingProcessing/dssQueue/";
        state.Eu2QueueFolder = pf + "/Files/PendingProcessing/eU2Queue/";
        state.Ew2QueueFolder = drive.Path("eW2Drop/");
        state.ActiveSourceFolder = pf + "/Files/InQueue/";
        state.WavConversionRate = "16";
        // The folders must exist before a step runs, since a queue that cannot be listed brings up
        // a message box.
        for (const QString& f : {state.Ds2QueueFolder, state.DssQueueFolder, state.Eu2QueueFolder,
                                 state.Ew2QueueFolder, state.ActiveSourceFolder})
            QDir().mkpath(f);
        conversion.SetPause([this] {
            ++pauses;
            if (onPause) onPause();
        });
    }
    // The fault is set through a free function and not kept in the fixture, so it is cleared here
    // even when a failed ASSERT left the test early.
    ~ConversionTest() override { velmora::test::SetDeleteFault(nullptr); }

    // Files of a folder, dot-temp files included.
    static QStringList Entries(const QString& folder) {
        // Sorting by name respects letter case, so capitals come first: "Shout.wav" stands before
        // "memo.wav" in expected lists.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString Backup(const QString& queue) const {
        return pf + "/Files/PendingProcessing/" + queue + "/ConvErrBackupFiles/";
    }
    QString ConvErr(const QString& queue) const {
        return pf + "/Files/PendingProcessing/" + queue + "/ConvErr/";
    }
    // Every queue and the source folder empty again, for the next case of a
    // table.
    void EmptyFolders() {
        for (const QString& f : {state.Ds2QueueFolder, state.DssQueueFolder, state.Eu2QueueFolder,
                                 state.Ew2QueueFolder, state.ActiveSourceFolder}) {
            QDir(f).removeRecursively();
            QDir().mkpath(f);
        }
    }

    TempDrive drive;
    QString pf;
    RunState state;
    QString AutoImportMode = "Y";
    // These paths only switch a step on or off by being filled or empty; the folders the tests
    // work in come from the run state.
    QString Ds2QueuePath = "c:\\Kelmor\\Velmora\\Files\\PendingProcessing\\dS2Queue";
    QString Eu2QueuePath = "c:\\Kelmor\\Velmora\\Files\\PendingProcessing\\eU2Queue";
    QString Ew2QueuePath = "c:\\eW2Drop";
    ScriptedDialogs dialogs;
    ConversionFeedback feedback;
    ConversionExitRecorder failure{dialogs};
    // Declared after the objects it is given, because members are built in order of declaration.
    // Tests change the settings strings later and expect the next step to follow them.
    RecorderConversion conversion{
        state, ConversionSettings{AutoImportMode, Ds2QueuePath, Eu2QueuePath, Ew2QueuePath},
        dialogs, feedback, failure};
    int pauses = 0;
    std::function<void()> onPause;
};

} // namespace velmora::test
