#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora {

// The lines that the reporting and alert programs read: quoted items without
// escaping, each written as it is, double quotes included. Only CR and LF
// become a blank, since those programs read one record a line.
QString CleanRecordItem(const QString& item);

// The items cleaned, each in double quotes, joined by commas, in
// Windows-1252 and ended by CR LF.
QByteArray RecordLine(const QStringList& items);

// The last part of a path, after its last "/" or "\".
QString RecordBaseName(const QString& path);

// Appends the line to the file (created when missing, never its folder) in
// one write, so that lines of other workstations appending to the same file
// never interleave with it. False when the line was not written whole.
bool AppendRecordLine(const QString& path, const QByteArray& line);

} // namespace velmora
