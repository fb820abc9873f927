#pragma once

#include "bootstrap/common/install_paths.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmora {

class Clock;
class Dialogs;

// The prompts an upgrade may deliver, in the order they are installed.
const QStringList& UpgradePromptList();

// What one run of the installation did.
struct UpgradeRun {
    bool installedAny = false;
    bool handOver = false; // the settings were migrated: start the upgrade bootstrap
    QStringList failures;  // each step that did not succeed, as a sentence
};

// Installs what the Upgrade folder delivers. Each file is copied beside its
// target, synced, the old one kept in Temp under its upgrade backup name, and
// renamed into place; the delivered copy goes only once that succeeded.
// A delivered settings database receives the live settings; files that no
// step installs are set aside in Temp, so they are not handed over again.
// The caller holds the main program's instance lock.
class UpgradeInstallation {
  public:
    UpgradeInstallation(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs);

    // argumentEmpty: the bootstrap was started without an argument, the one
    // case that ends with the success message.
    UpgradeRun ApplyUpgradeFiles(bool argumentEmpty);

  private:
    bool Install(const QString& deliveredName, const QString& target, UpgradeRun& run);
    void SetAside(const QString& entry, UpgradeRun& run);
    void Report(const UpgradeRun& run);

    InstallPaths paths_;
    const Clock& clock_;
    Dialogs& dialogs_;
    QDateTime stamp_;
};

} // namespace velmora
