/*
 * Writes a vsftpd configuration under the given root, runs the daemon as a child process and reads
 * back the commands it logged. The constructor does the whole setup and returns at the first step
 * that fails, without an error of its own. The port is stored last, once a connection has been
 * accepted, so a port of 0 marks a server that never came up. The log path fixed during setup is
 * the one the command list is later read from.
 */
#include "vsftpd_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ftp_server.h"

namespace velmora::test {

namespace {

constexpr char kVsftpd[] = "/usr/sbin/vsftpd";

} // namespace

QString VsftpdServer::Missing() {
    if (!QFileInfo(QString::fromLatin1(kVsftpd)).isExecutable())
        return QStringLiteral("vsftpd is not installed (scripts/install-deps installs it)");
    if (::geteuid() != 0) return QStringLiteral("vsftpd runs only for the administrator");
    // The constructor looks this user up again and uses the result without a test of its own, so
    // this check has to stay ahead of it.
    if (!::getpwnam("ftp")) return QStringLiteral("vsftpd's user \"ftp\" is missing");
    return QString();
}

VsftpdServer::VsftpdServer(const QString& root, const QStringList& extra) {
    if (!Missing().isEmpty()) return;
    // The anonymous root may not be writable by the anonymous user; its
    // folder "in" is theirs.
    const QString served = root + QStringLiteral("/served");
    files_ = served + QStringLiteral("/in");
    const QString empty = root + QStringLiteral("/empty");
    if (!QDir().mkpath(files_) || !QDir().mkpath(empty)) return;
    ::chmod(QFile::encodeName(root).constData(), 0755);
    ::chmod(QFile::encodeName(served).constData(), 0755);
    ::chmod(QFile::encodeName(empty).constData(), 0755);
    const passwd* ftp = ::getpwnam("ftp");
    // mkpath made the folder as the administrator; anonymous uploads into it need it handed to the
    // ftp user.
    if (::chown(QFile::encodeName(files_).constData(), ftp->pw_uid, ftp->pw_gid) != 0) return;
    logFile_ = root + QStringLiteral("/vsftpd.log");
    const int port = ClosedPort();
    // background=NO keeps the daemon in the process started below, so its state can be watched and
    // killing it ends the listener. log_ftp_protocol writes the command lines that Log() searches
    // for.
    QStringList config{
        QStringLiteral("listen=YES"),
        QStringLiteral("listen_ipv6=NO"),
        QStringLiteral("listen_address=127.0.0.1"),
        QStringLiteral("listen_port=%1").arg(port),
        QStringLiteral("background=NO"),
        QStringLiteral("anonymous_enable=YES"),
        QStringLiteral("local_enable=NO"),
        QStringLiteral("anon_root=") + served,
        QStringLiteral("write_enable=YES"),
        QStringLiteral("anon_upload_enable=YES"),
        QStringLiteral("anon_other_write_enable=YES"),
        QStringLiteral("secure_chroot_dir=") + empty,
        // A sandbox of system calls that a container may not allow.
        QStringLiteral("seccomp_sandbox=NO"),
        QStringLiteral("xferlog_enable=YES"),
        QStringLiteral("log_ftp_protocol=YES"),
        QStringLiteral("vsftpd_log_file=") + logFile_,
    };
    config << extra;
    const QString configFile = root + QStringLiteral("/vsftpd.conf");
    QFile f(configFile);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(config.join(u'\n').toUtf8() + '\n');
    // Closing flushes the buffered text, which vsftpd reads as soon as it starts.
    f.close();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->start(QString::fromLatin1(kVsftpd), {configFile});
    if (!process_->waitForStarted(10000)) return;
    // Listening once a connection is taken.
    QElapsedTimer waited;
    waited.start();
    // Ends early if the process exits, as it may on a configuration line it rejects. Otherwise it
    // tries about every 20 ms for ten seconds; after that port_ stays 0 and the process is left
    // for the destructor.
    while (process_->state() == QProcess::Running && waited.elapsed() < 10000) {
        // The trial connection sends no command, so it adds nothing to what Log() returns.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        const bool taken =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (taken) {
            port_ = port;
            return;
        }
        QThread::msleep(20);
    }
}

VsftpdServer::~VsftpdServer() {
    // process_ is null when the constructor returned before the start.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

QString VsftpdServer::Host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QStringList VsftpdServer::Log() const {
    QStringList log;
    QFile f(logFile_);
    if (!f.open(QIODevice::ReadOnly)) return log;
    static const QByteArray kCommand = "FTP command: Client \"127.0.0.1\", \"";
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype at = line.indexOf(kCommand);
        if (at < 0) continue;
        const QByteArray command = line.mid(at + kCommand.size());
        log << QStringLiteral("CMD ") +
                   QString::fromLatin1(command.left(command.indexOf(' ') >= 0
                                                        ? command.indexOf(' ')
                                                        : command.indexOf('"')))
                       .toUpper();
    }
    return log;
}

} // namespace velmora::test
