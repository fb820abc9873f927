/*
 * Runs the test file system as a child process over a backing folder and changes its behaviour
 * while it is mounted. Settings travel through a control file that is rewritten whole with a
 * rising generation number; the daemon polls it and answers with the number it applied. The
 * constructor writes that file first, then starts the daemon and waits for the mount.
 */
#include "testfs/test_fs_mount.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {
namespace {

constexpr long kFuseSuperMagic = 0x65735546;
// Start-up and applying a setting take milliseconds; the bound only keeps a
// broken mount from hanging a test.
constexpr int kAnswerBoundMs = 20000;

bool IsFuse(const QString& path) {
    struct statfs fs {};
    return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 && fs.f_type == kFuseSuperMagic;
}

// These words must match those the daemon compares; it takes one it does not know as "real".
const char* ModeName(TestFsMount::ChangeTimes mode) {
    switch (mode) {
    case TestFsMount::ChangeTimes::Zero:
        return "zero";
    case TestFsMount::ChangeTimes::Constant:
        return "constant";
    case TestFsMount::ChangeTimes::ModificationTime:
        return "mtime";
    case TestFsMount::ChangeTimes::Now:
        return "now";
    case TestFsMount::ChangeTimes::Real:
        break;
    }
    return "real";
}

} // namespace

TestFsMount::TestFsMount(const QString& workFolder, bool serial)
    : backing_(workFolder + "/backing"), mountPoint_(workFolder + "/mount"),
      control_(workFolder + "/testfs.control") {
    QDir().mkpath(backing_);
    QDir().mkpath(mountPoint_);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        reason_ = "no /dev/fuse";
        return;
    }
    // Written before the fork because the daemon reads it once before mounting; with no daemon
    // yet, this does not wait for an answer.
    if (!apply()) {
        reason_ = "cannot write the control file";
        return;
    }
    const QByteArray program = VELMORA_TESTFS_PATH;
    // Encoded before the fork, so the child has nothing left to do but exec.
    const QByteArray b = QFile::encodeName(backing_), m = QFile::encodeName(mountPoint_),
                     c = QFile::encodeName(control_);
    daemon_ = ::fork();
    if (daemon_ == 0) {
        if (serial)
            ::execl(program.constData(), program.constData(), b.constData(), m.constData(),
                    c.constData(), "--serial", static_cast<char*>(nullptr));
        else
            ::execl(program.constData(), program.constData(), b.constData(), m.constData(),
                    c.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    QDeadlineTimer deadline(kAnswerBoundMs);
    while (!deadline.hasExpired()) {
        // The mount folder exists beforehand, so only its file system type tells that the daemon
        // now serves it.
        if (IsFuse(mountPoint_)) {
            mounted_ = true;
            return;
        }
        int status = 0;
        if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
            // Already reaped, so the destructor must not signal or wait for this process number.
            daemon_ = -1;
            reason_ = "velmora_testfs ended before mounting";
            return;
        }
        QThread::msleep(5);
    }
    reason_ = "velmora_testfs did not mount";
}

TestFsMount::~TestFsMount() {
    const QByteArray m = QFile::encodeName(mountPoint_);
    // Detaching works even while a file on the mount is still open, where a plain unmount would
    // fail as busy.
    if (mounted_) ::umount2(m.constData(), MNT_DETACH);
    if (daemon_ > 0) {
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, nullptr, 0);
    }
}

bool TestFsMount::setDelayMicroseconds(long delayUs) {
    delayUs_ = delayUs;
    return apply();
}

bool TestFsMount::setReadDelayMicroseconds(long delayUs) {
    readDelayUs_ = delayUs;
    return apply();
}

bool TestFsMount::setChangeTimes(ChangeTimes mode) {
    mode_ = mode;
    return apply();
}

// The daemon adds the offset when it reports stamps, so files already there shift too, while their
// dates in the backing folder stay.
bool TestFsMount::setClockOffsetSeconds(long offsetS) {
    offsetS_ = offsetS;
    return apply();
}

bool TestFsMount::setRefuseWriteClose(bool refuse) {
    refuseWriteClose_ = refuse;
    return apply();
}

bool TestFsMount::setBusyAfterClose(bool busy) {
    busyAfterClose_ = busy;
    return apply();
}

bool TestFsMount::apply() {
    ++generation_;
    const QString temp = control_ + ".tmp";
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Every setting is written each time, because the daemon resets a key it does not find to its
    // default.
    file.write(QStringLiteral("delay_us %1\nctime %2\nclock_offset_s %3\nrefuse_write_close "
                              "%4\nbusy_after_close %5\ngen %6\nread_delay_us %7\n")
                   .arg(delayUs_)
                   .arg(QLatin1String(ModeName(mode_)))
                   .arg(offsetS_)
                   .arg(refuseWriteClose_ ? 1 : 0)
                   .arg(busyAfterClose_ ? 1 : 0)
                   .arg(generation_)
                   .arg(readDelayUs_)
                   .toUtf8());
    file.close();
    // The rename swaps the file in one step, so the polling daemon never reads half of it.
    // QFile::rename would refuse to replace the existing file.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(control_).constData()) != 0)
        return false;
    if (daemon_ <= 0) return true; // read at the daemon's start
    QDeadlineTimer deadline(kAnswerBoundMs);
    QFile ack(control_ + ".ack");
    while (!deadline.hasExpired()) {
        if (ack.open(QIODevice::ReadOnly)) {
            const long seen = ack.readAll().trimmed().toLong();
            ack.close();
            // An answer left from an earlier setting does not count: after the third write only 3
            // ends the wait, not 2. The daemon answers after taking over the values, so the new
            // setting is in force by then.
            if (seen == generation_) return true;
        }
        QThread::msleep(2);
    }
    return false;
}

} // namespace velmora::test
