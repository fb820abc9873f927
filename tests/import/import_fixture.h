/*
 * Sets up an import view over real folders and a live settings database, with its clock, dialogs,
 * feedback, surroundings and failure handler replaced by doubles that tests can script or read
 * back. SetUp fills the run state before it builds the view and loads the panel, so a test starts
 * from a loaded panel and empty queue and source folders. A test then puts files in those folders
 * or edits the state, presses a button through `import`, and compares the panel, the files and the
 * recorded calls.
 */
#pragma once

#include <QDir>
#include <QPair>
#include <QStringList>
#include <gtest/gtest.h>

#include "import/import_view.h"
#include "intake/intake_feedback.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"
#include "support/live_database.h"
#include "support/scripted_dialogs.h"
#include "support/sql_files.h"
#include "support/temp_drive.h"

namespace velmora::test {

// Records what the import does around its panel, in order.
class RecordingSurroundings : public ImportSurroundings {
  public:
    void ResetTimeLabels() override { calls << "ResetTimeLabels"; }
    void StopPreviewTimer() override { calls << "StopPreviewTimer"; }
    void StopWindTimer() override { calls << "StopWindTimer"; }
    void StopMedia() override { calls << "StopMedia"; }
    void ReleaseMediaFile() override { calls << "ReleaseMediaFile"; }
    void CloseMediaControl() override { calls << "CloseMediaControl"; }
    void LockForImportRefresh() override { calls << "Lock"; }
    void UnlockAfterImportRefresh() override { calls << "Unlock"; }
    void SetBusyPointer(bool busy) override { calls << (busy ? "Hourglass" : "Arrow"); }
    void FocusBox() override { calls << "FocusBox"; }
    // Returns at once, so no real time passes. The length is logged before the hook runs, which
    // lets a test change files or state between two steps of an import.
    void Pause(double seconds) override {
        pauses << seconds;
        if (onPause) onPause();
    }
    QStringList calls;
    QList<double> pauses;
    // Stays set until replaced, so a test whose hook captures locals sets it back to nullptr
    // before they go out of scope.
    std::function<void()> onPause;
};

// Keeps label texts in the order they were set, repeats included, so progress can be checked step
// by step. Colors are kept for the Import light alone.
class RecordingFeedback : public IntakeFeedback {
  public:
    void SetLight(IntakeLight light, LightColor color) override {
        if (light == IntakeLight::Import) lamp << color;
    }
    void SetLabel(IntakeLabel label, const QString& text) override {
        labels << QPair<QString, QString>(IntakeLabelName(label), text);
    }
    void ProcessEvents() override {}
    QStringList LabelsOf(const QString& name) const {
        QStringList out;
        for (const auto& l : labels)
            if (l.first == name) out << l.second;
        return out;
    }
    QList<LightColor> lamp;
    QList<QPair<QString, QString>> labels;
};

class RecordingFailure : public ConversionFailureHandler {
  public:
    void StopSweepTimers() override { timersStopped = true; }
    // Counts the request and returns, so the test process keeps running.
    void RequestImmediateExit() override { ++exits; }
    bool timersStopped = false;
    int exits = 0;
};

// A program folder with its DSS queue, a source folder, the live settings
// database made from the shipped one, and the import over them.
class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pf = drive.ProgramFolder();
        live = std::make_unique<LiveDatabase>(pf);
        ASSERT_TRUE(live->Open());
        // The closing slash matters: tests append file names directly to both folder paths.
        state.DssQueueFolder = pf + "/Files/PendingProcessing/dssQueue/";
        state.ActiveSourceFolder = pf + "/Files/InQueue/";
        state.WavConversionRate = "16";
        QDir().mkpath(state.DssQueueFolder);
        QDir().mkpath(state.ActiveSourceFolder);
        import = std::make_unique<ImportView>(state, live->settings, live->database, clock, dialogs,
                                              feedback, surroundings, failure);
        import->LoadPanel();
    }
    // The view was built over the settings and database inside `live`, so it goes first.
    void TearDown() override {
        import.reset();
        live.reset();
    }

    ImportPanel& panel() { return import->Panel(); }
    GeneralSettings& settings() { return live->settings; }
    void SqlOnLive(const QString& sql) { Sql(live->Path(), sql); }
    static QStringList Files(const QString& folder) {
        // Hidden files are included so that a leftover one fails a comparison; sorting by name
        // keeps the expected lists stable.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList ListedNames() const {
        QStringList names;
        for (const ImportListRow& row : import->Panel().listViewImport)
            names << row.fileName;
        return names;
    }
    QStringList ListedLengths() const {
        QStringList lengths;
        for (const ImportListRow& row : import->Panel().listViewImport)
            lengths << row.length;
        return lengths;
    }

    TempDrive drive;
    QString pf;
    std::unique_ptr<LiveDatabase> live;
    RunState state;
    // Two seconds short of a minute: the first file sent is named 16 40 59, and the second carries
    // to 16 41 0.
    FakeClock clock{QDateTime(QDate(2015, 4, 4), QTime(16, 40, 58))};
    ScriptedDialogs dialogs;
    RecordingFeedback feedback;
    RecordingSurroundings surroundings;
    RecordingFailure failure;
    std::unique_ptr<ImportView> import;
};

} // namespace velmora::test
