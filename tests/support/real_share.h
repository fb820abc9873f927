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
    // Unionfs: unionfs-fuse over the served folder as its one read-write
    // branch. Rclone: rclone's mount of the served folder without its cache
    // (--vfs-cache-mode off), a share that refuses to finish some writes.
    enum class Kind { Sshfs, Bindfs, Smb, BindfsLocks, Unionfs, Rclone };
    static const char* Name(Kind kind);
    static constexpr Kind kAll[] = {Kind::Sshfs, Kind::Bindfs, Kind::Smb};
    enum class Access { ReadWrite, ReadOnly };

    // `login`: sshfs logs in as this user of the server (an empty text: as
    // the test's own user); the served folder and the work folder above it
    // are opened for others to pass through, and the user must exist here.
    RealShare(Kind kind, const QString& workFolder, Access access = Access::ReadWrite,
              const QString& login = QString());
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
    // The workstation's own mount fails: its FUSE daemon is killed, and
    // every call through the mount answers that it is not connected
    // (ENOTCONN) until Remount. False where no daemon was started here.
    bool KillClient();
    // The mount put back as it was, at the same place: the failed mount is
    // unmounted and its daemon started again. False where it did not mount.
    bool Remount();

  private:
    pid_t Start(const QStringList& argv, const QString& log, bool inNamespace = false,
                const QString& home = QString());
    bool AwaitMount(pid_t daemon, const QString& mountPoint, const QString& what);
    // Each mounts the share at a new mount point: its path there, or empty.
    QString MountSshfs();
    QString MountBindfs();
    QString MountSmb();
    QString MountUnionfs();
    QString MountRclone();
    // The daemon started for `point`; `point` empty: at a new mount point.
    QString Mount(const QString& point = QString());
    QString NextMountPoint();
    // Lets the login user pass through the work folder and read the keys.
    void OpenForLogin();
    QStringList AccessOptions() const;
    bool StartSshd();
    // Signals the sshd and every process it started.
    bool SignalServer(int signal);
    bool StartSamba();

    Kind kind_;
    Access access_;
    QString login_;
    // The mount point the next Mount uses (Remount), and each mount's
    // daemon.
    QString again_;
    std::vector<pid_t> clients_;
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
