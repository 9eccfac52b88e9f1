#pragma once
// Position passes that treat rigid geometry as placed: the propagation of known quantities into and
// through rigid, scalable and uni-scalable sets (the set step of the propagation engine and the
// placement of a rigid set from the constraints it had to defer), and the tail rule that takes
// rigidly dimensioned geometry as placed at its current position (rigid angle loops, a point held by
// rigid distances between parallel lines, and one propagation per starting point or line).
//
// Everything here runs inside one over-definition pass on the evaluating thread. Masks, moves and
// constraint order words are scratch state that the propagation's caller undoes; the lasting effects
// are the constraints released PRUNED and the star freedom reductions.

#include <cstdint>

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_known_record;
class ZRV2_manager_globals;
class ZRV2_auto_reset_flag;

// The lists a set step keeps while it judges the constraints between the members of one set and the
// geometry outside it. Built once per set step; the stacks never own what they hold.
struct ZRV2_set_placement_lists {
  ZRV2_stack<ZRV2_h_node> deferred;                 // member end links not usable on their own, newest on top
  ZRV2_stack<ZRV2_d_node> prune;                    // implied by the placed set: released PRUNED by the step
  ZRV2_stack<ZRV2_d_node> star_reduce_once;         // stars that give up one freedom
  ZRV2_stack<ZRV2_d_node> star_reduce_by_end_kind;  // stars that give up what their end kinds carry
};

// ---- set propagation ----

// The set step of the propagation engine for a SET, SCALABLE_SET or UNI_SCALABLE_SET node. Outside
// geometry that the set makes known goes on `requeue`; constraints that carried knowledge go on `used`.
void zrv2_propagate_set(ZRV2_g_node* set, ZRV2_stack<ZRV2_g_node>& requeue, ZRV2_stack<ZRV2_d_node>& used,
                        ZRV2_g_node* reference_set, ZRV2_g_node* start, ZRV2_known_record* record);
// What one constraint between a member and outside geometry does for the set (the member's end link):
// 0 nothing, 1 used (carried knowledge), 2 implied (to be released), 3 / 4 a star to reduce (once, by
// end kind), 5 contradicts the known set, 6 deferred.
int zrv2_set_member_rule(ZRV2_h_node* member_link, ZRV2_g_node* set, ZRV2_known_record* record);
// The identity-flagged COINCIDENT and SYMMETRY cases of the member rule.
int zrv2_set_member_identity_rule(ZRV2_h_node* member_link, ZRV2_g_node* set, ZRV2_known_record* record);
int zrv2_set_member_symmetry_rule(ZRV2_h_node* member_link, ZRV2_g_node* set, ZRV2_known_record* record);
// Seeds a fixed set from its fixed public members.
void zrv2_seed_fixed_set(ZRV2_g_node* set, ZRV2_known_record* record);
// The set and every member forget what they learned (masks 0).
void zrv2_forget_set(ZRV2_g_node* set, ZRV2_known_record* record);
// Every member LINE gets KNOWN_DIRECTION.
void zrv2_mark_member_lines_direction(ZRV2_g_node* set, ZRV2_known_record* record);
// The first member that is itself known (the pivot of a rotation that keeps a known location); null
// when none is.
ZRV2_g_node* zrv2_set_anchor_member(ZRV2_g_node* set);
// 1 when `far` reaches fixed public geometry outside `set` through identity-flagged or CONCENTRIC
// constraints.
int zrv2_reaches_fixed_outside_set(ZRV2_g_node* far, ZRV2_g_node* set);
// Placement of a scalable or uni-scalable set from its deferred constraints: -1 on conflict.
int zrv2_place_scalable_set(ZRV2_g_node* set, ZRV2_g_node* reference_set, ZRV2_stack<ZRV2_d_node>& used,
                            ZRV2_set_placement_lists& lists, ZRV2_known_record* record);
// Moves a scalable (scale flag) or uni-scalable set by the jiggle transform of `step` about its
// reference point; the motion is accumulated into the set.
void zrv2_jiggle_set(ZRV2_g_node* set, double step, int scale, int rotation);

// ---- rigid set placement ----

// Places a SET as one body from its deferred constraints: 1 placed (or its direction fixed), 0
// nothing done, -1 conflict.
int zrv2_place_rigid_set(ZRV2_g_node* set, ZRV2_g_node* reference_set, ZRV2_stack<ZRV2_d_node>& used,
                         ZRV2_set_placement_lists& lists, ZRV2_known_record* record);
// Member lines lying on known lines: moves the set onto the first, releases the repeats.
void zrv2_fit_set_to_members(ZRV2_g_node* set, ZRV2_g_node* reference_set, ZRV2_stack<ZRV2_h_node>& deferred,
                             ZRV2_stack<ZRV2_d_node>& prune);
// Two member points on lines of one identity class turn the set parallel to them: 0/1.
int zrv2_set_direction_from_lines(ZRV2_g_node* set, ZRV2_set_placement_lists& lists, ZRV2_stack<ZRV2_d_node>& used,
                                  ZRV2_known_record* record);
// Orders the deferred links: most equations first, freedom-less and star links last.
void zrv2_order_set_deferred(ZRV2_set_placement_lists& lists, ZRV2_manager_globals* context);
// Lowers `sum` by one for each taken TANGENT / COINCIDENT pair that states one contact twice.
void zrv2_tangent_coincident_pairs(ZRV2_h_node* const* taken, int taken_count, ZRV2_g_node* set, int* sum);
// Two points on one known line, or a member line on a known parallel: 0/1.
int zrv2_place_rigid_set_special(ZRV2_g_node* set, ZRV2_h_node* first, ZRV2_h_node* second, ZRV2_h_node* third,
                                 int direction_known, ZRV2_stack<ZRV2_d_node>& used, ZRV2_stack<ZRV2_d_node>& prune,
                                 ZRV2_known_record* record);
// One identity-flagged link to a known point or line carries the member onto it: 0/1.
int zrv2_move_set_by_coincident(ZRV2_g_node* set, ZRV2_h_node* link, ZRV2_known_record* record);
// The members of `set` reachable from `start` through constraints carrying relation bit
// `relation`, each pushed once on `out` and marked with `mark`.
void zrv2_anchor_set_collection(ZRV2_g_node* set, int relation, ZRV2_auto_reset_flag& mark,
                                ZRV2_stack<ZRV2_g_node>& out, ZRV2_g_node* start);

// ---- rigid-dimension position passes (tail rule) ----

// The tail rule: rigid angle loops, then (with three or more rigid dimensions) points between
// parallel lines, then one propagation per point, line or circle next to a rigid dimension. Always 0
// (its changes are releases the pass driver does not restart on).
int zrv2_prune_move_onto_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, int rigid_dimensions,
                               ZRV2_manager_globals* context);
// Loops of lines closed by rigid ANGLE, PARALLEL and PERPENDICULAR constraints whose angles add up:
// the closing rigid ANGLE is released PRUNED.
void zrv2_prune_rigid_angle_loops(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, int rigid_dimensions,
                                  ZRV2_manager_globals* context);
// A rigid distance from a point to the second of two parallel lines at a rigid distance, repeated by
// the point's rigid distance to the first: released PRUNED.
void zrv2_prune_point_between_parallel_lines(ZRV2_d_node_list* constraints);
// 1 when a constraint of the node's identity cluster is a rigid dimension (and rigid dimensions are
// taken as placed in this kit context).
int zrv2_has_rigid_dimension_near(ZRV2_g_node* node);
