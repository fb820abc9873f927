#pragma once

#include "startup/delivery_fault.h"
#include "startup/upgrade_record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmora {

class Clock;
class Dialogs;
class Shell;

// A program file's name on this system: "Velmora Restart Bootstrap" here,
// with ".exe" where programs carry it.
QString ProgramFileName(const QString& base);

// The name an upgrade keeps a replaced file under, in its folder's Temp, the
// file as it was before the upgrade: "<name> upgraded MM DD YYYY HH MM
// SS .<ext>" (no " .<ext>" for a file without an extension).
QString UpgradeBackupName(const QString& fileName, const QDateTime& stamp);

// Why a delivery must not be installed or run: the first link, foreign-owned,
// world-writable or group-writable entry of the folder (the folder included),
// as a sentence; an empty text when the whole delivery is safe. A group that
// is the user's private one may write: with a umask of 002 every ordinary
// delivery is group-writable.
QString UnsafeDeliveryReason(const QString& upgradeFolder);

// A user private group: the user's own group (named like the user, or the
// user's primary group) that has no member but the user. Whether another
// user has it as primary group is not known here.
bool IsUserPrivateGroup(const QString& userName, uint primaryGroup, uint group,
                        const QString& groupName, const QStringList& members);

// Whether an upgrade handed over is being finished right now: the record
// says it is unfinished and nothing blocked it, or a new program is on trial
// that is not this one (started with `trialMark`), and a process of one of
// the two bootstrap programs of this folder is running (the system's process
// list shows what program file each process runs).
bool UpgradeBeingFinished(const QString& programFolder, const QString& trialMark = QString());

enum class UpgradeOutcome {
    GoOn,      // nothing handed over: the start goes on
    EndProgram // the restart bootstrap has been started: end now
};

// The look into the Upgrade folder during the hand-over from the splash.
class UpgradeCheck {
  public:
    UpgradeCheck(const QString& programFolder, const QString& productTitle, Clock& clock,
                 Dialogs& dialogs, Shell& shell);

    UpgradeOutcome CheckForUpgrade();

    // An upgrade that a bootstrap left unfinished is handed over again without
    // a question this many times; after that the transcriptionist is asked, so
    // that a bootstrap that cannot finish does not end every start.
    static constexpr int kHandOversWithoutAsking = 3;

  private:
    struct Swapped {
        bool installed = false; // the delivered bootstrap is in place
        QString failure;        // why a delivered one was not installed, as sentences
        // A delivered one made whole beside its place (`installedPath`), not
        // yet run here; `delivered`: the file in the delivery.
        QString staged;
        QString delivered;
        QString installedPath;
    };
    // A delivered bootstrap is copied whole beside the installed one and
    // checked (it must be a program that can run here); the installed one
    // stays in place. A delivery refused is set aside and told.
    Swapped StageBootstrap(const QString& folderName, const QString& baseName,
                           const QDateTime& stamp);
    // The delivered upgrade bootstrap takes the installed one's place once it
    // has run here: started with nothing to do, it says that it runs.
    Swapped SwapUpgradeBootstrap(const QDateTime& stamp);
    // The staged copy renamed over the installed one (a copy of which is kept
    // in its Temp folder, where there is one), the delivered file removed;
    // false when it could not take the place.
    bool PutInPlace(const Swapped& swap, const QDateTime& stamp);
    // A delivered bootstrap set aside for `fault`, told with what to do.
    Swapped NotInstalled(const QString& delivered, const QString& installed,
                         const DeliveryFault& fault, const QDateTime& stamp);
    bool AskToUpgrade();
    // The question when the new program waits for its settings: OK tries
    // again, Cancel ends the program.
    bool AskToFinish(const QString& why);
    // One look; `blocked` says why an upgrade whose program is in place
    // cannot be finished now (the caller asks what to do).
    UpgradeOutcome CheckOnce(const QDateTime& stamp, QString& blocked);
    // Hands the upgrade to the restart bootstrap: a new one `restart` staged
    // (then put in place once it says that it runs), else the installed one.
    UpgradeOutcome HandOver(const QStringList& args, const UpgradeRecord& before, bool newDatabase,
                            bool bootstrapsInstalled, const Swapped& restart,
                            const QDateTime& stamp);

    QString programFolder_;
    QString productTitle_;
    Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
};

} // namespace velmora
