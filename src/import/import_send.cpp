// "Send All to Available": every file of the import folder into the
// dictation source now shown, under a dictation name.
#include "import/import_view.h"

#include "intake/conversion_failure.h"
#include "platform/core/clock.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_walk.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"

#include <QDateTime>

namespace velmora {

namespace {

// A sub-folder text as the file number: four digits for one or two.
QString FileNumberOf(const QString& subfolder) {
    if (subfolder.size() == 1) return QStringLiteral("000") + subfolder;
    if (subfolder.size() == 2) return QStringLiteral("00") + subfolder;
    return subfolder;
}

} // namespace

void StepSendTime(SendTime& time, int k) {
    time.s += k;
    if (time.s > 59) {
        time.s = 0;
        ++time.m;
        if (time.m > 59) {
            time.m = 0;
            ++time.h;
            if (time.h > 23) time.h = 0;
        }
    }
}

QString buildImportName(const QString& subfolder, const ImportProfileBoxes& profile,
                        const QDate& date, const SendTime& time, const QString& oldName) {
    const QStringList fields = {
        FileNumberOf(subfolder),
        QStringLiteral("0"),
        profile.txtImportAuthorLastName,
        profile.txtImportAuthorID,
        QString::number(date.month()),
        QString::number(date.day()),
        QString::number(date.year()),
        QString::number(time.h),
        QString::number(time.m),
        QString::number(time.s),
        profile.txtImportDepartment,
        QStringLiteral("0"),
        profile.txtImportWorktype,
        profile.txtImportSubject,
        QStringLiteral("0"),
        profile.IsPriority() ? QStringLiteral("P") : QStringLiteral("0"),
    };
    return fields.join(QLatin1Char(' ')) + QLatin1Char('_') + oldName.right(4);
}

void ImportView::cmdSendAllImportFilesToQueue_Click() {
    RunState& s = state_;
    surroundings_.StopMedia();
    surroundings_.ReleaseMediaFile();
    surroundings_.CloseMediaControl();
    // Without a source folder the files would land in the working folder,
    // and without a profile their names would carry no author: nothing goes.
    const QString target = s.ActiveSourceFolder;
    if (target.isEmpty() || !FileOps::IsFolder(target) || !panel_.HasProfile()) return;

    const QString subfolder = panel_.txtWavImportSubdirectory;
    const QString folder = ImportFolder(subfolder);
    FolderWalk walk(folder, QStringLiteral("*.*"));
    QString name;
    if (!walk.Next(name) || name.isEmpty()) return;

    surroundings_.StopPreviewTimer();
    const QDateTime now = clock_.Now();
    const QDate date = now.date();
    SendTime time{now.time().hour(), now.time().minute(), now.time().second()};
    surroundings_.SetBusyPointer(true);
    for (int k = 1;; ++k) {
        StepSendTime(time, k);
        const QString newName = buildImportName(subfolder, panel_.profile, date, time, name);
        // A recorder may still be writing the file (the list build's own WAVs
        // are whole however new), and a dictation of the new name is never
        // replaced: either way the file waits for a later import.
        const QString path = folder + name;
        const bool taken = converted_.contains(path) ? IsLockedForMove(path)
                                                     : IsQueueFileTaken(path, s.FileInUseTestMode);
        if (!taken) FileOps::MoveNoReplace(path, Paths::Join(target, newName));
        if (!walk.Next(name) || name.isEmpty()) break;
    }

    converted_.clear();
    panel_.ClearRows();
    panel_.ShowListCaption();
    panel_.SetFileButtonsEnabled(false);
    surroundings_.SetBusyPointer(false);
    if (!s.AutoQueueNext) surroundings_.FocusBox();
}

} // namespace velmora
