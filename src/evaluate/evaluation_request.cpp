/*
 * Keeps the mode and node list of one evaluation call so that a later call can be compared with
 * them. assign replaces the whole record and clear drops its nodes; classify compares without
 * regard to order, same_as position by position. Both comparisons read a null array or a count
 * below 1 as no nodes, just as assign does, so such a request matches an empty record.
 */
#include "evaluate/evaluation_request.h"

#include "manager/auto_flag.h"
#include "nodes/geometry_node.h"

void ZRV2_evaluation_request::assign(std::int32_t mode, std::int32_t count, ZRV2_g_node* const* given) {
  ZRV2_g_node** copy = nullptr;
  std::int32_t copied = 0;
  if (count > 0 && given != nullptr) {
    copy = new ZRV2_g_node*[static_cast<std::size_t>(count)];
    for (std::int32_t i = 0; i < count; ++i) copy[i] = given[i];
    copied = count;
  }
  // The copy is complete by now, so `given` may be this record's own array.
  delete[] nodes;
  nodes = copy;
  node_count = copied;
  solving_mode = mode;
}

void ZRV2_evaluation_request::clear() {
  delete[] nodes;
  nodes = nullptr;
  node_count = 0;
}

bool ZRV2_evaluation_request::same_as(std::int32_t mode, std::int32_t count, ZRV2_g_node* const* given) const {
  const std::int32_t wanted = (count > 0 && given != nullptr) ? count : 0;
  if (mode != solving_mode || wanted != node_count) return false;
  for (std::int32_t i = 0; i < node_count; ++i)
    if (nodes[i] != given[i]) return false;
  return true;
}

int ZRV2_evaluation_request::classify(std::int32_t mode, std::int32_t count, ZRV2_g_node* const* given,
                                      std::uint32_t* pool) const {
  if (mode != solving_mode) return 1;
  const std::int32_t wanted = (count > 0 && given != nullptr) ? count : 0;
  if (wanted != node_count) return 2;
  if (wanted == 0) return 0;
  if (pool == nullptr) {
    for (std::int32_t i = 0; i < wanted; ++i) {
      bool found = false;
      for (std::int32_t j = 0; j < node_count && !found; ++j) found = given[i] != nullptr && nodes[j] == given[i];
      if (!found) return 2;
    }
    return 0;
  }
  // Marking the recorded nodes replaces the nested search above. Repeats are not counted: recorded
  // {A, B} against given {A, A} yields 0.
  ZRV2_auto_reset_flag mark(pool);
  for (std::int32_t j = 0; j < node_count; ++j)
    if (nodes[j] != nullptr && !mark.is_marked(nodes[j])) mark.mark(nodes[j]);
  for (std::int32_t i = 0; i < wanted; ++i)
    if (given[i] == nullptr || !mark.is_marked(given[i])) return 2;
  return 0;
}
