#pragma once
// Implied incidences and tangencies: the contacts that fixed geometry already shows, written down as
// held kit-made constraints (flag ZRV2_d_node::kHeld) in the caller's list D, which owns them.
//   - a fixed point lying on a fixed line, circle or ellipse becomes COINCIDENT with it; on a
//     free-form curve (PARAMETRIC, SPLINE, CONIC) through a pair of help points;
//   - fixed lines, circles and ellipses that touch become TANGENT (never two lines);
//   - two fixed splines that run along each other become COINCIDENT (status BETWEEN_FIXED);
//   - a fixed point at an end of a fixed spline, or at the place where the spline touches a geometry
//     the point is coincident with, is tied to the spline by a help-point COINCIDENT;
//   - the same incidences and tangencies inside sets, between their active and passive members.
// A "quiet" node is one whose open constraints are all held (implied) ones: it has no constraint of
// its own. Every pass hands every node back to its list (the order changes as the list moves give)
// and releases every visit mark it took. Tolerances are the kit context's linear and angular
// resolutions.

class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_ds_g_node_list;
class ZRV2_node_list;
class ZRV2_d_node;
class ZRV2_help_point;
class ZRV2_manager_globals;
template <class T>
class ZRV2_stack;

// Erases every member of D, then runs the passes on the system's unknown list S: points on curves and
// tangencies among the fixed nodes taking no part in a drag, then among the co-dragged ones; with
// `within_sets` the set passes on every set's member list; last the spline passes over every fixed
// spline (set members included). With `real` 0 quiet nodes are related as well; with 1 a group of
// quiet points is tested only against curves carrying a constraint of their own, until it matches.
void zrv2_add_implied_incidences(ZRV2_ds_g_node_list* receiver, ZRV2_node_list* d_list, int real, int within_sets);

// Points of the list on the list's contact-kind and free-form curves; each identity group of points
// is tested once, against each identity group of curves at most once.
void zrv2_relate_points_on_curves(ZRV2_g_node_list* list, ZRV2_node_list* d_list, int real,
                                  ZRV2_manager_globals* context);
// Whether the point p is to be tested against q: always for a contact kind; for a free-form curve only
// when one of q's TANGENT partners is internal or not fixed and p is already COINCIDENT with its
// identity class; never for other kinds.
int zrv2_may_lie_on(ZRV2_g_node* point, ZRV2_g_node* curve);
// A held help-point constraint of `kind` from a to b, with help point `on_a` on a's geometry and
// `on_b` on b's (both owned by the new constraint's dimension from the call on, also on failure).
// With `prepare` each end that is a curve node switches and prepares the help parameter of the new
// constraint. The new constraint, or null for null nodes.
ZRV2_d_node* zrv2_add_help_point_constraint(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_help_point* on_a,
                                            ZRV2_help_point* on_b, int kind, ZRV2_node_list* d_list, int prepare);
// Implied TANGENT between touching contact-kind nodes of the list: never two lines, never two quiet
// nodes, never two nodes of one identity class; each identity group is related once per first node.
void zrv2_relate_tangencies(ZRV2_g_node_list* list, ZRV2_node_list* d_list, ZRV2_manager_globals* context);
// Incidences (tangencies) among the members of one set: each active member against the passive
// members and against the later active members. Passive members (quiet or public frozen ones) are
// never tested against each other.
void zrv2_relate_set_incidences(ZRV2_g_node_list* members, ZRV2_node_list* d_list);
void zrv2_relate_set_tangencies(ZRV2_g_node_list* members, ZRV2_node_list* d_list);
// Ties the point p to the free-form curve c by a help-point COINCIDENT when p lies at one of c's
// ends (the lower end first) and is not already coincident with c's identity class.
void zrv2_relate_point_to_curve_end(ZRV2_g_node* curve, ZRV2_g_node* point, ZRV2_node_list* d_list);
// Implied COINCIDENT (BETWEEN_FIXED) between fixed splines of `splines` that run along each other:
// the shorter parameter range lies within the other's, and points, first and second derivatives agree
// at eleven sample fractions of it.
void zrv2_relate_overlapping_splines(ZRV2_ds_g_node_list* system_list, ZRV2_node_list* d_list,
                                     ZRV2_stack<ZRV2_g_node>& splines);
// The fixed points of the system list (one per identity group, carrying a constraint of their own)
// at the ends of the fixed splines, or at their contacts with geometry the point is coincident with.
void zrv2_relate_points_on_splines(ZRV2_ds_g_node_list* system_list, ZRV2_node_list* d_list,
                                   ZRV2_stack<ZRV2_g_node>& splines, ZRV2_manager_globals* context);

// The two spline checks for one spline against the fixed points `points` (contacts first, then ends).
void zrv2_relate_points_on_spline(ZRV2_g_node* spline, ZRV2_node_list* d_list, const ZRV2_stack<ZRV2_g_node>& points);
