#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// The two files between Velmora and Treadwire, both in the program folder
// and each written whole: Treadwire publishes the pedal bits in the state
// file; Velmora asks it to end through the shutdown file.
QString PedalStateFilePath(const QString& programFolder);
QString PedalShutdownFilePath(const QString& programFolder);

// The state record: the low four bits as one upper-case hex digit, quoted,
// with CR LF ("3" gives the 5 bytes "3" in quotes and CR LF).
QByteArray PedalStateRecord(int bits);
// The shutdown record: "Shutdown" in quotes and CR LF.
QByteArray PedalShutdownRecord();

// The first comma-separated field of the first line, its quotes removed; an
// unquoted field loses its surrounding blanks.
QString FirstRecordField(const QByteArray& content);
// True when the first field is exactly "Shutdown".
bool IsShutdownRequest(const QByteArray& content);

// Replaces the state file with the record of the bits; false on failure.
bool WritePedalState(const QString& programFolder, int bits);
// The first field of the state file; empty when it is missing, empty or
// cannot be read.
QString ReadPedalStateValue(const QString& programFolder);

} // namespace velmora
