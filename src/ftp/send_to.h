#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The transfer product's intake folder; each sub-folder is one destination.
QString SendToRootFolder();
// The one entry offered when there is no destination; never a destination.
QString NoSendToDestinationText();

// The sub-folder names of root, or only the placeholder when there is none.
QStringList SendToDestinations(const QString& root);
// The stored pointer when it names an entry, otherwise the first.
int SendCopyIndex(int pointer, int count);

enum class SendCopyAction { Send, Copy };
enum class TransferResult {
    Copied,         // Copy: the file is in the destination
    Sent,           // Send: copied, and the source deleted
    SentSourceKept, // Send: copied, but the source could not be deleted
    TargetExists,   // a file of that name is in the destination: nothing changed
    CopyFailed      // nothing changed
};

// Copies source into root/destination under name, through a dot-temp file
// renamed into place, never replacing. A Send deletes the source only after
// a complete copy of the same size; a source held by another or still being
// written is not sent.
TransferResult TransferDictation(SendCopyAction action, const QString& source, const QString& root,
                                 const QString& destination, const QString& name);

} // namespace velmora
