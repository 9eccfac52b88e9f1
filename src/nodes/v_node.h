#pragma once
// ZRV2_v_node: base of every node that carries a value (dimension, radius and equation nodes). Adds
// to the structural node the dimension data holding the application's value and pointer, the end
// link into the geometry node it acts on, the optional link to a variable geometry node that carries
// the value, a serial number, the public dimension status (D_*) with two saved copies, the change
// code and a debug name. The wide virtual interface answers neutrally in the base (0, null, nothing
// done: the operation does not apply to the kind); each value-node kind overrides what concerns it.

#include <cstdint>
#include <memory>

#include "nodes/s_node.h"

class ZRV2_dimension_data;
class ZRV2_ap_node;
class ZRV2_d_node;
class ZRV2_r_node;
class ZRV2_e_node;
class ZRV2_directed_d_node;
class ZRV2_g_node;
class ZRV2_manager_globals;
class ZRV2_partition_collector;
class ZRV2_foa_data;
struct ZRV2_lc_collection_context;

class ZRV2_v_node : public ZRV2_s_node {
 public:
  // Linked at the front of `list`; status UNKNOWN, public statuses D_UNKNOWN, change code 2 and the
  // next serial number of the owning system's manager (0 outside any system).
  ZRV2_v_node(ZRV2_node_list* list, std::uint32_t* pool);
  ~ZRV2_v_node() override;

  // ---- ZRV2_node / ZRV2_s_node slots ----
  // Deletes the dimension data, then unlinks and deletes the node.
  void erase() override;
  int get_id() const override { return serial_number; }
  int set_id(int id) override;
  // The owner of the list the node is in.
  ZRV2_idimension_system* dimension_system() override;
  // Copies the public status into both saved public copies, then saves the internal status.
  bool save_status() override;
  bool is_v_node() const override { return true; }

  // ---- value-node operations, in slot order ----
  virtual ZRV2_dimension_data* dimension_data() { return dimension_data_; }
  // set_status(status, 0) only when `status` is smaller than the current status.
  virtual void lower_status(int new_status);
  // The more significant of public_status and `value` (the lower precedence rank; on equal rank
  // `value`).
  virtual int combined_public_status(int value);
  // public_status := combined_public_status(value); returns it.
  virtual int merge_public_status(int value);
  virtual void set_public_status(int value) { public_status = value; }
  virtual void set_application_pointer(void* pointer);
  // Reports public_status against the first (use_first set) or second saved public copy when they
  // differ; nothing when equal.
  virtual void report_status_change(int status_version, ZRV2_manager_globals* context, int use_first);
  // ---- Satisfaction checks (isatisfy) ----
  // Passes a ZRV_SS_* status to the application's satisfied-status callback of the node's kind; the
  // base does nothing.
  virtual void report_satisfied_status(int) {}
  // ---- end satisfaction checks ----
  virtual void refresh_dimension_data();
  // Start of an evaluation: saves and resets the statuses, resets the dimension data, clears flag
  // bits 0 and 1 and the value source.
  virtual void reset_for_evaluation(int argument);
  // Reports the erasure to the application (or the profile provider).
  virtual void notify_erased() = 0;
  virtual void reattach_ends() {}
  virtual void mark_pruned() {}
  // 1 and the link cleared when `link` is the variable link; else 0.
  virtual int release_variable_link(ZRV2_ap_node* link);
  virtual int release_with_status(int) { return 1; }
  virtual void record_output_kind() {}
  virtual void release_variable() {}
  virtual void reactivate_ends() {}
  virtual void requeue_variable() {}
  virtual int equation_count() { return 0; }
  // The node as a constraint node (null for other value nodes), by the cheap cast.
  template <class D = ZRV2_d_node>
  D* to_d_node() {
    return as_d_node<D>();
  }
  virtual ZRV2_r_node* to_r_node() { return nullptr; }
  virtual ZRV2_e_node* to_e_node() { return nullptr; }
  virtual ZRV2_v_node* master_node() { return this; }
  virtual int is_inactive_kind() { return 0; }
  virtual int is_variable_parameter() { return 0; }
  virtual int is_equal_derivative() { return 0; }
  virtual int is_loop_spoke() { return 0; }
  // ---- graph searches ----
  // The value measures an angle (ANGLE constraints and angle-driven values); 0 in the base.
  virtual int is_angular_value();
  // ---- end graph searches ----
  virtual ZRV2_directed_d_node* as_directed_d_node() { return nullptr; }
  virtual ZRV2_v_node* equal_derivative_partner() { return nullptr; }
  virtual int is_renormalise() { return 0; }
  // Writes 0 and returns 0.
  virtual int residual(double* out);
  virtual double residual_value() { return 0.0; }
  virtual void requeue_ends() {}
  virtual int has_variable_link() { return variable_link != nullptr ? 1 : 0; }
  virtual int measure_value(double*) { return 0; }
  virtual int constraint_error(double*) { return 0; }
  // Writes measure_value to `out`, negated for a value carried by a dimension-driven variable with
  // start sign 1; returns the measuring result.
  virtual int current_value(ZRV2_manager_globals* context, double* out);
  virtual double required_value() { return 0.0; }
  // 2 unless the variable link is inactive; then the variable's change state for the current phase
  // when it is non-zero and below 2, else 2.
  virtual int variable_state();
  virtual int equation_unsolved() { return 0; }
  virtual int equation_consistent() { return 0; }
  virtual void set_status_and_release() {}
  virtual void release_unmoved_ends() {}
  virtual void requeue_variable_if_free() {}
  virtual void requeue_moved_end() {}
  virtual ZRV2_node* value_source() { return source_node; }
  virtual int is_satisfiable() { return 0; }
  virtual int check_satisfied(ZRV2_manager_globals*, int) { return 0; }
  virtual int is_satisfied_or_exempt() { return 0; }
  virtual int is_scaling() { return 0; }
  virtual void invalidate_status(int) {}
  virtual int is_same_on_geometry(ZRV2_dimension_data*, ZRV2_g_node*) { return 0; }
  virtual int is_same_between(ZRV2_dimension_data*, ZRV2_g_node*, ZRV2_g_node*) { return 0; }
  virtual void set_data_option(int tag);
  // ---- full evaluation (fulleval) ----
  // The option set_data_option last gave the dimension data (its help-point tag); 1 without data.
  virtual int data_option();
  // ---- end full evaluation ----
  virtual void reset_help_point_offsets();
  virtual void set_value(double value);
  // Adds the node's geometry nodes to a partition collector.
  virtual void collect_partition_nodes(ZRV2_partition_collector* collector) = 0;
  // May the value node join a last-chance group: 1 for every value node class.
  virtual int can_join_rigid_collection(ZRV2_lc_collection_context& /*context*/) { return 1; }
  // Lets the value node join a last-chance group (values or renormalise stack); 0 when it may not.
  virtual int collect_rigid_member(ZRV2_lc_collection_context& context);
  virtual int is_hxb_loop() { return 0; }
  // Makes the constraint's freedom-analysis record for the geometry-side record `data` (`own`: the
  // analysed geometry node, null for variable and group records); the record's help-freedom count.
  virtual int create_foa_data(ZRV2_foa_data* data, ZRV2_g_node* own);

  // ---- non-virtual status operations ----
  // Public dimension status derived from the internal status.
  int derive_public_status() const;
  // saved_status := status, saved_public_status := public_status; the dimension data saves its own.
  void save_to_first_copy();
  // Exchanges status and public status with the first (which 1) or second (which 2) saved copies;
  // doing it twice restores the node.
  void swap_with_saved(int which);
  // change_code := 2, except that with `keep` set a change code of 0 stays 0.
  void reset_change_code(int keep);
  // OVER_DEF and NOT_CONSISTENT_* / NOT_CHANGED become RESOLVED; public_status becomes D_UNKNOWN.
  void clear_inconsistency();
  // public_status is D_SOLVED, D_BETWEEN_FIXED or D_BETWEEN_SET_MEMBERS.
  bool is_solved_like() const;
  // public_status and both saved public copies are 0.
  bool is_all_unknown() const;

  // ---- enquiries and accessors ----
  // The variable geometry node carrying the value: the owner of variable_link's list in its variable
  // view (ZRV2_g_node::as_variable); null without a link or when the owner is no variable.
  ZRV2_g_node* variable_g_node() const;
  bool is_e_node() { return to_e_node() != nullptr; }
  bool is_r_node() { return to_r_node() != nullptr; }
  // serial_number := the next serial of the manager (0 outside any system).
  void renumber();
  // Stores a copy of the text (null: no name); the previous copy is freed.
  void set_debug_name(const char* text);
  const char* get_debug_name() const { return debug_name.get(); }
  void set_hold_flag() { flags |= kHoldFlag; }
  void set_not_counted_flag() { flags |= kNotCountedFlag; }
  static constexpr std::uint32_t kHoldFlag = 0x1u;        // flags bit 0: the node is held
  static constexpr std::uint32_t kNotCountedFlag = 0x2u;  // flags bit 1: implied, not counted as an equation
  void clear_flags(std::uint32_t mask) { flags &= ~mask; }

  ZRV2_dimension_data* dimension_data_ = nullptr;  // owned; the application's value, pointer and help points
  ZRV2_ap_node* end_link = nullptr;                // the node's end link in a geometry node's list
  ZRV2_ap_node* variable_link = nullptr;           // link to the variable geometry node carrying the value
  ZRV2_node* source_node = nullptr;                // supplies the value during a solve; reset each evaluation
  std::int32_t change_code = 2;                    // 2 unchanged; 0 or 1 the change kind reported
  std::int32_t serial_number = 0;
  std::unique_ptr<char[]> debug_name;  // shown by the debug dump; null when unnamed
  std::uint32_t flags = 0;             // per-kind bits; bits 0 and 1 cleared each evaluation
  void* foa_data = nullptr;            // freedom-analysis record
  std::int32_t public_status;          // D_* status
  std::int32_t saved_public_status = 0;
  std::int32_t saved_public_status_2 = 0;

  // ---- node kinds (offset) ----
  // ---- end node kinds (offset) ----

  // ---- node kinds (conic) ----
  // ---- end node kinds (conic) ----

  // ---- node kinds (groups) ----
  // ---- end node kinds (groups) ----

  // ---- node kinds (star) ----
  // ---- end node kinds (star) ----

  // ---- node kinds (queries) ----
  // ---- end node kinds (queries) ----

  // ---- node kinds (equality) ----
  // ---- end node kinds (equality) ----

  // ---- node kinds (eqparam) ----
  // ---- end node kinds (eqparam) ----

  // ---- node kinds (terms) ----
  // Whether the equation accepts `g_node` as a new term; 0 for every value node but equations.
  virtual int equation_consistent(ZRV2_g_node* /*g_node*/) { return 0; }
  // ---- end node kinds (terms) ----

 private:
  // The manager's next value-node serial number, or 0 without a system.
  int next_serial_number();
};
