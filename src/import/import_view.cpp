#include "import/import_view.h"

#include "intake/intake_feedback.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_view.h"

namespace velmora {

ImportView::ImportView(RunState& state, const GeneralSettings& settings, SettingsDatabase& database,
                       const Clock& clock, Dialogs& dialogs, IntakeFeedback& feedback,
                       ImportSurroundings& surroundings, ConversionFailureHandler& failure)
    : state_(state), settings_(settings), database_(database), clock_(clock), dialogs_(dialogs),
      feedback_(feedback), surroundings_(surroundings), failure_(failure) {}

ImportView::~ImportView() = default;

QString ImportView::ImportFolder(const QString& subfolder) const {
    if (subfolder == QLatin1String("0")) return state_.DssQueueFolder;
    return state_.DssQueueFolder + subfolder + QLatin1Char('/');
}

void ImportView::LoadPanel() {
    panel_.BindAuthorProfiles(database_);
    if (settings_.ImportWavSynchronizeFlag == QLatin1String("Y")) SetLinkTicked(true);
}

void ImportView::SetLinkTicked(bool ticked) {
    if (panel_.chkImportSynchronize == ticked) return;
    panel_.chkImportSynchronize = ticked;
    chkImportSynchronize_Click();
}

void ImportView::chkImportSynchronize_Click() {
    // txtImportSynchronize is the live setting; it says "Y" already when the
    // load ticks the box, and nothing else ticks it.
    if (!panel_.chkImportSynchronize) return;
    // The chooser is empty while the panel is hidden: the selection changes
    // nothing, and the profile stays where the data source stands.
    const int index = panel_.scrollImportWavSubDirectories - 1;
    if (index >= 0 && index < panel_.comboAuthorLastName.size())
        panel_.comboAuthorLastNameIndex = index;
    surroundings_.FocusBox();
}

void ImportView::PressRefresh() {
    if (panel_.cmdRefreshImportListEnabled) cmdRefreshImportList_Click();
}

void ImportView::PressSendAll() {
    if (panel_.cmdSendAllImportFilesToQueueEnabled) cmdSendAllImportFilesToQueue_Click();
}

void ImportView::AutoImportDssQueue() {
    RunState& s = state_;
    if (ending_ || s.FerrovantEdition || settings_.AutoImportMode == QLatin1String("N") ||
        settings_.WavQueuePath.isEmpty())
        return;
    // Until start-up has set the import folder there is nothing to import
    // from; an empty path would name the working folder.
    if (s.DssQueueFolder.isEmpty()) return;
    panel_.PointAuthorProfiles(database_);
    feedback_.SetLight(IntakeLight::Import, LightColor::Yellow);
    surroundings_.Pause(0.1);
    const QString previous = panel_.txtWavImportSubdirectory;
    ChooseImportProfile(*panel_.dataImportAuthors, settings_.ImportWavSynchronizeFlag);
    panel_.ShowCurrentProfile();
    panel_.txtWavImportSubdirectory = QStringLiteral("0");
    PressRefresh();
    // A rejected recording that could not leave the queue ends the program:
    // nothing more is sent.
    if (!ending_) {
        PressSendAll();
        if (!s.HaltAvailableRefresh) feedback_.SetLight(IntakeLight::Import, LightColor::Green);
    }
    panel_.txtWavImportSubdirectory = previous;
}

void ImportView::StopSweepTimers() {
    failure_.StopSweepTimers();
}

void ImportView::RequestImmediateExit() {
    ending_ = true;
    failure_.RequestImmediateExit();
}

} // namespace velmora
