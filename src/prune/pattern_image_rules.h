#pragma once
// Image rules of patterns: when a configuration of constraints around one instance of a pattern is
// repeated around another instance, the pattern already places the image, and one constraint of the
// image is implied. The rules release such constraints as PRUNED, working from the class and offset
// map of one pattern at a time.

#include <vector>

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_g_node_list;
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
