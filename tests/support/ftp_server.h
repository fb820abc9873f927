#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace velmora::test {

// A real FTP server (pyftpdlib, run by /usr/bin/python3) on 127.0.0.1 on a
// port of its own, serving `root` to one user, for as long as the object
// lives.
class FtpServer {
  public:
    struct Options {
        QString user = QStringLiteral("clerk");
        QString password = QStringLiteral("s3cret pass");
        // Bytes per second of every data transfer; 0: as fast as it goes.
        int rate = 0;
        // Raw bytes every name list answers with, in place of the folder's
        // names; empty: the real names.
        QByteArray listing;
        // The reply line every SIZE gets in place of the file's size; empty:
        // the real size.
        QString sizeReply;
        // The reply line every MDTM gets in place of the file's time; empty:
        // the real time.
        QString mdtmReply;
        // Bytes a download sends before the server goes silent, connections
        // left open; below 0: the whole file.
        qint64 stallAfter = -1;
        // Names taken and given byte for byte as they are on disk, UTF-8 or
        // not (the stock server turns bytes that are not UTF-8 into "?").
        bool rawNames = false;
        // Served names (raw bytes) that stand for a file on disk of another
        // name, in listings and requests: a name longer than the disk holds.
        std::vector<std::pair<QByteArray, QByteArray>> aliases;
        // A command held: its `nth` arrival in the run (from 1, counted over
        // all connections) is answered only after `seconds`, never when
        // below 0.
        struct Hold {
            QString verb;
            int nth = 1;
            double seconds = -1;
        };
        std::vector<Hold> holds;
        // Every command arriving is noted in Log() (as is every hold).
        bool logCommands = false;
        // Bytes a download sends before its data connection is closed and
        // the transfer reported complete (226); below 0: the whole file.
        qint64 cutAfter = -1;
        // The reply that opens a download names the file's whole size.
        bool announceSize = false;
        // Commands answered with 502 ("SIZE", "MDTM", "LIST", ...); "VERB@N":
        // only its `N`th arrival in the run (from 1, over all connections).
        QStringList refused;
        // Commands answered with "421" and the control connection closed:
        // the `nth` arrival of `verb` in the run (from 1, over all
        // connections); where `afterDoing`, the command is carried out
        // first (a DELE deletes), and its own answer is lost.
        struct Close {
            QString verb;
            int nth = 1;
            bool afterDoing = false;
        };
        std::vector<Close> closes;
        // Commands carried out (a DELE deletes) and never answered, the
        // connection kept open: the `nth` arrival of `verb` in the run.
        std::vector<Close> mutes;
        // Seconds without a command after which the server closes a control
        // connection ("421 Control connection timed out."); 0: the stock
        // five minutes.
        double idleTimeout = 0;
        // Bytes a download sends before the server drops its control and
        // data connections without a reply; below 0: the whole file.
        qint64 dropAfter = -1;
        // MDTM, MLSD and MLST answered with 502: a file's only time is its
        // LIST line's minute.
        bool listOnly = false;
        // Every file time (LIST's, MLSD's, MDTM's) in steps of this many
        // seconds, as a FAT disk keeps two; 0: as the disk has it.
        int grainSeconds = 0;
        // The run's first download is rewritten in place, at its size, with
        // the bytes of this file once its first piece has been read out: an
        // uploader on the server rewriting the file while it is sent (the
        // server prints "REWRITTEN <path>" once done).
        QString rewriteDuringDownload;
        // As Twisted's FTP server: NLST without a folder named is answered
        // "500 Syntax error: NLST requires an argument", and there is no
        // MLSD or MLST (502).
        bool bareNlstRefused = false;
    };

    FtpServer(const QString& root, Options options);
    explicit FtpServer(const QString& root) : FtpServer(root, Options()) {}
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool IsRunning() const { return port_ > 0; }
    int Port() const { return port_; }
    // "127.0.0.1:<port>", as a profile's Server ID names it.
    QString Host() const;
    const Options& Settings() const { return options_; }
    // Ends the server at once, as a crash would, open connections included.
    void Kill();
    // "CMD <verb>" for each command as it arrived, "HOLD <verb>" when one
    // was held and "REFUSED <verb>" for one of `refused`, in order, as far as
    // the server has told them.
    QStringList Log();

  private:
    Options options_;
    std::unique_ptr<QProcess> process_;
    QString listingFile_;
    QString aliasFile_;
    int port_ = 0;
    QStringList log_;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

// Sets the file's time back to the last odd second, at most a second: a
// folder whose times are all even (or whole minutes) may be a FAT disk's (a
// minute-only server's), and the program waits that grain out; a test that
// did not ask for that stamps its files so.
bool StampOnAnOddSecond(const QString& path);

} // namespace velmora::test
