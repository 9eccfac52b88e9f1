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

// The entry is a member of ZRV2_ds_g_node_list, the passes members of ZRV2_g_node_list and
// ZRV2_g_node (declared with their classes):
//
// ZRV2_ds_g_node_list::add_implied_incidences (D, real, within_sets): erases every member of D, then
//   runs the passes on the system's unknown list S: points on curves and tangencies among the fixed
//   nodes taking no part in a drag, then among the co-dragged ones; with `within_sets` the set passes
//   on every set's member list; last the spline passes over every fixed spline (set members
//   included). With `real` 0 quiet nodes are related as well; with 1 a group of quiet points is
//   tested only against curves carrying a constraint of their own, until it matches.
// ZRV2_g_node_list::relate_points_on_curves (D, real, context): points of the list on the list's
//   contact-kind and free-form curves; each identity group of points is tested once, against each
//   identity group of curves at most once.
// ZRV2_g_node::may_lie_on (q): whether the receiver (a point) is to be tested against q: always for a
//   contact kind; for a free-form curve only when one of q's TANGENT partners is internal or not
//   fixed and the point is already COINCIDENT with its identity class; never for other kinds.
// ZRV2_g_node::add_help_point_constraint (b, on_a, on_b, kind, D, prepare): a held help-point
//   constraint of `kind` from the receiver a to b, with help point `on_a` on a's geometry and `on_b`
//   on b's (both owned by the new constraint's dimension from the call on, also on failure). With
//   `prepare` each end that is a curve node switches and prepares the help parameter of the new
//   constraint. The new constraint, or null for a null b.
// ZRV2_g_node_list::relate_tangencies (D, context): implied TANGENT between touching contact-kind
//   nodes of the list: never two lines, never two quiet nodes, never two nodes of one identity class;
//   each identity group is related once per first node.
// ZRV2_g_node_list::relate_set_incidences (D) / relate_set_tangencies (D): incidences (tangencies)
//   among the members of one set (the receiver): each active member against the passive members and
//   against the later active members. Passive members (quiet or public frozen ones) are never tested
//   against each other.
// ZRV2_g_node::relate_point_to_curve_end (p, D): ties the point p to the receiver (a free-form curve)
//   by a help-point COINCIDENT when p lies at one of its ends (the lower end first) and is not already
//   coincident with its identity class.
// ZRV2_g_node::relate_points_on_spline (D, points): the two spline checks for the receiver (a spline)
//   against the fixed points `points` (contacts first, then ends).

// Implied COINCIDENT (BETWEEN_FIXED) between fixed splines of `splines` that run along each other:
// the shorter parameter range lies within the other's, and points, first and second derivatives agree
// at eleven sample fractions of it.
void zrv2_relate_overlapping_splines(ZRV2_ds_g_node_list* system_list, ZRV2_node_list* d_list,
                                     ZRV2_stack<ZRV2_g_node>& splines);
// The fixed points of the system list (one per identity group, carrying a constraint of their own)
// at the ends of the fixed splines, or at their contacts with geometry the point is coincident with.
void zrv2_relate_points_on_splines(ZRV2_ds_g_node_list* system_list, ZRV2_node_list* d_list,
                                   ZRV2_stack<ZRV2_g_node>& splines, ZRV2_manager_globals* context);
