// Inside the FTP client library: one channel's handles and state, and the
// helpers its parts share (ftp_client.cpp: the session steps;
// ftp_client_waits.cpp: requests and their waits; ftp_client_listing.cpp: the
// listing and the looks at a file; ftp_client_transfer.cpp: a download).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

#include "platform/ftp/ftp_client.h"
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
    // Its whole path on the server, ending in "/" (empty: not known): as the
    // server named it after the change of folder (PWD) where it did.
    QByteArray folderOnServer;
    // The address and port the log-in reached ("127.0.0.1:21", "[2001:db8::1]:21").
    QString reached;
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
    // Names of the last listing left out as no plain name (a backslash or a
    // control character in it): those of the ASCII pass, and in all.
    int refusedAscii = 0;
    int refusedNames = 0;
    // The names of the last listing whose readable form is not their UTF-8
    // spelling, by that form, as the server sent them.
    QHash<QString, QByteArray> listedNames;
    // What a listing request's lines are: names (NLST), MLSD lines (the
    // files' names and facts), LIST lines (facts only) or LIST lines whose
    // files' names are the name listing too (a server refusing a bare NLST).
    enum class Lines { Names, Mlsd, List, ListNames } lines = Lines::Names;
    QByteArray pending; // an MLSD or LIST line not yet whole
    // The entries of the last listing by name as the server sent it (MLSD,
    // or LIST beside NLST); empty when it gave none.
    QHash<QByteArray, ftp_replies::ListedEntry> listedEntries;
    // The server refused MLSD, MLST, or NLST without a folder named, in this
    // session.
    bool noMlsd = false;
    bool noMlst = false;
    bool noNlst = false;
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
    std::atomic<bool> started{false};  // the server opened the download (a 1xx reply)
    qint64 limit = -1;                 // the caller's bound on the download's bytes
    qint64 nextLimit = -1;             // the bound set for the next download
    bool overran = false;              // the server sent past a bound (read after the join)
    // The commands and replies of the last request run on the interface
    // thread, a line each ("> SIZE a.wav", "< 213 1000"); no PASS line.
    QByteArray dialogue;
    // The server answered the request with 421: it closes the connection
    // (written by a worker, read after the join).
    bool closedByServer = false;
    // When the channel last heard from the server, for the keep-alive.
    std::chrono::steady_clock::time_point lastExchange;
    // A NOOP of the running wait was refused or met a closed connection: no
    // more until the next request.
    bool keepAliveEnded = false;
    // The URL path of the running or last download, and whether it was
    // asked again after the server closed the connection it met.
    QString downloadPath;
    bool askedAgain = false;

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

namespace ftp_detail {

// The client's result for a libcurl code.
int FromCurl(CURLcode code);
// The result of the channel's request that ended with `code`: a 421 the
// server sent makes it FCE_ERR_CLOSED.
int ResultOf(const FtpClient::Channel& c, CURLcode code);
// Notes a reply line of the server that closes the connection; every
// callback of a request's dialogue calls it.
void NoteReply(FtpClient::Channel& c, curl_infotype type, const char* data, size_t size);
// The bytes to ask the server for: those it listed under that name, else
// the name's UTF-8 spelling.
QByteArray ServerName(const FtpClient::Channel& c, const QString& name);
QString EscapedName(const QByteArray& raw);
// The URL path of a server folder: a leading "/" starts at the root ("%2F"
// as the first step), anything else at the log-in folder.
QString ServerPath(const QString& folder);
// libcurl's callbacks.
size_t DropBody(char*, size_t size, size_t count, void*);
int KeepDialogue(CURL*, curl_infotype type, char* data, size_t size, void* user);
int NoteClosing(CURL*, curl_infotype type, char* data, size_t size, void* user);
// The worker of one download or listing: runs the multi handle until the
// transfer ends or the interface thread asks it to stop.
void RunTransfer(FtpClient::Channel* c);

} // namespace ftp_detail
} // namespace velmora
