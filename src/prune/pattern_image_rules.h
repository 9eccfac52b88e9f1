#pragma once
// Image rules of patterns: when a configuration of constraints around one instance of a pattern is
// repeated around another instance, the pattern already places the image, and one constraint of the
// image is implied. The rules release such constraints as PRUNED, working from the class and offset
// map of one pattern at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "manager/auto_flag.h"

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_d_node;
class ZRV2_h_node;
class zrv2_pattern_class_map;

// Runs the image rules of every linear and circular pattern of `unknown`, in list order; `stage` 1
// runs the early rules, 0 the late ones. One map per pattern and stage, shared by its rules.
void zrv2_prune_pattern_images(ZRV2_g_node_list* unknown, int stage);

// Circular rules, each for one circular pattern node and its map.
void zrv2_prune_axis_line_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_circle_line_crossings(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_axis_point_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_threefold_tangent_chain(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_square_diagonal_corners(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_square_opposite_corners(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_circular_tangent_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_half_turn_axis_pairs(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);

// Pushes x and, depth first, every LINE linked to it by PATTERN constraints of circular patterns of
// three whose centre lies on `axis`; each identity group once (`mark`), depth limited by the
// system's recursion budget.
void zrv2_collect_threefold_lines(ZRV2_g_node* x, ZRV2_g_node* axis, ZRV2_flag& mark, std::vector<ZRV2_g_node*>& out);

// Linear rules, each for one linear pattern node and its map.
void zrv2_prune_parallel_pair_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_tangent_contact_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_linear_tangent_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
void zrv2_prune_tangent_foot_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
// The witness rule takes the offsets of a star's points and their witnesses from the map.
void zrv2_prune_witness_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map);
// For one linear pattern alone (no map).
void zrv2_prune_two_pattern_ratios(ZRV2_g_node* pattern);
void zrv2_prune_tangent_chain_images(ZRV2_g_node* pattern);

// A witness of point p: (a, b) and the constraint that ties a to b's figure (optional); 1 when found.
int zrv2_find_point_witness(ZRV2_g_node* p, ZRV2_g_node** a, ZRV2_g_node** b, ZRV2_d_node** constraint);
// g's chain of equal circles tangent to a circle whose concentric geometry is a `step` copy under
// `pattern` (memo_a holds that copy's class, memo_b the class of the copy at the chain's far centre);
// 1 on the first match, with the far tangency in *out when given.
int zrv2_match_tangent_chain(ZRV2_g_node* g, ZRV2_g_node** memo_a, ZRV2_g_node** memo_b, std::int32_t step,
                             ZRV2_g_node* pattern, ZRV2_d_node** out);
// A geometry concentric with `circle` (or with its centre point) that a PATTERN link of `pattern`
// places `step` steps after its partner, the partner agreeing with the memo's class; 1 when found.
int zrv2_match_concentric_image(ZRV2_g_node* circle, ZRV2_g_node** memo, std::int32_t step, ZRV2_g_node* pattern);

// The star partner of the first link of links[from..] whose pattern is `pattern` and whose step from
// its own geometry to the partner is `step`; null when none.
ZRV2_g_node* zrv2_find_partner_by_step(const std::vector<ZRV2_h_node*>& links, std::size_t from, ZRV2_g_node* pattern,
                                       std::int32_t step);

// Walk of `zrv2_prune_parallel_pair_images` from one pair of points on a line: follows the pattern
// links of both points in step and releases an image point's coincidence with a line parallel to the
// first. Each identity group is walked once (the mark, cleared when the walk ends); the link stacks
// are scoped per level.
class zrv2_point_pair_walk {
 public:
  zrv2_point_pair_walk(ZRV2_g_node* start, ZRV2_g_node* partner, ZRV2_g_node* line);
  zrv2_point_pair_walk(const zrv2_point_pair_walk&) = delete;
  zrv2_point_pair_walk& operator=(const zrv2_point_pair_walk&) = delete;

  void step(ZRV2_g_node* a, ZRV2_g_node* b);
  void prune_pair(ZRV2_g_node* a, ZRV2_g_node* b);
  void collect_links(ZRV2_g_node* p, std::vector<ZRV2_h_node*>& links);

 private:
  ZRV2_g_node* start_;                      // the point where the walk began
  ZRV2_g_node* partner_;                    // the second point of the first pair
  ZRV2_g_node* line_;                       // the line through both points of the first pair
  ZRV2_auto_reset_flag mark_;               // identity groups already walked; noted nodes cleared at the end
  std::vector<ZRV2_h_node*> first_links_;   // PATTERN links of the first point of each open pair
  std::vector<ZRV2_h_node*> second_links_;  // PATTERN links of the second point
};
