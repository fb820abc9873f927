#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmora {

class Dialogs;

// What putting an upgrade back did.
struct UndoResult {
    QString problem;       // why it could not be finished; empty: all is back
    QStringList putBack;   // the files put back, as paths
    QString programAside;  // where the upgraded program went; empty: nowhere
    QString settingsAside; // where the settings made for it went; empty: nowhere
    QString leftovers;     // the folder that holds what was set aside
    QStringList byHand;    // "the copy kept as K back as T", for a problem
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
// of the one it replaces is kept in Temp already) and closes the record.
// True when a program was moved into place.
bool PutProvenProgramInPlace(const QString& programFolder);

// The box after an undo: "Velmora - Upgrade Undone" when all is back, else
// "Velmora - Upgrade Not Finished" with what to put back by hand. `failed`
// opens the text (what went wrong), `more` ends it. True when all is back.
bool TellUndo(Dialogs& dialogs, const QString& programFolder, const QString& failed,
              const UndoResult& undo, const QString& more = QString());

// The message of an upgrade that is done, `more` after it. It says that
// Velmora "will restart now" only when the caller starts it right after
// (`restarts`); a proven program that runs on is not restarted.
void TellUpgraded(Dialogs& dialogs, bool restarts, const QString& more = QString());

// The start of the installed program, holding the program folder's lock,
// before it reads its settings: an upgrade that a bootstrap left part-way
// with installed files changed, and that no bootstrap will finish (the new
// program on trial never showed that it runs, its window showed but nothing
// proved that it stays, the settings are already the new ones, or the
// put-back was under way) is put back and told. False when
// it could not be put back: the program must not run on what is there.
bool FinishInterruptedUpgrade(const QString& programFolder, const QDateTime& stamp,
                              Dialogs& dialogs);

} // namespace velmora
