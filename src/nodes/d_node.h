#pragma once
// ZRV2_d_node: one dimension or constraint between two geometry nodes, identified by its constraint
// kind (0-60). Owns its dimension data (through the value-node part); tied to each of its two home
// ends by a ZRV2_h_node end link in that geometry node's constraint-link list, the two links being
// each other's partners. The end links and the data are released by erase, not by the destructor.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "nodes/ap_node.h"
#include "nodes/v_node.h"

class ZRV2_dimension;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_manager_globals;
class ZRV2_all_connected_data;
class ZRV2_all_connected_search;
class ZRV2_ap_node;
class ZRV2_geometry;
class ZRV2_flag;
class ZRV2_subdiagram;
class ZRV2_help_point;
template <class T>
class ZRV2_stack;

class ZRV2_d_node : public ZRV2_v_node {
 public:
  // ---- bits of d_flags ----
  static constexpr std::uint32_t kIdentity = 0x1u;            // the two geometries become one
  static constexpr std::uint32_t kHeld = 0x2u;                // pruned for good in this resolution
  static constexpr std::uint32_t kOffsetPair = 0x4u;          // distinct ends with one offset root
  static constexpr std::uint32_t kAutoParallel = 0x8u;        // automatic PARALLEL of related lines
  static constexpr std::uint32_t kHasHelpParameters = 0x10u;  // help-parameter nodes exist
  static constexpr std::uint32_t kHelpParameterLinks = 0x20u;
  static constexpr std::uint32_t kParameterValueMember = 0x40u;
  static constexpr std::uint32_t kParameterVariable = 0x80u;  // a help parameter is a solver variable
  static constexpr std::uint32_t kRigidLink = 0x100u;         // followed by rigid-body searches
  // Application constraint of a partition that the last evaluation re-evaluated incrementally.
  static constexpr std::uint32_t kIncrementalMark = 0x200u;
  static constexpr std::uint32_t kInternalDependence = 0x400u;   // internal DEPENDENCE for a replaced SIMPLE_DEPENDENCE
  static constexpr std::uint32_t kSwitchedOff = 0x800u;          // switched off by the profile component
  static constexpr std::uint32_t kRigidDimension = 0x1000u;      // DISTANCE/ANGLE the owner calls rigid
  static constexpr std::uint32_t kFixTieCompanion = 0x2000u;     // PARALLEL made beside a set member's fix tie
  static constexpr std::uint32_t kHeldParameterValue = 0x8000u;  // PARAMETER_VALUE made by the tangent hold
  // ---- relation classes of relation_bits: bit i set when the constraint joins its ends in class i ----
  static constexpr int kRelationOffset = 0;       // identity, or a DISTANCE between two lines
  static constexpr int kRelationLocation = 1;     // common location (CONCENTRIC, identity of centred ends)
  static constexpr int kRelationIdentity = 2;     // the same geometry
  static constexpr int kRelationDirection = 3;    // related directions (PARALLEL, PERPENDICULAR)
  static constexpr int kRelationRadius = 4;       // EQUAL_RADIUS
  static constexpr int kRelationMajorRadius = 5;  // EQUAL_MAJOR_RADIUS
  static constexpr int kRelationMinorRadius = 6;  // EQUAL_MINOR_RADIUS
  static constexpr std::uint32_t relation_bit(int relation) { return 1u << relation; }
  bool joins_in_relation(int relation) const { return (relation_bits & relation_bit(relation)) != 0; }

  // The help-parameter states that keep the constraint on its node.
  static constexpr std::uint32_t kHelpParameterStates =
      kHelpParameterLinks | kParameterValueMember | kParameterVariable;

  // Main constructor. The value holder (owned from here on) or null, the two home ends, the list the
  // node joins, the kind, the owner's pointer or null, and the creation flag (1: made by the profile
  // component; its data gets flag 0x20). Ends must not be null.
  ZRV2_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list, int kind,
              void* application_pointer, int creation_flag);
  // Bare constructor for the profile-level nodes without ends: every own field zero.
  ZRV2_d_node(ZRV2_node_list* list, std::uint32_t* data);
  ~ZRV2_d_node() override;

  // ---- ZRV2_node / ZRV2_s_node / ZRV2_v_node slots ----
  void set_status(int new_status, int) override { status = new_status; }
  // Drops the node from its ends, erases both end links, reports the erasure (main list only),
  // releases the value holder and deletes data and node.
  void erase() override;
  // Different kinds: 1 when this kind is the smaller, else -1. Same kind: the compare of the first
  // end nodes when they differ and it is not 0, else that of the second end nodes.
  int compare(ZRV2_node* other) override;
  // Lets the search visit the first, then the second end node.
  // Search step: offers the first end geometry node, then the second, both with the incoming via.
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  bool is_d_node() const override { return true; }
  // Value-node reset, proxy cleared, flag word recomputed, CONCENTRIC of two points made COINCIDENT,
  // then prepare_for_resolution.
  void reset_for_evaluation(int argument) override;
  void notify_erased() override;
  // The data re-reads its value (flag 1) in the kit context.
  void refresh_dimension_data() override;
  int equation_count() override { return equation_count_; }
  ZRV2_v_node* master_node() override { return get_copied_d_node(); }
  // Rigid dimension flag set, or a kind that carries no value.
  int is_inactive_kind() override;
  // The home ends are the given two and the data is the same dimension as `other`.
  int is_same_between(ZRV2_dimension_data* other, ZRV2_g_node* a, ZRV2_g_node* b) override;
  void collect_partition_nodes(ZRV2_partition_collector* collector) override;

  // ---- own operations (base answers) ----
  // The quantity measured: PARALLEL and PERPENDICULAR an ANGLE, COINCIDENT, TANGENT and NORMAL a
  // DISTANCE, others their own kind.
  virtual int measured_kind();
  virtual ZRV2_vector_2d reference_point() { return ZRV2_vector_2d(); }
  // Stores and answers the equation count of the kind and end geometries.
  virtual int compute_equation_count();
  virtual ZRV2_d_node* get_copied_d_node() { return this; }
  virtual ZRV2_d_node* as_renormalise() { return nullptr; }
  virtual ZRV2_d_node* get_renormalised_node() { return nullptr; }
  virtual ZRV2_d_node* get_renormalised_node_2() { return nullptr; }
  virtual int renormalise_mode() { return 0; }
  virtual int renormalise_forward() { return 0; }
  virtual int is_directed() { return 0; }
  virtual int is_profile_level() { return 0; }
  virtual ZRV2_dimension_data* get_dimension_data_2() { return dimension_data_; }
  virtual void update_arc_length() {}
  virtual ZRV2_g_node* get_midpoint_node() { return nullptr; }
  virtual ZRV2_g_node* get_equal_first_node() { return nullptr; }
  virtual ZRV2_g_node* get_equal_second_node() { return nullptr; }
  virtual ZRV2_g_node* get_arc_length_node() { return nullptr; }
  virtual double arc_length_value() { return 0.0; }
  virtual ZRV2_node* get_equal_parameter_node_1() { return nullptr; }
  virtual ZRV2_node* get_equal_parameter_node_2() { return nullptr; }
  virtual ZRV2_node* get_equal_para_node() { return nullptr; }
  virtual ZRV2_node* get_var_para_node() { return nullptr; }
  // Removes the constraint's end link from `g`'s list (erases it); 1 when a link was found.
  virtual int unlink_end(ZRV2_g_node* g);
  virtual ZRV2_d_node* get_ds_original() { return nullptr; }
  // The dimension data reports its help points to the owner and commits them, unless bit 3 says
  // they were reported in this evaluation already.
  virtual void place_help_points_by_data();
  // Clears flag 8 of the dimension data and answers the data.
  virtual ZRV2_dimension_data* clear_help_points_reported();
  virtual int get_two_values(double* first, double* second);
  virtual int get_value_out(double* out);
  // The data's help parameter on `g`'s geometry written to `out` (0 when none); always 1.
  virtual int value_at_geometry(ZRV2_g_node* g, double* out);
  virtual void exchange_help_state_a();
  virtual void exchange_help_state_b();
  virtual int equation_count_forward() { return equation_count(); }
  virtual int is_angular();
  virtual int equal_derivative_order() { return 0; }
  virtual int is_normal() { return 0; }
  // For a CIRCLE or FIXED_RADIUS_CIRCLE `g`: CONCENTRIC, SYMMETRY, PATTERN and DIRECTED_DISTANCE act
  // on its centre; 0 for other geometry.
  virtual int is_centre_kind(ZRV2_g_node* g);
  // Counts the kind, activates the links, status UNRESOLVED, recomputes the derived fields.
  virtual void prepare_for_resolution();
  virtual void directed_update() {}
  virtual ZRV2_d_node* get_normal_support_node() { return nullptr; }
  virtual ZRV2_d_node* as_equal_d_node() { return nullptr; }
  virtual ZRV2_d_node* as_patt2d_ext_d_node() { return nullptr; }
  virtual ZRV2_d_node* as_patt2d_int_d_node() { return nullptr; }
  virtual ZRV2_d_node* as_ert_d_node() { return nullptr; }
  virtual ZRV2_g_node* get_patt2d_ext_node() { return nullptr; }
  virtual void* get_equal_group() { return nullptr; }
  virtual ZRV2_d_node* as_arc_length_d_node() { return nullptr; }
  virtual ZRV2_d_node* as_patterned_d_node() { return nullptr; }
  virtual ZRV2_d_node* as_symmetric_d_node() { return nullptr; }
  virtual ZRV2_d_node* as_equal_distance_d_node() { return nullptr; }
  virtual ZRV2_d_node* as_equal_relative_transform() { return nullptr; }
  virtual int renormalise_test() { return 0; }
  virtual ZRV2_d_node* as_inst_marker_equal_distance() { return nullptr; }
  virtual int is_interp_d_node() { return 0; }
  virtual ZRV2_d_node* as_interp_d_node() { return nullptr; }
  virtual double curve_length_value() { return 0.0; }
  // ---- ienquiry: measured value ----
  // The measured length into `out` and a ZRV_MEASURED_STATUS_* code; the base cannot measure its
  // kind (0, ZRV_MEASURED_STATUS_UNSUPPORTED_TYPE) and writes nothing.
  virtual int curve_length_value(double* /*out*/) { return 0; }
  // ---- end ienquiry ----
  virtual double required_value_forward() { return required_value(); }
  virtual int support_direction(ZRV2_vector_2d*) { return 0; }
  virtual int star_reduce_by_end_kind() { return 0; }
  virtual int star_reduce_once() { return 0; }
  virtual int star_state_test() { return 0; }
  virtual int renormalise_check() { return 0; }
  virtual void equal_group_notify_1() {}
  virtual void equal_group_notify_2() {}
  virtual ZRV2_g_node* get_equal_group_node() { return nullptr; }
  virtual int equal_group_size() { return 0; }
  virtual int is_minimum_d_node() { return 0; }
  virtual ZRV2_d_node* as_equal_der_d_node() { return nullptr; }
  virtual ZRV2_d_node* as_equal_der_d_node_2() { return nullptr; }
  virtual double equal_derivative_residual() { return 0.0; }
  virtual ZRV2_g_node* get_star_other_end(ZRV2_g_node*) { return nullptr; }
  virtual ZRV2_g_node* get_star_node() { return nullptr; }
  virtual ZRV2_g_node* get_star_third_end() { return nullptr; }
  virtual ZRV2_g_node* get_star_first_end() { return nullptr; }
  virtual ZRV2_g_node* get_star_second_end() { return nullptr; }
  virtual ZRV2_g_node* star_end_forward() { return get_star_third_end(); }
  virtual ZRV2_g_node* star_forward() { return get_star_node(); }
  virtual ZRV2_g_node* write_forward() { return star_end_forward_2(); }
  virtual ZRV2_g_node* star_end_forward_2() { return get_star_third_end(); }
  virtual ZRV2_g_node* star_forward_2() { return get_star_node(); }
  virtual double pattern_value_between(ZRV2_g_node*, ZRV2_g_node*) { return 0.0; }
  virtual int is_same_transform_pair(ZRV2_d_node*, ZRV2_d_node*) { return 0; }
  virtual ZRV2_g_node* star_end_forward_3() { return get_star_third_end(); }
  virtual ZRV2_g_node* star_forward_3() { return get_star_node(); }
  virtual ZRV2_g_node* star_node_forward() { return get_star_node(); }
  virtual ZRV2_dimension_data* get_dimension_data_3() { return dimension_data_; }
  virtual ZRV2_dimension_data* get_dimension_data_4() { return dimension_data_; }
  virtual ZRV2_dimension_data* get_dimension_data_5() { return dimension_data_; }
  virtual ZRV2_dimension_data* get_dimension_data_6() { return dimension_data_; }
  virtual int star_in_state_2_or_3() { return 0; }
  virtual int star_in_state_1_or_3() { return 0; }
  virtual ZRV2_g_node* get_curve_length_node() { return nullptr; }
  virtual void set_renormalise_mode(int) {}
  virtual int get_renormalise_mode() { return 0; }
  virtual void set_scale_value(double) {}
  virtual double get_scale_value() { return 0.0; }
  virtual int cp_dependence_index() { return -1; }
  virtual double equal_dimension_value_1() { return 0.0; }
  virtual double equal_dimension_value_2() { return 0.0; }
  virtual int is_star_spoke() { return 0; }

  // ---- measurement, residual and satisfaction (d_node_measure.cpp, d_node_satisfaction.cpp) ----
  // A and B below are the geometries of the current ends (the home ends' with use_home_ends set);
  // lin and ang the linear and angular resolutions of the first end's kit context.
  //
  // The value the data demands under `alignment` between A and B, with measured_kind in `out_kind`
  // (both outputs optional); 1 when that value is consistent.
  virtual int target_value(int* out_kind, double* out_value);
  // The value the geometry now has: the offset-pair distance, a PARAMETER_VALUE's help parameter,
  // the angle of an angular kind, a directed distance along its direction, else the dimension's
  // value under `alignment`. 1 when a value was written.
  int measure_value(double* out) override;
  // The residual with flags 1, 1 on the current ends.
  int constraint_error(double* out) override;
  // The residual. Flag a measures against the required value, flag b decides the sign of a
  // distance. 0 with nothing written for kinds that have no residual; kinds above 60, and the value
  // kinds PATTERN_VALUE, PATT2D_VALUE_1, PATT2D_VALUE_2 and SET_SCALE_FACTOR, answer 1 unwritten.
  virtual int constraint_error(double* out, int flag_a, int flag_b, int use_home_ends);
  // measure_value with the value-node sign convention; a fixed PARAMETER_VALUE answers the owner's
  // help parameter at the root of its source chain.
  int current_value(ZRV2_manager_globals* context, double* out) override;
  // The value the constraint demands; negated for an offset pair unless the half space is 1.
  double required_value() override;
  // Directed-distance kind of a DISTANCE (ZRV_NOT_DIRECTED ... ZRV_PARALLEL_TO_LINE; the line kinds
  // only with a LINE reference, else 0) with its direction and reference g_node (outputs optional;
  // the reference is the copy in this node's system). The answer is kept as the data's record.
  int distance_reference(ZRV2_vector_2d* out_direction, ZRV2_g_node** out_reference);
  // The point of g's geometry at which a DISTANCE is measured: the data's help point, else the point
  // closest to the other end (or to the line through it across the direction). With `refresh` both
  // ends reload their positions first. `out` is untouched when g is no end or nothing can be found.
  void measurement_point_on(ZRV2_g_node* g, ZRV2_vector_2d* out, int refresh);
  // Proxy residual of directed and tangent-support nodes along `direction` (may be null), with the
  // point it is measured at (optional); base: 0, nothing written.
  virtual int directed_error(double* out, const ZRV2_vector_2d* direction, ZRV2_vector_2d* out_point);
  // Whether the current positions give the sense the data asks for; 1 when none is asked.
  virtual int check_half_space();

  // 1 when the constraint holds on the current geometry. Mode 1-3 from the after-evaluation checks,
  // 0 for enquiries; report 2 prints "Internal d_node not satisfied" on a failure of the test.
  virtual int check_satisfied_in_mode(int mode, int report, int use_home_ends);
  // check_satisfied_in_mode(0, report, 0).
  int check_satisfied(ZRV2_manager_globals* context, int report) override;
  // Variable-driven, valueless, angular constraints and equality members are exempt.
  int is_satisfied_or_exempt() override;
  int is_satisfiable() override;
  // ZRV_SS_* status at the context's resolutions (nodes/satisfaction_tests.cpp): NOT_CHECKED for
  // profile-level nodes; directed distances along their direction; help-point dimensions measured
  // at their help points (HELP_POINTS_NOT_SATISFIED when only the help points are off); else the
  // alignment and the plain test.
  virtual int satisfied_status();
  // The single-constraint test of a patterned constraint: measures its pattern's step from every
  // patterned constraint of the same pattern in the system, checks this one with it installed and
  // puts the pattern back. False (status untouched) when this is no patterned constraint or the
  // system has no application constraints (manager/satisfaction.cpp).
  bool patterned_status(int* status);
  // The post-evaluation check: 1 off the main list; between fixed or set members 1 unless carried
  // by a variable; solved: check_satisfied when `check` is set; other statuses 0.
  int after_evaluation_filter(int check);
  // 1 when both ends agree with the g_nodes they were split from.
  int ends_agree_with_split_sources();
  // During a re-evaluation (kind 2 or 6 of the node's system): an end link sits on a split copy of
  // its home end whose geometry is no longer identical to the home end's within the resolutions.
  bool split_copy_moved_from_home();
  // The node at the end of the proxy chain when the chain leads to another node; null without a
  // proxy or when the chain runs in a cycle (then the node answers for itself).
  ZRV2_d_node* proxy_representative();

  // ---- enquiries ----
  ZRV2_h_node* first_link() const { return static_cast<ZRV2_h_node*>(end_link); }
  ZRV2_h_node* second_link() const { return end_link != nullptr ? first_link()->partner : nullptr; }
  // The g_nodes whose lists the links currently sit in.
  ZRV2_g_node* first_end_node() const { return end_link != nullptr ? end_link->owner_node() : nullptr; }
  ZRV2_g_node* second_end_node() const {
    ZRV2_h_node* const link = second_link();
    return link != nullptr ? link->owner_node() : nullptr;
  }
  ZRV2_manager_globals* kit_context() const;
  // Whether the node lies on its system's main constraint list.
  bool on_main_list() const;
  bool test_flag(std::uint32_t mask) const { return (d_flags & mask) != 0; }

  // Kind-derived bits, exposed for the graph searches.
  void compute_relation_bits();

  // ---- status, end links and pruning ----
  // A node's representative is the end of its proxy chain (itself without a proxy). Operations that
  // forward hand the work to the representative when it is another node.
  ZRV2_d_node* representative();
  void activate_ends();    // first, then second
  void deactivate_ends();  // first, then second
  // The pruning status change. Answers 1 when the node was newly released, 0 otherwise: a held node
  // with an active first link (or asked for RESOLVED) is left unchanged; a node whose first link is
  // already inactive repeats the change (status, links, recorder) and answers 0.
  int release_with_status(int new_status) override;
  // The same with flag 0x40 cleared for the call, so the parameter-value members stay.
  int release_keeping_members(int new_status);
  // Forwarding: PRUNED release, the data's pruned flag, then RESOLVED so the solver treats it as done.
  void mark_pruned() override;
  // PRUNED release, RESOLVED, release_variable, requeue_variable.
  virtual void prune_as_duplicate();
  // Both links active again, status UNRESOLVED.
  void mark_unresolved();
  // proxy cleared; the end links move back to their home ends (list counts kept).
  void reattach_ends() override;
  // PARAMETER_VALUE held by a fixed help parameter keeps its variable; otherwise a RESOLVED node
  // with a variable link deactivates that link.
  void release_variable() override;
  // The variable g_node is re-queued unless RESOLVED.
  void requeue_variable() override;
  // Forwarding: both end g_nodes are re-queued, first then second.
  void requeue_ends() override;
  // set_status(s); without a variable link also release_variable. (The value-node slot of this name
  // carries no status; this is the d_node form.)
  void set_status_and_release(int new_status);
  using ZRV2_v_node::set_status_and_release;
  // The end link held by `g` (first tried first) moves into `node`'s constraint list.
  void move_end_link(ZRV2_g_node* g, ZRV2_g_node* node);
  // Deactivates the link of the first end, else of the second end, that is not a primary geometry of
  // the subdiagram; nothing when both are (or without a subdiagram).
  void release_unmoved_ends(ZRV2_subdiagram* subdiagram);
  using ZRV2_v_node::release_unmoved_ends;
  void requeue_variable_if_free() override;
  // Re-queues the first end, else the second end, that is not a primary geometry of the subdiagram.
  void requeue_moved_end(ZRV2_subdiagram* subdiagram);
  using ZRV2_v_node::requeue_moved_end;
  // Forwarding: the representative's value source.
  ZRV2_node* value_source() override;
  // Change code stored, the data reports the public status going to D_UNKNOWN, both public copies
  // D_UNKNOWN; the variable g_node gets the code.
  void invalidate_status(int change_kind) override;
  void lower_to_not_changed();
  // Flag 0x800 set when the low byte of `on` is nonzero, cleared otherwise.
  void set_switched_off(int on);
  // equation_count for UNRESOLVED, NOT_RESOLVABLE and OVER_DEF nodes that are not held; else 0.
  int active_equation_count();
  // Flag 0x40 from whether a PARAMETER_VALUE equality member on either end is tied to this end link.
  void mark_parameter_value_link();
  // Flips the mark word by the flag's bit; answers whether it was set before.
  int toggle_mark(const ZRV2_flag& flag);
  // Final phase of an evaluation, PRUNED and REDUNDANT nodes only: lowers the status to what the
  // related constraints or the ends say.
  void derive_released_status();
  // Final phase: merges a public status derived from related constraints or the ends; answers 1
  // when that took a solved node out of the solved statuses and it no longer holds.
  int publish_released_status();
  // Pushes onto `stack` the constraints of a path of this node's relation between its two ends
  // (CONCENTRIC, PARALLEL/PERPENDICULAR, identity COINCIDENT); 0 for other kinds or no path.
  int related_constraints(ZRV2_stack<ZRV2_d_node>& stack);

  // ---- graph searches (graph/visitor_services.cpp) ----
  // 0 unless one end is a LINE; 1 for an angular constraint; else whether the translation is parallel
  // to the LINE end within the angular resolution (a translation along the line keeps the constraint).
  int translation_keeps(const ZRV2_vector_2d& translation);
  // A renormalise constraint whose two ends lie within one set.
  int is_renormalise_within_set();
  // Flag 0x1000 set and the required value, brought into [-pi, pi], a right angle within the
  // angular resolution.
  int is_right_angle();
  // ---- end graph searches ----

  // ---- classification and relation queries (d_node_classify.cpp) ----
  // Ends are the g_nodes holding the end links (the home ends while a link has no owner); a set end
  // is a SCALABLE_SET, UNI_SCALABLE_SET or SET. Queries read kind, flags, classes and set membership
  // only; replace_by_parallel is the one that changes the graph.
  //
  // EQUAL_RADIUS, CURVE_LENGTH, EQUAL_MAJOR_RADIUS, EQUAL_MINOR_RADIUS; on an equal-der node also
  // DERIV1_DIR and DERIVATIVE1 (unless flag 0x20), CURVATURE and DERIVATIVE2.
  int is_size_relation();
  // Equality-group member of kind DERIV1_DIR; the same test for any kind.
  int is_equal_deriv1_dir();
  int is_equal_member_of_kind(int constraint_kind);
  // A PARAMETER_VALUE member whose help parameter belongs to a CURVE_LENGTH dimension.
  int is_curve_length_parameter_member();
  // The node is the closing member of its equality group.
  int is_last_equal_group_member();
  // The relation bit the constraint primarily sets: 2 identity COINCIDENT, 1 CONCENTRIC,
  // 3 PARALLEL/PERPENDICULAR, 4-6 the equal radii, 0 DISTANCE between two LINEs, 7 none.
  int relation_index();
  // Whether the constraint identifies its ends in relation i (0 location, 1 identity, 2 centre,
  // 3 lines at a fixed distance, 4 offset pair); the loose form ignores ellipses and variables.
  int implies_relation(int i);
  int implies_relation_loose(int i);
  // Whether the ends already share the class of relation i (0 for set ends); index 2 answers 0-2.
  int ends_share_class(int i);
  int applies_to_relation(int i);
  int is_merging_constraint();
  // The ends' classes already make the constraint hold (see the source for the two ways).
  int is_implied_by_classes();
  // Whether the constraint matters for class numbering.
  int is_class_relevant();
  // Both end links sit on one g_node and it is a set.
  int is_within_one_set();
  int is_within_one_set_2();
  int is_set_internal_value();
  int is_set_internal_dimension();
  int is_internal_to_set();
  int is_set_member_constraint();
  int has_both_ends_in_one_set();
  // 3 with a variable link; else the joint fixing class of the ends (with a third node for directed
  // distances to a reference line and for symmetric nodes).
  int solving_class();
  // The first other active PARALLEL from the first end to the second when both have a direction.
  ZRV2_d_node* existing_parallel();
  int end_on_spline_member();
  int has_shared_equation();
  // Non-valued, non-dependence constraints from the second end's cluster back to the first end of a
  // dependence constraint: pushed onto `stack`, or (null stack) 1 at the first found.
  int same_end_constraints(ZRV2_stack<ZRV2_d_node>* stack);
  // The g_node holding the other current end link; null when g holds neither.
  ZRV2_g_node* other_end(ZRV2_g_node* g);
  int status_past_set_members_at_circle(ZRV2_g_node* g);
  ZRV2_d_node* recorded_patt2d_constraint();
  // 0 without a LINE end; 1 for an angular kind; else whether the line is parallel to `v`.
  int is_line_parallel_to(const ZRV2_vector_2d& v);
  int in_auxiliary_list();
  // (flags >> 19) * 256 + bit 11.
  int flags_summary() const;
  int dimension_data_code();
  int has_signed_dimension_data();
  int is_renormalised_distance();
  // A DISTANCE-measured constraint between two LINEs gets an internal PARALLEL beside it on `list`
  // (without `force`, not when the lines already share a direction class); 1 when one was made.
  int replace_by_parallel(ZRV2_node_list* list, int force, ZRV2_d_node** out);

  // ---- Under-definition helpers (underdefined_helpers.cpp) ----
  // 1 when the equality group's closing member has both ends WELL_DEF, or a plain DISTANCE between
  // that member's ends has no variable or a WELL_DEF one; else 0.
  int equal_group_state();

  // ---- curve pair correspondence tests (curve_pair_tests.cpp) ----
  // Each answers 1 when the two curves' own definitions already make the constraint hold.
  int conic_match();
  int conic_control_points_correspond();
  int spline_defining_points_correspond();
  int dependence_points_correspond();
  int dependence_points_share_classes();
  int dependence_points_mirror();
  int offset_roots_mirror();
  int spline_roots_mirror();

  // ---- alignment, half spaces and help points (d_node_alignment.cpp) ----
  // "Frozen" below: the data's attribute bits are frozen (bit 25); a frozen node only accepts the
  // alignment it already has.
  //
  // Nothing when enable is 0. Index 0 stores the code as stored_alignment and as alignment, index 2
  // as alignment only; other indices nothing.
  void set_alignment(int code, int enable, int index);
  // alignment := code unless frozen and the code differs.
  void set_alignment_code(int code);
  // Recomputes alignment from the current positions (kept while frozen); with the solve-state flag
  // also stored_alignment.
  void compute_alignment();
  // Places the data's help points for `alignment` (the required value when solved); a node standing
  // in for an inactive one copies its representative's help points. Directed distances: nothing.
  virtual void update_alignment();
  // Toggles the data's end-flip flag of g (0x40000 first end, 0x80000 second) and sets the alignment
  // to the code with that end's side flipped (all sides when g is neither end). Answers the data.
  ZRV2_dimension_data* flip_end_alignment(ZRV2_g_node* g);
  // Swaps a quadrant alignment within its pair (1<->2, 3<->4) and stores it, and with `a` moves the
  // data to the opposite half space; only for alignments 1-4 under half space 1 or 2.
  void update_alignment_code(int a, int b);
  // Solution choice from the configuration class (single-geometry data keeps its code).
  virtual void compute_choice_code();
  // 0-4 from the help-point count and the two end kinds.
  int configuration_class();
  // Asks the application for the half spaces of the ends; stores them (and refreshes the alignment)
  // only when either answer is nonzero.
  void compute_half_spaces();
  // The half spaces asked for now (both 0 when this node does not qualify).
  void ask_half_spaces(int* h1, int* h2);
  // Writes the first code, and the second when n > 1; answers 2 (nothing written for null out or
  // n <= 0).
  virtual int copy_half_spaces(int* out, int n);
  void set_half_spaces(int h1, int h2);
  // Whether the geometry agrees with the half spaces asked for: X whole constraint, P and Q the
  // first and second ends (each 0 or 1; left untouched when both half spaces are 0 or the sides
  // cannot be decoded).
  void half_space_agreement(int* x, int* p, int* q);
  // Toggles the data's circle-side flag of g (0x8000 first end, 0x10000 second, 0x4000 neither),
  // then refreshes the alignment.
  void flip_circle_side(ZRV2_g_node* g);
  // Commits the configuration into the data's alignment attributes.
  void record_output_kind() override;
  // Direction bits 0x40/0x80/0x100 of the data from the application's alignment answer (PARALLEL,
  // PERPENDICULAR, TANGENT; `equal_derivative` asks equal_derivative_alignment instead).
  void tangent_configuration(int equal_derivative);
  // Clears the side flags 0x4000, 0x8000, 0x10000 (also on a directed distance's proxy), refreshes.
  void reset_side_flags();
  // The data refreshes its value; with `a` also the directed reference and, on the main list, the
  // half spaces.
  void refresh_dimension_data(int a);
  using ZRV2_v_node::refresh_dimension_data;
  // PARAMETER_VALUE: to the free help-parameter chain when a is 0; other kinds into the data.
  void set_value(double x, int a);
  using ZRV2_v_node::set_value;
  // Failure statuses back to RESOLVED, public status D_UNKNOWN, help points reset (and re-placed when
  // the low byte of a is 0).
  virtual void reset_dimension_data(int a);
  // Ends equal to old become new; the data follows.
  virtual void replace_end(ZRV2_g_node* old_end, ZRV2_g_node* new_end);
  // Brings the current alignment back in line with the stored sense, the data's end-flip and
  // circle-side flags and the current geometry (subdiagram_alignment.cpp). Answers the circle-side
  // decision, or kind - 11 / kind - 18 at once when an end is of an internal kind.
  int refresh_alignment();
  // refresh_alignment unless either end has a dependent shape; 0 then.
  int refresh_alignment_if_free();
  // The data's sense for the two end geometries under the current alignment (sense value 1).
  int computed_sense();
  // Toggles the pending circle-end flip (data bit 0x20000) and flips the ends on circles.
  void toggle_circle_ends();
  // DISTANCE and DIRECTED_DISTANCE: ORs the three end flags into the outputs and answers 0; other
  // kinds answer their kind.
  int alignment_flags(int* out_first, int* out_second, int* out_pending);
  // The three end flags of a DISTANCE constraint (pending, first, second), each 0 or 1.
  void distance_end_flags(int* pending, int* first, int* second);
  // The data's help point of the link's end (by end index for single-geometry data, else on the
  // end's geometry); null for internal-kind ends.
  ZRV2_help_point* help_point_object(ZRV2_ap_node* link);
  // The held mark (first placement mark) of the help points: of both ends without g (by-end data),
  // or on g's geometry / both ends' geometries for other data. With g and by-end data: nothing.
  void hold_help_points(ZRV2_g_node* g);
  void release_help_points(ZRV2_g_node* g);
  // By-end data: the held mark of the help point of one end (first-end flag).
  void set_end_help_point_held(int first_end_flag);
  void clear_end_help_point_held(int first_end_flag);
  // Holds the help points of both ends (as hold_help_points without g) for the length of a
  // comparison. Answers the ends whose held mark this call set (bit 0 the first end's help point,
  // bit 1 the second's); a help point held already (by a fixed parameter node, say) is left alone, so
  // unfix_help_points with that answer clears only what fix_help_points set.
  int fix_help_points();
  void unfix_help_points(int fixed_ends);

  // ---- Implied parallels (geometry_node_internal.cpp) ----
  // Alignment of an internal PARALLEL between merged lines: kept across a move of fixed references
  // of the split originals (move and evaluate only), then set by agreeing turn classes (1 same
  // direction, 2 opposite).
  void orient_implied_parallel();

  // ---- Chirality requests (evaluate/system_nodes.cpp) ----
  // 1 when a chirality-change request on (g, g2) would be accepted: no help-parameter data; without
  // g2 a DISTANCE, COINCIDENT, TANGENT or DIRECTED_DISTANCE at a circle g, or without g a DISTANCE or
  // DIRECTED_DISTANCE; with g2 an EQUAL_DISTANCE whose pairs hold (g, g2). Else 0.
  int accepts_chirality_request(ZRV2_g_node* g, ZRV2_g_node* g2);

  // ---- Satisfaction checks (isatisfy: nodes/satisfaction_tests.cpp, nodes/rigid_membership.cpp) ----
  using ZRV2_v_node::report_satisfied_status;
  // Passes a ZRV_SS_* status to the application's d_satisfied_status (profile data reports nothing).
  void report_satisfied_status(int status) override;
  // Status of a DISTANCE measured along the unit direction, across a temporary line through end 1.
  virtual int directed_status(const ZRV2_vector_2d& direction);
  // True unless the application asks an alignment (parallel, perpendicular, or lines and ellipses
  // related like geometries) that the reference directions contradict.
  virtual bool alignment_holds();
  // The data has a help point on either end geometry (positionless end kinds never count).
  bool has_help_points();
  // True when the ends cannot move against each other: not carried by a variable, and both ends not
  // free or held by one set that keeps what the kind measures.
  virtual bool is_between_rigid();
  // ---- end satisfaction checks ----

  // ---- Analysis enquiries: winding angle, equal-distance help data (manager/manager_analysis.cpp) ----
  // The current signed angle of an arc-length dimension between the two lines it forms from its ends;
  // 1 with the angle written. The base has none: 0, nothing written.
  virtual int arc_length_current_angle(double* /*angle*/) { return 0; }
  // The help parameter and help point that belong to geometry g of the pair (g, g2) of an
  // equal-distance dimension, `flag` the counts record's first word being non-zero; 1 with the value
  // written. The base holds no equal-distance pairs: 0, nothing written.
  virtual int equal_distance_help_parameter(ZRV2_g_node* /*g*/, ZRV2_g_node* /*g2*/, double* /*parameter*/,
                                            int /*flag*/) {
    return 0;
  }
  virtual int equal_distance_help_point(ZRV2_g_node* /*g*/, ZRV2_g_node* /*g2*/, double* /*point*/, int /*flag*/) {
    return 0;
  }
  // ---- end analysis enquiries ----

  // ---- post-solve tidy-up and candidate trial (post; nodes/d_node_post_solve.cpp) ----
  // The value of a candidate: the distance between two POINTs or the angle between two LINEs of an
  // identity constraint, else the constraint's residual. 1 with the value written; 0 when it cannot
  // be measured (nothing written).
  int measured_value(double* out);
  // An application constraint takes its status from the kit-made constraints that replaced it.
  void derive_status_from_replaced();
  // The value re-check of the tidy-up: 1 when the constraint failed it (its end geometry is then
  // marked not consistent); 0 otherwise.
  int value_recheck();
  // The end of an evaluation's use of the constraint (per-call working data).
  void finish_after_evaluation();
  // ---- end post-solve tidy-up and candidate trial ----

  // ---- overdef: over-definition pass and evaluation set-up (nodes/d_node_release.cpp) ----
  // A kind that carries no value (COINCIDENT, PARALLEL, TANGENT ...).
  int is_valueless_type();
  // Whether a constraint between two fixed geometries may be replaced by an internal PARALLEL when
  // the geometries are parallel.
  int allows_fixed_parallel();
  // An EQUAL_RADIUS constraint that its own test keeps out of the release by solving class.
  int exempt_from_release();
  // ---- end overdef ----

  // ---- closed-form resolution (state) ----
  // (resolve/rigid_cluster.cpp)
  // The constraint identifies its ends in relation r (0 CONCENTRIC or an identity from a POINT,
  // 1 identity, 2 DIRECTED_DISTANCE, 3 a DISTANCE between two LINEs, 4 offset root).
  int identifies_in_relation(int relation);
  // The constraint counts against a cluster's freedoms in relation r (no set end; 0 and 2 not
  // EQUAL_RADIUS; 5 never).
  int counts_for_relation(int relation);
  // ---- end closed-form resolution (state) ----

  // ---- closed-form resolution (level) ----
  // The group g_node of the constraint's equality group; null when it is in none.
  virtual ZRV2_g_node* get_equal_group_owner() { return get_equal_group_node(); }
  // The group g_node of an equal-distance member; null for other constraints.
  ZRV2_g_node* equal_dist_group_node();
  // CONCENTRIC, SYMMETRY, PATTERN and DIRECTED_DISTANCE: kinds that fix a circle's centre.
  int is_centre_fixing_kind();
  // ---- end closed-form resolution (level) ----

  // ---- closed-form resolution (compute) ----
  // The parameter help point on the end (1 first, 0 second) maps its current parameter into the
  // curve's limits and keeps it as the parameter of the current phase; nothing on internal ends.
  void refresh_end_help_parameter(int first_end);
  // ---- end closed-form resolution (compute) ----

  // ---- closed-form resolution (codes) ----
  // ---- end closed-form resolution (codes) ----

  // ---- closed-form resolution (dispatch) ----
  // ---- end closed-form resolution (dispatch) ----

  // ---- closed-form resolution (pattern) ----
  // ---- end closed-form resolution (pattern) ----

  // ---- closed-form resolution (config) ----
  // ---- end closed-form resolution (config) ----

  // ---- closed-form resolution (support) ----
  // Flag bit 8 (0x100): the linked-group flag that the mirror cross-constraint search follows.
  int has_link_flag() const;
  // ---- end closed-form resolution (support) ----

  // The flags sit with the kind and the ends: the walks over the links read all three of nearly
  // every constraint they meet.
  std::uint32_t d_flags = 0;          // kIdentity ... kRigidDimension and bits of other modules
  std::int32_t kind = 0;              // constraint kind 0-60
  std::int32_t stored_alignment = 0;  // alignment kept from an earlier commit
  std::int32_t alignment = 0;         // current alignment code; 0 not decided
  std::int32_t equation_count_ = 0;   // scalar equations contributed
  ZRV2_g_node* first_end = nullptr;   // home ends, not owned
  ZRV2_g_node* second_end = nullptr;
  ZRV2_d_node* proxy = nullptr;     // stands in while solving; cleared at every reset
  std::int32_t choice_code = 0;     // solution choice 0-3
  std::uint32_t relation_bits = 0;  // bits 0-6: relation classes joining the ends
  std::int32_t half_space_1 = 0;    // ZRV_HALF_SPACE_* of the first end as given
  std::int32_t half_space_2 = 0;
  std::int32_t refreshed_sense = 0;  // sense value 1, written by refresh_alignment

  // ---- node kinds (offset) ----
  // (nodes/geometry/copy_g_node.cpp) Both ends joined one rigid set: a variable-driven constraint
  // (solving class 3) stays; class 1 becomes BETWEEN_FIXED, class 2 too unless a satisfied valueless
  // type; others PRUNED. Ends deactivated and the absorbed flag set except for class 3.
  void release_inside_set();
  // ---- end node kinds (offset) ----

  // ---- node kinds (conic) ----
  // ---- end node kinds (conic) ----

  // ---- node kinds (groups) ----
  // ---- end node kinds (groups) ----

  // ---- node kinds (star) ----
  // The spoke view of a star spoke; null for every other constraint.
  virtual class ZRV2_star_d_node* as_star_d_node() { return nullptr; }
  // Consumes the constraint at its end `g`: resolved and moved to the resolved constraints, the link
  // at the other end deactivated and that end's g_node written to *other. Answers the list holding
  // the deactivated link; null (nothing changed, *other null) when g is no end.
  virtual ZRV2_node_list* unlink_end(ZRV2_g_node* g, ZRV2_g_node** other);
  // Status RESOLVED unless PRUNED, REDUNDANT or BETWEEN_FIXED; a constraint of the system's internal
  // (application) constraint list moves to the internal (application) resolved list.
  void mark_resolved_in_list();
  // Star kinds of the pre-resolution: SYMMETRY, PATTERN, EQUAL_RELATIVE_TRANSFORM_END under level 2,
  // only EQUAL_RELATIVE_TRANSFORM_END under level 1.
  int is_star_spoke_kind(int level_2);
  // Both ends points, lines or circles, and CONCENTRIC, PARALLEL, PERPENDICULAR, TANGENT, or a
  // COINCIDENT between ends of different kinds.
  int is_skeleton_constraint();
  // A spoke that determines its outer geometry in the pre-resolution (see the source).
  int is_usable_star_spoke(int level_2);
  // The end link held by `g` (first tried first); null when g holds neither.
  ZRV2_h_node* link_at(ZRV2_g_node* g) const;
  // Whether (a, b) is the pair of geometries the constraint relates: 1 in star order, -1 otherwise
  // for spokes, the pattern multiplier for pattern constraints; 0 in the base.
  virtual int is_same_transform_pair(ZRV2_g_node* /*a*/, ZRV2_g_node* /*b*/) { return 0; }
  // ---- end node kinds (star) ----

  // ---- node kinds (queries) ----
  // Relation enquiries (nodes/relation_enquiries.cpp). The geometries of the constraint: the first
  // end, the second (when different), then the further geometries of the kind (a DISTANCE's
  // reference geometry, a star constraint's third, an equal-dimension constraint's third and fourth);
  // internal ones left out, each once. Handles are the nodes' ids; answers the total.
  virtual int count_dependencies(int capacity, ZRV2_g_node** nodes, int* handles);
  // The variable geometry that carries the constraint's value: 1 with it (and its id), else 0.
  virtual int get_variable_nodes(ZRV2_g_node** node, int* handle);
  // The flagged help points of the end geometries (first, then a different second) that belong to
  // this constraint, with their application pointers.
  virtual int list_dependency_geometries(int capacity, class ZRV2_p_node** nodes, void** handles);
  // The third and fourth geometries an enquiry reports for this kind (null in the base; the star,
  // equal-dimension and equal-parameter kinds answer theirs).
  virtual ZRV2_g_node* dependency_geometry_3() { return nullptr; }
  virtual ZRV2_g_node* dependency_geometry_4() { return nullptr; }
  // ---- end node kinds (queries) ----

  // ---- node kinds (equality) ----
  // Equality constraints that expand into a group: the group node they answer from now on (a merge
  // moved their members into it); nothing for other constraints.
  virtual void set_equal_group_owner(ZRV2_g_node* /*group*/) {}
  // ---- end node kinds (equality) ----

  // ---- node kinds (eqparam) ----
  // (nodes/constraints/equal_derivative_tangency.cpp)
  // This TANGENT takes its alignment from `source` (an equal-direction constraint): the same
  // direction sense for data flag 0x10, the opposite one otherwise.
  void derive_tangent_alignment(ZRV2_d_node* source);
  // ---- end node kinds (eqparam) ----

  // ---- node kinds (terms) ----
  // ---- end node kinds (terms) ----

  // ---- pattern nodes ----
  // (sets/pattern_value.cpp, sets/constraint_side_tests.cpp)
  // The value this PATTERN spoke's two instances imply for `pattern` (step distance or angle per
  // unit multiplier) into *out: 1, or 0 when it cannot be measured (multiplier 0 among them).
  int measure_pattern_value(ZRV2_g_node* pattern, double* out);
  // PARALLEL or PERPENDICULAR.
  bool is_parallel_or_perpendicular() const;
  // The dimension data carries 0x40 or the flag bit 1 is set.
  bool is_direction_constraint_flagged();
  bool is_flagged_direction_constraint();
  // A relation between like geometries: DISTANCE between lines, COINCIDENT, PATTERNED or PATT2D_EXT
  // between two ellipses or two lines.
  bool relates_like_geometries();
  // The side code of the end whose node is g; 0 when neither.
  int half_space_of(ZRV2_g_node* g) const;
  // 0 when either side code is 0; 3 equal codes, 2 different.
  int half_space_pair_code() const;
  // The side codes of a DISTANCE or EQUAL_DISTANCE hold at the current positions.
  bool half_spaces_hold();
  // Equal choice codes agree when 0 or 1; else the other's configuration class must be 0.
  bool choice_codes_compatible(ZRV2_d_node* other);
  bool renormalise_forward_flag();
  bool renormalise_mode_flag();
  // Unresolved; NOT_RESOLVABLE on the constraint, both ends and a set holding both ends.
  void mark_not_resolvable();
  // ---- end pattern nodes ----

  // ---- symmetric and patterned resolved sets ----
  // When the dimension data carries the alignment-to-be-recomputed flag (0x2000), clears it and
  // refreshes the alignment; nothing otherwise.
  void settle_alignment_mark();
  // ---- end symmetric and patterned resolved sets ----

 private:
  // Dimension data for the kind, the owner's pointer and the two ends (the construction table).
  ZRV2_dimension_data* make_dimension_data(ZRV2_dimension* holder, void* application_pointer, int creation_flag);
  // Bits 0x4, 0x1 and 0x100 from the ends and the kind.
  void compute_kind_flags();
};

// The end geometry handed to dimension data: the node's geometry for POINT, LINE, CIRCLE and
// FIXED_RADIUS_CIRCLE or a curve (reference class 3); else null.
ZRV2_geometry* zrv2_d_node_end_geometry(ZRV2_g_node* g);
// 1 when the constraint does not count: its ends differ in g_node flag 0x8000, or it is not held
// and is BETWEEN_FIXED, BETWEEN_SET_MEMBERS or REDUNDANT. 0 for null.
int zrv2_d_node_is_inactive(ZRV2_d_node* d);
// The first PARAMETER_VALUE equality member, among the links of the link's owner that are active or
// whose partner is, tied to this end link and (with a subdiagram) held by the subdiagram; else null.
ZRV2_d_node* zrv2_parameter_value_member_of_link(ZRV2_ap_node* link, ZRV2_subdiagram* subdiagram);
// ---- alignment and help points (d_node_alignment.cpp) ----
// 0 stored_alignment, 1 the refreshed sense, 2 alignment, other 0. Null: 0.
int zrv2_d_node_sense(ZRV2_d_node* node, int index);
// Either half-space code nonzero.
int zrv2_d_node_has_half_spaces(const ZRV2_d_node* node);
// The constraint's help parameter on g's geometry (0 when none).
double zrv2_d_node_help_point_at(ZRV2_d_node* node, ZRV2_g_node* g);
// The stored help parameter of the link's end (single-geometry data), else the one on its geometry.
double zrv2_d_node_help_point_of_link(ZRV2_d_node* node, ZRV2_ap_node* link);
// Equation count of a kind between end geometries of kinds `a` and `b` (see compute_equation_count).
int zrv2_d_node_equation_count(int kind, ZRV2_g_node* a, ZRV2_g_node* b);
// Records in the context's never-cleared kind bits that a constraint of `kind` was made. Null
// context: nothing.
void zrv2_note_constraint_kind(ZRV2_manager_globals* context, int kind);
// A constraint that may count fewer than zero equations (HXB_OFFSET, HXB_LOOP_LENGTH, HXB_LOOP_AREA,
// CURVE_LENGTH) was made for the context (true for a null context).
bool zrv2_negative_equation_counts_made(const ZRV2_manager_globals* context);
// A derivative condition (DERIV1_DIR .. DERIVATIVE2, DERIVATIVE1X .. DERIVATIVE2Y) or CURVE_LENGTH
// was made for the context (true for a null context).
bool zrv2_derivative_conditions_made(const ZRV2_manager_globals* context);
// A SYMMETRY or PATTERN constraint, or a star, was made for the context (true for a null context):
// until then no geometry carries a mirror-star link.
bool zrv2_mirror_spokes_made(const ZRV2_manager_globals* context);

// ---- classification and relation queries (d_node_classify.cpp) ----
int zrv2_is_valued_kind(int constraint_kind);
bool zrv2_is_angular_kind(int constraint_kind);
bool zrv2_is_interpolation_kind(int constraint_kind);
bool zrv2_is_centre_bearing_kind(int constraint_kind);
bool zrv2_is_parallel_or_coincident(int constraint_kind);
// measured_kind DISTANCE and both ends LINEs.
bool zrv2_is_distance_line_pair(ZRV2_d_node* d);
// Equality-group members of kind DISTANCE and PARAMETER_VALUE (false for null).
bool zrv2_is_equal_distance_member(ZRV2_d_node* d);
bool zrv2_is_equal_parameter_value_member(ZRV2_d_node* d);
int zrv2_d_node_merges_centres(ZRV2_d_node* d);
// Another DEPENDENCE or SIMPLE_DEPENDENCE joins the same two ends.
int zrv2_has_parallel_dependence(ZRV2_d_node* d);
// POINT, CIRCLE, ELLIPSE, FIXED_RADIUS_CIRCLE, CIRCULAR_PATTERN.
bool zrv2_has_centre_kind(ZRV2_g_node* g);
// Both have a centre kind and `other` is reached from g through CONCENTRIC or identity constraints,
// any link state; no mark is left behind.
int zrv2_centres_linked(ZRV2_g_node* g, ZRV2_g_node* other);
// Some enabled equation links both with coefficients u, w where |u| = 1 and w = -u (kit tolerance).
int zrv2_opposite_unit_coefficients(ZRV2_g_node* a, ZRV2_g_node* b);
// Joint fixing class of two or three g_nodes: 0 all in one set (rigid only with the flag) and none
// frozen; 2 in one set with one frozen; otherwise 3 when any is free, 2 when any is frozen, else 1.
int zrv2_joint_fixing2(ZRV2_g_node* a, ZRV2_g_node* b, int rigid_only);
int zrv2_joint_fixing3(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, int rigid_only);
// ---- curve pair correspondence tests (curve_pair_tests.cpp) ----
// Compatibility of two CONIC g_nodes by conic type, shape and rho; `tolerance` the angular resolution.
int zrv2_conic_match(ZRV2_g_node* first, ZRV2_g_node* second, double tolerance);
// The table test on conic types and values.
int zrv2_conic_values_match(int type1, int shape1, double rho1, double low1, double high1, int type2, int shape2,
                            double rho2, double low2, double high2, double tolerance);
// ---- Satisfaction checks (isatisfy: nodes/satisfaction_tests.cpp) ----
// Positions help points p1 on a and p2 on b from the data (one the data cannot place goes to the foot
// of the other), then locates the measure points m1 on a and m2 on b: distance help points for a
// NORMAL, tangent help points otherwise. True when located.
bool zrv2_locate_measure_points(ZRV2_dimension_data* data, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_help_point* p1,
                                ZRV2_help_point* p2, ZRV2_help_point* m1, ZRV2_help_point* m2);
// Unit tangent at a help point: a line's direction; on a circle the clockwise perpendicular of the
// unit vector from the help point to the centre; on other curves the unit first derivative.
ZRV2_vector_2d zrv2_tangent_at_help_point(const ZRV2_help_point* help_point, ZRV2_geometry* geometry);
// The distance of one pair (x, y) as the satisfaction test of an equal distance measures it: at the
// help points when `data` holds one on either geometry (`help_points_off` then says whether a help
// point lies beyond the linear resolution from its located point), else between two offsets of one
// root by their offset distances, else between the closest points of the two geometries. False when
// the pair cannot be measured.
bool zrv2_pair_distance_for_check(ZRV2_dimension_data* data, ZRV2_g_node* x, ZRV2_g_node* y, double* distance,
                                  bool* help_points_off);
// ---- end satisfaction checks ----
