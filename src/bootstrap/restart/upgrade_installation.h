#pragma once

#include "bootstrap/common/install_paths.h"
#include "startup/staged_copy.h"
#include "startup/upgrade_record.h"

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
    bool handOver = false;         // the settings were migrated: start the upgrade bootstrap
    QStringList failures;          // each step that did not succeed, as a sentence
    QStringList skipped;           // each setting the delivered database refused, as a sentence
    QString programKeptAs;         // where the program a new one replaced was kept; empty: none
    bool installedProgram = false; // the new program was put beside the old one
    QStringList setAside;          // names of delivered entries no step installs, set aside
    QString leftovers;             // where they went
    // The new program waits under its trial name (this path): the upgrade is
    // done once it has shown that it runs here (ProgramTrial), and put back
    // if not.
    QString trialKeeps;
    bool tellUpgraded = false; // the success message waits for that

    // The sentence naming the delivered entries set aside and where; an
    // empty text when there were none.
    QString SetAsideText() const;
};

// Installs what the Upgrade folder delivers. A delivered settings database
// receives the live settings first: when that fails, nothing is installed and
// the delivery stays to be offered again, so the program and its settings
// never go apart. Then each file is copied beside its target, synced, the old
// one kept in Temp under its upgrade backup name, and renamed into place; the
// delivered copy goes only once that succeeded. Without the new program the
// run stops there. A delivered program (Velmora, Treadwire) is refused
// before anything is installed when it cannot run here (ProgramProblem) or
// the loader finds a library or loader missing (LoaderProblem, asked from
// the install folder), and so are delivered settings when the upgrade
// bootstrap that puts them in place cannot run. Files that no step
// installs are set aside in Temp, so they are not handed over again. The upgrade's record stays
// unfinished until everything is in place (the upgrade bootstrap finishes a hand-over). The caller
// holds the main program's instance lock.
class UpgradeInstallation {
  public:
    UpgradeInstallation(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs);

    // databaseCopiedHere: the delivered settings database is the copy of the
    // live one that this run made, not part of the delivery. A run that
    // installed a program or a prompt (or follows the upgrade check's install
    // of bootstraps) ends with the success message, whatever the argument.
    UpgradeRun ApplyUpgradeFiles(bool databaseCopiedHere = false);

  private:
    // The copy in place gets `mode` (kDeliveredMode: the delivered file's).
    bool Install(const QString& deliveredName, const QString& target, UpgradeRun& run,
                 mode_t mode = kDeliveredMode);
    // A delivered program (`what`: which, opening a sentence) that cannot run
    // here is set aside before anything is replaced: false, with the failure
    // said, when that is the case.
    bool ProgramCanRun(const QString& deliveredName, const QString& what, UpgradeRun& run);
    // Whether the installed upgrade bootstrap can run: the settings wait for
    // it. False, with the failure said, when it cannot.
    bool UpgradeBootstrapCanRun(UpgradeRun& run);
    // Notes in the record, before it changes, that `target` is replaced
    // (`kept`: the copy of what it held; empty: nothing), and where the
    // installed program was kept when a new one comes.
    void Note(const QString& target, const QString& kept, const QString& keptProgram);
    // Leaves the entries set aside to the box that ends the upgrade (the
    // trial's or the upgrade bootstrap's), through the record.
    void NoteSetAside(const UpgradeRun& run);
    void SetAside(const QString& entry, UpgradeRun& run);
    // A delivered bootstrap left in the Upgrade folder: Velmora's start could
    // not install it. Set aside and told as such, not as a stranger.
    void SetAsideNotInstalled(const QString& entry, UpgradeRun& run);
    // The box of a run with failures or settings refused; true when it named
    // the entries set aside.
    bool Report(const UpgradeRun& run);

    InstallPaths paths_;
    const Clock& clock_;
    Dialogs& dialogs_;
    QDateTime stamp_;
    UpgradeRecord record_;
};

} // namespace velmora
