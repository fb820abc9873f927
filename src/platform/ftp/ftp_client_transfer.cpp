// A download of one file: its bytes move on a worker thread of its own.
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <utility>

#include "platform/ftp/ftp_channel.h"
#include "platform/ftp/ftp_replies.h"

namespace velmora {

using namespace ftp_detail;

namespace {

using ftp_replies::IsDigit;

// A download reads in large pieces: fewer calls per megabyte.
constexpr long kDownloadBufferBytes = 512L * 1024L;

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

// On the download's worker: whether the server opened the download, and the
// size a "150 ... (n bytes)" reply names.
int KeepAnnouncedSize(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* c = static_cast<FtpClient::Channel*>(user);
    NoteReply(*c, type, data, size);
    if (type != CURLINFO_HEADER_IN) return 0;
    const QByteArrayView line = QByteArrayView(data, qsizetype(size)).trimmed();
    if (!line.startsWith("150 ") && !line.startsWith("125 ")) return 0;
    c->started = true;
    const qsizetype end = line.lastIndexOf(" bytes)");
    if (end < 0) return 0;
    qsizetype start = end;
    while (start > 0 && IsDigit(line.at(start - 1)))
        --start;
    if (start == end || start == 0 || line.at(start - 1) != '(' || end - start > 18) return 0;
    c->announced.store(line.sliced(start, end - start).toLongLong(), std::memory_order_relaxed);
    return 0;
}

} // namespace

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
    c->limit = std::exchange(c->nextLimit, -1);
    c->downloadPath = c->serverPath + EscapedName(ServerName(*c, name));
    c->askedAgain = false;
    StartDownload(*c);
    if (c->autoDriver) {
        int result = Perform(*c);
        if (AskAgain(*c, result)) {
            StartDownload(*c);
            result = Perform(*c);
        }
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

void FtpClient::StartDownload(Channel& c) {
    c.overran = false;
    c.writeFailed = false;
    c.stop = false;
    c.finished = false;
    c.announced = -1;
    c.started = false;
    StartRequest(c, c.downloadPath);
    curl_easy_setopt(c.easy, CURLOPT_WRITEFUNCTION, WriteFile);
    curl_easy_setopt(c.easy, CURLOPT_WRITEDATA, &c);
    curl_easy_setopt(c.easy, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
    // The file is read to the server's end of it: a SIZE answer that is
    // short, refused or changing neither cuts nor fails the download. What
    // arrived is compared with the size afterwards, by the caller.
    curl_easy_setopt(c.easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    // With that, libcurl no longer reads the size the 150 reply names: it
    // is taken here, for the caller's comparison.
    curl_easy_setopt(c.easy, CURLOPT_DEBUGFUNCTION, KeepAnnouncedSize);
    curl_easy_setopt(c.easy, CURLOPT_DEBUGDATA, &c);
    curl_easy_setopt(c.easy, CURLOPT_VERBOSE, 1L);
}

bool FtpClient::AskAgain(Channel& c, int result) {
    // A connection closed while the session was idle (the server's idle
    // limit) says nothing of the file; once a byte is written, asking again
    // would write it twice.
    if (c.askedAgain || (result != FCE_ERR_CLOSED && result != FCE_ERR_LOST) ||
        c.bytes.load(std::memory_order_relaxed) != 0 || c.writeFailed || c.overran)
        return false;
    c.askedAgain = true;
    return true;
}

int FtpClient::FinishTransfer(Channel& c, int result) {
    if (c.fd >= 0) {
        if (::close(c.fd) != 0 && result == FCE_OK) result = FCE_ERR_WRITE;
        c.fd = -1;
    }
    // A server that never opened the download (it holds the file locked
    // while an upload runs) is not a lost connection.
    if (result == FCE_ERR_TIMEOUT && !c.started)
        result = FCE_ERR_NOT_STARTED;
    else if (c.overran)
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
    const int result = ResultOf(*c, c->workerResult);
    if (AskAgain(*c, result)) {
        // On a new connection, with the session's log-in and folder.
        StartDownload(*c);
        if (curl_multi_add_handle(c->multi, c->easy) == CURLM_OK) {
            c->worker = std::thread(RunTransfer, c);
            return 1;
        }
    }
    c->transfer = false;
    c->lastExchange = std::chrono::steady_clock::now();
    return FinishTransfer(*c, result);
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
} // namespace velmora
