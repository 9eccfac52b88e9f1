#pragma once
// The drag record of a dimension system: what the last drag call of the system asked for, so that a
// repeated identical drag can reuse the set-up of the previous one. Owned by its system; holds node
// pointers and the nodes' ids at recording time, never the nodes.

#include <cstdint>
#include <vector>

class ZRV2_g_node;

class ZRV2_drag_record {
 public:
  // Empty: capacity 0, count 0, nothing recorded.
  ZRV2_drag_record() = default;
  ~ZRV2_drag_record();
  ZRV2_drag_record(const ZRV2_drag_record&) = delete;
  ZRV2_drag_record& operator=(const ZRV2_drag_record&) = delete;

  // True when `kind` is 3 or 5, `cache_state` is 1, 2 or 3, and the count, request, mode and
  // fixed-jiggle flag equal the recorded ones and, node by node, the node, its drag type and its
  // current id (ZRV2_node::get_id) equal the recorded node, type and id. Null arrays with a positive
  // count never match.
  bool matches(int kind, int cache_state, int count, ZRV2_g_node* const* nodes, const int* drag_types, int drag_request,
               int mode, int fixed_jiggle) const;
  // Records the call: kind 5 when `dynamic`, else 3. The arrays are reallocated only when the count
  // exceeds their capacity; the count stays 0 while that allocation is under way, so an allocation
  // failure leaves an empty record. A negative count, or null arrays, record no nodes.
  void record(int count, ZRV2_g_node* const* nodes, const int* drag_types, int drag_request, int mode, int fixed_jiggle,
              int dynamic);

  std::int32_t capacity = 0;
  std::int32_t count = 0;
  ZRV2_g_node** nodes = nullptr;       // owned array; the nodes are not owned
  std::int32_t* ids = nullptr;         // owned array: the nodes' ids when recorded
  std::int32_t* drag_types = nullptr;  // owned array
  std::int32_t drag_request = 0;       // ZRV_DRAG_POSSIBLE 0 or ZRV_DRAG_SPECIFIC 1
  std::int32_t mode = 0;               // solving mode
  std::int32_t fixed_jiggle = 0;
  std::int32_t dynamic = 0;
  std::int32_t kind = 0;  // evaluation kind recorded for: 5 dynamic, 3 otherwise; 0 when empty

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
