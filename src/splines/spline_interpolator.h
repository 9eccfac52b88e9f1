#pragma once
// The interpolation solver of one spline node: computes the free control points of a spline so that
// the curve meets its interpolation conditions (points, derivatives, directions, lengths,
// curvatures at given parameters). Knots, weights, order, periodicity and the freedom of each
// control point are inputs. A square system of point and derivative conditions is linear and solved
// with one banded (cyclic banded for a periodic spline) factorisation that the record keeps for later
// corrections; any other system is solved by a Newton iteration with step halving. The record is
// made, owned and destroyed by its spline node; it does not own the spline.

#include <cstdint>
#include <memory>

#include "foundation/containers/small_array.h"
#include "foundation/linalg/banded_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/values/vector_2d.h"
#include "splines/spline_solver_row.h"

class ZRV2_manager_globals;
class ZRV2_spline;

// One condition as handed to the solver.
struct zrv2_spline_condition {
  int32_t type = 0;        // ZRV_BS_ITYPE_*
  double parameter = 0.0;  // curve parameter
  ZRV2_vector_2d target;   // point or vector; CURVATURE and DERIV1_LEN use x
  double weight = 1.0;     // interpolation weight; 1 marks a condition never removed
  int32_t skip = 0;        // 1: no row is built
};

using zrv2_spline_condition_array = ZRV2_small_array<zrv2_spline_condition>;

// The equations of a condition type are zrv2_interp_equation_count (splines/spline_knots.h).

// Equation balance of n control points against m conditions, removing conditions of the lowest
// weights (below 1 - tau, equal weights together) while the balance is negative. Statuses
// (ZRV_BS_ISTATUS_*, may be null) become SOLVED or REMOVED, or all OVER_DEFINED when the balance stays
// negative. Identities with at least one control point not FIXED give two unknowns each. Null
// freedoms or identities count no unknowns; null conditions count no equations.
int32_t zrv2_spline_prune_overdefinition(int32_t n, const int32_t* freedoms, const int32_t* identities, int32_t m,
                                         const zrv2_spline_condition* conditions, int32_t* statuses, double tau);

class ZRV2_spline_interpolator {
 public:
  // Newton iterations end when the counter reaches this value (at most 39 iterations).
  static constexpr int32_t kIterationLimit = 40;
  // Step-halving trials per iteration (t down to 2^-9).
  static constexpr int32_t kLineSearchTrials = 10;
  // Largest system that falls back on a dense solve when a cyclic band cannot be factorised.
  static constexpr int32_t kDenseFallbackLimit = 100;

  explicit ZRV2_spline_interpolator(ZRV2_spline* spline);
  ~ZRV2_spline_interpolator();
  ZRV2_spline_interpolator(const ZRV2_spline_interpolator&) = delete;
  ZRV2_spline_interpolator& operator=(const ZRV2_spline_interpolator&) = delete;

  // Solves for the free control points. Returns ZRV_BS_STATUS_OK (control points hold the result),
  // ZRV_BS_STATUS_OVER_DEFINED (more equations than unknowns) or ZRV_BS_STATUS_NOT_SOLVED; unusable
  // input (null arrays, order below 2, knots that make no curve, n < 1) answers ZRV_BS_STATUS_BAD_DATA.
  // Control points are written only on OK. Writes the angle and curvature scales into the context.
  int32_t solve(int32_t periodic, int32_t order, int32_t direct, const double* knots, int32_t n, const double* weights,
                const int32_t* freedoms, const int32_t* identities, int32_t m, const zrv2_spline_condition* conditions,
                ZRV2_vector_2d* control_points, double size_tolerance, ZRV2_manager_globals* context);

  // One Newton step from the sparse Jacobian J (M x N, N >= M) and residuals F: step := -J^-1 F for a
  // square system, the least-length step J^T z with (J J^T) z = -F otherwise. True on success.
  bool linear_step(const zrv2_sparse_row_builder& jacobian, Tarnis::zrv2::matrix::v1::vector& step,
                   const Tarnis::zrv2::matrix::v1::vector& residuals, int32_t periodic, int32_t lower, int32_t upper,
                   double tolerance, ZRV2_manager_globals* context);

  // Moves the spline's control points by the correction of condition a for residual r, solved with the
  // kept factorisation. False (nothing moved) without a spline, a factorised kept matrix, or when
  // a has no pair of equations in the last solve.
  bool correct_for_condition(int32_t a, const ZRV2_vector_2d& r, double tolerance);

  ZRV2_spline* spline() const { return spline_; }
  void set_spline(ZRV2_spline* spline) { spline_ = spline; }
  // The factorised matrix kept from the last square linear solve; null otherwise.
  Tarnis::zrv2::matrix::v1::ZRV2_matrix_banded* kept_factorisation() const { return kept_.get(); }
  const ZRV2_small_int_array& unknown_map() const { return unknown_map_; }
  const Tarnis::zrv2::matrix::v1::vector& residuals() const { return residuals_; }

 private:
  ZRV2_spline* spline_;                                                 // not owned
  std::unique_ptr<Tarnis::zrv2::matrix::v1::ZRV2_matrix_banded> kept_;  // cyclic or not; owned
  ZRV2_small_int_array unknown_map_;                                    // x column per control point, or -1
  Tarnis::zrv2::matrix::v1::vector residuals_;                          // one entry per equation
};
