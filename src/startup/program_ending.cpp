#include "startup/program_ending.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>

#include "startup/startup_steps.h"

namespace velmora {

namespace {

// The start time of a process on this computer (clock ticks since boot, the
// 22nd field of its stat), or an empty text where it has gone.
QByteArray StartTimeOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    // The name in brackets may hold blanks: the fields count from its end.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return {};
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 3 (the state) is the first after the name: 22 is index 19.
    return fields.size() > 19 ? fields[19] : QByteArray();
}

} // namespace

QString EndingNotePath(const QString& programFolder) {
    return programFolder + QStringLiteral("/Velmora.ending");
}

EndingNote::EndingNote(const QString& programFolder, const QStringList& waitingFor)
    : path_(EndingNotePath(programFolder)) {
    const qint64 pid = QCoreApplication::applicationPid();
    QByteArray text = QByteArray::number(pid) + ' ' + StartTimeOf(pid) + ' ' +
                      QSysInfo::machineHostName().toUtf8() + '\n';
    for (const QString& folder : waitingFor)
        text += folder.toUtf8() + '\n';
    QSaveFile file(path_);
    written_ = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

EndingNote::~EndingNote() {
    if (written_) QFile::remove(path_);
}

std::optional<QStringList> EndingRunWaitsFor(const QString& programFolder) {
    QFile note(EndingNotePath(programFolder));
    if (!note.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = note.readAll().split('\n');
    const QList<QByteArray> who = lines.value(0).split(' ');
    if (who.size() < 3) return std::nullopt;
    bool number = false;
    const qint64 pid = who[0].toLongLong(&number);
    if (!number || pid <= 0) return std::nullopt;
    if (QString::fromUtf8(who.mid(2).join(' ')) == QSysInfo::machineHostName()) {
        const QByteArray started = StartTimeOf(pid);
        if (started.isEmpty() || started != who[1]) return std::nullopt;
    } else if (!QFile::exists(InstanceLockPath(programFolder))) {
        // Another computer's run cannot be asked after here: its lock tells.
        return std::nullopt;
    }
    QStringList folders;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) folders << QString::fromUtf8(lines[i]);
    return folders;
}

} // namespace velmora
