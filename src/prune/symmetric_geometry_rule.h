#pragma once
// The symmetric geometry rule of the over-definition loop and its sub-rules: what symmetry stars
// imply for the geometries they mirror (partners that are one geometry, circles touching the axis,
// lines that are one line), stated as internal constraints; and the axis lines whose place fixed
// mirrored pairs decide. Each answers 1 when it added a constraint or released a spoke.

class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_line;
template <class T>
class ZRV2_stack;

// Two stars mirror g about axes of one class: their partners are one geometry.
int zrv2_prune_symmetric_geometry_common_axis(ZRV2_g_node* g, ZRV2_d_node_list* list);
// For a circle: zrv2_mirrored_circle_tangency over its SYMMETRY links.
int zrv2_prune_symmetric_geometry_circle_tangents(ZRV2_g_node* g, ZRV2_d_node_list* list);
// Circle g tangent to its mirror image n about axis x. With a list (add mode): when neither touches
// the axis, the circles touching from inside are one circle, else g touches the axis (1 when a
// constraint was added). Without a list (prune mode): when g or n touches the axis the mutual
// tangency follows from the symmetry and is released PRUNED. Answers 0 in prune mode.
int zrv2_mirrored_circle_tangency(ZRV2_g_node* g, ZRV2_g_node* n, ZRV2_g_node* x, ZRV2_d_node_list* list);
// A circle tangent to a line across its axis: the line passes through the mirror images of its points.
int zrv2_prune_symmetric_geometry_circle_perpendicular(ZRV2_g_node* g, ZRV2_d_node_list* list);
// A point on a line parallel to the axis, with a nonzero angle fixing the line joining mirror images.
int zrv2_prune_symmetric_geometry_point_parallel(ZRV2_g_node* g, ZRV2_d_node_list* list);

// Axis lines (LINE nodes with AXIS_SYMMETRY constraints and no fixed geometry through identities)
// that fixed mirrored pairs put at one place are made IDENTICAL; an axis that must be parallel or
// perpendicular to a fixed directed geometry gets that relation. 1 when an IDENTICAL was added.
int zrv2_prune_symmetric_geometry_axis_lines(ZRV2_stack<ZRV2_g_node>& lines, ZRV2_d_node_list* list);
// Where the axis line l must lie, judged from its stars whose two mirrored geometries are each
// identified with fixed geometry: the computed axis (owned by the caller) and the fixed pair of the
// first such star. Null when no star has two fixed counterparts or when they disagree.
ZRV2_line* zrv2_axis_from_fixed_mirror_pairs(ZRV2_g_node* l, ZRV2_g_node** fa, ZRV2_g_node** fb);
// Adds at most one PARALLEL or PERPENDICULAR between the axis line l and a fixed directed geometry
// of l's list to which the computed axis g is parallel or perpendicular.
void zrv2_orient_axis_line_by_fixed_direction(ZRV2_geometry* g, ZRV2_g_node* l, ZRV2_g_node* fa, ZRV2_g_node* fb,
                                              ZRV2_d_node_list* list);
