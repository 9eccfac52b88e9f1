#pragma once
// The per-geometry rule dispatchers of the over-definition tail (T03 and T18) and the passes of
// their own over chords, rectangles and tangent grids. The dispatchers run a fixed set of passes on
// every point, line and circle (one node per identity group); each pass marks PRUNED the
// equality-member (or coincidence) constraints that the others imply and answers how many.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_manager_globals;
class ZRV2_model_statistics;

// T03 and T18 (zrv2_prune_point_circle_rules and zrv2_prune_redundancy_passes) are declared with the
// other rules of the pass.

// The members of equality groups between rigidly held geometry (both fixed, or both in one rigid
// SET) that repeat an equal member of their group within the linear resolution; PRUNED, counted.
int zrv2_prune_rigid_equal_distance_members(ZRV2_g_node_list* list);
// A member joining points or lines that are both fixed, or both in one rigid SET.
bool zrv2_is_rigid_member_distance(ZRV2_d_node* member);
// The group-merging pass on every point, line and circle identity group of the list; nothing when the
// counts record holds no EQUAL_DISTANCE constraint.
void zrv2_run_point_line_circle_equal_distance_pass(ZRV2_g_node_list* list, ZRV2_model_statistics* counts);

// ---- passes over chords, rectangles and tangent grids ----
// A second point Q of the circle on a line L through P: 1 with Q and L written, else 0.
int zrv2_find_chord_through_point(ZRV2_g_node* circle, ZRV2_g_node* p, ZRV2_g_node** q_out, ZRV2_g_node** line_out);
int zrv2_prune_redundancy_passes_parallel_chords(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& coincident);
int zrv2_prune_redundancy_passes_chord_mirror(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& coincident);
int zrv2_prune_redundancy_passes_mirrored_points(ZRV2_g_node* circle);
int zrv2_prune_redundancy_passes_tangent_grid(ZRV2_g_node* circle);
int zrv2_prune_redundancy_passes_rectangle(ZRV2_g_node* line);
