/*
 * Moves the settings dialog's closing values between the settings and the run-time state and
 * writes them in one transaction. On a close the source paths are mended before SetClosedFolders
 * takes them over, and TakeUnboundSettings comes before SaveToolboxSettings, or the row would be
 * written with the former flags. ApplyFilterSource reads the four source folders, so it belongs
 * after they are set.
 */
#include "config/toolbox_close.h"

#include "config/source_paths.h"
#include "platform/core/number_text.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "startup/folder_variables.h"

namespace velmora {

QList<int> MendProgramFolderSources(GeneralSettings& g, const QString& programFolder) {
    // Pointers to the fields let a mended path go straight into the settings. The order gives the
    // source numbers, index 0 being Source 1.
    QString* sources[] = {&g.InQueuePath, &g.InQueuePathPool1, &g.InQueuePathPool2,
                          &g.InQueuePathPool3};
    QList<int> mended;
    for (int i = 0; i < 4; ++i) {
        QString& stored = *sources[i];
        if (!IsProgramFolder(stored, programFolder)) continue;
        // The stored form of the default source, as the shipped row has it.
        stored = QStringLiteral("c:\\Kelmor\\Velmora\\Files\\InQueue");
        mended << i + 1;
    }
    return mended;
}

void SetClosedFolders(RunState& state, const GeneralSettings& g, const QString& programFolder) {
    SetFolderVariables(
        state,
        {g.InQueuePath, g.InQueuePathPool1, g.InQueuePathPool2, g.InQueuePathPool3, g.Ew2QueuePath},
        programFolder);
}

int ApplyFilterSource(RunState& s, const QString& poolChoice) {
    // Rounded, not cut: "1.6" gives position 2, which picks SourceFolder3, as positions count from
    // 0.
    const int position = int(std::lround(LeadingNumber(poolChoice)));
    const QString* sources[] = {&s.SourceFolder1, &s.SourceFolder2, &s.SourceFolder3,
                                &s.SourceFolder4};
    if (position >= 0 && position < 4) s.ActiveSourceFolder = *sources[position];
    return position;
}

void CopyAlertRecipients(RunState& s, const GeneralSettings& g) {
    s.AlertToName = g.EmailToName;
    s.AlertCcName = g.EmailCcName;
    s.AlertCc1Name = g.EmailCc1Name;
    s.AlertToAddress = g.EmailTo;
    s.AlertCcAddress = g.EmailCc;
    s.AlertCc1Address = g.EmailCc1;
    s.AlertSubject = g.EmailSubject;
}

void TakeUnboundSettings(GeneralSettings& g, const RunState& s, bool showDownloadMenuAtStartup) {
    g.CopyReferenceToClipboardFlag = s.ClipReferenceOnPlay;
    g.CopyCurrentTimeToClipboardFlag = s.ClipTimeOnStop;
    g.ShowDownloadMenuAtStartupFlag = showDownloadMenuAtStartup;
}

bool SaveToolboxSettings(SettingsDatabase& db, GeneralSettings& g, const ToolboxWrites& writes,
                         QString* error) {
    if (!db.BeginTransaction()) {
        if (error) *error = db.LastError();
        return false;
    }
    // Both ways of closing store the same fields.
    bool ok = g.WriteDialogSettings(db, GeneralSettings::DialogClose::CloseMenu);
    // A step runs only if those before it succeeded, and an empty function counts as nothing to
    // write. A failed commit takes the same way out as a failed write.
    if (ok && writes.crossReference) ok = writes.crossReference();
    if (ok && writes.ftpProfile) ok = writes.ftpProfile();
    if (ok && db.Commit()) return true;
    // Read before the rollback, which is a database call of its own and could replace the message.
    const QString why = db.LastError();
    db.Rollback();
    // The row keeps what it held; the next close writes every field again.
    g.ForgetStored();
    if (error) *error = why;
    return false;
}

} // namespace velmora
