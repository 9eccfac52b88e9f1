#pragma once
// Singular tangent rows: a point P coincident with two geometries that are tangent to each other.
// At the solution the tangency equation is a combination of the two coincidence equations, so the
// three rows together are rank-deficient exactly where the solution lies. One of these rows takes
// the place of a coincidence's row and states the condition that stays independent at P:
//  - ZRV2_singular_tangent_row: neither geometry carries a help parameter; one equation;
//  - ZRV2_sing_tang_para_row: the first geometry is a curve and the row reads the tangent
//    constraint's help parameter on it; one equation;
//  - ZRV2_singular_parametric_row: both geometries are curves, read at the tangent's help parameters
//    on both; two equations (it answers for both coincidences).
// The rows refer to the graph and own nothing of it; the one-curve row may own its help-parameter
// record. Equation indices are consecutive from the start index; no equation is ever deactivated.

#include <cstdint>
#include <memory>

#include "numeric/matrix_row.h"

class ZRV2_dimension_data;
class ZRV2_geometry;
struct ZRV2_curve_point;

class ZRV2_singular_tangent_row : public ZRV2_matrix_row {
 public:
  // `count` equations numbered from `first_equation`; the row attaches itself to the constraint
  // record of the first coincidence, or of the second when the first has none.
  ZRV2_singular_tangent_row(int first_equation, ZRV2_g_node* point, ZRV2_g_node* first, ZRV2_g_node* second,
                            ZRV2_d_node* first_coincidence, ZRV2_d_node* second_coincidence,
                            ZRV2_d_node* tangent_constraint, ZRV2_node_list* list, std::uint32_t* mark_pool,
                            int count = 1);
  ~ZRV2_singular_tangent_row() override = default;

  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  // The free columns of the point, the first and the second geometry.
  void collect_variables(int* count, int* columns) override;
  void add_residuals(zrv2_vector& residuals) override;
  // Strictly below the angular tolerance.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  // OVER_DEF on both coincidences (those of the subdiagram), the tangent constraint and their ends.
  void mark_nodes_solved() override;
  int row_type() override { return kRowSingularTangent; }
  // Clears the mark from each coincidence that has a constraint record.
  void clear_marks(ZRV2_flag& mark) override;
  // 0 for category 3, else 1.
  int is_required(int mode) override { return mode == 3 ? 0 : 1; }
  // The node the given node stands for against those of the first, the second geometry and the point.
  int involves_geometry(ZRV2_g_node* node) override;
  int is_driving() override { return 1; }

  ZRV2_g_node* point_node = nullptr;  // P, the row's owner node
  ZRV2_g_node* first_node = nullptr;
  ZRV2_g_node* second_node = nullptr;
  ZRV2_d_node* first_coincidence = nullptr;   // P on the first geometry
  ZRV2_d_node* second_coincidence = nullptr;  // P on the second geometry
  ZRV2_d_node* tangent_constraint = nullptr;  // first geometry tangent to the second

 protected:
  // The derivative contexts of the three geometries (null where the subdiagram has none).
  void contexts(ZRV2_derivative_context*& point, ZRV2_derivative_context*& first,
                ZRV2_derivative_context*& second) const;
  // Scatters the three contexts' derivatives into equation row n.
  void scatter(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n, ZRV2_derivative_context* point,
               ZRV2_derivative_context* first, ZRV2_derivative_context* second) const;
  // Adds the context's parameter derivative at the free record's column of equation row n.
  void add_parameter_entry(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits, int n,
                           const ZRV2_row_help_parameter* record, const ZRV2_derivative_context* context) const;
  // Walks a tangent parameter's value back to the dimension's help point on the curve.
  static void write_parameter(ZRV2_d_node* constraint, const ZRV2_row_help_parameter* record);
  // Adds the blocks (point, first, second on the diagonal; point-first, point-second, first-second
  // above it, each 7 x 7 by freedom index) into the Hessian, the blocks of a set member carried to its
  // set's freedoms (the members' first derivatives must be in `member`); a help-parameter index of
  // a geometry (-1 for none) is left out here.
  void scatter_blocks(zrv2_matrix& hessian, zrv2_vector& step_limits, ZRV2_derivative_context* const member[3],
                      double (*blocks[3][3])[7], const int parameter_index[3]) const;
  // The entries of a free, unheld help-parameter record on geometry `k` (0 point, 1 first, 2 second):
  // its curvature and its mixed second derivatives with every free freedom, into its row and column.
  void add_parameter_curvature(zrv2_matrix& hessian, const ZRV2_row_help_parameter* record, int k,
                               ZRV2_derivative_context* const member[3], double (*blocks[3][3])[7],
                               int parameter_index) const;
};

class ZRV2_sing_tang_para_row : public ZRV2_singular_tangent_row {
 public:
  // One equation; owns a record of the tangent's parameter on the first geometry when the tangent
  // constraint is held (flag bit 1) or is not a constraint of the subdiagram.
  ZRV2_sing_tang_para_row(int first_equation, ZRV2_g_node* point, ZRV2_g_node* first, ZRV2_g_node* second,
                          ZRV2_d_node* first_coincidence, ZRV2_d_node* second_coincidence,
                          ZRV2_d_node* tangent_constraint, ZRV2_node_list* list, std::uint32_t* mark_pool);
  ~ZRV2_sing_tang_para_row() override;

  void mark_help_nodes(ZRV2_flag& mark) override;
  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  void collect_variables(int*, int*) override {}
  void add_residuals(zrv2_vector& residuals) override;
  // Against the linear tolerance when either geometry is a line, else the angular one.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  void finish_solve() override;
  int row_type() override { return kRowSingTangPara; }
  int find_help_parameter() override;
  ZRV2_row_help_parameter* help_parameter_of_node(ZRV2_g_node* node) override;
  void dependence_info(int side_word) override;

  ZRV2_row_help_parameter* tangent_parameter = nullptr;  // owned when owns_tangent_parameter is set
  std::int32_t owns_tangent_parameter = 0;
};

class ZRV2_singular_parametric_row : public ZRV2_singular_tangent_row {
 public:
  // Two equations; attached to both coincidences' constraint records.
  ZRV2_singular_parametric_row(int first_equation, ZRV2_g_node* point, ZRV2_g_node* first, ZRV2_g_node* second,
                               ZRV2_d_node* first_coincidence, ZRV2_d_node* second_coincidence,
                               ZRV2_d_node* tangent_constraint, ZRV2_node_list* list, std::uint32_t* mark_pool);
  ~ZRV2_singular_parametric_row() override = default;

  void write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) override;
  void add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) override;
  void collect_variables(int*, int*) override {}
  void add_residuals(zrv2_vector& residuals) override;
  // Both residuals strictly below the linear tolerance.
  int is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) override;
  void finish_solve() override;
  int row_type() override { return kRowSingularParametric; }
  int find_help_parameter() override;
  ZRV2_row_help_parameter* help_parameter_of_node(ZRV2_g_node* node) override;
  void dependence_info(int side_word) override;

  ZRV2_row_help_parameter* first_tangent_parameter = nullptr;   // shared, never owned
  ZRV2_row_help_parameter* second_tangent_parameter = nullptr;  // shared, never owned
};

// ---- kernels ----
// The plain row's residual (see the table in singular_tangent_rows.cpp); the curve parameters are
// those of the coincidences' help points, constants of the step. 0 for pairs without a form.
double zrv2_singular_tangent_residual(ZRV2_geometry* point, ZRV2_geometry* first, ZRV2_geometry* second,
                                      ZRV2_dimension_data* first_data, ZRV2_dimension_data* second_data);
// Resets the three contexts (a null one is skipped) and writes the partial derivatives of that
// residual by their freedoms.
void zrv2_singular_tangent_derivatives(ZRV2_derivative_context* point_context, ZRV2_derivative_context* first_context,
                                       ZRV2_derivative_context* second_context, ZRV2_geometry* point,
                                       ZRV2_geometry* first, ZRV2_geometry* second, ZRV2_dimension_data* first_data,
                                       ZRV2_dimension_data* second_data);
// Unweighted second derivatives of that residual into zeroed blocks (rows of a cross block are the
// freedoms of its first geometry, the circles' centres at 0 and 1, a line's rotation at 1): for a
// line with a circle and for a circle with a line or a circle; every other pair leaves them zero.
// A point on a circle's centre gives no unit-vector curvature and the raw difference as the unit
// vector's derivative, so the blocks vanish there.
void zrv2_singular_tangent_second_derivatives(const ZRV2_derivative_context& point,
                                              const ZRV2_derivative_context& first,
                                              const ZRV2_derivative_context& second, double (*pp)[7], double (*g1g1)[7],
                                              double (*g2g2)[7], double (*pg1)[7], double (*pg2)[7], double (*g1g2)[7]);
// The one-curve residual with the first geometry (a curve) evaluated at `e`.
double zrv2_sing_tang_para_residual(ZRV2_geometry* point, ZRV2_geometry* first, ZRV2_geometry* second,
                                    const ZRV2_curve_point& e);
// Component 0 (x) or 1 (y) of P - (C1 + C2) / 2.
double zrv2_singular_parametric_residual(ZRV2_geometry* point, const ZRV2_curve_point& e1, const ZRV2_curve_point& e2,
                                         int component);
