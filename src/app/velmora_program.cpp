#include "app/velmora_program.h"

#include "app/main_window_exit.h"
#include "app/main_window_load.h"
#include "app/program_end.h"
#include "app/subsystem_services.h"
#include "platform/core/file_ops.h"
#include "shell/about_box_window.h"
#include "shell/init_splash_window.h"
#include "shell/main_window.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_record.h"

#include <QTimer>

namespace velmora {

VelmoraProgram::VelmoraProgram(const QString& programFolder, Clock& clock, Dialogs& dialogs,
                               Shell& shell, MediaOutputs outputs)
    : context_(programFolder, clock, dialogs, shell), outputs_(std::move(outputs)) {
    context_.trialMark = TakeTrialMark();
    // The splash makes, checks and compacts the database on the closed file;
    // the main window opens it when the splash hands over.
    splash_ = std::make_unique<InitSplashWindow>(context_.programFolder, context_.runState,
                                                 context_.database, context_.clock,
                                                 context_.dialogs, context_.shell);
    splash_->showMainWindow = [this] { ShowMainWindow(); };
}

VelmoraProgram::~VelmoraProgram() = default;

bool VelmoraProgram::Start() {
    splash_->trialMark = context_.trialMark;
    if (splash_->Load() == InitSplashWindow::LoadResult::EndProgram) return false;
    // The folder is this run's alone now: the temps it makes are noted, and
    // those a killed run left are known as this program's own.
    OwnTemps::Keep(context_.programFolder + QStringLiteral("/Velmora.temps"));
    splash_->show();
    splash_->activateWindow();
    return true;
}

std::unique_ptr<ProgramEnd> VelmoraProgram::End() {
    return std::make_unique<ProgramEnd>(context_.programFolder, splash_->HandOverInstance());
}

void VelmoraProgram::ShowMainWindow() {
    // A main window without its settings would run on empty values and save
    // them at exit.
    if (!context_.OpenSettings()) {
        splash_->SayDatabaseCannotBeRead();
        splash_->endProgram();
        return;
    }
    main_ = std::make_unique<frmMain>(context_.programFolder, context_.runState, context_.settings,
                                      context_.database, context_.clock, context_.dialogs,
                                      context_.shell);
    frmMain& window = *main_;
    services_ = SubsystemServices::Make(context_, window, outputs_);
    exitStep_ = std::make_unique<MainWindowExit>(context_, window, *services_);
    loadStep_ = std::make_unique<MainWindowLoad>(context_, window, *services_);
    QObject::connect(&window, &frmMain::AboutBoxRequested, &window, [this, &window] {
        ShowAboutBox(context_.settings, context_.runState, context_.dialogs, context_.shell,
                     &window);
    });
    loadStep_->frmMain_Load();
    window.show();
    // The start-up is through, the settings open and the window shown: the
    // new program on trial says so, and again once its window has stayed
    // while its event loop went on.
    if (NoteTrial(context_.programFolder, context_.trialMark, TrialNote::WindowShown)) {
        // Not a coarse timer: the proof never comes before its time.
        QTimer::singleShot(int(kTrialSettledMs), Qt::PreciseTimer, &window, [this, &window] {
            if (window.isVisible())
                NoteTrial(context_.programFolder, context_.trialMark, TrialNote::WindowStays);
        });
    }
}

} // namespace velmora
