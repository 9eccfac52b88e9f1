#pragma once
// The equal-distance path search through parallel and perpendicular lines: a record that one search
// owns for its duration (three nodes, a remembering visit mark, two work stacks).

#include <cstdint>
#include <optional>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;

struct zrv2_equal_path_search {
  ZRV2_g_node* start = nullptr;   // where the search starts
  ZRV2_g_node* second = nullptr;  // the nodes the path must join
  ZRV2_g_node* third = nullptr;
  std::optional<ZRV2_auto_reset_flag> mark;  // the nodes the search has entered
  ZRV2_stack<ZRV2_d_node> steps;             // work stack of the step
  ZRV2_stack<ZRV2_d_node> path;              // the constraints of the path found
};

// One step of the search from `node`, arrived at through `constraint` (null at the start); nonzero
// when the search found a path, whose constraints are then on the record's path stack.
int zrv2_equal_path_search_step(zrv2_equal_path_search& search, ZRV2_g_node* node, ZRV2_d_node* constraint);
// Sets the record up (the nodes, a mark from the pool, empty stacks), empties `out`, runs the step
// from the start and, when it found a path, moves the path's constraints onto `out`.
// The path runs from the start through lines joined by PARALLEL, PERPENDICULAR or identity
// constraints to a line of second's (or third's) identity class; out.at(0) is its first constraint.
zrv2_equal_path_search& zrv2_equal_path_search_run(zrv2_equal_path_search& search, ZRV2_g_node* start,
                                                   ZRV2_g_node* second, ZRV2_g_node* third,
                                                   ZRV2_stack<ZRV2_d_node>& out, std::uint32_t* pool);
