#pragma once
// The passes of the symmetry rule (zrv2_prune_symmetry, declared with the rule library), in the
// order the rule runs them. A symmetric pair A, B about an axis X is a symmetry star whose
// AXIS_SYMMETRY spoke has X as its first end; the passes walk those spokes and add the constraints
// a symmetric configuration implies to the target list (the internal list), or release constraints
// it makes redundant. Each answers 1 when it changed the graph.

#include "foundation/containers/flag.h"
#include "manager/stack.h"

class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_manager_globals;
class ZRV2_node;

// Pass 1: two mirrored points on one circle put its centre point on the axis (a COINCIDENT from
// the axis to the centre point, made when missing, in `list`). The geometry list is not used.
int zrv2_prune_symmetry_circle_centre_on_axis(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list);

// The axis has a known place: it is fixed (an ordinary kind), identified with fixed geometry, or
// holds two fixed points of different classes.
bool zrv2_symmetry_axis_is_positioned(ZRV2_g_node* axis);
// The first fixed member of an ordinary kind in the circle's concentric group; null when none.
ZRV2_g_node* zrv2_fixed_concentric_geometry(ZRV2_g_node* circle);
// The first fixed concentric geometry of a mirror image (about the axis) of a member of the
// circle's concentric group; null when none.
ZRV2_g_node* zrv2_fixed_concentric_mirror(ZRV2_g_node* circle, ZRV2_g_node* axis);

// Passes 2-18.
int zrv2_prune_symmetry_double_axis(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                    ZRV2_manager_globals* context);
int zrv2_prune_symmetry_axis_pairs(ZRV2_d_node_list* walked, ZRV2_d_node_list* target);
// May set *stop nonzero: the rule then returns this pass's answer at once.
int zrv2_prune_symmetry_star_pairs(ZRV2_d_node_list* internal, ZRV2_manager_globals* context, int* stop);
int zrv2_prune_symmetry_spline_pairs(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                     ZRV2_manager_globals* context);
int zrv2_prune_symmetry_chords(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context);
int zrv2_prune_symmetry_colocated_pairs(ZRV2_d_node_list* internal);
// Marks the nodes it visits with `mark` and pushes them on `marked`; the rule clears them after
// both lists were walked.
int zrv2_prune_symmetry_mirrored_constraints(ZRV2_d_node_list* walked, ZRV2_d_node_list* target, ZRV2_flag& mark,
                                             ZRV2_stack<ZRV2_node>& marked);
int zrv2_prune_symmetry_point_pairs(ZRV2_d_node_list* walked, ZRV2_d_node_list* target);
int zrv2_prune_symmetry_shared_axis(ZRV2_d_node_list* internal);
int zrv2_prune_symmetry_direction_pairs(ZRV2_d_node_list* walked, ZRV2_d_node_list* target);
int zrv2_prune_symmetry_dispatch(ZRV2_d_node_list* walked, ZRV2_d_node_list* target);
int zrv2_prune_symmetry_coincident_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* target);
int zrv2_prune_symmetry_equidistant_lines(ZRV2_d_node_list* internal);
int zrv2_prune_symmetry_circles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context);
int zrv2_prune_symmetry_point_distances(ZRV2_d_node_list* walked, ZRV2_d_node_list* target);
int zrv2_prune_symmetry_point_spokes(ZRV2_d_node_list* walked, ZRV2_d_node_list* target);
int zrv2_prune_symmetry_identity_groups(ZRV2_g_node_list* unknown, ZRV2_d_node_list* target,
                                        ZRV2_manager_globals* context);
