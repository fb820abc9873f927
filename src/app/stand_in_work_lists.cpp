// The work lists' stand-in: what the main window's start and exit need of
// the Available and Completed views until the work lists are built.
#include "app/stand_in_services.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include "intake/conversion.h"
#include "intake/demographic_name.h"
#include "intake/parsed_status_reader.h"
#include "intake/routing.h"
#include "intake/source_housekeeping.h"
#include "platform/core/file_ops.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"

namespace velmora {

// The handlers are called through this, so an override in a derived class is the one that runs.
// The hooks armOldCompletedPurge and refreshAvailableWorkList may be left empty; the others are
// called untested and must be set.
WorkLists::WorkLists(RunState& state, GeneralSettings& settings, const Clock& clock,
                     Dialogs& dialogs, frmMain& window, WorkListHooks hooks)
    : state_(state), settings_(settings), clock_(clock), dialogs_(dialogs), window_(window),
      hooks_(std::move(hooks)) {
    connections_ << QObject::connect(window.tmrGetAllJobs, &QTimer::timeout, &window,
                                     [this] { tmrGetAllJobs_Timer(); });
    connections_ << QObject::connect(window.comboFilterChoice, &QComboBox::activated, &window,
                                     [this] { comboFilterChoice_Click(); });
    connections_ << QObject::connect(window.comboFilterChoiceCompleted, &QComboBox::activated,
                                     &window, [this] { comboFilterChoiceCompleted_Click(); });
    connections_ << QObject::connect(window.cmdUpdateFileList, &QPushButton::clicked, &window,
                                     [this] {
                                         // A halt left from before would make the sweep skip its
                                         // intake steps, so the button lifts it first.
                                         state_.HaltAvailableRefresh = false;
                                         IntakeSweep();
                                     });
}

// The lambdas hold this object, and the window that sends the signals may outlive it.
WorkLists::~WorkLists() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

void WorkLists::CountAvailableFiles() {
    RunState& s = state_;
    bool ok = false;
    const QStringList names = FileOps::ListFiles(s.ActiveSourceFolder, QStringLiteral("*.*"), &ok);
    // An unset folder counts as a failed listing whatever ok says, so the counts fall back to the
    // last ones instead of dropping to zero.
    if (!ok || s.ActiveSourceFolder.isEmpty()) {
        s.AvailableCount = s.LastAvailableCount;
        s.ExtraCount1 = s.LastExtraCount1;
        s.ExtraCount2 = s.LastExtraCount2;
        s.ExtraCount3 = s.LastExtraCount3;
        return;
    }
    s.AvailableCount = int(names.size());
    s.ExtraCount1 = s.ExtraCount2 = s.ExtraCount3 = 0;
}

void WorkLists::comboFilterChoice_Click() {
    FilterComboClick(false);
}

void WorkLists::comboFilterChoiceCompleted_Click() {
    FilterComboClick(true);
}

// Carries a choice made in one filter combo over to the other. A pick in the Available combo sets
// its flag, copies the index and calls the Completed handler, which returns at the first test
// because that flag is set; this is what ends the mutual calls.
void WorkLists::FilterComboClick(bool completed) {
    RunState& s = state_;
    // The twin's handling sets this combo; that is not a click of its own.
    if (completed ? s.InAvailableFilterClick : s.InCompletedFilterClick) return;
    bool& running = completed ? s.InCompletedFilterClick : s.InAvailableFilterClick;
    QComboBox* combo = completed ? window_.comboFilterChoiceCompleted : window_.comboFilterChoice;
    QComboBox* twin = completed ? window_.comboFilterChoice : window_.comboFilterChoiceCompleted;
    running = true;
    // The main window's hidden txtFilterChoice is bound to FilterChoice.
    settings_.FilterChoice = combo->currentText();
    hooks_.showFilterInDialog(combo->currentIndex());
    twin->setCurrentIndex(combo->currentIndex());
    if (completed)
        comboFilterChoice_Click();
    else
        comboFilterChoiceCompleted_Click();
    // click() runs the connected sweep before it returns, so the flag still covers it and choices
    // in the twin are ignored meanwhile.
    if (!s.SuppressComboClick)
        (completed ? window_.cmdUpdateCompletedList : window_.cmdUpdateFileList)->click();
    // Centred across the screen, at its height.
    const int top = window_.TopTwips();
    window_.CentreOnScreen();
    // CentreOnScreen may change both coordinates; the new left is kept and the top saved before it
    // is put back.
    window_.MoveTwips(window_.LeftTwips(), top);
    running = false;
}

void WorkLists::tmrGetAllJobs_Timer() {
    // Stopped first, so that events handled during the sweep cannot fire it a second time.
    window_.tmrGetAllJobs->stop();
    // The start-up purge of old completed dictations and the opening of the
    // first free one come with the sweep and the player.
    if (hooks_.armOldCompletedPurge) hooks_.armOldCompletedPurge();
    IntakeSweep();
    // The menus are opened only after a completed sweep, not on the way out.
    if (exitRequested_) return;
    window_.SetWorkMenusEnabled(true);
}

void WorkLists::IntakeSweep() {
    RunState& s = state_;
    // The end waits for the event loop to unwind; until then neither the rest
    // of this sweep nor one started by an event handled meanwhile may run.
    if (exitRequested_) return;
    // Asked afresh before the steps below, since a step or an event handled in a pause can change
    // either flag. A halt during the FTP routing skips the imports and conversions but still
    // rebuilds the list; a requested exit skips that too.
    auto goOn = [&] { return !s.HaltAvailableRefresh && !exitRequested_; };
    for (IntakeLight light : {IntakeLight::Ftp, IntakeLight::Ds2, IntakeLight::Import,
                              IntakeLight::Eu2, IntakeLight::Ew2, IntakeLight::UpdateFileList})
        window_.SetLight(light, LightColor::ButtonFace);
    QueueRouting routing(s, dialogs_, window_, *this);
    routing.SortInQueueFiles();
    if (!s.FerrovantEdition) window_.SetLight(IntakeLight::Ftp, LightColor::Yellow);
    // Gives the window a moment to show the light before the routing starts.
    hooks_.pause(0.1);
    if (goOn()) routing.RouteFtpQueueFiles();
    if (goOn()) hooks_.autoImportDssQueue();
    RecorderConversion conversion(s, ConversionSettings::From(settings_), dialogs_, window_, *this);
    conversion.SetPause([this] { hooks_.pause(0.1); });
    if (goOn()) conversion.ConvertDs2QueueFiles();
    if (goOn()) conversion.ImportEu2Files();
    if (goOn()) conversion.ImportEw2Files();
    if (exitRequested_) return;
    RefreshAvailableWorkList();
}

void WorkLists::RefreshAvailableWorkList() {
    if (hooks_.refreshAvailableWorkList) hooks_.refreshAvailableWorkList();
}

// Read from the widget at the moment of the call, as are the two names below, so a change made
// during a sweep is seen by its later steps.
QString WorkLists::ConnectCaption() const {
    return window_.bConnect->text();
}

QString WorkLists::FtpFolderName() const {
    return window_.comboFtpServerNames->currentText();
}

QString WorkLists::WorkFilterName() const {
    return window_.comboFilterChoice->currentText();
}

void WorkLists::StopSweepTimers() {
    // Keeps either timer from starting new work while the program is on its way out.
    window_.tmrGetAllJobs->stop();
    window_.tmrWorkWaitingAlert->stop();
}

void WorkLists::RequestImmediateExit() {
    // Set before the hook is called, so the sweep that asked for the end, and one started before
    // the event loop unwinds, already find it.
    exitRequested_ = true;
    hooks_.endProgram();
}

} // namespace velmora
