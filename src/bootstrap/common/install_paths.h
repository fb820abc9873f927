#pragma once

#include <QString>

namespace velmora {

// The fixed places of the install folder that both bootstraps work on,
// wherever they run from.
class InstallPaths {
  public:
    // The install folder: Paths::ProgramFolder().
    InstallPaths();
    explicit InstallPaths(const QString& installFolder);

    QString InstallFolder() const { return folder_; }
    QString MainProgram() const;     // "Velmora"
    QString LiveDatabase() const;    // "Velmora.mdb"
    QString UpgradeFolder() const;   // "Upgrade"
    QString UpgradeDatabase() const; // "Upgrade/Velmora.mdb"
    // The delivered settings database: "Upgrade/Velmora.mdb", or a file of
    // that name in another letter case when only such a one is there (the
    // name an office's Windows tools may give it); an empty text when there
    // is none.
    QString DeliveredDatabase() const;
    QString TempFolder() const;    // "Temp"
    QString PromptsFolder() const; // "Prompts"
    QString UpgradeBootstrap() const;

  private:
    QString folder_;
};

} // namespace velmora
