#include "startup/upgrade_record.h"

#include "platform/core/file_ops.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace velmora {

namespace {

const QByteArray kUnfinished = "unfinished";
const QByteArray kLeftBehind = "left";
const QByteArray kHandOvers = "handovers ";
const QByteArray kReplacing = "replacing";
const QByteArray kSettings = "settings";
const QByteArray kBlocked = "blocked ";
const QByteArray kTrial = "trial";
const QByteArray kKeptProgram = "kept-program ";

// A name of the Temp folder from a line of the record; never a path.
QString KeptName(const QByteArray& line, const QByteArray& key) {
    const QString name = QString::fromUtf8(line.mid(key.size())).trimmed();
    return name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) ? QString() : name;
}

bool LStat(const QString& path, struct stat* st) {
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

} // namespace

QString UpgradeRecord::PathIn(const QString& programFolder) {
    return programFolder + QStringLiteral("/UpgradeHandOver.txt");
}

UpgradeRecord UpgradeRecord::Read(const QString& programFolder) {
    UpgradeRecord record;
    bool ok = false;
    const QList<QByteArray> lines = FileOps::ReadFile(PathIn(programFolder), &ok).split('\n');
    if (!ok || lines.isEmpty()) return record;
    const QByteArray first = lines[0].trimmed();
    if (first == kTrial) {
        record.state = State::Trial;
    } else if (first == kUnfinished) {
        record.state = State::Unfinished;
        for (const QByteArray& line : lines) {
            if (line.startsWith(kKeptProgram)) record.keptProgram = KeptName(line, kKeptProgram);
            if (line.startsWith(kHandOvers)) record.handOvers = line.mid(kHandOvers.size()).toInt();
            if (line.trimmed() == kReplacing) record.replacing = true;
            if (line.trimmed() == kSettings) record.settingsPending = true;
            if (line.startsWith(kBlocked))
                record.blocked = QString::fromUtf8(line.mid(kBlocked.size())).trimmed();
        }
    } else if (first.startsWith(kLeftBehind + ' ')) {
        record.state = State::LeftBehind;
        record.fingerprint = first.mid(kLeftBehind.size() + 1);
    } else if (!first.isEmpty() && !first.contains(' ')) {
        // Written by earlier versions: the fingerprint of the last hand-over.
        record.state = State::LeftBehind;
        record.fingerprint = first;
    }
    return record;
}

bool UpgradeRecord::Write(const QString& programFolder) const {
    const QString path = PathIn(programFolder);
    switch (state) {
    case State::None:
        return !QFile::exists(path) || FileOps::Remove(path);
    case State::Unfinished: {
        QString reason = blocked;
        reason.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        return FileOps::WriteFileAtomic(
            path, kUnfinished + '\n' + kHandOvers + QByteArray::number(handOvers) + '\n' +
                      (replacing ? kReplacing + '\n' : QByteArray()) +
                      (settingsPending ? kSettings + '\n' : QByteArray()) +
                      (reason.isEmpty() ? QByteArray() : kBlocked + reason.toUtf8() + '\n') +
                      (keptProgram.isEmpty() ? QByteArray()
                                             : kKeptProgram + keptProgram.toUtf8() + '\n'));
    }
    case State::Trial:
        return FileOps::WriteFileAtomic(path, kTrial + '\n');
    case State::LeftBehind:
        return FileOps::WriteFileAtomic(path, kLeftBehind + ' ' + fingerprint + '\n');
    }
    return false;
}

UpgradeRecord UpgradeRecord::AfterRun(const QString& programFolder) {
    UpgradeRecord record;
    const QString upgradeFolder = programFolder + QStringLiteral("/Upgrade");
    struct stat st;
    if (!LStat(upgradeFolder, &st)) return record;
    record.state = State::LeftBehind;
    record.fingerprint = DeliveryFingerprint(upgradeFolder);
    return record;
}

bool ConfirmUpgradedProgramRuns(const QString& programFolder) {
    if (UpgradeRecord::Read(programFolder).state != UpgradeRecord::State::Trial) return false;
    UpgradeRecord::AfterRun(programFolder).Write(programFolder);
    return true;
}

QByteArray DeliveryFingerprint(const QString& upgradeFolder) {
    QStringList lines;
    // The folder itself too: a delivery that the bootstrap swap leaves empty
    // lists no entries, and must not pass for an earlier empty one.
    struct stat self;
    if (LStat(upgradeFolder, &self)) {
        lines.append(QStringLiteral(".|%1|%2|%3.%4")
                         .arg(quint64(self.st_dev))
                         .arg(quint64(self.st_ino))
                         .arg(qint64(self.st_mtim.tv_sec))
                         .arg(qint64(self.st_mtim.tv_nsec)));
    }
    QDirIterator it(upgradeFolder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (!LStat(path, &st)) continue;
        lines.append(QStringLiteral("%1|%2|%3|%4.%5")
                         .arg(QDir(upgradeFolder).relativeFilePath(path))
                         .arg(st.st_mode)
                         .arg(qint64(st.st_size))
                         .arg(qint64(st.st_mtim.tv_sec))
                         .arg(qint64(st.st_mtim.tv_nsec)));
    }
    lines.sort();
    return QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex();
}

} // namespace velmora
