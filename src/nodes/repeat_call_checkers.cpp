/*
 * Keeps a copy of the arguments of one evaluation call and later compares a new call with it,
 * position by position. The constructors normalise what they are given, so the kept vectors hold
 * one entry per node and the comparisons can index them without bounds tests. The dynamic checker
 * also notes a serial number per node, which must be taken after its node list is filled. A drag
 * can be recorded from plain arrays or from a partition record, and either kind of record can be
 * compared with either kind of call.
 */
#include "nodes/repeat_call_checkers.h"

#include <cstddef>

#include "evaluate/partition_dragged.h"
#include "nodes/geometry_node.h"

namespace {

// The result has exactly count entries even when the source array is null: a count of 3 with a
// null array gives three value-initialised entries. The matching functions depend on this length
// when they index by node_count.
template <class T>
std::vector<T> copy_entries(int count, const T* entries) {
  std::vector<T> copy;
  if (count <= 0) return copy;
  copy.assign(static_cast<std::size_t>(count), T{});
  if (entries != nullptr)
    for (int i = 0; i < count; ++i) copy[static_cast<std::size_t>(i)] = entries[i];
  return copy;
}

// The caller's entry i; a null array reads as the value-initialised entry.
template <class T>
T entry(const T* entries, int i) {
  return entries != nullptr ? entries[i] : T{};
}

std::int32_t serial_of(const ZRV2_g_node* node) { return node != nullptr ? node->get_id() : 0; }

}  // namespace

ZRV2_re_evaluate_checker::ZRV2_re_evaluate_checker(int node_count_, ZRV2_g_node* const* nodes_, int mode_a_,
                                                   int mode_b_)
    : node_count(node_count_), nodes(copy_entries(node_count_, nodes_)), mode_a(mode_a_), mode_b(mode_b_) {}

bool ZRV2_re_evaluate_checker::matches(int node_count_, ZRV2_g_node* const* nodes_, int mode_a_, int mode_b_) const {
  // The count is compared before the loop, which bounds the index for the kept vector. Two equal
  // counts of 0 or less skip the loop and match on the modes alone.
  if (mode_a_ != mode_a || mode_b_ != mode_b || node_count_ != node_count) return false;
  for (int i = 0; i < node_count; ++i)
    if (nodes[static_cast<std::size_t>(i)] != entry(nodes_, i)) return false;
  return true;
}

ZRV2_dynamic_evaluate_checker::ZRV2_dynamic_evaluate_checker(int node_count_, ZRV2_g_node* const* nodes_,
                                                             const int* values_, int mode_a_, int mode_b_)
    : node_count(node_count_),
      nodes(copy_entries(node_count_, nodes_)),
      values(copy_entries<std::int32_t>(node_count_, values_)),
      mode_a(mode_a_),
      mode_b(mode_b_) {
  record_serials();
}

std::unique_ptr<ZRV2_dynamic_evaluate_checker> ZRV2_dynamic_evaluate_checker::construct_from_partition(
    const ZRV2_partition_dragged* partition, int mode_b_) {
  // Starts from an empty checker with mode a 0, which is already the complete answer for a null
  // record; otherwise the public fields are overwritten below.
  auto checker = std::make_unique<ZRV2_dynamic_evaluate_checker>(0, nullptr, nullptr, 0, mode_b_);
  if (partition == nullptr) return checker;
  const int n = partition->count();
  checker->node_count = n;
  checker->mode_a = partition->first_integer();
  if (n > 0) {
    checker->nodes.resize(static_cast<std::size_t>(n));
    checker->values.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      checker->nodes[static_cast<std::size_t>(i)] = partition->node_at(i);
      checker->values[static_cast<std::size_t>(i)] = partition->value_at(i);
    }
  }
  // Has to follow the filling of nodes, since the serials are read from that list; the
  // constructor's own pass saw no nodes.
  checker->record_serials();
  return checker;
}

void ZRV2_dynamic_evaluate_checker::record_serials() {
  // Cleared first because construct_from_partition runs this a second time on the same object, and
  // serials must stay parallel to nodes.
  serials.clear();
  serials.reserve(nodes.size());
  for (const ZRV2_g_node* node : nodes) serials.push_back(serial_of(node));
}

bool ZRV2_dynamic_evaluate_checker::matches(int node_count_, ZRV2_g_node* const* nodes_, const int* values_,
                                            int mode_a_, int mode_b_) const {
  if (node_count_ != node_count || mode_a_ != mode_a || mode_b_ != mode_b) return false;
  for (int i = 0; i < node_count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    ZRV2_g_node* const node = entry(nodes_, i);
    // A node whose serial number changed since (renumbered, or a new node at a reused address) is
    // not a repeat.
    if (node != nodes[k] || serial_of(node) != serials[k] || entry(values_, i) != values[k]) return false;
  }
  return true;
}

bool ZRV2_dynamic_evaluate_checker::matches_partition(const ZRV2_partition_dragged* partition, int mode_b_) const {
  if (partition == nullptr) return false;
  // With the counts equal, the loop asks the record just for positions below its own count.
  if (partition->count() != node_count || partition->first_integer() != mode_a || mode_b_ != mode_b) return false;
  for (int i = 0; i < node_count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    ZRV2_g_node* const node = partition->node_at(i);
    if (node != nodes[k] || serial_of(node) != serials[k]) return false;
  }
  return true;
}
