#pragma once
// ZRV2_r_node: a value node that constrains one size of one geometry (radius, major or minor radius,
// pattern value, one of the two values of a two-dimensional pattern, a set's scale factor). Hangs on
// its geometry node through a ZRV2_hr_node in the node's radius-node list; owns its dimension data.

#include <cstdint>

#include "nodes/v_node.h"

#include "nodes/geometry_node.h"

class ZRV2_dimension;
class ZRV2_geometry;
class ZRV2_g_node;
class ZRV2_manager;
class ZRV2_manager_globals;
class ZRV2_hren_node_list;
class ZRV2_radius_freedom;
class ZRV2_model_statistics;

// Size of `geometry` for RADIUS, MAJOR_RADIUS, MINOR_RADIUS or SET_SCALE_FACTOR written to `out`;
// false (nothing written) for other kinds or without geometry.
bool zrv2_measure_size(int kind, double* out, ZRV2_geometry* geometry);

class ZRV2_r_node : public ZRV2_v_node {
 public:
  static constexpr std::uint32_t kFlaggedBySystem = 0x1u;    // set by the pass that flags every node
  static constexpr std::uint32_t kSatisfiedInactive = 0x2u;  // satisfied while the link is inactive
  static constexpr std::uint32_t kInactiveKind = 0x4u;
  static constexpr std::uint32_t kAlwaysSatisfied = 0x8u;

  // Value holder (owned from here on) or null, the geometry node (not null), the list the node
  // joins, the kind and the owner's pointer or null.
  ZRV2_r_node(ZRV2_dimension* holder, ZRV2_g_node* geometry, ZRV2_node_list* list, int kind, void* application_pointer);
  ~ZRV2_r_node() override;

  // ---- ZRV2_node / ZRV2_s_node / ZRV2_v_node slots ----
  void set_status(int new_status, int) override { status = new_status; }
  // Drops the node from its geometry's record, erases the end link, reports the erasure, releases the
  // value holder, then deletes data and node.
  void erase() override;
  // The compare of the two nodes' geometry nodes.
  int compare(ZRV2_node* other) override;
  // Search step: offers its geometry node with the incoming via.
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  void refresh_dimension_data() override;
  // Keeps only bit 1 of r_flags, activates the end link, then the value-node reset.
  void reset_for_evaluation(int argument) override;
  void notify_erased() override;
  void reattach_ends() override;
  void mark_pruned() override;
  // Deactivates the end link and sets RESOLVED whatever the status given; 1.
  int release_with_status(int) override;
  void requeue_variable() override;
  int equation_count() override { return 1; }
  ZRV2_r_node* to_r_node() override { return this; }
  int is_inactive_kind() override { return (r_flags & kInactiveKind) != 0 ? 1 : 0; }
  // measured size - value_and_kind's value; 0 (out 0) when the size cannot be measured.
  int residual(double* out) override;
  double residual_value() override;
  void requeue_ends() override;
  int measure_value(double* out) override;
  int constraint_error(double* out) override { return measure_value(out); }
  // The data's value (|v| except for the signed pattern values).
  double required_value() override;
  void set_status_and_release() override {}
  void requeue_variable_if_free() override;
  int is_satisfiable() override;
  // Strict: linear resolution > |required - measured|. Report mode 2 warns when not satisfied.
  int check_satisfied(ZRV2_manager_globals* mode_context, int report_mode) override;
  int is_satisfied_or_exempt() override { return variable_link != nullptr ? 1 : 0; }
  void invalidate_status(int change_kind) override;
  int is_same_on_geometry(ZRV2_dimension_data* other, ZRV2_g_node* g) override;
  void collect_partition_nodes(ZRV2_partition_collector* collector) override;

  // ---- radius-node operations ----
  // The erase that a geometry being erased asks for; a plain erase here.
  virtual void erase_for_geometry() { erase(); }
  virtual void resolve_and_release();
  virtual void resolve_and_release_variable();
  // The data's kind and value; outputs may be null.
  virtual void value_and_kind(int* out_kind, double* out_value);
  virtual int is_reference_link() { return 0; }
  virtual void requeue_geometry();
  virtual int has_no_variable_link(int) { return variable_link == nullptr ? 1 : 0; }
  virtual ZRV2_g_node* radius_freedom() { return nullptr; }
  virtual void decide_links() {}
  virtual void reset_decisions() {}
  // 0 with a variable link or without a value holder; else stores the value and re-reads it; 1.
  virtual int set_value_direct(double value);
  virtual int may_resolve(int) { return 1; }
  virtual ZRV2_v_node* directed_owner() { return nullptr; }
  virtual ZRV2_r_node* as_int_pattern_value() { return nullptr; }

  // Re-added radius: the old data is released and deleted, new data is made for `pointer` with the
  // same kind, reset, refreshed from the owner, and the node moves to the front of `list`.
  void replace_application_pointer(void* pointer, ZRV2_node_list* list);

  // ---- enquiries ----
  // Index of the size variable acted on: RADIUS, PATT2D_VALUE_1 2; MAJOR_RADIUS, PATT2D_VALUE_2 3;
  // MINOR_RADIUS 4; PATTERN_VALUE 2 on a CIRCULAR_PATTERN, else 0.
  int size_variable_index() const;
  ZRV2_manager_globals* kit_context() const;
  // The geometry node owning the end link (the home geometry when the link is in no list).
  ZRV2_g_node* end_geometry_node() const;
  bool on_main_list() const;
  // What the output reports for the node: 1 outside the main radius list; for D_BETWEEN_FIXED and
  // D_BETWEEN_SET_MEMBERS whether the geometry is fixed, frozen, in a set or a FIXED_RADIUS_CIRCLE;
  // for D_SOLVED the satisfaction check in mode 0 when `check` is set, else 1; otherwise 0.
  int reporting_state(int check);

  // ---- Satisfaction checks (isatisfy: nodes/satisfaction_tests.cpp, nodes/rigid_membership.cpp) ----
  using ZRV2_v_node::report_satisfied_status;
  // Passes a ZRV_SS_* status to the application's r_satisfied_status (profile data reports nothing).
  void report_satisfied_status(int status) override;
  // True when the size cannot change: not carried by a variable, and the geometry (a positioned kind)
  // is fixed, or it or one of its attached nodes is in an application-made rigid SET.
  bool is_held_rigid();
  // ---- end satisfaction checks ----

  std::int32_t kind = 0;                 // RADIUS, MAJOR_RADIUS, MINOR_RADIUS, PATTERN_VALUE, ...
  ZRV2_g_node* geometry_node = nullptr;  // the geometry the size belongs to; not owned
  std::uint32_t r_flags = 0;             // kFlaggedBySystem ... kAlwaysSatisfied

 private:
  // The size of g's geometry as measure_value reads it; false when not measurable.
  bool measured_size(double* out);
};

// The one-geometry part of a directed dimension: its value is the directed dimension node's, with
// the sign turned unless the owner's data marks the positive sense.
class ZRV2_directed_r_node : public ZRV2_r_node {
 public:
  ZRV2_directed_r_node(ZRV2_v_node* owner, ZRV2_dimension* holder, ZRV2_g_node* geometry, ZRV2_node_list* list,
                       int kind, void* application_pointer);
  // Hands the variable link to the owner's variable node, then erases as a radius node without
  // reporting the erasure.
  void erase() override;
  ZRV2_v_node* master_node() override { return directed_owner_; }
  double required_value() override;
  void set_value(double value) override;
  void value_and_kind(int* out_kind, double* out_value) override;
  ZRV2_v_node* directed_owner() override { return directed_owner_; }
  // The owner's dimension data value (0 without owner data).
  double owner_value();

 private:
  // -1 unless the owner's data marks the positive sense, then 1.
  double owner_sign();
  ZRV2_v_node* directed_owner_ = nullptr;  // the directed dimension node; not owned
};

// True when the node's list is not its system's main radius list.
bool zrv2_r_node_not_in_main_list(ZRV2_r_node* node);

// Gathers the geometries that share one free size (RADIUS, MAJOR_RADIUS or MINOR_RADIUS): a geometry
// node of kind NOT_GEOMETRY whose list holds the links of the renormalise nodes of those geometries.
// It owns that list (never the nodes); erasing it erases every renormalise node it holds.
class ZRV2_radius_freedom : public ZRV2_g_node {
 public:
  // Linked at the head of `list`; an empty renormalise list; merged 0.
  ZRV2_radius_freedom(ZRV2_g_node* sized, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                      ZRV2_manager_globals* context, int size_kind, int driven);

  // ---- geometry-node slots ----
  // Erases every renormalise node in the list, deletes the list, then erases as a geometry node.
  void erase() override;
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int is_radius_freedom() override { return 1; }
  // resolve_into the list the freedom is in.
  int resolve(ZRV2_node_list* = nullptr, ZRV2_node_list* = nullptr, ZRV2_node_list* = nullptr) override {
    return resolve_into(owner_list, nullptr);
  }
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int = 1, int = 1) override {
    return mark_resolved_into(node_out);
  }
  // Lowers the freedom's change state of the current phase to its reference geometry's; marks it
  // under-defined unless merged. 1.
  int evaluate_constraints() override;
  // ---- closed-form resolution (compute) ----
  // The compute pass's form: the freedom answers as in the plain form; no placement request applies.
  int evaluate_constraints(evaluate_record& record) override;
  // ---- end closed-form resolution (compute) ----
  // RESOLVED becomes UNDER_DEF, except in solve phases 2, 5 and 6.
  void mark_under_defined() override;

  // ---- freedom operations ----
  // 0 (refused) while not merged and a link is still active; else moves to the front of `list`,
  // becomes RESOLVED and updates its neighbours; 1.
  int resolve_into(ZRV2_node_list* list, void* data);
  // *out := the freedom (out may be null); 3 when merged or no link is active, else -1.
  int mark_resolved_into(ZRV2_g_node** out);
  // 0 without a radius-node list on the sized geometry; 1 when it is a fixed public geometry, the
  // driven flag is set, it has an open non-renormalise radius node of size_kind, or an active
  // EQUAL_RADIUS leads to a geometry based on it that has one; else 0.
  int is_driven();
  // Sets each listed node's decision (1: some active constraint leaves the circle centre, 2: all act
  // on it; a single counted node of an undriven freedom gets 2). Nothing for MAJOR/MINOR_RADIUS.
  void decide_links();
  // Every decision := 0, unless size_kind is MAJOR_RADIUS or MINOR_RADIUS.
  void reset_decisions();
  // Without `lookup` the node's freedom link is deactivated. Otherwise, unless merged, each linked
  // geometry is looked up: all found sets merged; at the first one missing the node's link is
  // deactivated.
  class geometry_lookup {
   public:
    virtual ~geometry_lookup() = default;
    virtual bool contains_g_node(ZRV2_g_node* g) const = 0;
  };
  void membership_pass(ZRV2_r_node* node, const geometry_lookup* lookup);
  // Re-queue asked by a renormalise node; see the radius-node re-queue rules.
  void requeue_from(ZRV2_r_node* node, ZRV2_node_list* queue);
  // The reference renormalise node: the head's when merged or still UNRESOLVED, else the tail's.
  ZRV2_r_node* reference_node() const;
  int link_count() const;
  int active_link_count() const;
  // Some linked geometry is fixed, frozen or in a set, or has an open radius node of size_kind with
  // the inactive-kind bit.
  bool has_held_geometry();
  // Applies `size` to every linked geometry through its radius, major- or minor-radius setter (with
  // `move` as the setters take it); with `copies_of`, only to the split copies of that geometry.
  void broadcast_size(double size, int move = 1, ZRV2_g_node* copies_of = nullptr);
  // The renormalise node of link i from the head; null past the end.
  ZRV2_r_node* linked_node(int i) const;

  ZRV2_hren_node_list* renormalise_list = nullptr;  // owned; owner this freedom
  ZRV2_g_node* sized_geometry = nullptr;            // the geometry whose size is free; not owned
  std::int32_t size_kind = 0;                       // RADIUS, MAJOR_RADIUS or MINOR_RADIUS
  std::int32_t driven_flag = 0;
  std::int32_t merged = 0;     // 1 once all linked geometries solve together
  std::int32_t mode_word = 1;  // the geometry-node mode word, 1 for a freedom

 private:
  bool erasing_ = false;
};

// Links a geometry to a radius freedom: a radius node without data holder or owner pointer, of the
// freedom's size kind, with a second link in the freedom's list. It carries no value of its own.
class ZRV2_renormalise_r_node : public ZRV2_r_node {
 public:
  ZRV2_renormalise_r_node(ZRV2_g_node* geometry, ZRV2_radius_freedom* freedom, ZRV2_node_list* list);

  // Erases the freedom link, then erases as a radius node.
  void erase() override;
  // The whole freedom when it has exactly two links or when this node's geometry is the sized one;
  // else this node only.
  void erase_for_geometry() override;
  void requeue_variable() override;
  void requeue_variable_if_free() override { requeue_variable(); }
  int equation_count() override;
  int is_renormalise() override { return 1; }
  int variable_state() override;
  void set_status_and_release() override;
  // The membership pass with `lookup`, then the status.
  void set_status_and_release(int new_status, const ZRV2_radius_freedom::geometry_lookup* lookup);
  void resolve_and_release() override;
  void resolve_and_release_variable() override;
  // kind and the current size of the reference geometry (0 when it cannot be measured).
  void value_and_kind(int* out_kind, double* out_value) override;
  int is_reference_link() override;
  void requeue_geometry() override;
  int has_no_variable_link(int flag) override;
  ZRV2_g_node* radius_freedom() override { return freedom(); }
  void decide_links() override;
  void reset_decisions() override;
  int set_value_direct(double) override { return 0; }
  int may_resolve(int flag) override;

  ZRV2_radius_freedom* freedom() const;

  ZRV2_ap_node* freedom_link = nullptr;  // the link in the freedom's list; owned through that list
  std::int32_t decision = 0;             // 0 undecided, 1 or 2 from the decision pass
};

// is_renormalise when the manager's renormalise switch is on, else 0.
int zrv2_gated_is_renormalise(ZRV2_v_node* node, ZRV2_manager* manager);
