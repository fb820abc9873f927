/*
 * Moves or copies delivered files into a Temp folder named after the run's time, and words the
 * message that tells of them. Moving and copying follow one pattern: make the folder, try the
 * plain name, then numbered ones, and stop at the first result that is not a taken name. An empty
 * path means failure, which the bool form turns into false. The text functions turn a list of
 * names into a sentence, and TellSetAside shows it together with what runs next.
 */
#include "startup/upgrade_leftovers.h"

#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "startup/upgrade_record.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

QString UpgradeLeftoversFolder(const QString& tempFolder, const QDateTime& stamp) {
    // Calls with the same stamp share one folder, so a run has to pass one stamp throughout; a
    // fresh time for each file would scatter its leftovers over several folders.
    return Paths::Join(tempFolder, QStringLiteral("Upgrade leftovers ") +
                                       stamp.toString(QStringLiteral("MM dd yyyy HH mm ss")));
}

bool SetAsideUpgradeLeftover(const QString& entry, const QString& tempFolder,
                             const QDateTime& stamp) {
    return !SetAsideUpgradeLeftoverAs(entry, tempFolder, stamp, QFileInfo(entry).fileName())
                .isEmpty();
}

QString SetAsideUpgradeLeftoverAs(const QString& entry, const QString& tempFolder,
                                  const QDateTime& stamp, const QString& name) {
    const QString folder = UpgradeLeftoversFolder(tempFolder, stamp);
    if (!QDir().mkpath(folder)) return QString();
    const QFileInfo info(entry);
    // isDir follows links, so a link to a folder is ruled out here and moved as a single entry.
    const bool isFolder = info.isDir() && !info.isSymLink();
    for (int n = 0; n < 1000; ++n) {
        const QString target = Paths::Join(folder, n == 0 ? name : FileOps::NumberedName(name, n));
        const MoveResult r = isFolder ? FileOps::MoveFolderNoReplace(entry, target)
                                      : FileOps::MoveNoReplace(entry, target);
        // Only a taken name is worth another try: "a.txt" is tried as it is, then with the numbers
        // 1 to 999. Other failures end the search at once.
        if (r != MoveResult::TargetExists) return r == MoveResult::Ok ? target : QString();
    }
    return QString();
}

QString KeepVerifiedCopy(const QString& file, const QString& folder, const QString& name) {
    if (!QDir().mkpath(folder)) return QString();
    for (int n = 0; n < 1000; ++n) {
        const QString target = Paths::Join(folder, n == 0 ? name : FileOps::NumberedName(name, n));
        const MoveResult r = FileOps::CopyNoReplace(file, target);
        if (r == MoveResult::TargetExists) continue;
        // The path is handed out only after the contents compare equal, so a caller may rely on
        // the copy before it changes the original.
        return r == MoveResult::Ok && FileOps::SameContent(file, target) ? target : QString();
    }
    return QString();
}

QString CopyToUpgradeLeftovers(const QString& file, const QString& tempFolder,
                               const QDateTime& stamp) {
    return KeepVerifiedCopy(file, UpgradeLeftoversFolder(tempFolder, stamp),
                            QFileInfo(file).fileName());
}

QString SetAsideText(const QString& leftoversFolder, const QStringList& names) {
    if (names.isEmpty()) return QString();
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    // Both values go in through one arg call, so a "%1" or "%2" inside a delivered name stays as
    // it is.
    return QStringLiteral("Not part of an upgrade of Velmora, so not installed, and set aside in "
                          "\"%1\": %2. A delivery holds \"Velmora\", \"Velmora.mdb\", "
                          "\"Treadwire\" and the prompts (\"Intro.wav\" and the others) "
                          "under these names (\"Velmora.exe\" and \"Treadwire.exe\" are "
                          "taken too).")
        .arg(QDir::toNativeSeparators(leftoversFolder), quoted.join(QStringLiteral(", ")));
}

QString SetAsideText(const QString& programFolder, const UpgradeRecord& record) {
    if (record.setAsideIn.isEmpty()) return QString();
    return SetAsideText(Paths::Join(programFolder, record.setAsideIn), record.setAside);
}

void TellSetAside(Dialogs& dialogs, const QString& text, const QString& then) {
    TellSetAside(dialogs, text, [&] { return then; }, {});
}

void TellSetAside(Dialogs& dialogs, const QString& text, const std::function<QString()>& then,
                  const std::function<void()>& shown) {
    // Both lambdas work by reference on this call's arguments, so the box has to be through with
    // them before TellAsItShows returns.
    dialogs.TellAsItShows(
        QStringLiteral("Velmora - Upgrade Files Set Aside"),
        [&] {
            // Asked for inside the lambda, so what runs next is settled when the text is built; an
            // empty answer adds no blank lines.
            const QString runs = then();
            return text + (runs.isEmpty() ? QString() : QStringLiteral("\n\n") + runs);
        },
        DialogIcon::Information, shown);
}

} // namespace velmora
