#pragma once
// A scalar unknown as a geometry node of kind NUMBER with one freedom. Its geometry is a
// ZRV2_variable, which holds the value as a stored value plus one offset per solve-phase record;
// the node reads and writes the value through it. It keeps, in its cf_links list (made at
// construction, never absent), one curve-function link per equation term over it and the link of
// the value node that drives it (if any, `driving_link`). It owns that list and erases its links when it is erased. A
// length dimension is always stored non-negative: with start sign 1 a dimension-driven variable carries its negation.

#include <cstdint>

#include "nodes/geometry_node.h"

class ZRV2_cf_node;
class ZRV2_d_node;
class ZRV2_variable;
class ZRV2_variable_g_node;
class ZRV2_e_node;
class ZRV2_v_node;
class ZRV2_pncf_node;

// The current value of a variable node as a number: reading gives the variable object's value in
// the current solve phase (ZRV2_variable_g_node::current_value), assigning stores a value in it
// (ZRV2_variable_g_node::store_value) without handing it to a driver. Lives inside its node.
class ZRV2_variable_value_ref {
 public:
  explicit ZRV2_variable_value_ref(ZRV2_variable_g_node* node) : node_(node) {}
  ZRV2_variable_value_ref(const ZRV2_variable_value_ref&) = delete;
  ZRV2_variable_value_ref& operator=(const ZRV2_variable_value_ref& other) {
    return *this = static_cast<double>(other);
  }
  operator double() const;
  ZRV2_variable_value_ref& operator=(double v);
  ZRV2_variable_value_ref& operator+=(double d) { return *this = static_cast<double>(*this) + d; }
  ZRV2_variable_value_ref& operator-=(double d) { return *this = static_cast<double>(*this) - d; }
  ZRV2_variable_value_ref& operator*=(double f) { return *this = static_cast<double>(*this) * f; }

 private:
  ZRV2_variable_g_node* node_;
};

class ZRV2_variable_g_node : public ZRV2_g_node {
 public:
  // Over the application's variable (null for a kit-made variable), linked at the head of `list`.
  // With a driving value node, that node's variable link is made here (the driving link) and the
  // start value is the node's measured value; otherwise the start value is the application's.
  ZRV2_variable_g_node(void* variable, ZRV2_node_list* list, ZRV2_v_node* driving, ZRV2_model_statistics* statistics,
                       ZRV2_manager_globals* context);

  // ---- node slots ----
  // Clears the companion loop's link, drops the help points' variable of a PARAMETER_VALUE driver,
  // erases the spline of the value condition, then erases every link of cf_links (the equations drop
  // their terms, a driving node its link), frees the list and erases as a geometry node.
  void erase() override;
  ZRV2_g_node* is_variable() const override { return const_cast<ZRV2_variable_g_node*>(this); }
  ZRV2_g_node* as_variable() override { return this; }
  // A variable may always join a last-chance group, whatever its geometry kind.
  bool is_collectable() override { return true; }
  // ---- graph searches (graph/search_steps.cpp) ----
  // Search step: the mark test; then each curve-function link the visitor follows (a constraint's
  // representative visited directly, any other value node as a new root); then each end link the
  // visitor follows, the far node offered over the partner link. No after_visit.
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  // ---- end graph searches ----

  // ---- geometry-node slots ----
  // 1 when the driver measures an angle or the value condition is a derivative direction; else 0.
  int dof_class() override;
  // One open freedom, no rigid freedom.
  int freedom_split(int* open_freedoms) override;
  // Against another variable: -1 when this value is the larger, else 1; against any other node 1.
  int compare_kind_order(ZRV2_g_node* other) override;
  // 0 NOT_RESOLVABLE, 18 special single-constraint solver, 0 with end links or several terms, else 4.
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  // -1, 0, 1 or 2 (method 4): see the closed-form rules of a variable.
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  // 0.0 when the one equation's derivative cannot be formed or is below the angular resolution.
  double method_weight() override;
  // Status RESOLVED, resolved list, order number; prunes the driver or uses the equation.
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  // The value of a resolved variable from its one link (change tracking through `record`).
  int evaluate_constraints(evaluate_record& record) override;
  int evaluate_constraints() override;
  // Level propagation through the equations' other terms and the driver's ends.
  int set_evaluation_level(int level, int budget) override;
  // Perturbation test of the two solve readings: WELL_DEF or UNDER_DEF.
  void update_after_solve(int final_flag) override;
  // Driving link active, length flag, start value reloaded, base reset.
  void reset_for_evaluation(int argument) override;
  // Value := the driver's measured value under the sign rule.
  void update_linked_value() override;
  void set_resolved_directly() override;
  // derive_length_flag.
  void link_variable_constraint(ZRV2_v_node* constraint) override;
  // Status NOT_CHANGED; the driver lowered to NOT_CHANGED.
  void mark_changed(int flag) override;
  // The driving dimension takes its equality notices back (notify_constraints_164), then a RESOLVED
  // variable becomes UNDER_DEF.
  void mark_under_defined() override;
  // A variable that only its dimension drives hands the equality notices to that dimension's
  // representative: 163 deactivates its end links and tells its equality group, 164 has the
  // dimension reactivate its ends as its kind does and tells the group. Any other variable keeps the
  // geometry behaviour.
  void notify_equal_groups_1() override;
  void notify_equal_groups_2() override;
  // The current value moves by the counter's jiggle step; 1.
  int jiggle(class ZRV2_cyclic_counter& counter, double factor) override;
  // apply_scaled_increment of increments[0] with a unit scale record.
  void apply_increment(const double* increments, int count) override;
  // Reports the erasure through erased_node with kind ZRV_V_NODE.
  void notify_erased() override;
  // The current phase offset is within the tolerance (the size tolerance for a variable whose driver
  // does not measure an angle, the relative tolerance for an undriven or angle-driven one).
  int is_unmoved() override;
  // Application variables: a moved value goes out through variable_new_value; then the current value
  // is committed as the stored value (the offsets stay, for an undo).
  void propagate_transform() override;
  // Application variables: a changed public status goes out through v_status.
  void report_status_change(int use_first_copy) override;
  // Undo slots of the variable object: the current offset negated (1, outside composite phases: the
  // value before the last full evaluation once committed) or the composite phase's offsets exchanged
  // (2: the value before the last evaluation); each is its own inverse. 1; 0 without a variable.
  int get_geometry_value_1() override;
  int get_geometry_value_2() override;
  // The phase offsets cleared, then the value handed on again (set_value with driver flag 1).
  void reset_geometry_transforms() override;
  // The current offset reset (ZRV2_variable::reset_current_offset with `keep`), then the value handed
  // on again.
  void reset_current_transform(int keep) override;
  // The drag move totals cleared.
  void discard_geometry_cache() override;
  // The variable's value is the same in solve phases 1 and 2 (within the linear resolution).
  bool keeps_size() override;
  // Application variables: the stored value becomes the current value.
  void update_variable_value() override;
  // The box grows by the value (zrv2_extend_box_by_geometry on the variable).
  void extend_box(ZRV2_box_2d& box) override;
  // Commit hook: with `only_profile`, only a variable with a profile handle; a variable object bakes
  // its value (offsets folded into the stored value). Always true.
  bool update_pattern_geometry(bool only_profile, bool sources) override;

  // ---- own virtual operations ----
  // Stores the value (store_value); with a driving link the driver receives it under the sign rule.
  virtual void set_value(double new_value, int accumulate = 0, int driver_flag = 0);
  // The start value: the driver's measured value (sign rule) or the application's start value.
  virtual void load_start_value();
  // value += increment / (the solve state's angle scale for an angle driver, `rotation_scale` for a
  // derivative-direction condition) / `value_scale`.
  virtual void apply_scaled_increment(double increment, double rotation_scale, double value_scale);

  // The variable object (the node's geometry); null only when the geometry is not one.
  ZRV2_variable* variable_object() const;
  // The variable's value in the current solve phase (stored value plus the phase's offset); 0
  // without a variable object.
  double current_value() const;
  // Outside a solve (phase 0) the value becomes the stored value; in a solve phase it is kept as
  // that phase's offset (in phase 4 with `accumulate` the move also adds to the move total).
  void store_value(double v, int accumulate = 0);
  // The start value of an evaluation: the variable loads it as its stored value (and gets its
  // position cache when the context keeps a cache list).
  void load_stored_value(double v);

  // ---- construction helpers ----
  // An interpolation d_node drives the variable from now on (the variable is no longer owned outside).
  void link_driving_node(ZRV2_v_node* node);
  // A new link of the value node in cf_links; the value node's variable link.
  ZRV2_cf_node* make_cf_node(ZRV2_v_node* value_node);
  // A new term (coefficient x this variable) of the equation, pushed on its term stack; null for a
  // null equation, a non-finite coefficient or an equation that refuses the variable.
  ZRV2_cf_node* add_equation_term(ZRV2_e_node* equation, double coefficient);
  // A help-parameter term (cfp node) of the equation standing for `pncf`; null for null arguments.
  ZRV2_cf_node* add_parameter_term(ZRV2_e_node* equation, ZRV2_pncf_node* pncf);

  // ---- enquiries and upkeep ----
  // The first link of cf_links whose value node is `node`; null when none.
  ZRV2_ap_node* find_link_of(const ZRV2_v_node* node) const;
  // True when a d_node (or a directed r_node) that does not measure an angle and is no CURVE_LENGTH,
  // ARC_LENGTH or PARAMETER_VALUE drives the variable.
  int is_driven_by_dimension() const;
  // The current value, negated under the sign rule.
  double signed_value() const;
  // The driving node is erased: an interpolation driver leaves a plain variable, any other erases it.
  void release_driving_node();
  // Erases the driving link and clears it.
  void drop_driving_link();
  // The value-node change path: status reset and reported, code passed to every equation.
  void invalidate(int code);
  // The driver's ends (or its geometry) take the node's (state, value) record.
  void pass_value_state();
  // The variable measures an angle from now on when dof_class is 1.
  void mark_angular();
  // True when one of the links belongs to an inequality equation.
  int has_inequality_link() const;
  // Flag bit 0 on every equation reachable through the terms (the bound mark).
  void mark_bound_equations();
  // Exactly two links, one an inequality, the other qualifying (see the numerical rows).
  int is_pass_through() const;
  // The value the link's owner requires, unwrapped near the current value for an angle driver.
  int value_from_link(ZRV2_ap_node* link, double* out);
  // Length flag of an undriven variable from its linear equations.
  void derive_length_flag();
  // The owner of the driving link, or null.
  ZRV2_v_node* driving_node() const;

  // ---- Relation enquiries (nodes/relation_enquiries.cpp) ----
  int list_attached_nodes(int capacity, ZRV2_v_node** nodes, void** handles) override;
  int list_attached_nodes_2(int capacity, ZRV2_v_node** nodes, void** handles) override;
  int list_dependency_equations(int capacity, ZRV2_v_node** nodes, void** handles) override;
  // ---- end relation enquiries ----

  ZRV2_variable_value_ref value{this};            // the variable object's current value; the terms read it
  ZRV2_v_node* driving = nullptr;                 // the owner of driving_link; not owned
  ZRV2_cf_node* driving_link = nullptr;           // the driver's variable link, in cf_links; owned through it
  class ZRV2_ic_node* value_condition = nullptr;  // spline interpolation condition carried; not owned
  ZRV2_d_node* companion_node = nullptr;          // profile loop dimension carried; not owned
  std::int32_t length_valued = 0;                 // 1: linear tolerances apply
  std::int32_t start_sign = 0;                    // 1: a dimension-driven value is the negation
  std::int32_t angular = 0;                       // marked angular (arc-length angle variables)
  std::int32_t owned_outside = 1;                 // the application owns the variable

 protected:
  ZRV2_cf_node_list* ensure_cf_links();
  // The closed-form value step; with `track_changes` a change beyond the tolerance marks the node.
  int evaluate_value(int track_changes);
  // The value read in the given solve phase (1, 2, 4 or 5); the caller's phase is restored.
  double reading_in_record(int record) const;
};

class ZRV2_solve_state;
// The perturbation test: UNDER_DEF when the two readings differ by more than the tolerance (g for a
// length, e otherwise, with e = min(1000 eps, angular resolution), g = max(10 sigma, e); with
// `mode_word` 1, e the angular and g the linear resolution), else WELL_DEF.
int zrv2_variable_perturbation_status(double first, double second, int length_valued, int mode_word,
                                      const ZRV2_manager_globals* context, const ZRV2_solve_state* state);

// The current value of a variable node; 0 for null or a node of another kind.
double zrv2_variable_value(ZRV2_g_node* node);

// The value node's erase notice to its variable: the node's variable link is erased from the
// variable's list and the variable, when the node drove it, is driven no longer. Nothing without a
// variable link.
void zrv2_detach_variable_link(ZRV2_v_node* node);

// ---- list passes: driving constraint ----
// The constraint that drives the variable node (its driving value node when that is a d_node); null
// for null, a node of another kind, or a variable driven by no constraint.
ZRV2_d_node* zrv2_variable_driving_d_node(ZRV2_g_node* node);
// ---- end list passes ----
