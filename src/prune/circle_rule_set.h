#pragma once
// The sub-rules of the circle and ellipse rule set (tail rule 17). Each recognises one theorem about
// circles, points on circles and tangent lines and marks PRUNED the one constraint the theorem makes
// implied; none adds a constraint or merges classes. The driver (zrv2_prune_circle_ellipse_rules)
// visits each identity cluster once and keeps the release stacks and the release mark R: a
// constraint carrying R was released earlier in the same run but still counts for the sub-rules that
// collect with R.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

// ---- Points on a circle and a line (run per point cluster) ----
int zrv2_prune_point_circle_line(ZRV2_g_node* p, ZRV2_stack<ZRV2_d_node>* first_released,
                                 ZRV2_stack<ZRV2_d_node>* second_released);
void zrv2_prune_thales_point(ZRV2_g_node* p);

// ---- Tangent circles on a common normal (release mark R) ----
void zrv2_prune_tangent_pair_on_common_normal(ZRV2_g_node* c0, const ZRV2_flag& r, ZRV2_stack<ZRV2_d_node>* third_released);
void zrv2_prune_equal_circles_around_circle(ZRV2_g_node* c0, const ZRV2_flag& r);
void zrv2_prune_equal_circles_along_line(ZRV2_g_node* l, const ZRV2_flag& r);
// Walks every end link of g, active or not: a constraint counts while one of its links is active or
// it carries R; live identity constraints are followed into the cluster (never back through `skip`).
void zrv2_collect_constraints_of_kind_marked(ZRV2_g_node* g, int kind, const ZRV2_flag& r, ZRV2_stack<ZRV2_h_node>& stack,
                                             ZRV2_d_node* skip);
// The LINE through points a and b, seen with R; the incidences of a and b on it go to the outputs.
ZRV2_g_node* zrv2_find_line_through_centres(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag& r, ZRV2_h_node** at_a,
                                            ZRV2_h_node** at_b);
// Both points outside (or on) circle c0, or both inside it, within the linear resolution.
bool zrv2_centres_on_same_side(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c0);

// ---- Regular polygons in a circle ----
void zrv2_prune_inscribed_regular_polygons(ZRV2_g_node* c0);

// ---- Circle tangency rules (per circle C0) ----
void zrv2_prune_circle_at_tangent_point(ZRV2_g_node* c0);
void zrv2_prune_mirrored_tangent_line(ZRV2_g_node* c0);
void zrv2_prune_tangent_at_centre_point(ZRV2_g_node* c0);
void zrv2_prune_concentric_point_between_tangents(ZRV2_g_node* c0);
void zrv2_prune_tangent_circles_by_chord(ZRV2_g_node* c0);
// Reads its own gate from c0's counts record: at least 3 tangencies and 3 circles.
void zrv2_prune_tangent_at_concentric_contact(ZRV2_g_node* c0);
void zrv2_prune_common_tangent_line(ZRV2_g_node* c0);
void zrv2_prune_concentric_tangent_on_normal(ZRV2_g_node* c0);

// ---- Circle constructions (per circle C0) ----
void zrv2_prune_four_circle_ring(ZRV2_g_node* c0);
void zrv2_prune_reflected_radius_circle(ZRV2_g_node* c0);
// Reads its own gate from c0's counts record: at least 3 circles.
void zrv2_prune_circles_centred_on_circle(ZRV2_g_node* c0);
void zrv2_prune_circle_centred_on_tangent_circle(ZRV2_g_node* c0);
