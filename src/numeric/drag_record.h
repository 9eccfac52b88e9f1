#pragma once
// The drag record of a dimension system: what the last drag call of the system asked for, so that a
// repeated identical drag can reuse the set-up of the previous one. Owned by its system; holds node
// pointers and the nodes' ids at recording time, never the nodes.

#include <cstdint>
#include <vector>

#include "numeric/evaluation_call_memory.h"

class ZRV2_g_node;

class ZRV2_drag_record {
 public:
  // Empty: nothing recorded.
  ZRV2_drag_record() { call.init(); }
  ZRV2_drag_record(const ZRV2_drag_record&) = delete;
  ZRV2_drag_record& operator=(const ZRV2_drag_record&) = delete;

  // True when `kind` is 3 or 5, `cache_state` is 1, 2 or 3, and the count, request, mode and
  // fixed-jiggle flag equal the recorded ones and, node by node, the node, its drag type and its
  // current id (ZRV2_node::get_id) equal the recorded node, type and id. Null nodes with a positive
  // count never match.
  bool matches(int kind, int cache_state, int count, ZRV2_g_node* const* nodes, const int* drag_types, int drag_request,
               int mode, int fixed_jiggle) const {
    return call.matches(kind, cache_state, count, nodes, drag_types, drag_request, mode, fixed_jiggle);
  }
  // Records the call: kind 5 when `dynamic`, else 3. The room grows only when the count exceeds it.
  // A negative count, or null nodes, record no nodes.
  void record(int count, ZRV2_g_node* const* nodes, const int* drag_types, int drag_request, int mode, int fixed_jiggle,
              int dynamic) {
    call.store(count, nodes, drag_types, drag_request, mode, fixed_jiggle, dynamic);
  }

  // The last drag call: the dragged nodes with their ids and drag types (the codes), and as its four
  // parameters the drag request (ZRV_DRAG_POSSIBLE 0 or ZRV_DRAG_SPECIFIC 1), the solving mode, the
  // fixed-jiggle flag and the dynamic flag.
  ZRV2_move_call_memory call;

  // The hold of the last move of the system (move and evaluate), kept between moves so that a drag
  // step neither allocates its lists again nor tries again a hold that the last step found failing:
  // the points it held and the help points pulling them (room reused; the nodes are not owned), and
  // the points, with their ids, that it had to pull toward their places because the constraints
  // could not have them there.
  std::vector<ZRV2_g_node*> move_hold_points;
  std::vector<ZRV2_g_node*> move_hold_helpers;
  std::vector<ZRV2_g_node*> pulled_points;
  std::vector<std::int32_t> pulled_ids;
};
