#pragma once
// The fast solver of a dependent, bounded, non-rational spline: its control points follow from its
// interpolation conditions in one banded linear solve. Conditions at the same parameter form a row;
// every condition except CURVATURE and DERIV1_LEN is one equation. The solver keeps its banded matrix
// between solves and grows it only when a wider band is needed. The spline is reached through
// ZRV2_fast_spline_source, which the spline node provides; it is not owned.

#include <cstdint>
#include <memory>

#include "foundation/linalg/dense_vector.h"
#include "foundation/values/vector_2d.h"

class ZRV2_bspline_curve;
class ZRV2_g_node;
namespace Tarnis::zrv2::matrix::v1 {
class ZRV2_matrix_non_cyclic_banded;
}
using ZRV2_matrix_non_cyclic_banded = Tarnis::zrv2::matrix::v1::ZRV2_matrix_non_cyclic_banded;

// What the fast solver reads from and writes to its spline.
class ZRV2_fast_spline_source {
 public:
  virtual ~ZRV2_fast_spline_source() = default;
  // The interpolation conditions, in ascending parameter order.
  virtual int condition_count() = 0;
  virtual int condition_type(int index) = 0;  // ZRV_BS_ITYPE_*
  virtual double condition_parameter(int index) = 0;
  virtual ZRV2_vector_2d condition_vector(int index) = 0;  // target; a length in x for DERIV1_LEN
  // The spline's curve (current control points).
  virtual ZRV2_bspline_curve& curve() = 0;
  virtual int control_point_count() = 0;
  // Moves control point i of the spline's geometry by (dx, dy).
  virtual void move_control_point(int index, double dx, double dy) = 0;
  virtual double linear_resolution() = 0;
};

// The derivative order of an interpolation condition type in a row (-1 for CURVATURE and unknown
// types), and whether it is an equation.
int zrv2_fast_spline_condition_order(int type);
bool zrv2_fast_spline_condition_is_equation(int type);

class ZRV2_fast_spline_solver_row {
 public:
  // The row over conditions first .. last (same parameter) whose first equation is `first_equation`.
  ZRV2_fast_spline_solver_row(ZRV2_fast_spline_source* spline, int first_condition, int last_condition,
                              int first_equation);
  virtual ~ZRV2_fast_spline_solver_row();
  ZRV2_fast_spline_solver_row(const ZRV2_fast_spline_solver_row&) = delete;
  ZRV2_fast_spline_solver_row& operator=(const ZRV2_fast_spline_solver_row&) = delete;

  // Finds the row's knot span (left-continuous); false when it cannot.
  bool locate();
  // Writes the row's basis derivatives into its equations' rows of the matrix (exact zeros skipped).
  bool fill_matrix(ZRV2_matrix_non_cyclic_banded& matrix);
  // Writes current value minus target of each equation into x and y.
  bool fill_right_hand_sides(Tarnis::zrv2::matrix::v1::vector& x, Tarnis::zrv2::matrix::v1::vector& y);

  ZRV2_fast_spline_source* spline;  // not owned
  std::int32_t first_condition;
  std::int32_t last_condition;
  std::int32_t max_order = 0;    // 0, 1 or 2
  std::int32_t basis_count = 0;  // spline order
  std::int32_t first_equation;
  std::int32_t equation_count = 0;
  std::int32_t length_condition = -1;  // index of the row's DERIV1_LEN condition
  std::int32_t first_column = -1;      // span - degree, after the first solve
  std::int32_t knot_span = -1;
  std::int32_t* condition_orders = nullptr;  // owned, one per condition of the row
  double* basis_values = nullptr;            // owned, (max_order + 1) x basis_count
};

class ZRV2_fast_spline_solver {
 public:
  // Empty matrix, vectors with one zero entry per interpolation condition, no rows, bands -1.
  explicit ZRV2_fast_spline_solver(ZRV2_fast_spline_source* spline);
  ~ZRV2_fast_spline_solver();
  ZRV2_fast_spline_solver(const ZRV2_fast_spline_solver&) = delete;
  ZRV2_fast_spline_solver& operator=(const ZRV2_fast_spline_solver&) = delete;

  // Groups the conditions into rows; true when the equations number exactly the control points.
  bool build_rows();
  // One corrected banded solve, then the residual check: 0 on success, 4 on failure.
  int solve();
  // Deletes the matrix, every row, and frees both vectors.
  void clear();

  ZRV2_fast_spline_source* spline;                  // not owned
  ZRV2_matrix_non_cyclic_banded* matrix = nullptr;  // owned
  Tarnis::zrv2::matrix::v1::vector rhs_x;
  Tarnis::zrv2::matrix::v1::vector rhs_y;
  std::int32_t row_count = 0;
  ZRV2_fast_spline_solver_row** rows = nullptr;  // owned, sized by the condition count
  std::int32_t lower_band = -1;
  std::int32_t upper_band = -1;

 private:
  std::int32_t row_capacity_ = 0;
};

// All of: the spline depends on its conditions, the manager's splines_450 switch is off, its curve is
// bounded and not rational.
bool zrv2_fast_spline_solver_allowed(ZRV2_g_node* spline);
