#pragma once

#include <QDateTime>
#include <QString>

namespace velmora {

// What the proposed name of a snapshot is made of.
struct SnapshotNameParts {
    // A streamed file is named by its own file name, a dictation by its
    // author.
    bool reviewOnly = false;
    QString currentFilePath;
    QString authorName;
    QDateTime now;
    // The Current time label, "hh:mm:ss".
    QString positionLabel;
};

// SnapshotFileName without folder, for example
// "John-Smith Date 05 04 2010 Time 09 03 07 File Position 00 01 23.bmp".
QString SnapshotFileName(const SnapshotNameParts& parts);

// The name part with the first ten "." and the first ten ":", and every
// separator and every other character a file name cannot hold, written as
// "-".
QString SnapshotNamePart(const QString& text);

// The next extra height of the mini-player in the status-bar adjustment:
// up from 300 to 600 in steps of 25, down again through the values one
// below; anything else starts again at 500.
int NextTitleBarHeight(int current);

} // namespace velmora
