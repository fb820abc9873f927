#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora {

class Dialogs;
struct UpgradeRecord;

// Where one run puts what a delivery brought that no step installs:
// Temp/"Upgrade leftovers MM dd yyyy HH mm ss".
QString UpgradeLeftoversFolder(const QString& tempFolder, const QDateTime& stamp);

// Moves a delivered file or folder into that folder, under its own name or,
// when that is taken, a numbered one; nothing is replaced. False when it
// stayed where it was.
bool SetAsideUpgradeLeftover(const QString& entry, const QString& tempFolder,
                             const QDateTime& stamp);

// The same under the name `name`; the path where it went, or an empty text
// when it stayed where it was.
QString SetAsideUpgradeLeftoverAs(const QString& entry, const QString& tempFolder,
                                  const QDateTime& stamp, const QString& name);

// Keeps a verified copy of a file in that folder, under its own name or a
// numbered one; the file stays where it is. The copy's path, or an empty
// text when none could be made.
QString CopyToUpgradeLeftovers(const QString& file, const QString& tempFolder,
                               const QDateTime& stamp);

// Keeps a copy of the file in the folder (made if missing) under the name or,
// when that is taken, a numbered one (never replaced), verified against the
// file. The copy's path, or an empty text when it failed.
QString KeepVerifiedCopy(const QString& file, const QString& folder, const QString& name);

// The sentence naming the delivered entries set aside in `leftoversFolder`,
// with what a delivery holds; an empty text when there are none.
QString SetAsideText(const QString& leftoversFolder, const QStringList& names);
// The same for the entries the upgrade's record holds as not yet told.
QString SetAsideText(const QString& programFolder, const UpgradeRecord& record);

// The box of a run that set entries aside and has nothing else to say;
// `then` says what runs now.
void TellSetAside(Dialogs& dialogs, const QString& text, const QString& then);
// The same, what runs now settled only as the box is about to show,
// `shown` called once it has.
void TellSetAside(Dialogs& dialogs, const QString& text, const std::function<QString()>& then,
                  const std::function<void()>& shown);

} // namespace velmora
