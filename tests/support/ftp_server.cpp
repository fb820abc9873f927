/*
 * Runs the Python FTP server as a child process and steers it through its command line alone, so
 * its behaviour is fixed once the constructor has run. The constructor turns the options into
 * arguments, starts the process and blocks until its first output line gives the port. Later
 * output lines are gathered by Log() from the same pipe. The destructor ends the process before it
 * removes the temporary files it was given. Two free helpers find an unused port and set a file's
 * time.
 */
#include "ftp_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {

FtpServer::FtpServer(const QString& root, Options options) : options_(std::move(options)) {
    QStringList args{QStringLiteral(VELMORA_SOURCE_DIR "/tests/support/ftp_server.py"),
                     QStringLiteral("--root"),
                     root,
                     QStringLiteral("--user"),
                     options_.user,
                     QStringLiteral("--password"),
                     options_.password};
    if (options_.rate > 0) args << QStringLiteral("--rate") << QString::number(options_.rate);
    if (!options_.sizeReply.isEmpty()) args << QStringLiteral("--size-reply") << options_.sizeReply;
    if (!options_.mdtmReply.isEmpty()) args << QStringLiteral("--mdtm-reply") << options_.mdtmReply;
    // Here 0 is a real value (nothing is sent before the stall), so only a negative number leaves
    // the argument out.
    if (options_.stallAfter >= 0)
        args << QStringLiteral("--stall-after") << QString::number(options_.stallAfter);
    if (!options_.listing.isEmpty()) {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/velmora-listing-XXXXXX"));
        // The server opens the file by name, so it must outlive this block; the destructor removes
        // it. Leaving the block closes it, which flushes the bytes before the process starts.
        file.setAutoRemove(false);
        if (file.open()) {
            file.write(options_.listing);
            listingFile_ = file.fileName();
            args << QStringLiteral("--listing") << listingFile_;
        }
    }
    if (options_.rawNames) args << QStringLiteral("--raw-names");
    // A RETR held at its second arrival for 1.5 seconds becomes "RETR@2=1.5".
    for (const Options::Hold& h : options_.holds)
        args << QStringLiteral("--hold")
             << QStringLiteral("%1@%2=%3").arg(h.verb).arg(h.nth).arg(h.seconds);
    if (options_.logCommands) args << QStringLiteral("--log-commands");
    if (options_.cutAfter >= 0)
        args << QStringLiteral("--cut-after") << QString::number(options_.cutAfter);
    if (options_.announceSize) args << QStringLiteral("--announce-size");
    for (const QString& command : options_.refused)
        args << QStringLiteral("--refuse") << command;
    for (const Options::Close& c : options_.closes)
        args << (c.afterDoing ? QStringLiteral("--close-after") : QStringLiteral("--close"))
             << QStringLiteral("%1@%2").arg(c.verb).arg(c.nth);
    for (const Options::Close& c : options_.mutes)
        args << QStringLiteral("--mute-after") << QStringLiteral("%1@%2").arg(c.verb).arg(c.nth);
    if (options_.idleTimeout > 0)
        args << QStringLiteral("--idle-timeout") << QString::number(options_.idleTimeout);
    if (options_.dropAfter >= 0)
        args << QStringLiteral("--drop-after") << QString::number(options_.dropAfter);
    if (options_.listOnly) args << QStringLiteral("--list-only");
    if (options_.grainSeconds > 0)
        args << QStringLiteral("--grain") << QString::number(options_.grainSeconds);
    if (options_.bareNlstRefused) args << QStringLiteral("--bare-nlst-refused");
    if (!options_.rewriteDuringDownload.isEmpty())
        args << QStringLiteral("--rewrite-during-retr") << options_.rewriteDuringDownload;
    if (!options_.aliases.empty()) {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/velmora-aliases-XXXXXX"));
        file.setAutoRemove(false);
        if (file.open()) {
            // One alias a line: the served name, a tab, the name on disk, all as raw bytes.
            for (const auto& [served, disk] : options_.aliases)
                file.write(served + '\t' + disk + '\n');
            aliasFile_ = file.fileName();
            args << QStringLiteral("--aliases") << aliasFile_;
        }
    }
    process_ = std::make_unique<QProcess>();
    // Errors go straight to the test's own error output, which leaves standard output for the port
    // line and the log.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The system interpreter carries pyftpdlib; the one first on PATH may not.
    process_->start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_->waitForStarted(10000)) return;
    // Ends at the first whole line or when the process exits; the 200 ms only paces the checks.
    while (process_->state() == QProcess::Running && !process_->canReadLine())
        process_->waitForReadyRead(200);
    const QByteArray line = process_->readLine().trimmed();
    // "PORT 2121" gives 2121. Any other line leaves port_ at 0, which IsRunning() reports as not
    // running.
    if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
}

FtpServer::~FtpServer() {
    Kill();
    if (!listingFile_.isEmpty()) QFile::remove(listingFile_);
    if (!aliasFile_.isEmpty()) QFile::remove(aliasFile_);
}

// Takes only whole lines QProcess has already buffered and never waits, so a command just sent may
// not show yet. Lines add up over calls.
QStringList FtpServer::Log() {
    if (process_) {
        while (process_->canReadLine())
            log_ << QString::fromUtf8(process_->readLine().trimmed());
    }
    return log_;
}

QString FtpServer::Host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

// A second call does nothing. port_ keeps its value, so Host() still names the same address
// afterwards.
void FtpServer::Kill() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

int ClosedPort() {
    // Bound and closed again: nothing listens there afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    // Port 0 in the zeroed address lets the kernel choose a free port, which getsockname then
    // reads back; 0 is returned if either call fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool StampOnAnOddSecond(const QString& path) {
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Drops the milliseconds: 12:30:08.400 becomes 12:30:08, then 12:30:07 below. addSecs carries
    // over minute and day, so second 0 becomes 59 of the minute before.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (now.time().second() % 2 == 0) now = now.addSecs(-1);
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(now, QFileDevice::FileModificationTime);
}

} // namespace velmora::test
