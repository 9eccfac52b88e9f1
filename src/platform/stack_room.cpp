/*
 * Measures free stack as the distance from the current frame down to the thread's low stack
 * address. The bounds are read once per thread and cached; unknown bounds count as unlimited room.
 */
#include "platform/stack_room.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zrv_platform {

namespace {

constexpr std::size_t kMinimumReserve = 64 * 1024;

// The calling thread's stack bounds, asked once per thread: the low address and the size.
struct thread_stack {
  thread_stack() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &base, &size) == 0 && base != nullptr && size != 0) {
      low = reinterpret_cast<std::uintptr_t>(base);
      // An 8 MiB stack reserves 2 MiB; a 128 KiB stack reserves the 64 KiB minimum rather than 32.
      reserve = std::max(kMinimumReserve, size / 4);
    }
    pthread_attr_destroy(&attributes);
  }
  std::uintptr_t low = 0;  // 0: bounds unknown
  std::size_t reserve = 0;
};

const thread_stack& this_thread_stack() {
  static thread_local const thread_stack stack;
  return stack;
}

}  // namespace

std::size_t stack_room() {
  const thread_stack& stack = this_thread_stack();
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (stack.low == 0) return std::numeric_limits<std::size_t>::max();
  return here > stack.low ? here - stack.low : 0;
}

bool stack_is_low() {
  const thread_stack& stack = this_thread_stack();
  if (stack.low == 0) return false;
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // The first test guards the unsigned subtraction, which would otherwise wrap to a huge value and
  // look like plenty of room.
  return here <= stack.low || here - stack.low < stack.reserve;
}

}  // namespace zrv_platform
