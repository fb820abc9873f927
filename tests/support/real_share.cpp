/*
 * Mounts a served folder through a real FUSE client (sshfs, bindfs, smbnetfs, unionfs-fuse or
 * rclone) for tests. The constructor goes through Mount to the method for its kind, which starts
 * any server first, takes a mount point, starts the client with Start and waits in AwaitMount. A
 * failed mount gives an empty path. Start enters its children in daemons_, which the destructor
 * ends; clients_ holds the mounts' own daemons, the first mount's in front, and KillClient and
 * Remount rely on that order.
 */
#include "real_share.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {
namespace {

constexpr long kFuseSuperMagic = 0x65735546;
// A daemon starts within a second; the bound only keeps a broken one from
// hanging a test.
constexpr int kAnswerBoundMs = 30000;

// Numbers the network namespaces this process makes. With the process id it keeps their names
// apart: the second one of process 4242 is velmora-4242-1.
QAtomicInt g_namespaces;

// False for a plain folder and also for a mount whose daemon has died, as statfs then fails.
// AwaitMount takes true as the sign of a finished mount, so the work folder must not itself lie on
// FUSE.
bool IsFuse(const QString& path) {
    struct statfs fs {};
    return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 && fs.f_type == kFuseSuperMagic;
}

// A FUSE mount whose daemon is gone: every call answers so.
bool IsFailedMount(const QString& path) {
    struct statfs fs {};
    return ::statfs(QFile::encodeName(path).constData(), &fs) != 0 && errno == ENOTCONN;
}

QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                           QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

// Runs a short command to its end; true when it ended with 0.
bool Run(const QStringList& argv) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(argv.first(), argv.mid(1));
    return p.waitForFinished(kAnswerBoundMs) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

QString UserName() {
    const struct passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
}

// A port of 127.0.0.1 free at the moment of asking.
int FreePort() {
    // Binding to port 0 lets the kernel pick a free port, and getsockname tells which. It is given
    // up again before the return; 0 means that none was had.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Reaps the child as it asks, so it gives true once for a process: after that waitpid answers -1
// and the result is false.
bool Ended(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

bool Write(const QString& path, const QString& text, QFile::Permissions mode) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size() && file.setPermissions(mode);
}

} // namespace

const char* RealShare::Name(Kind kind) {
    switch (kind) {
    case Kind::Sshfs:
        return "sshfs";
    case Kind::Bindfs:
        return "bindfs";
    case Kind::Smb:
        return "smbnetfs";
    case Kind::BindfsLocks:
        return "bindfs_locks";
    case Kind::Unionfs:
        return "unionfs";
    case Kind::Rclone:
        return "rclone";
    }
    return "?";
}

RealShare::RealShare(Kind kind, const QString& workFolder, Access access, const QString& login)
    : kind_(kind), access_(access), login_(login), work_(workFolder),
      backing_(workFolder + QStringLiteral("/served")) {
    QDir().mkpath(backing_);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        reason_ = QStringLiteral("no /dev/fuse");
        return;
    }
    path_ = Mount();
    mounted_ = !path_.isEmpty();
}

RealShare::~RealShare() {
    // A mount whose daemon died still sits on its folder although IsFuse says false, hence the
    // second test. MNT_DETACH takes a mount away even while a file in it is open.
    for (const QString& point : std::as_const(mountPoints_))
        if (IsFuse(point) || IsFailedMount(point))
            ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    // Each daemon leads a process group of its own, with whatever it forked.
    for (const pid_t pid : daemons_) {
        ::kill(-pid, SIGTERM);
        QDeadlineTimer deadline(5000);
        while (!Ended(pid) && !deadline.hasExpired())
            QThread::msleep(5);
        if (!deadline.hasExpired()) continue;
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (!namespace_.isEmpty())
        Run({Tool("ip"), QStringLiteral("netns"), QStringLiteral("del"), namespace_});
}

QString RealShare::AddMount() {
    return mounted_ ? Mount() : QString();
}

// SIGKILL leaves the daemon no chance to unmount, so its point answers ENOTCONN until it is
// detached. The entry in clients_ stays for Remount to find; call Remount before killing again.
bool RealShare::KillClient() {
    if (clients_.empty()) return false;
    const pid_t pid = clients_.front();
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The process is reaped already. Left in the list, it would cost the destructor five seconds
    // of waiting for an end that Ended can no longer see.
    daemons_.erase(std::remove(daemons_.begin(), daemons_.end(), pid), daemons_.end());
    return true;
}

bool RealShare::Remount() {
    if (clients_.empty() || mountPoints_.isEmpty()) return false;
    const QString point = mountPoints_.front();
    if (std::find(daemons_.begin(), daemons_.end(), clients_.front()) != daemons_.end())
        KillClient();
    ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    // With mounts A and B, clients_ goes from {A, B} to {B} here, to {B, A2} in Mount and to {A2,
    // B} by the rotation, so the next KillClient again hits the first mount.
    clients_.erase(clients_.begin());
    const QString mounted = Mount(point);
    if (mounted.isEmpty()) return false;
    // The new daemon stands for the first mount again.
    std::rotate(clients_.begin(), clients_.end() - 1, clients_.end());
    return mounted == path_;
}

bool RealShare::StopServer() {
    return SignalServer(SIGSTOP);
}

bool RealShare::ContinueServer() {
    return SignalServer(SIGCONT);
}

bool RealShare::SignalServer(int signal) {
    if (kind_ != Kind::Sshfs || sshd_ <= 0) return false;
    // The sshd and its descendants (a connection's own sshd, which serves
    // sftp itself): each process's parent as /proc tells it.
    QList<pid_t> family{sshd_};
    // Repeats until a pass adds nobody, as a child may be listed ahead of its parent. Names sort
    // as text: with sshd 900, its child 950 and grandchild 1000, the first pass meets 1000 too
    // early and adds 950, the second adds 1000, and the third ends the loop.
    bool grew = true;
    while (grew) {
        grew = false;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = pid_t(entry.toInt(&number));
            if (!number || family.contains(pid)) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // "pid (name) state ppid ...": the name may hold blanks.
            const QByteArray line = stat.readAll();
            // For "950 (sshd) S 900 ..." the cut begins at the S, two past the last bracket, so
            // rest[1] is the parent, 900. The last bracket is sought because a name may hold
            // brackets too.
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && family.contains(pid_t(rest[1].toInt()))) {
                family << pid;
                grew = true;
            }
        }
    }
    bool all = true;
    // kill stands ahead of `all` so that the rest of the family still gets the signal after one
    // call has failed; the other way round, && would skip them.
    for (const pid_t pid : family)
        all = ::kill(pid, signal) == 0 && all;
    return all;
}

// A point given by Remount is used again; without one, NextMountPoint makes a new folder. again_
// is cleared afterwards, so that a later AddMount does not land on the old point.
QString RealShare::Mount(const QString& point) {
    again_ = point;
    QString mounted;
    switch (kind_) {
    case Kind::Sshfs:
        mounted = MountSshfs();
        break;
    case Kind::Bindfs:
    case Kind::BindfsLocks:
        mounted = MountBindfs();
        break;
    case Kind::Smb:
        mounted = MountSmb();
        break;
    case Kind::Unionfs:
        mounted = MountUnionfs();
        break;
    case Kind::Rclone:
        mounted = MountRclone();
        break;
    }
    again_.clear();
    // Relies on the client being the last process its method starts: sshd and smbd come before
    // sshfs and smbnetfs, so back() is the client.
    if (!mounted.isEmpty()) clients_.push_back(daemons_.back());
    return mounted;
}

QString RealShare::NextMountPoint() {
    if (!again_.isEmpty()) return again_;
    // Gives mount, then mount2, mount3 and so on. The point is recorded before its daemon starts,
    // so the destructor looks at it even if mounting fails.
    const QString point = mountPoints_.isEmpty()
                              ? work_ + QStringLiteral("/mount")
                              : work_ + QStringLiteral("/mount%1").arg(mountPoints_.size() + 1);
    QDir().mkpath(point);
    mountPoints_ << point;
    return point;
}

QStringList RealShare::AccessOptions() const {
    if (access_ == Access::ReadWrite) return {};
    return {QStringLiteral("-o"), QStringLiteral("ro")};
}

pid_t RealShare::Start(const QStringList& argv, const QString& log, bool inNamespace,
                       const QString& home) {
    // The strings are made ready before the fork: the child has only the calling thread, and a
    // lock another thread held, such as the allocator's, would stay locked in it. raw points into
    // args, which must stay unchanged until the exec.
    QList<QByteArray> args;
    for (const QString& a : argv)
        args << QFile::encodeName(a);
    std::vector<char*> raw;
    for (QByteArray& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(log);
    const QByteArray netns = QFile::encodeName(QStringLiteral("/var/run/netns/") + namespace_);
    const QByteArray homePath = QFile::encodeName(home);
    // setsid makes the child the leader of a group numbered like its pid, which is why a signal to
    // -pid also reaches what it forks. The parent returns at once, with -1 when the fork failed.
    const pid_t pid = ::fork();
    if (pid != 0) {
        if (pid > 0) daemons_.push_back(pid);
        return pid;
    }
    ::setsid();
    const int out = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    if (inNamespace) {
        // The namespace has to be entered before the exec, so that the program opens its sockets
        // inside it. To AwaitMount, a client's exit with 126 (no namespace) or 127 (no exec) looks
        // like any other early end.
        const int ns = ::open(netns.constData(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) ::_exit(126);
    }
    if (!homePath.isEmpty()) ::setenv("HOME", homePath.constData(), 1);
    ::execv(raw[0], raw.data());
    ::_exit(127);
}

// Needs programs that stay in the foreground (-f, or rclone's plain mount): the pid is then the
// process that holds the mount, and its end means failure. A daemon that runs out the time stays
// in daemons_ for the destructor.
bool RealShare::AwaitMount(pid_t daemon, const QString& mountPoint, const QString& what) {
    QDeadlineTimer deadline(kAnswerBoundMs);
    while (!deadline.hasExpired()) {
        if (IsFuse(mountPoint)) return true;
        if (Ended(daemon)) {
            reason_ =
                what + QStringLiteral(" ended before mounting (see ") + work_ + QStringLiteral(")");
            return false;
        }
        QThread::msleep(5);
    }
    reason_ = what + QStringLiteral(" did not mount");
    return false;
}

QString RealShare::MountBindfs() {
    const QString bindfs = Tool("bindfs");
    if (bindfs.isEmpty()) {
        reason_ = QStringLiteral("no bindfs");
        return QString();
    }
    const QString point = NextMountPoint();
    QStringList argv{bindfs, QStringLiteral("-f")};
    // Lock forwarding deadlocks a single-threaded bindfs (its manual).
    if (kind_ == Kind::BindfsLocks)
        argv << QStringLiteral("--multithreaded") << QStringLiteral("--enable-lock-forwarding");
    argv << AccessOptions() << backing_ << point;
    const pid_t pid = Start(argv, work_ + QStringLiteral("/bindfs%1.log").arg(mountPoints_.size()));
    return pid > 0 && AwaitMount(pid, point, QStringLiteral("bindfs")) ? point : QString();
}

bool RealShare::StartSshd() {
    const QString sshd = Tool("sshd"), keygen = Tool("ssh-keygen");
    if (sshd.isEmpty() || keygen.isEmpty()) {
        reason_ = QStringLiteral("no sshd or ssh-keygen");
        return false;
    }
    const QString keys = work_ + QStringLiteral("/ssh");
    QDir().mkpath(keys);
    for (const char* key : {"host", "client"})
        if (!Run({keygen, QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                  QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                  keys + QLatin1Char('/') + QLatin1String(key)})) {
            reason_ = QStringLiteral("ssh-keygen failed");
            return false;
        }
    QFile::copy(keys + QStringLiteral("/client.pub"), keys + QStringLiteral("/authorized_keys"));
    // The privilege separation folder sshd asks for.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const QString config = keys + QStringLiteral("/sshd_config");
    // Another test may take a port between the asking and sshd's binding.
    for (int attempt = 0; attempt < 5 && sshPort_ == 0; ++attempt) {
        // An sshd that cannot bind the port ends, which stops the wait below early, and the next
        // attempt asks for another port.
        const int tried = FreePort();
        // With StrictModes on, sshd would refuse an authorized_keys file owned by neither root nor
        // the login user, or lying in a folder that others may write to.
        const QString text =
            QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host\n"
                           "AuthorizedKeysFile %2/authorized_keys\nPasswordAuthentication no\n"
                           "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                           "StrictModes no\nUsePAM no\nPidFile %2/sshd.pid\nLogLevel ERROR\n"
                           "Subsystem sftp internal-sftp\n")
                .arg(tried)
                .arg(keys);
        if (!Write(config, text, QFile::ReadOwner | QFile::WriteOwner)) break;
        const pid_t server =
            Start({sshd, QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config},
                  work_ + QStringLiteral("/sshd.log"));
        QDeadlineTimer deadline(kAnswerBoundMs);
        while (!deadline.hasExpired() && !Ended(server) && !Accepts(tried))
            QThread::msleep(5);
        // Asked again, since the wait also ends when sshd has ended or the time is up.
        if (Accepts(tried)) {
            sshPort_ = tried;
            sshd_ = server;
        }
    }
    if (sshPort_ == 0) reason_ = QStringLiteral("sshd did not start (see ") + work_ + u')';
    return sshPort_ != 0;
}

// Another user must be able to pass through the folders down to the served one, and sshd reads
// authorized_keys with that user's rights. The walk adds only the search bit: 0700 becomes 0701,
// while /tmp with 1777 is left alone. From /tmp/a/served it goes to /tmp/a and /tmp and stops at
// the root.
void RealShare::OpenForLogin() {
    // Each folder from the served one up, where others may not pass.
    for (QString folder = backing_; folder.size() > 1; folder = QFileInfo(folder).absolutePath()) {
        struct stat st;
        const QByteArray native = QFile::encodeName(folder);
        if (::stat(native.constData(), &st) == 0 && !(st.st_mode & S_IXOTH))
            ::chmod(native.constData(), (st.st_mode & 07777) | S_IXOTH);
    }
    const QString keys = work_ + QStringLiteral("/ssh");
    ::chmod(QFile::encodeName(keys).constData(), 0755);
    ::chmod(QFile::encodeName(keys + QStringLiteral("/authorized_keys")).constData(), 0644);
}

QString RealShare::MountSshfs() {
    const QString sshfs = Tool("sshfs");
    if (sshfs.isEmpty()) {
        reason_ = QStringLiteral("no sshfs");
        return QString();
    }
    if (!login_.isEmpty() && !::getpwnam(login_.toLocal8Bit().constData())) {
        reason_ = QStringLiteral("no user ") + login_ + QStringLiteral(" to log in as");
        return QString();
    }
    // A running sshd serves later mounts too. OpenForLogin has to follow StartSshd, which makes
    // the ssh folder.
    if (sshPort_ == 0 && !StartSshd()) return QString();
    if (!login_.isEmpty()) OpenForLogin();
    const QString point = NextMountPoint();
    // The host key is new to the client, so it is accepted unasked and remembered nowhere.
    // BatchMode makes ssh fail where it would ask for a password, so AwaitMount sees sshfs end at
    // once.
    const QStringList argv =
        QStringList{sshfs, QStringLiteral("-f"), QStringLiteral("-o"),
                    QStringLiteral("IdentityFile=%1/ssh/client,StrictHostKeyChecking=no,"
                                   "UserKnownHostsFile=/dev/null,BatchMode=yes,port=%2")
                        .arg(work_)
                        .arg(sshPort_)}
        << AccessOptions()
        << (login_.isEmpty() ? UserName() : login_) + QStringLiteral("@127.0.0.1:") + backing_
        << point;
    const pid_t client =
        Start(argv, work_ + QStringLiteral("/sshfs%1.log").arg(mountPoints_.size()));
    return client > 0 && AwaitMount(client, point, QStringLiteral("sshfs")) ? point : QString();
}

QString RealShare::MountUnionfs() {
    const QString unionfs = Tool("unionfs-fuse");
    if (unionfs.isEmpty()) {
        reason_ = QStringLiteral("no unionfs-fuse");
        return QString();
    }
    const QString point = NextMountPoint();
    // The served folder is the single branch and stays writable in itself; a read-only share comes
    // from AccessOptions alone.
    const QStringList argv = QStringList{unionfs, QStringLiteral("-f")}
                             << AccessOptions() << backing_ + QStringLiteral("=RW") << point;
    const pid_t pid =
        Start(argv, work_ + QStringLiteral("/unionfs%1.log").arg(mountPoints_.size()));
    return pid > 0 && AwaitMount(pid, point, QStringLiteral("unionfs-fuse")) ? point : QString();
}

QString RealShare::MountRclone() {
    const QString rclone = Tool("rclone");
    if (rclone.isEmpty()) {
        reason_ = QStringLiteral("no rclone");
        return QString();
    }
    const QString point = NextMountPoint();
    // A settings file of its own, empty: nothing of the machine's.
    const QString config = work_ + QStringLiteral("/rclone.conf");
    Write(config, QString(), QFile::ReadOwner | QFile::WriteOwner);
    const QStringList argv =
        QStringList{rclone,
                    QStringLiteral("mount"),
                    QStringLiteral("--config"),
                    config,
                    QStringLiteral("--vfs-cache-mode"),
                    QStringLiteral("off")}
        << (access_ == Access::ReadOnly ? QStringList{"--read-only"} : QStringList{}) << backing_
        << point;
    const pid_t pid = Start(argv, work_ + QStringLiteral("/rclone%1.log").arg(mountPoints_.size()));
    return pid > 0 && AwaitMount(pid, point, QStringLiteral("rclone")) ? point : QString();
}

bool RealShare::StartSamba() {
    const QString ip = Tool("ip"), smbd = Tool("smbd");
    if (ip.isEmpty() || smbd.isEmpty()) {
        reason_ = QStringLiteral("no ip or smbd");
        return false;
    }
    const QString name =
        QStringLiteral("velmora-%1-%2").arg(::getpid()).arg(g_namespaces.fetchAndAddRelaxed(1));
    if (!Run({ip, QStringLiteral("netns"), QStringLiteral("add"), name})) {
        reason_ = QStringLiteral("no network namespace can be made here");
        return false;
    }
    namespace_ = name;
    // A new namespace starts with its loopback down, and smbd and the client meet there.
    if (!Run({ip, QStringLiteral("-n"), name, QStringLiteral("link"), QStringLiteral("set"),
              QStringLiteral("lo"), QStringLiteral("up")})) {
        reason_ = QStringLiteral("the namespace's loopback did not come up");
        return false;
    }
    const QString samba = work_ + QStringLiteral("/samba");
    for (const char* sub : {"state", "lock", "cache", "private", "run"})
        QDir().mkpath(samba + QLatin1Char('/') + QLatin1String(sub));
    const QString user = UserName();
    const QString conf = samba + QStringLiteral("/smb.conf");
    // Guests act as the user running the test, so files made through the share belong to that
    // user. Giving arg the three values in one call fills %1 to %3 in a single pass; %m has no
    // digit, so it reaches samba unchanged.
    const QString text =
        QStringLiteral(
            "[global]\n  workgroup = WORKGROUP\n  server role = standalone server\n"
            "  map to guest = Bad User\n  guest account = %2\n  interfaces = 127.0.0.1\n"
            "  bind interfaces only = yes\n  smb ports = 445\n  disable netbios = yes\n"
            "  state directory = %1/state\n  lock directory = %1/lock\n"
            "  cache directory = %1/cache\n  private dir = %1/private\n"
            "  pid directory = %1/run\n  ncalrpc dir = %1/run/ncalrpc\n"
            "  log file = %1/log.%m\n  load printers = no\n  printing = bsd\n"
            "  printcap name = /dev/null\n  server min protocol = SMB2\n"
            "[share]\n  path = %3\n  read only = no\n  guest ok = yes\n  force user = %2\n")
            .arg(samba, user, backing_);
    sambaHome_ = samba + QStringLiteral("/home");
    QDir().mkpath(sambaHome_ + QStringLiteral("/.smb"));
    if (!Write(conf, text, QFile::ReadOwner | QFile::WriteOwner) ||
        !Write(sambaHome_ + QStringLiteral("/.smb/smbnetfs.conf"),
               QStringLiteral("show_$_shares false\nsmb_query_browsers false\n"
                              "auth \"guest\" \"\"\n"),
               QFile::ReadOwner | QFile::WriteOwner) ||
        !Write(sambaHome_ + QStringLiteral("/.smb/smb.conf"),
               QStringLiteral("[global]\n  client min protocol = SMB2\n"
                              "  name resolve order = host\n"),
               QFile::ReadOwner | QFile::WriteOwner)) {
        reason_ = QStringLiteral("cannot write samba's settings");
        return false;
    }
    // Start already gave this process a group; --no-process-group keeps smbd in it, within reach
    // of the destructor's signal. Nothing waits here for smbd to answer: MountSmb does that
    // through the mount.
    Start({smbd, QStringLiteral("-F"), QStringLiteral("--no-process-group"), QStringLiteral("-s"),
           conf},
          samba + QStringLiteral("/smbd.log"), true);
    return true;
}

QString RealShare::MountSmb() {
    const QString smbnetfs = Tool("smbnetfs");
    if (smbnetfs.isEmpty()) {
        reason_ = QStringLiteral("no smbnetfs");
        return QString();
    }
    if (namespace_.isEmpty() && !StartSamba()) return QString();
    const QString point = NextMountPoint();
    const QStringList argv =
        QStringList{smbnetfs, point, QStringLiteral("-f"), QStringLiteral("-o"),
                    QStringLiteral("config=") + sambaHome_ + QStringLiteral("/.smb/smbnetfs.conf")}
        << AccessOptions();
    const pid_t client =
        Start(argv, work_ + QStringLiteral("/samba/smbnetfs%1.log").arg(mountPoints_.size()), true,
              sambaHome_);
    if (client <= 0 || !AwaitMount(client, point, QStringLiteral("smbnetfs"))) return QString();
    // The share shows once samba answers, and takes a file a moment later
    // (a read-only mount: once it lists the served folder).
    const QString share = point + QStringLiteral("/127.0.0.1/share");
    // The share is a folder inside the mount point, so path_ differs from the entry in
    // mountPoints_; unmounting needs the latter.
    const QByteArray probe = QFile::encodeName(share + QStringLiteral("/.velmora-share-ready"));
    QDeadlineTimer deadline(kAnswerBoundMs);
    while (!deadline.hasExpired()) {
        if (access_ == Access::ReadOnly) {
            if (QFileInfo(share).isDir()) return share;
        } else {
            // Ready means that a file can be made, closed and deleted through the share. The &&
            // order keeps a failed open's -1 from close, and success leaves no probe behind.
            const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0 && ::close(fd) == 0 && ::unlink(probe.constData()) == 0) return share;
        }
        QThread::msleep(50);
    }
    // The client stays mounted here, though Mount will not enter it in clients_; the destructor
    // still finds it through mountPoints_ and daemons_.
    reason_ = QStringLiteral("samba did not answer through smbnetfs");
    return QString();
}

} // namespace velmora::test
