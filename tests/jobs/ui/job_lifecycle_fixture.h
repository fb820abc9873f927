/*
 * Builds a Transport and a JobLifecycle over the window, player and lists of the player window
 * fixture, and ties them together through hooks. Pressing Play reaches the job lifecycle, whose
 * startPlayback hook calls the transport and then sets the job buttons the way a started job has
 * them. Hooks append lines to `log` in the order they run, so a test can check the sequence of
 * steps as well as the result. Status and alert files are read back from disk as plain lines. The
 * transport must exist before a job hook runs and must outlive the job lifecycle.
 */
#pragma once

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <memory>

#include "jobs/email_alert.h"
#include "jobs/ui/job_lifecycle.h"
#include "platform/media/movie_player.h"
#include "player/transport.h"
#include "player/ui/player_ui_fixture.h"
#include "settings/run_state.h"
#include "worklists/work_waiting_alert.h"

namespace velmora::test {

// The job lifecycle over the real window, player, transport, lists and
// opening, with the status and alert folders on the temporary drive. The
// sweep is the Available build alone; every hook leaves a line in `log`.
class JobWindowTest : public PlayerWindowTest {
  protected:
    void SetUp() override {
        PlayerWindowTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the set-up would go on with objects that were never made.
        if (HasFatalFailure()) return;
        RunState& s = state();
        s.TranscriptionistName = QStringLiteral("Tess");
        s.ProductTitle = QStringLiteral("Velmora");
        statusFolder = drive.Path("Status");
        QDir().mkpath(statusFolder);
        s.StatusReportFolder1 = statusFolder;
        s.AlertProgramPresent = true;
        s.AlertToAddress = QStringLiteral("office@example.org");
        s.AlertOnCompleted = s.AlertOnSave = s.AlertOnSkip = true;
        QDir().mkpath(EmailAlertFolder());
        settings().AutoQueueDocumentFlag = QStringLiteral("N");
        settings().AutoBackspace = QStringLiteral("0");

        TransportHooks t;
        t.stopTimers = [this] {
            window->tmrPlaySnipet->stop();
            window->tmrRewindForward->stop();
        };
        t.sliderValue = [this] { return window->slPosition->value(); };
        t.setSlider = [this](int v) { window->slPosition->setValue(v); };
        t.autoBackspaceSeconds = [] { return 0; };
        t.autoBackspaceHalfStep = [] { return false; };
        // A disabled Skip button stands for a dictation not yet played. The startPlayback hook
        // below enables Skip after a successful start, so this answers true before the first start
        // and false afterwards.
        t.firstPlayOfDictation = [this] { return !window->cmdSkip->isEnabled(); };
        t.showLength = [this](const QString& text) { window->lblFileLengthHMS->setText(text); };
        t.stopPrompt = [] {};
        t.applyLevels = [] {};
        t.positionCaption = [this] { return window->lblFilePositionHMS->text(); };
        t.setClipboard = [](const QString&) {};
        transport = std::make_unique<Transport>(state(), slot, std::move(t));

        JobLifecycleHooks h;
        h.stopPlayback = [this] {
            log << "stopPlayback";
            transport->StopPlayback();
        };
        h.startPlayback = [this] {
            // Logged before anything starts, so a first press leaves "start JobStarted=0" and a
            // resume leaves "start JobStarted=1". A failure forced by startFails still leaves its
            // line, but the transport is not touched.
            log << QStringLiteral("start JobStarted=%1").arg(state().JobStarted);
            if (startFails) return false;
            const bool started = transport->StartPlayback();
            // What the transport's later steps do to the job buttons.
            if (started) {
                window->cmdSkip->setEnabled(true);
                // Review-only playback allows Skip but neither Save nor Complete.
                window->cmdSave->setEnabled(!state().ReviewOnlyPlayback);
                window->cmdComplete->setEnabled(!state().ReviewOnlyPlayback);
            }
            return started;
        };
        h.getSelectedJob = [this] {
            log << "getSelectedJob";
            opening->GetSelectedJob();
        };
        h.decrementQueueListData = [this] {
            log << "decrement";
            available->DecrementQueueListData();
        };
        h.stopMedia = [this] { player->StopMedia(); };
        h.releaseMediaFile = [this] {
            // Writes 1 while the file still stands under the name it was opened with and 0 once it
            // has been renamed or moved, which shows whether the release came before the rename.
            log << QStringLiteral("release name kept=%1").arg(Exists(source + openedName));
            player->ReleaseMediaFile();
        };
        // As the program lets go: the player's hold stays with the action.
        h.releaseMediaFileKeepingHold = [this] {
            // Whether the dictation still had its first name when the player
            // let go of it.
            log << QStringLiteral("release name kept=%1").arg(Exists(source + openedName));
            return player->ReleaseMediaFileKeepingHold();
        };
        h.playPrompt = [this](const QString& name) { log << "prompt " + name; };
        h.disableTransportButtons = [this] {
            for (QPushButton* b : {window->cmdSkip, window->cmdSave, window->cmdComplete,
                                   window->cmdPlay, window->cmdSkipBeg, window->cmdSkipEnd})
                b->setEnabled(false);
        };
        h.pressVideoSize = [this] { log << "videoSize"; };
        h.intakeSweep = [this](std::function<void()> beforeBuild) {
            const RunState& st = state();
            // The flags, the file name and the position caption are taken before beforeBuild runs,
            // because that callback may change them.
            log << QStringLiteral("sweep busy=%1 pausing=%2 halt=%3 started=%4")
                       .arg(st.JobActionBusy)
                       .arg(st.Pausing)
                       .arg(st.HaltAvailableRefresh)
                       .arg(st.JobStarted);
            fileNameAtSweep = st.CurrentFileName;
            positionAtSweep = window->lblFilePositionHMS->text();
            // Calling an empty std::function throws, so a sweep without a callback goes straight
            // on. The "build" line follows the callback, so whatever the callback logs stands
            // between "sweep" and "build".
            if (beforeBuild) beforeBuild();
            log << "build";
            available->RefreshAvailableWorkList();
        };
        h.autoSelectNextJob = [this] { log << "autoSelect"; };
        h.countAvailableFiles = [this] {
            log << "count";
            CountAvailableFiles(state());
        };
        h.programEnding = [] { return false; };
        // Only notes the length, so tests do not wait.
        h.pause = [this](double seconds) { log << QStringLiteral("pause %1").arg(seconds); };
        jobs = std::make_unique<JobLifecycle>(state(), settings(), dialogs, clock, *window,
                                              *completed, std::move(h));
    }
    void TearDown() override {
        // The job hooks call the transport, the player and the window, so the job lifecycle goes
        // first, then the transport, and the base fixture's objects last.
        jobs.reset();
        transport.reset();
        PlayerWindowTest::TearDown();
    }

    // Puts a dictation of the given length, selects its row and presses Play.
    QString OpenJob(const Dictation& d = Dictation(), int ms = 3000) {
        openedName = PutTone(d, ms);
        Click(openedName);
        window->cmdPlay->click();
        return openedName;
    }
    // Reads the files in name order and joins their CRLF-separated lines, dropping empty ones. The
    // size is therefore the number of records and not of files: two files with two lines and one
    // line give 3.
    QStringList StatusLines() const {
        QStringList lines;
        for (const QString& f : QDir(statusFolder).entryList(QDir::Files, QDir::Name))
            lines << QString::fromLatin1(ReadAll(statusFolder + "/" + f))
                         .split("\r\n", Qt::SkipEmptyParts);
        return lines;
    }
    QStringList AlertLines() const {
        QStringList lines;
        const QString folder = EmailAlertFolder();
        for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name))
            lines
                << QString::fromLatin1(ReadAll(folder + "/" + f)).split("\r\n", Qt::SkipEmptyParts);
        return lines;
    }
    // The sub folder is joined to source without a separator, as source already ends in one.
    // Folders are not listed.
    QStringList SourceFiles(const QString& sub = QString()) const {
        return QDir(source + sub).entryList(QDir::Files, QDir::Name);
    }
    // The first and last of some lines, empty when there are none.
    static QString First(const QStringList& lines) { return lines.value(0); }
    // For an empty list this asks for index -1, and value() answers an index out of range with an
    // empty string.
    static QString Last(const QStringList& lines) { return lines.value(lines.size() - 1); }
    // Gives the first match, or -1 when the line was never logged; check for -1 before comparing
    // two positions.
    qsizetype LogIndex(const QString& line) const { return log.indexOf(line); }

    QString statusFolder;
    QString openedName;
    QString fileNameAtSweep;
    QString positionAtSweep;
    bool startFails = false;
    QStringList log;
    // Members are destroyed in reverse order, so the job lifecycle goes before the transport and
    // both go before the log, even without TearDown.
    std::unique_ptr<Transport> transport;
    std::unique_ptr<JobLifecycle> jobs;
};

} // namespace velmora::test
