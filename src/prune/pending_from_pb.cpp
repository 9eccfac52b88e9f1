// Temporary bodies of the circle, curve, tangency-point and set position rules that prune by
// positions calls, until those rules are merged: none recognises a configuration.

#include "prune/position_circle_curve_rules.h"

// PROVISIONAL: built by the circle position rules
void zrv2_circle_rule_equal_touching_circles(ZRV2_g_node*) {}
// PROVISIONAL: built by the circle position rules
void zrv2_circle_rule_tangent_curve_pairs(ZRV2_g_node*) {}
// PROVISIONAL: built by the circle position rules
void zrv2_circle_rule_equal_circles_on_tangent_line(ZRV2_g_node*) {}
// PROVISIONAL: built by the circle position rules
void zrv2_circle_rule_common_tangent_centre_line(ZRV2_g_node*) {}
// PROVISIONAL: built by the circle position rules
void zrv2_circle_rule_normal_at_contact(ZRV2_g_node*) {}
// PROVISIONAL: built by the circle position rules
void zrv2_circle_rule_midline_between_tangents(ZRV2_g_node*) {}
// PROVISIONAL: built by the circle position rules
void zrv2_circle_rule_mirrored_contact_points(ZRV2_g_node*) {}
// PROVISIONAL: built by the ellipse and curve position rules
void zrv2_ellipse_rule_mirrored_contact_points(ZRV2_g_node*) {}
// PROVISIONAL: built by the ellipse and curve position rules
void zrv2_curve_rule_mirrored_tangency_point(ZRV2_g_node*) {}
// PROVISIONAL: built by the ellipse and curve position rules
void zrv2_spline_rule_mirrored_circle_contact(const ZRV2_g_node*) {}
// PROVISIONAL: built by the tangency-point position rules
void zrv2_prune_contacts_at_tangency_points(ZRV2_g_node_list*, ZRV2_manager_globals*) {}
// PROVISIONAL: built by the set position rules
void zrv2_set_rule_shared_point_lines(ZRV2_g_node*) {}
