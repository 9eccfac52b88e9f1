#pragma once
// How much of the calling thread's stack is still free. The recursion budgets of the graph walks are
// sized for an ordinary thread; a host may call in on a thread with a much smaller stack, so a budget
// also counts as spent once the free stack falls below a reserve kept for the work below the walk
// (callbacks, the numerical solve). A walk cut short by its budget goes on with its work stack.

#include <cstddef>

namespace zrv_platform {

// Bytes between the caller's frame and the low end of its thread's stack; a very large number when
// the platform does not tell the stack's bounds.
std::size_t stack_room();

// True while the free stack is below the reserve: a quarter of the thread's stack, at least 64 KiB.
bool stack_is_low();

}  // namespace zrv_platform
