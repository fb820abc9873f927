// The requests of a channel and their waits: every one lets the interface
// run while the server is waited for, and ends at once when asked.
#include <QCoreApplication>

#include <chrono>
#include <utility>

#include "platform/ftp/ftp_channel.h"

namespace velmora {

namespace ftp_detail {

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

size_t DropBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

int ResultOf(const FtpClient::Channel& c, CURLcode code) {
    return code != CURLE_OK && c.closedByServer ? FCE_ERR_CLOSED : FromCurl(code);
}

void NoteReply(FtpClient::Channel& c, curl_infotype type, const char* data, size_t size) {
    // "421 Control connection timed out.": the server ends the connection;
    // libcurl takes the reply for a timeout.
    if (type == CURLINFO_HEADER_IN && size >= 4 && data[0] == '4' && data[1] == '2' &&
        data[2] == '1' && (data[3] == ' ' || data[3] == '-'))
        c.closedByServer = true;
}

int NoteClosing(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    NoteReply(*static_cast<FtpClient::Channel*>(user), type, data, size);
    return 0;
}

int KeepDialogue(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* c = static_cast<FtpClient::Channel*>(user);
    NoteReply(*c, type, data, size);
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
    const QByteArrayView line(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT && line.startsWith("PASS")) return 0;
    c->dialogue.append(type == CURLINFO_HEADER_IN ? "< " : "> ");
    c->dialogue.append(line);
    if (!c->dialogue.endsWith('\n')) c->dialogue.append('\n');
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

} // namespace ftp_detail

using namespace ftp_detail;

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
    c.folderOnServer.clear();
    c.listing.clear();
    c.asciiListing.clear();
    c.listedNames.clear();
    c.listedEntries.clear();
    c.noMlsd = false;
    c.noMlst = false;
    c.noNlst = false;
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
    // A request whose dialogue nobody keeps still notes a 421.
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, NoteClosing);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, &c);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    c.closedByServer = false;
    c.keepAliveEnded = false;
    c.listing.clear();
    c.asciiListing.clear();
    c.ascii = true;
    c.asciiRead = 0;
    c.refusedAscii = 0;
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
    c.lastExchange = std::chrono::steady_clock::now();
    return EndWait(c, ResultOf(c, result));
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
        result = ResultOf(c, c.workerResult);
    }
    c.busy = false;
    c.lastExchange = std::chrono::steady_clock::now();
    return EndWait(c, result);
}

void FtpClient::ListenToDialogue(Channel& c) {
    c.dialogue.clear();
    curl_easy_setopt(c.easy, CURLOPT_DEBUGFUNCTION, KeepDialogue);
    curl_easy_setopt(c.easy, CURLOPT_DEBUGDATA, &c);
    curl_easy_setopt(c.easy, CURLOPT_VERBOSE, 1L);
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
    for (auto now = std::chrono::steady_clock::now(); !c->abort && now < until;
         now = std::chrono::steady_clock::now()) {
        if (c->connected && !c->keepAliveEnded && now - c->lastExchange >= keepAliveEvery_) {
            // Only a NOOP ended by the interface ends the pause (the
            // connection gone with it); a failed one does not.
            if (KeepAlive(*c) == FCE_ERR_HALTED) return FCE_ERR_HALTED;
            continue;
        }
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    c->busy = false;
    return EndWait(*c, FCE_OK);
}

int FtpClient::KeepAlive(Channel& c) {
    StartRequest(c, c.serverPath);
    curl_easy_setopt(c.easy, CURLOPT_NOBODY, 1L);
    curl_slist* commands = curl_slist_append(nullptr, "NOOP");
    // Sent as a step of the request (libcurl sends commands after a request
    // while the interface waits).
    curl_easy_setopt(c.easy, CURLOPT_QUOTE, commands);
    const int result = Perform(c);
    curl_easy_setopt(c.easy, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
    // Ended by the interface: the connection is gone, and the wait with it.
    if (result == FCE_ERR_HALTED) return result;
    c.busy = true;
    // A refused NOOP costs the connection (libcurl closes it) and one met by
    // a close found it gone: another would only log in again each time. The
    // next request opens it again, once.
    if (result < 0) c.keepAliveEnded = true;
    return result;
}

int FtpClient::AgainIfClosed(const std::function<int()>& request) {
    const int result = request();
    // The closed connection is gone from libcurl's cache: the next request
    // logs in again and changes to the folder.
    if (result != FCE_ERR_CLOSED && result != FCE_ERR_LOST) return result;
    const int again = request();
    // Opening it again failed as well: the look failed because the server
    // closed the connection.
    switch (again) {
    case FCE_ERR_LOST:
    case FCE_ERR_TIMEOUT:
    case FCE_ERR_CONNECT:
    case FCE_ERR_LOGIN:
    case FCE_ERR_NETWORK:
        return FCE_ERR_CLOSED;
    default:
        return again;
    }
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

} // namespace velmora
