#pragma once
// Pattern paths: walks along identity links and PATTERN spokes that tell whether two geometries are
// instances of one pattern and how many steps apart, which instance is the reference, and whether
// two geometries share a pattern. The g_node members are declared with the node; this header holds
// the search record and the free routines.

#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;

// The work record of ZRV2_g_node::find_constraint_path. Takes a visit flag of the start node's kit
// context on construction; clears it from every visited node and returns it on destruction.
struct zrv2_path_search {
  explicit zrv2_path_search(ZRV2_g_node* start);
  ~zrv2_path_search();
  zrv2_path_search(const zrv2_path_search&) = delete;
  zrv2_path_search& operator=(const zrv2_path_search&) = delete;

  // One level of the search from `node`, arrived at with step `step` through `arriving`.
  int visit(ZRV2_g_node* node, std::int32_t step, ZRV2_d_node* arriving);

  ZRV2_g_node* owner = nullptr;                  // the pattern node searched through; not owned
  ZRV2_g_node* target = nullptr;                 // not owned
  ZRV2_flag flag;                                // the search's visit mark
  ZRV2_stack<ZRV2_g_node> visited;               // every node marked, for clean-up
  ZRV2_stack<ZRV2_g_node>* nodes_out = nullptr;  // nodes on the found path (target first) or null
  ZRV2_stack<ZRV2_g_node>* stars_out = nullptr;  // stars on the found path or null
  std::int32_t include_all = 0;                  // walk inactive links and PATTERNED constraints too
  std::int32_t result_step = 0;                  // the step at the target
};

// True when the identity clusters of the two nodes have PATTERN spokes of a common pattern node.
int zrv2_share_pattern_node(ZRV2_g_node* node, ZRV2_g_node* other);
// A chain of PATTERN spokes (of patterns in `class_node`'s identity class) from `node` to `target`;
// the spokes go on `spokes` (the first step at the bottom). True at once for a marked node or the
// target; marks are cleared on the way back.
int zrv2_find_pattern_chain(ZRV2_g_node* node, ZRV2_g_node* target, ZRV2_g_node* class_node,
                            ZRV2_stack<ZRV2_d_node>& spokes, ZRV2_flag& flag, ZRV2_g_node* excluded_star);
