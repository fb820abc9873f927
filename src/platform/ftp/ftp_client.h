#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// Result codes of the FTP client calls: 0 or more is success. Every code
// below 0 has a text (fceErrorText).
enum FceResult : int {
    FCE_OK = 0,
    FCE_ERR_INIT = -1,          // the transfer library could not be started
    FCE_ERR_CHANNELS = -2,      // channel count outside 1 to kFceMaxChannels
    FCE_ERR_NOT_ATTACHED = -3,  // no fceAttach before, or released since
    FCE_ERR_ATTACHED = -4,      // attached already
    FCE_ERR_CHANNEL = -5,       // no such channel
    FCE_ERR_NOT_CONNECTED = -6, // no fceConnect on the channel
    FCE_ERR_BAD_HOST = -7,      // a server name with "/", "\", "@", blanks or controls
    FCE_ERR_NETWORK = -8,       // the server name cannot be resolved
    FCE_ERR_CONNECT = -9,       // the server refused or did not answer the connection
    FCE_ERR_LOGIN = -10,        // user name or password refused
    FCE_ERR_LOCAL_DIR = -11,    // no such local folder
    FCE_ERR_SERVER_DIR = -12,   // the server has no such folder
    FCE_ERR_OPEN_FILE = -13,    // the local file cannot be created
    FCE_ERR_BAD_NAME = -14,     // a file name that is not a plain name
    FCE_ERR_BUSY = -15,         // the channel is in the middle of a request
    FCE_ERR_NOT_FOUND = -16,    // no such file on the server
    FCE_ERR_TIMEOUT = -17,      // the server stopped answering
    FCE_NO_FILES = -18,         // the server folder lists no files
    FCE_ERR_LOST = -19,         // the connection broke off
    FCE_ERR_WRITE = -20,        // the local file cannot be written
    FCE_ERR_DELETE = -21,       // the server refused the delete
    FCE_ERR_PARAM = -22,        // an unknown parameter or mode
    FCE_ERR_PASV = -23,         // the data connection could not be set up
    FCE_ERR_SERVER = -24,       // any other refusal or failure of the server
    FCE_ERR_HALTED = -25,       // the program ended the transfer before its end
    FCE_ERR_OVERRUN = -26,      // the server sent more than the size announced
    FCE_ERR_CLOSED = -27,       // the server closed the connection (421), and it was
                                // no use to connect again
    FCE_ERR_NOT_STARTED = -28,  // the server did not start the download within the
                                // stall limit (no 150 reply: a file it holds locked)
};

constexpr int kFceMaxChannels = 32;

// A name that, joined to a folder, stays in that folder and shows as it is
// spelt: not empty, "." or "..", no "/" or "\", no control characters (C0,
// DEL, C1) and no bidirectional overrides or isolates.
bool IsPlainFtpName(const QString& name);

// The server's name, in its ASCII form, and port from a Server ID ("host" or
// "host:port", port 21 when none is given); false for one the address could
// be bent by (a path, a user part, blanks or controls).
bool SplitFtpServerId(const QString& text, QByteArray& host, int& port);

// fceSetInteger / fceGetInteger parameters.
constexpr int kFceAutoDriver = 6;     // 1: fceGetFile returns when the file is done;
                                      // 0: fceDriver carries the transfer step by step
constexpr int kFceBytesSoFar = 10;    // bytes of the running or last transfer
constexpr int kFceAnnouncedSize = 11; // the size the server's reply to the
                                      // download request named ("150 ...
                                      // (n bytes)"); -1 when it named none
constexpr int kFcePassiveMode = 12;   // 1: passive (the server names the data port)
constexpr int kFceBinaryMode = 'B';   // fceSetMode
constexpr int kFceAsciiMode = 'A';

// What one look at a file of the server folder found. Each fact is there
// only when the server answered it in a form that can be read: a refused or
// unreadable answer ("213 abc") is an unknown, never 0.
struct FtpFileFacts {
    std::optional<qint64> size; // SIZE, or the file's listing line when SIZE gives none
    QString modified;           // MDTM's answer as sent ("20261215060102"); empty: none
    // The time the file's listing line gives, marked by its kind:
    // "modify=20261215060102" (MLSD, MLST) or "list=Dec 15 06:01" (LIST);
    // empty: none. Two such times tell something only when of one kind.
    QString listed;
    // The look found the file: the server gave one of the facts.
    bool Found() const { return size || !modified.isEmpty() || !listed.isEmpty(); }
};

// The FTP client library over libcurl. Each channel has its own transfer
// handle and multi handle, so one logged-in control connection is reused by
// every request of a session and closed with the channel. A connection the
// server has closed (a 421 reply, or its end) is opened again by the next
// request with the session's log-in and folder; a look, a listing or a change
// of folder that met the close is asked once more on the new connection. Every call runs on
// the interface thread: a request that has to wait for the server lets the
// event loop run meanwhile. A download started with the automatic driver off
// moves its bytes on a worker thread of its own, and fceDriver only reads
// how it stands, so the interface never waits for the network. Credentials
// travel only in libcurl's user name and password options, never in a URL or
// a text.
class FtpClient {
  public:
    // How long any request may wait without an answer or a byte (the
    // connect, the log-in, a listing, SIZE, RETR, DELE) before it fails as a
    // timeout.
    static constexpr std::chrono::seconds kStallLimit{30};
    // How long a connection that waits (Pause) stays without a command
    // before a NOOP keeps it from the server's idle limit.
    static constexpr std::chrono::milliseconds kKeepAliveEvery{5000};

    FtpClient() = default;
    explicit FtpClient(std::chrono::seconds stallLimit,
                       std::chrono::milliseconds keepAliveEvery = kKeepAliveEvery)
        : stallLimit_(stallLimit), keepAliveEvery_(keepAliveEvery) {}
    virtual ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Starts the library with the given number of channels (0-based).
    virtual int fceAttach(int channels);
    // Logs in; host is a name or address, optionally followed by ":port".
    // An open connection of the channel is closed first.
    virtual int fceConnect(int channel, const QString& host, const QString& user,
                           const QString& password);
    // The folder downloads are written to; it must exist and be writable.
    virtual int fceSetLocalDir(int channel, const QString& folder);
    // Changes to a folder on the server: "/" is the root, "/a/b" is taken
    // from the root, "a/b" from the log-in folder.
    virtual int fceSetServerDir(int channel, const QString& folder);
    // kFceBinaryMode or kFceAsciiMode.
    virtual int fceSetMode(int channel, int mode);
    virtual int fceSetInteger(int channel, int parameter, int value);
    virtual qint64 fceGetInteger(int channel, int parameter);
    // kind 1: the names of the server folder's files, each ended by CR LF,
    // into `buffer`; the result is the text's length, 0 or FCE_NO_FILES for
    // none. MLSD lists them with their sizes and times and leaves folders
    // out; where the server has no MLSD, NLST gives the names and LIST their
    // facts (a name LIST shows as a folder or a link is left out), and where
    // it refuses NLST without a folder named, LIST gives both.
    // Names that are not plain (IsPlainFtpName) are left out. A name is
    // given in a readable form: its text when it is UTF-8, else its
    // Windows-1252 reading; one too long for a local file is cut (keeping
    // its extension), and a form met before is numbered ("x_1.wav"). Until
    // the next listing or change of folder, a request under a readable form
    // asks for the name's bytes as the server sent them.
    // kind 2: `buffer` holds a file name up to its zero character (blanks
    // included); it is replaced by the file's entry (name, tab, size in
    // bytes: the last listing's where it gave one, else SIZE's); the result
    // is the entry's length.
    virtual int fceGetList(int channel, int kind, QString& buffer);
    // Looks at one file of the server folder: its size (SIZE; its listing
    // line when SIZE answers nothing readable), its modification time (MDTM)
    // and the time of its listing line (MLST, else LIST) where MDTM gives
    // none or `listedLike` (a listing's time the look is held against) asks
    // for that kind. A file the server does not know gives no facts and
    // FCE_OK; a failure of the connection gives its code.
    virtual int FileFacts(int channel, const QString& name, FtpFileFacts& facts,
                          const QString& listedLike = QString());
    // What the last listing of the folder gave of a file (its size and
    // listed time), without asking the server; FCE_ERR_NOT_FOUND when it
    // gave nothing of it.
    virtual int ListedFacts(int channel, const QString& name, FtpFileFacts& facts);
    // The times the last listing of the folder gave its files, as
    // FtpFileFacts::listed marks them, without asking the server.
    QStringList ListedTimes(int channel);
    // The size in bytes from an entry of fceGetList kind 2; the two numbers
    // choose fields of the original library's listing formats, and are
    // accepted for its callers: the entry here has one size.
    static qint64 fceFileLength(const QString& entry, int field, int width);
    // Looks `name` up in a kind-1 listing from line `start` (0-based);
    // caseSensitive 1 compares letter case, 0 not. `match` gets the name as
    // listed, or is emptied when it is not listed. Result: the 1-based line,
    // or 0.
    static int fceMatchFile(const QString& list, int start, QString& match, const QString& name,
                            int caseSensitive);
    // Downloads `name` of the server folder into the local folder under the
    // same name, or under `localName` (a plain name, or plain names joined by
    // "/" for a sub-folder) when one is given; an existing local file is
    // never replaced (FCE_ERR_OPEN_FILE). Not one byte past the least of the
    // limit set by SetDownloadLimit and the size the 150 reply names is
    // written: a server sending more ends the download with FCE_ERR_OVERRUN.
    // A download that meets a connection the server closed (421, its end)
    // before any of its bytes was written is asked once more on a new one.
    virtual int fceGetFile(int channel, const QString& name, const QString& localName = QString());
    // The most bytes the channel's next download may bring (below 0: no
    // limit but the 150 reply's); fceGetFile uses it up.
    virtual int SetDownloadLimit(int channel, qint64 bytes);
    // How the running transfer stands, without waiting: above 0 busy, 0 done
    // (also when none runs), below 0 failed (the error code).
    virtual int fceDriver(int channel);
    // Ends the channel's running download at once; fceDriver then answers
    // FCE_ERR_HALTED. The local file stays, closed, for the caller to remove.
    virtual int AbortTransfer(int channel);
    // Deletes `name` in the server folder. A refusal (FCE_ERR_DELETE) keeps
    // the connection; a delete whose answer was lost gives the connection's
    // failure (FCE_ERR_CLOSED, FCE_ERR_LOST, FCE_ERR_TIMEOUT).
    virtual int fceDelFile(int channel, const QString& name);
    // Where a connected channel stands: the address and port its log-in
    // reached ("127.0.0.1:21", "[2001:db8::1]:21"; empty where libcurl named
    // none), and the server folder as the server names it after the change
    // of folder (PWD), ending in "/" (empty where it named none).
    virtual int ReachedFolder(int channel, QString& address, QByteArray& folder);
    // The names of the last listing left out as no plain name (IsPlainFtpName:
    // a backslash, a control character): those files stay on the server.
    int RefusedNames(int channel);
    // Waits the given time with the interface running, as a request of the
    // channel waits: AbortWait ends it (FCE_ERR_HALTED, the connection
    // closed). A connected channel with no transfer sends NOOP whenever it has
    // been quiet for the keep-alive time, so that the server does not end it
    // as idle; once a NOOP is refused or meets a closed connection, none is
    // sent until the next request (which opens the connection again if it
    // must), and the wait goes on.
    virtual int Pause(int channel, std::chrono::milliseconds time);
    // Ends the wait of the channel's request at once, from the interface
    // that the wait lets run: the request answers FCE_ERR_HALTED and the
    // connection is closed (the server may still be answering it), so that
    // nothing more is asked on it. Nothing waits: FCE_OK, nothing changes.
    virtual int AbortWait(int channel);
    // A request of the channel waits for the server.
    bool IsWaiting(int channel) const;
    // Closes the channel's connection; the channel stays usable. Asked
    // while a request waits, it ends that wait and the connection closes
    // as the request returns.
    virtual int fceClose(int channel);
    // Closes every channel and releases the library. Asked while a request
    // waits, it ends every wait, refuses every later call, and the handles go
    // as the request returns.
    virtual int fceRelease();
    // The text of an error code into `text`; the result is its length (0 for
    // a code without a text).
    virtual int fceErrorText(int channel, int code, QString& text);

    bool IsAttached() const { return attached_; }

    // One channel's handles and state (inside the library only).
    struct Channel;

  private:
    // Held by every call that may wait: the library released meanwhile
    // lets its handles go when the last such call returns.
    class CallScope;
    Channel* ChannelOf(int channel, int& error);
    // The channel when it is connected and nothing waits on it; else null,
    // with the error.
    Channel* ReadyChannel(int channel, int& error);
    int Perform(Channel& c);
    // Perform with the transfer on a worker thread.
    int PerformOffThread(Channel& c);
    void StartRequest(Channel& c, const QString& path);
    // The request's commands and replies kept in the channel's dialogue.
    void ListenToDialogue(Channel& c);
    // NOOP on the channel's connection: FCE_ERR_HALTED when the wait was
    // ended meanwhile; a NOOP that failed ends the keep-alive until the next
    // request.
    int KeepAlive(Channel& c);
    // The steps of a request that is asked once more on a new connection
    // when the server closed the one it met.
    int AgainIfClosed(const std::function<int()>& request);
    int ListOnce(Channel& c, QString& buffer);
    // One listing request of the folder; `lines` is a Channel::Lines.
    int ListRequest(Channel& c, int lines);
    // Leaves out of a name listing what LIST showed as no file.
    void DropWhatIsNoFile(Channel& c, QString& buffer);
    int SizeEntryOnce(Channel& c, const QString& name, QString& buffer);
    int FactsOnce(Channel& c, const QString& name, FtpFileFacts& facts, const QString& listedLike);
    // The download request of c.downloadPath, ready to run.
    void StartDownload(Channel& c);
    // True (once per download) when a download that ended with `result`
    // is to be asked again on a new connection: the server closed the one
    // it met, and no byte of it was written.
    bool AskAgain(Channel& c, int result);
    void StopWorker(Channel& c);
    void ResetConnection(Channel& c);
    int FinishTransfer(Channel& c, int curlCode);
    // The end of a wait: an aborted one closes the connection and answers
    // FCE_ERR_HALTED.
    int EndWait(Channel& c, int result);
    void Cleanup();

    std::chrono::seconds stallLimit_ = kStallLimit;
    std::chrono::milliseconds keepAliveEvery_ = kKeepAliveEvery;
    std::vector<Channel*> channels_;
    bool attached_ = false;
    bool globalInit_ = false;
    int calls_ = 0;
    bool releaseAsked_ = false;
};

} // namespace velmora
