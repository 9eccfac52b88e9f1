#pragma once
// ZRV2_dimension_row: the row of one constraint (a ZRV2_d_node) between two geometries, and the base
// of most other row classes. Its equations measure the constraint between the current end
// geometries (the dimension residual kernels) and subtract the target; angular residuals are
// brought into [-pi, pi] and expressed as lengths. Besides the row operations it offers what the
// subclasses reuse: the context that solves a geometry (its own or its set's), the scatter of first
// derivatives into the Jacobian and of 7 x 7 second-derivative blocks into the Hessian, and the
// columns of a geometry. The row lives in one row list of its subdiagram, which owns it; the
// constraint is not owned.

#include <cstdint>

#include "numeric/matrix_row.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_node_list;

// Size of the second-derivative blocks of one geometry pair (freedom entries by index).
inline constexpr int kSecondDerivativeBlock = 7;
using zrv2_hessian_block = double[kSecondDerivativeBlock][kSecondDerivativeBlock];

class ZRV2_dimension_row : public ZRV2_matrix_row {
 public:
  // With a constraint: on the constraint's record (attached to it), its ends registered for dependent
  // updates. Without one: `count` equations numbered from `first_equation`.
  ZRV2_dimension_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list, int count,
                     std::uint32_t* mark_pool);
  ~ZRV2_dimension_row() override = default;

  // ---- overridden operations ----
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  // The unfixed columns of end A's record, then of end B's, in freedom order.
  void collect_variables(int* count, int* columns) override;
  void add_residuals(zrv2_vector& residuals) override;
  // The distance between the two end geometries' reference points.
  double row_scale(int caller_position, int equation_position, int count) override;
  void refresh_alignment() override;
  // Angular constraints (ANGLE, PARALLEL, PERPENDICULAR) against the angular tolerance, the others
  // against the linear one; a residual equal to the tolerance passes.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  // An equal-distance member's group writes its common value into its members.
  void finish_solve() override;
  // OVER_DEF on the nodes solving both ends, on the constraint and on its group node (when held).
  void mark_nodes_solved() override;
  int row_type() override { return kRowDimension; }
  // The constraint's measured value goes to the variable node.
  void report_value(ZRV2_g_node* variable) override;
  int equal_state() override;
  int is_required(int mode) override;
  int involves_geometry(ZRV2_g_node* node) override;
  int is_removable(int mode) override;
  void deactivate_equation(int position, int deactivate, int code) override;
  int is_driving() override;
  ZRV2_d_node* d_node() override { return d_node_; }

  // ---- operations shared with the subclasses ----
  // 1 when the record carrying `node` is that of a SCALABLE_SET, UNI_SCALABLE_SET or SET.
  int is_set_carried(ZRV2_g_node* node) const;
  // The context whose derivatives solve `node`: `context` itself, or for a set-carried node the set's
  // context with the member's derivatives chained into it. `out` keeps its value when a set-carried
  // node has no containing set.
  void context_for_solving(ZRV2_g_node* node, ZRV2_derivative_context* context, ZRV2_derivative_context*& out) const;
  // Adds the context's derivatives at equation n and the columns of node's record (see the source).
  void scatter_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n, ZRV2_g_node* node,
                        const ZRV2_derivative_context* context) const;
  // Assigns block M (freedoms of a by freedoms of b) into the Hessian at the records' columns, and its
  // mirror when the two contexts differ; lowers the step limits of columns with large entries.
  void scatter_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, ZRV2_g_node* a, ZRV2_g_node* b,
                                  const ZRV2_derivative_context* ca, const ZRV2_derivative_context* cb,
                                  const zrv2_hessian_block& block) const;
  // Replaces the cross block by its transformation into set freedoms when either solving context is
  // a set's (SCALABLE_SET, UNI_SCALABLE_SET or SET); otherwise nothing.
  void add_set_cross_terms(const ZRV2_derivative_context& ca, const ZRV2_derivative_context& cb,
                           const ZRV2_derivative_context& sa, const ZRV2_derivative_context& sb,
                           zrv2_hessian_block& block) const;
  // Appends the columns of the unfixed freedoms of node's record (nothing without a record).
  void variable_columns(ZRV2_g_node* node, int* count, int* columns) const;
  // J(n, column of the value variable's freedom 0) := +1 or -1 (see the source).
  void add_value_variable_entry(ZRV2_g_node* variable, zrv2_jacobian_sink jacobian, int n) const;
  // J(n, column of the equality group's freedom 0) := +1 or -1 (see the source).
  void add_equal_group_entry(ZRV2_d_node* constraint, zrv2_jacobian_sink jacobian, int n) const;
  // Whether this row is the first row of its subdiagram's objective list.
  bool is_objective_row() const;
  // Whether the constraint's two lines have one free rotation column (1 for any other constraint);
  // 0 for two lines whose rotations are separate columns or fixed.
  int lines_share_rotation() const;

  ZRV2_d_node* d_node_ = nullptr;  // the constraint; not owned

 private:
  // The measured value minus the target of equation position p (unscaled for lengths, angle-scaled
  // for angles).
  double residual_of(int p);
  // Writes the first derivatives of equation position p into both contexts.
  void first_derivatives(int p, ZRV2_derivative_context& ca, ZRV2_derivative_context& cb);
};

// The angle reduced by fmod with 2 pi and raised by 2 pi when negative: in [0, 2 pi).
double zrv2_wrap_angle_positive(double angle);
// A DISTANCE member of an equality group (with or without a group node).
bool zrv2_is_distance_group_member(ZRV2_d_node* d);
// An ANGLE with an equality group node.
bool zrv2_is_equal_angle_member(ZRV2_d_node* d);
// After a solve: a DISTANCE member of an equality group has the group write its common value into
// the dimension data of its valued members; nothing for other constraints.
void zrv2_publish_group_value(ZRV2_d_node* d);
// Over-definition marks of a row's constraint: OVER_DEF on the nodes solving its two ends, on the
// constraint and, when its equality group's node has a record in the row's subdiagram, on that node.
void zrv2_mark_constraint_over_defined(const ZRV2_matrix_row* row, ZRV2_d_node* d);
