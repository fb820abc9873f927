#include "platform/ftp/ftp_listed_names.h"

#include "platform/ftp/ftp_client.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

#include "platform/core/file_ops.h"
#include "platform/core/text_codec.h"

namespace velmora::ftp_names {

namespace {

// A readable form longer than this is cut, so that it and a numbered name
// beside it fit a local file name (255 bytes).
constexpr qsizetype kReadableNameBytes = 240;
// An extension longer than this is not kept when a name is cut.
constexpr qsizetype kKeptExtension = 16;

// The text of a listed name: its UTF-8 spelling when it is UTF-8
// (faithful), else its Windows-1252 reading, the five unassigned bytes shown
// as U+FFFD.
QString DecodedName(QByteArrayView raw, bool& faithful) {
    faithful = true;
    // Most names are plain ASCII: no decoder needed.
    if (std::all_of(raw.begin(), raw.end(), [](char b) { return uchar(b) < 0x80; }))
        return QString::fromLatin1(raw);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(raw);
    faithful = !utf8.hasError();
    if (faithful) return text;
    text = FromCp1252(raw.toByteArray());
    for (QChar& ch : text)
        if (ch.unicode() >= 0x80 && ch.unicode() <= 0x9f) ch = QChar(QChar::ReplacementCharacter);
    return text;
}

// A name too long for a local file keeps its start and its extension, the
// cut marked by "~".
QString CutName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension =
        dot > 0 && name.size() - dot <= kKeptExtension ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    const qsizetype room = kReadableNameBytes - (extension + u'~').toUtf8().size();
    while (!stem.isEmpty() && stem.toUtf8().size() > room) {
        // Cut a tenth at a time, then by characters, never inside a pair.
        qsizetype cut = qMax<qsizetype>(1, (stem.toUtf8().size() - room) / 4);
        cut = qMin(cut, stem.size());
        stem.chop(cut);
        if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    }
    return stem + u'~' + extension;
}

} // namespace

std::vector<ListedName> ReadableNames(const QByteArray& listing, int* refused) {
    if (refused) *refused = 0;
    std::vector<ListedName> names;
    std::vector<ListedName*> others;
    for (qsizetype start = 0; start < listing.size();) {
        qsizetype end = listing.indexOf('\n', start);
        if (end < 0) end = listing.size();
        QByteArrayView line(listing.constData() + start, end - start);
        start = end + 1;
        // Only a line end is taken off: a CR inside a name stays in it.
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        ListedName n{QByteArray(), QString(), false};
        n.readable = DecodedName(line, n.faithful);
        if (!IsPlainFtpName(n.readable)) {
            if (refused && line != "." && line != "..") ++*refused;
            continue;
        }
        if ((n.faithful ? line.size() : n.readable.toUtf8().size()) > 255) {
            n.readable = CutName(n.readable);
            n.faithful = false;
        }
        // Only a name shown otherwise than it is spelt needs its bytes kept.
        if (!n.faithful) n.raw = line.toByteArray();
        names.push_back(std::move(n));
    }
    for (ListedName& n : names)
        if (!n.faithful) others.push_back(&n);
    if (others.empty()) return names;
    QSet<QString> taken;
    taken.reserve(qsizetype(names.size()));
    for (const ListedName& n : names)
        if (n.faithful) taken.insert(n.readable);
    std::sort(others.begin(), others.end(),
              [](const ListedName* a, const ListedName* b) { return a->raw < b->raw; });
    for (ListedName* n : others) {
        QString readable = n->readable;
        for (int k = 1; taken.contains(readable); ++k)
            readable = FileOps::NumberedName(n->readable, k);
        n->readable = readable;
        taken.insert(readable);
    }
    return names;
}

} // namespace velmora::ftp_names
