#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "import/import_profile.h"

namespace velmora {

class SettingsDatabase;
class SettingsView;

// One row of the import list: an empty item text, the file name and its
// play length as "HH:MM:SS".
struct ImportListRow {
    QString text;
    QString fileName;
    QString length;
};

// The Import panel frameImport. It is never shown, so its controls are kept
// as plain values under their own names; the import's actions read and
// write them.
struct ImportPanel {
    ImportPanel();
    ~ImportPanel();

    QString frameImport = QStringLiteral("Import Menu:"); // the caption
    // "0" is the DSS queue folder itself, n its sub-folder n.
    QString txtWavImportSubdirectory = QStringLiteral("0");
    // The Link check box; its flag is the setting ImportWavSynchronizeFlag.
    bool chkImportSynchronize = false;
    // Position p stands for sub-folder p - 1; nothing moves it.
    int scrollImportWavSubDirectories = 1;
    // The profile chooser holds no entries while the panel is hidden.
    QStringList comboAuthorLastName;
    int comboAuthorLastNameIndex = -1;

    // dataImportAuthors: the author profiles, standing on the current one
    // (none until bound), and the boxes bound to it.
    std::unique_ptr<SettingsView> dataImportAuthors;
    ImportProfileBoxes profile;

    QVector<ImportListRow> listViewImport;
    bool listViewImportVisible = true;
    bool cmdRefreshImportListVisible = true;
    bool cmdRefreshImportListEnabled = true;
    bool cmdSendImportFileToQueueEnabled = false;
    bool cmdSendAllImportFilesToQueueEnabled = false;
    bool cmdDeleteOneImportFileEnabled = false;
    bool cmdDeleteAllImportFileEnabled = false;
    int ImportRowCount = 0;
    double ImportTotalMs = 0;

    // Points dataImportAuthors at the table; it reads the rows at its next
    // re-read.
    void PointAuthorProfiles(SettingsDatabase& database);
    // Points it at the table and reads it: it stands on the first row, and
    // the boxes take that row.
    void BindAuthorProfiles(SettingsDatabase& database);
    // True while the data source stands on a row.
    bool HasProfile() const;
    // The boxes take the data source's current row (a move of the source).
    void ShowCurrentProfile();
    // The four buttons that act on listed files.
    void SetFileButtonsEnabled(bool on);
    // Caption "Import Work:     <rows>     <total>" after a list build.
    void ShowListCaption();
    // No rows and no total; the caption stays.
    void ClearRows();
};

} // namespace velmora
