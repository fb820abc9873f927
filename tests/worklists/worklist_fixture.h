/*
 * Runs the available work list build against a temporary source folder and keeps everything it
 * shows or asks for, so a test can check it afterwards. A test composes a file name with
 * Dictation, writes the file with Put, sets up state or filter, then calls Build. The build
 * reports rows, lights and labels to the recorders, whose hooks let a test step in while the build
 * is still running. The recorders and the run state belong to the fixture, so they carry over from
 * one Build call to the next within a test.
 */
#pragma once

#include <QDir>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "intake/intake_feedback.h"
#include "settings/run_state.h"
#include "settings/work_filter_criteria.h"
#include "support/fake_clock.h"
#include "support/live_database.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"
#include "worklists/available_work_list_build.h"

namespace velmora::test {

// The parts of a dictation file name that the tests vary; the rest is a
// plain new dictation of 15 January 2024.
struct Dictation {
    // Text rather than a number, so the leading zeros reach the file name; the int fields are
    // written without padding.
    QString fileNumber = QStringLiteral("0012");
    QString author = QStringLiteral("John-Smith");
    int pin = 12;
    int month = 1, day = 15, year = 2024;
    int hour = 9, minute = 30, second = 0;
    int dept = 1;
    int excAsg = 0;
    int work = 1;
    QString reference = QStringLiteral("R1");
    QString status = QStringLiteral("0");
    QString priority = QStringLiteral("0");
    QString transcriptionist; // set: a completion block follows
    QString extension = QStringLiteral("wav");

    // Joins sixteen fields with single spaces, so a space inside a text field would shift the ones
    // after it. The defaults give "0012 0 John-Smith 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav".
    QString Name() const {
        QString name = QStringList{fileNumber,
                                   QStringLiteral("0"),
                                   author,
                                   QString::number(pin),
                                   QString::number(month),
                                   QString::number(day),
                                   QString::number(year),
                                   QString::number(hour),
                                   QString::number(minute),
                                   QString::number(second),
                                   QString::number(dept),
                                   QString::number(excAsg),
                                   QString::number(work),
                                   reference,
                                   status,
                                   priority}
                           .join(u' ') +
                       u'_';
        // The block goes between the underscore and the dot: "Ann" makes the name end in "0 0_Ann
        // 989 1 16 2024 10 0 0.wav".
        if (!transcriptionist.isEmpty())
            name += transcriptionist + QStringLiteral(" 989 1 16 2024 10 0 0");
        return name + u'.' + extension;
    }
};

// Records what the build shows.
class RecordingListView : public AvailableListView {
  public:
    // Drops the rows only; sorts, headings and the counters keep growing over repeated builds.
    void ClearRows() override {
        ++clears;
        rows.clear();
        pendingRows = 0;
    }
    void AddRow(const AvailableRow& row) override {
        rows << row;
        ++pendingRows;
        // Runs after the row is stored and counted, so the hook already finds it in rows. An empty
        // std::function throws when called, hence the test.
        if (onRow) onRow(row);
    }
    void EndRows() override {
        ++ends;
        pendingRows = 0;
    }
    void SortRows(const ListSort& sort) override { sorts << sort; }
    void ShowHeading(const QString& text) override { headings << text; }
    void ResetTimeLabels() override { ++timeLabelResets; }
    void ReleaseMediaFile() override { ++releases; }

    QStringList FileNames() const {
        QStringList names;
        for (const AvailableRow& row : rows)
            names << row.FileName;
        return names;
    }

    QList<AvailableRow> rows;
    // Rows added since the last ClearRows or EndRows; a hook can read it in mid-build to see
    // whether a batch is still open.
    int pendingRows = 0;
    int clears = 0;
    int ends = 0;
    QList<ListSort> sorts;
    QStringList headings;
    int timeLabelResets = 0;
    int releases = 0;
    std::function<void(const AvailableRow&)> onRow;
};

// Records lights and labels; each turn of the event loop is counted.
class RecordingFeedback : public IntakeFeedback {
  public:
    void SetLight(IntakeLight light, LightColor color) override { lights[light] = color; }
    void SetLabel(IntakeLabel label, const QString& text) override { labels[label] = text; }
    void ProcessEvents() override {
        ++turns;
        if (onTurn) onTurn();
    }
    // Holds just the latest color for each light, so earlier changes are lost; the labels work the
    // same way.
    QMap<IntakeLight, LightColor> lights;
    QMap<IntakeLabel, QString> labels;
    int turns = 0;
    std::function<void()> onTurn;
};

// A source folder on a temporary drive, the live settings database for the
// cross-reference names, and the build's neighbours recorded.
class AvailableBuildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion below leaves SetUp at once, and GoogleTest then skips the test body
        // but still destroys the fixture.
        live = std::make_unique<LiveDatabase>(drive.ProgramFolder());
        ASSERT_TRUE(live->Open());
        // Put and AuxOf append straight to this path, so it needs the trailing slash.
        source = drive.Path(QStringLiteral("InQueue/"));
        state.ActiveSourceFolder = source;
        QDir().mkpath(source);
    }

    AvailableBuildEnd Build() {
        AvailableBuildSteps steps;
        steps.relocateCompletedFiles = [this](const QString& folder, FolderListing&,
                                              const FolderWork&) {
            relocations << folder;
            state.ListRefreshInProgress = false; // as the relocation leaves it
        };
        steps.pause = [this](double seconds) { pauses << seconds; };
        AvailableWorkListBuild build(state, filter, live->database, dialogs, feedback, view, clock,
                                     steps);
        return build.RefreshAvailableWorkList();
    }

    // Writes a dictation of the given content, dated back so that it is
    // settled; returns its path.
    QString Put(const QString& name, const QByteArray& content = QByteArray("x")) {
        WriteOldFile(source + name, content);
        return source + name;
    }
    // Cuts four characters, so the extension must have three letters: "a_.wav" gives
    // "AuxFileData/a_.aux" under the source folder. Only the path is composed; neither folder nor
    // file is created.
    QString AuxOf(const QString& name) const {
        return source + QStringLiteral("AuxFileData/") + name.left(name.size() - 4) +
               QStringLiteral(".aux");
    }

    // Declared before live, so it is destroyed after it and the database object is gone before the
    // drive.
    TempDrive drive;
    std::unique_ptr<LiveDatabase> live;
    QString source;
    FakeClock clock;
    ScriptedDialogs dialogs;
    RunState state;
    WorkFilterCriteria filter;
    RecordingListView view;
    RecordingFeedback feedback;
    QStringList relocations;
    QList<double> pauses;
};

} // namespace velmora::test
