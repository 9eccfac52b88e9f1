#pragma once
// Position rules of the prune-by-positions tail for circles, ellipses, other curves, splines,
// tangency points and sets. Each looks, at the current positions of fixed geometry, for one
// configuration around the node in which a constraint is implied by the others and releases it with
// status PRUNED (the curve rule instead lets a symmetry star give up one freedom). None of them moves
// geometry: trial placements live on temporary geometries the rule itself holds.
// Tolerances are the linear and angular resolution of the examined node's context. A node of the
// wrong kind, without a context or without the geometry a rule needs is left alone.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_manager_globals;

// Circles touching `circle`, pushed pairwise with the constraint that makes them touch: each TANGENT
// to a circle, and each circle with a centre point met at a point of `circle` that lies on a line
// through both centres (then that point's COINCIDENT to the line). Index-aligned stacks.
void zrv2_collect_touching_circles(ZRV2_g_node* circle, ZRV2_stack<ZRV2_g_node>& circles,
                                   ZRV2_stack<ZRV2_d_node>& constraints);

// ---- Circles (CIRCLE and FIXED_RADIUS_CIRCLE), in the order the tail runs them ----
// Two circles touching the circle, with equal-group distances to fixed concentric points at equal
// distances from the circle's fixed centre: the later touching constraint goes.
void zrv2_circle_rule_equal_touching_circles(ZRV2_g_node* circle);
// Two fixed curves touching the circle at free help points equidistant across their tangents: the
// parameter value driving the second help point goes.
void zrv2_circle_rule_tangent_curve_pairs(ZRV2_g_node* circle);
// Equal circles with fixed centres on a parallel to a tangent line of fixed direction, touching it on
// one side of their line of centres: the other circle's tangency goes.
void zrv2_circle_rule_equal_circles_on_tangent_line(ZRV2_g_node* circle);
// A fixed circle and an equal circle touching one common tangent: the line of centres through both
// centre points repeats what the tangent fixes; the first centre's incidence on it goes.
void zrv2_circle_rule_common_tangent_centre_line(ZRV2_g_node* circle);
// The centre point on the normal to a placed tangent at a fixed contact point: that incidence goes.
void zrv2_circle_rule_normal_at_contact(ZRV2_g_node* circle);
// The centre point on the parallel midway between two parallel placed tangents: the second tangency
// goes.
void zrv2_circle_rule_midline_between_tangents(ZRV2_g_node* circle);
// Two fixed points of the circle mirror images about a fixed line through the centre: the incidence
// of the one found later among the circle's links goes.
void zrv2_circle_rule_mirrored_contact_points(ZRV2_g_node* circle);

// ---- Ellipses, other curves and splines ----
// Two fixed points on the ellipse mirror images about a fixed axis line through a third point and
// the centre: the later point's incidence goes.
void zrv2_ellipse_rule_mirrored_contact_points(ZRV2_g_node* ellipse);
// A curve touching a mirrored line at the point where a fixed point meets it: the line's symmetry
// star gives up one freedom when the fixed point's mirror image lies on the partner.
void zrv2_curve_rule_mirrored_tangency_point(ZRV2_g_node* curve);
// A fixed spline mirrored onto another spline whose point sits on a circle centred on the axis: the
// point's incidence with the circle goes when the first spline already meets the circle there.
// Takes the spline node view (ZRV2_g_node::as_spline_g_node_const); null does nothing.
void zrv2_spline_rule_mirrored_circle_contact(const ZRV2_g_node* spline);

// ---- Whole list and sets ----
// Fixed points lying at the free tangency point of a curve with a fixed curve: their incidence with
// the curve goes. Each identity group is visited once.
void zrv2_prune_contacts_at_tangency_points(ZRV2_g_node_list* list, ZRV2_manager_globals* context);
// Two sets sharing a point and each holding a line through it, the lines identified and related by
// directions: the identity link between the lines goes.
void zrv2_set_rule_shared_point_lines(ZRV2_g_node* set);
