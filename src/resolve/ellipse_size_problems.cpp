/*
 * Supplies ZRV2_newtraph_2D with pairs of equations in an angle u and a scale v, for an ellipse
 * scaled about its fixed centre. The first equation sets a signed distance to a point or a line,
 * the second makes the contact perpendicular. evaluate returns both residuals with their partial
 * derivatives, while the bound handlers and step limits confine the iteration. The centre is
 * captured at construction, so the ellipse must stay alive and unchanged during a solve.
 */
#include "resolve/ellipse_size_problems.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_numeric::kHalfPi;
using zrv2_numeric::kTwoPi;

using zrv2_vec::minus;
using zrv2_vec::perp;

V centre_of(ZRV2_geometry* e) {
  V c;
  e->ellipse_center(c, 1);
  return c;
}

// The ellipse's parameter range: the extended one when it has end extensions, else [0, 2 pi].
double limit_of(ZRV2_geometry* e, bool upper) {
  double hi = kTwoPi, lo = 0.0;
  e->limits(hi, lo);
  return upper ? hi : lo;
}

// E_v at u: point, first and second derivative, and R = E(u) - O. False for a non-finite request.
bool scaled_at(ZRV2_geometry* e, const V& centre, double u, double v, V& p, V& d1, V& d2, V& r) {
  if (!std::isfinite(u) || !std::isfinite(v)) return false;
  V at, e1, e2;
  e->evaluate(u, &at, &e1, &e2, 1, 2);
  // R stays unscaled because P = O + v R, which makes R the derivative of P with respect to v. The
  // derivatives in u simply grow by the factor v.
  r = minus(at, centre);
  p = V(centre.x + v * r.x, centre.y + v * r.y);
  d1 = V(v * e1.x, v * e1.y);
  d2 = V(v * e2.x, v * e2.y);
  return true;
}

}  // namespace

// The scale limits are given upper first: an angular resolution of 0.001 would allow scales from
// 0.001 to 1000.
ZRV2_ell_po_data::ZRV2_ell_po_data(ZRV2_geometry* ellipse, const V& q, double d,
                                   const ZRV2_ellipse_size_tolerances& tol)
    : ellipse_(ellipse),
      q_(q),
      d_(d),
      centre_(centre_of(ellipse)),
      tol_(tol),
      u_limits_(ellipse, 0),
      v_limits_(1.0 / tol.angular, tol.angular) {}

int ZRV2_ell_po_data::evaluate(ZRV2_nr2_eval& rec, double u, double v) {
  V P, P1, P2, R;
  if (!scaled_at(ellipse_, centre_, u, v, P, P1, P2, R)) return 0;
  const double speed = V::length(P1);
  if (!(speed > 0.0)) return 0;
  const V T(P1.x / speed, P1.y / speed);
  // T' = (P'' - (P''.T) T) / |P'|.
  const double along = V::dot(P2, T);
  const V T1((P2.x - along * T.x) / speed, (P2.y - along * T.y) / speed);
  // Scaling leaves the directions T and N unchanged, so the v derivatives below need only R. For
  // radii 3 and 2 about the origin, major axis along x, at u = 0 and v = 1, P is (3, 0) and N is
  // (1, 0): the point (1, 0) solves d = 2, and (5, 0) solves d = -2.
  const V N = perp(T);
  const V N1 = perp(T1);
  const V delta = minus(P, q_);
  rec = ZRV2_nr2_eval(V::dot(delta, N) - d_, V::dot(delta, T), V::dot(delta, N1) + V::dot(P1, N), V::dot(R, N),
                      V::dot(delta, T1) + V::dot(P1, T), V::dot(R, T));
  return 1;
}

int ZRV2_ell_po_data::bound_handler_u(ZRV2_SI_bound_handler** handler) {
  // The handler is a member of the problem, so the caller must not delete it or use it after the
  // problem is gone.
  if (handler != nullptr) *handler = &u_limits_;
  return 1;
}

int ZRV2_ell_po_data::bound_handler_v(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = &v_limits_;
  return 1;
}

int ZRV2_ell_po_data::max_step_u(double, double& step) {
  step = kHalfPi;
  return 1;
}

int ZRV2_ell_po_data::max_step_v(double v, double& step) {
  step = 0.9 * v;  // one step never reaches a zero or negative scale
  return 1;
}

// T and N are unit vectors, so both residuals are lengths and can be held against length
// tolerances.
int ZRV2_ell_po_data::is_converged(double f, double g) { return std::fabs(f) < tol_.size && std::fabs(g) < tol_.size; }

int ZRV2_ell_po_data::is_acceptable(double f, double g) {
  return std::fabs(f) < tol_.linear && std::fabs(g) < tol_.linear;
}

// u_limits_ is built from upper_ and lower_, so the class must declare those two before it:
// members are initialised in declaration order, not in the order written here. The base has a
// separate u_limits_, which is why bound_handler_u is defined again.
ZRV2_ext_ell_po_data::ZRV2_ext_ell_po_data(ZRV2_geometry* ellipse, const V& q, double d,
                                           const ZRV2_ellipse_size_tolerances& tol)
    : ZRV2_ell_po_data(ellipse, q, d, tol),
      upper_(limit_of(ellipse, true)),
      lower_(limit_of(ellipse, false)),
      u_limits_(ellipse, upper_, lower_) {}

int ZRV2_ext_ell_po_data::bound_handler_u(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = &u_limits_;
  return 1;
}

int ZRV2_ext_ell_po_data::max_step_u(double, double& step) {
  // A quarter of the range; for a full turn this is pi / 2, the same as the base class uses.
  step = (upper_ - lower_) * 0.25;
  return 1;
}

ZRV2_ext_ell_l_data::ZRV2_ext_ell_l_data(const V& line_point, const V& line_direction, ZRV2_geometry* ellipse, double d,
                                         const ZRV2_ellipse_size_tolerances& tol)
    : l_(line_point),
      w_(line_direction),
      ellipse_(ellipse),
      d_(d),
      centre_(centre_of(ellipse)),
      tol_(tol),
      upper_(limit_of(ellipse, true)),
      lower_(limit_of(ellipse, false)),
      u_limits_(ellipse, upper_, lower_),
      v_limits_(1.0 / tol.angular, tol.angular) {
  // With a unit direction the cross products in evaluate are true distances; otherwise d would be
  // compared with a scaled number.
  w_.normalise();
}

int ZRV2_ext_ell_l_data::evaluate(ZRV2_nr2_eval& rec, double u, double v) {
  V P, P1, P2, R;
  if (!scaled_at(ellipse_, centre_, u, v, P, P1, P2, R)) return 0;
  // The second residual is the derivative of the distance in u, so the same cross product rightly
  // appears twice: as g and as the u derivative of f. It vanishes where the tangent runs parallel
  // to the line.
  rec = ZRV2_nr2_eval(V::cross(minus(P, l_), w_) - d_, V::cross(P1, w_), V::cross(P1, w_), V::cross(R, w_),
                      V::cross(P2, w_), 0.0);
  return 1;
}

int ZRV2_ext_ell_l_data::bound_handler_u(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = &u_limits_;
  return 1;
}

int ZRV2_ext_ell_l_data::bound_handler_v(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = &v_limits_;
  return 1;
}

int ZRV2_ext_ell_l_data::max_step_u(double, double& step) {
  step = (upper_ - lower_) * 0.25;
  return 1;
}

int ZRV2_ext_ell_l_data::max_step_v(double v, double& step) {
  step = 0.9 * v;
  return 1;
}

int ZRV2_ext_ell_l_data::is_converged(double f, double g) {
  // Here g is the speed along the curve times the sine of the angle to the line, so the tolerance
  // bounds that product and not the angle.
  return std::fabs(f) < tol_.size && std::fabs(g) < tol_.size;
}

int ZRV2_ext_ell_l_data::is_acceptable(double f, double g) {
  return std::fabs(f) < tol_.linear && std::fabs(g) < tol_.linear;
}
