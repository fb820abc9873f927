/*
 * Fills the run state from the settings row in one pass, converting a few values and copying the
 * rest as they are. The file also holds the rule for status-record names: StatusReportName cuts a
 * name at its first unfit character, and both the load and the name box's edit check rely on it,
 * so the two agree on what a name may hold.
 */
#include "startup/load_settings.h"

#include <cmath>

#include "platform/core/number_text.h"
#include "platform/core/paths.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "startup/program_folder_tree.h"

namespace velmora {

void CopySettingsAtLoad(const GeneralSettings& g, const QString& programFolder, RunState& s) {
    // The text goes through a number to reach one plain form: format 'g' writes no trailing zeros,
    // so a value of 8000.0 becomes "8000".
    s.WavConversionRate = QString::number(LeadingNumber(g.WavConvMode), 'g', 15);
    // Only a capital "Y" turns these two on; an empty text or "y" leaves them off.
    s.AudioPromptsOn = g.AudioPromptsFlag == QLatin1String("Y");
    s.AutoQueueNext = g.AutoQueueDocumentFlag == QLatin1String("Y");

    s.StatusReportFolder1 = g.TallywrightDataPath1;
    s.StatusReportFolder2 = g.TallywrightDataPath2;
    s.StatusReportFolder3 = g.TallywrightDataPath3;
    s.StatusReportFolder4 = g.TallywrightDataPath4;
    s.StatusReportTransName = StatusReportName(g.TallywrightTransName);
    // lround takes halves away from zero: 1.5 becomes 2 and -1.5 becomes -2.
    s.StatusReportTimeOffset = int(std::lround(LeadingNumber(g.TallywrightTimeOffset)));
    s.DocumentFolder = g.DocumentPath.trimmed().isEmpty()
                           ? ProgramFolderTree::DocumentsFolder(programFolder)
                           : Paths::FolderVariable(g.DocumentPath);
    s.OmitFileLengths = g.VPNAccelerationMode;
    // Review-only mode ticks "Bypass File Permissions" as well.
    s.FileInUseTestMode = g.BypassFileInUseTest || g.ReviewOnlyMode ? QStringLiteral("Bypass")
                                                                    : QStringLiteral("Standard");

    s.AlertToName = g.EmailToName;
    s.AlertCcName = g.EmailCcName;
    s.AlertCc1Name = g.EmailCc1Name;
    s.AlertToAddress = g.EmailTo;
    s.AlertCcAddress = g.EmailCc;
    s.AlertCc1Address = g.EmailCc1;
    s.AlertSubject = g.EmailSubject;
    s.AlertOnCompleted = g.EmailCompleted;
    s.AlertOnSave = g.EmailSave;
    s.AlertOnSkip = g.EmailSkip;
    s.AlertOnDownload = g.EmailDownload;
    s.AlertOnImport = g.EmailImport;
    s.AlertOnStream = g.EmailStream;
    s.AlertOnCompletedPriorityOnly = g.EmailCompletedPriOnly;
    s.AlertOnSavePriorityOnly = g.EmailSavePriOnly;
    s.AlertOnSkipPriorityOnly = g.EmailSkipPriOnly;
    s.AlertOnDownloadPriorityOnly = g.EmailDownloadPriOnly;
    s.AlertOnImportPriorityOnly = g.EmailImportPriOnly;
    s.AlertOnStreamPriorityOnly = g.EmailStreamPriOnly;

    s.AvailableSortSetByUser = g.AvailableColumnSortSetByUserFlag;
    // Without a sort chosen by the user, the column and order already in the run state stay
    // untouched; the same holds for the Completed list below.
    if (s.AvailableSortSetByUser) {
        s.AvailableSortColumn = quint8(g.AvailableColumnIndex);
        s.AvailableSortOrder = quint8(g.AvailableColumnSort);
    }
    s.CompletedSortSetByUser = g.CompletedColumnSortSetByUserFlag;
    if (s.CompletedSortSetByUser) {
        s.CompletedSortColumn = quint8(g.CompletedColumnIndex);
        s.CompletedSortOrder = quint8(g.CompletedColumnSort);
    }
    s.ClipReferenceOnPlay = g.CopyReferenceToClipboardFlag;
    s.ClipTimeOnStop = g.CopyCurrentTimeToClipboardFlag;

    s.ReviewOnlyPlayback = s.ReviewOnlySetting = g.ReviewOnlyMode;
    s.BeepWhileWinding = g.PlayBeepTonesWhenWinding;
}

namespace {

// Compares code units with the ASCII ranges because QChar's own letter test would also accept
// accented and non-Latin letters.
bool IsNameCharacter(QChar character) {
    const char16_t c = character.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

// "Smith-2" gives "Smith"; a name that begins with another character gives an empty text.
QString StatusReportName(const QString& name) {
    qsizetype n = 0;
    while (n < name.size() && IsNameCharacter(name.at(n)))
        ++n;
    return name.left(n);
}

QString StatusReportNameAfterEdit(const QString& typed, const QString& accepted) {
    // The sizes match only if no character was cut, which includes an empty box. Past this line
    // `typed` has at least one character, so the length below cannot go negative.
    if (StatusReportName(typed).size() == typed.size()) return typed;
    // With "Anna" accepted, "Ann-a" has five characters and gives the first four, "Anna" again.
    // With "Annabel" accepted and a dash typed over "nabel", "An-" gives "An".
    return accepted.left(typed.size() - 1);
}

} // namespace velmora
