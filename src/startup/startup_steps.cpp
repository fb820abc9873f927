#include "startup/startup_steps.h"

#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/paths.h"
#include "platform/core/text_codec.h"
#include "startup/upgrade_check.h"

#include <QFile>
#include <QLocale>
#include <QSysInfo>

#include <limits>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velmora {

QString PopUpMarkerPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/VelmoraPopUp.txt");
}

QString InstanceLockPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/Velmora.lock");
}

QByteArray PopUpMarkerLine(const QString& productTitle, const QDateTime& now) {
    const QLocale locale = QLocale::system();
    // The long time form carries the zone in Qt; the system's clock text does not.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    const QString date = locale.toString(now.date(), QLocale::ShortFormat).trimmed();
    const QString time = locale.toString(now.time(), timeFormat.trimmed()).trimmed();
    const QString text = productTitle + QLatin1Char(' ') + date + QLatin1Char(' ') + time;
    return '"' + ToCp1252(text) + "\"\r\n";
}

bool AppendPopUpMarker(const QString& programFolder, const QString& productTitle,
                       const QDateTime& now) {
    QFile file(PopUpMarkerPath(programFolder));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray line = PopUpMarkerLine(productTitle, now);
    const bool written = file.write(line) == line.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

QString BuildVersionText(const QString& revision) {
    const QString sep = QStringLiteral("\n\r");
    return QStringLiteral("Version:") + sep + QStringLiteral("22.04.04.VM") + sep + revision + sep +
           QStringLiteral("Build: 040415:1240");
}

QString AlertProgramPath() {
    return Paths::MapStoredPath(QStringLiteral("c:\\Kelmor\\Clarivost\\") +
                                ProgramFileName(QStringLiteral("Clarivost")));
}

bool IsAlertProgramPresent() {
    return QFile::exists(AlertProgramPath());
}

int RemoveStaleProgramTemps(const QString& programFolder) {
    // Any age: the in-use test's own rule keeps a file written in the last
    // seconds, and no copy of ours runs while the instance is held.
    const QDateTime any = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max() / 2);
    QStringList folders{programFolder};
    for (const char* sub :
         {"Upgrade", "Prompts", "Temp", "VelmoraUpgradeBootstrap", "VelmoraRestartBootstrap"})
        folders << Paths::Join(programFolder, QString::fromLatin1(sub));
    // Asked at once first: a folder on a share that stopped answering is
    // passed over, untouched (its question held, FolderAnswer::Stuck).
    FolderAnswer::Silent(folders);
    int removed = 0;
    for (const QString& folder : folders)
        removed += FileOps::RemoveStaleTemps(folder, any);
    return removed;
}

SingleInstance::SingleInstance(const QString& programFolder)
    : lock_(std::make_unique<QLockFile>(InstanceLockPath(programFolder))) {
    // Only a dead holder makes the lock stale, never its age: a run lasts all day.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TryTake() {
    return lock_->isLocked() || lock_->tryLock(0);
}

bool SingleInstance::IsHeld() const {
    return lock_->isLocked();
}

bool SingleInstance::StaleAndStuck() const {
    if (lock_->isLocked() || lock_->error() != QLockFile::LockFailedError) return false;
    qint64 pid = 0;
    QString host, app;
    if (!lock_->getLockInfo(&pid, &host, &app) || pid <= 0) return false;
    // Another computer's run cannot be asked after here.
    if (host != QSysInfo::machineHostName()) return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool IsDriveFull(const QString& folder) {
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0) return true;
    // A file of our own, written and gone again: what the drive answers.
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.Velmora.space-probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == ENOSPC || errno == EDQUOT;
    const char byte = 0;
    const bool full = ::write(fd, &byte, 1) != 1 && (errno == ENOSPC || errno == EDQUOT);
    ::close(fd);
    ::unlink(probe.constData());
    return full;
}

bool SingleInstance::CannotBeMade() const {
    return !lock_->isLocked() && lock_->error() != QLockFile::NoError &&
           lock_->error() != QLockFile::LockFailedError;
}

} // namespace velmora
