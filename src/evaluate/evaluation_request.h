#pragma once
// The request of the last evaluation call of a dimension system: the solving mode and a copy of the
// geometry nodes the caller named. The record owns its copy of the pointer array, not the nodes.

#include <cstdint>

class ZRV2_g_node;

class ZRV2_evaluation_request {
 public:
  // Mode 1 (standard solving), no nodes.
  ZRV2_evaluation_request() = default;
  ~ZRV2_evaluation_request() { delete[] nodes; }
  ZRV2_evaluation_request(const ZRV2_evaluation_request&) = delete;
  ZRV2_evaluation_request& operator=(const ZRV2_evaluation_request&) = delete;

  // Records the mode and a copy of the first `count` pointers of `given`. A negative count, or a
  // null array, records no nodes. The old array is freed only once the copy exists.
  void assign(std::int32_t mode, std::int32_t count, ZRV2_g_node* const* given);
  // Frees the array and sets the count to 0; the mode stays.
  void clear();
  // How a new request differs from this one: 1 the mode differs, 2 the count differs or a given
  // node is not among the recorded ones, 0 otherwise (order does not matter). `pool` is the flag
  // pool of the kit context for the auto-reset mark of the comparison (null: compared without marks).
  int classify(std::int32_t mode, std::int32_t count, ZRV2_g_node* const* given, std::uint32_t* pool) const;
  // True when the mode, the count and every node, in order, equal the given ones.
  bool same_as(std::int32_t mode, std::int32_t count, ZRV2_g_node* const* given) const;

  std::int32_t solving_mode = 1;
  std::int32_t node_count = 0;
  ZRV2_g_node** nodes = nullptr;  // owned array of node_count pointers; null when the count is 0
};
