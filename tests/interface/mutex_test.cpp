#include "interface/mutex.h"
#include "interface/scoped_flag.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

TEST(MutexTest, IsRecursiveAndExcludesOtherThreads) {
  R8K_mutex mutex;
  mutex.lock();
  mutex.lock();  // the holder may lock again
  int counter = 0;
  std::thread other([&] {
    R8K_mutex_hold hold(mutex);
    counter += 10;
  });
  counter = 1;  // the other thread cannot run its body while we hold the lock
  mutex.unlock();
  EXPECT_EQ(counter, 1);
  mutex.unlock();
  other.join();
  EXPECT_EQ(counter, 11);
}

TEST(ScopedFlagTest, RestoresTheSavedByteOnceAndOnUnwinding) {
  unsigned char flag = 3;
  {
    ZRV2_scoped_flag guard(1, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(guard.restore(), 3);
    EXPECT_EQ(flag, 3);
    flag = 9;  // after restore the guard leaves the flag alone
  }
  EXPECT_EQ(flag, 9);
  try {
    ZRV2_scoped_flag guard(0, &flag);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(flag, 9);
}

TEST(ScopedFlagTest, GuardedFlagIsSetOnlyWithAGuard) {
  unsigned char flag = 0;
  int store = 0;
  {
    ZRV2_scoped_guarded_flag guard(1, &flag, &store);
    EXPECT_EQ(flag, 1);
  }
  EXPECT_EQ(flag, 0);
  flag = 5;
  {
    ZRV2_scoped_guarded_flag guard(1, &flag, nullptr);
    EXPECT_EQ(flag, 0);
  }
  EXPECT_EQ(flag, 5);
}

}  // namespace
