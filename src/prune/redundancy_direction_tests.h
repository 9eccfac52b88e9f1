#pragma once
// Direction and congruence tests of the equal-distance redundancy passes: the direction in which a
// member measures, collinear members and triples, lines mirrored about an axis, whether two members
// may stand for one value, and the release of hypotenuses of congruent right triangles. Apart from
// the measured direction vector and the fixed-geometry branch of the mirror test they read topology
// only (kinds, classes, group nodes, active flags); nothing here keeps state between calls.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_vector_2d;

// The direction in which the member measures: for two points, the class and current unit direction
// of the line both lie on; for a point or line to a line, minus the line's class and the quarter turn
// (y, -x) of its current unit direction. 0 (outputs untouched) for circles, ellipses and curves, for
// two points without a common line, and for a member without two end geometries; else 1. Either
// output may be null.
int zrv2_measuring_direction(ZRV2_d_node* member, int* out_class, ZRV2_vector_2d* out_unit);

// Among x's equality members in `group` (read from the collected stack's top), one whose far end N
// does not share y's identity class and measures along direction class `a`: N a LINE of class -a;
// N not a LINE and x a LINE of class -a; or neither a LINE and the common line of x and N of class
// a. Writes N to *out_far (may be null) and answers true; false when none.
bool zrv2_find_collinear_member_in_group(ZRV2_g_node* x, ZRV2_g_node* y, int a, ZRV2_g_node* group,
                                         ZRV2_g_node** out_far);
// The same over the members of every group; the accepted member's group node goes to *out_group.
bool zrv2_find_collinear_member(ZRV2_g_node* x, ZRV2_g_node* y, int a, ZRV2_g_node** out_group, ZRV2_g_node** out_far);

// Whether the three geometries lie along one direction: true with two or three LINEs among them;
// with one LINE, the other two have a common line perpendicular to it; with none, the common lines
// of x with y and of x with z exist and have the same nonzero direction class.
bool zrv2_is_collinear_triple(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* z);

// Whether a line through a and a line through b (each on one of their active COINCIDENT lines) are
// mirror images about `axis`: either the three lines are fixed and the positions agree within the
// context's linear and angular resolutions (the first line parallel to the axis), or the two lines are
// parallel exactly when `parallel` is nonzero and a symmetry about the axis joins them.
bool zrv2_on_mirrored_lines(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis, int parallel);

// Whether two equality members may stand for one value: their per-end side codes, matched end by
// end, agree (a sense flip along a PARALLEL chain between two different lines inverts the
// requirement). True when neither carries a side code.
bool zrv2_equal_members_compatible(ZRV2_d_node* first, ZRV2_d_node* second);

// With h the hypotenuse and e, m the legs (members) of a right triangle: releases PRUNED, with its
// mirror images, the hypotenuse member of every other right triangle whose legs are members of e's
// and m's groups and whose hypotenuse member lies in h's group. Answers how many it released.
int zrv2_prune_congruent_hypotenuses(ZRV2_d_node* h, ZRV2_d_node* e, ZRV2_d_node* m);
