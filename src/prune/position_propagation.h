#pragma once
// The position propagation engine of the passes that run after the over-definition loop: from what
// is already determined (fixed geometry, or geometry a caller declares known) it walks the
// constraint graph, moves the not yet determined geometry so that each constraint holds, and records
// per geometry node which quantities are now determined. A constraint whose two ends already have
// what it fixes, and which holds at the current positions, is released PRUNED.
//
// Working state lives in scratch words of the node model: the order word (`order_number`) of a
// geometry node holds its known-quantity mask, that of a constraint its used word. Both are 0 when a
// run starts; the caller clears them afterwards (zrv2_reset_propagation, or
// ZRV2_known_record::restore). Geometry moves go only into the current transform records.

#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_node;
class ZRV2_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_d_node;
class ZRV2_h_node;
class ZRV2_flag;

// ---- Known-quantity mask (the order word of a geometry node during propagation) ----
enum zrv2_known_bit : std::uint32_t {
  KNOWN_ALL = 1,            // entirely determined (fixed, or made identical to determined geometry)
  KNOWN_POSITION = 2,       // reference point (point position, centre)
  KNOWN_DIRECTION = 4,      // reference direction
  KNOWN_RADIUS = 8,         // radius of a circle
  KNOWN_MAJOR_RADIUS = 16,  // major radius of an ellipse
  KNOWN_MINOR_RADIUS = 32,  // minor radius of an ellipse
  KNOWN_LOCATION = 64,      // a line's offset given its direction, or a set's translation
  KNOWN_VALUE = 128,        // common value of an equal-distance group, or the step of a pattern
};

// The mask tests: the quantity's bit together with KNOWN_ALL (a plain "any bit set" test).
inline constexpr std::uint32_t kMaskTestPosition = KNOWN_ALL | KNOWN_POSITION;         // 3
inline constexpr std::uint32_t kMaskTestDirection = KNOWN_ALL | KNOWN_DIRECTION;       // 5
inline constexpr std::uint32_t kMaskTestRadius = KNOWN_ALL | KNOWN_RADIUS;             // 9
inline constexpr std::uint32_t kMaskTestMajorRadius = KNOWN_ALL | KNOWN_MAJOR_RADIUS;  // 17
inline constexpr std::uint32_t kMaskTestMinorRadius = KNOWN_ALL | KNOWN_MINOR_RADIUS;  // 33
inline constexpr std::uint32_t kMaskTestLocation = KNOWN_ALL | KNOWN_LOCATION;         // 65
inline constexpr std::uint32_t kMaskTestValue = KNOWN_ALL | KNOWN_VALUE;               // 129

// Relation bits of a constraint (bit r of ZRV2_d_node::relation_bits): which quantity the constraint
// passes unchanged from one end to the other.
enum zrv2_relation : int {
  kRelationPosition = 1,
  kRelationIdentity = 2,
  kRelationDirection = 3,
  kRelationRadius = 4,
  kRelationMajorRadius = 5,
  kRelationMinorRadius = 6,
};

// ---- Used word of a constraint (its order word during propagation) ----
inline constexpr std::int32_t kConstraintUsed = 1;           // carried knowledge, or kept as witness
inline constexpr std::int32_t kStarPassedDirection = 2;      // set on the three spokes of a star
inline constexpr std::int32_t kStarPassedLocation = 4;       // set on the three spokes of a star
inline constexpr std::int32_t kEllipseContactPostponed = 8;  // COINCIDENT ellipse-point, use postponed

// A record a caller owns across one or more runs, so that each run can be undone: a visit mark from
// the kit context's pool, and three work stacks. The flagged stack holds every node or constraint
// given the record's mark, the known stack every node whose mask was set through the record, the
// constraint stack every constraint whose used word was changed. The destructor clears the mark
// from everything on the flagged stack and gives the mark back; restore() leaves the marks. A record
// may also serve only to see what a flood touched: ending it undoes nothing.
class ZRV2_known_record {
 public:
  explicit ZRV2_known_record(std::uint32_t* pool);
  ~ZRV2_known_record();
  ZRV2_known_record(const ZRV2_known_record&) = delete;
  ZRV2_known_record& operator=(const ZRV2_known_record&) = delete;

  // The node's mask := mask, and the node goes on the known stack. When the node is not yet marked
  // and is now known it is marked (and goes on the flagged stack); a POINT or LINE that became known
  // so also marks each of its COINCIDENT constraints (through its identity cluster) whose other end
  // is of another kind and is known.
  void add_known(ZRV2_g_node* node, std::uint32_t mask);
  // Undoes the runs: every node of the known stack loses its mask and its current transform (set
  // members as well, for a set that is not fixed), every constraint of the constraint stack its used
  // word; then 0 is stored into `context_word` (the pass switch word). The marks stay.
  void restore(int* context_word);
  // Pushes a constraint whose used word was changed (restore() clears it).
  void note_constraint(ZRV2_d_node* constraint);

  ZRV2_flag& mark() { return mark_; }
  const ZRV2_flag& mark() const { return mark_; }
  bool is_marked(const ZRV2_node* node) const { return mark_.is_marked(node); }

  ZRV2_stack<ZRV2_node> flagged;        // nodes and constraints given the mark
  ZRV2_stack<ZRV2_g_node> known;        // nodes whose mask was set through the record
  ZRV2_stack<ZRV2_d_node> constraints;  // constraints whose used word was changed

 private:
  ZRV2_auto_flag mark_;
};

// The snap operation of a relation flood: moves `far_end` (through its current transform) so that it
// agrees with `near_end` in the relation's quantity; `constraint` is the one the flood crosses.
using zrv2_snap_operation = void (*)(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node* constraint);
void zrv2_snap_identical(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node* constraint);
void zrv2_snap_position(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node* constraint);
// PARALLEL or identity: aligned or anti-aligned by the constraint's sense; PERPENDICULAR: at a right
// angle with that sense; a rigid ANGLE: at the dimension's angle, only while the constraint is valid.
void zrv2_snap_direction(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node* constraint);
void zrv2_snap_radius(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node* constraint);
void zrv2_snap_major_radius(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node* constraint);
void zrv2_snap_minor_radius(ZRV2_g_node* far_end, ZRV2_g_node* near_end, ZRV2_d_node* constraint);
// The snap operation and mask bit that belong to a relation (null and 0 for an unknown relation).
zrv2_snap_operation zrv2_relation_snap(int relation);
std::uint32_t zrv2_relation_mask_bit(int relation);

// ---- Masks ----
std::uint32_t zrv2_known_mask(const ZRV2_g_node* node);
// mask := value, through the record when given (add_known), else directly.
void zrv2_set_known_mask(ZRV2_g_node* node, std::uint32_t mask, ZRV2_known_record* record);
// Whether the node is known: KNOWN_ALL, or by kind (POINT and FIXED_RADIUS_CIRCLE: position; LINE
// and the sets: exactly direction and location; CIRCLE exactly position and radius; ELLIPSE exactly
// position, direction and both radii; LINEAR_PATTERN direction and value; CIRCULAR_PATTERN position
// and value). 0 for null.
int zrv2_is_known(const ZRV2_g_node* node);
// A plain bit test of the node's mask against `test` (one of the kMaskTest values, or 0 for the
// empty-mask test, which answers whether the mask is 0).
int zrv2_mask_test(const ZRV2_g_node* node, std::uint32_t test);

// ---- Constraints ----
// Used word := 1; the constraint goes on the record's constraint stack when a record is given.
void zrv2_mark_constraint_used(ZRV2_d_node* constraint, ZRV2_known_record* record);
// Used word |= bits (star progress, postponed contacts), noted on the record when given.
void zrv2_add_constraint_order_bits(ZRV2_d_node* constraint, std::int32_t bits, ZRV2_known_record* record);
// 1 when the constraint holds at the current positions, together with the PARAMETER_VALUE that
// places each help point it has; else 0.
int zrv2_constraint_holds_now(ZRV2_d_node* constraint);
// Whether a constraint passes the relation: its relation bit, or for the direction relation a rigid
// ANGLE under the preprocess-rigid-dimensions switch.
int zrv2_passes_relation(ZRV2_d_node* constraint, int relation);

// ---- Floods ----
// Whether the node moves by itself: in no set, or in a public fixed set, or in a set whose cached
// set state is nonzero.
int zrv2_moves_alone(ZRV2_g_node* node);
// Marks `start` and everything joined to it along one relation with `mask_bit`, snapping each far
// end that may move onto its near end; constraints over which something was learned are marked
// used. Runs under a fresh visit mark and under the set-state guard of the node's list. Answers 1
// when any node learned something. The walk is iterative: it ends on every graph.
int zrv2_flood_relation(ZRV2_g_node* start, int relation, zrv2_snap_operation snap, std::uint32_t mask_bit,
                        ZRV2_known_record* record);
// The same for all six relations, in the order identity, position, direction, radius, major radius,
// minor radius.
void zrv2_flood_all_relations(ZRV2_g_node* node, ZRV2_known_record* record);
// Marks as known what follows from fixed geometry. With `all_fixed` every node of the list counts
// as fixed (the member list of a set treated as one rigid body).
void zrv2_seed_known_from_fixed(ZRV2_node_list* list, ZRV2_known_record* record, int all_fixed);

// ---- Clusters ----
// Drops from a cluster every member of a set that is not fixed, not internal and whose cached set
// state is 0.
void zrv2_filter_cluster(ZRV2_stack<ZRV2_g_node>& cluster);
// The node, the geometry joined to it by active identity links, filtered (zrv2_filter_cluster).
void zrv2_collect_propagation_cluster(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& cluster);

// ---- The engine ----
// Runs the propagation over `list` (the unknown geometry list of one dimension system). `record`
// receives every mask and used-word change when given; `reference_set` is a set whose members the
// caller has just taken as fixed; `start` the node a caller started from; nodes carrying
// `exclusion` are skipped.
void zrv2_propagate_known(ZRV2_g_node_list* list, ZRV2_known_record* record, ZRV2_g_node* reference_set,
                          ZRV2_g_node* start, ZRV2_flag* exclusion);
// Nodes of the list with a nonzero support mode, an unpinned PARALLEL and the parallel-support flag.
int zrv2_count_parallel_support_flags(ZRV2_node_list* list);
// The step of an equal-distance group node: measures its members between known ends, stores the
// common value, keeps one member as witness and releases the others PRUNED, queues half-known ends.
void zrv2_propagate_equal_distance_group(ZRV2_g_node* group, ZRV2_stack<ZRV2_g_node>& requeue,
                                         ZRV2_stack<ZRV2_d_node>& used, ZRV2_known_record* record);

// ---- Per-node step ----
// Tries the constraints of the node's cluster in priority order, lets deferred ones place the node,
// releases what turned out implied and queues the neighbours of a node that learned something.
// `support_count` is the engine's count of parallel-support flags (lowered as flags are cleared).
void zrv2_propagate_at_node(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_stack<ZRV2_g_node>& requeue,
                            ZRV2_stack<ZRV2_d_node>& used, ZRV2_known_record* record, int* support_count);
// Whether the walk considers a constraint at all: not held (flag 2) and valueless, or a rigid
// dimension, or an equality-group member.
int zrv2_constraint_considered(ZRV2_d_node* constraint);
// Used word for a plain constraint; for a star spoke, whether its star passed what it asks for.
int zrv2_constraint_consumed(ZRV2_d_node* constraint);
// The priority of a cluster constraint seen from the link's owner.
int zrv2_constraint_priority(ZRV2_h_node* link);
// Heap order of two links: 1 when `a` goes first, -1 when `b` does, 0 equal.
int zrv2_compare_constraint_order(ZRV2_h_node* a, ZRV2_h_node* b);
// Filters (zrv2_constraint_considered) and orders the cluster's end links; the stack is left with the
// first link to try at index 0.
void zrv2_order_cluster_constraints(ZRV2_stack<ZRV2_h_node>& links);
// Moves to the front the two COINCIDENT links from a LINE to its two farthest apart points.
void zrv2_front_farthest_coincident_points(ZRV2_stack<ZRV2_h_node>& links);
// The geometry to queue again after a constraint taught nothing: the far end of a plain constraint,
// the other ends of a star (pushed on `partners`).
void zrv2_collect_partner_for_requeue(ZRV2_h_node* link, ZRV2_stack<ZRV2_g_node>& partners);
// Mirror pruning of the node's COINCIDENT and TANGENT constraints to known geometry.
void zrv2_announce_known_contacts(ZRV2_g_node* node, ZRV2_stack<ZRV2_d_node>& used);
// Clears the parallel-support flags reachable from the node through identity or used constraints;
// lowers *count by one per flag cleared and stops at 0.
void zrv2_clear_parallel_support_flags(ZRV2_g_node* node, int* count);
