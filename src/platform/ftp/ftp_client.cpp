#include "platform/ftp/ftp_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/core/file_ops.h"
#include "platform/core/text_codec.h"
#include "platform/ftp/ftp_listed_names.h"
#include "platform/ftp/ftp_replies.h"

namespace velmora {

struct FtpClient::Channel {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool connected = false;
    bool busy = false;     // a request waits for the server
    bool abort = false;    // that wait is to end at once
    bool transfer = false; // a download is attached to the multi handle
    QByteArray base;       // "ftp://host:port"
    QByteArray user;
    QByteArray password;
    QString localDir;
    QString serverPath; // URL path of the server folder, ending in "/"
    bool passive = false;
    bool binary = true;
    int autoDriver = 1;
    int fd = -1;
    QByteArray listing; // the body of a listing request, as the server sent it
    // While the listing holds only short ASCII names (the usual kind), its
    // readable form, made a line at a time as the listing arrives.
    QString asciiListing;
    bool ascii = true;
    qsizetype asciiRead = 0; // bytes of `listing` taken into it
    // The names of the last listing whose readable form is not their UTF-8
    // spelling, by that form, as the server sent them.
    QHash<QString, QByteArray> listedNames;
    int lastResult = FCE_OK; // of the last finished transfer

    // The worker of a download run by the driver. While it runs it alone
    // uses the handles and the file; the interface thread only reads the
    // atomics, and takes everything back after joining it.
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    CURLcode workerResult = CURLE_OK; // read after the join
    bool writeFailed = false;
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> announced{-1}; // the size the download's 150 reply named
    qint64 limit = -1;                 // the caller's bound on the download's bytes
    qint64 nextLimit = -1;             // the bound set for the next download
    bool overran = false;              // the server sent past a bound (read after the join)
    // The commands and replies of the last request run on the interface
    // thread, a line each ("> SIZE a.wav", "< 213 1000"); no PASS line.
    QByteArray dialogue;

    ~Channel() {
        if (worker.joinable()) {
            stop = true;
            curl_multi_wakeup(multi);
            worker.join();
        }
        if (fd >= 0) ::close(fd);
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

namespace {

// A download reads in large pieces: fewer calls per megabyte.
constexpr long kDownloadBufferBytes = 512L * 1024L;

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
};

int FromCurl(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return FCE_OK;
    case CURLE_COULDNT_RESOLVE_HOST:
        return FCE_ERR_NETWORK;
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
        return FCE_ERR_CONNECT;
    case CURLE_LOGIN_DENIED:
        return FCE_ERR_LOGIN;
    case CURLE_REMOTE_ACCESS_DENIED:
        return FCE_ERR_SERVER_DIR;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return FCE_ERR_NOT_FOUND;
    case CURLE_OPERATION_TIMEDOUT:
        return FCE_ERR_TIMEOUT;
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return FCE_ERR_PASV;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return FCE_ERR_LOST;
    case CURLE_WRITE_ERROR:
        return FCE_ERR_WRITE;
    case CURLE_QUOTE_ERROR:
        return FCE_ERR_DELETE;
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
        return FCE_ERR_INIT;
    default:
        return FCE_ERR_SERVER;
    }
}

// A host the URL cannot be bent by: no path, user part, blanks or controls.
bool SplitHost(const QString& text, QByteArray& host, int& port) {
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

QByteArray Escaped(const QString& segment) {
    return QUrl::toPercentEncoding(segment);
}

using ftp_names::IsRefusedInName;
using ftp_names::ListedName;
using ftp_names::ReadableNames;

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

// The bytes to ask the server for: those it listed under that name, else
// the name's UTF-8 spelling.
QByteArray ServerName(const FtpClient::Channel& c, const QString& name) {
    const auto listed = c.listedNames.constFind(name);
    return listed != c.listedNames.cend() ? *listed : name.toUtf8();
}

QString EscapedName(const QByteArray& raw) {
    return QString::fromLatin1(raw.toPercentEncoding());
}

// The URL path of a server folder: a leading "/" starts at the root ("%2F"
// as the first step), anything else at the log-in folder.
QString ServerPath(const QString& folder) {
    QString path = QStringLiteral("/");
    QString rest = folder;
    if (rest.startsWith(u'/')) {
        path += QStringLiteral("%2F");
        rest = rest.mid(1);
    }
    for (const QString& part : rest.split(u'/', Qt::SkipEmptyParts))
        path += QString::fromLatin1(Escaped(part)) + u'/';
    return path;
}

// A listing is kept as it came off the wire: libcurl reads listings in
// ASCII mode and turns every CR into a line end before the write callback,
// which would split a name holding a CR into two names.
int KeepListing(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_DATA_IN) {
        auto* c = static_cast<FtpClient::Channel*>(user);
        c->listing.append(data, qsizetype(size));
        TakeAsciiLines(*c, false);
    }
    return 0;
}

size_t DropBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

size_t WriteFile(char* data, size_t size, size_t count, void* user) {
    auto* c = static_cast<FtpClient::Channel*>(user);
    // A halt ends the transfer at the next piece.
    if (c->stop.load(std::memory_order_relaxed)) return 0;
    size_t total = size * count;
    // Past an announced size the bytes are not the file's: what fits is
    // written, and the transfer ends.
    qint64 bound = c->announced.load(std::memory_order_relaxed);
    if (c->limit >= 0 && (bound < 0 || c->limit < bound)) bound = c->limit;
    const qint64 so_far = c->bytes.load(std::memory_order_relaxed);
    bool past = false;
    if (bound >= 0 && so_far + qint64(total) > bound) {
        total = size_t(qMax<qint64>(0, bound - so_far));
        past = true;
    }
    size_t left = total;
    while (left > 0) {
        const ssize_t n = ::write(c->fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            c->writeFailed = true;
            return 0;
        }
        data += n;
        left -= size_t(n);
    }
    c->bytes.fetch_add(qint64(total), std::memory_order_relaxed);
    if (past) {
        c->overran = true;
        return 0;
    }
    return size * count;
}

int KeepDialogue(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
    const QByteArrayView line(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT && line.startsWith("PASS")) return 0;
    auto* c = static_cast<FtpClient::Channel*>(user);
    c->dialogue.append(type == CURLINFO_HEADER_IN ? "< " : "> ");
    c->dialogue.append(line);
    if (!c->dialogue.endsWith('\n')) c->dialogue.append('\n');
    return 0;
}

using ftp_replies::IsDigit;
using ftp_replies::ReplyTo;
using ftp_replies::SizeOfListLine;
using ftp_replies::SizeOfReply;
using ftp_replies::TimeOfReply;

size_t KeepBody(char* data, size_t size, size_t count, void* user) {
    auto* c = static_cast<FtpClient::Channel*>(user);
    // One file's line: anything longer is not one.
    if (c->listing.size() > 64 * 1024) return 0;
    c->listing.append(data, qsizetype(size * count));
    return size * count;
}

// On the download's worker: the size a "150 ... (n bytes)" reply names.
int KeepAnnouncedSize(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_HEADER_IN) return 0;
    const QByteArrayView line = QByteArrayView(data, qsizetype(size)).trimmed();
    if (!line.startsWith("150 ") && !line.startsWith("125 ")) return 0;
    const qsizetype end = line.lastIndexOf(" bytes)");
    if (end < 0) return 0;
    qsizetype start = end;
    while (start > 0 && IsDigit(line.at(start - 1)))
        --start;
    if (start == end || start == 0 || line.at(start - 1) != '(' || end - start > 18) return 0;
    static_cast<FtpClient::Channel*>(user)->announced.store(
        line.sliced(start, end - start).toLongLong(), std::memory_order_relaxed);
    return 0;
}

// How long the worker waits on libcurl between steps. Not all of libcurl's
// FTP steps wake the wait (a 16 kB file took 0.5 s to arrive with a 1 s
// wait), so it stays short; a stop wakes it at once.
constexpr int kWorkerPollMs = 10;

// The worker of one download or listing: runs the multi handle until the
// transfer ends or the interface thread asks it to stop.
void RunTransfer(FtpClient::Channel* c) {
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done && !c->stop.load()) {
        int running = 0;
        if (curl_multi_perform(c->multi, &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(c->multi, &queued)) {
            if (m->msg == CURLMSG_DONE) {
                result = m->data.result;
                done = true;
            }
        }
        // curl_multi_wakeup ends the wait early for a stop.
        if (!done) curl_multi_poll(c->multi, nullptr, 0, kWorkerPollMs, nullptr);
    }
    // Removing a transfer that is still under way ends it.
    curl_multi_remove_handle(c->multi, c->easy);
    c->workerResult = done ? result : CURLE_ABORTED_BY_CALLBACK;
    c->finished.store(true, std::memory_order_release);
}

} // namespace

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

class FtpClient::CallScope {
  public:
    explicit CallScope(FtpClient& f) : f_(f) { ++f_.calls_; }
    ~CallScope() {
        if (--f_.calls_ == 0 && f_.releaseAsked_) {
            f_.releaseAsked_ = false;
            f_.Cleanup();
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

  private:
    FtpClient& f_;
};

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

void FtpClient::StopWorker(Channel& c) {
    if (!c.worker.joinable()) return;
    c.stop = true;
    curl_multi_wakeup(c.multi);
    c.worker.join();
}

void FtpClient::ResetConnection(Channel& c) {
    // A download still running ends first (its worker owns the handles),
    // and is never taken for a finished one.
    StopWorker(c);
    if (c.transfer) c.lastResult = FCE_ERR_HALTED;
    // The connection lives in the multi handle's cache: only a new multi
    // handle lets it go (with QUIT).
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
    if (c.easy) {
        curl_multi_remove_handle(c.multi, c.easy);
        curl_easy_cleanup(c.easy);
    }
    if (c.multi) curl_multi_cleanup(c.multi);
    c.multi = curl_multi_init();
    c.easy = curl_easy_init();
    c.connected = false;
    c.transfer = false;
    c.base.clear();
    if (!c.password.isEmpty()) c.password.fill('\0');
    c.user.clear();
    c.password.clear();
    c.serverPath.clear();
    c.listing.clear();
    c.asciiListing.clear();
    c.listedNames.clear();
}

void FtpClient::StartRequest(Channel& c, const QString& path) {
    CURL* e = c.easy;
    curl_easy_reset(e);
    const QByteArray url = c.base + path.toLatin1();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_USERNAME, c.user.constData());
    curl_easy_setopt(e, CURLOPT_PASSWORD, c.password.constData());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Every wait of a request has the bound of a stalled download: the
    // connect and log-in, each answer of the server, the server's connection
    // back in active mode, and the bytes of a listing or a file.
    const long limit = long(stallLimit_.count());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, limit);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
    curl_easy_setopt(e, CURLOPT_ACCEPTTIMEOUT_MS, limit * 1000L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, limit);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 64L * 1024L);
    // Active mode lets the server connect back to our address.
    if (!c.passive) curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, c.binary ? 0L : 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, DropBody);
    c.listing.clear();
    c.asciiListing.clear();
    c.ascii = true;
    c.asciiRead = 0;
}

int FtpClient::Perform(Channel& c) {
    c.busy = true;
    c.abort = false;
    curl_multi_add_handle(c.multi, c.easy);
    CURLcode result = CURLE_OK;
    for (bool done = false; !done && !c.abort;) {
        int running = 0;
        curl_multi_perform(c.multi, &running);
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(c.multi, &queued)) {
            if (m->msg == CURLMSG_DONE) {
                result = m->data.result;
                done = true;
            }
        }
        if (done) break;
        curl_multi_poll(c.multi, nullptr, 0, 10, nullptr);
        // The interface keeps running while the server is waited for.
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    // Removing a request still under way ends it.
    curl_multi_remove_handle(c.multi, c.easy);
    c.busy = false;
    return EndWait(c, FromCurl(result));
}

int FtpClient::EndWait(Channel& c, int result) {
    if (!std::exchange(c.abort, false)) return result;
    // The server may still answer the request ended: the connection goes,
    // and nothing more is asked on it.
    ResetConnection(c);
    return FCE_ERR_HALTED;
}

int FtpClient::PerformOffThread(Channel& c) {
    c.busy = true;
    c.abort = false;
    c.stop = false;
    c.finished = false;
    int result = FCE_ERR_INIT;
    if (curl_multi_add_handle(c.multi, c.easy) == CURLM_OK) {
        // Polled as often as Perform does: between the steps of a listing
        // libcurl may wait on nothing it can be woken by.
        c.worker = std::thread(RunTransfer, &c);
        // The interface keeps running while the worker reads.
        while (!c.finished.load(std::memory_order_acquire)) {
            if (QCoreApplication::instance()) QCoreApplication::processEvents();
            if (c.abort && !c.stop) {
                c.stop = true;
                curl_multi_wakeup(c.multi);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        c.worker.join();
        result = FromCurl(c.workerResult);
    }
    c.busy = false;
    return EndWait(c, result);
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
    if (!SplitHost(host, name, port)) return FCE_ERR_BAD_HOST;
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
    c->serverPath = QStringLiteral("/");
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
    StartRequest(*c, path);
    curl_easy_setopt(c->easy, CURLOPT_NOBODY, 1L);
    const int result = Perform(*c);
    if (result == FCE_ERR_NOT_FOUND || result == FCE_ERR_SERVER) return FCE_ERR_SERVER_DIR;
    if (result < 0) return result;
    c->serverPath = path;
    c->listedNames.clear();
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

int FtpClient::fceGetList(int channel, int kind, QString& buffer) {
    const CallScope scope(*this);
    int error = FCE_OK;
    Channel* c = ReadyChannel(channel, error);
    if (!c) return error;
    if (kind == 1) {
        StartRequest(*c, c->serverPath);
        curl_easy_setopt(c->easy, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(c->easy, CURLOPT_DEBUGFUNCTION, KeepListing);
        curl_easy_setopt(c->easy, CURLOPT_DEBUGDATA, c);
        curl_easy_setopt(c->easy, CURLOPT_VERBOSE, 1L);
        // A long listing arrives in one read of libcurl's, and is taken in
        // as it arrives: both on the worker, so that neither holds the
        // interface.
        const int result = PerformOffThread(*c);
        buffer.clear();
        c->listedNames.clear();
        if (result == FCE_ERR_NOT_FOUND) return FCE_NO_FILES;
        if (result < 0) return result;
        // Lines may end in CR LF or LF alone.
        TakeAsciiLines(*c, true);
        if (c->ascii) {
            buffer = std::exchange(c->asciiListing, QString());
        } else {
            buffer.reserve(c->listing.size() + c->listing.size() / 8);
            for (const ListedName& n : ReadableNames(c->listing)) {
                if (!n.faithful) c->listedNames.insert(n.readable, n.raw);
                buffer += n.readable + QStringLiteral("\r\n");
            }
        }
        c->listing = QByteArray();
        return int(qMin<qsizetype>(buffer.size(), INT_MAX));
    }
    if (kind == 2) {
        // The name ends at its zero character; blanks before it are part of it.
        const QString name = buffer.section(QChar(0), 0, 0);
        if (!IsPlainFtpName(name)) return FCE_ERR_BAD_NAME;
        StartRequest(*c, c->serverPath + EscapedName(ServerName(*c, name)));
        curl_easy_setopt(c->easy, CURLOPT_NOBODY, 1L);
        ListenToDialogue(*c);
        const int result = Perform(*c);
        if (result < 0) return result;
        // Read from the reply itself: libcurl takes "213 abc" for 0 bytes.
        const std::optional<qint64> size = SizeOfReply(ReplyTo(c->dialogue, "SIZE"));
        c->dialogue.clear();
        if (!size) return FCE_ERR_NOT_FOUND;
        buffer = name + u'\t' + QString::number(*size);
        return int(buffer.size());
    }
    return FCE_ERR_PARAM;
}

void FtpClient::ListenToDialogue(Channel& c) {
    c.dialogue.clear();
    curl_easy_setopt(c.easy, CURLOPT_DEBUGFUNCTION, KeepDialogue);
    curl_easy_setopt(c.easy, CURLOPT_DEBUGDATA, &c);
    curl_easy_setopt(c.easy, CURLOPT_VERBOSE, 1L);
}

int FtpClient::FileFacts(int channel, const QString& name, FtpFileFacts& facts) {
    const CallScope scope(*this);
    facts = FtpFileFacts();
    int error = FCE_OK;
    Channel* c = ReadyChannel(channel, error);
    if (!c) return error;
    if (!IsPlainFtpName(name)) return FCE_ERR_BAD_NAME;
    const QByteArray raw = ServerName(*c, name);
    StartRequest(*c, c->serverPath + EscapedName(raw));
    curl_easy_setopt(c->easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c->easy, CURLOPT_FILETIME, 1L);
    ListenToDialogue(*c);
    int result = Perform(*c);
    // A file the server does not know is no facts, not a failure.
    if (result < 0 && result != FCE_ERR_NOT_FOUND && result != FCE_ERR_SERVER_DIR) {
        c->dialogue.clear();
        return result;
    }
    facts.size = SizeOfReply(ReplyTo(c->dialogue, "SIZE"));
    facts.modified = TimeOfReply(ReplyTo(c->dialogue, "MDTM"));
    c->dialogue.clear();
    // A server that refuses SIZE may still list the file with its size. A
    // name that begins with "-" would be read as LIST's options.
    if (facts.size || raw.startsWith('-')) return FCE_OK;
    StartRequest(*c, c->serverPath);
    const QByteArray command = "LIST " + raw;
    curl_easy_setopt(c->easy, CURLOPT_CUSTOMREQUEST, command.constData());
    curl_easy_setopt(c->easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(c->easy, CURLOPT_WRITEDATA, c);
    result = Perform(*c);
    if (result >= 0) facts.size = SizeOfListLine(c->listing);
    c->listing.clear();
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

int FtpClient::fceGetFile(int channel, const QString& name, const QString& localName) {
    const CallScope scope(*this);
    int error = FCE_OK;
    Channel* c = ReadyChannel(channel, error);
    if (!c) return error;
    const QString target = localName.isEmpty() ? name : localName;
    if (!IsPlainFtpName(name)) return FCE_ERR_BAD_NAME;
    for (const QString& part : target.split(u'/'))
        if (!IsPlainFtpName(part)) return FCE_ERR_BAD_NAME;
    if (c->localDir.isEmpty()) return FCE_ERR_LOCAL_DIR;
    // A local file of that name is somebody's: it is never replaced. Opened
    // for reading too, so that a read lock can mark it as being written.
    const QByteArray local = QFile::encodeName(c->localDir + u'/' + target);
    c->fd = ::open(local.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (c->fd < 0) return FCE_ERR_OPEN_FILE;
    c->bytes = 0;
    c->announced = -1;
    c->limit = std::exchange(c->nextLimit, -1);
    c->overran = false;
    c->writeFailed = false;
    c->stop = false;
    c->finished = false;
    StartRequest(*c, c->serverPath + EscapedName(ServerName(*c, name)));
    curl_easy_setopt(c->easy, CURLOPT_WRITEFUNCTION, WriteFile);
    curl_easy_setopt(c->easy, CURLOPT_WRITEDATA, c);
    curl_easy_setopt(c->easy, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
    // The file is read to the server's end of it: a SIZE answer that is
    // short, refused or changing neither cuts nor fails the download. What
    // arrived is compared with the size afterwards, by the caller.
    curl_easy_setopt(c->easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    // With that, libcurl no longer reads the size the 150 reply names: it
    // is taken here, for the caller's comparison.
    curl_easy_setopt(c->easy, CURLOPT_DEBUGFUNCTION, KeepAnnouncedSize);
    curl_easy_setopt(c->easy, CURLOPT_DEBUGDATA, c);
    curl_easy_setopt(c->easy, CURLOPT_VERBOSE, 1L);
    if (c->autoDriver) {
        const int result = Perform(*c);
        return FinishTransfer(*c, result);
    }
    c->transfer = true;
    c->lastResult = FCE_OK;
    if (curl_multi_add_handle(c->multi, c->easy) != CURLM_OK) {
        c->transfer = false;
        return FinishTransfer(*c, FCE_ERR_INIT);
    }
    c->worker = std::thread(RunTransfer, c);
    return FCE_OK;
}

int FtpClient::FinishTransfer(Channel& c, int result) {
    if (c.fd >= 0) {
        if (::close(c.fd) != 0 && result == FCE_OK) result = FCE_ERR_WRITE;
        c.fd = -1;
    }
    if (c.overran)
        result = FCE_ERR_OVERRUN;
    else if (c.writeFailed)
        result = FCE_ERR_WRITE;
    c.lastResult = result;
    return result;
}

int FtpClient::SetDownloadLimit(int channel, qint64 bytes) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    c->nextLimit = bytes < 0 ? -1 : bytes;
    return FCE_OK;
}

int FtpClient::fceDriver(int channel) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    if (!c->transfer) return c->lastResult < 0 ? c->lastResult : 0;
    if (!c->finished.load(std::memory_order_acquire)) return 1;
    c->worker.join();
    c->transfer = false;
    return FinishTransfer(*c, FromCurl(c->workerResult));
}

int FtpClient::AbortTransfer(int channel) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    if (!c->transfer) return FCE_OK;
    StopWorker(*c);
    c->transfer = false;
    FinishTransfer(*c, FCE_ERR_HALTED);
    return FCE_OK;
}

int FtpClient::fceDelFile(int channel, const QString& name) {
    const CallScope scope(*this);
    int error = FCE_OK;
    Channel* c = ReadyChannel(channel, error);
    if (!c) return error;
    if (!IsPlainFtpName(name)) return FCE_ERR_BAD_NAME;
    StartRequest(*c, c->serverPath);
    curl_easy_setopt(c->easy, CURLOPT_NOBODY, 1L);
    const QByteArray command = "DELE " + ServerName(*c, name);
    curl_slist* commands = curl_slist_append(nullptr, command.constData());
    curl_easy_setopt(c->easy, CURLOPT_QUOTE, commands);
    const int result = Perform(*c);
    curl_easy_setopt(c->easy, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
    return result == FCE_ERR_SERVER ? FCE_ERR_DELETE : result;
}

int FtpClient::Pause(int channel, std::chrono::milliseconds time) {
    const CallScope scope(*this);
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    if (c->busy || c->transfer) return FCE_ERR_BUSY;
    c->busy = true;
    c->abort = false;
    const auto until = std::chrono::steady_clock::now() + time;
    while (!c->abort && std::chrono::steady_clock::now() < until) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    c->busy = false;
    return EndWait(*c, FCE_OK);
}

int FtpClient::AbortWait(int channel) {
    int error = FCE_OK;
    Channel* c = ChannelOf(channel, error);
    if (!c) return error;
    if (c->busy) c->abort = true;
    return FCE_OK;
}

bool FtpClient::IsWaiting(int channel) const {
    return channel >= 0 && channel < int(channels_.size()) && channels_[size_t(channel)]->busy;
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
