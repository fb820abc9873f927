#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// The cached play length of one dictation: "<name less its last four
// characters>.aux" in the source's AuxFileData folder, one line holding the
// length in milliseconds. It stays in AuxFileData when its dictation moves
// into or out of Completed.
class AuxLengthFile {
  public:
    // <source folder>AuxFileData/ (the source folder ends with "/").
    static QString FolderPath(const QString& sourceFolder);
    static QString FileName(const QString& dictationName);
    static QString PathOf(const QString& sourceFolder, const QString& dictationName);

    // "83000\r\n"; a fractional part after ".", no exponent.
    static QByteArray Format(double lengthMs);
    // The leading number of the first item (up to a comma or the line end);
    // 0 when there is none or it is not above 0 (length unknown).
    static double Parse(const QByteArray& content);

    // The stored length, 0 when unknown (missing, unreadable, not above 0).
    static double Read(const QString& sourceFolder, const QString& dictationName);
    // Writes the file in one atomic step, creating AuxFileData when missing.
    static bool Write(const QString& sourceFolder, const QString& dictationName, double lengthMs);
    // Follows a rename of its dictation; never replaces another length file.
    static bool Rename(const QString& sourceFolder, const QString& oldDictationName,
                       const QString& newDictationName);
    static bool Delete(const QString& sourceFolder, const QString& dictationName);
};

} // namespace velmora
