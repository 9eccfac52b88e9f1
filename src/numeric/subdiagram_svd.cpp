// Rank tests of the subdiagram's Jacobian and its singular steps: the second-order step across a
// rank-deficient point and the search for a nearby singular solution (both only behind the kit's
// compute-singular switch).

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/linalg/maths_callbacks.h"
#include "foundation/linalg/sparse_col.h"
#include "foundation/linalg/sparse_rank.h"
#include "interface/maths_handover.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "numeric/equation_rows.h"
#include "numeric/matrix_row.h"
#include "numeric/formed_jacobian.h"
#include "numeric/subdiagram.h"
#include "numeric/svd.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

constexpr int kScalableSetKind = 7;
// Bounds the outer rounds of the singular search. Each round computes one null-space step and then
// tries it at shrinking lengths.
constexpr int kMaxOuterIterations = 40;
constexpr int kMaxTries = 40;
constexpr int kLateTries = 5;
constexpr int kLateOuterIteration = 5;
// Limits both dimensions of the dense bordered system in zrv2_singular_newton_step. A larger
// system is refused there with 0 before any matrix is allocated.
constexpr int kMaxSingularSystem = 1000;
constexpr double kMeritWeightFactor = 0.1;
constexpr double kStallFactor = 0.001;
// Below this size the dense rank analysis is as quick as the band one.
constexpr int kBandRankSize = 100;
// The band analysis costs about 24 n^2 b against some 20 n^3 for the dense one: wider bands go dense.
constexpr int kBandShare = 4;

// A node counts when it is of the set kind itself or lies directly in another node of that kind.
// Null counts as no.
bool is_scalable_set(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  if (g->kind() == kScalableSetKind) return true;
  ZRV2_g_node* const set = g->containing_set(0);
  return set != nullptr && set != g && set->kind() == kScalableSetKind;
}

// Calls f(equation index, H, variables) for every active equation of the main rows: H is the
// equation's second derivatives (n x n, zeroed before each row call) and `variables` the distinct
// columns the row reports, below n. The rows narrow `limits` as they do in the Jacobian assembly;
// without it they get a zeroed vector of their own.
template <class F>
void for_each_hessian(ZRV2_subdiagram* sub, int n, mx::vector* limits, F&& f) {
  mx::matrix h(n, n);
  mx::vector zeroed(n);
  std::vector<int> columns;
  std::vector<int> variables;
  sub->rows.for_each([&](ZRV2_matrix_row* row) {
    // A row lists one column per term; the buffer allows for repeated columns.
    columns.assign(static_cast<std::size_t>(4 * n + 64), -1);
    int count = 0;
    row->collect_variables(&count, columns.data());
    count = std::clamp(count, 0, static_cast<int>(columns.size()));
    variables.clear();
    for (int i = 0; i < count; ++i) {
      const int c = columns[static_cast<std::size_t>(i)];
      // Duplicates must go because project_hessian sums over pairs of listed variables: a column
      // listed twice would have its diagonal term counted four times.
      if (c >= 0 && c < n && std::find(variables.begin(), variables.end(), c) == variables.end())
        variables.push_back(c);
    }
    for (int position = 0; position < row->entry_count(); ++position) {
      const int e = row->equation_index(position);
      // A negative index marks an equation that is switched off. It has no row in U, so it must
      // not reach f.
      if (e < 0) continue;
      h.set_zero();
      if (limits == nullptr) zeroed.set_zero();
      row->add_second_derivatives(h, limits != nullptr ? *limits : zeroed, position);
      f(e, h, variables);
    }
  });
}

// V0^T H V0 (k x k) over the listed variables, V0 the first k columns of v.
void project_hessian(const mx::matrix& h, const std::vector<int>& variables, const mx::matrix& v, int k, double weight,
                     mx::matrix& out) {
  // Adds to `out` instead of overwriting it, so that the caller can sum over equations; the caller
  // zeroes it first. Only listed variables are visited, which relies on H being zero elsewhere.
  for (int a = 0; a < k; ++a)
    for (int b = 0; b < k; ++b) {
      double sum = 0.0;
      for (int i : variables)
        for (int j : variables) sum += v(i, a) * h(i, j) * v(j, b);
      out(a, b) += weight * sum;
    }
}

// z = U^T f, f padded with zeros.
mx::vector left_project(const mx::matrix& u, const mx::vector& f) {
  mx::vector z(u.cols());
  const int rows = std::min(u.rows(), f.size());
  for (int j = 0; j < u.cols(); ++j) {
    double sum = 0.0;
    for (int e = 0; e < rows; ++e) sum += u(e, j) * f[e];
    z[j] = sum;
  }
  return z;
}

// Merit of the singular search: the residual outside the null space plus the weighted squares of
// the small singular values that should vanish.
double singular_merit(const mx::vector& z, const mx::vector& s, int m, int n, int k, double weight) {
  // Singular values are ordered with the null space first, and the first n - m of them exist only
  // because there are fewer equations than variables. With m = 3, n = 5 and rank 2, k is 3: z[3]
  // and z[4] are the residual part, and s[2] is the one value that should vanish.
  double t = 0.0, v = 0.0;
  for (int j = k; j < n && j < z.size(); ++j) t += z[j] * z[j];
  for (int j = std::max(0, n - m); j < k && j < s.size(); ++j) v += s[j] * s[j];
  return t + weight * v;
}

// Decomposition state of the singular search.
struct singular_state {
  // Columns 0 to n - rank - 1 of v span the null space. The matching left null vectors of the real
  // equations are columns n - m to n - rank - 1 of u.
  mx::matrix u, v;
  mx::vector s;
  int rank = 0;
  double cut = 0.0;
};

}  // namespace

// Answers 0 for a null subdiagram or when a primary or secondary record touches a scalable set;
// otherwise the rows decide. Both singular entry points of the subdiagram ask this before they do
// any work.
int zrv2_singular_steps_allowed(ZRV2_subdiagram* sub) {
  if (sub == nullptr) return 0;
  for (const auto& r : sub->primary_records)
    if (r != nullptr && is_scalable_set(r->g_node)) return 0;
  for (const auto& r : sub->secondary_records)
    if (r != nullptr && is_scalable_set(r->g_node)) return 0;
  return zrv2_rows_allow_singular_steps(static_cast<ZRV2_matrix_row*>(sub->rows.head));
}

ZRV2_matrix_row* ZRV2_subdiagram::objective_row() { return static_cast<ZRV2_matrix_row*>(objective_rows.head); }

// Splits the step by the SVD. Along the regular directions it is the ordinary linear step; in the
// null space, where the linear term vanishes, it solves the quadratic term of each dependent
// equation. False means that no step was produced and `step` is untouched.
bool ZRV2_subdiagram::second_order_step(zrv2_matrix& jacobian, zrv2_vector& residuals, int m, int n,
                                        zrv2_vector& step) {
  if (context == nullptr || m <= 0 || n <= 0 || zrv2_singular_steps_allowed(this) == 0) return false;
  // The negated comparison also turns away a NaN maximum. With m <= n guaranteed, p never exceeds
  // k, which the column indices below depend on.
  if (!(jacobian.max_abs() >= context->relative_tolerance) || m > n) return false;
  singular_state d;
  if (mx::ordered_svd(jacobian, m, n, &d.rank, &d.cut, d.u, d.v, d.s, context) == 0) return false;
  // p counts the dependent equations and k the null directions. With m = 4, n = 6 and rank 3, p is
  // 1 and k is 3, and the left null vector is column n - m = 2 of U.
  const int p = m - d.rank;
  const int k = n - d.rank;
  if (p <= 0 || k <= 0 || d.v.cols() < n) return false;
  const double tau = context->angular_resolution;

  // One k x k form for each left null vector: the equations' second derivatives, weighted by that
  // vector and restricted to the null space.
  std::vector<mx::matrix> q(static_cast<std::size_t>(p), mx::matrix(k, k));
  for (mx::matrix& qt : q) qt.set_zero();
  for_each_hessian(this, n, nullptr, [&](int e, const mx::matrix& h, const std::vector<int>& variables) {
    if (e >= d.u.rows()) return;
    for (int t = 0; t < p; ++t)
      project_hessian(h, variables, d.v, k, d.u(e, n - m + t), q[static_cast<std::size_t>(t)]);
  });

  const mx::vector z = left_project(d.u, residuals);
  mx::vector y(n);
  for (int t = 0; t < p; ++t) {
    const double dz = z[n - m + t];
    mx::matrix& qt = q[static_cast<std::size_t>(t)];
    if (k == 1) {
      // Solves q y^2 / 2 + dz = 0, which has a real root only when q and dz have opposite signs.
      // With q = 2 and dz = -4, y is sqrt(4) = 2. A product too close to zero ends the loop and
      // leaves the null-space part at zero.
      if (qt(0, 0) * dz > -tau) break;
      if (t < n) y[t] += std::sqrt(-2.0 * dz / qt(0, 0));
      continue;
    }
    mx::vector values;
    mx::matrix vectors;
    if (zrv2_jacobi_eigen(qt, k, values, vectors) < 0) break;
    zrv2_sort_eigen_by_magnitude(values, vectors, k);
    // The eigenvalues are sorted by magnitude, so the first with a sign opposite to dz is taken.
    // The same quadratic is then solved along its eigenvector, and the contributions of several
    // dependent equations add up in y.
    int chosen = -1;
    for (int i = 0; i < k && chosen < 0; ++i)
      if (dz * values[i] < 0.0) chosen = i;
    if (chosen < 0 || std::fabs(values[chosen]) < tau) break;
    const double a = std::sqrt(-2.0 * dz / values[chosen]);
    for (int i = 0; i < k; ++i) y[i] += a * vectors(i, chosen);
  }
  // The regular directions start at k. A singular value of exactly zero gives no movement instead
  // of a division by zero.
  for (int j = k; j < n; ++j) y[j] = d.s[j] != 0.0 ? -z[j] / d.s[j] : 0.0;

  step.resize(n);
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += d.v(i, j) * y[j];
    step[i] = sum;
  }
  return true;
}

// Builds one linear system whose unknowns are m multipliers for each left null vector u_t,
// followed by the k null-space coordinates y shared by all of them. Each block has n rows for the
// condition that J^T u_t vanishes, plus one border row. Only y is handed back; 0 means no step.
int zrv2_singular_newton_step(ZRV2_subdiagram* sub, const zrv2_matrix& jacobian, const zrv2_matrix& u,
                              const zrv2_matrix& v, int m, int n, int rank, zrv2_vector& y, zrv2_vector* limits) {
  if (sub == nullptr) return 0;
  const int p = m - rank;
  const int k = n - rank;
  if (p <= 0 || k <= 0) return 0;
  // For one dependent equation the system is square: m = 3, n = 4 and rank 2 give 5 rows and 5
  // columns. With rank 1 there are 10 rows and 9 columns, hence the pseudo-inverse below.
  const long rows = static_cast<long>(p) * (n + 1);
  const long cols = static_cast<long>(p) * m + k;
  if (rows > kMaxSingularSystem || cols > kMaxSingularSystem) return 0;
  mx::matrix a(static_cast<int>(rows), static_cast<int>(cols));
  a.set_zero();
  mx::vector rhs(static_cast<int>(rows));
  const int y_column = p * m;
  for (int t = 0; t < p; ++t) {
    // Takes the same left null vectors as second_order_step, but from the last one backwards. The
    // Hessian loop below must use the same order, or weights and blocks would not match.
    const int ui = k - 1 - t;
    if (ui < 0 || ui >= u.cols()) return 0;
    const int top = t * (n + 1);
    for (int i = 0; i < n; ++i) {
      double jtu = 0.0;
      for (int e = 0; e < m; ++e) {
        a(top + i, t * m + e) = jacobian(e, i);
        jtu += jacobian(e, i) * u(e, ui);
      }
      rhs[top + i] = jtu;
    }
    // The border row ties down the multipliers' component along u_t, which the n rows above hardly
    // see because J^T u_t is close to zero.
    for (int e = 0; e < m; ++e) a(top + n, t * m + e) = u(e, ui);
  }
  for_each_hessian(sub, n, limits, [&](int e, const mx::matrix& h, const std::vector<int>& variables) {
    if (e >= m) return;
    for (int t = 0; t < p; ++t) {
      const double w = u(e, k - 1 - t);
      const int top = t * (n + 1);
      for (int i : variables)
        for (int c = 0; c < k; ++c) {
          double sum = 0.0;
          for (int j : variables) sum += h(i, j) * v(j, c);
          a(top + i, y_column + c) += w * sum;
        }
    }
  });
  mx::vector x;
  if (mx::solve_pseudo_inverse(a, rhs, x, sub->context) == 0) return 0;
  y.resize(k);
  for (int c = 0; c < k; ++c) y[c] = x[y_column + c];
  return 1;
}

// The case m == n, where the small singular values can be driven to zero directly. Entry (i, j) of
// e is the derivative of s[i] along null direction j, and the k x k system e y = s gives the
// coordinates.
int zrv2_singular_newton_step_square(ZRV2_subdiagram* sub, const zrv2_matrix& u, const zrv2_matrix& v,
                                     const zrv2_vector& s, int n, int rank, zrv2_vector& y) {
  if (sub == nullptr) return 0;
  const int k = n - rank;
  if (k <= 0) return 0;
  mx::matrix e(k, k);
  e.set_zero();
  for_each_hessian(sub, n, nullptr, [&](int eq, const mx::matrix& h, const std::vector<int>& variables) {
    if (eq >= u.rows()) return;
    mx::matrix projected(k, k);
    projected.set_zero();
    project_hessian(h, variables, v, k, 1.0, projected);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) e(i, j) += u(eq, i) * projected(j, i);
  });
  mx::vector rhs(k);
  for (int i = 0; i < k; ++i) rhs[i] = s[i];
  return ZRV_solve_general_linear(e, rhs, y, sub->context) ? 1 : 0;
}

// Moves the geometry towards a nearby point where the Jacobian loses rank, using steps inside the
// null space. At full rank a zero *flag returns 1 at once, while a nonzero one lets the search
// treat the smallest singular value as if it were zero.
int ZRV2_subdiagram::seek_singular_solution(zrv2_matrix& work, zrv2_vector& residuals, int m, int n, zrv2_vector& aux,
                                            int* flag) {
  if (context == nullptr || flag == nullptr || m <= 0 || n < m || zrv2_singular_steps_allowed(this) == 0) return 0;
  const double linear = context->linear_resolution;
  const double tau = context->angular_resolution;
  singular_state d;
  form_jacobian(work, aux);
  if (mx::ordered_svd(work, m, n, &d.rank, &d.cut, d.u, d.v, d.s, context) == 0) return 0;
  int r = std::min(m, d.rank);
  bool forced = false;
  if (r == m) {
    if (*flag == 0) return 1;
    r = m - 1;
    forced = true;
  }
  int k = n - r;
  residual_norm(residuals);
  mx::vector z = left_project(d.u, residuals);
  const double weight = std::pow(kMeritWeightFactor * linear / tau, 2);
  double merit = singular_merit(z, d.s, m, n, k, weight);
  if (forced) {
    const int first = n - m;
    // The quotient z / s is the length of the ordinary step in this direction. If it is already
    // below the linear resolution, there is nothing for a singular search to gain. For example,
    // with a resolution of 1e-8, z = 1e-12 and s = 0.01 give a step of 1e-10.
    if (std::fabs(d.s[first]) > std::fabs(z[first]) / linear) {
      *flag = 0;
      return 1;
    }
    // The remaining directions must already be settled to within the linear resolution; otherwise
    // the forced search is not started.
    for (int j = first + 1; j < n; ++j)
      if (std::fabs(z[j]) / linear > std::fabs(d.s[j])) {
        *flag = 0;
        return 1;
      }
  }

  mx::vector change(n);  // accumulated since the search began
  auto apply = [&](const mx::vector& c) {
    // The copy keeps the caller's vector intact, since it is scaled again for the next attempt.
    mx::vector step(c);
    apply_step(step);
    rows.for_each([](ZRV2_matrix_row* row) { row->finalise_parameters(); });
  };
  auto undo_all = [&]() {
    // Takes back the sum of all steps so far and recomputes the residuals, so that they describe
    // the restored geometry.
    apply(Tarnis::zrv2::matrix::v1::negated(change));
    residual_norm(residuals);
  };

  for (int outer = 0; outer < kMaxOuterIterations; ++outer) {
    mx::vector y;
    const int ok = m == n ? zrv2_singular_newton_step_square(this, d.u, d.v, d.s, n, r, y)
                          : zrv2_singular_newton_step(this, work, d.u, d.v, m, n, r, y, &aux);
    if (ok == 0 || y.size() < k) return 0;
    mx::vector c(n);
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int j = 0; j < k; ++j) sum += d.v(i, j) * y[j];
      c[i] = sum;
    }
    const double size = c.max_abs();
    const int tries = outer >= kLateOuterIteration ? kLateTries : kMaxTries;
    bool success = false;
    for (int attempt = 0; attempt < tries; ++attempt) {
      // Steps are applied on top of each other, so shortening means stepping back. After c, adding
      // -c/2 leaves c/2 in total, and adding -c/4 then leaves c/4: the net step halves with each
      // attempt.
      if (attempt == 1) c.scale_by(-0.5);
      else if (attempt > 1) c.scale_by(0.5);
      change.add(c);
      apply(c);
      // `size` belongs to the full step and is not updated by the halving, so within a round this
      // can only be met on the first attempt. A step this small ends the search, and the
      // convergence test decides whether the position is kept.
      if (size < kStallFactor * linear) {
        residual_norm(residuals);
        const int converged = is_converged(residuals, 1);
        if (converged == 0) undo_all();
        *flag = 1;
        return converged;
      }
      form_jacobian(work, aux);
      singular_state next;
      if (mx::ordered_svd(work, m, n, &next.rank, &next.cut, next.u, next.v, next.s, context) == 0) continue;
      int r2 = std::min(m, next.rank);
      if (forced && r2 == m) r2 = m - 1;
      if (r2 < r) {
        r = r2;
        k = n - r;
        d = next;
        success = true;
        continue;
      }
      // At equal rank the merit must fall for the step to be accepted. A higher rank is not
      // accepted, and the next attempt shortens the step.
      if (r2 == r) {
        residual_norm(residuals);
        const double next_merit = singular_merit(left_project(next.u, residuals), next.s, m, n, k, weight);
        if (next_merit < merit) {
          merit = next_merit;
          d = next;
          success = true;
          break;
        }
      }
    }
    if (!success) {
      undo_all();
      return 0;
    }
  }
  return 0;
}

// Chooses between the band and the dense analysis. The dense one is used without a kit, for small
// matrices, and when the application's own maths functions are complete and take over at this
// size.
int zrv2_jacobian_rank_analysis(const mx::matrix& jacobian, ZRV2_manager_globals* kit, int* marks, double* ratio,
                                int* gap, int strict, int use_gap, int mode) {
  const int n = std::max(jacobian.rows(), jacobian.cols());
  const bool application_decomposes =
      kit != nullptr && mx::maths_table_complete(kit->maths) && mx::effective_maths_cutoff(kit->lapack_cutoff) < n;
  if (kit != nullptr && n >= kBandRankSize && !application_decomposes) {
    const mx::sparse_col<double> sparse(jacobian);
    // The band width limit is a quarter of the size, for example 50 for n = 200. A negative rank
    // means that the band analysis gave no answer, and the dense one follows.
    const int rank = mx::sparse_rank_analysis(sparse, {kit->relative_tolerance, kit->angular_resolution},
                                              n / kBandShare, marks, ratio, gap, strict, use_gap, mode);
    if (rank >= 0) return rank;
  }
  return mx::rank_analysis(jacobian, kit, marks, ratio, gap, strict, use_gap, mode);
}

// Forms the Jacobian afresh and stores the dependency marks in dependent_flags. The rank is
// compared with the equation count, so spare variables are no deficiency: 5 equations in 8
// variables with rank 5 give 0.
int ZRV2_subdiagram::rank_deficient(int mark) {
  if (equation_count <= 0) return 0;
  matrix_size = std::max(variable_count, equation_count);
  dependent_flags.assign(static_cast<std::size_t>(matrix_size), 0);
  zrv2_formed_jacobian jacobian;
  zrv2_vector limits(variable_count);
  jacobian.form(*this, limits);
  std::vector<int> marks(static_cast<std::size_t>(matrix_size), 0);
  const int rank = jacobian.rank_analysis(context, marks.data(), nullptr, nullptr, 0, 0, 0);
  for (int i = 0; i < matrix_size; ++i)
    dependent_flags[static_cast<std::size_t>(i)] = marks[static_cast<std::size_t>(i)];
  if (rank == equation_count) return 0;
  if (mark != 0) mark_dependent_rows();
  return 1;
}

// Switches inactive inequalities that oscillate back on as equations, then tests the rank. Returns
// 1 if the enlarged system is dependent; otherwise it marks every oscillating inequality as forced
// and returns 0.
int ZRV2_subdiagram::reactivate_violated(int mark) {
  inequalities.for_each([&](ZRV2_matrix_row* row) {
    auto* const inequality = dynamic_cast<ZRV2_inequality_row*>(row);
    if (inequality == nullptr || inequality->equation_count != -1 || inequality->is_oscillating() == 0) return;
    ZRV2_variable_g_node* variable = nullptr;
    ZRV2_matrix_row* const driving = inequality->companion_row(&variable);
    if (driving != nullptr && driving->owner_list == &rows_second && driving->is_linked()) {
      driving->report_value(variable);
      // The index is taken before the count grows, which keeps the numbering contiguous. From a
      // count of 5, a driving row with one equation gets index 5, the inequality gets 6, and the
      // count ends at 7.
      driving->set_equation_index(0, equation_count);
      driving->move_to_list(&rows, nullptr);
      driving->move_to_back();
      equation_count += std::max(0, static_cast<int>(driving->equation_count));
    }
    inequality->equation_count = 1;
    inequality->set_first_equation(equation_count);
    equation_count += 1;
  });
  if (rank_deficient(mark) == 1) return 1;
  inequalities.for_each([&](ZRV2_matrix_row* row) {
    auto* const inequality = dynamic_cast<ZRV2_inequality_row*>(row);
    if (inequality != nullptr && inequality->is_oscillating() != 0) inequality->forced = 1;
  });
  return 0;
}
