/*
 * Adjusts the control points of a dependent spline to its interpolation conditions by one linear
 * solve with a banded matrix. build_rows groups the conditions by parameter and numbers their
 * equations; solve then has the rows find their knot spans, sizes the matrix from them, fills and
 * factorises it, and solves x and y separately with the same factors. The solved entries go to the
 * spline as control point offsets, and the residuals measured afterwards decide the result.
 * build_rows has to succeed before solve, because it makes the rows and gives the two vectors one
 * entry per equation.
 */
#include "nodes/constraints/fast_spline_solver.h"

#include <algorithm>
#include <cmath>

#include "foundation/linalg/banded_matrix.h"
#include "foundation/newton/bspline.h"
#include "foundation/values/numeric_constants.h"
#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

using Tarnis::zrv2::matrix::v1::vector;

}  // namespace

int zrv2_fast_spline_condition_order(int type) {
  switch (type) {
    case ZRV_BS_ITYPE_COI:
    case ZRV_BS_ITYPE_G_COI:
      return 0;
    case ZRV_BS_ITYPE_DERIV1:
    case ZRV_BS_ITYPE_DERIV1_DIR:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      return 1;
    case ZRV_BS_ITYPE_DERIV2:
      return 2;
    default:
      return -1;
  }
}

// DERIV1_LEN has an order but no equation of its own, since the length of a derivative is not
// linear in the control points. Its length scales the target of a DERIV1_DIR condition in the same
// row instead.
bool zrv2_fast_spline_condition_is_equation(int type) {
  switch (type) {
    case ZRV_BS_ITYPE_COI:
    case ZRV_BS_ITYPE_G_COI:
    case ZRV_BS_ITYPE_DERIV1:
    case ZRV_BS_ITYPE_DERIV2:
    case ZRV_BS_ITYPE_DERIV1_DIR:
      return true;
    default:
      return false;
  }
}

// ---- Rows ----

ZRV2_fast_spline_solver_row::ZRV2_fast_spline_solver_row(ZRV2_fast_spline_source* source, int first, int last,
                                                         int equation)
    : spline(source), first_condition(first), last_condition(last), first_equation(equation) {
  basis_count = source != nullptr ? source->curve().degree() + 1 : 0;
  const int n = last - first + 1;
  condition_orders = new std::int32_t[static_cast<std::size_t>(std::max(n, 1))];
  for (int i = 0; i < n; ++i) {
    const int type = source->condition_type(first + i);
    const int order = zrv2_fast_spline_condition_order(type);
    condition_orders[i] = order;
    if (order > max_order) max_order = order;
    if (zrv2_fast_spline_condition_is_equation(type)) ++equation_count;
    if (type == ZRV_BS_ITYPE_DERIV1_LEN) length_condition = first + i;
  }
  basis_values = new double[static_cast<std::size_t>((max_order + 1) * std::max(basis_count, 1))]();
}

ZRV2_fast_spline_solver_row::~ZRV2_fast_spline_solver_row() {
  delete[] condition_orders;
  delete[] basis_values;
}

bool ZRV2_fast_spline_solver_row::locate() {
  ZRV2_bspline_curve& curve = spline->curve();
  const int span = curve.find_span(spline->condition_parameter(first_condition), ZRV2_BSPLINE_LEFT_CONTINUOUS);
  if (span < 0) return false;
  knot_span = span;
  // With degree 3 and span 5 the basis functions that can be non-zero belong to control points 2
  // to 5, so the row's entries start in column 2.
  first_column = span - curve.degree();
  return true;
}

bool ZRV2_fast_spline_solver_row::fill_matrix(ZRV2_matrix_non_cyclic_banded& matrix) {
  ZRV2_bspline_curve& curve = spline->curve();
  ZRV2_bspline_basis basis;
  const ZRV2_bspline_parameter at{spline->condition_parameter(first_condition), ZRV2_BSPLINE_LEFT_CONTINUOUS};
  if (curve.evaluate_basis(at, max_order, basis) < 0) return false;
  for (int k = 0; k <= max_order; ++k)
    for (int j = 0; j < basis_count && j < basis.cols(); ++j) basis_values[k * basis_count + j] = basis.at(k, j);
  // Equations are numbered by walking the conditions in order and skipping the ones without an
  // equation. fill_right_hand_sides counts the same way, and the two must stay in step or matrix
  // rows and targets no longer match.
  int equation = first_equation;
  for (int c = first_condition; c <= last_condition; ++c) {
    if (!zrv2_fast_spline_condition_is_equation(spline->condition_type(c))) continue;
    const int order = condition_orders[c - first_condition];
    for (int j = 0; j < basis_count; ++j) {
      const double v = basis_values[order * basis_count + j];
      if (v == 0.0) continue;
      double* const cell = matrix.element(equation, first_column + j);
      if (cell != nullptr) *cell = v;
    }
    ++equation;
  }
  return true;
}

bool ZRV2_fast_spline_solver_row::fill_right_hand_sides(vector& x, vector& y) {
  ZRV2_bspline_curve& curve = spline->curve();
  ZRV2_bspline_point_array values;
  const ZRV2_bspline_parameter at{spline->condition_parameter(first_condition), ZRV2_BSPLINE_LEFT_CONTINUOUS};
  if (!curve.evaluate(at, max_order, values)) return false;
  double length = 0.0;
  if (length_condition >= 0) length = spline->condition_vector(length_condition).x;
  int equation = first_equation;
  for (int c = first_condition; c <= last_condition; ++c) {
    const int type = spline->condition_type(c);
    if (!zrv2_fast_spline_condition_is_equation(type)) continue;
    ZRV2_vector_2d target = spline->condition_vector(c);
    // A direction alone keeps its given vector as the target. With a length in the row it is
    // normalised and scaled, so direction (3, 4) and length 10 ask for the derivative (6, 8).
    if (type == ZRV_BS_ITYPE_DERIV1_DIR && length_condition >= 0) {
      ZRV2_vector_2d unit;
      ZRV2_vector_2d::unit(unit, target);
      ZRV2_vector_2d::set(target, length * unit.x, length * unit.y);
    }
    const ZRV2_vector_2d& current = values[condition_orders[c - first_condition]];
    if (equation < x.size()) x[equation] = current.x - target.x;
    if (equation < y.size()) y[equation] = current.y - target.y;
    ++equation;
  }
  return true;
}

// ---- Solver ----

ZRV2_fast_spline_solver::ZRV2_fast_spline_solver(ZRV2_fast_spline_source* source)
    : spline(source),
      rhs_x(source != nullptr ? source->condition_count() : 0),
      rhs_y(source != nullptr ? source->condition_count() : 0) {}

ZRV2_fast_spline_solver::~ZRV2_fast_spline_solver() { clear(); }

void ZRV2_fast_spline_solver::clear() {
  delete matrix;
  matrix = nullptr;
  for (int i = 0; i < row_count; ++i) delete rows[i];
  delete[] rows;
  rows = nullptr;
  row_count = 0;
  row_capacity_ = 0;
  rhs_x.resize(0);
  rhs_y.resize(0);
}

bool ZRV2_fast_spline_solver::build_rows() {
  if (spline == nullptr) return false;
  for (int i = 0; i < row_count; ++i) delete rows[i];
  delete[] rows;
  rows = nullptr;
  row_count = 0;
  const int conditions = spline->condition_count();
  if (conditions <= 0) return false;
  rows = new ZRV2_fast_spline_solver_row*[static_cast<std::size_t>(conditions)]();
  row_capacity_ = conditions;
  const double e = zrv2_numeric::kRelativeTolerance;
  int equations = 0;
  int start = 0;
  double t_row = spline->condition_parameter(0);
  auto close_row = [&](int last) {
    auto* const row = new ZRV2_fast_spline_solver_row(spline, start, last, equations);
    rows[row_count++] = row;
    equations += row->equation_count;
  };
  for (int c = 1; c < conditions; ++c) {
    const double t = spline->condition_parameter(c);
    // The gap is measured from the row's first parameter, not from the previous condition, so a
    // run of close parameters cannot stretch a row without limit. The tolerance is absolute up to
    // |t| = 1 and relative above, for example 200 times e at t = 200.
    if (t > std::max(e, std::fabs(t) * e) + t_row) {
      close_row(c - 1);
      start = c;
      t_row = t;
    }
  }
  close_row(conditions - 1);
  const int n = spline->control_point_count();
  // The matrix has to be square: seven conditions of which one is a DERIV1_LEN and the rest are
  // equations give six equations, which fit a spline with six control points.
  if (equations != n) return false;
  // The banded solve works on vectors of exactly one entry per equation.
  rhs_x.resize(n);
  rhs_y.resize(n);
  return true;
}

int ZRV2_fast_spline_solver::solve() {
  if (spline == nullptr || row_count == 0) return 4;
  const int n = spline->control_point_count();
  if (n < 1 || rhs_x.size() != n || rhs_y.size() != n) return 4;
  int lower = 0;
  int upper = 0;
  for (int r = 0; r < row_count; ++r) {
    ZRV2_fast_spline_solver_row* const row = rows[r];
    if (!row->locate()) return 4;
    for (int k = row->first_equation; k < row->first_equation + row->equation_count; ++k) {
      // Equation k needs the columns first_column to knot_span inside the band. Equations 4 and 5
      // on columns 2 to 5 need lower = 3 (5 - 2) and upper = 1 (5 - 4).
      lower = std::max(lower, k - row->first_column);
      upper = std::max(upper, row->knot_span - k);
    }
  }
  if (matrix == nullptr || lower_band < lower || upper_band < upper || matrix->size() != n) {
    lower_band = lower;
    upper_band = upper;
    delete matrix;
    matrix = nullptr;
    matrix = new ZRV2_matrix_non_cyclic_banded(lower_band, upper_band, n);
  }
  matrix->clear();
  bool filled = true;
  for (int r = 0; r < row_count; ++r) filled = rows[r]->fill_matrix(*matrix) && filled;
  const double e = zrv2_numeric::kRelativeTolerance;
  // A failed fill, factorisation or solve does not return here. The residual check below still
  // runs, so a spline that already meets its conditions reports success. Points move after both
  // solves have succeeded, which keeps x and y together.
  if (filled && matrix->factorise(e)) {
    bool ready = true;
    for (int r = 0; r < row_count; ++r) ready = rows[r]->fill_right_hand_sides(rhs_x, rhs_y) && ready;
    if (ready && matrix->solve(rhs_x, e) && matrix->solve(rhs_y, e))
      for (int i = 0; i < n; ++i) spline->move_control_point(i, rhs_x[i], rhs_y[i]);
  }
  for (int r = 0; r < row_count; ++r)
    if (!rows[r]->fill_right_hand_sides(rhs_x, rhs_y)) return 4;
  const double limit = spline->linear_resolution();
  // Written as a negated <= so that a NaN residual counts as failure.
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(rhs_x[i]) <= limit && std::fabs(rhs_y[i]) <= limit)) return 4;
  return 0;
}

bool zrv2_fast_spline_solver_allowed(ZRV2_g_node* spline) {
  // Only a spline that follows its interpolation conditions is solved row by row; its rigidity
  // does not matter here (a rigid one moves with its set and is never interpolated anew).
  ZRV2_spline_g_node* const node = spline != nullptr ? zrv2_as_spline_node(spline) : nullptr;
  if (node == nullptr || node->dependence != ZRV_BS_DEPENDENCE_INTERP) return false;
  // A spline without a system, or whose system has no manager, is not held back by the switch.
  if (ZRV2_idimension_system* const system = spline->dimension_system())
    if (system->manager != nullptr && system->manager->splines_450()) return false;
  ZRV2_geometry* const curve = spline->get_spline_geometry();
  if (curve == nullptr || !curve->has_bounds()) return false;
  if (curve->spline_is_rational() != 0) return false;
  // A dependent spline never has a control point marked fixed by its freedom test.
  return true;
}
