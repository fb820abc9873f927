#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// What an undone upgrade did with what was written to the settings while
// they were the upgrade's (by the upgraded program on trial, or by another
// program committing to them).
struct CarriedBack {
    int changes = 0;        // rows added, changed or removed in the restored settings
    QStringList notCarried; // the changes that do not fit them, each described
    QString problem;        // why nothing could be looked at; empty when all was
};

// Carries into `restored` (a copy of the settings as they were before the
// upgrade, not yet in use) every change made to `now` since it was
// `placed` (the settings as the upgrade put them in place): a row added is
// added, a row removed is removed, a row changed gets the fields that
// changed, matched by a column that is unique in its table (or as the one
// row of a one-row table). A change that does not fit (its table or a
// field missing, no row to change, a rule of the table refusing it) is not
// made and is described. All or nothing in one transaction.
CarriedBack CarryBackSettings(const QString& placed, const QString& now, const QString& restored);

} // namespace velmora
