#pragma once
// Look-ups of the tangency-configuration sub-rules over centres, mirrors and rings (the sub-rules
// themselves are declared with the others in circle_tangency_subrules.h).

class ZRV2_d_node;
class ZRV2_g_node;

// The first point at the other end of one of the circle's COINCIDENT constraints that lies on the
// line (where the circle touches it); null when none.
ZRV2_g_node* zrv2_point_on_both(ZRV2_g_node* line, ZRV2_g_node* circle);
// The equality between p and q when both exist and one is found, else the one between a and b when
// both exist; null when neither.
ZRV2_d_node* zrv2_equal_constraint_between_either(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* a, ZRV2_g_node* b);
// Four equality constraints (entries may be null): each later one of an earlier one's group is
// released, or the earlier one when the later cannot be; 1 when a release took one out.
int zrv2_prune_repeated_equal_constraints(ZRV2_d_node* const equalities[4]);
