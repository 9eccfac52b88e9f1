#pragma once
// ZRV2_r_node: a value node that constrains one size of one geometry (radius, major or minor radius,
// pattern value, one of the two values of a two-dimensional pattern, a set's scale factor). Hangs on
// its geometry node through a ZRV2_hr_node in the node's radius-node list; owns its dimension data.

#include <cstdint>

#include "nodes/v_node.h"

class ZRV2_dimension;
class ZRV2_geometry;
class ZRV2_g_node;
class ZRV2_manager_globals;

// Size of `geometry` for RADIUS, MAJOR_RADIUS, MINOR_RADIUS or SET_SCALE_FACTOR written to `out`;
// false (nothing written) for other kinds or without geometry.
bool zrv2_measure_size(int kind, double* out, ZRV2_geometry* geometry);

class ZRV2_r_node : public ZRV2_v_node {
 public:
  static constexpr std::uint32_t kFlaggedBySystem = 0x1u;      // set by the pass that flags every node
  static constexpr std::uint32_t kSatisfiedInactive = 0x2u;    // satisfied while the link is inactive
  static constexpr std::uint32_t kInactiveKind = 0x4u;
  static constexpr std::uint32_t kAlwaysSatisfied = 0x8u;

  // Value holder (owned from here on) or null, the geometry node (not null), the list the node
  // joins, the kind and the owner's pointer or null.
  ZRV2_r_node(ZRV2_dimension* holder, ZRV2_g_node* geometry, ZRV2_node_list* list, int kind,
              void* application_pointer);
  ~ZRV2_r_node() override;

  // ---- ZRV2_node / ZRV2_s_node / ZRV2_v_node slots ----
  void set_status(int new_status, int) override { status = new_status; }
  // Drops the node from its geometry's record, erases the end link, reports the erasure, releases the
  // value holder, then deletes data and node.
  void erase() override;
  // The compare of the two nodes' geometry nodes.
  int compare(ZRV2_node* other) override;
  int visit_connected(ZRV2_all_connected_data* search, ZRV2_ap_node* via, void* arg) override;
  // Passes a ZRV_SS_* code with the owner's pointer to r_satisfied_status; profile-owned data reports
  // nothing.
  void report_satisfied_status_code(int code);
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
  void set_status_and_release() override { }
  void requeue_variable_if_free() override;
  int is_satisfiable() override;
  // Strict: linear resolution > |required - measured|. Report mode 2 warns when not satisfied.
  int check_satisfied(ZRV2_manager_globals* mode_context, int report_mode) override;
  int is_satisfied_or_exempt() override { return variable_link != nullptr ? 1 : 0; }
  void invalidate_status(int change_kind) override;
  int is_same_on_geometry(ZRV2_dimension_data* other, ZRV2_g_node* g) override;
  void collect_partition_nodes(ZRV2_partition_collector* collector) override;

  // ---- radius-node operations ----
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

  // ---- enquiries ----
  // Index of the size variable acted on: RADIUS, PATT2D_VALUE_1 2; MAJOR_RADIUS, PATT2D_VALUE_2 3;
  // MINOR_RADIUS 4; PATTERN_VALUE 2 on a CIRCULAR_PATTERN, else 0.
  int size_variable_index() const;
  ZRV2_manager_globals* kit_context() const;
  // The geometry node owning the end link (the home geometry when the link is in no list).
  ZRV2_g_node* end_geometry_node() const;
  bool on_main_list() const;

  std::int32_t kind = 0;                  // RADIUS, MAJOR_RADIUS, MINOR_RADIUS, PATTERN_VALUE, ...
  ZRV2_g_node* geometry_node = nullptr;   // the geometry the size belongs to; not owned
  std::uint32_t r_flags = 0;              // kFlaggedBySystem ... kAlwaysSatisfied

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
