#pragma once
// Counts, for the whole process, the times a node's status left RESOLVED. A record that set
// RESOLVED nodes aside because asking them does nothing holds exactly while the count has not
// moved.

#include <atomic>
#include <cstdint>

#include "zrv/zrv_enums.h"

inline std::atomic<std::uint64_t> zrv2_resolved_leaves{0};

inline std::uint64_t zrv2_resolved_leave_count() { return zrv2_resolved_leaves.load(std::memory_order_relaxed); }

// Every write of a geometry node's status that may leave RESOLVED goes through here first.
inline void zrv2_note_status_write(int from, int to) {
  if (from == RESOLVED && to != RESOLVED) zrv2_resolved_leaves.fetch_add(1, std::memory_order_relaxed);
}
