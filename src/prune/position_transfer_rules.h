#pragma once
// Transfer rules of the position propagation: what one constraint, seen from one of its ends, lets
// the propagation learn or conclude (constraint rules, symmetry and pattern star rules), and the
// closed-form placement of a node from the constraints that had to wait. Every rule moves only the
// near end's cluster (current transforms, undone by the caller) and answers a transfer code.

#include <cstdint>

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_known_record;
class ZRV2_transform_2d;
template <class T>
class ZRV2_stack;

// Answer of a transfer rule; the per-node step acts on it.
enum zrv2_transfer_code : int {
  ZRV2_TRANSFER_NOTHING = 0,       // nothing to learn now: the far end is a partner to queue again
  ZRV2_TRANSFER_LEARNED = 1,       // the near end learned a quantity; the constraint is used
  ZRV2_TRANSFER_IMPLIED = 2,       // both ends have what the constraint fixes and it holds: release
  ZRV2_TRANSFER_STAR_ONCE = 3,     // the star gives up one freedom (star_reduce_once)
  ZRV2_TRANSFER_STAR_BY_KIND = 4,  // the star gives up freedoms by end kind (star_reduce_by_end_kind)
  ZRV2_TRANSFER_CONFLICT = 5,      // known ends that disagree, or a failed motion: forget the cluster
  ZRV2_TRANSFER_NOT_YET = 6,       // the near end lacks what the transfer needs: defer
};

// ---- constraint transfer rules (position_transfer_rules.cpp) ----
// The rule for the constraint of `link` seen from the link's owner (near end); cluster = the geometry
// that moves with the near end; record may be null (masks then written directly). Answers 0-6.
int zrv2_apply_constraint(ZRV2_h_node* link, ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record);
// A constraint flagged rigid (0x1000) while the preprocess-rigid-dimensions switch of its first
// end's context is on. False for null.
bool zrv2_is_rigid_dimension(ZRV2_d_node* d);
// 10 when the point lies on the ellipse's major axis, 11 on its minor axis, 0 otherwise (by class
// links through a line to the centre, else by the positions once the ellipse knows its direction).
int zrv2_ellipse_axis_of_point(ZRV2_g_node* ellipse, ZRV2_g_node* point);
// Whether another postponed COINCIDENT of the ellipse holds a known point diametrically opposite the
// point of `link` (a COINCIDENT end link owned by the ellipse's cluster).
bool zrv2_opposite_pending_point(ZRV2_g_node* ellipse, ZRV2_h_node* link);
// Applies t to the geometry of every cluster member (move flag 0).
void zrv2_transform_cluster(ZRV2_stack<ZRV2_g_node>& cluster, const ZRV2_transform_2d& t);

// ---- symmetry and pattern star rules (position_star_transfer_rules.cpp) ----
// Order-word marks of a star's three spokes: 2 direction passed, 4 location passed. The mark calls
// set the bit on all three spokes and push them on the record's constraint stack.
void zrv2_mark_star_direction(ZRV2_d_node* spoke, ZRV2_known_record* record);
void zrv2_mark_star_location(ZRV2_d_node* spoke, ZRV2_known_record* record);
// Settled: the star does not ask for the quantity, or the spoke carries its mark.
bool zrv2_star_direction_settled(ZRV2_d_node* spoke);
bool zrv2_star_location_settled(ZRV2_d_node* spoke);
// A star whose first or second end is a curve with a dependent shape; its spokes carry nothing.
bool zrv2_star_on_dependent_curve(ZRV2_d_node* spoke);
// The three star rules; near = the node reached (a member of the cluster's identity group).
int zrv2_axis_symmetry_rule(ZRV2_g_node* near, ZRV2_d_node* spoke, ZRV2_stack<ZRV2_g_node>& cluster,
                            ZRV2_known_record* record);
int zrv2_symmetry_rule(ZRV2_g_node* near, ZRV2_d_node* spoke, ZRV2_stack<ZRV2_g_node>& cluster,
                       ZRV2_known_record* record);
int zrv2_pattern_rule(ZRV2_g_node* near, ZRV2_h_node* link, ZRV2_stack<ZRV2_g_node>& cluster,
                      ZRV2_known_record* record);

// ---- deferred constraints and closed-form placement (position_deferred_placement.cpp) ----
// Floods from n every relation that applies to its kind (identity with KNOWN_ALL, position, direction,
// radius, major and minor radius); nodes that learned position or direction go on `learned` when given.
void zrv2_flood_known_geometry(ZRV2_g_node* n, ZRV2_known_record* record, ZRV2_stack<ZRV2_g_node>* learned);
// Places n from its deferred links when they are at least its freedoms. 1 placed, 0 nothing done (or
// a release decided without placement), -1 failed placement or conflict (the caller then drops its
// prune and star lists).
int zrv2_place_from_deferred(ZRV2_g_node* n, ZRV2_stack<ZRV2_h_node>& deferred, ZRV2_stack<ZRV2_g_node>& cluster,
                             ZRV2_stack<ZRV2_d_node>& used, ZRV2_stack<ZRV2_d_node>& prune,
                             ZRV2_stack<ZRV2_d_node>& reduce_once, ZRV2_stack<ZRV2_d_node>& reduce_by_end_kind,
                             ZRV2_stack<ZRV2_g_node>& requeue, ZRV2_known_record* record);

// One pair of known instances of a linear pattern: instance is anchor after `multiplier` steps.
struct ZRV2_pattern_pair {
  ZRV2_g_node* anchor = nullptr;
  ZRV2_g_node* instance = nullptr;
  ZRV2_d_node* spoke = nullptr;  // the PATTERN spoke by which the walk reached the instance
  int multiplier = 0;
};
// Pairs of consecutive instances of the pattern that pass the phase's filter (phase 0 direction:
// spokes whose star direction is open; phase 1 step: spokes whose star location is open), written
// into pairs[0..capacity); answers the count of pairs found (at most capacity).
int zrv2_collect_pattern_pairs(ZRV2_g_node* pattern, int phase, ZRV2_pattern_pair* pairs, int capacity);
// The direction and step rules of one pair against the pattern node P (answers 0, 1, 3, 4, 5, 6).
int zrv2_pattern_direction_rule(ZRV2_g_node* pattern, const ZRV2_pattern_pair& pair, ZRV2_stack<ZRV2_g_node>& cluster,
                                ZRV2_known_record* record);
int zrv2_pattern_step_rule(ZRV2_g_node* pattern, const ZRV2_pattern_pair& pair, ZRV2_stack<ZRV2_g_node>& cluster,
                           ZRV2_known_record* record);
// P's direction and step from two line pairs of different direction classes; 1 when placed.
int zrv2_pattern_from_two_line_pairs(ZRV2_g_node* pattern, const ZRV2_pattern_pair& first,
                                     const ZRV2_pattern_pair& second, ZRV2_stack<ZRV2_g_node>& cluster,
                                     ZRV2_known_record* record);
// The node step of a LINEAR_PATTERN: 0, or -1 when a pattern test failed.
int zrv2_place_linear_pattern(ZRV2_g_node* pattern, ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_stack<ZRV2_d_node>& used,
                              ZRV2_stack<ZRV2_d_node>& reduce_once, ZRV2_stack<ZRV2_d_node>& reduce_by_end_kind,
                              ZRV2_known_record* record);
