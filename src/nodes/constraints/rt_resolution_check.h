#pragma once
// ZRV2_rt_resolution_check: decides from the unresolved spokes of a relative-transform node whether
// and how it can be resolved now (4 directly, 21 one-point split, 22 two-point split, 0 not now)
// and carries a split out. A value on the caller's stack; it owns nothing.

#include <cstdint>

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_h_node;
class ZRV2_node_list;
class ZRV2_idimension_system;
class ZRV2_manager_globals;

class ZRV2_rt_resolution_check {
 public:
  // Stores the node's system and context, weight 0, method 0, then classifies.
  explicit ZRV2_rt_resolution_check(ZRV2_g_node* node);

  // Method 21: the one-point split; 22: the two-point split; else 0.
  int apply(ZRV2_node_list* placed, ZRV2_node_list* neighbours, ZRV2_g_node* seed);

  ZRV2_idimension_system* system = nullptr;  // not owned
  ZRV2_manager_globals* context = nullptr;   // not owned
  ZRV2_g_node* node = nullptr;               // the relative-transform node; not owned
  double weight = 0.0;                       // level-1 weight: 2.0, or a near-parallel cross product
  std::int32_t choice = -1;                  // -1 before classification; 0, or 1 near-parallel
  std::int32_t method = 0;                   // 0, 4, 21 or 22

 private:
  void classify();
  int apply_one_point(ZRV2_node_list* placed, ZRV2_node_list* neighbours);
  int apply_two_point(ZRV2_node_list* placed, ZRV2_node_list* neighbours);
  // The node's first two end links whose constraints are not RESOLVED (second may be null).
  void open_links(ZRV2_h_node** first, ZRV2_h_node** second) const;
};

// Two unresolved spokes of the node can be paired; choice and weight written (may be null).
int zrv2_rt_spoke_pair_resolvable(ZRV2_d_node* first, ZRV2_d_node* second, int* choice, double* weight);
// The relation between two first star ends: an absorbed constraint's kind for two held nodes,
// PERPENDICULAR or ANGLE for two lines, else 0.
int zrv2_rt_pair_relation(ZRV2_g_node* a, ZRV2_g_node* b);
// The two (line, point) pairs (g1, g2) and (h1, h2) lie on opposite sides.
int zrv2_points_on_opposite_sides(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* h1, ZRV2_g_node* h2);
// The kind of a's first absorbed, non-merging constraint ending at b; 0 when none.
int zrv2_absorbed_constraint_kind(ZRV2_g_node* a, ZRV2_g_node* b);
// PATTERN and PATTERNED constraints among the node's links.
int zrv2_count_pattern_constraints(ZRV2_g_node* node);
// One unresolved spoke whose first star end has a kind the one-point split handles.
int zrv2_rt_single_spoke_resolvable(ZRV2_d_node* spoke);
