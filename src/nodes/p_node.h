#pragma once
// ZRV2_p_node: the help parameter of one constraint end on a curve. It lives in the curve's g_node
// help-point list, is attached to the constraint through that end's link, can be fixed (a toggle),
// and carries a public G_* status reported to the application through p_status when the
// application made it.

#include <cstdint>
#include <memory>

#include "foundation/values/vector_2d.h"
#include "nodes/s_node.h"
#include "manager/stack.h"
#include "nodes/typed_node_lists.h"

class ZRV2_ap_node;
class ZRV2_d_node;
class ZRV2_equal_para;
class ZRV2_help_point;
class ZRV2_partition_collector;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_manager_globals;
class ZRV2_pncf_node_list;
class ZRV2_variable_g_node;

class ZRV2_p_node : public ZRV2_s_node {
 public:
  static constexpr std::uint32_t kApplicationMade = 0x1;
  static constexpr std::uint32_t kUnchangedByLastEvaluation = 0x2;
  static constexpr std::uint32_t kParameterDetermined = 0x4;
  static constexpr std::uint32_t kInterfaceMade = 0x8;
  // Bit of the constraint's flag word telling that one of its ends has a help parameter.
  static constexpr std::uint32_t kConstraintHasHelpParameter = 0x10;

  // Linked into `list`; statuses UNKNOWN, fixity free; the constraint of `end_link_` gets the
  // has-help-parameter flag. `context_` is where reports go.
  ZRV2_p_node(ZRV2_p_node_list* list, ZRV2_ap_node* end_link_, ZRV2_manager_globals* context_);
  ~ZRV2_p_node() override;

  void set_status(int new_status, int) override { status = new_status; }
  // Releases the held mark of the help point, erases the fixing PARAMETER_VALUE constraint, reports
  // an application-made node through erased_node, frees the owned data, unlinks and deletes.
  void erase() override;
  int get_id() const override { return 0; }
  int set_id(int) override { return 0; }
  int compare(ZRV2_node*) override { return 0; }
  // The dimension system of the owning g_node.
  ZRV2_idimension_system* dimension_system() override;
  bool save_status() override;
  int visit_connected(ZRV2_all_connected_search*, ZRV2_ap_node*) override { return 0; }
  bool is_p_node() const override { return true; }

  // Fixing is a toggle: fixed <-> free (see toggle in the source).
  void toggle_help_parameter();
  // ---- holds around resolution (nodes/p_node_holds.cpp) ----
  // The PARAMETER_VALUE constraint that holds the value of this driven help parameter, made in the
  // kit-made list of the constraint's system between the owning and the far g_node; this node keeps
  // its first end link as fixing link. The existing one when there is one; null when it cannot be
  // made (no constraint, ends or list).
  ZRV2_d_node* make_parameter_value_constraint();
  // ---- end holds around resolution ----
  void reset_status_copies();
  void save_status_1();
  // Application-made nodes only: p_status when the chosen saved copy differs from public_status.
  void report_status_change(int use_first);
  // Drops the fixing and substitute links, clears the constraint's flags 0x20, 0x40 and 0x80 and
  // the held mark of the help point.
  void release_fixing();
  // Adds the owning g_node, the constraint, the equal-parameter constraints and the equation of
  // every pncf node to a partition collector.
  void collect_partition_nodes(ZRV2_partition_collector* collector);
  // An UNDER_DEF node becomes WELL_DEF when its constraint's ends are settled (one of them WELL_DEF;
  // not for by-end data) or a node of its equal-parameter group is WELL_DEF; the ends are then
  // re-analysed and the group promoted. 1 when promoted.
  int promote_well_defined();
  // ---- help-parameter definedness (decision after a solve) ----
  // Internal status WELL_DEF when the help parameter read in the perturbed phase (5 for a composed
  // phase, else 2) and in the current phase differ by less than the parameter tolerance of the curve
  // (widened by the curve's speed, narrowed to the linear resolution on the final pass or for
  // unchanged ends); else UNDER_DEF. Nothing without a curve, solve state or constraint.
  void decide_well_defined(int final_flag);

  // ---- help point and groups ----
  // The help point of this end: by end for by-end data, else the constraint's help point on the
  // owning g_node's geometry; null without a constraint or data.
  ZRV2_help_point* help_point() const;
  // Marks the help point held (first placement mark 1) or releases it (0).
  void set_help_point_held(int held);
  // Writes the help parameter (mapped into the curve's limits when `mapped`); the data marks it placed.
  void set_help_parameter(double t, int mapped);
  // The current help parameter (0 without a help point).
  double current_parameter() const;
  // The group an equal-parameter constraint between this end's g_node and the far g_node holds for
  // the node; null without a constraint.
  ZRV2_equal_para* equal_parameter_group(int active_only);
  // 1 when both have a group and it is the same one.
  int same_equal_parameter_group(ZRV2_p_node* other, int active_only);
  // 1 when they share a group; else 0 when either is free; else the curve's parameter comparison.
  int same_help_parameter(ZRV2_p_node* other);
  // Puts both nodes into one equal-parameter group (new, joined or merged); `group_counter` numbers a
  // new group and is advanced. 1 when tied; 0 when a needed group could not be made.
  int tie_into_group(ZRV2_p_node* other, int* group_counter, ZRV2_node_list* list, ZRV2_node_list* list2);
  // Toggles this node's equation terms for every equation the other node is tied to.
  void take_over_equations(ZRV2_p_node* other);
  // Readies the help parameter for an evaluation: has-help-parameter flag, placement reset, the held
  // mark and the fixing PARAMETER_VALUE constraint of a fixed node, the variable of an equation term.
  void prepare_help_parameter(ZRV2_idimension_system* system, ZRV2_manager_globals* context);
  void set_label(const char* text);
  const char* label() const { return label_.get(); }

  // Equal-parameter constraints referring to the node, in order of addition.
  void add_equal_parameter_constraint(ZRV2_d_node* constraint);
  // Removes the first occurrence, shifting the rest down; the array is freed when it empties.
  // 1 when found, else 0.
  int remove_equal_parameter_constraint(ZRV2_d_node* constraint);
  int equal_parameter_constraint_count() const;

  bool is_application_made() const { return (flags & kApplicationMade) != 0; }
  bool is_fixed() const { return fixity == 0; }
  bool parameter_determined() const { return (flags & kParameterDetermined) != 0; }
  bool has_pncf_nodes() const { return pncf_list != nullptr; }
  ZRV2_v_node* constraint() const;
  ZRV2_v_node* fixing_constraint() const;
  ZRV2_v_node* substitute_constraint() const;
  ZRV2_g_node* owner_g_node() const;

  // ---- help-point helpers (help_point_helpers.cpp) ----
  // The parameter flag of the help point; 0 without one.
  int help_parameter_flag() const;
  // The constraint measured at this end's help parameter (the geometry model's measurement for the
  // kind); the measurement's success code, 0 when nothing could be measured.
  int measure_constraint(double* out);
  // The side the help point takes at a discontinuity of the curve under a fixed node: the partner's
  // side state when given, else the application's p_node_discon_side answer.
  void update_discontinuity_side(ZRV2_p_node* partner);
  // Writes the help point back after a solve (limit placement of kit-internal ends, missing help
  // points placed, the fixed source's parameter, the NORMAL internals).
  void apply_help_point();
  // The public code from the constraint's internal status (fixed nodes keep theirs).
  void codes_from_constraint();
  // Exchange of the internal status with the first / second saved copy (through set_status) when
  // they differ, then of public_status with its saved copy.
  void swap_saved_state_1();
  void swap_saved_state_2();
  void set_placement_mode(int mode) { placement_mode = mode; }
  // Any placement mode but 1 and 2 hands the help point over unmoved.
  void set_placement_unmoved() { placement_mode |= kPlacementUnmoved; }
  static constexpr std::int32_t kPlacementUnmoved = 4;
  void set_application_pointer(void* pointer) { application_pointer = pointer; }
  void set_fixing_link(ZRV2_ap_node* link) { fixing_link = link; }
  void set_variable_node(ZRV2_variable_g_node* node) { variable_node = node; }
  void set_source_p_node(ZRV2_p_node* node) { source_p_node = node; }
  void set_follower_p_node(ZRV2_p_node* node) { follower_p_node = node; }
  void set_flags(std::uint32_t bits) { flags |= bits; }
  void clear_flags(std::uint32_t bits) { flags &= ~bits; }
  // ---- equality (services the equality groups read) ----
  // Computes p's help parameter from the current geometry of its constraint into `out`; 1 when
  // computed, 0 when not (out untouched).
  static int compute_parameter(ZRV2_p_node* p, double* out);
  // Non-zero when p's help point has a pending change.
  static int refresh_pending(ZRV2_p_node* p);
  // ---- end equality ----

  ZRV2_ap_node* end_link = nullptr;
  ZRV2_ap_node* fixing_link = nullptr;
  ZRV2_ap_node* substitute_link = nullptr;
  ZRV2_pncf_node_list* pncf_list = nullptr;  // owned; the equation terms of the help point
  ZRV2_variable_g_node* variable_node = nullptr;
  ZRV2_p_node* source_p_node = nullptr;
  ZRV2_p_node* follower_p_node = nullptr;
  ZRV2_d_node** equal_parameter_constraints = nullptr;  // owned, null-terminated
  std::uint32_t flags = 0;
  void* application_pointer = nullptr;
  void* foa_data = nullptr;  // freedom-analysis record (ZRV2_foa_p_node_data); owned by the processor
  std::int32_t placement_mode = 0;
  std::int32_t fixity = 2;
  std::int32_t public_status_saved_2 = 0;
  std::int32_t public_status = 0;
  std::int32_t public_status_saved_1 = 0;
  ZRV2_manager_globals* context = nullptr;  // not owned

 private:
  std::unique_ptr<char[]> label_;
};

// ---- Help-parameter definedness ----
// 1 when the g_node is WELL_DEF, or a real geometry kind that is fixed or frozen.
int zrv2_is_settled_g_node(ZRV2_g_node* g);
// promote_well_defined for every node of the node's equal-parameter group on the same g_node.
void zrv2_promote_group(ZRV2_p_node* node);
// ---- help-parameter definedness (configuration marking) ----
// Over the list (set members included), on every curve: pairs of a TANGENT end to a LINE and a
// COINCIDENT end to a POINT in one equal-parameter group get parameter_determined when a line through
// the point perpendicular to the tangent line is held by fixed geometry (only on a curve with a fixed
// offset root) or carries a point tied to another curve whose help parameter is already determined.
void zrv2_mark_determined_help_parameters(ZRV2_idimension_system* system, ZRV2_node_list* list);

// G_* code of a node from its fixity and internal status.
int zrv2_p_node_public_code(const ZRV2_p_node* node);
int zrv2_all_public_codes_unknown(const ZRV2_p_node* node);
// report_status_change on every node of a help-point list.
void zrv2_report_list_status_changes(ZRV2_p_node_list* list, int use_first);
// Sets unchanged_by_last_evaluation on every node of a help-point list.
void zrv2_mark_list_unchanged(ZRV2_p_node_list* list);

// The parameter node of `constraint` at `g`, or null. Only a PARAMETER_VALUE constraint or one with
// the has-help-parameter flag has one. A PARAMETER_VALUE equality member or a variable-parameter
// constraint whose first end lies on `g` answers its own node; a PARAMETER_VALUE whose first end
// is elsewhere answers null. Otherwise the help-point list of the original of `g` is searched in
// order: by fixing link for PARAMETER_VALUE, by end link for the rest.
ZRV2_p_node* zrv2_find_p_node(ZRV2_g_node* g, ZRV2_v_node* constraint);
// The same rules keyed by one end link (own nodes only through the first end link).
ZRV2_p_node* zrv2_find_p_node_of_link(ZRV2_g_node* g, ZRV2_ap_node* link);
// The existing node for the link, else a new one in its g_node's help-point list (made when missing).
// Null only for a null link or a link outside any g_node.
ZRV2_p_node* zrv2_find_or_make_p_node(ZRV2_idimension_system* system, ZRV2_ap_node* link);
// Find or make the node of end 0 or 1 of a constraint with by-end data, at the g_node of its first
// end link. 0 (nothing made) for another end, other data or a null constraint; else 1 with the node
// in `out` (optional).
int zrv2_find_or_make_end_p_node(ZRV2_d_node* constraint, int end, ZRV2_p_node** out);
// Find or make the node of `constraint`'s help point at `g`: 0 for an application constraint with
// both ends on one g_node, or when no end link on `g` or its linked nodes qualifies (a DISTANCE-like
// or equal-derivative constraint with a help point on a curve); else 1 with the node in `out`.
int zrv2_find_help_point(ZRV2_g_node* g, ZRV2_v_node* constraint, ZRV2_p_node** out);
// Ties the help parameter of a new internal constraint's end on `g` to up to two partners (P2 only
// with P1): fixity and parameter taken from a fixed partner, equations taken over, prepared, source
// and follower recorded, joined to the partners' groups. Null (nothing done) when the end already
// has a node or none can be made; else the new node.
ZRV2_p_node* zrv2_attach_help_parameter(ZRV2_g_node* g, ZRV2_v_node* constraint, ZRV2_p_node* p1, ZRV2_p_node* p2,
                                        int initial_tie, ZRV2_node_list* list2, ZRV2_manager_globals* context);
// The same tie-up for the constraint end of `link`, made at the link's g_node.
ZRV2_p_node* zrv2_attach_link_help_parameter(ZRV2_ap_node* link, ZRV2_p_node* p1, ZRV2_p_node* p2, int initial_tie,
                                             ZRV2_node_list* list2, ZRV2_manager_globals* context);
// The node itself when fixed, else the first fixed node of its group collection; null for null or
// when none is fixed.
ZRV2_p_node* zrv2_find_fixed_p_node(ZRV2_p_node* node, int active_only);
// Pushes the nodes at both ends of every member constraint of the node's group that lie on the same
// g_node as the node.
void zrv2_collect_group_p_nodes(ZRV2_p_node* node, ZRV2_stack<ZRV2_p_node>& stack, int active_only);
// 1 when the node's end link is its constraint's first end link.
int zrv2_is_first_end(const ZRV2_p_node* node);
// The g_node at the other end of the node's constraint; null without one.
ZRV2_g_node* zrv2_far_g_node(const ZRV2_p_node* node);
// Side state of the help point: 2 unset, else 0 or 1.
int zrv2_p_node_help_point_state(const ZRV2_p_node* node);
// Erases every parameter node kept for `link` (as end link or fixing link) at the link's g_node; for
// a constraint that goes.
void zrv2_erase_p_nodes_of_link(ZRV2_ap_node* link);

// ---- help-point helpers (help_point_helpers.cpp) ----
// The current curve parameter of the node's help point, offset applied (0 without one or for null).
double zrv2_p_node_parameter(const ZRV2_p_node* node);
// The current position of the help point, offset applied; `out` untouched without one.
ZRV2_vector_2d& zrv2_p_node_position(const ZRV2_p_node* node, ZRV2_vector_2d& out);
// The g_node that owns the list the node is in: a parameter node's or an end link's g_node (null
// for null).
ZRV2_g_node* zrv2_owner_g_node(const ZRV2_p_node* node);
ZRV2_g_node* zrv2_owner_g_node(const ZRV2_ap_node* link);
// The parameter nodes of the constraint's first and second end links (outs optional, null when
// absent); answers how many were found.
int zrv2_d_node_end_p_nodes(ZRV2_d_node* constraint, ZRV2_p_node** first, ZRV2_p_node** second);
// 1 when the constraint is not on its system's main constraint list (null: 1).
int zrv2_not_in_main_d_node_list(ZRV2_v_node* constraint);
// 1 when the node's constraint, or the fixing PARAMETER_VALUE constraint, is kit-internal.
int zrv2_p_node_uses_internal_constraint(const ZRV2_p_node* node);
// codes_from_constraint for every node of the g_node's help-point list.
void zrv2_p_codes_from_constraints(ZRV2_g_node* g);
// For every attached constraint whose far end link is inactive: the free parameter nodes at both
// ends take the status.
void zrv2_set_end_p_node_status(ZRV2_g_node* g, int status);
// update_discontinuity_side without partner for every node of the g_node's help-point list.
void zrv2_update_discontinuity_sides(ZRV2_g_node* g);
// The G_* code of a constraint's internal status, or -1 where the node's own code stands.
int zrv2_p_code_of_constraint_status(int status);

// ---- work behind the parameter-node interface functions ----
// Drops the system's cached results, then toggles the node. Nothing for null.
void zrv2_fix_p(ZRV2_p_node* node);
// The public G_* status of the node (G_UNKNOWN for null).
int zrv2_p_node_public_status(const ZRV2_p_node* node);
// The last evaluation type as seen by the node: `system_type` for null; ZRV_NOT_EVAL while all
// public codes are unknown or for an unknown type; for a partially incremental evaluation fully
// incremental when it left the node unchanged, else full; other types as they are.
int zrv2_last_evaluation_type_p(const ZRV2_p_node* node, int system_type);
// Find or make through zrv2_find_or_make_end_p_node / zrv2_find_help_point, then mark the node
// interface-made and, unless `internal`, application-made with `application_pointer`. Null on failure.
ZRV2_p_node* zrv2_parameter_node_at_end(ZRV2_d_node* constraint, void* application_pointer, int end, int internal);
ZRV2_p_node* zrv2_parameter_node(ZRV2_g_node* g, void* application_pointer, ZRV2_v_node* constraint, int internal);

// 1 for phases 4, 5 and 8.
int zrv2_composed_phase(int phase);
// 5 for a composed phase, else 2.
int zrv2_phase_record_code(int phase);
