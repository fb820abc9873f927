// The listing of the server folder and the looks at one of its files.
#include <QStringList>
#include <QUrl>

#include <utility>

#include "platform/ftp/ftp_channel.h"
#include "platform/ftp/ftp_listed_names.h"
#include "platform/ftp/ftp_replies.h"

namespace velmora {

namespace ftp_detail {

QByteArray ServerName(const FtpClient::Channel& c, const QString& name) {
    const auto listed = c.listedNames.constFind(name);
    return listed != c.listedNames.cend() ? *listed : name.toUtf8();
}

QString EscapedName(const QByteArray& raw) {
    return QString::fromLatin1(raw.toPercentEncoding());
}

QString ServerPath(const QString& folder) {
    QString path = QStringLiteral("/");
    QString rest = folder;
    if (rest.startsWith(u'/')) {
        path += QStringLiteral("%2F");
        rest = rest.mid(1);
    }
    for (const QString& part : rest.split(u'/', Qt::SkipEmptyParts))
        path += QString::fromLatin1(QUrl::toPercentEncoding(part)) + u'/';
    return path;
}

} // namespace ftp_detail

using namespace ftp_detail;

namespace {

using ftp_names::IsRefusedInName;
using ftp_names::ListedName;
using ftp_names::ReadableNames;
using ftp_replies::ReplyTo;
using ftp_replies::SizeOfListLine;
using ftp_replies::SizeOfReply;
using ftp_replies::TimeOfReply;

// A listing of short ASCII names, the usual kind, is its own readable form:
// its plain names, each ended by CR LF. It is made from the lines that have
// arrived (`last`: the rest too) while the transfer runs, so that no pass over
// a long listing holds the interface once it is in. A name that is not ASCII
// or is too long for a local file leaves the listing to ReadableNames.
void TakeAsciiLines(FtpClient::Channel& c, bool last) {
    const QByteArray& listing = c.listing;
    while (c.ascii && c.asciiRead < listing.size()) {
        qsizetype end = listing.indexOf('\n', c.asciiRead);
        if (end < 0) {
            if (!last) return;
            end = listing.size();
        }
        QByteArrayView line(listing.constData() + c.asciiRead, end - c.asciiRead);
        c.asciiRead = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        bool plain = line.size() <= 255;
        for (const char b : line) {
            const uchar u = uchar(b);
            if (u >= 0x80)
                plain = c.ascii = false;
            else if (IsRefusedInName(u))
                plain = false;
        }
        if (!c.ascii || line.size() > 255) {
            c.ascii = false;
            c.asciiListing = QString();
            return;
        }
        if (!plain || line == "." || line == "..") continue;
        c.asciiListing += QLatin1String(line.constData(), line.size());
        c.asciiListing += QLatin1String("\r\n");
    }
}

// A listing is kept as it came off the wire: libcurl reads listings in
// ASCII mode and turns every CR into a line end before the write callback,
// which would split a name holding a CR into two names.
int KeepListing(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* c = static_cast<FtpClient::Channel*>(user);
    NoteReply(*c, type, data, size);
    if (type == CURLINFO_DATA_IN) {
        c->listing.append(data, qsizetype(size));
        TakeAsciiLines(*c, false);
    }
    return 0;
}

size_t KeepBody(char* data, size_t size, size_t count, void* user) {
    auto* c = static_cast<FtpClient::Channel*>(user);
    // One file's line: anything longer is not one.
    if (c->listing.size() > 64 * 1024) return 0;
    c->listing.append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

int FtpClient::fceGetList(int channel, int kind, QString& buffer) {
    const CallScope scope(*this);
    int error = FCE_OK;
    Channel* c = ReadyChannel(channel, error);
    if (!c) return error;
    if (kind == 1) return AgainIfClosed([&] { return ListOnce(*c, buffer); });
    if (kind == 2) {
        // The name ends at its zero character; blanks before it are part of it.
        const QString name = buffer.section(QChar(0), 0, 0);
        if (!IsPlainFtpName(name)) return FCE_ERR_BAD_NAME;
        return AgainIfClosed([&] { return SizeEntryOnce(*c, name, buffer); });
    }
    return FCE_ERR_PARAM;
}

int FtpClient::ListOnce(Channel& c, QString& buffer) {
    StartRequest(c, c.serverPath);
    curl_easy_setopt(c.easy, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c.easy, CURLOPT_DEBUGFUNCTION, KeepListing);
    // A long listing arrives in one read of libcurl's, and is taken in as it
    // arrives: both on the worker, so that neither holds the interface.
    const int result = PerformOffThread(c);
    buffer.clear();
    c.listedNames.clear();
    if (result == FCE_ERR_NOT_FOUND) return FCE_NO_FILES;
    if (result < 0) return result;
    // Lines may end in CR LF or LF alone.
    TakeAsciiLines(c, true);
    if (c.ascii) {
        buffer = std::exchange(c.asciiListing, QString());
    } else {
        buffer.reserve(c.listing.size() + c.listing.size() / 8);
        for (const ListedName& n : ReadableNames(c.listing)) {
            if (!n.faithful) c.listedNames.insert(n.readable, n.raw);
            buffer += n.readable + QStringLiteral("\r\n");
        }
    }
    c.listing = QByteArray();
    return int(qMin<qsizetype>(buffer.size(), INT_MAX));
}

int FtpClient::SizeEntryOnce(Channel& c, const QString& name, QString& buffer) {
    StartRequest(c, c.serverPath + EscapedName(ServerName(c, name)));
    curl_easy_setopt(c.easy, CURLOPT_NOBODY, 1L);
    ListenToDialogue(c);
    const int result = Perform(c);
    if (result < 0) return result;
    // Read from the reply itself: libcurl takes "213 abc" for 0 bytes.
    const std::optional<qint64> size = SizeOfReply(ReplyTo(c.dialogue, "SIZE"));
    c.dialogue.clear();
    if (!size) return FCE_ERR_NOT_FOUND;
    buffer = name + u'\t' + QString::number(*size);
    return int(buffer.size());
}

int FtpClient::FileFacts(int channel, const QString& name, FtpFileFacts& facts) {
    const CallScope scope(*this);
    facts = FtpFileFacts();
    int error = FCE_OK;
    Channel* c = ReadyChannel(channel, error);
    if (!c) return error;
    if (!IsPlainFtpName(name)) return FCE_ERR_BAD_NAME;
    return AgainIfClosed([&] { return FactsOnce(*c, name, facts); });
}

int FtpClient::FactsOnce(Channel& c, const QString& name, FtpFileFacts& facts) {
    facts = FtpFileFacts();
    const QByteArray raw = ServerName(c, name);
    StartRequest(c, c.serverPath + EscapedName(raw));
    curl_easy_setopt(c.easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c.easy, CURLOPT_FILETIME, 1L);
    ListenToDialogue(c);
    int result = Perform(c);
    // A file the server does not know is no facts, not a failure.
    if (result < 0 && result != FCE_ERR_NOT_FOUND && result != FCE_ERR_SERVER_DIR) {
        c.dialogue.clear();
        return result;
    }
    facts.size = SizeOfReply(ReplyTo(c.dialogue, "SIZE"));
    facts.modified = TimeOfReply(ReplyTo(c.dialogue, "MDTM"));
    c.dialogue.clear();
    // A server that refuses SIZE may still list the file with its size. A
    // name that begins with "-" would be read as LIST's options.
    if (facts.size || raw.startsWith('-')) return FCE_OK;
    StartRequest(c, c.serverPath);
    const QByteArray command = "LIST " + raw;
    curl_easy_setopt(c.easy, CURLOPT_CUSTOMREQUEST, command.constData());
    curl_easy_setopt(c.easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(c.easy, CURLOPT_WRITEDATA, &c);
    result = Perform(c);
    if (result >= 0) facts.size = SizeOfListLine(c.listing);
    c.listing.clear();
    if (result < 0 && result != FCE_ERR_NOT_FOUND && result != FCE_ERR_SERVER_DIR &&
        result != FCE_ERR_SERVER)
        return result;
    return FCE_OK;
}

qint64 FtpClient::fceFileLength(const QString& entry, int, int) {
    bool ok = false;
    const qint64 size = entry.section(u'\t', -1).toLongLong(&ok);
    return ok && entry.contains(u'\t') ? size : 0;
}

int FtpClient::fceMatchFile(const QString& list, int start, QString& match, const QString& name,
                            int caseSensitive) {
    match.clear();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QStringList lines = list.split(QStringLiteral("\r\n"));
    for (int i = qMax(0, start); i < lines.size(); ++i) {
        if (!lines[i].isEmpty() && lines[i].compare(name, cs) == 0) {
            match = lines[i];
            return i + 1;
        }
    }
    return 0;
}

} // namespace velmora
