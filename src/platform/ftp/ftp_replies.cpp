#include "platform/ftp/ftp_replies.h"

#include <QList>

namespace velmora::ftp_replies {

// The final line of the reply to the last `verb` command of the dialogue,
// line end and trailing blanks cut ("213 1000"); empty when none came.
QByteArray ReplyTo(const QByteArray& dialogue, QByteArrayView verb) {
    QByteArray reply;
    bool asked = false;
    for (QByteArrayView line : QByteArray(dialogue).split('\n')) {
        if (line.startsWith("> ")) {
            QByteArrayView command = line.sliced(2);
            // A command without an argument ("PWD") ends at its line end.
            if (command.endsWith('\r')) command.chop(1);
            asked = command.startsWith(verb) &&
                    (command.size() == verb.size() || command.at(verb.size()) == ' ');
            if (asked) reply.clear();
        } else if (asked && line.startsWith("< ")) {
            const QByteArrayView text = line.sliced(2).trimmed();
            // The last line of a reply: three digits and a blank (or nothing).
            if (text.size() >= 3 && std::all_of(text.begin(), text.begin() + 3, IsDigit) &&
                (text.size() == 3 || text.at(3) == ' ')) {
                reply = text.toByteArray();
                asked = false;
            }
        }
    }
    return reply;
}

namespace {

bool AllDigits(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsDigit);
}

} // namespace

// "213 <bytes>"; anything else is no size.
std::optional<qint64> SizeOfReply(QByteArrayView reply) {
    if (!reply.startsWith("213 ")) return std::nullopt;
    const QByteArrayView digits = reply.sliced(4).trimmed();
    if (!AllDigits(digits) || digits.size() > 18) return std::nullopt;
    return digits.toLongLong();
}

// "213 YYYYMMDDHHMMSS[.fff]"; anything else is no time.
QString TimeOfReply(QByteArrayView reply) {
    if (!reply.startsWith("213 ")) return QString();
    const QByteArrayView text = reply.sliced(4).trimmed();
    const qsizetype dot = text.indexOf('.');
    const QByteArrayView whole = dot < 0 ? text : text.first(dot);
    if (whole.size() != 14 || !AllDigits(whole)) return QString();
    if (dot >= 0 && !AllDigits(text.sliced(dot + 1))) return QString();
    return QString::fromLatin1(text);
}

QByteArray PathOfReply(QByteArrayView reply) {
    if (!reply.startsWith("257 ")) return QByteArray();
    const qsizetype open = reply.indexOf('"');
    if (open < 0) return QByteArray();
    QByteArray path;
    for (qsizetype i = open + 1; i < reply.size(); ++i) {
        if (reply.at(i) != '"') {
            path += reply.at(i);
            continue;
        }
        if (i + 1 < reply.size() && reply.at(i + 1) == '"') {
            path += '"';
            ++i;
            continue;
        }
        return path;
    }
    // No closing quote: not a path.
    return QByteArray();
}

namespace {

// The blank-separated fields of a line; `rest` gets what follows the first
// `count` fields and the one blank after them (a name may begin with blanks).
QList<QByteArrayView> Fields(QByteArrayView line, int count, QByteArrayView& rest) {
    QList<QByteArrayView> fields;
    qsizetype i = 0;
    while (fields.size() < count) {
        while (i < line.size() && line.at(i) == ' ')
            ++i;
        if (i == line.size()) break;
        const qsizetype start = i;
        while (i < line.size() && line.at(i) != ' ')
            ++i;
        fields << line.sliced(start, i - start);
    }
    rest = i < line.size() ? line.sliced(i + 1) : QByteArrayView();
    return fields;
}

std::optional<qint64> Number(QByteArrayView digits) {
    if (!AllDigits(digits) || digits.size() > 18) return std::nullopt;
    return digits.toLongLong();
}

QByteArrayView WithoutLineEnd(QByteArrayView line) {
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    return line;
}

} // namespace

std::optional<ListedEntry> MlsxEntry(QByteArrayView line) {
    line = WithoutLineEnd(line);
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0 || blank + 1 >= line.size()) return std::nullopt;
    ListedEntry entry;
    entry.name = line.sliced(blank + 1).toByteArray();
    bool typed = false;
    for (const QByteArray& fact : line.first(blank).toByteArray().split(';')) {
        const qsizetype eq = fact.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray key = fact.first(eq).toLower();
        const QByteArray value = fact.sliced(eq + 1);
        if (key == "type") {
            typed = true;
            entry.file = value.toLower() == "file";
        } else if (key == "size") {
            entry.size = Number(value);
        } else if (key == "modify" && !value.isEmpty()) {
            entry.time = QStringLiteral("modify=") + QString::fromLatin1(value);
        }
    }
    // A server that names no type lists files and folders alike.
    if (!typed) entry.file = true;
    return entry;
}

std::optional<ListedEntry> ListLineEntry(QByteArrayView line) {
    line = WithoutLineEnd(line);
    QByteArrayView rest;
    QList<QByteArrayView> f = Fields(line, 8, rest);
    ListedEntry entry;
    // "-rw-r--r-- 1 owner group 1000 Dec 15 06:01 a.wav"
    if (f.size() == 8 && f[0].size() == 10 && !rest.isEmpty()) {
        entry.file = f[0].startsWith('-');
        entry.size = Number(f[4]);
        entry.time = QStringLiteral("list=%1 %2 %3")
                         .arg(QLatin1String(f[5]), QLatin1String(f[6]), QLatin1String(f[7]));
        entry.name = rest.toByteArray();
        // A link shows its target after the name: the name is the text
        // before it, whatever follows.
        if (f[0].startsWith('l')) {
            entry.linkText = entry.name;
            const qsizetype arrow = entry.name.indexOf(" -> ");
            if (arrow > 0) entry.name.truncate(arrow);
        }
        return entry;
    }
    // "12-15-26  06:01AM  1000 a.wav", "12-15-26  06:01AM  <DIR> sub"
    f = Fields(line, 3, rest);
    if (f.size() == 3 && f[0].size() >= 8 && f[0].at(2) == '-' && f[0].at(5) == '-' &&
        AllDigits(f[0].first(2)) && !rest.isEmpty()) {
        entry.file = f[2] != "<DIR>";
        if (entry.file) entry.size = Number(f[2]);
        entry.time = QStringLiteral("list=%1 %2").arg(QLatin1String(f[0]), QLatin1String(f[1]));
        // The columns are padded (a folder's most of all): the name follows
        // the blanks.
        while (rest.startsWith(' '))
            rest = rest.sliced(1);
        if (rest.isEmpty()) return std::nullopt;
        entry.name = rest.toByteArray();
        return entry;
    }
    return std::nullopt;
}

QList<QByteArray> LinkNames(const ListedEntry& entry) {
    QList<QByteArray> names;
    for (qsizetype at = entry.linkText.indexOf(" -> "); at > 0;
         at = entry.linkText.indexOf(" -> ", at + 1))
        names << entry.linkText.first(at);
    return names;
}

std::optional<ListedEntry> OneListedFile(const QByteArray& body) {
    std::optional<ListedEntry> found;
    int files = 0;
    for (const QByteArray& line : body.split('\n')) {
        const std::optional<ListedEntry> entry = ListLineEntry(line);
        if (!entry || !entry->file) continue;
        ++files;
        found = entry;
    }
    return files == 1 ? found : std::nullopt;
}

std::optional<ListedEntry> MlstEntry(const QByteArray& dialogue) {
    bool asked = false;
    for (QByteArrayView line : QByteArray(dialogue).split('\n')) {
        if (line.startsWith("> ")) {
            asked = line.sliced(2).startsWith("MLST ");
            continue;
        }
        // The facts line of the reply begins with a blank.
        if (asked && line.startsWith("<  ")) return MlsxEntry(line.sliced(3));
    }
    return std::nullopt;
}

// The size of a regular file from its LIST line: the Unix form
// ("-rw-r--r-- 1 owner group 1000 Dec 15 06:01 a.wav") or the DOS form
// ("12-15-26  06:01AM  1000 a.wav"). Only one such line counts.
std::optional<qint64> SizeOfListLine(const QByteArray& body) {
    const std::optional<ListedEntry> entry = OneListedFile(body);
    return entry ? entry->size : std::nullopt;
}

} // namespace velmora::ftp_replies
