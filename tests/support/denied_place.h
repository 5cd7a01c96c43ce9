// SPDX-License-Identifier: MIT
// A host file or folder the test's process cannot open, as another user's is (a folder is made
// when nothing is there): its permission bits cleared, and for a process that reads past them
// (root) the two capabilities that let it do so taken out of its effective set while the object
// lives. The capabilities belong to a thread and the threads it starts: the object is made on
// the thread that runs the program under test, before the program starts its own.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

namespace platform::testing {

class DeniedPlace {
 public:
  explicit DeniedPlace(std::filesystem::path place) : place_(std::move(place)) {
    if (!std::filesystem::exists(place_)) std::filesystem::create_directories(place_);
    std::filesystem::permissions(place_, std::filesystem::perms::none);
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~DeniedPlace() {
    if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    std::filesystem::permissions(place_, std::filesystem::perms::owner_all);
  }
  DeniedPlace(const DeniedPlace&) = delete;
  DeniedPlace& operator=(const DeniedPlace&) = delete;

 private:
  std::filesystem::path place_;
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool lowered_ = false;
};

}  // namespace platform::testing
