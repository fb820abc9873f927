/*
 * Turns a failed delivery into words for the user. NotWrittenInto picks between the two kinds that
 * carry a folder, and FaultAdvice maps a fault's kind to the sentence that closes a message. The
 * kinds that need another copy name the upgrade folder, while DriveFull and NotWritable name the
 * folder being written to and share one tail.
 */
#include "startup/delivery_fault.h"

#include "startup/startup_steps.h"

#include <QDir>

namespace velmora {

DeliveryFault NotWrittenInto(const QString& folder, const QString& why) {
    // The folder is kept in the fault because FaultAdvice names it for both of these kinds.
    return {IsDriveFull(folder) ? FaultKind::DriveFull : FaultKind::NotWritable, why, folder};
}

QString FaultAdvice(const DeliveryFault& fault, const QString& name, const QString& upgradeFolder,
                    bool setAside) {
    const QString upgrade = QDir::toNativeSeparators(upgradeFolder);
    const QString folder = QDir::toNativeSeparators(fault.folder);
    // The same file goes back once this computer takes it.
    const QString again =
        setAside ? QStringLiteral(", put \"%1\" back into \"%2\", then start Velmora again.")
                       .arg(name, upgrade)
                 : QStringLiteral(", then start Velmora again.");
    switch (fault.kind) {
    case FaultKind::None:
        return QString();
    case FaultKind::Unreadable:
        // Both texts go in with one arg call, so a "%2" inside the file name stays as it is;
        // chained calls would replace it.
        return QStringLiteral("Put a copy of \"%1\" that this user can read into \"%2\", then "
                              "start Velmora again.")
            .arg(name, upgrade);
    case FaultKind::NotWhole:
        return QStringLiteral("Put a whole copy of \"%1\" into \"%2\", then start Velmora again.")
            .arg(name, upgrade);
    case FaultKind::NotAFile:
        return QStringLiteral("Put the file \"%1\" itself into \"%2\" in its place, then start "
                              "Velmora again.")
            .arg(name, upgrade);
    case FaultKind::DoesNotRun:
        return QStringLiteral("Ask for a copy of \"%1\" that runs on this computer, put it into "
                              "\"%2\", then start Velmora again.")
            .arg(name, upgrade);
    case FaultKind::NotForThisComputer:
        return QStringLiteral("Ask for an upgrade made for this computer, put it into \"%1\", "
                              "then start Velmora again.")
            .arg(upgrade);
    case FaultKind::DriveFull:
        // The folder is filled in before the tail is joined on, so a "%1" in the tail's file name
        // is not taken for a place marker.
        return QStringLiteral("Make room on the drive of \"%1\"").arg(folder) + again;
    case FaultKind::NotWritable:
        return QStringLiteral("Give this user the right to change \"%1\"").arg(folder) + again;
    }
    return QString();
}

} // namespace velmora
