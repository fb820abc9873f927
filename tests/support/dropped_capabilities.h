#pragma once

#include <initializer_list>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::test {

// Takes the given capabilities out of the calling thread's effective set
// while the object lives, so that root meets the rules an ordinary user
// meets (CAP_LEASE: a lease only on one's own files). Puts them back on
// destruction.
class DroppedCapabilities {
  public:
    explicit DroppedCapabilities(std::initializer_list<int> caps) {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int cap : caps)
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~DroppedCapabilities() {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    DroppedCapabilities(const DroppedCapabilities&) = delete;
    DroppedCapabilities& operator=(const DroppedCapabilities&) = delete;

    bool Dropped() const { return dropped_; }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

} // namespace velmora::test
