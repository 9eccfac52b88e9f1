/*
 * Tells whether an evaluation call repeats the one a checker was made from. The constructors copy
 * the call's arguments, so the caller's arrays may change or go afterwards, and matches compares a
 * new call with the copies entry by entry. The nodes themselves are not owned; the dynamic checker
 * also keeps their ids, because a pointer alone does not prove that the node is the same.
 */
#include "manager/checker.h"

#include <cstddef>

#include "nodes/geometry_node.h"

namespace {

// A null array with a positive count becomes that many default entries, the same reading that
// same_entries gives it. A count of 0 or less gives an empty copy.
template <class T>
std::vector<T> copy_entries(int count, const T* entries) {
  std::vector<T> copy;
  if (count <= 0) return copy;
  copy.assign(static_cast<std::size_t>(count), T{});
  if (entries != nullptr)
    for (int i = 0; i < count; ++i) copy[static_cast<std::size_t>(i)] = entries[i];
  return copy;
}

// The count must equal the one the copy was made with, or the index runs past the end; both
// callers compare the counts first.
template <class T>
bool same_entries(const std::vector<T>& kept, int count, const T* entries) {
  for (int i = 0; i < count; ++i) {
    const T given = entries != nullptr ? entries[i] : T{};
    if (kept[static_cast<std::size_t>(i)] != given) return false;
  }
  return true;
}

int id_of(const ZRV2_g_node* node) { return node != nullptr ? node->get_id() : 0; }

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
      mode_b_(mode_b) {
  node_ids_.reserve(nodes_.size());
  for (const ZRV2_g_node* node : nodes_) node_ids_.push_back(id_of(node));
}

bool ZRV2_dynamic_evaluate_checker::matches(int node_count, ZRV2_g_node* const* nodes, const int* drag_ints,
                                            int mode_a, int mode_b) const {
  if (node_count != node_count_ || mode_a != mode_a_ || mode_b != mode_b_) return false;
  // The ids below are read through the caller's nodes, not through the kept pointers, whose nodes
  // may be gone by now.
  if (!same_entries(nodes_, node_count, nodes) || !same_entries(drag_ints_, node_count, drag_ints)) return false;
  // A node whose id changed since (renumbered, or a new node at a reused address) is not a repeat.
  for (int i = 0; i < node_count; ++i)
    if (id_of(nodes != nullptr ? nodes[i] : nullptr) != node_ids_[static_cast<std::size_t>(i)]) return false;
  return true;
}
