#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// What the program folder remembers of the last upgrade handed to the
// bootstraps, in "UpgradeHandOver.txt". From the hand-over until the last
// bootstrap has put everything in place the record says the upgrade is
// unfinished, so a start after a bootstrap that ended half-way finishes it
// rather than running a new program on old settings. A run that ended and left
// files in the Upgrade folder records their fingerprint instead, so that the
// same files are not handed over at every start. Once everything is in
// place, an upgrade that replaced the program is on trial until the new
// program has shown that it runs here (ConfirmUpgradedProgramRuns).
struct UpgradeRecord {
    enum class State {
        None,       // nothing pending: no upgrade handed over, or it finished
        Unfinished, // handed over and not finished
        LeftBehind, // the last run ended and left the delivery `fingerprint`
        Trial       // all in place; the new program has not yet shown that it runs
    };
    State state = State::None;
    int handOvers = 0;      // Unfinished: how often this upgrade was handed over
    bool replacing = false; // Unfinished: a bootstrap has begun replacing installed files
    // Unfinished: the upgrade brings a settings database that is not in place
    // yet. With `replacing`, the new program waits for it: the old settings
    // must not be used with it.
    bool settingsPending = false;
    QString blocked;        // Unfinished: why the last run could not finish, and what to do
    QByteArray fingerprint; // LeftBehind
    // Unfinished: the name in Temp of the copy kept of the program the new
    // one replaced; empty: not replaced yet.
    QString keptProgram;

    static QString PathIn(const QString& programFolder);
    // An unreadable or unknown record reads as None.
    static UpgradeRecord Read(const QString& programFolder);
    // Writes the record in one rename; None removes the file.
    bool Write(const QString& programFolder) const;

    // The new program is in place and its settings are not.
    bool NewProgramWaitsForSettings() const {
        return state == State::Unfinished && replacing && settingsPending;
    }

    // The record once a bootstrap run ended with all it could do done: None
    // when the Upgrade folder is gone, otherwise what it left behind.
    static UpgradeRecord AfterRun(const QString& programFolder);
};

// Called by the program once it holds the program folder's instance lock, a
// point only a program that runs here reaches: an upgrade on trial is done,
// and the record becomes what the last bootstrap run left (AfterRun). True
// when the upgrade was on trial.
bool ConfirmUpgradedProgramRuns(const QString& programFolder);

// A digest of the delivery folder and its entries' names, sizes and times.
QByteArray DeliveryFingerprint(const QString& upgradeFolder);

} // namespace velmora
