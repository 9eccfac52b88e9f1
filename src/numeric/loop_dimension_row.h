#pragma once
// ZRV2_hxb_loop_dimension_row: the equation of a length or area dimension on a profile loop. The
// loop's hub measures the value (its own edge sum, or the profile provider's answer); the residual
// is that value minus the target, an area divided by the subdiagram's size. The value is a sum over
// geometries of many kinds, so the Jacobian is assembled node by node: straight-line vertices in
// closed form, set members through their set, everything else by finite differences of the loop
// value. Every perturbation is undone before the evaluation ends.
//
// The row has no constraint of its own (its d_node is null); it lives in one row list of its
// subdiagram, which owns it. It owns its column groups; the hub is not owned.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "manager/stack.h"
#include "numeric/dimension_row.h"

class ZRV2_flag;
class ZRV2_geometry;
class ZRV2_hxb_loop_edge;
class ZRV2_hxb_loop_hub_g_node;
struct ZRV2_derivative_context;

// The loop's nodes grouped by the matrix columns they share: nodes of one group have the same
// positive identity class, the same number of freedoms and the same column for every freedom, so
// one finite difference moves them together. Built once at the row's construction from the
// subdiagram's records of that time; it does not follow later changes.
class ZRV2_shared_column_groups {
 public:
  ZRV2_shared_column_groups(ZRV2_matrix_row* owner, ZRV2_hxb_loop_hub_g_node* hub);
  // Sets (or clears) the flag's mark on every member of the node's group, on the node alone without one.
  void mark(ZRV2_g_node* node, ZRV2_flag& flag, bool set) const;
  // Member i of the node's group; without a group the node itself for i = 0 and null otherwise.
  ZRV2_g_node* member(ZRV2_g_node* node, int i) const;
  // The group's size, 1 without a group.
  int size(ZRV2_g_node* node) const;

  ZRV2_matrix_row* row = nullptr;  // the owning row; not owned
  std::vector<std::vector<ZRV2_g_node*>> groups;
  // Node -> index in `groups`; a node keeps the first group it was entered with. Lookups only:
  // nothing iterates it, so its order never shows.
  std::unordered_map<const ZRV2_g_node*, std::size_t> group_of;

 private:
  const std::vector<ZRV2_g_node*>* find(const ZRV2_g_node* node) const;
};

// The closed-form derivatives of a loop value by the position of a vertex P whose sides are straight:
// with `two_lines` both sides (to neighbours a and b) count, else only the side to `a`. A length
// takes the unit vectors from the neighbours (a side shorter than `tolerance` counts 1 in x and y);
// an area of two sides takes half the turned chord b - a over the size (negated for orientation 0);
// an area of one side has none.
ZRV2_vector_2d zrv2_loop_vertex_derivatives(const ZRV2_vector_2d& p, const ZRV2_vector_2d& a, const ZRV2_vector_2d& b,
                                            bool two_lines, bool area, int orientation, double size, double tolerance);

class ZRV2_hxb_loop_dimension_row : public ZRV2_dimension_row {
 public:
  // One equation numbered from `first_equation`; the steps come from the hub's kit context and the
  // subdiagram's size. The hub's edge sets are built when they are not yet.
  ZRV2_hxb_loop_dimension_row(int first_equation, ZRV2_hxb_loop_hub_g_node* hub, ZRV2_node_list* list,
                              std::uint32_t* mark_pool);
  ~ZRV2_hxb_loop_dimension_row() override;

  // ---- overridden operations ----
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) override {}
  // Reports nothing; the caller's count stays.
  void collect_variables(int*, int*) override {}
  // V - T, divided by the size for an area.
  void add_residuals(zrv2_vector& residuals) override;
  double row_scale(int, int, int) override { return 1.0; }
  void apply_parameter_step(zrv2_vector&) override {}
  void limit_parameter_step(zrv2_vector&) override {}
  void refresh_alignment() override {}
  // A length against the linear tolerance, an area against the linear tolerance times the size; a
  // loop that is neither is never satisfied.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  void finish_solve() override {}
  void mark_parameters_changed() override {}
  void mark_nodes_solved() override {}
  void report_value(ZRV2_g_node*) override {}
  void clear_marks(ZRV2_flag&) override {}
  int row_type() override { return kRowHxbLoopDimension; }
  ZRV2_row_help_parameter* help_parameter(int) override { return nullptr; }
  ZRV2_row_help_parameter* help_parameter_for(ZRV2_v_node*, ZRV2_ap_node*) override { return nullptr; }
  int help_parameter_count() override { return 0; }
  int equal_state() override { return 1; }
  int is_required(int) override { return 1; }
  int involves_geometry(ZRV2_g_node*) override { return 0; }
  int is_removable(int) override { return 0; }
  void deactivate_equation(int, int, int) override {}
  int is_driving() override { return 0; }
  void dependence_info(int) override {}

  // The loop value V: the provider's when the hub takes it from there, else the hub's edge sum.
  double loop_value();
  // 1 for an area (the residual and every entry are divided by the size).
  bool is_area() const;

  ZRV2_hxb_loop_hub_g_node* loop_hub = nullptr;  // not owned
  double linear_step = 0.0;   // finite-difference step of positional freedoms: size x 10 x angular resolution
  double angular_step = 0.0;  // step of rotational freedoms: 10 x angular resolution
  std::unique_ptr<ZRV2_shared_column_groups> column_groups;

 private:
  // How a node is differentiated (the classification of the loop's nodes).
  enum class vertex_form { none, finite, two_lines, one_line };
  vertex_form classify(ZRV2_g_node* node, ZRV2_g_node* counterpart);
  // The closed-form entries of a vertex between neighbours a and b (`neighbour` for one line).
  void vertex_entries(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n, ZRV2_g_node* vertex,
                      vertex_form form, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* neighbour);
  // Finite differences over the node's free freedoms (every member of its column group moved
  // together); `reread` (may be null) is re-read from the application after every move.
  void node_differences(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n, ZRV2_g_node* node,
                        ZRV2_g_node* reread, double x);
  // The offset root of an offset curve first, then the node itself.
  void differentiate_by_differences(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n, ZRV2_g_node* node,
                                    ZRV2_g_node* reread, double x, ZRV2_flag& sets_seen);
  // Finite differences over a set's free freedoms; the set and its members are put back from the
  // transform records captured before.
  void set_differences(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n, ZRV2_g_node* set, double x);
  // One vertex (start when `start`) of an edge record, per the walk's rules.
  void differentiate_vertex(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n, int index, bool start,
                            double x, ZRV2_flag& visited, ZRV2_flag& sets_seen);
  // The set carrying `node`, collected once; null when the node is not carried by a set.
  ZRV2_g_node* carrying_set(ZRV2_g_node* node) const;
  void collect_set(ZRV2_g_node* node, ZRV2_flag& sets_seen);
  // Brings the hub's derived state back after a finite difference disturbed it.
  void refresh_hub_if_stale();

  ZRV2_stack<ZRV2_g_node> collected_sets_;           // sets met by the current Jacobian walk
  std::vector<ZRV2_transform_2d> saved_transforms_;  // capture of a set and its members, reused
  std::vector<double> values_;                       // v_i of the current finite difference, reused
  std::vector<ZRV2_g_node*> joined_;                 // geometries joined to a counterpart, reused
  bool hub_state_current_ = true;                    // false after a finite difference until the next refresh
};
