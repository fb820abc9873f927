#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora {

class Dialogs;

// What putting an upgrade back did.
struct UndoResult {
    QString problem;          // why it could not be finished; empty: all is back
    bool velmoraRuns = false; // the problem is a Velmora that runs on, apart from the undo
    QStringList putBack;      // the files put back, as paths
    QString programAside;     // where the upgraded program went; empty: nowhere
    QString settingsAside;    // where the settings made for it went; empty: nowhere
    // What was written to those settings since they were put in place: the
    // changes carried into the settings put back, those that do not fit
    // them (described), and whether it could not be told (no copy of the
    // settings as put in place to compare with).
    int settingsCarried = 0;
    QStringList settingsNotCarried;
    QString settingsNotCarriedList; // the file that names them all, beside the copy
    bool settingsNotCompared = false;
    QString leftovers;  // the folder that holds what was set aside
    QStringList byHand; // "the copy kept as K back as T", for a problem
};

// Puts back everything the upgrade of the record changed (UpgradeRecord
// putBack): the settings first, then every other file from the copy kept
// in Temp, each made whole beside its place and renamed over it; what was
// new (the program on trial among it) and what the delivery still holds go
// to Temp/"Upgrade leftovers <stamp>", the upgraded files copied there
// before they are replaced. The record says "undoing" with `why` until all
// is back and the user told (CloseUndoneUpgrade), so that any later start
// finishes it and tells; a file already back is left. The caller holds the
// program folder's instance lock.
UndoResult UndoUpgrade(const QString& programFolder, const QDateTime& stamp, const QString& why);

// Closes the record of an upgrade put back once the user has been told.
void CloseUndoneUpgrade(const QString& programFolder);

// Puts the program that has shown it runs in place under its name (the copy
// of the one it replaces is kept in Temp already) and closes the record,
// under the record's lock and only while the record still says that it has
// shown it runs (with `onlyWhileItStays`: that its window stayed, not that
// the user closed it). A note of the program that comes after this changes
// nothing. Without `close`, the record stays as it is, so that the user's
// exit may still be noted until the caller closes it.
enum class ProvenInPlace {
    Moved,      // the program was moved into place, the record closed
    WasInPlace, // it was in place already (this run is it): the record closed
    NotProven,  // the record says otherwise now: nothing done
    Failed      // it could not be moved: nothing done
};
ProvenInPlace PutProvenProgramInPlace(const QString& programFolder, bool onlyWhileItStays = false,
                                      bool close = true);

// What the box after an undo advises, by why the upgrade went back.
enum class UndoAdvice {
    MadeForThisComputer, // the upgraded program could not start here
    Corrected,           // it started here and failed: ended, hung or crashed
    TryAgain             // nothing showed the upgrade at fault: it may be tried again
};

// The box after an undo: "Velmora - Upgrade Undone" when all is back (the
// caller then starts the old program), else "Velmora - Upgrade Not
// Finished" with what to put back by hand (Velmora is then not started).
// `failed` opens the text (what went wrong), `advice` says what to do about
// it, `more` ends it. True when all is back.
bool TellUndo(Dialogs& dialogs, const QString& programFolder, const QString& failed,
              const UndoResult& undo, UndoAdvice advice, const QString& more = QString());

// What runs once an upgrade's last box is closed.
enum class AfterUpgrade {
    Restarts, // the caller starts Velmora right after the box
    RunsOn,   // the upgraded Velmora runs already, and goes on
    StartsNow // the box is shown by the upgraded Velmora's own start, which goes on
};

// The message of an upgrade that is done, `more` after it. It says that
// Velmora "will restart now" only when the caller starts it right after; a
// proven program that runs on is not restarted, and the box says so.
void TellUpgraded(Dialogs& dialogs, AfterUpgrade then, const QString& more = QString());
// The same, `then` asked only as the box is about to show, so that what it
// says still holds when it shows, `shown` called once it has; what `then`
// said.
AfterUpgrade TellUpgraded(Dialogs& dialogs, const std::function<AfterUpgrade()>& then,
                          const QString& more, const std::function<void()>& shown);

// The words of that message.
QString UpgradedText(AfterUpgrade then, const QString& more = QString());

// The start of the installed program, holding the program folder's lock,
// before it reads its settings: an upgrade that a bootstrap left part-way
// with installed files changed, and that no bootstrap will finish (the new
// program on trial never showed that it runs, its window showed but nothing
// proved that it stays, the settings are already the new ones, or the
// put-back was under way) is put back and told. False when
// it could not be put back: the program must not run on what is there.
// Then what bootstraps ended part-way left of their staging goes
// (RemoveUpgradeStaging).
bool FinishInterruptedUpgrade(const QString& programFolder, const QDateTime& stamp,
                              Dialogs& dialogs);

// Removes what a bootstrap ended part-way left of its own staging in the
// program folder, Prompts and the bootstraps' folders: the copies made whole
// beside their places (".<name>.upgrade"), the settings' working copies and
// their journals; and, once no upgrade is under way (the record neither
// unfinished, on trial nor being put back), the settings as delivered and
// as put in place and the note of what they were carried from. Only while
// this start holds the program folder and is not the program on trial, so
// that no bootstrap is at work. How many files went.
int RemoveUpgradeStaging(const QString& programFolder);

} // namespace velmora
