// The import list: the Refresh button and the list build it runs.
#include "import/import_view.h"

#include "intake/conversion.h"
#include "intake/intake_feedback.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_walk.h"
#include "platform/core/time_text.h"
#include "platform/media/media_length.h"
#include "settings/run_state.h"

namespace velmora {

void ImportView::cmdRefreshImportList_Click() {
    RunState& s = state_;
    s.ListRefreshInProgress = true;
    surroundings_.ResetTimeLabels();
    surroundings_.StopPreviewTimer();
    surroundings_.StopWindTimer();
    s.WindDirection.clear();
    surroundings_.StopMedia();
    surroundings_.ReleaseMediaFile();
    surroundings_.CloseMediaControl();
    panel_.frameImport = QStringLiteral("Import");
    panel_.listViewImportVisible = false;
    panel_.cmdRefreshImportListVisible = false;
    surroundings_.LockForImportRefresh();
    panel_.SetFileButtonsEnabled(false);
    surroundings_.Pause(0.05);

    RefreshImportList(panel_.txtWavImportSubdirectory);

    panel_.SetFileButtonsEnabled(panel_.ImportRowCount != 0);
    panel_.listViewImportVisible = true;
    panel_.cmdRefreshImportListVisible = true;
    surroundings_.UnlockAfterImportRefresh();
    s.ListRefreshInProgress = false;
    if (!s.AutoQueueNext) surroundings_.FocusBox();
}

void ImportView::RefreshImportList(const QString& subfolder) {
    RunState& s = state_;
    s.ListRefreshInProgress = true;
    surroundings_.ResetTimeLabels();
    int total = s.DssQueueFolder.isEmpty()
                    ? 0
                    : int(FileOps::ListFiles(s.DssQueueFolder, QStringLiteral("*.*")).size());
    surroundings_.Pause(0.1);

    const QString folder = ImportFolder(subfolder);
    converted_.clear();
    FolderWalk walk(folder, QStringLiteral("*.*"));
    QString name;
    if (!walk.Next(name)) return ShowPathBusy(subfolder);
    if (name.isEmpty()) {
        panel_.ClearRows();
        panel_.ShowListCaption();
        s.ListRefreshInProgress = false;
        return;
    }
    panel_.ClearRows();
    feedback_.SetLabel(IntakeLabel::AutoRefresh1, QStringLiteral("Converting DSS files to WAV..."));

    RecorderConversion conversion(s, ConversionSettings::From(settings_), dialogs_, feedback_,
                                  *this);
    int handled = 0;
    SecondLooks secondLooks;
    QStringList owed;
    // False when the program is ending.
    const auto take = [&](const QString& file, bool second) {
        const InUseLook look = LookIfFileInUse(folder + file, s.FileInUseTestMode);
        if (look.inUse) {
            if (!second && secondLooks.Note(look.secondLookAtNs)) owed << file;
            return true;
        }
        QString listed = file;
        if (FileOps::HasExtension(file, QStringLiteral("dss"))) {
            const QString wavName = file.chopped(4) + QStringLiteral(".wav");
            const bool wavBefore = FileOps::ExistsAnyCase(folder + wavName);
            // The WAV is listed, not met again; a recording that could not
            // be converted is listed under the WAV's name all the same.
            conversion.ConvertDssToWav(listed, subfolder);
            if (ending_) return false;
            if (!wavBefore && FileOps::IsFile(folder + listed)) converted_.insert(folder + listed);
            walk.Met(listed);
        }
        surroundings_.ReleaseMediaFile();
        double lengthMs = 0;
        if (!s.OmitFileLengths) {
            // A file that cannot be read keeps the length 0.
            if (const std::optional<double> seconds = MeasureMediaDuration(folder + listed))
                lengthMs = *seconds * 1000;
        }
        QString lengthText;
        FormatMsAsHms(lengthMs, lengthText);
        panel_.ImportTotalMs += lengthMs;
        panel_.listViewImport.append({QString(), listed, lengthText});
        ++panel_.ImportRowCount;
        return true;
    };
    for (;;) {
        if (!take(name, false)) return;
        ++handled;
        total = qMax(total, handled);
        feedback_.SetLabel(IntakeLabel::AutoRefresh2,
                           QStringLiteral("%1 of %2 files converted").arg(handled).arg(total));
        surroundings_.Pause(0.1);
        if (!walk.Next(name)) return ShowPathBusy(subfolder);
        if (name.isEmpty()) break;
    }
    // The files owed their second look, after one wait for them all; one
    // gone meanwhile is passed over. The refresh's Cancel ends the wait at
    // once, and they wait for a later list.
    const auto halted = [&] { return s.HaltAvailableRefresh || ending_; };
    if (secondLooks.Any() && !halted()) {
        secondLooks.Wait(halted);
        for (const QString& again : std::as_const(owed)) {
            if (halted()) break;
            if (FileOps::IsFile(folder + again) && !take(again, true)) return;
        }
    }
    panel_.ShowListCaption();
    surroundings_.CloseMediaControl();
    s.ListRefreshInProgress = false;
}

void ImportView::ShowPathBusy(const QString& subfolder) {
    // The folder as the user knows it: with its closing separator only for
    // the queue folder itself.
    const QString folder =
        subfolder == QLatin1String("0") ? state_.DssQueueFolder : state_.DssQueueFolder + subfolder;
    dialogs_.Tell(
        state_.ProductTitle + QStringLiteral(" - Path Busy"),
        QStringLiteral("The path ") + folder +
            QStringLiteral(" is busy.\n\n\rPlease wait a few seconds and then click Refresh."),
        DialogIcon::Information);
    panel_.ClearRows();
}

} // namespace velmora
