/*
 * Moves a spline's free control points until its interpolation conditions hold. Control points
 * that share an identity share one pair of unknowns, each condition becomes a row object with one
 * or more equations, and a damped Newton loop solves the rows together through a working curve. A
 * square linear system keeps its factorised band matrix, which a later correction can reuse
 * without a new solve. That correction therefore depends on an earlier solve having left the
 * matrix and the unknown map in place. Pruning is a separate step that marks light conditions as
 * removed when there are more equations than freedoms.
 */
#include "splines/spline_interpolator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/newton/bspline.h"
#include "foundation/values/box_2d.h"
#include "geometry/curves/spline.h"
#include "interface/manager_globals.h"
#include "interface/maths_handover.h"
#include "splines/spline_knots.h"
#include "zrv/zrv_enums.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

using zrv2_numeric::kTwoPi;

// Owns the rows of one solve.
class row_set {
 public:
  row_set() = default;
  // The set deletes its raw row pointers, so a copy would delete them twice.
  row_set(const row_set&) = delete;
  row_set& operator=(const row_set&) = delete;
  ~row_set() { clear(); }

  // Takes ownership of the row, which must come from new.
  void add(ZRV2_spline_solver_row* row) {
    const int32_t n = rows_.count();
    rows_.resize(n + 1);
    rows_[n] = row;
  }
  void clear() {
    for (int32_t i = 0; i < rows_.count(); ++i) delete rows_[i];
    rows_.resize(0);
  }
  int32_t count() const { return rows_.count(); }
  ZRV2_spline_solver_row* operator[](int32_t i) const { return rows_[i]; }

 private:
  ZRV2_small_array<ZRV2_spline_solver_row*> rows_;
};

// The row receives a pointer to the working curve, so that curve must outlive it. Curvature and
// tangent length are scalar conditions and take their value from target.x alone. An unknown type
// gives null, which the caller skips.
ZRV2_spline_solver_row* make_row(const zrv2_spline_condition& c, int32_t first, ZRV2_bspline_curve* curve) {
  switch (c.type) {
    case ZRV_BS_ITYPE_COI:
    case ZRV_BS_ITYPE_G_COI:
      return new ZRV2_spline_coi_row(first, curve, c.parameter, c.target);
    case ZRV_BS_ITYPE_DERIV1:
      return new ZRV2_spline_deriv1_row(first, curve, c.parameter, c.target);
    case ZRV_BS_ITYPE_DERIV2:
      return new ZRV2_spline_deriv2_row(first, curve, c.parameter, c.target);
    case ZRV_BS_ITYPE_CURVATURE:
      return new ZRV2_spline_curvature_row(first, curve, c.parameter, c.target.x);
    case ZRV_BS_ITYPE_DERIV1_DIR:
      return new ZRV2_spline_tangent_row(first, curve, c.parameter, c.target);
    case ZRV_BS_ITYPE_DERIV1_LEN:
      return new ZRV2_spline_tangent_mag_row(first, curve, c.parameter, c.target.x);
    default:
      return nullptr;
  }
}

// Index of the first control point that shares i's identity.
int32_t identity_head(const int32_t* identities, int32_t i) {
  // The result is never greater than i, so a caller going upwards has already handled it. For
  // identities 7, 8, 9, 7 index 3 gives 0 and index 2 gives itself.
  for (int32_t j = 0; j < i; ++j)
    if (identities[j] == identities[i]) return j;
  return i;
}

// Writes the unknowns (x + t step) into the working curve's homogeneous control points; fixed control
// points keep the position of their identity's first control point.
void load_curve(ZRV2_bspline_curve& curve, const ZRV2_small_int_array& map, const int32_t* heads,
                const ZRV2_vector_2d* control_points, const double* weights, int32_t n, const mx::vector& x,
                const mx::vector* step, double t) {
  ZRV2_homogeneous_point* cps = curve.control_points();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = map[i];
    ZRV2_vector_2d p = control_points[heads[i]];
    // A map entry is the column of x, with y in the next column; a negative entry marks a fixed
    // point. The weight is taken at the point's own index, even when the position comes from its
    // head.
    if (a >= 0) {
      p.x = x[a];
      p.y = x[a + 1];
      if (step != nullptr) {
        p.x += t * (*step)[a];
        p.y += t * (*step)[a + 1];
      }
    }
    cps[i] = zrv2_make_homogeneous(p, weights[i]);
  }
}

// The rows were built on the working curve, so load_curve must run first for the residuals to
// match new unknowns.
void evaluate_rows(const row_set& rows, mx::vector& f, ZRV2_manager_globals* context) {
  for (int32_t i = 0; i < rows.count(); ++i) rows[i]->residual(f, context);
}

// Entry (i, j) of J J^T: the sum over the columns rows i and j share (rows sorted by column).
double row_product(const zrv2_sparse_row_builder& j, int32_t a, int32_t b) {
  const mx::sparse_row_entry* p = j.row_head(a);
  const mx::sparse_row_entry* q = j.row_head(b);
  double sum = 0.0;
  // Both lists are walked together like a merge. Rows with columns 0, 2, 4 and 2, 4, 6 contribute
  // only the products at 2 and 4.
  while (p != nullptr && q != nullptr) {
    if (p->column < q->column) {
      p = p->next;
    } else if (q->column < p->column) {
      q = q->next;
    } else {
      sum += p->value * q->value;
      p = p->next;
      q = q->next;
    }
  }
  return sum;
}

// step := J^T z.
void transpose_times(const zrv2_sparse_row_builder& j, const mx::vector& z, mx::vector& step) {
  step.set_zero();
  for (int32_t r = 0; r < j.row_count(); ++r)
    for (const mx::sparse_row_entry* e = j.row_head(r); e != nullptr; e = e->next)
      if (e->column >= 0 && e->column < step.size()) step[e->column] += e->value * z[r];
}

void fill_band_from_rows(mx::ZRV2_matrix_banded& band, const zrv2_sparse_row_builder& j) {
  for (int32_t r = 0; r < j.row_count(); ++r)
    for (const mx::sparse_row_entry* e = j.row_head(r); e != nullptr; e = e->next) {
      // Entries are added, not assigned, so the band must start at zero. An entry without a slot
      // in the band is dropped.
      double* slot = band.element(r, e->column);
      if (slot != nullptr) *slot += e->value;
    }
}

}  // namespace

// Returns freedoms minus equations after pruning; a negative result means the spline is still
// over-defined. The statuses are optional and do not affect the result.
int32_t zrv2_spline_prune_overdefinition(int32_t n, const int32_t* freedoms, const int32_t* identities, int32_t m,
                                         const zrv2_spline_condition* conditions, int32_t* statuses, double tau) {
  if (conditions == nullptr || m < 0) m = 0;
  if (statuses != nullptr)
    for (int32_t i = 0; i < m; ++i) statuses[i] = ZRV_BS_ISTATUS_SOLVED;
  int32_t balance = 0;
  if (freedoms != nullptr && identities != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      if (freedoms[i] == ZRV_BS_CP_FREEDOM_FIXED) continue;
      bool claimed = false;
      // An identity counts once, at its first free control point, and brings two freedoms, x and
      // y.
      for (int32_t j = 0; j < i && !claimed; ++j)
        claimed = identities[j] == identities[i] && freedoms[j] != ZRV_BS_CP_FREEDOM_FIXED;
      if (!claimed) balance += 2;
    }
  }
  for (int32_t i = 0; i < m; ++i) balance -= zrv2_interp_equation_count(conditions[i].type);
  if (m > 0 && balance < 0) {
    std::vector<int32_t> order(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) order[static_cast<size_t>(i)] = i;
    // Lightest conditions go first, and equal weights keep their list order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return conditions[a].weight < conditions[b].weight; });
    bool removed_any = false;
    double previous = 0.0;
    for (int32_t k : order) {
      const double weight = conditions[k].weight;
      // Conditions of full weight are never removed, and the sorted order means none after this
      // one can be either.
      if (weight > 1.0 - tau) break;
      // Conditions as light as the last one removed go with it, even when the balance is already
      // restored. Take a balance of -2 and two-equation conditions of weight 0.2, 0.2 and 0.5: the
      // first brings it to 0, the second also goes and makes it 2, and the third stays.
      if (balance < 0 || (removed_any && std::fabs(weight - previous) <= tau)) {
        if (statuses != nullptr) statuses[k] = ZRV_BS_ISTATUS_REMOVED;
        balance += zrv2_interp_equation_count(conditions[k].type);
        previous = weight;
        removed_any = true;
      } else {
        break;
      }
    }
  }
  // Removal was not enough, so every condition is marked, including those just marked as removed.
  if (balance < 0 && statuses != nullptr)
    for (int32_t i = 0; i < m; ++i) statuses[i] = ZRV_BS_ISTATUS_OVER_DEFINED;
  return balance;
}

ZRV2_spline_interpolator::ZRV2_spline_interpolator(ZRV2_spline* spline) : spline_(spline) {}

ZRV2_spline_interpolator::~ZRV2_spline_interpolator() = default;

// The control points are the starting guess and are written back only on success; every other
// status leaves them as they were.
int32_t ZRV2_spline_interpolator::solve(int32_t periodic, int32_t order, int32_t direct, const double* knots, int32_t n,
                                        const double* weights, const int32_t* freedoms, const int32_t* identities,
                                        int32_t m, const zrv2_spline_condition* conditions,
                                        ZRV2_vector_2d* control_points, double size_tolerance,
                                        ZRV2_manager_globals* context) {
  if (m <= 0) return ZRV_BS_STATUS_OK;
  // The limit on n keeps the count of unknowns, two for each control point, well inside 32 bits.
  if (conditions == nullptr || knots == nullptr || weights == nullptr || freedoms == nullptr || identities == nullptr ||
      control_points == nullptr || context == nullptr || n < 1 || order < 2 || n > (1 << 28))
    return ZRV_BS_STATUS_BAD_DATA;
  const double eps = context->relative_tolerance;

  // Unknown map: the first control point of each identity decides for all of them.
  std::vector<int32_t> heads(static_cast<size_t>(n));
  unknown_map_.resize(0);
  unknown_map_.resize(n);
  int32_t unknowns = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t h = identity_head(identities, i);
    heads[static_cast<size_t>(i)] = h;
    // A repeated identity copies its head's entry, so its own freedom flag has no effect here.
    if (h != i) {
      unknown_map_[i] = unknown_map_[h];
    } else if (freedoms[i] == ZRV_BS_CP_FREEDOM_FIXED) {
      unknown_map_[i] = -1;
    } else {
      unknown_map_[i] = unknowns;
      unknowns += 2;
    }
  }
  const int32_t big_n = unknowns;
  if (periodic != 0 && big_n > 0) {
    // Turning the numbering centres the band of the cyclic system.
    const int32_t s = 2 * ((order - 2) / 2);
    // With 12 unknowns and order 4 the shift is 2: column 2 becomes 0 and column 0 wraps round to
    // 10. Fixed points keep -1, and x and y stay adjacent because the shift is even.
    for (int32_t i = 0; i < n; ++i) {
      if (unknown_map_[i] < 0) continue;
      unknown_map_[i] -= s;
      while (unknown_map_[i] < 0) unknown_map_[i] += big_n;
    }
  }

  // Working curve.
  ZRV2_bspline_curve curve;
  if (!curve.set_knots(order - 1, n + order, knots, nullptr) || !curve.knots_valid() ||
      curve.control_point_count() != n)
    return ZRV_BS_STATUS_BAD_DATA;
  {
    std::vector<ZRV2_homogeneous_point> triples(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
      triples[static_cast<size_t>(i)] =
          zrv2_make_homogeneous(control_points[heads[static_cast<size_t>(i)]], weights[i]);
    if (!curve.set_control_points(triples.data())) return ZRV_BS_STATUS_BAD_DATA;
  }

  // Rows, numbered consecutively.
  row_set rows;
  int32_t big_m = 0;
  bool linear = true;
  for (int32_t c = 0; c < m; ++c) {
    // Skipped conditions get no equations, so a row's position in the set need not match its
    // condition's index.
    if (conditions[c].skip == 1) continue;
    ZRV2_spline_solver_row* row = make_row(conditions[c], big_m, &curve);
    if (row == nullptr) continue;
    rows.add(row);
    big_m += row->equation_count();
    linear = linear && row->is_linear();
  }
  // Dropped before anything can return early below, so a matrix from an earlier solve is not taken
  // for this one's.
  kept_.reset();
  if (rows.count() == 0) return ZRV_BS_STATUS_OK;
  // Equations beyond the number of unknowns are refused here, which leaves only square and
  // under-determined systems for the steps below.
  if (big_n < big_m) return ZRV_BS_STATUS_OVER_DEFINED;

  // Residual scales and step tolerance.
  ZRV2_box_2d box;
  for (int32_t i = 0; i < n; ++i) box.add_point(control_points[i]);
  const double extent = std::max(box.extent(), context->linear_resolution);
  // These scales are stored in the manager globals that every residual call receives, so they must
  // be set before the first evaluation. An extent of 10 gives an angle scale of about 1.59 and a
  // curvature scale of 1.
  context->spline_angle_scale = extent / kTwoPi;
  context->spline_curvature_scale = extent * extent / 100.0;
  // The origin is added only after the scales are taken, so the step tolerance also grows with the
  // distance of the curve from the origin.
  box.add_point(ZRV2_vector_2d(0.0, 0.0));
  const double step_tolerance = std::max(box.extent(), context->linear_resolution) * eps;

  // Column range of each equation; in a periodic spline each column is taken on the near side.
  std::vector<int32_t> lo(static_cast<size_t>(big_m));
  std::vector<int32_t> hi(static_cast<size_t>(big_m));
  for (int32_t k = 0; k < rows.count(); ++k) {
    const ZRV2_spline_solver_row* row = rows[k];
    for (int32_t e = 0; e < row->equation_count(); ++e) {
      const int32_t r = row->first_equation() + e;
      bool any = false;
      // An equation that touches no free control point keeps its own index at both ends and so
      // adds no width to the band.
      int32_t low = r;
      int32_t high = r;
      for (int32_t i = row->first_control_point(); row->valid() && i <= row->span(); ++i) {
        int32_t col = unknown_map_[i];
        if (col < 0) continue;
        if (periodic != 0) {
          // With 12 unknowns, row 1 is 9 away from column 10 but only 3 away when going round the
          // end, so the column is taken as -2. Row 11 sees column 0 as 12 in the same way.
          if (r < col && r + big_n - col < col - r) col -= big_n;
          else if (col < r && col + big_n - r < r - col) col += big_n;
        }
        if (!any || col < low) low = col;
        if (!any || col > high) high = col;
        any = true;
      }
      lo[static_cast<size_t>(r)] = low;
      // The extra 1 takes in the y column, since the map gives only the x column.
      hi[static_cast<size_t>(r)] = any ? high + 1 : high;
    }
  }

  int32_t lower = 0;
  int32_t upper = 0;
  if (big_n == big_m) {
    for (int32_t r = 0; r < big_m; ++r) {
      // Widths are measured from the diagonal. Row 4 with x columns 2, 4 and 6 has the range 2 to
      // 7 and needs 2 below and 3 above.
      lower = std::max(lower, r - lo[static_cast<size_t>(r)]);
      upper = std::max(upper, hi[static_cast<size_t>(r)] - r);
    }
  } else if (periodic == 0) {
    for (int32_t r = 0; r < big_m; ++r) {
      int32_t before = 0;
      // In an under-determined system the band belongs to J J^T, where two equations meet only if
      // their column ranges overlap. The periodic case needs no widths, because it is solved
      // densely.
      for (int32_t q = r - 1; q >= 0 && hi[static_cast<size_t>(q)] >= lo[static_cast<size_t>(r)]; --q) ++before;
      int32_t after = 0;
      for (int32_t q = r + 1; q < big_m && lo[static_cast<size_t>(q)] <= hi[static_cast<size_t>(r)]; ++q) ++after;
      lower = std::max(lower, after);
      upper = std::max(upper, before);
    }
  }

  // Only a square linear system is kept: its matrix does not change with the unknowns, so one
  // factorisation serves all iterations and later corrections.
  if (big_n == big_m && linear) {
    if (periodic != 0) kept_ = std::make_unique<mx::ZRV2_matrix_cyclic_banded>(lower, upper, big_m);
    else kept_ = std::make_unique<mx::ZRV2_matrix_non_cyclic_banded>(lower, upper, big_m);
  }

  mx::vector x(big_n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = unknown_map_[i];
    // Only the head of each identity sets the start value, so a duplicate at another position
    // cannot overwrite it.
    if (a < 0 || heads[static_cast<size_t>(i)] != i) continue;
    x[a] = control_points[i].x;
    x[a + 1] = control_points[i].y;
  }
  mx::vector f(big_m);
  evaluate_rows(rows, f, context);
  double z = f.norm_squared();

  mx::vector step(big_n);
  std::unique_ptr<zrv2_sparse_row_builder> sparse;
  if (!kept_) sparse = std::make_unique<zrv2_sparse_row_builder>(big_m, big_n);

  for (int32_t iteration = 1;;) {
    // A linear system has a constant matrix, so it is filled once; otherwise the matrix is rebuilt
    // at the latest unknowns.
    if (iteration == 1 || !linear) {
      if (kept_) {
        for (int32_t k = 0; k < rows.count(); ++k)
          rows[k]->add_to_banded(*kept_, unknown_map_, size_tolerance, context);
        if (!kept_->factorise(eps)) break;
      } else {
        if (iteration > 1) sparse->clear_values();
        for (int32_t k = 0; k < rows.count(); ++k)
          rows[k]->add_to_sparse(*sparse, unknown_map_, size_tolerance, context);
      }
    }
    if (kept_) {
      step.resize(big_m);
      // The right-hand side is copied because the solve replaces it with the step, while f still
      // holds the residuals.
      for (int32_t r = 0; r < big_m; ++r) step[r] = f[r];
      if (!kept_->solve(step, eps)) break;
    } else if (!linear_step(*sparse, step, f, periodic, lower, upper, eps, context)) {
      break;
    }

    // The direct mode takes the full linear step and returns without the line search or the final
    // residual check.
    if (linear && direct != 0) {
      for (int32_t k = 0; k < big_n; ++k) x[k] += step[k];
      for (int32_t i = 0; i < n; ++i) {
        const int32_t a = unknown_map_[i];
        if (a >= 0) control_points[i] = ZRV2_vector_2d(x[a], x[a + 1]);
      }
      // Gives correct_for_condition a work vector of the right size.
      residuals_.resize(big_m);
      return ZRV_BS_STATUS_OK;
    }

    double t = 1.0;
    bool accepted = false;
    double s = 0.0;
    // Tries steps of 1, 1/2, 1/4 and so on until the squared residual strictly drops. The unknowns
    // in x change only once a trial is accepted, so each trial starts from the same point. A start
    // that is already exact finds no drop and goes straight to the final check.
    for (int32_t trial = 0; trial < kLineSearchTrials; ++trial) {
      load_curve(curve, unknown_map_, heads.data(), control_points, weights, n, x, &step, t);
      evaluate_rows(rows, f, context);
      s = f.norm_squared();
      if (s < z) {
        accepted = true;
        break;
      }
      t /= 2.0;
    }
    if (!accepted) break;
    bool small = true;
    for (int32_t k = 0; k < big_n; ++k) {
      const double dk = t * step[k];
      x[k] += dk;
      // Written as a negated test so that a NaN step does not count as converged.
      if (!(std::fabs(dk) <= step_tolerance)) small = false;
    }
    z = s;
    if (small) break;
    // With a limit of L, at least 2, no more than L - 1 steps are taken.
    if (++iteration >= kIterationLimit) break;
  }

  // Final check on the working curve as it stands.
  residuals_.resize(big_m);
  // Every break out of the loop arrives here, so the rows alone decide success. Reaching the
  // iteration limit or a failed factorisation is not an error in itself.
  evaluate_rows(rows, f, context);
  for (int32_t k = 0; k < rows.count(); ++k)
    if (!rows[k]->is_satisfied(f, context->linear_resolution)) return ZRV_BS_STATUS_NOT_SOLVED;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = unknown_map_[i];
    if (a >= 0) control_points[i] = ZRV2_vector_2d(x[a], x[a + 1]);
  }
  return ZRV_BS_STATUS_OK;
}

// Finds one Newton step from the sparse Jacobian. A square system goes to a band solver and a
// wider one gets the shortest step; false means that no usable step was found and the contents of
// step must not be used.
bool ZRV2_spline_interpolator::linear_step(const zrv2_sparse_row_builder& jacobian, mx::vector& step,
                                           const mx::vector& residuals, int32_t periodic, int32_t lower, int32_t upper,
                                           double tolerance, ZRV2_manager_globals* context) {
  const int32_t big_m = jacobian.row_count();
  const int32_t big_n = jacobian.column_count();
  if (big_m < 1 || big_n < big_m || residuals.size() < big_m) return false;
  step.resize(big_n);
  if (big_n == big_m) {
    if (periodic == 0) {
      mx::ZRV2_matrix_non_cyclic_banded band(lower, upper, big_m);
      if (band.size() != big_m) return false;
      fill_band_from_rows(band, jacobian);
      if (!band.factorise(tolerance)) return false;
      mx::vector b(big_m);
      // The solver overwrites its right-hand side, and the caller's residuals are const, so it
      // works on a copy.
      for (int32_t r = 0; r < big_m; ++r) b[r] = residuals[r];
      if (!band.solve(b, tolerance)) return false;
      for (int32_t k = 0; k < big_n; ++k) step[k] = b[k];
      return true;
    }
    mx::ZRV2_matrix_cyclic_banded band(lower, upper, big_m);
    bool ok = band.size() == big_m;
    if (ok) {
      fill_band_from_rows(band, jacobian);
      ok = band.factorise(tolerance);
    }
    mx::vector b(big_m);
    for (int32_t r = 0; r < big_m; ++r) b[r] = residuals[r];
    if (ok && band.solve(b, tolerance)) {
      for (int32_t k = 0; k < big_n; ++k) step[k] = b[k];
      return true;
    }
    // A cyclic band that fails to factorise or solve gets a second try as a dense system, but only
    // up to a size limit, since the dense matrix grows with the square of the equation count.
    if (big_m > kDenseFallbackLimit || context == nullptr) return false;
    mx::matrix a(big_m, big_n);
    for (int32_t r = 0; r < big_m; ++r)
      for (const mx::sparse_row_entry* e = jacobian.row_head(r); e != nullptr; e = e->next) a(r, e->column) += e->value;
    mx::vector f(big_m);
    for (int32_t r = 0; r < big_m; ++r) f[r] = residuals[r];
    mx::vector solution(big_n);
    if (!ZRV_solve_general_linear(a, f, solution, context)) return false;
    for (int32_t k = 0; k < big_n; ++k) step[k] = solution[k];
    return true;
  }

  // Under-determined: the step of least length, J^T z with (J J^T) z = -F.
  mx::vector z(big_m);
  if (periodic == 0) {
    mx::ZRV2_matrix_non_cyclic_banded band(lower, upper, big_m);
    if (band.size() != big_m) return false;
    for (int32_t i = 0; i < big_m; ++i)
      for (int32_t j = std::max(0, i - lower); j <= std::min(big_m - 1, i + upper); ++j) {
        double* slot = band.element(i, j);
        if (slot != nullptr) *slot = row_product(jacobian, i, j);
      }
    if (!band.factorise(tolerance)) return false;
    for (int32_t r = 0; r < big_m; ++r) z[r] = residuals[r];
    if (!band.solve(z, tolerance)) return false;
  } else {
    // Dense Cholesky of J J^T.
    mx::matrix l(big_m, big_m);
    // Builds the lower triangle row by row, each entry using those already finished. For the
    // matrix 4, 2 / 2, 5 it gives l(0, 0) = 2, l(1, 0) = 1 and l(1, 1) = sqrt(5 - 1) = 2.
    for (int32_t i = 0; i < big_m; ++i)
      for (int32_t j = 0; j <= i; ++j) {
        double sum = row_product(jacobian, i, j);
        for (int32_t k = 0; k < j; ++k) sum -= l(i, k) * l(j, k);
        if (i == j) {
          // A pivot that is not positive means the equations depend on each other; the negated
          // test also catches NaN and protects the square root and the divisions.
          if (!(sum > 0.0)) return false;
          l(i, i) = std::sqrt(sum);
        } else {
          l(i, j) = sum / l(j, j);
        }
      }
    mx::vector y(big_m);
    for (int32_t i = 0; i < big_m; ++i) {
      // The minus sign of -F enters here; the band solvers above receive the residuals unnegated.
      // With the factor 2 / 1, 2 and residuals 2 and 5, y becomes -1 and -2, and the back
      // substitution below gives z = 0, -1.
      double sum = -residuals[i];
      for (int32_t k = 0; k < i; ++k) sum -= l(i, k) * y[k];
      y[i] = sum / l(i, i);
    }
    // Runs from the last row upwards, because each z needs those after it; l(k, i) reads the
    // factor as its transpose.
    for (int32_t i = big_m - 1; i >= 0; --i) {
      double sum = y[i];
      for (int32_t k = i + 1; k < big_m; ++k) sum -= l(k, i) * z[k];
      z[i] = sum / l(i, i);
    }
  }
  transpose_times(jacobian, z, step);
  return true;
}

// Shifts the spline's control points for a change r in one condition, reusing the matrix kept by
// the last solve. It works only after a square linear solve, and a selects the equation pair 2a
// and 2a + 1, so a = 3 uses 6 and 7.
bool ZRV2_spline_interpolator::correct_for_condition(int32_t a, const ZRV2_vector_2d& r, double tolerance) {
  if (spline_ == nullptr || !kept_ || a < 0 || 2 * static_cast<int64_t>(a) + 1 >= residuals_.size()) return false;
  // All other equations get a zero right-hand side, so the correction asks for no change in them.
  residuals_.set_zero();
  residuals_[2 * a] = r.x;
  residuals_[2 * a + 1] = r.y;
  // The same vector holds the right-hand side before the call and the change of each unknown after
  // it.
  if (!kept_->solve(residuals_, tolerance)) return false;
  const int32_t n = std::min(unknown_map_.count(), spline_->spline_control_point_count());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t b = unknown_map_[i];
    // Fixed control points have no unknown and stay in place. Points with a shared identity read
    // the same entries and so move together.
    if (b < 0 || b + 1 >= residuals_.size()) continue;
    ZRV2_vector_2d p;
    spline_->spline_control_point(p, i, 1);
    p.x += residuals_[b];
    p.y += residuals_[b + 1];
    spline_->set_spline_control_point(i, p);
  }
  return true;
}
