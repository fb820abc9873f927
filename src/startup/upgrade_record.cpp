#include "startup/upgrade_record.h"

#include "platform/core/file_ops.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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
const QByteArray kProven = "proven";
const QByteArray kUndoing = "undoing";
const QByteArray kPutBack = "put-back\t";
const QByteArray kCopiedSettings = "copied-settings";

// A path inside the program folder from a line of the record; never one
// that leaves it.
QString InsidePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return QString();
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return QString();
    return path;
}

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
    if (first == kTrial || first == kProven || first == kUndoing || first == kUnfinished) {
        record.state = first == kTrial     ? State::Trial
                       : first == kProven  ? State::Proven
                       : first == kUndoing ? State::Undoing
                                           : State::Unfinished;
        for (const QByteArray& line : lines) {
            if (line.startsWith(kPutBack)) {
                const QList<QByteArray> parts = line.mid(kPutBack.size()).split('\t');
                const QString target = InsidePath(QString::fromUtf8(parts.value(0)));
                const QString kept = QString::fromUtf8(parts.value(1));
                if (!target.isEmpty() && (kept.isEmpty() || !InsidePath(kept).isEmpty()))
                    record.putBack.append({target, kept});
            }
            if (line.trimmed() == kCopiedSettings) record.copiedSettings = true;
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
    case State::Unfinished:
    case State::Trial:
    case State::Proven:
    case State::Undoing: {
        QString reason = blocked;
        reason.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        QByteArray changed;
        for (const PutBack& p : putBack)
            changed += kPutBack + p.target.toUtf8() + '\t' + p.kept.toUtf8() + '\n';
        const QByteArray head = state == State::Trial     ? kTrial
                                : state == State::Proven  ? kProven
                                : state == State::Undoing ? kUndoing
                                                          : kUnfinished;
        return FileOps::WriteFileAtomic(
            path, head + '\n' + kHandOvers + QByteArray::number(handOvers) + '\n' +
                      (replacing ? kReplacing + '\n' : QByteArray()) +
                      (settingsPending ? kSettings + '\n' : QByteArray()) +
                      (copiedSettings ? kCopiedSettings + '\n' : QByteArray()) +
                      (reason.isEmpty() ? QByteArray() : kBlocked + reason.toUtf8() + '\n') +
                      (keptProgram.isEmpty() ? QByteArray()
                                             : kKeptProgram + keptProgram.toUtf8() + '\n') +
                      changed);
    }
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

bool UpgradeRecord::SettingsChanged() const {
    for (const PutBack& p : putBack)
        if (p.target == QLatin1String("Velmora.mdb")) return true;
    return false;
}

bool ConfirmUpgradedProgramRuns(const QString& programFolder) {
    UpgradeRecord record = UpgradeRecord::Read(programFolder);
    if (record.state != UpgradeRecord::State::Trial) return false;
    record.state = UpgradeRecord::State::Proven;
    record.Write(programFolder);
    return true;
}

bool RunningOnTrial() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName() == TrialProgramName();
}

QString TrialProgramName() {
    return QStringLiteral("Velmora on trial");
}

bool NotePutBack(const QString& programFolder, const QString& target, const QString& kept) {
    UpgradeRecord record = UpgradeRecord::Read(programFolder);
    if (record.state != UpgradeRecord::State::Unfinished) return false;
    record.replacing = true;
    const UpgradeRecord::PutBack entry{target, kept};
    for (const UpgradeRecord::PutBack& p : record.putBack)
        if (p == entry) return true;
    record.putBack.append(entry);
    return record.Write(programFolder);
}

bool ForgetPutBack(const QString& programFolder, const QString& target, const QString& kept) {
    UpgradeRecord record = UpgradeRecord::Read(programFolder);
    if (record.state != UpgradeRecord::State::Unfinished) return false;
    const UpgradeRecord::PutBack entry{target, kept};
    if (!record.putBack.removeOne(entry)) return true;
    return record.Write(programFolder);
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
