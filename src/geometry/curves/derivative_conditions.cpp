/*
 * Finds curve parameters at which a quantity of the curve, such as direction, curvature, radius, a
 * derivative vector or length, meets a target. The drivers wrap one target in a problem object and
 * iterate on a single parameter, while the pair forms solve for the parameters of two help points
 * at once. The mixed forms read the target from the other geometry and the value forms receive it
 * as an argument; both then hand it to a driver. Input help points supply the starting parameters,
 * and output help points, which may be null, receive the results even when a solve fails.
 */
#include "geometry/curves/derivative_conditions.h"

#include <cmath>

#include "foundation/newton/bound_status.h"
#include "foundation/newton/newtraph_1d.h"
#include "geometry/curves/curve_help_points.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/curve_problems.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curves;

namespace {

using HP = ZRV2_help_point;

// A missing help point reads as parameter 0, which then serves as the start of the iteration.
double parameter_of(const HP* h, ZRV2_geometry* g) { return h != nullptr ? h->parameter(g->solve_state, 1) : 0.0; }

// Callers that do not want a result pass null, so each form can write its outputs without testing
// them.
void set_parameter(HP* h, double t) {
  if (h != nullptr) h->set_parameter(t);
}

bool solve_1d(ZRV2_SI_newtraph_1D& problem, ZRV2_geometry* curve, double start, double* out,
              ZRV2_bound_status* status) {
  // Written first, so a failed solve leaves the start value in out. Since start is passed by
  // value, out may point at the caller's own start variable, as the tail functions do.
  if (out != nullptr) *out = start;
  // A start that is not finite never reaches the engine, and status is then left untouched.
  if (curve == nullptr || !std::isfinite(start)) return false;
  ZRV2_newtraph_1D engine(&problem);
  double root = start;
  const int ok = engine.solve(root, start, both_sides_forced(curve->context), curve->context, 0);
  // The engine may have moved root before giving up, so it is published only on success.
  if (ok != 0 && out != nullptr) *out = root;
  // Copied on failure as well, so the caller can see how the iteration ended.
  zrv2_copy_engine_status(status, engine.status());
  return ok != 0;
}

template <class Problem>
bool pair_form(Problem& problem, ZRV2_geometry* curve, ZRV2_geometry* other, const HP* h1, const HP* h2, HP* o1, HP* o2,
               ZRV2_bound_status* status) {
  // Both starts are read before any output is written, so an output help point may be the same
  // object as an input one.
  const double u0 = parameter_of(h1, curve), v0 = parameter_of(h2, other);
  double u = u0, v = v0;
  const bool ok = zrv2_solve_two_parameter_problem(&problem, curve, u0, v0, u, v, status);
  // Written whether or not the solve succeeded. u and v begin as the start values, so they hold
  // those unless the solver changed them.
  set_parameter(o1, u);
  set_parameter(o2, v);
  return ok;
}

// The other geometry's quantity at h2 (evaluated with its side state), as the mixed forms need it.
struct OtherQuantity {
  bool known = false;
  double value = 0.0;
  V vector;
};

// Decides whether a help point is carried by its parameter or by its position, and whether the
// other geometry is evaluated at that parameter.
bool is_curve(ZRV2_geometry* g) { return g->reference_kind() == 3; }

// When the other geometry is a curve, o2 keeps h2's parameter; other kinds keep their position.
void keep_other(ZRV2_geometry* other, const HP* h2, HP* o2) {
  if (o2 == nullptr || h2 == nullptr) return;
  // The parameter is read with the other geometry's own solve state, not with that of the curve
  // being solved.
  if (is_curve(other)) o2->set_parameter(parameter_of(h2, other));
  else o2->copy_current_from(other->solve_state, *h2);
}

// The unsupported pair: both outputs at the current help points, false.
bool not_handled(ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2, HP* o1, HP* o2) {
  // Status is not written on this path, so only the false result tells the caller that no solve
  // took place.
  if (o1 != nullptr && h1 != nullptr) o1->copy_current_from(curve->solve_state, *h1);
  if (o2 != nullptr && h2 != nullptr) o2->copy_current_from(other->solve_state, *h2);
  return false;
}

// Runs the driver for this curve when its side is unset, else keeps its parameter.
template <class Driver>
bool mixed_tail(ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2, HP* o1, HP* o2,
                ZRV2_bound_status* status, int side, Driver driver) {
  double t = parameter_of(h1, curve);
  bool ok = true;
  // With the side already set the driver is not called: the parameter is kept and the result is
  // true without the condition being checked. The driver takes t by value as its start and writes
  // the root back through &t, or the start again if it fails.
  if (side == 2) ok = driver(t, &t, status);
  set_parameter(o1, t);
  keep_other(other, h2, o2);
  return ok;
}

V derivative_of(ZRV2_geometry* other, const HP* h2, int other_side, int order) {
  V d1, d2;
  // Both derivatives come from one evaluation and order picks one; a value other than 1 selects
  // the second. For a geometry that is not a curve nothing is evaluated and the default vector is
  // returned.
  if (is_curve(other)) other->evaluate(parameter_of(h2, other), nullptr, &d1, &d2, 1, other_side);
  return order == 1 ? d1 : d2;
}

}  // namespace

// ---- Drivers ----

bool zrv2_solve_direction_point(double angle, double start, ZRV2_geometry* curve, double* out,
                                ZRV2_bound_status* status) {
  // The problem object lives on the stack and is used only while solve_1d runs; the other drivers
  // follow the same pattern with their own target.
  ZRV2_dir_point_data problem(curve, angle);
  return solve_1d(problem, curve, start, out, status);
}
bool zrv2_solve_curvature_point(double curvature, double start, ZRV2_geometry* curve, double* out,
                                ZRV2_bound_status* status) {
  ZRV2_curv_point_data problem(curve, curvature);
  return solve_1d(problem, curve, start, out, status);
}
bool zrv2_solve_radius_point(double radius, double start, ZRV2_geometry* curve, double* out,
                             ZRV2_bound_status* status) {
  ZRV2_radius_point_data problem(curve, radius);
  return solve_1d(problem, curve, start, out, status);
}
bool zrv2_solve_first_derivative_point(const V& v, double start, ZRV2_geometry* curve, double* out,
                                       ZRV2_bound_status* status) {
  ZRV2_deriv1_point_data problem(curve, v);
  return solve_1d(problem, curve, start, out, status);
}
bool zrv2_solve_second_derivative_point(const V& v, double start, ZRV2_geometry* curve, double* out,
                                        ZRV2_bound_status* status) {
  ZRV2_deriv2_point_data problem(curve, v);
  return solve_1d(problem, curve, start, out, status);
}
bool zrv2_solve_length_point(double fixed, double length, int reverse, double start, ZRV2_geometry* curve, double* out,
                             ZRV2_bound_status* status) {
  // fixed, length and reverse go unchanged into the problem object; only the free parameter is
  // iterated, from start.
  ZRV2_curve_length_point_data problem(curve, fixed, length, reverse);
  return solve_1d(problem, curve, start, out, status);
}

// ---- Pair forms ----

bool zrv2_pair_direction_parameters(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2,
                                    HP* o1, HP* o2, ZRV2_bound_status* status) {
  if (curve == nullptr || other == nullptr) return false;
  // In the pair forms the sign goes into the problem object, because both sides vary and there is
  // no fixed target to negate as in the mixed and value forms.
  ZRV2_dir_points_data problem(curve, other, sign);
  return pair_form(problem, curve, other, h1, h2, o1, o2, status);
}
bool zrv2_pair_curvature_parameters(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2,
                                    HP* o1, HP* o2, ZRV2_bound_status* status) {
  if (curve == nullptr || other == nullptr) return false;
  ZRV2_curv_points_data problem(curve, other, sign);
  return pair_form(problem, curve, other, h1, h2, o1, o2, status);
}
bool zrv2_pair_radius_parameters(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2,
                                 HP* o1, HP* o2, ZRV2_bound_status* status) {
  if (curve == nullptr || other == nullptr) return false;
  ZRV2_radius_points_data problem(curve, other, sign);
  return pair_form(problem, curve, other, h1, h2, o1, o2, status);
}
bool zrv2_pair_first_derivative_parameters(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other,
                                           const HP* h2, HP* o1, HP* o2, ZRV2_bound_status* status) {
  if (curve == nullptr || other == nullptr) return false;
  ZRV2_deriv1_points_data problem(curve, other, sign);
  return pair_form(problem, curve, other, h1, h2, o1, o2, status);
}
bool zrv2_pair_second_derivative_parameters(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other,
                                            const HP* h2, HP* o1, HP* o2, ZRV2_bound_status* status) {
  if (curve == nullptr || other == nullptr) return false;
  ZRV2_deriv2_points_data problem(curve, other, sign);
  return pair_form(problem, curve, other, h1, h2, o1, o2, status);
}
// Both help points lie on the same curve, so that curve is passed twice and both parameters are
// read and solved on it. There is no sign.
bool zrv2_pair_length_parameters(double length, ZRV2_geometry* curve, const HP* h1, const HP* h2, HP* o1, HP* o2,
                                 ZRV2_bound_status* status) {
  if (curve == nullptr) return false;
  ZRV2_curve_length_points_data problem(curve, length);
  return pair_form(problem, curve, curve, h1, h2, o1, o2, status);
}

// ---- Mixed forms ----

bool zrv2_mixed_direction_parameter(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2,
                                    HP* o1, HP* o2, ZRV2_bound_status* status, int side, int other_side) {
  if (curve == nullptr || other == nullptr) return false;
  V d;
  // A curve gives its first derivative at h2 and a line its direction. Other kinds have no
  // direction to match and go to not_handled.
  if (is_curve(other)) d = derivative_of(other, h2, other_side, 1);
  else if (other->kind() == LINE) other->line_direction(d, 1);
  else return not_handled(curve, h1, other, h2, o1, o2);
  // Sign 0 asks for the opposite direction. Negating the vector before atan2 keeps the angle
  // within -pi to pi: (0, 2) becomes (0, -2), which gives -pi/2 instead of pi/2.
  if (sign == 0) d = V(-d.x, -d.y);
  const double angle = std::atan2(d.y, d.x);
  // The lambda captures by reference, which holds because mixed_tail calls it before returning.
  return mixed_tail(curve, h1, other, h2, o1, o2, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_direction_point(angle, t, curve, out, s);
  });
}

bool zrv2_mixed_curvature_parameter(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2,
                                    HP* o1, HP* o2, ZRV2_bound_status* status, int side, int other_side) {
  if (curve == nullptr || other == nullptr) return false;
  const int k = other->kind();
  double target = 0.0;
  // A curve is measured at the parameter of h2. Lines and circles are measured at parameter 0
  // instead, since h2 carries no parameter that is read for them.
  if (is_curve(other)) target = zrv2_curve_curvature(other, parameter_of(h2, other), 1, other_side);
  else if (k == LINE || k == CIRCLE || k == FIXED_RADIUS_CIRCLE)
    target = zrv2_curve_curvature(other, 0.0, 1, other_side);
  else return not_handled(curve, h1, other, h2, o1, o2);
  // Sign 0 looks for the same amount of curvature with the opposite sign: a target of 0.5 becomes
  // -0.5.
  if (sign == 0) target = -target;
  return mixed_tail(curve, h1, other, h2, o1, o2, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_curvature_point(target, t, curve, out, s);
  });
}

bool zrv2_mixed_radius_parameter(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2,
                                 HP* o1, HP* o2, ZRV2_bound_status* status, int side, int other_side) {
  if (curve == nullptr || other == nullptr) return false;
  const int k = other->kind();
  double target = 0.0;
  // Same choice of kinds and parameter as in the curvature form, but the solve runs on the radius
  // itself and not on its reciprocal.
  if (is_curve(other)) target = zrv2_curve_radius_of_curvature(other, parameter_of(h2, other), 1, other_side);
  else if (k == LINE || k == CIRCLE || k == FIXED_RADIUS_CIRCLE)
    target = zrv2_curve_radius_of_curvature(other, 0.0, 1, other_side);
  else return not_handled(curve, h1, other, h2, o1, o2);
  if (sign == 0) target = -target;
  return mixed_tail(curve, h1, other, h2, o1, o2, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_radius_point(target, t, curve, out, s);
  });
}

bool zrv2_mixed_first_derivative_parameter(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other,
                                           const HP* h2, HP* o1, HP* o2, ZRV2_bound_status* status, int side,
                                           int other_side) {
  if (curve == nullptr || other == nullptr) return false;
  // The whole vector is the target, length included, unlike the direction form, which keeps only
  // the angle.
  V target = derivative_of(other, h2, other_side, 1);
  if (sign == 0) target = V(-target.x, -target.y);
  return mixed_tail(curve, h1, other, h2, o1, o2, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_first_derivative_point(target, t, curve, out, s);
  });
}

bool zrv2_mixed_second_derivative_parameter(int sign, ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other,
                                            const HP* h2, HP* o1, HP* o2, ZRV2_bound_status* status, int side,
                                            int other_side) {
  if (curve == nullptr || other == nullptr) return false;
  // Order 2 selects the second derivative; from here on the steps match the first derivative form.
  V target = derivative_of(other, h2, other_side, 2);
  if (sign == 0) target = V(-target.x, -target.y);
  return mixed_tail(curve, h1, other, h2, o1, o2, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_second_derivative_point(target, t, curve, out, s);
  });
}

// ---- Value forms ----

namespace {

template <class Driver>
bool value_tail(ZRV2_geometry* curve, const HP* h1, HP* o1, ZRV2_bound_status* status, int side, Driver driver) {
  // Counterpart of mixed_tail for a target given by value: the same rule for side applies, but
  // there is no second help point to carry over.
  double t = parameter_of(h1, curve);
  bool ok = true;
  if (side == 2) ok = driver(t, &t, status);
  set_parameter(o1, t);
  return ok;
}

}  // namespace

bool zrv2_value_direction_parameter(int sign, ZRV2_geometry* curve, const HP* h1, double angle, HP* o1,
                                    ZRV2_bound_status* status, int side) {
  if (curve == nullptr) return false;
  if (sign == 0) {
    // The opposite direction lies half a turn away. One subtraction brings the sum back for angles
    // from -pi to pi: pi/2 becomes 3pi/2 and then -pi/2, while -pi/2 becomes pi/2 and stays. With
    // any other sign the angle is passed on as given.
    angle += kPi;
    if (angle > kPi) angle -= kTwoPi;
  }
  return value_tail(curve, h1, o1, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_direction_point(angle, t, curve, out, s);
  });
}

bool zrv2_value_curvature_parameter(int sign, ZRV2_geometry* curve, const HP* h1, double curvature, HP* o1,
                                    ZRV2_bound_status* status, int side) {
  if (curve == nullptr) return false;
  // The sign is settled before the tail runs, so the driver sees only the final target.
  const double target = sign == 0 ? -curvature : curvature;
  return value_tail(curve, h1, o1, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_curvature_point(target, t, curve, out, s);
  });
}

bool zrv2_value_radius_parameter(int sign, ZRV2_geometry* curve, const HP* h1, double radius, HP* o1,
                                 ZRV2_bound_status* status, int side) {
  if (curve == nullptr) return false;
  const double target = sign == 0 ? -radius : radius;
  return value_tail(curve, h1, o1, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_radius_point(target, t, curve, out, s);
  });
}

bool zrv2_vector_first_derivative_parameter(int sign, ZRV2_geometry* curve, const HP* h1, const V& v, HP* o1,
                                            ZRV2_bound_status* status, int side) {
  if (curve == nullptr) return false;
  // Both components are negated, which reverses the vector and keeps its length: (3, -1) becomes
  // (-3, 1).
  const V target = sign == 0 ? V(-v.x, -v.y) : v;
  return value_tail(curve, h1, o1, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_first_derivative_point(target, t, curve, out, s);
  });
}

bool zrv2_vector_second_derivative_parameter(int sign, ZRV2_geometry* curve, const HP* h1, const V& v, HP* o1,
                                             ZRV2_bound_status* status, int side) {
  if (curve == nullptr) return false;
  // The caller's vector is left alone; target is a separate value that the lambda refers to during
  // the solve.
  const V target = sign == 0 ? V(-v.x, -v.y) : v;
  return value_tail(curve, h1, o1, status, side, [&](double t, double* out, ZRV2_bound_status* s) {
    return zrv2_solve_second_derivative_point(target, t, curve, out, s);
  });
}

bool zrv2_value_length_parameter(ZRV2_geometry* curve, const HP* h1, double fixed, double length, int reverse, HP* o1,
                                 ZRV2_bound_status* status) {
  if (curve == nullptr) return false;
  double t = parameter_of(h1, curve);
  // Unlike the other value forms this one takes no side and solves on each call. t is both start
  // and result, so after a failure o1 receives the parameter read from h1.
  const bool ok = zrv2_solve_length_point(fixed, length, reverse, t, curve, &t, status);
  set_parameter(o1, t);
  return ok;
}
