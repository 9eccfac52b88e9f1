#pragma once
// Closed walks through a grid of linear patterns (L48): along the start pattern, across along a
// perpendicular pattern, back along a parallel pattern and back across. A walk that returns to its
// start with matching step sums shows that the parallel pattern repeats the start pattern (and the
// second cross pattern the first); the repeating pattern's relations are moved onto the first.
// The search object lives on the rule's stack and clears every mark it set when it ends.

#include <cstdint>

#include "manager/auto_flag.h"

class ZRV2_g_node;
class ZRV2_d_node_list;
class ZRV2_h_node;
class ZRV2_idimension_system;

class ZRV2_closed_2d_pattern {
 public:
  ZRV2_closed_2d_pattern(ZRV2_g_node* start_pattern, ZRV2_d_node_list* list, std::uint32_t* pool);
  virtual ~ZRV2_closed_2d_pattern() = default;
  ZRV2_closed_2d_pattern(const ZRV2_closed_2d_pattern&) = delete;
  ZRV2_closed_2d_pattern& operator=(const ZRV2_closed_2d_pattern&) = delete;

  // What to do with a closed loop; 1 when the model changed.
  virtual int act() = 0;
  // May the pattern fill slot 1 (parallel to the start) / slot 2 or 3 (across)?
  virtual int accepts_same_axis(ZRV2_g_node* pattern);
  virtual int accepts_cross_axis(ZRV2_g_node* pattern);

  // Walks from the first instance of every star of the start pattern; 1 when any act changed the model.
  int run();

  // Moves every relation of `from` onto `to` (reversed unless `flip`), releasing the old ones PRUNED,
  // and makes the two pattern nodes IDENTICAL; 1 when a relation moved.
  int transfer(ZRV2_g_node* from, ZRV2_g_node* to, bool flip);

  ZRV2_g_node* slot(int i) const { return slots_[i]; }
  std::int32_t sum(int i) const { return sums_[i]; }

 protected:
  ZRV2_g_node* start_axis_ = nullptr;  // the start pattern's direction line; not owned
  ZRV2_d_node_list* list_ = nullptr;   // receives added constraints; not owned

 private:
  bool walk(ZRV2_g_node* x, ZRV2_h_node* came_by, int t, ZRV2_g_node* const* slots, const std::int32_t* sums);
  bool closes() const;

  ZRV2_g_node* start_instance_ = nullptr;
  ZRV2_auto_reset_flag mark_;  // on every node and star the walks entered
  bool abort_ = false;
  ZRV2_idimension_system* system_ = nullptr;  // recursion budget
  ZRV2_g_node* slots_[4] = {nullptr, nullptr, nullptr, nullptr};
  std::int32_t sums_[4] = {0, 0, 0, 0};
};

class ZRV2_closed_2d_identicals : public ZRV2_closed_2d_pattern {
 public:
  using ZRV2_closed_2d_pattern::ZRV2_closed_2d_pattern;
  // Slot 1 into slot 0 and slot 3 into slot 2.
  int act() override;
};

class ZRV2_closed_2d_parallels : public ZRV2_closed_2d_pattern {
 public:
  using ZRV2_closed_2d_pattern::ZRV2_closed_2d_pattern;
  int accepts_same_axis(ZRV2_g_node* pattern) override;
  int accepts_cross_axis(ZRV2_g_node* pattern) override;
  // PARALLEL between the direction lines of slots 1 and 0, then slot 1 into slot 0.
  int act() override;
};
