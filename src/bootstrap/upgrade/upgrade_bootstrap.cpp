#include "bootstrap/upgrade/upgrade_bootstrap.h"

#include "bootstrap/common/command_line.h"
#include "bootstrap/common/database_copy.h"
#include "bootstrap/common/instance_wait.h"
#include "bootstrap/common/leftovers.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "platform/core/shell.h"
#include "startup/upgrade_record.h"

#include <QDir>
#include <QFile>

namespace velmora {

namespace {

const QString kTitle = QStringLiteral("Velmora");

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

const QStringList kSideFiles = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                QStringLiteral("-shm")};

// A journal or WAL file beside a database holds changes its bytes lack, and
// would be applied to whatever file takes its name.
bool HasSideFiles(const QString& database) {
    for (const QString& side : kSideFiles)
        if (FileOps::ExistsAnyCase(database + side)) return true;
    return false;
}

// The staged copy and the side files its checks may have made: all ours.
void RemoveStaged(const QString& staged) {
    QFile::remove(staged);
    for (const QString& side : kSideFiles)
        QFile::remove(staged + side);
}

} // namespace

UpgradeBootstrap::UpgradeBootstrap(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs,
                                   Shell& shell, qint64 lockWaitMs)
    : paths_(paths), clock_(clock), dialogs_(dialogs), shell_(shell), lockWaitMs_(lockWaitMs) {}

int UpgradeBootstrap::Run(const QStringList& args) {
    // Any text asks for the swap; only no argument at all leaves everything.
    if (ReadBootstrapArgument(args) == BootstrapArgument::None) return 0;

    // The restart bootstrap has ended or is ending; the main program must not
    // start while its database is replaced. Should it run on, nothing is
    // touched and the delivery waits for its next start.
    auto lock = WaitForInstanceLock(paths_.InstallFolder(), clock_, lockWaitMs_);
    if (!lock) return 1;
    const Swap swap = SwapDatabase(clock_.Now());
    // A folder still holding other files stays.
    QDir().rmdir(paths_.UpgradeFolder());
    // Not swapped, the upgrade stays unfinished: the next start hands it over
    // again rather than run the program installed for it on the old settings.
    if (swap.swapped) UpgradeRecord::AfterRun(paths_.InstallFolder()).Write(paths_.InstallFolder());
    lock.reset();

    if (swap.failure.isEmpty()) {
        dialogs_.Tell(
            kTitle + QStringLiteral(" - Upgraded"),
            QStringLiteral("Velmora has been upgraded successfully and will restart now."),
            DialogIcon::Information);
    } else if (swap.swapped) {
        dialogs_.Tell(kTitle + QStringLiteral(" - Upgrade Not Finished"),
                      QStringLiteral("The upgraded settings are in place, but ") + swap.failure +
                          QStringLiteral("\n\nRemove it; Velmora does not offer it again."),
                      DialogIcon::Warning);
    } else {
        dialogs_.Tell(kTitle + QStringLiteral(" - Upgrade Not Finished"),
                      QStringLiteral("The upgraded settings were not put in place: ") +
                          swap.failure +
                          (UpgradeRecord::Read(paths_.InstallFolder()).state ==
                                   UpgradeRecord::State::Unfinished
                               ? QStringLiteral("\n\nVelmora finishes the upgrade when it "
                                                "starts again.")
                               : QStringLiteral("\n\nVelmora restarts with the settings it had.")),
                      DialogIcon::Warning);
    }
    shell_.StartProgram(paths_.MainProgram(), {QStringLiteral("1")}, paths_.InstallFolder());
    return swap.failure.isEmpty() ? 0 : 1;
}

UpgradeBootstrap::Swap UpgradeBootstrap::SwapDatabase(const QDateTime& stamp) {
    const auto failed = [](const QString& why) { return Swap{false, why}; };
    const QString live = paths_.LiveDatabase();
    const QString delivered = paths_.DeliveredDatabase();
    if (delivered.isEmpty())
        return failed(QStringLiteral("there is no settings database in \"%1\".")
                          .arg(Shown(paths_.UpgradeFolder())));
    for (const QString& file : {delivered, live})
        if (HasSideFiles(file))
            return failed(
                QStringLiteral("\"%1\" has unfinished changes beside it.").arg(Shown(file)));

    // The new file is made whole beside the live one first, so that the
    // replacement is one rename on the same file system.
    const QString staged =
        Paths::Join(paths_.InstallFolder(), QStringLiteral(".Velmora.mdb.upgrade"));
    RemoveStaged(staged);
    if (FileOps::CopyNoReplace(delivered, staged) != MoveResult::Ok ||
        !FileOps::SameContent(delivered, staged)) {
        RemoveStaged(staged);
        return failed(QStringLiteral("\"%1\" could not be copied into \"%2\".")
                          .arg(Shown(delivered), Shown(paths_.InstallFolder())));
    }
    QString problem = SettingsDatabaseProblem(staged);
    if (problem.isEmpty() && HasSideFiles(staged))
        problem = QStringLiteral("cannot be read without leaving files beside it");
    if (!problem.isEmpty()) {
        RemoveStaged(staged);
        // Handed on again, a bad delivery would only fail again at every start.
        const QString leftovers = UpgradeLeftoversFolder(paths_.TempFolder(), stamp);
        const QString where =
            SetAsideUpgradeLeftover(delivered, paths_.TempFolder(), stamp)
                ? QStringLiteral("it was set aside in \"%1\".").arg(Shown(leftovers))
                : QStringLiteral("it stays in \"%1\".").arg(Shown(paths_.UpgradeFolder()));
        return failed(QStringLiteral("the delivered settings database %1; ").arg(problem) + where);
    }
    if (FileOps::IsFile(live) && KeepUpgradeBackup(live, paths_.TempFolder(), stamp).isEmpty()) {
        RemoveStaged(staged);
        return failed(QStringLiteral("\"%1\" could not be kept in \"%2\".")
                          .arg(Shown(live), Shown(paths_.TempFolder())));
    }
    if (FileOps::MoveReplacing(staged, live) != MoveResult::Ok) {
        RemoveStaged(staged);
        return failed(QStringLiteral("\"%1\" could not take the place of \"%2\".")
                          .arg(Shown(delivered), Shown(live)));
    }
    if (!FileOps::Remove(delivered))
        return Swap{true, QStringLiteral("\"%1\" could not be removed.").arg(Shown(delivered))};
    return Swap{true, QString()};
}

} // namespace velmora
