/*
 * Offers the sub-folders of an intake folder as destinations and copies a dictation into the
 * chosen one, deleting the source afterwards for a Send. The placeholder shown for an empty list
 * is the same text the transfer refuses, so a pick of it copies nothing.
 */
#include "ftp/send_to.h"

#include <QFileInfo>

#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"

namespace velmora {

QString SendToRootFolder() {
    return Paths::MapStoredPath(QStringLiteral("c:\\Kelmor\\Parcelry\\Intake Paths\\Velmora"));
}

QString NoSendToDestinationText() {
    return QStringLiteral("To use, setup PARCELRY");
}

QStringList SendToDestinations(const QString& root) {
    QStringList names = FileOps::ListFolders(root);
    if (names.isEmpty()) names << NoSendToDestinationText();
    return names;
}

int SendCopyIndex(int pointer, int count) {
    // With 3 entries, pointer 2 stays 2, while 3 or -1 gives 0. A count of 0 also gives 0, which
    // is no valid index; the placeholder keeps the destination list from being empty.
    return pointer >= 0 && pointer < count ? pointer : 0;
}

TransferResult TransferDictation(SendCopyAction action, const QString& source, const QString& root,
                                 const QString& destination, const QString& name) {
    // A destination name could otherwise climb out of the intake folder.
    if (destination.isEmpty() || destination == NoSendToDestinationText() ||
        destination.contains(u'/') || destination.contains(u'\\') || destination == u"." ||
        destination == u"..")
        return TransferResult::CopyFailed;
    const QString folder = root + u'/' + destination;
    if (!FileOps::IsFolder(folder)) return TransferResult::CopyFailed;
    // A Send of a file still being written would copy a part of it.
    if (action == SendCopyAction::Send && IsHeldForMove(source)) return TransferResult::CopyFailed;
    const QString target = folder + u'/' + name;
    switch (FileOps::CopyNoReplace(source, target)) {
    case MoveResult::Ok:
        break;
    case MoveResult::TargetExists:
        return TransferResult::TargetExists;
    default:
        return TransferResult::CopyFailed;
    }
    if (action == SendCopyAction::Copy) return TransferResult::Copied;
    // Read after the copy, so a source that grew from 900 to 1000 bytes meanwhile no longer
    // matches its 900-byte copy and is kept.
    const qint64 sourceSize = QFileInfo(source).size();
    const QFileInfo copied(target);
    if (!copied.isFile() || copied.size() != sourceSize) return TransferResult::SentSourceKept;
    return FileOps::Remove(source) ? TransferResult::Sent : TransferResult::SentSourceKept;
}

} // namespace velmora
