#pragma once
// Prune-mode sub-rules that the symmetry dispatcher runs for an AXIS_SYMMETRY constraint of two
// mirrored points (and the symmetry tail rule runs directly). Each releases with status PRUNED a
// constraint that the symmetric configuration around the two points implies; they add nothing.

class ZRV2_d_node;
class ZRV2_g_node;
template <class T>
class ZRV2_stack;

// Pushes the LINEs at the far ends of p's active COINCIDENT constraints, in order; their number.
int zrv2_collect_lines_through(ZRV2_g_node* p, ZRV2_stack<ZRV2_g_node>& stack);

// Two further mirrored pairs about lines through A and B lie on lines parallel to AB: one of the
// four COINCIDENT constraints that put them there is pruned.
void zrv2_prune_symmetry_coincident_lines(ZRV2_d_node* s);
// Circles through A and B tangent to AB (perpendicular to the axis): the mirror image of a line
// through the first centre, parallel to the axis, carries the second centre.
void zrv2_prune_symmetry_tangent_circle_centres(ZRV2_d_node* s);
// An ellipse tangent to a line through A, centred on a parallel through the point where AB meets
// the axis: its tangent through B parallel to that line is implied.
void zrv2_prune_symmetry_ellipse_tangents(ZRV2_d_node* s);
// A and B on circles tangent to AB; a second mirrored pair on a parallel to AB tangent to circles
// concentric with those: the second pair's coincidence with the second circle is implied.
void zrv2_prune_symmetry_concentric_tangent_pairs(ZRV2_d_node* s);
// A and B on a line through the point where it meets the axis; a second axis through that point
// mirrors a pair (t, u) with At parallel to Bu: B's coincidence with the line Bu is implied, and
// its mirror images with it.
void zrv2_prune_symmetry_crossing_axes(ZRV2_d_node* s);
