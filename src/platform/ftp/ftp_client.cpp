#include "platform/ftp/ftp_client.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>

#include "platform/ftp/ftp_channel.h"
#include "platform/ftp/ftp_listed_names.h"

namespace velmora {

using namespace ftp_detail;
using ftp_names::IsRefusedInName;

namespace {

struct ErrorText {
    int code;
    const char* text;
};

const ErrorText kErrorTexts[] = {
    {FCE_ERR_INIT, "Cannot start the FTP transfer library."},
    {FCE_ERR_CHANNELS, "Channel count out of range."},
    {FCE_ERR_NOT_ATTACHED, "FTP client not attached."},
    {FCE_ERR_ATTACHED, "FTP client already attached."},
    {FCE_ERR_CHANNEL, "No such channel."},
    {FCE_ERR_NOT_CONNECTED, "Not connected."},
    {FCE_ERR_BAD_HOST, "Server name not valid."},
    {FCE_ERR_NETWORK, "Cannot reach network (unknown server)."},
    {FCE_ERR_CONNECT, "Cannot connect to server."},
    {FCE_ERR_LOGIN, "Log-in refused: check user name and password."},
    {FCE_ERR_LOCAL_DIR, "Cannot find local folder."},
    {FCE_ERR_SERVER_DIR, "Cannot change to server folder."},
    {FCE_ERR_OPEN_FILE, "Cannot open file."},
    {FCE_ERR_BAD_NAME, "File name not valid."},
    {FCE_ERR_BUSY, "Channel busy."},
    {FCE_ERR_NOT_FOUND, "File not found on server."},
    {FCE_ERR_TIMEOUT, "Server not responding."},
    {FCE_NO_FILES, "No files found."},
    {FCE_ERR_LOST, "Connection lost."},
    {FCE_ERR_WRITE, "Cannot write file."},
    {FCE_ERR_DELETE, "Cannot delete file on server."},
    {FCE_ERR_PARAM, "Parameter not valid."},
    {FCE_ERR_PASV, "Cannot find PASV port."},
    {FCE_ERR_SERVER, "Server refused the request."},
    {FCE_ERR_HALTED, "Transfer halted."},
    {FCE_ERR_OVERRUN, "Server sent more than it announced."},
    {FCE_ERR_CLOSED, "Server closed the connection."},
    {FCE_ERR_NOT_STARTED, "Server did not start the transfer."},
};

// The folder's whole path on the server, ending in "/", from the log-in
// folder libcurl learnt (PWD) and the folder as the profile names it;
// empty where the server named no log-in folder.
QByteArray FolderOnServer(FtpClient::Channel& c, const QString& folder) {
    QByteArray path;
    if (folder.startsWith(u'/')) {
        path = "/";
    } else {
        const char* entry = nullptr;
        if (curl_easy_getinfo(c.easy, CURLINFO_FTP_ENTRY_PATH, &entry) != CURLE_OK || !entry ||
            entry[0] != '/')
            return QByteArray();
        path = entry;
        if (!path.endsWith('/')) path += '/';
    }
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts))
        path += part.toUtf8() + '/';
    return path;
}

// The address and port the channel's last request reached, as one text: an
// IPv4 address mapped into IPv6 in its IPv4 form, an IPv6 address in
// brackets; empty where libcurl names none.
QString ReachedAddress(CURL* easy) {
    const char* ip = nullptr;
    long port = 0;
    if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || !ip || !*ip ||
        curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port) != CURLE_OK || port <= 0)
        return QString();
    char text[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, ip, &v4) == 1) {
        ::inet_ntop(AF_INET, &v4, text, sizeof text);
    } else if (::inet_pton(AF_INET6, ip, &v6) == 1) {
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            std::memcpy(&v4, v6.s6_addr + 12, 4);
            ::inet_ntop(AF_INET, &v4, text, sizeof text);
        } else {
            ::inet_ntop(AF_INET6, &v6, text, sizeof text);
            return u'[' + QString::fromLatin1(text) + QStringLiteral("]:") + QString::number(port);
        }
    } else {
        return QString();
    }
    return QString::fromLatin1(text) + u':' + QString::number(port);
}

} // namespace

bool SplitFtpServerId(const QString& text, QByteArray& host, int& port) {
    if (text.isEmpty()) return false;
    for (const QChar ch : text) {
        if (ch == u'/' || ch == u'\\' || ch == u'@' || ch.isSpace() || ch.unicode() < 0x20 ||
            ch.unicode() == 0x7f || ch == u'?' || ch == u'#')
            return false;
    }
    QString name = text;
    port = 21;
    const int colon = text.lastIndexOf(u':');
    if (colon >= 0 && text.count(u':') == 1) {
        bool ok = false;
        port = text.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535) return false;
        name = text.left(colon);
    }
    if (name.isEmpty() || name.contains(u':')) return false;
    host = QUrl::toAce(name);
    return !host.isEmpty();
}

bool IsPlainFtpName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar ch : name) {
        const char16_t u = ch.unicode();
        if (IsRefusedInName(u) || (u >= 0x80 && u <= 0x9f)) return false;
        // Overrides that show a name in another order than it is spelt.
        if ((u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069)) return false;
    }
    return true;
}

FtpClient::~FtpClient() {
    // A library never released (the program ended another way) still gives
    // its handles back.
    Cleanup();
}

FtpClient::Channel* FtpClient::ChannelOf(int channel, int& error) {
    if (!attached_) {
        error = FCE_ERR_NOT_ATTACHED;
        return nullptr;
    }
    if (channel < 0 || channel >= int(channels_.size())) {
        error = FCE_ERR_CHANNEL;
        return nullptr;
    }
    error = FCE_OK;
    return channels_[size_t(channel)];
}

FtpClient::Channel* FtpClient::ReadyChannel(int channel, int& error) {
    Channel* c = ChannelOf(channel, error);
    if (!c) return nullptr;
    if (!c->connected)
        error = FCE_ERR_NOT_CONNECTED;
    else if (c->busy || c->transfer)
        error = FCE_ERR_BUSY;
    else
        return c;
    return nullptr;
}

int FtpClient::fceAttach(int channels) {
    if (IsAttached()) return FCE_ERR_ATTACHED;
    if (releaseAsked_) return FCE_ERR_BUSY;
    if (channels < 1 || channels > kFceMaxChannels) return FCE_ERR_CHANNELS;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return FCE_ERR_INIT;
    globalInit_ = true;
    attached_ = true;
    for (int i = 0; i < channels; ++i) {
        auto* c = new Channel;
        channels_.push_back(c);
        c->multi = curl_multi_init();
        c->easy = curl_easy_init();
        if (!c->multi || !c->easy) {
            Cleanup();
            return FCE_ERR_INIT;
        }
    }
    return FCE_OK;
}

int FtpClient::fceConnect(int channel, const QString& host, const QString& user,
                          const QString& password) {
    const CallScope scope(*this);
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    if (c->busy || c->transfer) return FCE_ERR_BUSY;
    QByteArray name;
    int port = 21;
    if (!SplitFtpServerId(host, name, port)) return FCE_ERR_BAD_HOST;
    // A line break would end the USER or PASS command early.
    for (const QString* text : {&user, &password})
        if (text->contains(u'\r') || text->contains(u'\n')) return FCE_ERR_LOGIN;
    ResetConnection(*c);
    if (!c->multi || !c->easy) return FCE_ERR_INIT;
    c->base = "ftp://" + name + ':' + QByteArray::number(port);
    c->user = user.toUtf8();
    c->password = password.toUtf8();
    StartRequest(*c, QStringLiteral("/"));
    curl_easy_setopt(c->easy, CURLOPT_NOBODY, 1L);
    const int result = Perform(*c);
    if (result < 0) {
        ResetConnection(*c);
        return result;
    }
    c->connected = true;
    c->reached = ReachedAddress(c->easy);
    c->serverPath = QStringLiteral("/");
    c->folderOnServer = FolderOnServer(*c, QString());
    return FCE_OK;
}

int FtpClient::fceSetLocalDir(int channel, const QString& folder) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    if (c->transfer) return FCE_ERR_BUSY;
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) return FCE_ERR_LOCAL_DIR;
    // The effective user decides whether files can be made there.
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return FCE_ERR_OPEN_FILE;
    c->localDir = folder;
    return FCE_OK;
}

int FtpClient::fceSetServerDir(int channel, const QString& folder) {
    const CallScope scope(*this);
    int error = FCE_OK;
    Channel* c = ReadyChannel(channel, error);
    if (!c) return error;
    for (const QChar ch : folder)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) return FCE_ERR_SERVER_DIR;
    const QString path = ServerPath(folder);
    // Once in the folder, the server names it (PWD): one folder reached by
    // two spellings ("" and "/" where the log-in folder is the root, a link)
    // is one name. A refused PWD fails nothing ("*").
    QByteArray named;
    const int result = AgainIfClosed([&] {
        StartRequest(*c, path);
        curl_easy_setopt(c->easy, CURLOPT_NOBODY, 1L);
        curl_slist* commands = curl_slist_append(nullptr, "*PWD");
        curl_easy_setopt(c->easy, CURLOPT_POSTQUOTE, commands);
        ListenToDialogue(*c);
        const int done = Perform(*c);
        curl_easy_setopt(c->easy, CURLOPT_POSTQUOTE, nullptr);
        curl_slist_free_all(commands);
        named = ftp_replies::PathOfReply(ftp_replies::ReplyTo(c->dialogue, "PWD"));
        c->dialogue.clear();
        return done;
    });
    if (result == FCE_ERR_NOT_FOUND || result == FCE_ERR_SERVER) return FCE_ERR_SERVER_DIR;
    if (result < 0) return result;
    c->serverPath = path;
    if (named.startsWith('/') && !named.contains('\r') && !named.contains('\n')) {
        if (!named.endsWith('/')) named += '/';
        c->folderOnServer = named;
    } else {
        c->folderOnServer = FolderOnServer(*c, folder);
    }
    c->listedNames.clear();
    c->listedEntries.clear();
    return FCE_OK;
}

int FtpClient::fceSetMode(int channel, int mode) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    if (mode != kFceBinaryMode && mode != kFceAsciiMode) return FCE_ERR_PARAM;
    c->binary = mode == kFceBinaryMode;
    return FCE_OK;
}

int FtpClient::fceSetInteger(int channel, int parameter, int value) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    switch (parameter) {
    case kFcePassiveMode:
        c->passive = value != 0;
        return FCE_OK;
    case kFceAutoDriver:
        c->autoDriver = value != 0 ? 1 : 0;
        return FCE_OK;
    default:
        return FCE_ERR_PARAM;
    }
}

qint64 FtpClient::fceGetInteger(int channel, int parameter) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    switch (parameter) {
    case kFceBytesSoFar:
        return c->bytes.load(std::memory_order_relaxed);
    case kFceAnnouncedSize:
        return c->announced.load(std::memory_order_relaxed);
    case kFcePassiveMode:
        return c->passive ? 1 : 0;
    case kFceAutoDriver:
        return c->autoDriver;
    default:
        return FCE_ERR_PARAM;
    }
}

int FtpClient::fceDelFile(int channel, const QString& name) {
    const CallScope scope(*this);
    int error = FCE_OK;
    Channel* c = ReadyChannel(channel, error);
    if (!c) return error;
    if (!IsPlainFtpName(name)) return FCE_ERR_BAD_NAME;
    StartRequest(*c, c->serverPath);
    curl_easy_setopt(c->easy, CURLOPT_NOBODY, 1L);
    // The command goes before libcurl changes to the folder, and a connection
    // opened anew starts in the log-in folder, where a file of that name is
    // another: the name is given with the folder's whole path. libcurl ends
    // the connection at a failed command, and the next request would log in
    // again: a refusal is read from the reply instead ("*").
    const QByteArray command = "*DELE " + c->folderOnServer + ServerName(*c, name);
    curl_slist* commands = curl_slist_append(nullptr, command.constData());
    curl_easy_setopt(c->easy, CURLOPT_QUOTE, commands);
    ListenToDialogue(*c);
    const int result = Perform(*c);
    curl_easy_setopt(c->easy, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
    const QByteArray reply = ftp_replies::ReplyTo(c->dialogue, "DELE");
    c->dialogue.clear();
    if (reply.startsWith('2')) return FCE_OK;
    // A reply that closes the connection (421: libcurl fails the request),
    // or none: the delete's answer was lost.
    if (result < 0) return result == FCE_ERR_SERVER && !reply.isEmpty() ? FCE_ERR_DELETE : result;
    return reply.isEmpty() ? FCE_ERR_LOST : FCE_ERR_DELETE;
}

int FtpClient::ReachedFolder(int channel, QString& address, QByteArray& folder) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    if (!c->connected) return FCE_ERR_NOT_CONNECTED;
    address = c->reached;
    folder = c->folderOnServer;
    return FCE_OK;
}

int FtpClient::RefusedNames(int channel) {
    int error = FCE_OK;
    const Channel* c = ChannelOf(channel, error);
    return c ? c->refusedNames : 0;
}

int FtpClient::fceClose(int channel) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    // The waiting request closes the connection as it returns.
    if (c->busy) return AbortWait(channel);
    ResetConnection(*c);
    return c->multi && c->easy ? FCE_OK : FCE_ERR_INIT;
}

int FtpClient::fceRelease() {
    if (!IsAttached()) return FCE_ERR_NOT_ATTACHED;
    if (calls_ > 0) {
        // The handles are in use by a call under way: every wait ends, and
        // they go when that call returns.
        for (Channel* c : channels_)
            if (c->busy) c->abort = true;
        attached_ = false;
        releaseAsked_ = true;
        return FCE_OK;
    }
    Cleanup();
    return FCE_OK;
}

int FtpClient::fceErrorText(int channel, int code, QString& text) {
    int error = FCE_OK;
    // The texts are the library's own: they are there even before attach.
    if (!ChannelOf(channel, error) && error == FCE_ERR_CHANNEL) return error;
    text.clear();
    for (const ErrorText& e : kErrorTexts) {
        if (e.code == code) text = QString::fromLatin1(e.text);
    }
    return int(text.size());
}

void FtpClient::Cleanup() {
    for (Channel* c : channels_)
        delete c;
    channels_.clear();
    attached_ = false;
    if (globalInit_) curl_global_cleanup();
    globalInit_ = false;
}

} // namespace velmora
