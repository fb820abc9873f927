// The listing of the server folder and the looks at one of its files.
#include <QStringList>
#include <QStringTokenizer>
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
using ftp_replies::ListedEntry;
using ftp_replies::ReplyTo;
using ftp_replies::SizeOfReply;
using ftp_replies::TimeOfReply;
using Lines = FtpClient::Channel::Lines;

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
        if (line == "." || line == "..") continue;
        if (!plain) {
            ++c.refusedAscii;
            continue;
        }
        c.asciiListing += QLatin1String(line.constData(), line.size());
        c.asciiListing += QLatin1String("\r\n");
    }
}

// The whole MLSD or LIST lines that have arrived (`last`: the rest too):
// MLSD gives the names of its files to the name listing (and LIST where it
// stands in for NLST), and both give the entries.
void TakeEntryLines(FtpClient::Channel& c, bool last) {
    const bool names = c.lines != Lines::List;
    qsizetype from = 0;
    for (;;) {
        qsizetype end = c.pending.indexOf('\n', from);
        if (end < 0) {
            if (!last || from == c.pending.size()) break;
            end = c.pending.size();
        }
        const QByteArrayView line(c.pending.constData() + from, end - from);
        from = end + 1;
        const std::optional<ListedEntry> entry = c.lines == Lines::Mlsd
                                                     ? ftp_replies::MlsxEntry(line)
                                                     : ftp_replies::ListLineEntry(line);
        if (!entry || entry->name.isEmpty()) continue;
        // A folder, a link or the like is not listed as a file.
        if (names && entry->file) c.listing += entry->name + '\n';
        const QList<QByteArray> linkNames = ftp_replies::LinkNames(*entry);
        if (linkNames.isEmpty()) c.listedEntries.insert(entry->name, *entry);
        // A link is left out under whichever name its line may stand for,
        // short of a file listed under that name.
        for (const QByteArray& name : linkNames) {
            const auto known = c.listedEntries.constFind(name);
            if (known == c.listedEntries.cend() || !known->file)
                c.listedEntries.insert(name, *entry);
        }
        if (from >= c.pending.size()) break;
    }
    c.pending.remove(0, qMin(from, c.pending.size()));
    if (names) TakeAsciiLines(c, last);
}

// A listing is kept as it came off the wire: libcurl reads listings in
// ASCII mode and turns every CR into a line end before the write callback,
// which would split a name holding a CR into two names.
int KeepListing(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* c = static_cast<FtpClient::Channel*>(user);
    NoteReply(*c, type, data, size);
    if (type != CURLINFO_DATA_IN) return 0;
    if (c->lines == Lines::Names) {
        c->listing.append(data, qsizetype(size));
        TakeAsciiLines(*c, false);
    } else {
        c->pending.append(data, qsizetype(size));
        TakeEntryLines(*c, false);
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

int FtpClient::ListRequest(Channel& c, int lines) {
    StartRequest(c, c.serverPath);
    c.lines = Lines(lines);
    c.pending.clear();
    if (c.lines == Lines::Names) curl_easy_setopt(c.easy, CURLOPT_DIRLISTONLY, 1L);
    if (c.lines == Lines::Mlsd) curl_easy_setopt(c.easy, CURLOPT_CUSTOMREQUEST, "MLSD");
    curl_easy_setopt(c.easy, CURLOPT_DEBUGFUNCTION, KeepListing);
    // A long listing arrives in one read of libcurl's, and is taken in as it
    // arrives: both on the worker, so that neither holds the interface.
    const int result = PerformOffThread(c);
    if (c.lines != Lines::Names) TakeEntryLines(c, true);
    c.lines = Lines::Names;
    return result;
}

int FtpClient::ListOnce(Channel& c, QString& buffer) {
    buffer.clear();
    c.refusedNames = 0;
    c.listedNames.clear();
    c.listedEntries.clear();
    // MLSD gives each file's size and time and tells files from folders.
    int result = FCE_ERR_SERVER;
    bool withFacts = !c.noMlsd;
    if (withFacts) {
        result = ListRequest(c, int(Lines::Mlsd));
        if (result == FCE_ERR_SERVER || result == FCE_ERR_SERVER_DIR) c.noMlsd = true;
        if (result < 0 && result != FCE_ERR_NOT_FOUND && !c.noMlsd) return result;
        withFacts = result >= 0;
    }
    // Without it: the names of NLST, and the facts of LIST where it has them.
    if (!withFacts && !c.noNlst) {
        c.listedEntries.clear();
        result = ListRequest(c, int(Lines::Names));
        // A server that wants a folder named after NLST (Twisted's: "500
        // Syntax error: NLST requires an argument") lists its files by LIST.
        if (result == FCE_ERR_SERVER) c.noNlst = true;
    }
    if (!withFacts && c.noNlst) {
        c.listedEntries.clear();
        result = ListRequest(c, int(Lines::ListNames));
        withFacts = result >= 0;
    }
    if (result == FCE_ERR_NOT_FOUND) return FCE_NO_FILES;
    if (result < 0) return result;
    // Lines may end in CR LF or LF alone.
    TakeAsciiLines(c, true);
    if (c.ascii) {
        buffer = std::exchange(c.asciiListing, QString());
        c.refusedNames = c.refusedAscii;
    } else {
        buffer.reserve(c.listing.size() + c.listing.size() / 8);
        for (const ListedName& n : ReadableNames(c.listing, &c.refusedNames)) {
            if (!n.faithful) c.listedNames.insert(n.readable, n.raw);
            buffer += n.readable + QStringLiteral("\r\n");
        }
    }
    c.listing = QByteArray();
    if (!withFacts) {
        const int listed = ListRequest(c, int(Lines::List));
        if (listed == FCE_ERR_HALTED) return listed;
        if (listed < 0) c.listedEntries.clear();
        DropWhatIsNoFile(c, buffer);
    }
    return int(qMin<qsizetype>(buffer.size(), INT_MAX));
}

void FtpClient::DropWhatIsNoFile(Channel& c, QString& buffer) {
    bool any = false;
    for (const ListedEntry& entry : std::as_const(c.listedEntries))
        any = any || !entry.file;
    if (!any) return;
    QString files;
    files.reserve(buffer.size());
    for (const QStringView name : QStringTokenizer(buffer, u"\r\n", Qt::SkipEmptyParts)) {
        const auto entry = c.listedEntries.constFind(ServerName(c, name.toString()));
        if (entry != c.listedEntries.cend() && !entry->file) continue;
        files += name;
        files += QLatin1String("\r\n");
    }
    buffer = std::move(files);
}

int FtpClient::SizeEntryOnce(Channel& c, const QString& name, QString& buffer) {
    // The size the listing gave is the entry's: no request.
    const auto entry = c.listedEntries.constFind(ServerName(c, name));
    if (entry != c.listedEntries.cend() && entry->file && entry->size) {
        buffer = name + u'\t' + QString::number(*entry->size);
        return int(buffer.size());
    }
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

int FtpClient::FileFacts(int channel, const QString& name, FtpFileFacts& facts,
                         const QString& listedLike) {
    const CallScope scope(*this);
    facts = FtpFileFacts();
    int error = FCE_OK;
    Channel* c = ReadyChannel(channel, error);
    if (!c) return error;
    if (!IsPlainFtpName(name)) return FCE_ERR_BAD_NAME;
    return AgainIfClosed([&] { return FactsOnce(*c, name, facts, listedLike); });
}

int FtpClient::ListedFacts(int channel, const QString& name, FtpFileFacts& facts) {
    facts = FtpFileFacts();
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    const auto entry = c->listedEntries.constFind(ServerName(*c, name));
    if (entry == c->listedEntries.cend() || !entry->file) return FCE_ERR_NOT_FOUND;
    facts.size = entry->size;
    facts.listed = entry->time;
    return FCE_OK;
}

QStringList FtpClient::ListedTimes(int channel) {
    QStringList times;
    int error = FCE_OK;
    const Channel* c = ChannelOf(channel, error);
    if (!c) return times;
    times.reserve(c->listedEntries.size());
    for (const ListedEntry& entry : c->listedEntries)
        if (entry.file && !entry.time.isEmpty()) times << entry.time;
    return times;
}

int FtpClient::FactsOnce(Channel& c, const QString& name, FtpFileFacts& facts,
                         const QString& listedLike) {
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
    // The file's listing line: its time where the look is to be held against
    // a listing's, or where MDTM gave none; its size where SIZE gave none. A
    // name that begins with "-" would be read as LIST's options.
    if ((listedLike.isEmpty() && facts.size && !facts.modified.isEmpty()) || raw.startsWith('-'))
        return FCE_OK;
    std::optional<ListedEntry> entry;
    bool mlstAnswered = false;
    if (!listedLike.startsWith(QLatin1String("list=")) && !c.noMlst &&
        !c.folderOnServer.isEmpty()) {
        // MLST goes before libcurl changes to the folder: the whole path.
        // Its refusal does not fail the request ("*").
        StartRequest(c, c.serverPath);
        curl_easy_setopt(c.easy, CURLOPT_NOBODY, 1L);
        const QByteArray command = "*MLST " + c.folderOnServer + raw;
        curl_slist* commands = curl_slist_append(nullptr, command.constData());
        curl_easy_setopt(c.easy, CURLOPT_QUOTE, commands);
        ListenToDialogue(c);
        result = Perform(c);
        curl_easy_setopt(c.easy, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(commands);
        const QByteArray reply = ReplyTo(c.dialogue, "MLST");
        entry = ftp_replies::MlstEntry(c.dialogue);
        c.dialogue.clear();
        if (result < 0) return result;
        // 550: no such file; any other refusal: no MLST on this server.
        mlstAnswered = reply.startsWith('2') || reply.startsWith("550");
        if (!mlstAnswered) c.noMlst = true;
    }
    if (!mlstAnswered) {
        StartRequest(c, c.serverPath);
        const QByteArray command = "LIST " + raw;
        curl_easy_setopt(c.easy, CURLOPT_CUSTOMREQUEST, command.constData());
        curl_easy_setopt(c.easy, CURLOPT_WRITEFUNCTION, KeepBody);
        curl_easy_setopt(c.easy, CURLOPT_WRITEDATA, &c);
        result = Perform(c);
        if (result >= 0) entry = ftp_replies::OneListedFile(c.listing);
        c.listing.clear();
        if (result < 0 && result != FCE_ERR_NOT_FOUND && result != FCE_ERR_SERVER_DIR &&
            result != FCE_ERR_SERVER)
            return result;
    }
    if (entry && entry->file) {
        if (!facts.size) facts.size = entry->size;
        facts.listed = entry->time;
    }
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
