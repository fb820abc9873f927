#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace velmora::test {

// The items of one record line (quotes, commas and CR LF taken off); empty
// when the bytes are not one line of quoted items. An item may hold a quote,
// but not the separator "," between quotes.
inline QByteArrayList RecordItems(const QByteArray& line) {
    if (line.size() < 4 || !line.startsWith('"') || !line.endsWith("\"\r\n")) return {};
    const QByteArray inner = line.mid(1, line.size() - 4);
    if (inner.contains('\r') || inner.contains('\n')) return {};
    QByteArrayList items;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = inner.indexOf("\",\"", start);
        items.append(inner.mid(start, end < 0 ? -1 : end - start));
        if (end < 0) break;
        start = end + 3;
    }
    return items;
}

// The lines of a file, each with its CR LF.
inline QByteArrayList RecordLines(const QByteArray& content) {
    QByteArrayList lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype end = content.indexOf("\r\n", start);
        if (end < 0) {
            lines.append(content.mid(start)); // a torn last line
            break;
        }
        lines.append(content.mid(start, end + 2 - start));
        start = end + 2;
    }
    return lines;
}

// The names of every file and folder under a folder, relative to it.
inline QStringList TreeOf(const QString& root) {
    QStringList names;
    QDir dir(root);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        names.append(name);
        if (QFileInfo(dir.filePath(name)).isDir()) {
            for (const QString& inner : TreeOf(dir.filePath(name)))
                names.append(name + QLatin1Char('/') + inner);
        }
    }
    return names;
}

} // namespace velmora::test
