#pragma once
// Services of the pattern and relative-transform rules that other rules share. The rule entries
// themselves are declared with the other rules in prune/over_definition_rules.h.

#include <cstdint>
#include <map>
#include <vector>

#include "manager/auto_flag.h"

class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_manager_globals;
class ZRV2_pin_hub;

// Which of several equivalent stars to keep: the score of a star end link at geometry G with partner
// P. 50 + x when G is tied to P directly by an active constraint other than EQUAL_RADIUS; else
// 23 - kind(G) + x when neither G nor P has a support record; else 40 + x. x in [0, 1) is
// (id(G) + id(P)) / (2 x the manager's geometry serial counter + 1) and breaks ties. The highest score
// wins; -1 for a link without an owner or a partner.
double zrv2_spoke_keep_score(ZRV2_h_node* link);

// Instance counts of circular patterns: every circular pattern node of the list evaluates its count
// from the closed chains of its relations; 1 when any count changed.
int zrv2_pattern_instance_counts(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);

// Direction stars of the pattern pipeline over the hubs met by the pattern-transform rule.
void zrv2_pattern_direction_stars(const std::vector<ZRV2_pin_hub*>& hubs);

class ZRV2_auto_reset_flag;
class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_pattern_node;
template <class T>
class ZRV2_stack;

// Whether a and b are already instances under the hub: for a relative transform by an END star of it
// (index -1 when b is the star's first end, +1 when the second); for a pattern along a path of its
// stars (index the steps from a to b). 1 with *index (may be null) set, else 0.
int zrv2_find_hub_instance(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* hub, std::int32_t* index);
// Makes b the instance of a under the hub at `index` (a PATTERNED relation for a pattern, an equal
// relative transform for a relative transform) in b's internal list; null when it cannot be made.
ZRV2_d_node* zrv2_add_hub_instance(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* hub, std::int32_t index);
// The pattern-radii step: mode 0 makes the centres of instance circles instances; mode 1 runs the
// pattern pipeline's circle-instance step. 1 when anything was added.
// (Declared with the rules: zrv2_prune_pattern_radii.)
// Equal circles tangent to one line through two instance points (mode 0 only).
int zrv2_prune_pattern_tangent_circles(int circles, ZRV2_g_node_list* unknown, int mode);
// The relation walk from every constraint of the list that the flag has not marked: its copies between
// instances at one instance are added (or found) and marked with the flag, and pushed on `made`.
int zrv2_prune_pattern_propagation(ZRV2_d_node_list* list, ZRV2_auto_reset_flag* flag, ZRV2_stack<ZRV2_d_node>* made);

// Steps of the pattern pipeline that the pattern rules drive.
int zrv2_pattern_member_marks(ZRV2_stack<ZRV2_g_node>* patterns, ZRV2_d_node_list* internal);
int zrv2_pattern_spline_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int mode);
int zrv2_pattern_spline_defining_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_pattern_circle_instances(ZRV2_pattern_node* pattern);

// Steps of the tail pattern pipeline (T30), in the order the tail runs them.
// The pipeline's scope over the unknown list: opened for the steps, closed when it ends.
class ZRV2_g_node_list;
class zrv2_pattern_pass_scope {
 public:
  explicit zrv2_pattern_pass_scope(ZRV2_g_node_list* unknown);
  ~zrv2_pattern_pass_scope();
  zrv2_pattern_pass_scope(const zrv2_pattern_pass_scope&) = delete;
  zrv2_pattern_pass_scope& operator=(const zrv2_pattern_pass_scope&) = delete;

 private:
  ZRV2_g_node_list* unknown_;  // not owned
};
// Class offsets of the patterns: mode 1 before the constraint passes, mode 0 after them.
void zrv2_pattern_class_offset_passes(ZRV2_g_node_list* unknown, int mode);
// Mirror images among the loop's temporary constraints.
void zrv2_mirror_prune_temp_constraints(ZRV2_d_node_list* temporary, ZRV2_manager_globals* context);
// Hands every contact (an unreleased TANGENT, or a COINCIDENT that is no identity) of the list, in
// list order, to the mirror pruning, which releases its mirror images.
void zrv2_prune_mirrored_temporary_contacts(ZRV2_d_node_list* temporary, ZRV2_manager_globals* context);
// Hands the contacts of the application's list and of the moved internal constraints to the mirror
// pruning in the order of zrv2_compare_contact_entries.
void zrv2_prune_mirrored_contacts(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* moved,
                                  ZRV2_manager_globals* context);
class ZRV2_d_heap_object;
// 1 when b's contact goes before a's.
int zrv2_compare_contact_entries(ZRV2_d_heap_object* a, ZRV2_d_heap_object* b);
// The largest stated value among the geometries of the contact's two identity clusters (-1 none; 0
// when the model states no values).
double zrv2_contact_value_state(ZRV2_d_node* contact);
// Active PATT2D_INT relations at the contact's ends whose first geometry is one of the ends' classes.
std::int32_t zrv2_contact_patt2d_count(ZRV2_d_node* contact);
// 1 for a point-on-line coincidence whose point lies on a curve tangent to that line.
int zrv2_is_point_on_tangent_line(ZRV2_d_node* contact);
// How many of the contact's two ends are copy geometry.
int zrv2_copy_end_count(ZRV2_d_node* contact);
// The constraint heap pass over the application list and the internal constraints set aside in `local`.
void zrv2_pattern_constraint_heap_pass(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                       ZRV2_d_node_list* local, ZRV2_manager_globals* context);
void zrv2_pattern_loops(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
void zrv2_pattern_adjacency_pass(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);

// A PATTERN spoke `d` between `a` and `b` (the star's other end for a): when either point lies at the
// centre of its circular pattern, the two become IDENTICAL and the star's spokes are marked
// REDUNDANT. 1 when they were not already one class.
int zrv2_prune_pattern_on_reference(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b);

// ---- The pattern-star rule (L20) and its steps ----
// The third spoke of a circular (linear) pattern star: adds what the relation forces (IDENTICAL,
// CONCENTRIC, PARALLEL) into `list` and releases the star when it says nothing more; 1 when the
// loop should restart.
int zrv2_prune_circular_pattern_star(ZRV2_d_node* spoke, ZRV2_d_node_list* list);
int zrv2_prune_linear_pattern_star(ZRV2_d_node* spoke, ZRV2_d_node_list* list);
// Point and circle instances that a cycle of relations carries onto themselves by one step are put
// on the centre (into their system's list); 1 when any was.
int zrv2_find_centred_instances(ZRV2_g_node_list* unknown);
// Circle instances at the centre of their circular pattern, with a related instance there too, are
// made CONCENTRIC with the centre; 1 when any was.
int zrv2_find_concentric_circle_instances(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list);
// A turn angle reduced into (-2 pi, 2 pi) keeping its sign; non-finite values come back as they are.
double zrv2_reduce_turn(double v);

// ---- Pattern rules on centres, directions and turns (L26, L37, L46, T39) ----
class ZRV2_circular_pattern_node;
class zrv2_pattern_class_map;
// Copies of a line whose point reaches the copy by another step than the line: PARALLEL to the
// direction. 1 when one was added.
int zrv2_linear_pattern_parallel_lines(ZRV2_pattern_node* pattern, ZRV2_d_node_list* list);
// Instances of a line n/2 steps apart PARALLEL, n/4 or 3n/4 apart PERPENDICULAR (n even).
int zrv2_circular_pattern_turns(ZRV2_circular_pattern_node* pattern, ZRV2_d_node_list* list);
// A circle through two pairs of instance points (more than 3 records) is made CONCENTRIC with the centre.
int zrv2_circle_through_instance_pairs(zrv2_pattern_class_map& map, ZRV2_d_node_list* list);
int zrv2_half_turn_lines_through_centre(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list);
int zrv2_propagate_centre_on_lines(ZRV2_circular_pattern_node* pattern, ZRV2_d_node_list* list);
int zrv2_point_on_turned_lines(ZRV2_g_node* x, ZRV2_d_node_list* list);
int zrv2_prune_centre_on_turned_lines(ZRV2_g_node* x);
// A chain of lines from `from` to `to` through the pattern's full stars and coincidences that passes
// at least `required` groups of lines through x; the stars passed go on `stars` (may be null).
int zrv2_turned_line_chain(int required, ZRV2_g_node* x, ZRV2_g_node* from, ZRV2_g_node* to, ZRV2_g_node* pattern,
                           ZRV2_stack<ZRV2_g_node>* stars);

// ---- Linear pattern tail rules (T05, T06, T41, T67) ----
class ZRV2_star_node;
class ZRV2_r_node_list;
// Rows of equal circles touching one line along the pattern: the centre coincidences that the
// pattern repeats are PRUNED. 1 when one was.
int zrv2_prune_tangent_circle_rows(zrv2_pattern_class_map& map);
// Knowing that o steps of p equal w steps of q, the stars of q (other than `skipped`) that a star of
// p repeats are PRUNED. 1 when one was.
int zrv2_prune_ratio_implied_stars(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_star_node* skipped, std::int32_t o,
                                   std::int32_t w);
// The first DISTANCE between two instance points of the pattern becomes the pattern's value (the
// distance PRUNED, a PATTERN_VALUE dimension in `list`). 1 when one did.
int zrv2_distance_to_pattern_value(ZRV2_pattern_node* pattern, ZRV2_r_node_list* list);

// ---- Merging equal patterns (L42, L47) ----
// S merged into R when two point pairs are related alike by both maps; 1 when merged.
int zrv2_merge_equal_circular_patterns(ZRV2_pattern_node* r, ZRV2_pattern_node* s, zrv2_pattern_class_map& rmap,
                                       zrv2_pattern_class_map& smap);
int zrv2_merge_equal_linear_patterns(ZRV2_pattern_node* r, ZRV2_pattern_node* s);
int zrv2_merge_parallel_linear_patterns(ZRV2_d_node* spoke);
// The tangent partner of x that the map relates to y with offset k (directly, or through centre
// points: *through_centres 1); null when none or when a non-circle partner comes first.
ZRV2_g_node* zrv2_tangent_image(ZRV2_g_node* x, ZRV2_g_node* y, const zrv2_pattern_class_map& map, std::int32_t k,
                                int* through_centres);
int zrv2_tangent_ring_closes(ZRV2_pattern_node* r, ZRV2_pattern_node* s);
int zrv2_merge_tangent_ring_patterns(ZRV2_g_node_list* unknown);

// ---- Propagation of pattern relations (L41, L49, L65, T66) ----
// Numbers the groups of geometries already joined through the pattern's stars, the stars of linear
// patterns across a linear pattern, and identity links; -1 for a geometry in no group.
class zrv2_pattern_group_map {
 public:
  explicit zrv2_pattern_group_map(ZRV2_g_node* pattern);
  std::int32_t group_of(ZRV2_g_node* g) const;

 private:
  std::map<ZRV2_g_node*, std::int32_t> groups_;  // ordered by node only for lookup; numbers follow spoke order
};
// A pair of corresponding constraints: X to x (x_constraint) and Y to y.
struct zrv2_corresponding_pair {
  ZRV2_d_node* x_constraint;
  ZRV2_g_node* x;
  ZRV2_d_node* y_constraint;
  ZRV2_g_node* y;
};
bool zrv2_find_corresponding_pair(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_pattern_node* p,
                                  const zrv2_pattern_class_map& map, std::int32_t k, ZRV2_g_node* a, ZRV2_g_node* b,
                                  ZRV2_g_node* ex1, ZRV2_g_node* ex2, zrv2_corresponding_pair* out);
// The relation of y to x after k steps is already implied (mirrored equal distance, or a fixed copy).
int zrv2_pattern_relation_known(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* a, ZRV2_pattern_node* p,
                                const zrv2_pattern_class_map& map, std::int32_t k);
// Relations copied from the star of `spoke` (its first spoke); new third spokes go on `spokes`.
// The number of PATTERNED constraints added.
int zrv2_propagate_pattern_relation(ZRV2_d_node* spoke, ZRV2_pattern_node* p, ZRV2_d_node_list* list,
                                    std::vector<ZRV2_d_node*>& spokes, zrv2_pattern_class_map& map,
                                    const zrv2_pattern_group_map& groups);
int zrv2_propagate_pattern_symmetry_axes(ZRV2_g_node* x, ZRV2_d_node_list* list);
// Both circles on the same side of their chords (X V on c1, M W on c2), at current positions.
int zrv2_circles_same_side_of_chords(ZRV2_g_node* x, ZRV2_g_node* v, ZRV2_g_node* c1, ZRV2_g_node* m, ZRV2_g_node* w,
                                     ZRV2_g_node* c2);
int zrv2_propagate_pattern_circles(zrv2_pattern_class_map& map, ZRV2_d_node_list* list);
// The angle between l1 and l2 agrees (within 0.25 in sine and cosine) with the turn from x to q
// about z; 0 for points at the centre.
int zrv2_angle_matches_rotation(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* x, ZRV2_g_node* q, ZRV2_g_node* z);
int zrv2_convert_angle_to_pattern(ZRV2_g_node* x, ZRV2_d_node_list* list);

// ---- Symmetries implied by pattern classes (T32) ----
// Centre-on-normal coincidences of the circles of the list: mode 0 puts inactive ones back, mode 1
// releases active ones (PRUNED). 1 when any changed.
int zrv2_toggle_centre_on_normal(ZRV2_g_node_list* unknown, int mode);
int zrv2_toggle_centre_on_normal_of_circle(ZRV2_g_node* circle, int mode);
// Holds the centre-on-normal coincidences active for its scope (also when an exception passes).
class zrv2_tangent_normal_guard {
 public:
  explicit zrv2_tangent_normal_guard(ZRV2_g_node_list* unknown);
  ~zrv2_tangent_normal_guard();
  zrv2_tangent_normal_guard(const zrv2_tangent_normal_guard&) = delete;
  zrv2_tangent_normal_guard& operator=(const zrv2_tangent_normal_guard&) = delete;
  void end();

 private:
  ZRV2_g_node_list* unknown_;  // not owned
  bool done_ = false;
};
// The sub-rules over one pattern's map; each 1 when it released or reduced a star.
int zrv2_prune_mirrored_instances(zrv2_pattern_class_map& map);
int zrv2_reduce_stacked_patterns(zrv2_pattern_class_map& map);
int zrv2_reduce_axis_across_pattern(zrv2_pattern_class_map& map);
int zrv2_prune_circle_point_symmetries(zrv2_pattern_class_map& map);
int zrv2_prune_circle_point_symmetries_between(zrv2_pattern_class_map& map, ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_reduce_axis_through_centre(zrv2_pattern_class_map& map);

// ---- Symmetric pairs of circular patterns (T26) ----
// Symmetries between corresponding instances of two circular patterns mirrored about `axis`: PRUNED
// once one pair of instances is mirrored. 1 when any was released.
int zrv2_mirror_pattern_instances(ZRV2_pattern_node* p1, ZRV2_pattern_node* p2, ZRV2_g_node* axis);
// The centres' symmetry star reduced once when lines of p2 across the axis are related alike by both.
int zrv2_reduce_mirrored_centres(ZRV2_pattern_node* p1, ZRV2_pattern_node* p2, ZRV2_g_node* axis);

// ---- Mirrored spline pairs ----
class ZRV2_model_statistics;
// Spline b is a's mirror image about the axis, defining point by defining point (points only); the
// SYMMETRY spokes used go on `used` (may be null).
int zrv2_splines_mirror_about(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis, std::vector<ZRV2_d_node*>* used);
// The marks of one search: stars the proven pairs rely on (cleared when the context ends).
class zrv2_mirror_pair_context {
 public:
  explicit zrv2_mirror_pair_context(std::uint32_t* pool);
  ~zrv2_mirror_pair_context();
  zrv2_mirror_pair_context(const zrv2_mirror_pair_context&) = delete;
  zrv2_mirror_pair_context& operator=(const zrv2_mirror_pair_context&) = delete;
  int mark_pair(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis);
  int prune_pair(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis);
  void search(ZRV2_g_node* s1, ZRV2_g_node* s2, ZRV2_g_node* axis);

 private:
  void mark_star(ZRV2_g_node* star);
  ZRV2_auto_reset_flag mark_;
};
// Point-wise symmetries of spline pairs mirrored about a second, coinciding axis: PRUNED. Nothing
// without splines in the counts record. Always 0 (its caller reads no answer).
int zrv2_prune_mirrored_spline_pairs(ZRV2_d_node_list* list, ZRV2_model_statistics* counts);

// ---- Rows of linear patterns turned by a circular pattern (T41) ----
class ZRV2_pin_hub;
// The image of g after k steps of the pattern through its stars of the mode's state (1: state 2 or
// 3, 0: state 1 or 3), never through `avoided`; null when none is reached.
ZRV2_g_node* zrv2_find_pattern_image(ZRV2_g_node* g, ZRV2_g_node* pattern, std::int32_t k, ZRV2_star_node* avoided,
                                     int mode);
// The row test of spoke f of circular pattern y against the linear patterns.
void zrv2_linear_pattern_row_test(const std::vector<ZRV2_g_node*>& linear, ZRV2_g_node* y, ZRV2_d_node* f, int mode);
