#pragma once
// The staircase search: whether two points are joined by a path that runs along equal-distance
// members lying on lines parallel to a reference line and steps sideways along lines perpendicular
// to it, two consecutive members never of one group. A work record on the caller's stack: the
// constructor runs the search and hands the members of the path found to the caller's stack; the
// record's visit mark holds every node the search entered until the record ends.

#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;

class zrv2_staircase_search {
 public:
  // What one level of the search costs from the system's recursion budget: a long staircase ends
  // with "not found" once the budget is spent instead of running the call stack out.
  static constexpr std::int32_t kLevelCost = 400;

  // Empties `out`, searches from `start` to any node of `target`'s identity class with `reference`
  // giving the directions, and on success moves the path's members onto `out`: the member that
  // leaves the start at the bottom, the member that reaches the target on top. `out` stays empty
  // when there is no staircase (or the budget ran out).
  zrv2_staircase_search(ZRV2_g_node* start, ZRV2_g_node* target, ZRV2_g_node* reference, std::uint32_t* pool,
                        ZRV2_stack<ZRV2_d_node>& out);
  zrv2_staircase_search(const zrv2_staircase_search&) = delete;
  zrv2_staircase_search& operator=(const zrv2_staircase_search&) = delete;

  // 1 when the target was reached from the point n (arrived at after the member prev, or none).
  int visit_point(ZRV2_g_node* n, ZRV2_d_node* prev);
  // 1 when the target was reached through the line l.
  int visit_line(ZRV2_g_node* l, ZRV2_d_node* prev);

  ZRV2_g_node* start = nullptr;
  ZRV2_g_node* target = nullptr;
  ZRV2_g_node* reference = nullptr;
  ZRV2_auto_reset_flag flag;     // every node the search marked; cleared when the record ends
  ZRV2_stack<ZRV2_d_node> path;  // members of the path found, the one reaching the target first

 private:
  // Depth left when the start has no dimension system to draw from.
  std::int32_t spare_levels_ = 0;
};
