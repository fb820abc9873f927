#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// What the program folder remembers of the last upgrade handed to the
// bootstraps, in "UpgradeHandOver.txt". From the hand-over until the last
// bootstrap has put everything in place the record says the upgrade is
// unfinished, so a start after a bootstrap that ended half-way finishes it
// rather than running a new program on old settings. A run that ended and left
// files in the Upgrade folder records their fingerprint instead, so that the
// same files are not handed over at every start. Once everything is in
// place, an upgrade that replaced the program is on trial until the new
// program has shown that it runs here (NoteTrial).
struct UpgradeRecord {
    enum class State {
        None,       // nothing pending: no upgrade handed over, or it finished
        Unfinished, // handed over and not finished
        LeftBehind, // the last run ended and left the delivery `fingerprint`
        Trial,      // all in place; the new program has not yet shown its window
        Shown,      // its window has shown; whether it stays is not known yet
        // Its window was still shown the settled time later; it waits under
        // its trial name to be put in place.
        Proven,
        Exited, // the user closed it through its own exit after its window showed
        Undoing // it did not show that it runs, and what the upgrade replaced is being put back
    };
    // A file the upgrade replaced or added, noted before it changed: `target`
    // and `kept` (the copy of what was there before, in Temp; empty when
    // nothing was) are paths relative to the program folder.
    struct PutBack {
        QString target;
        QString kept;
        bool operator==(const PutBack&) const = default;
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
    // Unfinished, Trial, Proven, Undoing: everything the upgrade has changed
    // so far, in the order it changed, for an undo from any step.
    QList<PutBack> putBack;
    // The settings database handed on is the copy of the live one made for a
    // delivery of support files only: no new settings.
    bool copiedSettings = false;
    // Trial and after: the mark the program on trial was started with; only
    // that program notes its trial (NoteTrial).
    QString trialMark;
    // Trial and after: the session of the bootstrap that started it, which
    // the program on trial shares; 0 where its leader is out of this
    // system's sight (a container), which is no session a program detached
    // into can have; -1: not noted.
    qint64 trialSession = -1;
    // Unfinished: the upgrade check installed delivered bootstraps.
    bool installedBootstraps = false;
    // Delivered entries a run set aside (their names) and where (relative to
    // the program folder), not yet told: the run's last box names them.
    QStringList setAside;
    QString setAsideIn;
    // Undoing: the settings put back, noted just before they went in place,
    // so that an undo ended after that and made again keeps them (with what
    // was written to them since) and tells what the first pass did.
    struct SettingsBack {
        QString file;    // the settings put back, "device:inode"; empty: not yet
        int carried = 0; // changes carried into them
        bool notCompared = false;
        QString aside;      // the upgrade's settings kept, relative to the program folder
        QString notCarried; // the list of the changes that did not fit (relative); empty: none
        bool operator==(const SettingsBack&) const = default;
    };
    SettingsBack settingsBack;

    // Whether the new program is being tried: started and not yet judged.
    bool OnTrial() const {
        return state == State::Trial || state == State::Shown || state == State::Proven ||
               state == State::Exited;
    }
    // Whether the new program has shown that it runs: its window stayed the
    // settled time, or the user closed it.
    bool ProgramProven() const { return state == State::Proven || state == State::Exited; }
    // Whether the record follows an upgrade that has changed installed files
    // and is not yet done or undone.
    bool HasChanges() const {
        return (state == State::Unfinished && replacing) || OnTrial() || state == State::Undoing;
    }
    // Whether the live settings database is among the files changed.
    bool SettingsChanged() const;
    // Whether the upgrade installed a program of the system or a prompt (a
    // file other than the settings): then it is told as an upgrade.
    bool InstalledFiles() const;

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

// How long the program on trial goes on running with its main window shown
// before its upgrade counts: past its first refresh and the first tick of
// each of its main window's fixed timers (the pop-up check at 5 s, the purge
// at 10 s), where a program that fails in its first minutes mostly fails.
constexpr qint64 kTrialSettledMs = 15000;

// What the program on trial notes in the record, each in its turn. The
// bootstrap that started it judges (ProgramTrial): it sees the process end
// and can stop it, where only the program sees its window and its own
// event loop go on.
enum class TrialNote {
    WindowShown, // its start-up is through: settings open, main window shown
    WindowStays, // kTrialSettledMs later its window is still shown
    UserExited   // the user ended it through its own exit, after its window
};
// Notes `note` for the program started with `mark` (TakeTrialMark); any
// other program, a mark of another trial or a note out of turn changes
// nothing. True when noted. Under the record's lock: a note that comes after
// the bootstrap's verdict (the record closed) changes nothing.
bool NoteTrial(const QString& programFolder, const QString& mark, TrialNote note);

// The record changed by one party at a time: the program on trial noting
// its steps and the bootstrap (or a later start) judging them. Held for the
// object's life on the record as it is when taken (a lock of the file,
// which ends with the process that holds it); one who waited for it meets
// the record as the other left it. Whoever holds it reads the record, may
// act on it and writes it last, if at all. Without a record there is
// nothing to hold.
class UpgradeRecordLock {
  public:
    explicit UpgradeRecordLock(const QString& programFolder);
    ~UpgradeRecordLock();
    UpgradeRecordLock(const UpgradeRecordLock&) = delete;
    UpgradeRecordLock& operator=(const UpgradeRecordLock&) = delete;

  private:
    int fd_ = -1;
};

// The environment variable that carries a trial's mark to the program on
// trial, and from a launcher to the program it starts.
const char* TrialMarkVariable();
// This program's trial mark, taken out of its environment so that what it
// starts does not carry it; empty when it was started without one.
QString TakeTrialMark();
// Whether this program, started with `mark`, is the new program on trial,
// which the start must neither stop nor put back: the record is on trial
// under that mark, and the program runs in the session of the bootstrap that
// started it (one a launcher detached from it is not watched by the trial).
bool RunningOnTrial(const QString& programFolder, const QString& mark);

// The name the new program is tried under, beside the installed one, until it
// has shown that it runs: a program that cannot run is never in place.
QString TrialProgramName();

// The copy, in the program folder, of the settings as the upgrade put them in
// place, kept until the upgrade is done or undone: what was written to them
// since is what an undo carries back into the settings it restores.
QString PlacedSettingsName();

// Notes in an unfinished upgrade's record, before the file changes, that
// `target` (a path relative to the program folder) is replaced, the copy of
// what it held kept as `kept` (relative; empty: nothing was there). False
// when the record could not be written.
bool NotePutBack(const QString& programFolder, const QString& target, const QString& kept);

// Takes back a note of NotePutBack whose change did not happen, so that an
// undo does not look for a copy that was never needed.
bool ForgetPutBack(const QString& programFolder, const QString& target, const QString& kept);

// A digest of the delivery folder and its entries' names, sizes and times.
QByteArray DeliveryFingerprint(const QString& upgradeFolder);

} // namespace velmora
