#pragma once
// Star sub-rules of the symmetry tail rule. Each looks at one symmetry star (mirrored geometries A
// and B about the axis X) and the constraints next to it, finds a constraint that the symmetry
// together with the others already implies, and releases it PRUNED. They add nothing. The ones that
// take an end link start from the geometry at that link (A) and its star partner (B); the tail
// rule tries them at the first mirrored geometry and, when that finds nothing, at the second.

#include "foundation/containers/flag.h"
#include "foundation/values/vector_2d.h"
#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_node;

// ---- point stars (A and B points) ----
// A on a line d tangent to a circle K, d mirrored onto a parallel d' that carries B and touches a
// circle concentric with K: B's coincidences with that circle are released.
void zrv2_prune_tail_point_tangent_circles(ZRV2_d_node* spoke);
// Mirrored spline ends in two sets: a tangency of the second set's spline that mirrors one of the
// first set's spline is released.
void zrv2_prune_tail_spline_sets(ZRV2_d_node* spoke);
// A and B are instances of one linear pattern across the axis, with a perpendicular of the axis
// through one of them: the symmetries of the other instance pairs about the same axis are released.
// 1 when a star was released.
int zrv2_prune_tail_linear_pattern(ZRV2_h_node* link);
// A parallelogram of points and lines whose diagonal point is on the axis and on the axis of another
// symmetry: that point's coincidence with the closing line (and its partner's) is released.
void zrv2_prune_tail_point_parallelogram(ZRV2_h_node* link);
// 0, 1 when the point is the spline's first defining point, 2 when it is its last.
int zrv2_spline_end_index(ZRV2_g_node* point, ZRV2_g_node* spline);
int zrv2_prune_tail_pattern_pair(ZRV2_g_node* p, ZRV2_g_node* partner, ZRV2_g_node* pattern, ZRV2_g_node* axis);
int zrv2_prune_tail_pattern_walk(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* pattern, ZRV2_g_node* axis,
                                 ZRV2_flag& mark);
// The axis of g's first star whose partner is in h's class; null when none.
ZRV2_g_node* zrv2_symmetry_axis_between(ZRV2_g_node* g, ZRV2_g_node* h);
// The first line through j with l's direction class on which p lies; null when none.
ZRV2_g_node* zrv2_parallel_line_through(ZRV2_g_node* j, ZRV2_g_node* p, ZRV2_g_node* l);

// ---- point stars: equalities and axis tangencies ----
int zrv2_prune_tail_mirrored_equal_distances(ZRV2_h_node* link);
int zrv2_prune_tail_axis_circle_tangent(ZRV2_h_node* link);
int zrv2_prune_tail_concentric_equal_distances(ZRV2_h_node* link);
// A plain DISTANCE from the partner to the image (about the axis) of a geometry that the point keeps
// at the same distance is released; 1 when one was released.
int zrv2_prune_tail_mirrored_axis_distances(ZRV2_h_node* link);

// ---- line stars (A and B lines) ----
// Three parallel lines A, X, B touching concentric circles, repeated by further mirrored families:
// one axis tangency per family is released, innermost family first. Nodes marked with `mark` are
// pushed on `marked` for the caller to clear.
void zrv2_prune_tail_parallel_families(ZRV2_d_node* spoke, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& marked);
int zrv2_prune_tail_line_point_circles(ZRV2_h_node* link);
int zrv2_prune_tail_crossing_lines(ZRV2_h_node* link);
int zrv2_prune_tail_fixed_mirror_points(ZRV2_h_node* link);
int zrv2_prune_tail_parallel_tangent_circles(ZRV2_h_node* link);
// Releases the point's coincidences with the classes of g1, g2 and g3; 1 when one was released.
int zrv2_prune_point_coincidences_with(ZRV2_g_node* point, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3);
// The partner of g in the first of g's stars whose axis is in y's class; null when none.
ZRV2_g_node* zrv2_mirror_partner_about(ZRV2_g_node* g, ZRV2_g_node* y);
// The axis as a point and unit direction: a fixed axis itself, or two fixed points on it further
// apart than the linear resolution. 0 when neither places it.
int zrv2_fixed_axis_line(ZRV2_g_node* axis, ZRV2_vector_2d& point, ZRV2_vector_2d& direction);
// The current positions of f1 and f2 are mirror images about the line (point, unit direction).
int zrv2_are_mirror_points(ZRV2_g_node* f1, ZRV2_g_node* f2, const ZRV2_vector_2d& point,
                           const ZRV2_vector_2d& direction);

// ---- the tail's own passes ----
void zrv2_prune_symmetry_tail_stars(class ZRV2_d_node_list* list);
void zrv2_prune_symmetry_tail_splines(class ZRV2_g_node_list* unknown, class ZRV2_manager_globals* context,
                                      class ZRV2_model_statistics* counts);
void zrv2_prune_symmetry_tail_spline_family(ZRV2_g_node* spline, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& marked);
