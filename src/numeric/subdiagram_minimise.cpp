// Constrained minimisation of a subdiagram: the objective row (a minimum-distance constraint) is
// driven to a minimum while every other row stays satisfied, by Lagrange-Newton steps on the
// first-order optimality conditions. Each step solves the symmetric block system
//   [ H  -J^T ] [dx]   [-g]
//   [-J   0   ] [dl] = [ c]
// with H the Hessian of the Lagrangian f - l^T c, J the constraints' Jacobian, g = grad f - J^T l.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "evaluate/model_statistics.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/maths_handover.h"
#include "interface/solve_state.h"
#include "interface/timers.h"
#include "manager/stack.h"
#include "nodes/geometry_node.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/subdiagram_minimise.h"
#include "numeric/svd.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kIterationLimit = 60;
constexpr int kReducedVariableCount = 200;  // above this many variables the block system may shrink
constexpr double kStepAllowance = 1.1;      // a step may exceed no limit by more than this factor
constexpr double kNoObjective = -100.0;     // the previous objective value before any was seen
constexpr double kProximalWeight = 0.1;     // step curvature added to every variable (the objective's is 2)
constexpr int kProximalSteps = 2;           // the steps that carry it, from the start of a minimisation

template <class F>
int any_row(ZRV2_row_list& rows, F&& f) {
  int any = 0;
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (f(row) != 0) any = 1;
  });
  return any;
}

void end_solve_all(ZRV2_row_list& rows) {
  rows.for_each([](ZRV2_matrix_row* row) { row->end_solve(); });
}

// a = the negated solution of K a = rhs: the linear solve, else the pseudo-inverse on a copy.
bool solve_kkt(const mx::matrix& k, const mx::vector& rhs, mx::vector& a, ZRV2_manager_globals* context) {
  const mx::matrix untouched = k;
  const auto finite = [&a](int size) {
    if (a.size() < size) return false;
    for (int i = 0; i < size; ++i)
      if (!std::isfinite(a[i])) return false;
    return true;
  };
  if (ZRV_solve_general_linear(k, rhs, a, context) && finite(rhs.size())) return true;
  return mx::solve_pseudo_inverse(untouched, rhs, a, context) != 0 && finite(rhs.size());
}

}  // namespace

void zrv2_assemble_kkt_matrix(const mx::matrix& jacobian, const mx::matrix& hessian, mx::matrix& kkt, int m, int n) {
  kkt.reshape(n + m, n + m);
  kkt.set_zero();
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) kkt(a, b) = hessian(a, b);
  for (int e = 0; e < m; ++e)
    for (int a = 0; a < n; ++a) {
      kkt(a, n + e) = -jacobian(e, a);
      kkt(n + e, a) = -jacobian(e, a);
    }
}

void zrv2_stack_kkt_rhs(const mx::vector& gradient, const mx::vector& residuals, mx::vector& rhs, int m, int n) {
  rhs.resize(n + m);
  for (int i = 0; i < n; ++i) rhs[i] = gradient[i];
  for (int e = 0; e < m; ++e) rhs[n + e] = -residuals[e];
}

int zrv2_number_used_columns(const mx::matrix& jacobian, const mx::matrix& hessian, int m, int n,
                             std::vector<int>& column_map) {
  column_map.assign(static_cast<std::size_t>(std::max(n, 0)), -1);
  int used = 0;
  for (int c = 0; c < n; ++c) {
    bool any = false;
    for (int r = 0; r < m && !any; ++r) any = jacobian(r, c) != 0.0;
    for (int r = 0; r < n && !any; ++r) any = hessian(r, c) != 0.0 || hessian(c, r) != 0.0;
    if (any) column_map[static_cast<std::size_t>(c)] = used++;
  }
  return used;
}

void zrv2_reduce_kkt_blocks(int q, const std::vector<int>& column_map, const mx::matrix& jacobian,
                            const mx::matrix& hessian, const mx::vector& gradient, int m, mx::matrix& jacobian_r,
                            mx::matrix& hessian_r, mx::vector& gradient_r) {
  const int n = static_cast<int>(column_map.size());
  jacobian_r.reshape(std::max(m, 1), std::max(q, 1));
  jacobian_r.set_zero();
  hessian_r.reshape(std::max(q, 1), std::max(q, 1));
  hessian_r.set_zero();
  gradient_r.resize(std::max(q, 1));
  gradient_r.set_zero();
  for (int i = 0; i < n; ++i) {
    const int a = column_map[static_cast<std::size_t>(i)];
    if (a < 0) continue;
    for (int r = 0; r < m; ++r) jacobian_r(r, a) = jacobian(r, i);
    for (int j = 0; j < n; ++j) {
      const int b = column_map[static_cast<std::size_t>(j)];
      if (b >= 0) hessian_r(a, b) = hessian(i, j);
    }
    gradient_r[a] = gradient[i];
  }
}

double ZRV2_subdiagram::lagrangian_gradient_norm(mx::vector& gradient, const mx::matrix& jacobian,
                                                 const mx::vector& multipliers) {
  const int n = variable_count;
  gradient.resize(std::max(n, 1));
  gradient.set_zero();
  ZRV2_matrix_row* const objective = objective_row();
  if (objective != nullptr && n > 0) {
    objective->set_equation_index(0, 0);
    mx::matrix& row = minimise_gradient_row;
    row.reshape(1, n);
    row.set_zero();
    mx::vector limits(n);
    const double bound = zrv2_model_size(context);
    for (int i = 0; i < n; ++i) limits[i] = bound;
    objective->add_jacobian(row, limits);
    // Rows that depend on the objective add their chained derivatives while the main rows are
    // passive (their chain flags cleared) and the objective is active.
    if (dependences.head != nullptr) {
      std::vector<std::int32_t> saved;
      rows.for_each([&](ZRV2_matrix_row* r) {
        saved.push_back(r->chain_flag);
        r->chain_flag = 0;
      });
      const std::int32_t objective_flag = objective->chain_flag;
      objective->chain_flag = 1;
      dependences.for_each([&](ZRV2_matrix_row* r) { r->add_jacobian(row, limits); });
      objective->chain_flag = objective_flag;
      std::size_t k = 0;
      rows.for_each([&](ZRV2_matrix_row* r) { r->chain_flag = saved[k++]; });
    }
    for (int i = 0; i < n; ++i) gradient[i] = row(0, i);
  }
  const int m = std::min({equation_count, jacobian.rows(), multipliers.size()});
  for (int i = 0; i < n && i < jacobian.cols(); ++i) {
    double s = 0.0;
    for (int e = 0; e < m; ++e) s += jacobian(e, i) * multipliers[e];
    gradient[i] -= s;
  }
  double norm = 0.0;
  for (int i = 0; i < n; ++i) norm += gradient[i] * gradient[i];
  return norm;
}

void ZRV2_subdiagram::lagrangian_hessian(mx::matrix& hessian, mx::vector& auxiliary, const mx::vector& multipliers) {
  const int n = variable_count;
  hessian.reshape(std::max(n, 1), std::max(n, 1));
  hessian.set_zero();
  auxiliary.resize(std::max(n, 1));
  ZRV2_matrix_row* const objective = objective_row();
  if (objective != nullptr) {
    objective->set_equation_index(0, 0);
    objective->add_second_derivatives(hessian, auxiliary, 0);
  }
  // The constraint curvature is kept (minimise_fresh stays set): with the objective's curvature
  // alone the step cannot follow a curved constraint, and a point pulled to its nearest place on a
  // circle never converges.
  if (minimise_fresh == 0) return;
  // The curvature of every active constraint, weighted by its multiplier: -sum l_e H_e.
  mx::matrix& single = minimise_curvature;
  single.reshape(std::max(n, 1), std::max(n, 1));
  rows.for_each([&](ZRV2_matrix_row* row) {
    for (int position = 0; position < row->entry_count(); ++position) {
      const int e = row->equation_index(position);
      if (e < 0 || e >= multipliers.size() || multipliers[e] == 0.0) continue;
      single.set_zero();
      row->add_second_derivatives(single, auxiliary, position);
      // Every value takes one product of its own: the order of the values does not matter, and the
      // column-major walk reads and writes both matrices in place.
      const double weight = multipliers[e];
      double* const to = hessian.data();
      const double* const from = single.data();
      const std::int64_t to_rows = hessian.rows(), from_rows = single.rows();
      for (int b = 0; b < n; ++b)
        for (int a = 0; a < n; ++a) to[a + b * to_rows] -= weight * from[a + b * from_rows];
    }
  });
}

int ZRV2_subdiagram::kkt_converged(const mx::vector& gradient, const mx::vector& solution, double previous_objective,
                                   int coarse) {
  const int n = variable_count;
  const int m = equation_count;
  if (m <= 0) return 1;
  const double theta = coarse != 0 ? zrv2_linear_resolution(context) : zrv2_angular_resolution(context);
  bool multipliers_still = true;
  for (int i = 0; i < m && n + i < solution.size(); ++i)
    if (std::fabs(solution[n + i]) > theta) {
      multipliers_still = false;
      break;
    }
  if (multipliers_still) return 1;
  ZRV2_matrix_row* const objective = objective_row();
  if (objective != nullptr && std::fabs(objective->row_scale(0, 0, 1) - previous_objective) < theta) return 1;
  for (int j = 0; j < n && j < gradient.size(); ++j)
    if (std::fabs(gradient[j]) > theta) return 0;
  return 1;
}

void ZRV2_subdiagram::add_multiplier_step(const mx::vector& solution, mx::vector& multipliers) {
  const int n = variable_count;
  for (int i = 0; i < multipliers.size() && n + i < solution.size(); ++i) multipliers[i] += solution[n + i];
}

int ZRV2_subdiagram::minimise(double* best_merit, int* done) {
  R8K_scoped_timer timer(kTimerKindSolver, context != nullptr ? context->timer_manager : nullptr,
                         "ZRV2_subdiagram::minimise", 1, false);
  if (done != nullptr) *done = 0;
  analysis_running = 0;
  {
    ZRV2_stack<ZRV2_g_node> collected;
    int frozen = 0;
    const int prepared = process_for_compute(0, &frozen, collected, 0);
    while (ZRV2_g_node* const g = collected.pop()) g->requeue_for_resolution();
    if (prepared == 0) return 0;
  }
  return minimise_prepared(best_merit, done);
}

int ZRV2_subdiagram::minimise_prepared(double* best_merit, int* done) {
  set_tight_tolerances();

  // Inequalities start active; the rows start their discontinuity checks afresh.
  const int n = variable_count;
  const int numbered = std::max({numbered_equation_count, equation_count, 1});
  mx::vector c(numbered);
  activate_inequalities(c, 1);
  rows.for_each([](ZRV2_matrix_row* row) { row->reset_discontinuity_checks(); });
  const int m = equation_count;
  const int rows_held = std::max({m, numbered_equation_count, 1});
  if (c.size() < rows_held) c.resize(rows_held);

  mx::matrix j(rows_held, std::max(n, 1));
  mx::vector d(std::max(n, 1)), g(std::max(n, 1)), lambda(std::max(m, 1)), aux(std::max(n, 1));
  mx::vector a(std::max(n + m, 1)), step(std::max(n, 1)), rhs, reduced_rhs, reduced_a;
  mx::matrix h(std::max(n, 1), std::max(n, 1)), k, jr, hr;
  mx::vector gr;
  std::vector<int> column_map;
  lambda.set_zero();
  for (int i = 0; i < a.size(); ++i) a[i] = 1.0;
  double previous = kNoObjective;

  double merit = 0.0;
  auto evaluate = [&]() {
    const double r = residual_norm(c);
    form_jacobian(j, d);
    merit = r + lagrangian_gradient_norm(g, j, lambda);
  };

  int result = 0;
  bool final_test = false;
  double best = 0.0;
  if (m > 0 && n > 0) {
    evaluate();
    best = merit;
    bool reduced_used = false;
    int iteration = 0;
    for (;; ++iteration) {
      if (iteration >= kIterationLimit) {
        final_test = true;
        break;
      }
      if (context != nullptr && zrv2_poll_abort_by_option(context, 0) != 0) {
        final_test = true;
        break;
      }
      if (is_converged(c, 0) != 0 && kkt_converged(g, a, previous, 0) != 0) {
        result = 3;
        end_solve_all(rows);
        break;
      }
      ZRV2_matrix_row* const objective = objective_row();
      previous = objective != nullptr ? objective->row_scale(0, 0, 1) : 0.0;
      rows.for_each([](ZRV2_matrix_row* row) { row->fix_parameter_sides(); });
      if (any_row(rows, [](ZRV2_matrix_row* row) { return row->find_touching_points(); }) != 0 ||
          any_row(rows, [](ZRV2_matrix_row* row) { return row->clear_parameter_flag(); }) != 0) {
        evaluate();
        best = std::min(best, merit);
      }
      lagrangian_hessian(h, aux, lambda);
      // A proximal term on every variable: each step is the least move that meets the linearised
      // constraints and lowers the objective. Without it the variables the objective does not reach
      // have no curvature until the multipliers grow, and where the objective's own ends cannot meet
      // (a point pulled toward a place out of reach) those variables alone chase the constraints from
      // side to side while the pulled geometry never leaves its help point. The term changes no
      // stationary point, only the path to it. It is needed only while the multipliers form: the
      // first steps set the path, and held on every step it slows the later ones to a crawl (each a
      // few hundredths shorter than the one before) until the iteration limit is met first.
      if (iteration < kProximalSteps)
        for (int i = 0; i < n; ++i) h(i, i) += kProximalWeight;

      // The block system, reduced to the columns in use when that pays.
      int q = n;
      if (n > kReducedVariableCount && (iteration == 0 || reduced_used))
        q = zrv2_number_used_columns(j, h, m, n, column_map);
      bool solved = false;
      rhs.resize(n + m);
      if (q < m || q >= n / 2) {
        zrv2_assemble_kkt_matrix(j, h, k, m, n);
        zrv2_stack_kkt_rhs(g, c, rhs, m, n);
        solved = solve_kkt(k, rhs, a, context);
      } else {
        reduced_used = true;
        zrv2_reduce_kkt_blocks(q, column_map, j, h, g, m, jr, hr, gr);
        zrv2_assemble_kkt_matrix(jr, hr, k, m, q);
        zrv2_stack_kkt_rhs(gr, c, reduced_rhs, m, q);
        solved = solve_kkt(k, reduced_rhs, reduced_a, context);
        if (solved) {
          a.resize(n + m);
          for (int i = 0; i < n; ++i) {
            const int mapped = column_map[static_cast<std::size_t>(i)];
            a[i] = mapped >= 0 ? reduced_a[mapped] : 0.0;
          }
          for (int e = 0; e < m; ++e) a[n + e] = reduced_a[q + e];
        }
      }

      if (!solved) {
        if (iteration > 0) {
          result = is_converged(c, 1) != 0 && kkt_converged(g, a, previous, 1) != 0 ? 2 : 0;
          end_solve_all(rows);
          break;
        }
        jiggle(1.0);
        for (int e = 0; e < lambda.size(); ++e) lambda[e] = 1.0;
        evaluate();
        best = std::min(best, merit);
        previous = kNoObjective;
        continue;
      }

      // No variable moves more than its limit allows (the multipliers shrink with the step).
      double v = kStepAllowance;
      for (int i = 0; i < n; ++i)
        if (std::fabs(a[i]) > d[i]) v = std::min(v, d[i] / std::fabs(a[i]));
      if (v < 1.0)
        for (int i = 0; i < a.size(); ++i) a[i] *= v;
      step.resize(n);
      for (int i = 0; i < n; ++i) step[i] = a[i];
      if (limit_size_steps(step, 0) != 0) {
        if (any_row(rows, [](ZRV2_matrix_row* row) { return row->clear_parameter_flag(); }) != 0) {
          apply_step(step);
          add_multiplier_step(a, lambda);
          check_size_bounds(step, 0, 1);
          evaluate();
        } else {
          apply_step(step);
          add_multiplier_step(a, lambda);
          evaluate();
          rows.for_each([](ZRV2_matrix_row* row) { row->reset_parameter_cache(); });
          if (check_size_bounds(step, 0, 1) != 0 ||
              any_row(rows, [](ZRV2_matrix_row* row) { return row->clear_parameter_flag(); }) != 0)
            evaluate();
        }
      } else if (check_size_bounds(step, 0, 0) != 0) {
        evaluate();
      }
      best = std::min(best, merit);
      end_solve_all(rows);
    }
  }

  if (final_test) {
    const int activation = activate_inequalities(c, 0);
    if (activation == 2) {
      result = 0;
    } else {
      if (activation == 1) residual_norm(c);
      result = is_converged(c, 1) != 0 && kkt_converged(g, a, previous, 1) != 0 ? 2 : 0;
    }
  }

  if (result == 0) {
    for (const auto& r : primary_records)
      if (r != nullptr && r->g_node != nullptr) r->g_node->reset_current_transform(1);
  } else {
    store_solution(result == 2 ? 1 : 0);
  }
  rows.erase_all();
  rows_second.erase_all();
  inequalities.erase_all();
  dependences.erase_all();
  release_records();
  if (best_merit != nullptr) *best_merit = std::min(merit, best);
  if (done != nullptr) *done = 1;
  return result;
}
