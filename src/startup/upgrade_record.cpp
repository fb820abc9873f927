/*
 * Keeps the progress of an upgrade in a small text file in the program folder, so that one process
 * can go on where another stopped. The first line gives the state and the lines below it hold keys
 * with their values; Read and Write have to agree on every key and its encoding. A change is made
 * by reading the record, altering it and writing it whole, which keeps the lines the caller does
 * not touch. NoteTrial does this under UpgradeRecordLock, whose lock follows the file through its
 * replacements. DeliveryFingerprint gives the value by which a delivery left behind is known
 * again.
 */
#include "startup/upgrade_record.h"

#include "platform/core/file_ops.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>
#include <utility>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Keys ending in a space or tab carry a value and are matched as prefixes; the bare words must
// fill the whole trimmed line. That keeps "settings" apart from "settings-back" and "set-aside "
// apart from "set-aside-in ". "left" is the exception: its space is added where it is used.
const QByteArray kUnfinished = "unfinished";
const QByteArray kLeftBehind = "left";
const QByteArray kHandOvers = "handovers ";
const QByteArray kReplacing = "replacing";
const QByteArray kSettings = "settings";
const QByteArray kBlocked = "blocked ";
const QByteArray kTrial = "trial";
const QByteArray kKeptProgram = "kept-program ";
const QByteArray kShown = "shown";
const QByteArray kProven = "proven";
const QByteArray kExited = "exited";
const QByteArray kUndoing = "undoing";
const QByteArray kPutBack = "put-back\t";
const QByteArray kCopiedSettings = "copied-settings";
const QByteArray kTrialMark = "trial-mark ";
const QByteArray kSetAside = "set-aside ";
const QByteArray kSetAsideIn = "set-aside-in ";
const QByteArray kTrialSession = "trial-session ";
const QByteArray kBootstraps = "bootstraps";
const QByteArray kSettingsBack = "settings-back\t";

// The record's first line for each state that keeps the lines below it.
const QList<std::pair<UpgradeRecord::State, QByteArray>> kHeads = {
    {UpgradeRecord::State::Unfinished, kUnfinished}, {UpgradeRecord::State::Trial, kTrial},
    {UpgradeRecord::State::Shown, kShown},           {UpgradeRecord::State::Proven, kProven},
    {UpgradeRecord::State::Exited, kExited},         {UpgradeRecord::State::Undoing, kUndoing}};

// A path inside the program folder from a line of the record; never one
// that leaves it.
QString InsidePath(const QString& path) {
    // The check is on the text alone: "Temp/a.mdb" passes, while "/a.mdb", "Temp/../a.mdb" and
    // "Temp//a.mdb" all come back empty. Callers take the empty text as a refusal.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return QString();
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return QString();
    return path;
}

// A name of the Temp folder from a line of the record; never a path.
QString KeptName(const QByteArray& line, const QByteArray& key) {
    // A refused name comes back empty, which in keptProgram reads like a program not replaced yet.
    const QString name = QString::fromUtf8(line.mid(key.size())).trimmed();
    return name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) ? QString() : name;
}

// Looks at a link itself and not at its target, so a dangling link still counts as an entry.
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
    const auto head = std::find_if(kHeads.cbegin(), kHeads.cend(),
                                   [&](const auto& h) { return h.second == first; });
    if (head != kHeads.cend()) {
        record.state = head->first;
        // The first line goes through the loop too, which does no harm because no state word
        // matches a key. Unknown keys are passed over; when a key with a single value is repeated,
        // the last one counts, while put-back and set-aside lines add up.
        for (const QByteArray& line : lines) {
            if (line.startsWith(kPutBack)) {
                const QList<QByteArray> parts = line.mid(kPutBack.size()).split('\t');
                // Neither path is trimmed, so spaces at the ends of file names survive. The entry
                // is dropped when its target is refused, or when a copy is named and its path is
                // refused; an empty copy is valid and means that nothing was there before.
                const QString target = InsidePath(QString::fromUtf8(parts.value(0)));
                const QString kept = QString::fromUtf8(parts.value(1));
                if (!target.isEmpty() && (kept.isEmpty() || !InsidePath(kept).isEmpty()))
                    record.putBack.append({target, kept});
            }
            if (line.trimmed() == kCopiedSettings) record.copiedSettings = true;
            if (line.startsWith(kKeptProgram)) record.keptProgram = KeptName(line, kKeptProgram);
            // A count that cannot be read becomes 0, so the hand-overs are counted afresh.
            if (line.startsWith(kHandOvers)) record.handOvers = line.mid(kHandOvers.size()).toInt();
            if (line.trimmed() == kReplacing) record.replacing = true;
            if (line.trimmed() == kSettings) record.settingsPending = true;
            if (line.startsWith(kBlocked))
                record.blocked = QString::fromUtf8(line.mid(kBlocked.size())).trimmed();
            if (line.startsWith(kTrialMark))
                record.trialMark = QString::fromLatin1(line.mid(kTrialMark.size())).trimmed();
            if (line.startsWith(kTrialSession)) {
                bool number = false;
                const qint64 session = line.mid(kTrialSession.size()).trimmed().toLongLong(&number);
                // A number that cannot be read leaves -1, "not noted"; taking the 0 of the failed
                // conversion would pass for a session with a meaning of its own.
                if (number) record.trialSession = session;
            }
            if (line.trimmed() == kBootstraps) record.installedBootstraps = true;
            if (line.startsWith(kSettingsBack)) {
                // The fields stand in a fixed order and missing ones read as empty, 0 or false.
                // "2049:77", "3", "0", "Temp%2Fa.mdb" and an empty last field give file 2049:77,
                // three changes carried, notCompared false, aside "Temp/a.mdb" and no list.
                const QList<QByteArray> parts = line.mid(kSettingsBack.size()).split('\t');
                SettingsBack& back = record.settingsBack;
                back.file = QString::fromLatin1(parts.value(0)).trimmed();
                back.carried = parts.value(1).toInt();
                back.notCompared = parts.value(2).trimmed() == "1";
                back.aside = InsidePath(QUrl::fromPercentEncoding(parts.value(3).trimmed()));
                back.notCarried = InsidePath(QUrl::fromPercentEncoding(parts.value(4).trimmed()));
            }
            if (line.startsWith(kSetAside))
                record.setAside << QUrl::fromPercentEncoding(line.mid(kSetAside.size()).trimmed());
            if (line.startsWith(kSetAsideIn))
                record.setAsideIn =
                    InsidePath(QUrl::fromPercentEncoding(line.mid(kSetAsideIn.size()).trimmed()));
        }
    } else if (first.startsWith(kLeftBehind + ' ')) {
        // The fingerprint starts after the word and its space: "left 3fa9" gives "3fa9".
        record.state = State::LeftBehind;
        record.fingerprint = first.mid(kLeftBehind.size() + 1);
    } else if (!first.isEmpty() && !first.contains(' ')) {
        // Written by earlier versions: the fingerprint of the last hand-over.
        record.state = State::LeftBehind;
        record.fingerprint = first;
    }
    // An empty first line, or one with a space that fits no known form, has matched no branch and
    // leaves the state at None.
    return record;
}

bool UpgradeRecord::Write(const QString& programFolder) const {
    const QString path = PathIn(programFolder);
    // Done or undone: the copy of the settings as the upgrade put them in
    // place is needed no more.
    if (state == State::None || state == State::LeftBehind)
        QFile::remove(programFolder + QLatin1Char('/') + PlacedSettingsName());
    switch (state) {
    case State::None:
        // With no file there is nothing to do and that counts as success, so None may be written
        // repeatedly.
        return !QFile::exists(path) || FileOps::Remove(path);
    case State::Unfinished:
    case State::Trial:
    case State::Shown:
    case State::Proven:
    case State::Exited:
    case State::Undoing: {
        // The reason is free text: a line break in it would start a new line that Read could take
        // for a key, so it becomes a space.
        QString reason = blocked;
        reason.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        // Collects the lines that may repeat or be absent; the put-back entries keep their order,
        // which an undo depends on.
        QByteArray changed;
        for (const PutBack& p : putBack)
            changed += kPutBack + p.target.toUtf8() + '\t' + p.kept.toUtf8() + '\n';
        // Delivered names may hold any character: kept one to a line.
        if (!setAsideIn.isEmpty())
            changed += kSetAsideIn + QUrl::toPercentEncoding(setAsideIn) + '\n';
        for (const QString& name : setAside)
            changed += kSetAside + QUrl::toPercentEncoding(name) + '\n';
        if (!trialMark.isEmpty()) changed += kTrialMark + trialMark.toLatin1() + '\n';
        // Session 0 is a valid value and has to be written; only a negative one is left out.
        if (trialSession >= 0) changed += kTrialSession + QByteArray::number(trialSession) + '\n';
        if (installedBootstraps) changed += kBootstraps + '\n';
        if (!settingsBack.file.isEmpty())
            changed += kSettingsBack + settingsBack.file.toLatin1() + '\t' +
                       QByteArray::number(settingsBack.carried) + '\t' +
                       (settingsBack.notCompared ? "1" : "0") + '\t' +
                       QUrl::toPercentEncoding(settingsBack.aside) + '\t' +
                       QUrl::toPercentEncoding(settingsBack.notCarried) + '\n';
        // The cases above are the states listed in kHeads. A state added to one must be added to
        // the other, or the first line would be empty and the record would read back as None.
        QByteArray head;
        for (const auto& [s, text] : kHeads)
            if (s == state) head = text;
        // Flags are written as a line or left out, and a missing line reads as false. The whole
        // file is replaced, so a caller that did not start from Read would lose what others noted.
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
        // Only the fingerprint goes on; put-back entries, marks and flags of the finished run end
        // here.
        return FileOps::WriteFileAtomic(path, kLeftBehind + ' ' + fingerprint + '\n');
    }
    return false;
}

UpgradeRecord UpgradeRecord::AfterRun(const QString& programFolder) {
    UpgradeRecord record;
    const QString upgradeFolder = programFolder + QStringLiteral("/Upgrade");
    struct stat st;
    // With no entry of that name the state stays None, so writing the result removes the record.
    if (!LStat(upgradeFolder, &st)) return record;
    record.state = State::LeftBehind;
    record.fingerprint = DeliveryFingerprint(upgradeFolder);
    return record;
}

bool UpgradeRecord::SettingsChanged() const {
    // Compared with the exact relative path, so a copy of the settings in a subfolder does not
    // count.
    for (const PutBack& p : putBack)
        if (p.target == QLatin1String("Velmora.mdb")) return true;
    return false;
}

bool UpgradeRecord::InstalledFiles() const {
    // Delivered bootstraps are known by this flag, so it answers even with an empty put-back list.
    // Without it, a list of only "Velmora.mdb" gives false, and adding "Intro.wav" gives true.
    if (installedBootstraps) return true;
    for (const PutBack& p : putBack)
        if (p.target != QLatin1String("Velmora.mdb")) return true;
    return false;
}

// Waits until the lock is free. No result is reported: without a record, or where no lock can be
// had, fd_ stays -1 and the caller goes on.
UpgradeRecordLock::UpgradeRecordLock(const QString& programFolder) {
    const QByteArray path = QFile::encodeName(UpgradeRecord::PathIn(programFolder));
    // The record is replaced whole by a rename: the lock counts only on the
    // file that still bears the name once it is taken.
    for (int tries = 0; tries < 1000; ++tries) {
        // Close-on-exec keeps a program started while the lock is held from inheriting the
        // descriptor, which would hold the lock on after this object is gone.
        int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        // flock needs no write access, so a descriptor opened for reading serves as well.
        if (fd < 0 && errno == EACCES) fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        int locked;
        do {
            // A signal can interrupt the wait; that is no refusal, so it is taken up again.
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            // A file system without locks: as before, unguarded.
            ::close(fd);
            return;
        }
        // Say this process waits on inode 10 while the holder renames inode 11 over it. The lock
        // then won on 10 keeps nobody out, as newcomers open 11; the numbers differ, so it is
        // dropped and the next round tries 11. If the record was removed instead, the next open
        // fails and ends the wait.
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

UpgradeRecordLock::~UpgradeRecordLock() {
    // Closing the descriptor gives up the lock; no separate unlock is needed.
    if (fd_ >= 0) ::close(fd_);
}

bool NoteTrial(const QString& programFolder, const QString& mark, TrialNote note) {
    // A record without a trial has an empty mark too, so an empty one would match it.
    if (mark.isEmpty()) return false;
    // Taken before the read and held past the write: a verdict written between the two would
    // otherwise be overwritten with the older state.
    const UpgradeRecordLock lock(programFolder);
    UpgradeRecord record = UpgradeRecord::Read(programFolder);
    if (mark.isEmpty() || record.trialMark != mark) return false;
    using State = UpgradeRecord::State;
    // Each note is accepted only from the states before it: Trial to Shown, Shown to Proven, and
    // Shown or Proven to Exited. A late WindowStays after the user's exit therefore returns false
    // and leaves Exited standing.
    const State from = record.state;
    switch (note) {
    case TrialNote::WindowShown:
        if (from != State::Trial) return false;
        record.state = State::Shown;
        break;
    case TrialNote::WindowStays:
        if (from != State::Shown) return false;
        record.state = State::Proven;
        break;
    case TrialNote::UserExited:
        if (from != State::Shown && from != State::Proven) return false;
        record.state = State::Exited;
        break;
    }
    return record.Write(programFolder);
}

const char* TrialMarkVariable() {
    return "VELMORA_TRIAL";
}

QString TakeTrialMark() {
    const QString mark = qEnvironmentVariable(TrialMarkVariable());
    // Once removed, the mark cannot be fetched again: a second call returns an empty text, so the
    // caller has to keep the first result.
    qunsetenv(TrialMarkVariable());
    return mark;
}

bool RunningOnTrial(const QString& programFolder, const QString& mark) {
    if (mark.isEmpty()) return false;
    const UpgradeRecord record = UpgradeRecord::Read(programFolder);
    // Without a noted session the mark alone decides. With session 4100 noted, the same mark in a
    // process of session 4200 gives false.
    return record.OnTrial() && record.trialMark == mark &&
           (record.trialSession < 0 || record.trialSession == qint64(::getsid(0)));
}

QString TrialProgramName() {
    return QStringLiteral("Velmora on trial");
}

QString PlacedSettingsName() {
    return QStringLiteral(".Velmora.mdb.placed");
}

bool NotePutBack(const QString& programFolder, const QString& target, const QString& kept) {
    UpgradeRecord record = UpgradeRecord::Read(programFolder);
    if (record.state != UpgradeRecord::State::Unfinished) return false;
    // Set in the same write as the first entry, so HasChanges is true before any file has changed.
    record.replacing = true;
    const UpgradeRecord::PutBack entry{target, kept};
    // A repeated step finds its entry and succeeds without writing. The same target with another
    // copy is a different entry and is added.
    for (const UpgradeRecord::PutBack& p : record.putBack)
        if (p == entry) return true;
    record.putBack.append(entry);
    return record.Write(programFolder);
}

bool ForgetPutBack(const QString& programFolder, const QString& target, const QString& kept) {
    UpgradeRecord record = UpgradeRecord::Read(programFolder);
    if (record.state != UpgradeRecord::State::Unfinished) return false;
    const UpgradeRecord::PutBack entry{target, kept};
    // An entry that is not there counts as success, so the call may be repeated. `replacing` stays
    // set even when the last entry goes.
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
    // Hidden and System bring in dot files and dangling links. Links to folders are listed but not
    // entered, as following them is not asked for.
    QDirIterator it(upgradeFolder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        // An entry that vanished since it was listed is left out rather than failing the digest.
        if (!LStat(path, &st)) continue;
        // Contents are not read: a changed name, mode, size or time gives another digest, down to
        // the nanosecond.
        lines.append(QStringLiteral("%1|%2|%3|%4.%5")
                         .arg(QDir(upgradeFolder).relativeFilePath(path))
                         .arg(st.st_mode)
                         .arg(qint64(st.st_size))
                         .arg(qint64(st.st_mtim.tv_sec))
                         .arg(qint64(st.st_mtim.tv_nsec)));
    }
    // The iterator promises no order, so without sorting the same delivery could give different
    // digests.
    lines.sort();
    // Hex digits hold no space or line break, so the digest fits on the record's single line after
    // "left".
    return QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex();
}

} // namespace velmora
