#include "app/stand_in_services.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "intake/routing.h"
#include "platform/ftp/ftp_client.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"

namespace velmora {

// --- Job lifecycle ----------------------------------------------------------------

JobLifecycle::JobLifecycle(RunState& state, frmMain& window) : state_(state), window_(window) {}

void JobLifecycle::cmdSave_Click() {
    RunState& s = state_;
    s.JobStarted = false;
    for (QPushButton* b : {window_.cmdSkip, window_.cmdSave, window_.cmdComplete})
        b->setEnabled(false);
    window_.SetHeightTwips(s.MainWindowHeight);
    window_.tmrWorkWaitingAlert->start();
}

} // namespace velmora
