// Convergence test, residual norm and inequality activation of the subdiagram.

#include <algorithm>
#include <cmath>

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "numeric/equation_rows.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"

namespace {

constexpr int kCircleKind = 2;
constexpr int kTangentKind = 7;
constexpr int kRadiusFreedom = 2;
constexpr int kInactiveRecordState = 4;
// 2.2 linear resolutions: at a resolution of 1e-6, a radius below 2.2e-6 counts as tiny.
constexpr double kTinyRadiusFactor = 2.0 * 1.1;

double solve_angle_scale(ZRV2_model_statistics* counts) {
  return zrv2_angle_scale(counts != nullptr ? counts->state() : nullptr);
}

}  // namespace

// Judges up to four stages, each entered only if the one before held: main rows, inequalities,
// parameter sides and, for a coarse request, tangencies on tiny circles. The residuals must
// already match the present geometry, since nothing here recomputes them.
int ZRV2_subdiagram::is_converged(const zrv2_vector& residuals, int coarse) {
  double linear = tight_linear_tolerance;
  double angular = tight_angular_tolerance;
  // Minimising with dependences loosens the main rows' tolerances even when the caller asked for
  // the tight test; the parameter sides and the last stage still go by the caller's argument.
  const bool use_coarse = coarse != 0 || (minimise_requested != 0 && dependences.head != nullptr);
  if (use_coarse && context != nullptr) {
    linear = context->linear_resolution;
    angular = context->angular_resolution * solve_angle_scale(counts);
  }
  // Every main row is judged (no early exit), then the inequalities against the tight pair.
  int satisfied = 1;
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (row->active_equation_count() > 0 && row->is_satisfied(residuals, linear, angular) == 0) satisfied = 0;
  });
  if (satisfied == 0) return 0;
  inequalities.for_each([&](ZRV2_matrix_row* row) {
    // The return value cannot stop the walk, so the flag skips the remaining rows once one has
    // failed.
    if (satisfied != 0 && row->is_satisfied(residuals, tight_linear_tolerance, tight_angular_tolerance) == 0)
      satisfied = 0;
  });
  if (satisfied == 0) return 0;
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (satisfied != 0 && row->check_parameter_sides(coarse) == 0) satisfied = 0;
  });
  if (satisfied == 0 || coarse == 0) return satisfied;
  // A tangency on a circle whose tiny radius was set aside must hold to the tight pair.
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (satisfied == 0) return;
    ZRV2_d_node* const d = row->d_node();
    if (d == nullptr || d->kind != kTangentKind) return;
    if (tiny_fixed_circle(d->first_end_node()) == 0 && tiny_fixed_circle(d->second_end_node()) == 0) return;
    if (row->is_satisfied(residuals, tight_linear_tolerance, tight_angular_tolerance) == 0) satisfied = 0;
  });
  return satisfied;
}

int ZRV2_subdiagram::tiny_fixed_circle(ZRV2_g_node* g) {
  if (g == nullptr || context == nullptr || g->kind() != kCircleKind) return 0;
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr || geometry->allow_zero_radius()) return 0;
  ZRV2_subdiagram_g_record* const record = linked_record(g);
  // Only a record with exactly three freedoms, whose radius freedom (index 2) reads state 4, goes
  // on to the size test.
  if (record == nullptr || record->freedom_count != 3 || record->is_fixed(kRadiusFreedom) != kInactiveRecordState)
    return 0;
  return geometry->circle_radius(1) < kTinyRadiusFactor * context->linear_resolution ? 1 : 0;
}

int ZRV2_subdiagram::activate_inequalities(zrv2_vector& /*residuals*/, int forced) {
  // The driving rows are judged on their own residuals, which the pass writes itself.
  int total = numbered_equation_count;
  // The pass writes the new total through its last argument. Starting from the numbered count, not
  // from equation_count, keeps repeated activations from piling up.
  const int result = zrv2_activate_inequalities(this, numbered_equation_count, forced, variable_count, &total);
  equation_count = total;
  return result;
}

// Rows add into the vector, so it is cleared first. The result is the squared norm: analysis_solve
// accepts a step at 0.99 of it, so 100 must fall to 99, which takes the plain norm only from 10 to
// about 9.95.
double ZRV2_subdiagram::residual_norm(zrv2_vector& residuals) {
  residuals.set_zero();
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (row->active_equation_count() > 0) row->add_residuals(residuals);
  });
  inequalities.for_each([&](ZRV2_matrix_row* row) {
    if (row->first_equation_index() >= 0) row->add_residuals(residuals);
  });
  return residuals.norm_squared();
}

void ZRV2_subdiagram::mark_dependent_rows() {
  const int flags = static_cast<int>(dependent_flags.size());
  rows.for_each([&](ZRV2_matrix_row* row) {
    for (int i = 0; i < row->entry_count(); ++i) {
      const int e = row->equation_index(i);
      // A zero entry triggers the marking, and one is enough for the whole row. Negative codes and
      // numbers past the end of the flags are skipped; the return below leaves this row only, and
      // the walk goes on.
      if (e >= 0 && e < flags && dependent_flags[static_cast<std::size_t>(e)] == 0) {
        row->mark_nodes_solved();
        return;
      }
    }
  });
}
