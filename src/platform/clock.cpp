/*
 * Reads two POSIX clocks and folds seconds and nanoseconds into one 64-bit count.
 */
#include "platform/clock.h"

#include <ctime>

namespace zrv_platform {

std::int64_t monotonic_ticks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t monotonic_ticks_per_second() { return 1000000000; }

std::int64_t process_time_100ns() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  // Truncates to whole units: 1 s and 250 ns give 10000002.
  return static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

}  // namespace zrv_platform
