#pragma once

#include <QString>

#include <sys/types.h>

namespace velmora::test {

// A real FUSE mount of a backing folder (velmora_testfs): every call made
// through it can cost a fixed delay, as on a share; its change times can be
// made not to follow writes; its stamps can be shifted as by a server whose
// clock is off, and the shift changed while files are written (a clock that
// steps). Files written straight into backing() stand for another machine's
// writer, which this machine cannot see.
class TestFsMount {
  public:
    enum class ChangeTimes { Real, Zero, Constant, ModificationTime, Now };

    // serial: one call at a time, as a share that serialises its calls.
    explicit TestFsMount(const QString& workFolder, bool serial = false);
    ~TestFsMount();
    TestFsMount(const TestFsMount&) = delete;
    TestFsMount& operator=(const TestFsMount&) = delete;

    // False where FUSE cannot be mounted here (reason() says why).
    bool mounted() const { return mounted_; }
    QString reason() const { return reason_; }
    QString mountPoint() const { return mountPoint_; }
    QString backing() const { return backing_; }

    // Each returns once the file system applies the new setting.
    bool setDelayMicroseconds(long delayUs);
    // Paid once more by every read of a file's bytes.
    bool setReadDelayMicroseconds(long delayUs);
    bool setChangeTimes(ChangeTimes mode);
    bool setClockOffsetSeconds(long offsetS);
    // The close of a file opened for writing fails (EPERM), as a share that
    // takes such an open and refuses its close.
    bool setRefuseWriteClose(bool refuse);
    // The first removal of a file after a close of it opened for writing
    // fails (EBUSY), the next goes through: smbnetfs's answer while its
    // client's release is still on its way to the server.
    bool setBusyAfterClose(bool busy);

  private:
    bool apply();

    QString backing_;
    QString mountPoint_;
    QString control_;
    pid_t daemon_ = -1;
    bool mounted_ = false;
    QString reason_;
    long delayUs_ = 0;
    long readDelayUs_ = 0;
    ChangeTimes mode_ = ChangeTimes::Real;
    long offsetS_ = 0;
    bool refuseWriteClose_ = false;
    bool busyAfterClose_ = false;
    long generation_ = 0;
};

} // namespace velmora::test
