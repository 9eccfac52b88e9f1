#pragma once
// Services shared by the redundancy passes of the equal-distance family: releasing an implied
// constraint together with its mirror images, the searches for a circle whose radius or diameter
// spans the gap between two geometries (by tangency and coincidence topology only), the spread of a
// released member through symmetries, and three tests on tangents and equal distances. Everything
// reads topology (kinds, classes, group numbers, link flags) except the fixed-geometry fallback of
// zrv2_equidistant_from_centre, which measures within the kit context's linear resolution.

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

// ---- releasing ----
// Releases d PRUNED; unless d is an equality member, its mirror images of the same kind and through
// equal distances are released too (kit context of the owner of d's first end link). Nothing for a
// null constraint.
void zrv2_prune_with_mirrors(ZRV2_d_node* d);
// The same for the constraint of the end link.
void zrv2_prune_link_constraint(ZRV2_h_node* link);

// ---- spanned radius and diameter ----
// The radius class of a circle (CIRCLE or FIXED_RADIUS_CIRCLE) whose diameter spans the gap
// between a and b; 0 when none is found. TANGENT constraints that carry `ignored`'s bit are not
// evidence (null: every tangent counts). The pair is ordered by kind first (point before line).
int zrv2_spanned_diameter_class(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored);
// The same for a circle whose radius spans the gap.
int zrv2_spanned_radius_class(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored);
// The searches behind them; each answers the radius class of the first circle found (collection
// order) or 0.
// a, b parallel lines touched by one circle.
int zrv2_diameter_between_parallel_lines(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored);
// b a line touched by a circle through the point a, whose centre lies on a line through a
// perpendicular to b.
int zrv2_diameter_from_point_to_line(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored);
// Points a and b on one circle and on one line through its centre.
int zrv2_diameter_on_line_through_centre(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored);
// Points a and b on one circle, each on one of two parallel, distinct lines tangent to it.
int zrv2_diameter_between_parallel_tangents(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored);
// a, b parallel; a circle touches a and has its centre on b.
int zrv2_radius_between_parallel_lines(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored);
// A circle centred at the point a touches the line b.
int zrv2_radius_from_centre_to_line(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored);
// The point a lies on a circle centred at b.
int zrv2_radius_from_centre_to_point(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored);

// ---- symmetries ----
// For each active SYMMETRY at a: the member of group number `group` between a's mirror partner and
// b's mirror image about the symmetry's axis, other than `skip`, is released with its mirrors, and
// the walk goes on from that pair. Answers the number released. The walk is budgeted: an exhausted
// recursion budget ends it with what it has released so far.
int zrv2_prune_mirrored_equal_distances(ZRV2_g_node* a, ZRV2_g_node* b, int group, ZRV2_d_node* skip);

// ---- tests ----
// Some active tangent of x is a LINE parallel to m, outside m's identity class, with an active
// TANGENT to y's identity class.
bool zrv2_has_parallel_common_tangent(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* m);
// h and u are at one distance from the centre o: o is the midpoint of their classes, the members
// o-h and o-u share a group, or all three are anchored to fixed geometry and measure equal within
// the linear resolution.
bool zrv2_equidistant_from_centre(ZRV2_g_node* o, ZRV2_g_node* h, ZRV2_g_node* u);
