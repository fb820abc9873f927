#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::test {

// vsftpd (Debian's, installed by scripts/install-deps) on 127.0.0.1 on a port
// of its own, run by the test with a configuration of the test's own for as
// long as the object lives: anonymous log-in with write, delete and rename,
// serving the folder "in" under `root`; its listing as vsftpd has it at its
// defaults (LIST's minute, MDTM's second, no MLSD or MLST). `extra` lines are
// added to the configuration (a rate, a command denied). vsftpd needs the
// machine's administrator (it changes into its folder as root).
class VsftpdServer {
  public:
    VsftpdServer(const QString& root, const QStringList& extra = {});
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    // Why it cannot run here (no vsftpd, not the administrator); empty
    // when it can.
    static QString Missing();

    bool IsRunning() const { return port_ > 0; }
    QString Host() const;
    QString User() const { return QStringLiteral("anonymous"); }
    QString Password() const { return QStringLiteral("clerk@example.org"); }
    // The server folder of the files, as a profile names it.
    QString Folder() const { return QStringLiteral("in"); }
    // That folder on this computer.
    QString FilesPath() const { return files_; }
    // "CMD <verb>" for each command the server has logged so far, in order.
    QStringList Log() const;

  private:
    QString files_;
    QString logFile_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
};

} // namespace velmora::test
