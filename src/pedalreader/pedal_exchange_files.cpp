/*
 * Builds and parses the one-line records that carry the pedal bits and the shutdown request
 * between two programs. Both file paths hang on the program folder, so the two sides must use the
 * same one. Reading goes through FirstRecordField for either file, which accepts quoted and bare
 * text.
 */
#include "pedalreader/pedal_exchange_files.h"

#include <QFile>

#include "platform/core/file_ops.h"

namespace velmora {

QString PedalStateFilePath(const QString& programFolder) {
    return programFolder + QStringLiteral("/Treadwiredata.txt");
}

QString PedalShutdownFilePath(const QString& programFolder) {
    return programFolder + QStringLiteral("/ShutdownTreadwire.txt");
}

QByteArray PedalStateRecord(int bits) {
    static const char kDigits[] = "0123456789ABCDEF";
    // The mask keeps the index inside the table for any int: 0x1A leaves 10, written as "A".
    return QByteArray("\"") + kDigits[bits & 0x0F] + "\"\r\n";
}

QByteArray PedalShutdownRecord() {
    return QByteArrayLiteral("\"Shutdown\"\r\n");
}

QString FirstRecordField(const QByteArray& content) {
    // Content without a line end counts as one whole line.
    qsizetype end = content.size();
    for (qsizetype i = 0; i < content.size(); ++i)
        if (content[i] == '\r' || content[i] == '\n') {
            end = i;
            break;
        }
    const QByteArray line = content.left(end);
    qsizetype start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    if (start < line.size() && line[start] == '"') {
        const qsizetype close = line.indexOf('"', start + 1);
        // A missing closing quote takes the rest of the line. Commas and blanks inside the quotes
        // stay part of the field.
        const qsizetype stop = close < 0 ? line.size() : close;
        return QString::fromLatin1(line.mid(start + 1, stop - start - 1));
    }
    // A bare field ends at the comma or the line's end: "3 , x" gives "3".
    const qsizetype comma = line.indexOf(',', start);
    return QString::fromLatin1(line.mid(start, (comma < 0 ? line.size() : comma) - start))
        .trimmed();
}

bool IsShutdownRequest(const QByteArray& content) {
    return FirstRecordField(content) == QLatin1String("Shutdown");
}

bool WritePedalState(const QString& programFolder, int bits) {
    // Rewritten at every report: a sync per press would slow the pedal down
    // and buys nothing, since the next start writes "0" anyway.
    return FileOps::WriteFileAtomic(PedalStateFilePath(programFolder), PedalStateRecord(bits),
                                    FileOps::Sync::Transient);
}

QString ReadPedalStateValue(const QString& programFolder) {
    QFile file(PedalStateFilePath(programFolder));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The record is one short line; more is never needed.
    return FirstRecordField(file.read(256));
}

} // namespace velmora
