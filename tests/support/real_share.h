#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

namespace velmora::test {

// A folder shared the way offices mount their shares, on this machine: sshfs
// over an sshd on 127.0.0.1 (its keys in the work folder), bindfs, or SMB
// through smbnetfs with a samba server, the two in a network namespace of
// their own (smbnetfs reaches samba only on port 445). Files written straight
// into backing() stand for another machine's writer on the server.
class RealShare {
  public:
    // BindfsLocks: bindfs passing locks on to the served folder
    // (--enable-lock-forwarding), so that its mounts see each other's locks,
    // as NFS with its lock service and kernel SMB do.
    enum class Kind { Sshfs, Bindfs, Smb, BindfsLocks };
    static const char* Name(Kind kind);
    static constexpr Kind kAll[] = {Kind::Sshfs, Kind::Bindfs, Kind::Smb};
    enum class Access { ReadWrite, ReadOnly };

    RealShare(Kind kind, const QString& workFolder, Access access = Access::ReadWrite);
    ~RealShare();
    RealShare(const RealShare&) = delete;
    RealShare& operator=(const RealShare&) = delete;

    // False where the share cannot be mounted here (reason() says why).
    bool mounted() const { return mounted_; }
    QString reason() const { return reason_; }
    // The shared folder as the workstation sees it, and as its server keeps
    // it.
    QString path() const { return path_; }
    QString backing() const { return backing_; }
    // The same shared folder mounted once more, as another workstation
    // mounts it: its path there, or an empty text (reason() says why).
    QString AddMount();
    // The server stops answering (its processes stopped, SIGSTOP), as a
    // server that hangs: every call through the share waits until it goes
    // on (SIGCONT). sshfs only; false elsewhere.
    bool StopServer();
    bool ContinueServer();

  private:
    pid_t Start(const QStringList& argv, const QString& log, bool inNamespace = false,
                const QString& home = QString());
    bool AwaitMount(pid_t daemon, const QString& mountPoint, const QString& what);
    // Each mounts the share at a new mount point: its path there, or empty.
    QString MountSshfs();
    QString MountBindfs();
    QString MountSmb();
    QString Mount();
    QString NextMountPoint();
    QStringList AccessOptions() const;
    bool StartSshd();
    // Signals the sshd and every process it started.
    bool SignalServer(int signal);
    bool StartSamba();

    Kind kind_;
    Access access_;
    QString work_;
    QString backing_;
    QStringList mountPoints_;
    QString path_;
    QString namespace_;
    int sshPort_ = 0;
    pid_t sshd_ = 0;
    QString sambaHome_;
    std::vector<pid_t> daemons_;
    bool mounted_ = false;
    QString reason_;
};

} // namespace velmora::test
