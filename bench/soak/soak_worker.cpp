// A workstation of the soak: the real program, offscreen, on null outputs,
// taking the next free dictation the program's own way (the automatic
// selection or a click on a row, then Play), holding it for a short while
// and completing or saving it.
#include "bench/soak/soak_worker.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <clocale>
#include <random>

#include "app/velmora_program.h"
#include "bench/soak/soak_log.h"
#include "bench/support/bench_support.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "tests/support/menu_command.h"

namespace velmora::soak {

namespace {

constexpr int kFileNameColumn = 11;

// Answers Yes to taking over someone else's saved dictation, Retry a few
// times where a rename can be tried again, the safe answer to every other
// question, and notes each box in the log.
class SoakDialogs : public Dialogs {
  public:
    explicit SoakDialogs(const EventLog& log) : log_(log) {}
    DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                     DialogIcon) override {
        QString topic = title.mid(title.indexOf(QLatin1String(" - ")) + 3);
        topic.replace(QLatin1Char(' '), QLatin1Char('-'));
        log_.Write(
            "box", topic,
            QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')));
        switch (buttons) {
        case DialogButtons::Ok:
            return DialogAnswer::Ok;
        case DialogButtons::YesNo:
        case DialogButtons::YesNoCancel:
            return title.endsWith(QLatin1String("Transcribe Someone Else's Saved File"))
                       ? DialogAnswer::Yes
                       : DialogAnswer::No;
        case DialogButtons::RetryCancel:
            // As a user would: try again a few times, then give up.
            if (++retries_ <= kRetries) return DialogAnswer::Retry;
            retries_ = 0;
            return DialogAnswer::Cancel;
        case DialogButtons::OkCancel:
            return DialogAnswer::Cancel;
        }
        return DialogAnswer::Cancel;
    }
    std::optional<QString> Input(const QString&, const QString&, const QString&, int) override {
        return std::nullopt;
    }
    // Each action has its own few tries.
    void NewAction() { retries_ = 0; }

  private:
    static constexpr int kRetries = 5;
    const EventLog& log_;
    int retries_ = 0;
};

class Workstation {
  public:
    Workstation(VelmoraProgram& program, SoakDialogs& dialogs, const EventLog& log,
                const WorkerOptions& options)
        : program_(program), dialogs_(dialogs), log_(log), options_(options),
          random_(options.seed) {
        QObject::connect(&tick_, &QTimer::timeout, [this] { Tick(); });
        tick_.start(20);
    }

  private:
    qint64 NowMs() const { return NowNs() / 1000000; }

    int Uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    void Tick() {
        // The program's own waits run nested event loops; a tick inside one
        // would press buttons in the middle of an action.
        if (inAction_) return;
        frmMain* w = program_.MainWindow();
        if (!w) return;
        if (!armed_) {
            armed_ = true;
            // The first refresh ends the start; the timer fires once.
            QObject::connect(w->tmrGetAllJobs, &QTimer::timeout, w, [this] {
                ready_ = true;
                log_.Write("ready");
            });
            return;
        }
        if (!ready_ || exiting_) return;
        RunState& s = program_.Context().runState;
        if (s.JobActionBusy || s.ListRefreshInProgress) return;
        if (holding_) {
            if (NowMs() >= holdUntilMs_) Finish(*w);
            return;
        }
        if (QFile::exists(options_.stopFile)) return Exit(*w);
        QTreeWidget* list = w->listViewInQueue;
        if (list->topLevelItemCount() == 0) {
            if (NowMs() >= nextRefreshMs_) Refresh(*w);
            return;
        }
        Take(*w, s);
    }

    void Refresh(frmMain& w) {
        inAction_ = true;
        w.cmdUpdateFileList->click();
        inAction_ = false;
        nextRefreshMs_ = NowMs() + Uniform(500, 1500);
    }

    // The automatic selection's dictation, else a row chosen at random (a
    // saved one among them: the takeover question is answered Yes).
    void Take(frmMain& w, RunState& s) {
        QTreeWidget* list = w.listViewInQueue;
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < list->topLevelItemCount() && !s.CurrentFileName.isEmpty(); ++i)
            if (list->topLevelItem(i)->text(kFileNameColumn) == s.CurrentFileName)
                row = list->topLevelItem(i);
        inAction_ = true;
        if (!row || !w.cmdPlay->isEnabled()) {
            row = list->topLevelItem(Uniform(0, list->topLevelItemCount() - 1));
            emit list->itemClicked(row, 0);
        }
        const QString chosen = s.CurrentFileName;
        dialogs_.NewAction();
        if (w.cmdPlay->isEnabled()) w.cmdPlay->click();
        inAction_ = false;
        if (s.JobStarted && !s.CurrentFileName.isEmpty()) {
            taken_ = s.CurrentFileName;
            log_.Write("take", ReferenceOf(taken_), taken_);
            holding_ = true;
            holdUntilMs_ = NowMs() + Uniform(options_.holdMinMs, options_.holdMaxMs);
        } else {
            log_.Write("miss", ReferenceOf(chosen), chosen);
            // A list of rows others have taken: read the folder again soon.
            if (++misses_ >= 8) {
                misses_ = 0;
                Refresh(w);
            }
        }
    }

    void Finish(frmMain& w) {
        holding_ = false;
        misses_ = 0;
        const bool save = Uniform(1, 100) <= options_.savePercent;
        // The hold lasts until the action lets go of the file: logged before.
        log_.Write(save ? "finish-save" : "finish-complete", ReferenceOf(taken_), taken_);
        inAction_ = true;
        dialogs_.NewAction();
        if (save) {
            w.slPosition->setValue(1);
            emit w.cmdSave->clicked();
        } else {
            emit w.cmdComplete->clicked();
        }
        inAction_ = false;
        log_.Write(save ? "saved" : "completed", ReferenceOf(taken_),
                   program_.Context().runState.CurrentFileName);
    }

    void Exit(frmMain& w) {
        exiting_ = true;
        log_.Write("exit");
        tick_.stop();
        test::ChooseMenuCommand(w.mnuExit);
        w.cmdExitYes->click();
    }

    VelmoraProgram& program_;
    SoakDialogs& dialogs_;
    const EventLog& log_;
    const WorkerOptions& options_;
    std::mt19937 random_;
    QTimer tick_;
    bool armed_ = false;
    bool ready_ = false;
    bool inAction_ = false;
    bool holding_ = false;
    bool exiting_ = false;
    int misses_ = 0;
    qint64 holdUntilMs_ = 0;
    qint64 nextRefreshMs_ = 0;
    QString taken_;
};

} // namespace

int WorkerMain(int argc, char** argv, const WorkerOptions& options) {
    QApplication app(argc, argv);
    // mpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    EventLog log(options.logFile);
    log.Write("start");
    SystemClock clock;
    SoakDialogs dialogs(log);
    bench::NoShell shell;
    MediaOutputs outputs;
    outputs.audio = QStringLiteral("null");
    outputs.video = QStringLiteral("null");
    VelmoraProgram program(Paths::ProgramFolder(), clock, dialogs, shell, outputs);
    Workstation workstation(program, dialogs, log, options);
    if (!program.Start()) {
        log.Write("refused");
        return kStartRefused;
    }
    const int code = app.exec();
    log.Write("exited");
    return code;
}

} // namespace velmora::soak
