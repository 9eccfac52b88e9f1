#pragma once
// Steps of the coincident spline and conic rules and the tests they share.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_manager_globals;
template <class T>
class ZRV2_stack;

// A spline or conic of rigidity RIGID (0) or SCALABLE (1).
bool zrv2_is_rigid_curve(ZRV2_g_node* g);
bool zrv2_is_scalable_curve(ZRV2_g_node* g);
// 1 when making A and B one curve would over-fix them (fixed geometry reached through the defining
// points together with a fixed curve, or too many fixed points for a rigid or scalable shape).
int zrv2_splines_over_fixed(ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_conics_over_fixed(ZRV2_g_node* a, ZRV2_g_node* b);
// 1 when some pair of corresponding defining points both reach fixed geometry apart.
int zrv2_spline_points_over_fixed(ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_conic_control_points_over_fixed(ZRV2_g_node* a, ZRV2_g_node* b);
// IDENTICAL between corresponding points until one pair (two for a scalable curve) is one.
int zrv2_join_coincident_spline_points(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list);
int zrv2_join_coincident_conic_points(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list);
// Two coincident conics share their rho: an internal equation makes two rho variables equal, or holds
// the one rho variable at the other conic's rho; nothing when neither has one or either is no conic.
void zrv2_tie_conic_rho(ZRV2_g_node* a, ZRV2_g_node* b);
// The two conics of a COINCIDENT can be one curve by their types, shapes and rho values.
bool zrv2_coincident_conics_compatible(ZRV2_d_node* coincidence);
// The not-PRUNED zero second-derivative condition of the spline at parameter t, or null.
ZRV2_d_node* zrv2_natural_end_condition_at(ZRV2_g_node* spline, double t);
// In a group of coincident splines over one range, only the first natural end condition at each end
// stays.
void zrv2_prune_duplicate_natural_ends(ZRV2_stack<ZRV2_g_node>& group);
void zrv2_prune_coincidence_lists_spline_groups(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
void zrv2_prune_coincidence_lists_splines(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal);
void zrv2_prune_coincidence_lists_conics(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal);
