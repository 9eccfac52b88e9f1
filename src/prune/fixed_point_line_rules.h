#pragma once
// Fixed points on lines (L16): a free line whose place is already settled by one angular and one
// distance-type constraint to fixed geometry may pass through fixed points the application never
// tied to it; the rule adds the implied COINCIDENTs. The placements here compute where one to three
// constraints put a geometry, on a copy, without leaving any real geometry moved; the coincident-lines
// rule of the tail uses them too.

#include "manager/stack.h"

class ZRV2_copy_geometry;
class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_manager_globals;
struct ZRV2_vector_2d;

// 1 when the rule added any COINCIDENT to `internal`, else 0.
int zrv2_prune_fixed_points_on_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                     ZRV2_manager_globals* context);

// Places `copy` (re-targeted at g's geometry) where the 1-3 constraint end links on `links` put g,
// with their far ends on their fixed references; `o1` / `o2` orient the first and second near end
// (1 as is, 2 reversed). 1 when placed, 0 when the constraints do not settle g. Every real geometry
// touched is put back before the answer.
int zrv2_place_copy_by_constraints(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& links, int o1, int o2,
                                   ZRV2_copy_geometry* copy);

// Brings the far end x of constraint d (whose other end is n) onto the fixed geometry it depends
// on; the caller saves and restores x's transform. 0 only when the mirror search of a point found
// no fixed reference; 1 otherwise (also when x needs no move).
int zrv2_place_far_end_on_fixed(ZRV2_g_node* x, ZRV2_g_node* n, ZRV2_d_node* d);

// Among x's active SYMMETRY constraints: one whose axis is perpendicular (by class) to the line n and
// reaches a fixed direction, and whose mirror partner reaches a fixed geometry; null when none.
ZRV2_d_node* zrv2_find_fixed_mirror_constraint(ZRV2_g_node* n, ZRV2_g_node* x, ZRV2_flag& mark);
// Places x as the mirror image of its partner's fixed geometry about the axis turned like the axis's
// fixed direction; 1 when placed.
int zrv2_place_as_fixed_mirror(ZRV2_g_node* x, ZRV2_d_node* symmetry);

// True (1) when the line's identity cluster has a one-equation distance-type constraint of zero
// value (the line passes through the point) to a point whose fixed reference lies off the line
// through k with unit direction u.
int zrv2_line_has_offline_fixed_point(ZRV2_g_node* line, ZRV2_g_node* k, const ZRV2_vector_2d& u);
