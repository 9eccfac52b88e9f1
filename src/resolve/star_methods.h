#pragma once
// Star and support method selection: whether a point, line or circle can be placed as one half of a
// mirror pair (method 6) or at the end of a chain of symmetry and linear-pattern stars (method 7),
// and the work records of the searches. The g_node members (find_star_or_support_method,
// star_method_applies, symmetry_support_method, the class walks and the two resolutions) are in
// resolve/star_methods.cpp and resolve/star_resolution.cpp.

#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_flag;

// 7 when the symmetry support test accepts `node` under support relation s and relation bit b, else 0.
int zrv2_symmetry_support_applies(ZRV2_g_node* node, int support_relation, int relation_bit);
// The chain of nodes reached from `node` through mirror stars, each marked with `flag` and pushed on
// `out`; 0 when a node is already marked, leads to a fixed node, is a set member, or opens
// `star_limit` new stars or more. `node_links`, when given, are the mirror-star links of `node`'s
// relation-class boundary as collect_relation_boundary_if gathered them, used instead of gathering
// them again (the walk over the class is the cost of the step); `node_class_unfixed`, that the same
// gathering walked the whole class and met no fixed member, so that `node` is not searched again.
int zrv2_collect_simple_star_chain(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& out, ZRV2_flag& flag, int star_limit,
                                   int relation_bit, const ZRV2_stack<ZRV2_h_node>* node_links = nullptr,
                                   bool node_class_unfixed = false);
// X is not Y, the direction classes of X, Y and the axis are all non-zero, and neither
// (x = -a and y = a) nor (x = a and y = -a).
bool zrv2_directions_not_mirrored(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis);

// Depth-first search along a chain of stars for the node that a symmetry support can place: the
// chain may carry at most `limit` plain constraints in all. Lives on the caller's stack; each visit
// charges 140 against the dimension system's recursion budget and gives it back on return.
class ZRV2_star_chain_search {
 public:
  static constexpr std::int32_t kVisitCost = 140;

  ZRV2_star_chain_search(ZRV2_g_node* start, std::uint32_t* pool, int relation_bit, int limit);
  ~ZRV2_star_chain_search();
  ZRV2_star_chain_search(const ZRV2_star_chain_search&) = delete;
  ZRV2_star_chain_search& operator=(const ZRV2_star_chain_search&) = delete;

  // The node to resolve first, reached from `node` arrived at by `star` (null at the start) with
  // `count` plain constraints so far; null when none.
  ZRV2_g_node* visit(ZRV2_g_node* node, ZRV2_g_node* star, int count);
  // visit of the start node, then every mark cleared.
  ZRV2_g_node* run();
  // Clears the visit mark from every visited node.
  void clear_marks();

  ZRV2_g_node* start;
  std::int32_t relation_bit;  // 1 for a start node that is not a LINE, 0 for a LINE
  std::int32_t share_index;   // 3 for a LINE, else 0
  ZRV2_auto_flag visited;
  ZRV2_stack<ZRV2_g_node> visited_nodes;
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_stack<ZRV2_g_node> axes;
  std::int32_t limit;  // plain constraints the whole chain may carry (2)
};

// Search from `from` to `target` over ANGLE, PARALLEL, PERPENDICULAR and identity constraints; the
// constructor runs it and leaves in through_angle whether the path found passes an ANGLE.
class ZRV2_direction_path_search {
 public:
  ZRV2_direction_path_search(ZRV2_g_node* from, ZRV2_g_node* target, std::uint32_t* pool);
  ~ZRV2_direction_path_search();
  ZRV2_direction_path_search(const ZRV2_direction_path_search&) = delete;
  ZRV2_direction_path_search& operator=(const ZRV2_direction_path_search&) = delete;

  // 1 when the target is reached from `node` (node marked and pushed).
  int step(ZRV2_g_node* node);

  std::int32_t through_angle = 0;
  ZRV2_g_node* from;
  ZRV2_g_node* target;
  ZRV2_stack<ZRV2_g_node> visited_nodes;
  ZRV2_auto_flag visited;
};
