#include "player/video_snapshot.h"

#include <algorithm>

namespace velmora {

QString SnapshotNamePart(const QString& text) {
    // "." and ":" go as the name was always made, the first ten of each (a
    // later one is a valid character of a name here). A separator would
    // make the name a path, and the others cannot stand in a name on a
    // Windows share: every one of those goes.
    static const QString kAlwaysRefused = QStringLiteral("\\/*?\"<>|");
    int dots = 0;
    int colons = 0;
    QString part = text;
    for (QChar& c : part) {
        if (c == u'.' && dots++ < 10) c = u'-';
        if (c == u':' && colons++ < 10) c = u'-';
        if (kAlwaysRefused.contains(c) || c.unicode() < 0x20) c = u'-';
    }
    return part;
}

QString SnapshotFileName(const SnapshotNameParts& p) {
    QString name = p.authorName;
    if (p.reviewOnly) {
        const int cut =
            std::max(p.currentFilePath.lastIndexOf(u'/'), p.currentFilePath.lastIndexOf(u'\\'));
        name = cut >= 0 ? p.currentFilePath.mid(cut + 1) : p.currentFilePath.left(20);
    }
    const QString& hms = p.positionLabel;
    return SnapshotNamePart(name) + QStringLiteral(" Date ") +
           p.now.toString(QStringLiteral("MM dd yyyy")) + QStringLiteral(" Time ") +
           p.now.toString(QStringLiteral("HH mm ss")) + QStringLiteral(" File Position ") +
           hms.mid(0, 2) + u' ' + hms.mid(3, 2) + u' ' + hms.mid(6, 2) + QStringLiteral(".bmp");
}

int NextTitleBarHeight(int v) {
    // Up: multiples of 25; down: one below a multiple of 25, so the value
    // alone tells the direction.
    if (v >= 300 && v <= 575 && v % 25 == 0) return v + 25;
    if (v == 600) return 574;
    if (v == 574) return 549;
    if (v == 549) return 499;
    if (v == 324) return 300;
    if (v >= 349 && v <= 499 && (v + 1) % 25 == 0) return v - 25;
    return 500;
}

} // namespace velmora
