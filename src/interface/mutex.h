#pragma once
// R8K_mutex: the kit's only lock, an owning handle of a heap-allocated recursive platform lock.
// The holding thread may lock it again and must unlock it as often; not fair, no time-out; not copyable.

#include "platform/recursive_lock.h"

class R8K_mutex {
 public:
  R8K_mutex();
  ~R8K_mutex();
  R8K_mutex(const R8K_mutex&) = delete;
  R8K_mutex& operator=(const R8K_mutex&) = delete;

  void lock();
  void unlock();

 private:
  zrv_platform::recursive_lock* section_;  // owned
};

// Scoped holding of an R8K_mutex.
class R8K_mutex_hold {
 public:
  explicit R8K_mutex_hold(R8K_mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~R8K_mutex_hold() { mutex_.unlock(); }
  R8K_mutex_hold(const R8K_mutex_hold&) = delete;
  R8K_mutex_hold& operator=(const R8K_mutex_hold&) = delete;

 private:
  R8K_mutex& mutex_;
};
