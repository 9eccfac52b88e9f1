#pragma once
// Remembers every (geometry, partner, axis) triple that a recursive symmetry test has entered during
// one top-level run, with a result code, so that a triple met again through a cycle of constraints is
// answered at once. One stopper per top-level test, on its stack; entries are never removed singly.

#include <cstdint>

#include "manager/stack.h"

class ZRV2_g_node;

class ZRV2_loop_stopper_three {
 public:
  ZRV2_loop_stopper_three() = default;
  virtual ~ZRV2_loop_stopper_three() = default;
  ZRV2_loop_stopper_three(const ZRV2_loop_stopper_three&) = delete;
  ZRV2_loop_stopper_three& operator=(const ZRV2_loop_stopper_three&) = delete;

  // 1 when the two are the same node object.
  virtual int same(ZRV2_g_node* a, ZRV2_g_node* b) { return a == b ? 1 : 0; }

  // Enters a triple with code 0 (being examined).
  void push(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3);
  // The code of the newest triple becomes 1 or 2 for those kinds, 0 for any other kind.
  void set_last_result(std::int32_t kind);
  // The code of the newest entry equal to (g1, g2, g3) becomes 1 or 2 for those kinds, 0 for any
  // other kind; a recursive test sets its own triple this way after deeper triples were entered.
  void set_result_of(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, std::int32_t kind);
  // The newest entry equal to (g1, g2, g3) in that order: 1 with *code set; 0 (code untouched) when
  // none.
  int find(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, std::int32_t* code);
  // Empties all four stacks (grown storage is kept).
  void reset();

  std::size_t size() const { return first_.count(); }
  bool on_heap() const { return !first_.is_inline(); }

 private:
  std::int32_t code_in_progress_ = 0;
  std::int32_t code_degenerate_ = 1;
  std::int32_t code_proven_ = 2;
  ZRV2_stack<ZRV2_g_node> first_;
  ZRV2_stack<ZRV2_g_node> second_;
  ZRV2_stack<ZRV2_g_node> third_;
  ZRV2_stack<std::int32_t> codes_;  // each entry points at one of the three code fields
};
