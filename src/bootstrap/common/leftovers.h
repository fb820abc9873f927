#pragma once

#include <QDateTime>
#include <QString>

namespace velmora {

// Where one run puts what a delivery brought that no step installs:
// Temp/"Upgrade leftovers MM dd yyyy HH mm ss".
QString UpgradeLeftoversFolder(const QString& tempFolder, const QDateTime& stamp);

// Moves a delivered file or folder into that folder, under its own name or,
// when that is taken, a numbered one; nothing is replaced. False when it
// stayed where it was.
bool SetAsideUpgradeLeftover(const QString& entry, const QString& tempFolder,
                             const QDateTime& stamp);

} // namespace velmora
