// Stand-ins for the members that the solve entry, the strategy cascade and the dependent-equation
// analysis call and that are built in other files of the numerical solver (preparation, Newton
// iteration, Jacobian, rank analysis, minimisation, continuation). Each is the smallest
// honest answer: preparations and solves fail, tests answer "no", passes do nothing, so the entry
// decides nothing and compute reports a failed solve. Each body goes when its own file defines it.

#include <limits>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "numeric/subdiagram.h"

namespace Tarnis::zrv2::matrix::v1 {
// PROVISIONAL: the rank analysis of the matrix layer is built with the SVD kernels; until then the
// analysis fails (rank 0).
int rank_analysis(const matrix&, ZRV2_manager_globals*, int*, double*, int*, int, int, int) { return 0; }
// PROVISIONAL: the truncated least-squares step is built with the SVD kernels; until then it fails.
int solve_pseudo_inverse(const matrix&, const vector&, vector&, ZRV2_manager_globals*) { return 0; }
}  // namespace Tarnis::zrv2::matrix::v1

// ---- preparation of an attempt ----
// PROVISIONAL: the preparation of a numerical attempt is not built; it fails.
int ZRV2_subdiagram::process_for_compute(int, int*, ZRV2_stack<ZRV2_g_node>&, int) { return 0; }
// PROVISIONAL: the preparation for the analysis is not built; it fails.
int ZRV2_subdiagram::process_for_analysis(int) { return 0; }
// PROVISIONAL: the derivative contexts are not refreshed from the records yet.
void ZRV2_subdiagram::refresh_derivative_contexts() {}

// ---- Newton iteration ----
// PROVISIONAL: the Newton iteration is not built; the solve fails.
int ZRV2_subdiagram::solve_numerically(int, int, double* residual, int* attempted, int*, int*) {
  if (residual != nullptr) *residual = std::numeric_limits<double>::infinity();
  if (attempted != nullptr) *attempted = 1;
  return 0;
}
// PROVISIONAL: residuals are not formed yet; the norm is unknown (infinite).
double ZRV2_subdiagram::residual_norm(Tarnis::zrv2::matrix::v1::vector&) {
  return std::numeric_limits<double>::infinity();
}
// PROVISIONAL: steps are not applied yet.
int ZRV2_subdiagram::apply_step(const Tarnis::zrv2::matrix::v1::vector&) { return 0; }
// PROVISIONAL: the size-step limit is not built; every step is refused.
int ZRV2_subdiagram::limit_size_steps(Tarnis::zrv2::matrix::v1::vector&, int) { return 0; }
// PROVISIONAL: the start-position rules are not built; nothing moves.
int ZRV2_subdiagram::find_start_position() { return 0; }
// PROVISIONAL: the convergence test is not built; nothing counts as converged.
int ZRV2_subdiagram::is_converged(const Tarnis::zrv2::matrix::v1::vector&, int) { return 0; }
// PROVISIONAL: the Jacobian assembly is not built; the matrix stays as given.
void ZRV2_subdiagram::form_jacobian(Tarnis::zrv2::matrix::v1::matrix&, Tarnis::zrv2::matrix::v1::vector&) {}

// ---- minimisation and continuation ----
// PROVISIONAL: constrained minimisation is not built; it fails.
int ZRV2_subdiagram::minimise(double*, int*) { return 0; }
// PROVISIONAL: homotopy continuation is not built; it fails.
int ZRV2_subdiagram::solve_numerically_using_homotopy(int, int, ZRV2_solve_state*, const int*, double*, int*) {
  return 0;
}
