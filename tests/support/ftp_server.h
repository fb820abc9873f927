#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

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
        // Bytes a download sends before the server goes silent, connections
        // left open; below 0: the whole file.
        qint64 stallAfter = -1;
        // Names taken and given byte for byte as they are on disk, UTF-8 or
        // not (the stock server turns bytes that are not UTF-8 into "?").
        bool rawNames = false;
        // Served names (raw bytes) that stand for a file on disk of another
        // name, in listings and requests: a name longer than the disk holds.
        std::vector<std::pair<QByteArray, QByteArray>> aliases;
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

  private:
    Options options_;
    std::unique_ptr<QProcess> process_;
    QString listingFile_;
    QString aliasFile_;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

} // namespace velmora::test
