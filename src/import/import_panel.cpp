/*
 * Holds the import panel's state: the view on the author profiles, the boxes filled from its
 * current row, the button flags, and the row count and total behind the caption. Binding creates
 * the view, opens it and fills the boxes. Pointing only creates it, so the caller must re-read the
 * view and then call ShowCurrentProfile.
 */
#include "import/import_panel.h"

#include "platform/core/time_text.h"
#include "settings/settings_view.h"

namespace velmora {

ImportPanel::ImportPanel() = default;
// Defined here, where SettingsView is a complete type: the unique_ptr needs that to delete it.
ImportPanel::~ImportPanel() = default;

void ImportPanel::PointAuthorProfiles(SettingsDatabase& database) {
    dataImportAuthors = std::make_unique<SettingsView>(database, SettingsTable::ImportAuthors);
}

void ImportPanel::BindAuthorProfiles(SettingsDatabase& database) {
    PointAuthorProfiles(database);
    dataImportAuthors->Open();
    ShowCurrentProfile();
}

bool ImportPanel::HasProfile() const {
    return dataImportAuthors && dataImportAuthors->HasRow();
}

void ImportPanel::ShowCurrentProfile() {
    // Past the last row the bound boxes read empty fields, as Access gives.
    profile.Take(HasProfile() ? ImportProfileRow::Of(*dataImportAuthors) : ImportProfileRow());
}

void ImportPanel::SetFileButtonsEnabled(bool on) {
    cmdSendImportFileToQueueEnabled = on;
    cmdSendAllImportFilesToQueueEnabled = on;
    cmdDeleteOneImportFileEnabled = on;
    cmdDeleteAllImportFileEnabled = on;
}

void ImportPanel::ShowListCaption() {
    QString total;
    FormatMsAsHms(ImportTotalMs, total);
    frameImport = QStringLiteral("Import Work:     ") + QString::number(ImportRowCount) +
                  QStringLiteral("     ") + total;
}

void ImportPanel::ClearRows() {
    ImportRowCount = 0;
    ImportTotalMs = 0;
    listViewImport.clear();
}

} // namespace velmora
