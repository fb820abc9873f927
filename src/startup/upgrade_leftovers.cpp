#include "startup/upgrade_leftovers.h"

#include "platform/core/file_ops.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

QString UpgradeLeftoversFolder(const QString& tempFolder, const QDateTime& stamp) {
    return Paths::Join(tempFolder, QStringLiteral("Upgrade leftovers ") +
                                       stamp.toString(QStringLiteral("MM dd yyyy HH mm ss")));
}

bool SetAsideUpgradeLeftover(const QString& entry, const QString& tempFolder,
                             const QDateTime& stamp) {
    return !SetAsideUpgradeLeftoverAs(entry, tempFolder, stamp, QFileInfo(entry).fileName())
                .isEmpty();
}

QString SetAsideUpgradeLeftoverAs(const QString& entry, const QString& tempFolder,
                                  const QDateTime& stamp, const QString& name) {
    const QString folder = UpgradeLeftoversFolder(tempFolder, stamp);
    if (!QDir().mkpath(folder)) return QString();
    const QFileInfo info(entry);
    const bool isFolder = info.isDir() && !info.isSymLink();
    for (int n = 0; n < 1000; ++n) {
        const QString target = Paths::Join(folder, n == 0 ? name : FileOps::NumberedName(name, n));
        const MoveResult r = isFolder ? FileOps::MoveFolderNoReplace(entry, target)
                                      : FileOps::MoveNoReplace(entry, target);
        if (r != MoveResult::TargetExists) return r == MoveResult::Ok ? target : QString();
    }
    return QString();
}

QString KeepVerifiedCopy(const QString& file, const QString& folder, const QString& name) {
    if (!QDir().mkpath(folder)) return QString();
    for (int n = 0; n < 1000; ++n) {
        const QString target = Paths::Join(folder, n == 0 ? name : FileOps::NumberedName(name, n));
        const MoveResult r = FileOps::CopyNoReplace(file, target);
        if (r == MoveResult::TargetExists) continue;
        return r == MoveResult::Ok && FileOps::SameContent(file, target) ? target : QString();
    }
    return QString();
}

QString CopyToUpgradeLeftovers(const QString& file, const QString& tempFolder,
                               const QDateTime& stamp) {
    return KeepVerifiedCopy(file, UpgradeLeftoversFolder(tempFolder, stamp),
                            QFileInfo(file).fileName());
}

} // namespace velmora
