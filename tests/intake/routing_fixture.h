/*
 * Gives the routing tests a temporary program folder together with recorders for lights, labels
 * and dialogs, so that a test can put files down, run a pass and compare what is on disk and on
 * screen. SetUp points the run state at folders below the drive, and Queue and Source write files
 * into two of them. Routing builds a new router at each call over the same run state, dialogs,
 * feedback and view. What one pass leaves for the next therefore lives in those members or on
 * disk, and a test may change them in between.
 */
#pragma once

#include "intake/intake_feedback.h"
#include "intake/routing.h"
#include "platform/core/file_ops.h"
#include "settings/run_state.h"
#include "support/fault_injection.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

namespace velmora::test {

// Records the lights and labels as the main window would show them.
class RecordingFeedback : public IntakeFeedback {
  public:
    void SetLight(IntakeLight light, LightColor color) override {
        lights[IntakeLightName(light)] = color;
    }
    void SetLabel(IntakeLabel label, const QString& text) override {
        const QString labelName = IntakeLabelName(label);
        labels[labelName] = text;
        // Appended even when the text is empty or unchanged, so an empty list proves that no label
        // was touched. The labels map alone could not tell that from labels shown and cleared
        // again.
        labelChanges.append(labelName + QLatin1Char('=') + text);
    }
    void ProcessEvents() override {}

    bool LabelsShown() const {
        return labels.value("lblFtpParsing") == "Processing files..." &&
               labels.value("lblFtpWait") == "please wait";
    }
    // Also true when no label was ever set, because value() gives an empty string for a missing
    // key.
    bool LabelsHidden() const {
        return labels.value("lblFtpParsing").isEmpty() && labels.value("lblFtpWait").isEmpty();
    }

    QMap<QString, LightColor> lights;
    QMap<QString, QString> labels;
    QStringList labelChanges;
};

class FixedView : public RoutingViewState {
  public:
    QString ConnectCaption() const override { return caption; }
    QString FtpFolderName() const override { return folderName; }
    QString WorkFilterName() const override { return filterName; }

    QString caption = "Connect";
    QString folderName = "Clinic A";
    QString filterName = "All Work";
};

// A program folder with the usual folders: the active source folder
// Files/InQueue, the DSS queue and the FTP queue (no eU2 queue, no
// quarantine and no documents folders: the routing makes those).
class RoutingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prog = drive.ProgramFolder();
        run.ActiveSourceFolder = prog + "/Files/InQueue/";
        run.DssQueueFolder = prog + "/Files/PendingProcessing/DssQueue/";
        run.Eu2QueueFolder = prog + "/Files/PendingProcessing/eU2Queue/";
        run.FtpQueueFolder = prog + "/Files/PendingProcessing/FtpQueue/";
        for (const QString& f : {run.ActiveSourceFolder, run.DssQueueFolder, run.FtpQueueFolder})
            QDir().mkpath(f);
        dialogs.SetNoticesNeedNoAnswer(true);
    }
    // The fault is set outside the fixture and outlives a test that an ASSERT ends early. Its
    // lambda may refer to locals of that test, so it has to be gone before the next one renames
    // anything.
    void TearDown() override { velmora::test::SetRenameFault(nullptr); }

    QString P(const QString& relative) const { return prog + "/" + relative; }
    void Queue(const QString& name, const QByteArray& data = "x") {
        WriteOldFile(run.FtpQueueFolder + name, data);
    }
    void Source(const QString& name, const QByteArray& data = "x") {
        WriteOldFile(run.ActiveSourceFolder + name, data);
    }
    QueueRouting Routing() { return QueueRouting(run, dialogs, feedback, view); }

    // Every file under the drive, relative to the program folder where it
    // lies inside it, with its contents.
    QMap<QString, QByteArray> AllFiles() const {
        QMap<QString, QByteArray> out;
        QDirIterator it(drive.Root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // A file outside the program folder gets a leading slash, for example
            // "/Shared/Pool/a.wav", so a stray is known by its first character. The slash in the
            // compared prefix keeps out a neighbouring folder whose name merely begins like the
            // program folder's.
            QString rel = path.startsWith(prog + "/")
                              ? path.mid(prog.size() + 1)
                              : "/" + QDir(drive.Root()).relativeFilePath(path);
            out.insert(rel, ReadAll(path));
        }
        return out;
    }
    QStringList Titles() const {
        QStringList t;
        for (const auto& s : dialogs.shown())
            t.append(s.title);
        return t;
    }

    TempDrive drive;
    QString prog;
    RunState run;
    ScriptedDialogs dialogs;
    RecordingFeedback feedback;
    FixedView view;
};

} // namespace velmora::test
