#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::ftp_replies {

constexpr bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The final line of the reply to the last `verb` command of the dialogue,
// line end and trailing blanks cut ("213 1000"); empty when none came.
QByteArray ReplyTo(const QByteArray& dialogue, QByteArrayView verb);
// "213 <bytes>"; anything else is no size.
std::optional<qint64> SizeOfReply(QByteArrayView reply);
// "213 YYYYMMDDHHMMSS[.fff]"; anything else is no time.
QString TimeOfReply(QByteArrayView reply);
// The folder a "257" reply names between its quotes (a doubled quote in it
// stands for one: "257 "/a ""b"" c" is current"); empty for anything else.
QByteArray PathOfReply(QByteArrayView reply);
// One entry of a listing that gives a file's facts: an MLSD or MLST line
// ("type=file;size=1000;modify=20261215060102; a.wav") or a LIST line (the
// Unix or the DOS form).
struct ListedEntry {
    bool file = false; // a regular file: not a folder, a link or the like
    std::optional<qint64> size;
    // The time the line gives, marked by its kind, for comparing with a line
    // of the same kind: "modify=20261215060102" (MLSD, MLST) or
    // "list=Dec 15 06:01" (LIST, as the server writes it); empty: none.
    QString time;
    QByteArray name; // as listed (MLST: the path)
    // A link's LIST line: its name and target as shown ("name -> target");
    // `name` is the text before the first " -> ".
    QByteArray linkText;
};
// An MLSD or MLST line: facts, a blank, the name.
std::optional<ListedEntry> MlsxEntry(QByteArrayView line);
// A LIST line of the Unix or the DOS form; anything else is none. A link
// ("lrwxrwxrwx ... name -> target") is no file.
std::optional<ListedEntry> ListLineEntry(QByteArrayView line);
// The names a link's line may stand for: each text before a " -> " of it
// (a name may itself hold " -> "); empty for any other entry.
QList<QByteArray> LinkNames(const ListedEntry& entry);
// The entry of the one regular file a LIST body holds: none when it holds
// no such line or more than one.
std::optional<ListedEntry> OneListedFile(const QByteArray& body);
// The entry MLST answered in a dialogue (the facts line of its reply).
std::optional<ListedEntry> MlstEntry(const QByteArray& dialogue);
// The size of a regular file from its LIST line (Unix or DOS form); only one
// such line counts.
std::optional<qint64> SizeOfListLine(const QByteArray& body);

} // namespace velmora::ftp_replies
