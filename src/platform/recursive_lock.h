#pragma once
// A recursive lock of the platform: the owning thread may take it again and must release it as often.
// Not fair, no time-out. Not copyable.

#include <mutex>

namespace zrv_platform {

class recursive_lock {
 public:
  recursive_lock() = default;
  recursive_lock(const recursive_lock&) = delete;
  recursive_lock& operator=(const recursive_lock&) = delete;

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace zrv_platform
