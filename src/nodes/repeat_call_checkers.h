#pragma once
// The re-evaluate and dynamic-evaluate checkers: each keeps its own copy of the arguments of one
// evaluation call, so that the manager can tell whether the next call of that kind repeats it
// (same nodes in the same order, same modes; for a drag also the same serial numbers and drag
// ints). The manager owns them; the node pointers are compared, never followed, except that the
// dynamic checker asks each node for its current serial number.

#include <cstdint>
#include <memory>
#include <vector>

#include "manager/checker.h"

class ZRV2_g_node;
class ZRV2_partition_dragged;

class ZRV2_re_evaluate_checker : public ZRV2_checker {
 public:
  // Copies the node pointers: none for a count of 0 or less, null entries for a null array.
  ZRV2_re_evaluate_checker(int node_count, ZRV2_g_node* const* nodes, int mode_a, int mode_b);
  int kind() const override { return 0; }
  // True when both modes and the count are equal and every node pointer equals the kept one at the
  // same position (a null array compares as null entries).
  bool matches(int node_count, ZRV2_g_node* const* nodes, int mode_a, int mode_b) const;

  std::int32_t node_count;
  std::vector<ZRV2_g_node*> nodes;  // owned copy; empty when node_count is not positive
  std::int32_t mode_a;
  std::int32_t mode_b;
};

class ZRV2_dynamic_evaluate_checker : public ZRV2_checker {
 public:
  // Copies nodes and per-node values (null entries and 0 for null arrays) and records each node's
  // serial number (ZRV2_node::get_id; 0 for a null entry).
  ZRV2_dynamic_evaluate_checker(int node_count, ZRV2_g_node* const* nodes, const int* values, int mode_a, int mode_b);
  // The checker of a drag over a call partition: count, mode a, nodes and values read from the
  // record, serial numbers as above. A null record gives a checker of no nodes with mode a 0.
  static std::unique_ptr<ZRV2_dynamic_evaluate_checker> construct_from_partition(
      const ZRV2_partition_dragged* partition, int mode_b);
  int kind() const override { return 1; }
  // True when the count and both modes are equal and, position by position, the node pointer, the
  // node's current serial number and the value equal the kept ones.
  bool matches(int node_count, ZRV2_g_node* const* nodes, const int* values, int mode_a, int mode_b) const;
  // As matches against a call partition, except that the per-node values are not compared. False for
  // a null record.
  bool matches_partition(const ZRV2_partition_dragged* partition, int mode_b) const;

  std::int32_t node_count;
  std::vector<ZRV2_g_node*> nodes;   // owned copy; empty when node_count is not positive
  std::vector<std::int32_t> values;  // one per node
  std::int32_t mode_a;
  std::int32_t mode_b;
  std::vector<std::int32_t> serials;  // each node's serial number when the checker was made

 private:
  void record_serials();
};
