// Fitting an elliptical arc on a chord to a segment area or an arc length.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/numeric_constants.h"
#include "geometry/curves/gl_integral.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/d_node.h"
#include "profile/hxb_loop_hub.h"
#include "profile/hxb_loop_hub_math.h"

using namespace zrv2_hub;

namespace {

constexpr int kMaxSteps = 10;
constexpr int kMaxHalvings = 10;
constexpr double kDifferenceStep = 1e-6;
constexpr double kRadiusFloor = 1e-4;
// The pivot, as a fraction of the largest entry, below which a 3 x 3 system is singular.
constexpr double kPivotFraction = 1e-12;
// The ridge, as a fraction of the trace, added to the normal equations of the least-squares step.
constexpr double kRidgeFraction = 1e-12;
// The pivot fraction of the ridged normal equations (they are never nearer singular than the ridge).
constexpr double kNormalPivotFraction = 1e-15;
// The lower bound of an unknown that has none (the parameter t).
constexpr double kNoFloor = -9e99;

// An ellipse x(t) = q + A cos t d + B sin t n, n the left normal of d.
struct Ellipse {
  V q;
  V d;
  double A;
  double B;
  V n() const { return V(-d.y, d.x); }
  V at(double t) const { return add(q, add(mul(d, A * std::cos(t)), mul(n(), B * std::sin(t)))); }
  V tangent(double t) const { return add(mul(d, -A * std::sin(t)), mul(n(), B * std::cos(t))); }
  double parameter(const V& p) const {
    const V r = sub(p, q);
    double t = std::atan2(B > 0.0 ? dot(r, n()) / B : 0.0, A > 0.0 ? dot(r, d) / A : 0.0);
    if (t < 0.0) t += zrv2_numeric::kTwoPi;
    return t;
  }
};

double speed(void* context, double t) { return len(static_cast<const Ellipse*>(context)->tangent(t)); }

// Arc length from a to b.
double arc_length(const Ellipse& el, double a, double b, double tolerance) {
  Ellipse copy = el;
  return zrv2_adaptive_gl_integral(speed, &copy, a, b, 5, tolerance);
}

// Area swept about ref from a to b: (1/2) (cross(q - ref, x(b) - x(a)) + A B (b - a)).
double arc_area(const Ellipse& el, double a, double b, const V& ref) {
  return 0.5 * (cross(sub(el.q, ref), sub(el.at(b), el.at(a))) + el.A * el.B * (b - a));
}

// Gaussian elimination with partial pivoting on a 3 x 3 system; false when singular (a pivot below
// kPivotFraction of the largest entry).
bool solve3_exact(double m[3][3], double rhs[3], double out[3], double relative = kPivotFraction) {
  double largest = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(m[i][k]));
  if (largest == 0.0) return false;
  const double tiny = relative * largest;
  int order[3] = {0, 1, 2};
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 3; ++row)
      if (std::fabs(m[order[row]][col]) > std::fabs(m[order[pivot]][col])) pivot = row;
    std::swap(order[col], order[pivot]);
    const double p = m[order[col]][col];
    if (std::fabs(p) < tiny) return false;
    for (int row = col + 1; row < 3; ++row) {
      const double f = m[order[row]][col] / p;
      for (int k = col; k < 3; ++k) m[order[row]][k] -= f * m[order[col]][k];
      rhs[order[row]] -= f * rhs[order[col]];
    }
  }
  for (int col = 2; col >= 0; --col) {
    double sum = rhs[order[col]];
    for (int k = col + 1; k < 3; ++k) sum -= m[order[col]][k] * out[k];
    out[col] = sum / m[order[col]][col];
  }
  return true;
}

// The step of a 3 x 3 system: the exact solution when the matrix is regular, else the least-norm
// solution J^T y of (J J^T + mu I) y = rhs with a small mu (rows that repeat each other, as the two
// focal rows of a chord symmetric about the ellipse's axis do, leave a family of steps).
bool solve3(double m[3][3], double rhs[3], double out[3]) {
  double a[3][3], b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = rhs[i];
    for (int k = 0; k < 3; ++k) a[i][k] = m[i][k];
  }
  if (solve3_exact(a, b, out)) return true;
  double g[3][3];
  double trace = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      g[i][k] = m[i][0] * m[k][0] + m[i][1] * m[k][1] + m[i][2] * m[k][2];
      if (i == k) trace += g[i][k];
    }
  if (trace == 0.0) return false;
  for (int i = 0; i < 3; ++i) {
    g[i][i] += kRidgeFraction * trace;
    b[i] = rhs[i];
  }
  double y[3];
  if (!solve3_exact(g, b, y, kNormalPivotFraction)) return false;
  for (int k = 0; k < 3; ++k) out[k] = m[0][k] * y[0] + m[1][k] * y[1] + m[2][k] * y[2];
  return true;
}

struct FitState {
  V m, normal, start_axis, s, e;
  bool area = false;
  double target = 0.0;
  double chord = 1.0;
  double tau = 0.0;
  double length_tolerance = kIntegralTolerance;
  // Derived from the unknowns (t, r1, r2).
  Ellipse el;
  double residual[3] = {0.0, 0.0, 0.0};
  double norm = 0.0;
  double focal = 0.0;
  V f1, f2;

  Ellipse shape(double t, double r1, double r2) const {
    Ellipse out;
    out.q = add(m, mul(normal, t));
    if (r1 > r2) {
      out.d = start_axis;
      out.A = r1;
      out.B = r2;
    } else {
      out.d = V(-start_axis.y, start_axis.x);
      out.A = r2;
      out.B = r1;
    }
    return out;
  }

  double value_of(const Ellipse& shape_) const {
    const double a = shape_.parameter(s);
    double b = shape_.parameter(e);
    if (b < a) b += zrv2_numeric::kTwoPi;
    // The area is swept about the chord midpoint, not the loop's reference point: the target is a
    // segment area, and any other point would add its chord triangle to every value.
    return area ? arc_area(shape_, a, b, m) / chord : arc_length(shape_, a, b, length_tolerance);
  }

  void evaluate(double t, double r1, double r2) {
    el = shape(t, r1, r2);
    focal = std::sqrt(std::max(0.0, el.A * el.A - el.B * el.B));
    f1 = add(el.q, mul(el.d, focal));
    f2 = sub(el.q, mul(el.d, focal));
    residual[0] = dist(s, f1) + dist(s, f2) - 2.0 * el.A;
    residual[1] = dist(e, f1) + dist(e, f2) - 2.0 * el.A;
    residual[2] = value_of(el) - target;
    norm = std::sqrt(residual[0] * residual[0] + residual[1] * residual[1] + residual[2] * residual[2]);
  }

  // Derivatives of the focal-sum residual of P by t, by the major radius and by the minor radius.
  void focal_row(const V& p, double* by_t, double* by_major, double* by_minor) const {
    const double a1 = dist(f1, p);
    const double a2 = dist(f2, p);
    *by_t = dot(add(unit(sub(f1, p)), unit(sub(f2, p))), normal);
    const double inv = 1.0 / a1 + 1.0 / a2;
    const double diff = 1.0 / a1 - 1.0 / a2;
    const double along = dot(sub(el.q, p), el.d);
    const bool round = std::fabs(el.A - el.B) < tau || focal <= 0.0;
    *by_major = el.A * inv + (round ? 0.0 : el.A * along * diff / focal) - 2.0;
    *by_minor = -el.B * inv - (round ? 0.0 : el.B * along * diff / focal);
  }
};

}  // namespace

bool ZRV2_hxb_loop_hub_g_node::fit_ellipse_arc(double value, double chord, const V& s, const V& e, bool area, V* centre,
                                               V* axis, double* r1, double* r2) {
  const double tau = size_tolerance();
  const double eps = linear_resolution();
  const double alpha = angular_resolution();
  FitState st;
  st.m = mid(s, e);
  st.s = s;
  st.e = e;
  st.area = area;
  st.target = value;
  st.chord = chord;
  st.tau = tau;
  st.start_axis = unit(*axis);
  if (len(st.start_axis) == 0.0) st.start_axis = V(1.0, 0.0);
  const V u = unit(sub(e, s));
  const V offset = sub(*centre, st.m);
  bool frozen_1 = false, frozen_2 = false;
  if (len(offset) < tau) {
    st.normal = mul(perp(u), -1.0);
    if (std::fabs(dot(st.start_axis, u)) < alpha) frozen_1 = true;
    else if (std::fabs(cross(st.start_axis, u)) < alpha) frozen_2 = true;
  } else {
    st.normal = unit(offset);
  }
  double x[3] = {len(offset), *r1, *r2};
  st.evaluate(x[0], x[1], x[2]);
  double previous = st.norm;
  double step[3] = {0.0, 0.0, 0.0};
  bool first = true;
  for (int iteration = 0; iteration < kMaxSteps && !(st.norm < tau); ++iteration) {
    if (!first && !(st.norm < previous - tau)) {
      bool improved = false;
      for (int h = 0; h < kMaxHalvings; ++h) {
        for (int i = 0; i < 3; ++i) {
          step[i] *= 0.5;
          x[i] -= step[i];
        }
        st.evaluate(x[0], x[1], x[2]);
        if (st.norm < previous - tau) {
          improved = true;
          break;
        }
      }
      if (!improved) break;
    }
    first = false;
    previous = st.norm;
    double jac[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    const double distances[4] = {dist(st.s, st.f1), dist(st.s, st.f2), dist(st.e, st.f1), dist(st.e, st.f2)};
    bool near_focus = false;
    for (double dd : distances) near_focus = near_focus || dd < tau;
    if (!near_focus) {
      for (int row = 0; row < 2; ++row) {
        double by_t = 0.0, by_major = 0.0, by_minor = 0.0;
        st.focal_row(row == 0 ? st.s : st.e, &by_t, &by_major, &by_minor);
        jac[row][0] = by_t;
        jac[row][1] = x[1] > x[2] ? by_major : by_minor;
        jac[row][2] = x[1] > x[2] ? by_minor : by_major;
      }
    }
    const double base = st.residual[2];
    for (int k = 0; k < 3; ++k) {
      if (k == 0 && (frozen_1 || frozen_2)) continue;
      if (k == 1 && frozen_2) continue;
      if (k == 2 && frozen_1) continue;
      double probe[3] = {x[0], x[1], x[2]};
      probe[k] += kDifferenceStep;
      jac[2][k] = (st.value_of(st.shape(probe[0], probe[1], probe[2])) - st.target - base) / kDifferenceStep;
    }
    step[0] = step[1] = step[2] = 0.0;
    if (frozen_1 || frozen_2) {
      const int k = frozen_1 ? 1 : 2;
      if (jac[2][k] == 0.0) break;
      step[k] = -base / jac[2][k];
    } else {
      double rhs[3] = {-st.residual[0], -st.residual[1], -st.residual[2]};
      if (!solve3(jac, rhs, step)) break;
    }
    const double floors[3] = {kNoFloor, kRadiusFloor, kRadiusFloor};
    for (int i = 0; i < 3; ++i) {
      const double before = x[i];
      x[i] = std::max(floors[i], x[i] + step[i]);
      step[i] = x[i] - before;
    }
    st.evaluate(x[0], x[1], x[2]);
  }
  if (!(st.norm < eps)) return false;
  *centre = st.el.q;
  *r1 = x[1];
  *r2 = x[2];
  *axis = st.start_axis;
  return true;
}

namespace {

// Sets the help parameters of an elliptical edge's two links on the new ellipse.
void set_edge_parameters(ZRV2_hxb_loop_edge* edge, ZRV2_geometry* ellipse, const V& s, const V& e) {
  V c, d;
  ellipse->ellipse_center(c, 1);
  ellipse->ellipse_direction(d, 1);
  Ellipse el{c, unit(d), ellipse->ellipse_major_radius(1), ellipse->ellipse_minor_radius(1)};
  const double a = el.parameter(s);
  double b = el.parameter(e);
  if (b < a) b += zrv2_numeric::kTwoPi;
  auto set = [&](ZRV2_d_node* link, double t) {
    ZRV2_dimension_data* const data = link != nullptr ? link->dimension_data() : nullptr;
    ZRV2_help_point* const help = data != nullptr ? data->help_point_on(ellipse) : nullptr;
    if (help != nullptr) help->set_current_parameter(ellipse->solve_state, t);
  };
  set(edge->start_link(), a);
  set(edge->end_link(), b);
}

void start_values(ZRV2_geometry* ellipse, double floor_value, double tau, V* centre, V* axis, double* major,
                  double* minor) {
  ellipse->ellipse_center(*centre, 1);
  ellipse->reference_direction(*axis, 1);
  *axis = unit(*axis);
  *major = ellipse->ellipse_major_radius(1);
  *minor = ellipse->ellipse_minor_radius(1);
  if (*major < tau) *major = floor_value;
  if (*minor < tau) *minor = floor_value;
}

}  // namespace

bool ZRV2_hxb_loop_hub_g_node::set_ellipse_arc_area(double wanted, double current, V s, V e, ZRV2_geometry* ellipse,
                                                    ZRV2_hxb_loop_edge* edge) {
  if (ellipse == nullptr || edge == nullptr || !std::isfinite(wanted)) return false;
  const double tau = size_tolerance();
  const double eps = linear_resolution();
  const V m = mid(s, e);
  const double chord = dist(s, e);
  V centre, axis;
  double major = 0.0, minor = 0.0;
  start_values(ellipse, 10.0 * eps, tau, &centre, &axis, &major, &minor);
  if (chord < tau) {
    const double k = major / minor;
    const double a = std::sqrt(std::fabs(wanted) * k / zrv2_numeric::kPi);
    const double b = std::sqrt(std::fabs(wanted) / (k * zrv2_numeric::kPi));
    ellipse->move_ellipse_to(add(m, mul(axis, a)), axis, a, b, 0);
    return true;
  }
  if (chord * eps > std::fabs(wanted)) return false;
  if ((wanted < 0.0 && current > tau) || (wanted > 0.0 && current < tau)) flip_edge_sense(edge);
  double w = wanted;
  if (edge->sense() == 0) {
    std::swap(s, e);
    w = -w;
  }
  double r1 = major, r2 = minor;
  if (!fit_ellipse_arc(w / chord, chord, s, e, true, &centre, &axis, &r1, &r2)) return false;
  const V direction = r1 > r2 ? axis : V(-axis.y, axis.x);
  ellipse->move_ellipse_to(centre, direction, std::max(r1, r2), std::min(r1, r2), 0);
  set_edge_parameters(edge, ellipse, s, e);
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::set_ellipse_arc_length(double wanted, V s, V e, ZRV2_geometry* ellipse,
                                                      ZRV2_hxb_loop_edge* edge) {
  if (ellipse == nullptr || edge == nullptr || !std::isfinite(wanted)) return false;
  if (edge->sense() == 0) std::swap(s, e);
  const double tau = size_tolerance();
  const double eps = linear_resolution();
  const V m = mid(s, e);
  const double chord = dist(s, e);
  V centre, axis;
  double major = 0.0, minor = 0.0;
  start_values(ellipse, 10.0 * eps, tau, &centre, &axis, &major, &minor);
  if (chord < tau) {
    // A whole ellipse of the same axis ratio whose circumference (Ramanujan's approximation) is the
    // wanted length.
    const double k = major / minor;
    const double b =
        std::fabs(wanted) / (zrv2_numeric::kPi * (3.0 * (k + 1.0) - std::sqrt((3.0 * k + 1.0) * (k + 3.0))));
    const double a = k * b;
    ellipse->move_ellipse_to(add(m, mul(axis, a)), axis, a, b, 0);
    return true;
  }
  if (wanted < chord + eps) return false;
  double r1 = major, r2 = minor;
  if (!fit_ellipse_arc(wanted, chord, s, e, false, &centre, &axis, &r1, &r2)) return false;
  const V direction = r1 > r2 ? axis : V(-axis.y, axis.x);
  ellipse->move_ellipse_to(centre, direction, std::max(r1, r2), std::min(r1, r2), 0);
  set_edge_parameters(edge, ellipse, s, e);
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::reshape_ellipse_arc_in_run(ZRV2_hxb_loop_edge* edge, ZRV2_g_node* curve, double factor,
                                                          double old_value, const V& s0, const V& e0, const V& s1,
                                                          const V& e1) {
  ZRV2_geometry* const g = curve->geometry_object();
  if (g == nullptr) return false;
  const double tau = size_tolerance();
  const double e = dist(s0, e0);
  const double d = dist(s1, e1);
  ZRV2_transform_2d t;
  t.set_identity();
  t.set_translation(sub(s1, s0));
  const V a = unit(sub(e0, s0));
  const V b = unit(sub(e1, s1));
  if (len(a) > 0.0 && len(b) > 0.0)
    t.rotate_about(s1, cross(a, b), dot(a, b), linear_resolution(), angular_resolution(), relative_tolerance());
  t.scale_about(s1, e < tau ? 1.0 : d / e);
  g->apply_adjusted_transform(t, 0);
  if (e < tau) {
    if (d >= tau) return false;
    factor = 1.0;
  }
  if (is_area()) return set_ellipse_arc_area(factor * old_value, old_value, s1, e1, g, edge);
  const double ratio = e < tau ? 1.0 : old_value / e;
  return set_ellipse_arc_length(((ratio - 1.0) * factor + 1.0) * d, s1, e1, g, edge);
}
