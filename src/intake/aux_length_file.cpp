/*
 * Keeps the play length of a dictation in a small text file, so that it can be looked up by source
 * folder and dictation name. Reading, writing, renaming and deleting all build the path through
 * PathOf or its two parts, and so agree on the file. Format and Parse are counterparts, and the
 * class itself holds no state.
 */
#include "intake/aux_length_file.h"

#include "platform/core/file_ops.h"
#include "platform/core/number_text.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace velmora {

namespace {} // namespace

QString AuxLengthFile::FolderPath(const QString& sourceFolder) {
    return Paths::WithSlash(sourceFolder) + QStringLiteral("AuxFileData/");
}

// The last four characters go whatever they are: "memo.wav" and "memo.dss" both give "memo.aux"
// and so share one length file. A name of four characters or fewer gives ".aux".
QString AuxLengthFile::FileName(const QString& dictationName) {
    return dictationName.left(qMax(0, int(dictationName.size()) - 4)) + QStringLiteral(".aux");
}

QString AuxLengthFile::PathOf(const QString& sourceFolder, const QString& dictationName) {
    return FolderPath(sourceFolder) + FileName(dictationName);
}

QByteArray AuxLengthFile::Format(double lengthMs) {
    QByteArray text;
    // The bound keeps the cast within qint64. 83000.0 is written as "83000", while 83000.5 takes
    // the other branch, where "83000.500000" is trimmed to "83000.5".
    if (std::floor(lengthMs) == lengthMs && std::fabs(lengthMs) < 1e15) {
        text = QByteArray::number(qint64(lengthMs));
    } else {
        text = QByteArray::number(lengthMs, 'f', 6);
        // The point stops this loop, so zeros of the whole part are never cut.
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.')) text.chop(1);
    }
    return text + "\r\n";
}

double AuxLengthFile::Parse(const QByteArray& content) {
    int end = int(content.size());
    // The earliest of the three stops wins: "83000,5" is cut to "83000". Without a stop the whole
    // content is read.
    for (char stop : {',', '\r', '\n'}) {
        const int at = int(content.indexOf(stop));
        if (at >= 0 && at < end) end = at;
    }
    const double value = LeadingNumber(QString::fromLatin1(content.left(end)));
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

double AuxLengthFile::Read(const QString& sourceFolder, const QString& dictationName) {
    bool ok = false;
    const QByteArray content = FileOps::ReadFile(PathOf(sourceFolder, dictationName), &ok);
    return ok ? Parse(content) : 0.0;
}

bool AuxLengthFile::Write(const QString& sourceFolder, const QString& dictationName,
                          double lengthMs) {
    const QString folder = FolderPath(sourceFolder);
    const QString path = folder + FileName(dictationName);
    const QByteArray text = Format(lengthMs);
    // Most length files are new: written in place. One already there is
    // replaced whole, so that a reader never sees it part-written.
    FileOps::NewFile made = FileOps::WriteNewFile(path, text);
    // The folder is made only once a write has found it missing, which spares the usual write a
    // check. The second attempt may meet a file made meanwhile; the replacement below handles
    // that.
    if (made == FileOps::NewFile::NoFolder) {
        if (!QDir().mkpath(folder)) return false;
        made = FileOps::WriteNewFile(path, text);
    }
    if (made == FileOps::NewFile::Written) return true;
    if (made != FileOps::NewFile::Exists) return false;
    return FileOps::WriteFileAtomic(path, text, FileOps::Sync::Transient);
}

bool AuxLengthFile::Rename(const QString& sourceFolder, const QString& oldDictationName,
                           const QString& newDictationName) {
    const QString from = PathOf(sourceFolder, oldDictationName);
    const QString to = PathOf(sourceFolder, newDictationName);
    // Names that differ only in their last four characters share a length file, so there is
    // nothing to move.
    if (from == to) return true;
    return FileOps::MoveNoReplace(from, to) == MoveResult::Ok;
}

bool AuxLengthFile::Delete(const QString& sourceFolder, const QString& dictationName) {
    // Also false when there was no length file to delete.
    return QFile::remove(PathOf(sourceFolder, dictationName));
}

} // namespace velmora
