#include "worklists/completed_files.h"

#include <QStringList>

#include "intake/aux_length_file.h"
#include "intake/demographic_name.h"
#include "intake/dictation_moves.h"
#include "platform/core/file_ops.h"
#include "platform/core/number_text.h"

namespace velmora {

namespace {

const QString kCompletedFolder = QStringLiteral("Completed/");
constexpr int kBlockFields = 8;

} // namespace

CompletedDeletion DeleteCompletedDictation(const QString& sourceFolder, const QString& name) {
    // Without a source the path would be taken from the working folder.
    if (sourceFolder.isEmpty() || name.isEmpty()) return CompletedDeletion::Failed;
    const QString path = sourceFolder + kCompletedFolder + name;
    if (!FileOps::IsFile(path)) {
        AuxLengthFile::Delete(sourceFolder, name);
        return CompletedDeletion::Gone;
    }
    // A file held open elsewhere cannot go on the shared folders; here the
    // delete would succeed under the holder's feet.
    if (IsHeldForMove(path)) return CompletedDeletion::Held;
    SetAttributesNormal(path);
    if (!FileOps::Remove(path))
        return FileOps::IsFile(path) ? CompletedDeletion::Failed : CompletedDeletion::Gone;
    AuxLengthFile::Delete(sourceFolder, name);
    return CompletedDeletion::Deleted;
}

bool IsCompletedDictationName(const QString& name, const QDateTime& now) {
    const DemographicParse parse =
        ParseDemographicName(name, QStringLiteral("MMDDYY"), QString(), now);
    return parse.Outcome == ParseOutcome::Ok && parse.Fields.Status == QLatin1String("Completed");
}

std::optional<QDate> CompletionDateOf(const QString& name, const QDateTime& now) {
    if (!IsCompletedDictationName(name, now)) return std::nullopt;
    const QStringList block = name.mid(name.indexOf(QLatin1Char('_')) + 1).split(QLatin1Char(' '));
    if (block.size() != kBlockFields) return now.date();
    // The parse checked the block: transcriptionist, id, month, day, year,
    // hour, minute, second with the extension.
    const QDate date(LeadingWholeNumber(block[4]), LeadingWholeNumber(block[2]),
                     LeadingWholeNumber(block[3]));
    if (!date.isValid()) return std::nullopt;
    return date;
}

DeleteAllOutcome DeleteAllCompletedDictations(const QString& sourceFolder, const QDateTime& now) {
    DeleteAllOutcome outcome;
    if (sourceFolder.isEmpty()) return outcome;
    const QStringList names =
        FileOps::ListFiles(sourceFolder + kCompletedFolder, QStringLiteral("*.*"));
    outcome.entries = int(names.size());
    for (const QString& name : names) {
        if (!IsCompletedDictationName(name, now)) continue;
        if (DeleteCompletedDictation(sourceFolder, name) == CompletedDeletion::Deleted)
            ++outcome.deleted;
    }
    return outcome;
}

} // namespace velmora
