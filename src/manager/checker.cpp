#include "manager/checker.h"

#include <cstddef>

namespace {

template <class T>
std::vector<T> copy_entries(int count, const T* entries) {
  std::vector<T> copy;
  if (count <= 0) return copy;
  copy.assign(static_cast<std::size_t>(count), T{});
  if (entries != nullptr)
    for (int i = 0; i < count; ++i) copy[static_cast<std::size_t>(i)] = entries[i];
  return copy;
}

template <class T>
bool same_entries(const std::vector<T>& kept, int count, const T* entries) {
  for (int i = 0; i < count; ++i) {
    const T given = entries != nullptr ? entries[i] : T{};
    if (kept[static_cast<std::size_t>(i)] != given) return false;
  }
  return true;
}

}  // namespace

ZRV2_re_evaluate_checker::ZRV2_re_evaluate_checker(int node_count, ZRV2_g_node* const* nodes, int mode_a,
                                                   int mode_b)
    : node_count_(node_count), nodes_(copy_entries(node_count, nodes)), mode_a_(mode_a), mode_b_(mode_b) {}

bool ZRV2_re_evaluate_checker::matches(int node_count, ZRV2_g_node* const* nodes, int mode_a, int mode_b) const {
  if (mode_a != mode_a_ || mode_b != mode_b_ || node_count != node_count_) return false;
  return same_entries(nodes_, node_count, nodes);
}

ZRV2_dynamic_evaluate_checker::ZRV2_dynamic_evaluate_checker(int node_count, ZRV2_g_node* const* nodes,
                                                             const int* drag_ints, int mode_a, int mode_b)
    : node_count_(node_count),
      nodes_(copy_entries(node_count, nodes)),
      drag_ints_(copy_entries(node_count, drag_ints)),
      mode_a_(mode_a),
      mode_b_(mode_b) {}

bool ZRV2_dynamic_evaluate_checker::matches(int node_count, ZRV2_g_node* const* nodes, const int* drag_ints,
                                            int mode_a, int mode_b) const {
  if (node_count != node_count_ || mode_a != mode_a_ || mode_b != mode_b_) return false;
  if (!same_entries(nodes_, node_count, nodes) || !same_entries(drag_ints_, node_count, drag_ints)) return false;
  // PROVISIONAL: node ids exist (ZRV2_node::get_id), but the geometry node type is not complete in
  // this code yet, so the ids of the remembered nodes cannot be recorded or compared; a node whose id
  // changed since the remembered call cannot be told apart, and never claiming a repeat makes the
  // driver start afresh, which is always safe.
  return false;
}
