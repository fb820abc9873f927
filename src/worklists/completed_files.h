#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// What became of a completed dictation that was to be deleted.
enum class CompletedDeletion {
    Deleted, // the dictation went, and its length file with it
    Gone,    // it was no longer there (another workstation was first)
    Held,    // another workstation holds it: it stays
    Failed   // it could not be deleted: it stays
};

// Deletes <source>Completed/<name> (read-only or not) and then its length
// file, whose failures do not count. A dictation that another workstation
// holds is left alone, and so is its length file.
CompletedDeletion DeleteCompletedDictation(const QString& sourceFolder, const QString& name);

// The completion date that a completed dictation's name carries, read as
// numbers from its completion block, so that the date order of the display
// plays no part; today for a completed name without a block. No value for a
// name that is no completed dictation, or whose date does not exist.
std::optional<QDate> CompletionDateOf(const QString& name, const QDateTime& now);

// True when the name parses as a dictation whose status is "Completed".
bool IsCompletedDictationName(const QString& name, const QDateTime& now);

// What Delete All found in the Completed folder and deleted.
struct DeleteAllOutcome {
    int entries = 0; // files listed
    int deleted = 0;
};

// Delete All's file steps: every completed dictation in <source>Completed/,
// in the order of the listing; names of any other status stay, and so do
// the dictations another workstation holds.
DeleteAllOutcome DeleteAllCompletedDictations(const QString& sourceFolder, const QDateTime& now);

} // namespace velmora
