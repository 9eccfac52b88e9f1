#pragma once
// Time sources of the platform: a monotonic high-resolution counter and the processor time of the process.

#include <cstdint>

namespace zrv_platform {

// Monotonic counter in ticks (nanoseconds); never goes back.
std::int64_t monotonic_ticks();

// Ticks of monotonic_ticks per second.
std::int64_t monotonic_ticks_per_second();

// User plus system processor time of the whole process, in 100-nanosecond units.
std::int64_t process_time_100ns();

}  // namespace zrv_platform
