#pragma once
// Tail rule of the over-definition pass over places that several geometries share (coincident
// points, centres of concentric circles): closed chains of tangencies that leave such a place and
// come back to it. The last tangency of such a cycle follows from the others; one of each cycle is
// released PRUNED.

#include <cstdint>

class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_manager_globals;

// One place of the search: a bucket of geometries sharing a position class, with the reference
// point of its first geometry and the tolerance the places are ordered with.
struct zrv2_position_entry {
  std::int64_t bucket = 0;  // index into the position buckets
  double x = 0.0, y = 0.0;  // reference point of the bucket's first geometry
  double tolerance = 0.0;   // linear resolution
};

// -1, 0 or 1: by x, then by y, each within the first entry's tolerance (heap-sort comparison of
// zrv2_position_entry records).
int zrv2_position_order(const void* a, const void* b);

// The geometries of `unknown` are grouped by position (direction class when nonzero, else location
// class; 2 x class_count + 1 buckets, negative keys folded to the top) and the places of buckets 1 to
// class_count searched for tangency cycles. Gate: `tangents`. Answers the number of tangencies
// released (the loop ignores it). A protected tangency chosen for release is only set aside while
// the rule runs and is UNRESOLVED again when it returns. Every walk spends the system's recursion
// budget.
int zrv2_prune_coincident_positions(ZRV2_g_node_list* unknown, int class_count, int tangents, double linear_resolution,
                                    ZRV2_manager_globals* context);

// A geometry at which a tangency cycle may end: a circle with more than one TANGENT, a POINT with a
// COINCIDENT, any other kind but the curves with at least two COINCIDENT or TANGENT constraints.
bool zrv2_cycle_end_qualifies(ZRV2_g_node* g);
