/*
 * Joins fixed names to the one folder set at construction, anew on each call. The paths built this
 * way are returned whether or not anything is there; DeliveredDatabase instead asks the disk and
 * may return an empty text.
 */
#include "bootstrap/common/install_paths.h"

#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "settings/settings_database.h"
#include "startup/upgrade_check.h"

namespace velmora {

InstallPaths::InstallPaths() : folder_(Paths::ProgramFolder()) {}

InstallPaths::InstallPaths(const QString& installFolder) : folder_(installFolder) {}

QString InstallPaths::MainProgram() const {
    return Paths::Join(folder_, ProgramFileName(QStringLiteral("Velmora")));
}

QString InstallPaths::LiveDatabase() const {
    return SettingsDatabase::LivePath(folder_);
}

QString InstallPaths::UpgradeFolder() const {
    return Paths::Join(folder_, QStringLiteral("Upgrade"));
}

QString InstallPaths::UpgradeDatabase() const {
    return Paths::Join(UpgradeFolder(), SettingsDatabase::FileName());
}

QString InstallPaths::DeliveredDatabase() const {
    // The search gives back a bare name, so it is joined to the folder again with the letter case
    // found: "velmora.mdb" yields "Upgrade/velmora.mdb", where UpgradeDatabase keeps the standard
    // spelling.
    const QString found = FileOps::FindCaseVariant(UpgradeFolder(), SettingsDatabase::FileName());
    if (found.isEmpty()) return QString();
    const QString path = Paths::Join(UpgradeFolder(), found);
    // A folder bearing the database's name counts as no delivery.
    return FileOps::IsFile(path) ? path : QString();
}

QString InstallPaths::TempFolder() const {
    return Paths::Join(folder_, QStringLiteral("Temp"));
}

QString InstallPaths::PromptsFolder() const {
    return Paths::Join(folder_, QStringLiteral("Prompts"));
}

QString InstallPaths::UpgradeBootstrap() const {
    return Paths::Join(Paths::Join(folder_, QStringLiteral("VelmoraUpgradeBootstrap")),
                       ProgramFileName(QStringLiteral("Velmora Upgrade Bootstrap")));
}

} // namespace velmora
