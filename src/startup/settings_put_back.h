#pragma once

#include <QDateTime>
#include <QString>

namespace velmora {

struct UndoResult;

// Puts the settings as they were before the upgrade (`kept`, relative to the
// program folder) back in place of the live settings, for an undo. The live
// file is held against other programs meanwhile (DatabaseHold): their
// commits wait and then go into the settings put back, and a program that
// keeps the file open stops the put-back (tried again for a moment, then
// told) rather than lose its commits. What was written to the live
// settings since the upgrade put them in place (PlacedSettingsName) is
// carried into the settings put back where it fits (CarryBackSettings); the
// live file as it was is kept in the leftovers folder, and what does not fit
// is named with it. An empty text when the settings are back; otherwise why
// not, and the live file is as it was.
QString PutSettingsBack(const QString& programFolder, const QString& kept, const QDateTime& stamp,
                        UndoResult& result);

} // namespace velmora
