#include "bootstrap/common/program_trial.h"

#include "bootstrap/common/leftovers.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "platform/core/process_watch.h"
#include "platform/core/shell.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

namespace velmora {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A kept copy made whole beside the file it is to replace, and the copy of
// that file set aside first.
struct Staged {
    QString kept;
    QString target;
    QString staged;
    QString aside;
};

} // namespace

ProgramTrial::ProgramTrial(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs,
                           Shell& shell, qint64 trialMs)
    : paths_(paths), clock_(clock), dialogs_(dialogs), shell_(shell), trialMs_(trialMs) {}

bool ProgramTrial::Confirmed() const {
    return UpgradeRecord::Read(paths_.InstallFolder()).state != UpgradeRecord::State::Trial;
}

void ProgramTrial::TellUpgraded(Dialogs& dialogs) {
    dialogs.Tell(QStringLiteral("Velmora - Upgraded"),
                 QStringLiteral("Velmora has been upgraded successfully and will restart now."),
                 DialogIcon::Information);
}

ProgramTrial::Outcome ProgramTrial::Run(std::unique_ptr<SingleInstance> lock,
                                        const QString& keptProgram, bool settingsReplaced,
                                        const QString& keptSettings) {
    const QString folder = paths_.InstallFolder();
    UpgradeRecord trial;
    trial.state = UpgradeRecord::State::Trial;
    // Without a record on trial only the lock can tell.
    const bool onTrial = trial.Write(folder);
    // The new program takes the folder itself.
    lock.reset();
    qint64 pid = 0;
    const bool started =
        shell_.StartProgram(paths_.MainProgram(), {QStringLiteral("1")}, folder, &pid);
    ProcessWatch watch(started ? pid : 0);
    QString why;
    if (started) {
        why = Watch(watch, onTrial, lock);
    } else {
        bool held = false;
        if (!TakeBack(lock, &held) && held) return Outcome::Runs;
        why = QStringLiteral("the system did not start it");
    }
    if (why.isEmpty()) return Outcome::Runs;
    return PutBack(keptProgram, settingsReplaced, keptSettings, why, std::move(lock));
}

bool ProgramTrial::TakeBack(std::unique_ptr<SingleInstance>& lock, bool* held) {
    auto taken = std::make_unique<SingleInstance>(paths_.InstallFolder());
    if (!taken->TryTake()) {
        *held = !taken->CannotBeMade();
        return false;
    }
    lock = std::move(taken);
    return true;
}

QString ProgramTrial::Watch(ProcessWatch& watch, bool onTrial,
                            std::unique_ptr<SingleInstance>& lock) {
    const qint64 deadline = clock_.MonotonicMs() + trialMs_;
    for (;;) {
        if (onTrial && Confirmed()) return QString();
        const bool ended = watch.Ended();
        if (ended || clock_.MonotonicMs() >= deadline) {
            bool held = false;
            // Held by another program of this folder: the one just put there.
            if (!TakeBack(lock, &held) && held) return QString();
            // It may have confirmed and ended between the two looks.
            if (onTrial && Confirmed()) {
                lock.reset();
                return QString();
            }
            watch.Stop();
            if (ended) return QStringLiteral("it ended before it showed that it runs");
            return QStringLiteral("it did not show within %1 seconds that it runs, and was stopped")
                .arg((trialMs_ + 999) / 1000);
        }
        QThread::msleep(50);
    }
}

ProgramTrial::Outcome ProgramTrial::PutBack(const QString& keptProgram, bool settingsReplaced,
                                            const QString& keptSettings, const QString& why,
                                            std::unique_ptr<SingleInstance> lock) {
    const QString folder = paths_.InstallFolder();
    const QString program = paths_.MainProgram();
    const QDateTime stamp = clock_.Now();
    Staged settings{keptSettings, paths_.LiveDatabase(), QString(), QString()};
    Staged old{keptProgram, program, QString(), QString()};

    // Each kept copy is made whole beside its place, and what is there kept
    // aside, before anything is replaced. Settings replaced where there were
    // none only go aside: the old program makes its own at its start.
    const auto stage = [&](Staged& s) -> QString {
        if (!s.kept.isEmpty()) {
            s.staged = Paths::Join(folder, QLatin1Char('.') + QFileInfo(s.target).fileName() +
                                               QStringLiteral(".upgrade"));
            QFile::remove(s.staged);
            if (FileOps::CopyNoReplace(s.kept, s.staged) != MoveResult::Ok ||
                !FileOps::SameContent(s.kept, s.staged))
                return QStringLiteral("\"%1\" could not be copied into \"%2\".")
                    .arg(Shown(s.kept), Shown(folder));
        }
        struct stat st;
        if (s.target == program && ::stat(QFile::encodeName(s.target).constData(), &st) == 0)
            ::chmod(QFile::encodeName(s.staged).constData(), st.st_mode & 07777);
        if (FileOps::IsFile(s.target)) {
            s.aside = CopyToUpgradeLeftovers(s.target, paths_.TempFolder(), stamp);
            if (s.aside.isEmpty())
                return QStringLiteral("\"%1\" could not be set aside in \"%2\".")
                    .arg(Shown(s.target),
                         Shown(UpgradeLeftoversFolder(paths_.TempFolder(), stamp)));
        }
        return QString();
    };
    const auto place = [&](Staged& s) -> QString {
        if (s.staged.isEmpty() ? FileOps::Remove(s.target)
                               : FileOps::MoveReplacing(s.staged, s.target) == MoveResult::Ok)
            return QString();
        return QStringLiteral("\"%1\" could not take the place of \"%2\".")
            .arg(Shown(s.staged), Shown(s.target));
    };
    QString problem;
    if (!lock)
        problem = QStringLiteral("the program folder \"%1\" cannot be written.").arg(Shown(folder));
    else if (old.kept.isEmpty())
        problem = QStringLiteral("no copy was kept of the program it replaced.");
    if (problem.isEmpty() && settingsReplaced) problem = stage(settings);
    if (problem.isEmpty()) problem = stage(old);
    // The settings first: the old program never meets the new ones.
    if (problem.isEmpty() && settingsReplaced) problem = place(settings);
    if (problem.isEmpty()) problem = place(old);
    for (const Staged& s : {settings, old})
        if (!s.staged.isEmpty()) QFile::remove(s.staged);
    if (lock) UpgradeRecord::AfterRun(folder).Write(folder);
    lock.reset();

    const QString failed =
        QStringLiteral("The upgraded program \"%1\" did not start on this computer: %2.")
            .arg(Shown(program), why);
    if (!problem.isEmpty()) {
        QString byHand = QStringLiteral("The program it replaced is kept as \"%1\": put it back "
                                        "as \"%2\"")
                             .arg(Shown(old.kept), Shown(program));
        if (!settings.kept.isEmpty())
            byHand += QStringLiteral(", and the settings kept as \"%1\" back as \"%2\",")
                          .arg(Shown(settings.kept), Shown(settings.target));
        dialogs_.Tell(QStringLiteral("Velmora - Upgrade Not Finished"),
                      failed + QStringLiteral(" It could not be undone: ") + problem +
                          QStringLiteral("\n\n") + byHand +
                          QStringLiteral(" to go on working, and ask for a whole copy of the "
                                         "upgrade."),
                      DialogIcon::Warning);
        return Outcome::Stuck;
    }
    QStringList aside;
    if (!old.aside.isEmpty())
        aside
            << QStringLiteral("The upgraded program was set aside as \"%1\"").arg(Shown(old.aside));
    if (!settings.aside.isEmpty())
        aside << QStringLiteral("the settings made for it as \"%1\"").arg(Shown(settings.aside));
    dialogs_.Tell(QStringLiteral("Velmora - Upgrade Undone"),
                  failed +
                      QStringLiteral("\n\nVelmora is back as it was before the upgrade and "
                                     "starts with the program and settings it had.") +
                      (aside.isEmpty() ? QString()
                                       : QLatin1Char(' ') + aside.join(QStringLiteral("; ")) +
                                             QLatin1Char('.')) +
                      QStringLiteral("\n\nAsk for an upgrade made for this computer, put it "
                                     "into \"%1\", then start Velmora again.")
                          .arg(Shown(paths_.UpgradeFolder())),
                  DialogIcon::Warning);
    shell_.StartProgram(program, {QStringLiteral("1")}, folder);
    return Outcome::PutBack;
}

} // namespace velmora
