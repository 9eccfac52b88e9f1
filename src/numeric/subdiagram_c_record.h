#pragma once
// The subdiagram's record of one value node (d_node, r_node or e_node) that takes part in a
// numerical solve: the node, the row that answers for it, one state per equation (2 to be solved,
// 1 kept but not solved, other values the codes written by deactivation) and the count of inactive
// equations. The subdiagram owns the record; the value node reaches it through its value source,
// which is why the record is a node (never linked into a list).

#include <cstdint>
#include <vector>

#include "nodes/node.h"

class ZRV2_matrix_row;
class ZRV2_v_node;

class ZRV2_subdiagram_c_record : public ZRV2_node {
 public:
  static constexpr std::int32_t kStateActive = 2;
  static constexpr std::int32_t kStateLeftOut = 1;

  // The record of `node` with `equation_count` states, every state 2 (no states for a null node).
  explicit ZRV2_subdiagram_c_record(ZRV2_v_node* node_, int equation_count = 1);

  // Replaces the state array by one of `count` entries, each 2, unless it already has that many
  // (then nothing changes). A negative count counts as 0.
  void resize(int count);
  // Resizes to the row's equation count and records the row. Nothing for a null row.
  void attach_row(ZRV2_matrix_row* row_);
  // Every state := value; returns the number of states.
  int set_all_states(std::int32_t value);
  // The largest state; 0 without states.
  std::int32_t highest_state() const;
  int state_count() const { return static_cast<int>(states.size()); }

  ZRV2_v_node* node = nullptr;       // not owned
  ZRV2_matrix_row* row = nullptr;    // the row made for the node; owned by its row list's subdiagram
  std::vector<std::int32_t> states;  // one per equation
  std::int32_t inactive_count = 0;   // equations counted as inactive by the last deactivation
  std::int32_t duplicate_link = 0;   // 0, or index + 1 of the record this one duplicates
};

// The subdiagram constraint record that the value node's value source names; null for a null node
// or one whose source is not a constraint record.
ZRV2_subdiagram_c_record* zrv2_c_record_of(ZRV2_v_node* node);
