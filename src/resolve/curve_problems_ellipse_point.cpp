#include "resolve/curve_problems_ellipse_point.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "foundation/values/transform_2d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/solve_state.h"
#include "resolve/curve_placement_support.h"
#include "resolve/curve_problems_placement.h"
#include "resolve/polynomial_roots.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curves;
using R = ZRV2_resolve_record;

namespace {

double reduce_angle(double u) {
  double r = std::fmod(u, kTwoPi);
  if (r < 0.0) r += kTwoPi;
  if (r >= kTwoPi) r -= kTwoPi;
  return r;
}

struct ellipse_frame {
  V centre;
  V major;  // unit
  V minor;  // counter-clockwise quarter turn of major
  double a = 0.0;
  double b = 0.0;
};

ellipse_frame frame_of(ZRV2_geometry* e) {
  ellipse_frame f;
  e->ellipse_center(f.centre, 1);
  V d;
  e->ellipse_direction(d, 1);
  f.major = unit(d);
  f.minor = V(-f.major.y, f.major.x);
  f.a = e->ellipse_major_radius(1);
  f.b = e->ellipse_minor_radius(1);
  return f;
}

void ellipse_derivatives(ZRV2_geometry* e, double u, V& p, V& d1, V& d2) { e->evaluate(u, &p, &d1, &d2, 1, 2); }

// Q on the long axis inside its evolute: the configuration without a usable arc code.
bool inside_evolute(const ellipse_frame& f, const V& q, double lin) {
  if (f.a < f.b - lin || !(f.a > 0.0)) return false;
  return std::fabs(cross(sub(f.centre, q), f.major)) < lin &&
         norm(sub(f.centre, q)) < (f.a * f.a - f.b * f.b) / f.a - lin;
}

// Whether t lies on the arc that runs counter-clockwise from `from` to `to`.
bool on_arc(double t, double from, double to) { return reduce_angle(t - from) < reduce_angle(to - from); }

}  // namespace

// ---- problems ----

ZRV2_pp_pel_data::ZRV2_pp_pel_data(const V& q, const V& d, ZRV2_geometry* reference, ZRV2_geometry* ellipse, double b,
                                   double x)
    : q_(q), d_(d), reference_(reference), ellipse_(ellipse), b_(b), x_(x), limits_(kTwoPi, 0.0) {}

void ZRV2_pp_pel_data::set_arc(double lower, double upper) {
  limits_.upper_bound()->set_value_below(upper);
  limits_.upper_bound()->set_value_above(upper);
  limits_.lower_bound()->set_value_below(lower);
  limits_.lower_bound()->set_value_above(lower);
}

int ZRV2_pp_pel_data::evaluate(double& f, double& df, double u) {
  if (ellipse_ == nullptr || !std::isfinite(u)) return 0;
  V p, p1, p2;
  ellipse_derivatives(ellipse_, u, p, p1, p2);
  V t, dt;
  zrv2_unit_tangent_and_derivative(p1, p2, t, dt);
  const V w = add(add(p, mul(x_, perp(t))), d_);
  const V v = sub(w, q_);
  f = dot(v, v) - b_ * b_;
  df = 2.0 * dot(v, add(p1, mul(x_, perp(dt))));
  const double lin = tolerances_of(reference_ != nullptr ? reference_ : ellipse_).lin;
  const double g = norm(v) + norm(p2);
  const double threshold = g > lin ? std::sqrt(2.0 * lin) / std::sqrt(g) : std::sqrt(2.0 * lin);
  if (std::fabs(dot(t, unit(v))) < threshold) {
    near_tangent_ = 1;
    near_tangent_parameter_ = u;
  } else {
    near_tangent_ = 0;
  }
  return std::isfinite(f) && std::isfinite(df) ? 1 : 0;
}

int ZRV2_pp_pel_data::bound_handler(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = &limits_;
  return 1;
}
int ZRV2_pp_pel_data::is_converged(double f) {
  if (near_tangent_ != 0) return is_acceptable(f);
  return std::fabs(f) < tolerances_of(ellipse_).tol ? 1 : 0;
}
int ZRV2_pp_pel_data::is_acceptable(double f) { return std::fabs(f) < tolerances_of(ellipse_).lin ? 1 : 0; }
int ZRV2_pp_pel_data::max_step(double& step) {
  step = kHalfPi;
  return 1;
}

ZRV2_pp_pel_t_data::ZRV2_pp_pel_t_data(const V& q, const V& d, ZRV2_geometry* ellipse)
    : q_(q), d_(d), ellipse_(ellipse), limits_(ellipse, 0) {}

int ZRV2_pp_pel_t_data::evaluate(double& f, double& df, double u) {
  if (ellipse_ == nullptr || !std::isfinite(u)) return 0;
  V p, p1, p2;
  ellipse_derivatives(ellipse_, u, p, p1, p2);
  V t, dt;
  zrv2_unit_tangent_and_derivative(p1, p2, t, dt);
  const V w = sub(add(p, d_), q_);
  f = dot(w, t);
  df = dot(w, dt) + dot(p1, t);
  return std::isfinite(f) && std::isfinite(df) ? 1 : 0;
}
int ZRV2_pp_pel_t_data::bound_handler(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = &limits_;
  return 1;
}
int ZRV2_pp_pel_t_data::is_converged(double f) { return std::fabs(f) < tolerances_of(ellipse_).tol ? 1 : 0; }
int ZRV2_pp_pel_t_data::is_acceptable(double f) { return std::fabs(f) < tolerances_of(ellipse_).lin ? 1 : 0; }
int ZRV2_pp_pel_t_data::max_step(double& step) {
  step = kHalfPi;
  return 1;
}

// ---- normal feet and arcs ----

namespace {

// Raw feet of the normals from q onto the ellipse (closed form; not yet refined), reduced into
// [0, 2 pi); their count.
int raw_normal_feet(const V& q, ZRV2_geometry* ellipse, double* out) {
  const ellipse_frame f = frame_of(ellipse);
  const Tolerances tl = tolerances_of(ellipse);
  const V rel = sub(q, f.centre);
  const double x = dot(rel, f.major);
  const double y = dot(rel, f.minor);
  const double e = f.a * x;
  const double l = -f.b * y;
  const double h = f.b * f.b - f.a * f.a;
  int n = 0;
  if (std::fabs(cross(sub(f.centre, q), f.major)) > tl.lin) {
    if (std::fabs(l) < tl.eps) return 0;
    double s[4];
    const int k = zrv2_solve_quartic(s, 2.0 * (h - e) / l, 0.0, -2.0 * (e + h) / l, -1.0, tl.eps, tl.eps);
    for (int i = 0; i < k; ++i) {
      const double u = 2.0 * std::atan(s[i]);
      out[n++] = u < -tl.eps ? u + kTwoPi : u;
    }
  } else if (std::fabs(h) < tl.lin) {
    const double z = std::clamp(dot(unit(rel), f.major), -1.0, 1.0);
    out[n++] = std::acos(z);
    out[n++] = std::acos(z) + kPi;
  } else if (std::fabs(e / h) <= 1.0) {
    const double c = std::acos(-e / h);
    out[n++] = 0.0;
    out[n++] = c;
    out[n++] = kPi;
    out[n++] = kTwoPi - c;
  } else {
    out[n++] = 0.0;
    out[n++] = kPi;
  }
  return n;
}

}  // namespace

int zrv2_ellipse_normal_feet(ZRV2_geometry* point, const V& q, ZRV2_geometry* ellipse, double* out) {
  if (ellipse == nullptr || out == nullptr) return 0;
  double raw[4];
  const int count = raw_normal_feet(q, ellipse, raw);
  if (count == 0) return 0;
  // Each foot is confirmed on temporary help points: one at q on a point geometry, one at the foot on
  // the ellipse, placed by the tangency locator of the pair. A point-like reference that is not a
  // point (a circle's centre) is stood in for by a temporary point at q, so that the locator measures
  // from the centre and not from the circle.
  std::unique_ptr<ZRV2_point> stand_in;
  if (point == nullptr || point->kind() != POINT) {
    stand_in = ZRV2_point::construct_at(q, ellipse->solve_state, ellipse->context);
    point = stand_in.get();
  }
  const std::unique_ptr<ZRV2_help_point> on_point(point->create_help_point_impl(0));
  const std::unique_ptr<ZRV2_help_point> on_ellipse(ellipse->create_help_point_impl(1));
  if (on_point == nullptr || on_ellipse == nullptr) return 0;
  // Half the angular gap from each raw foot to its nearest neighbour: a refined foot that moved
  // further than that ran onto another foot.
  auto gap = [](double a, double b) { return std::fabs(reduce_angle(a - b + kPi) - kPi); };
  double reach[4];
  for (int i = 0; i < count; ++i) {
    reach[i] = kPi;
    for (int j = 0; j < count; ++j)
      if (j != i) reach[i] = std::min(reach[i], 0.5 * gap(raw[i], raw[j]));
  }
  int n = 0;
  for (int i = 0; i < count; ++i) {
    on_point->set_position(q, point->solve_state);
    on_ellipse->set_parameter(raw[i]);
    double u = raw[i];
    const int placed = point->locate_tangent_help_points(ellipse, on_point.get(), on_ellipse.get(), on_point.get(),
                                                         on_ellipse.get());
    if (placed != 0) u = on_ellipse->parameter(ellipse->solve_state, 1);
    if (placed == 0 || !std::isfinite(u)) continue;
    if (!(gap(u, raw[i]) < reach[i])) {
      // The locator seeks the nearest point and slides off a foot where the distance is greatest;
      // such a foot is refined on the foot condition (P - q).T = 0 itself, from where it stood.
      ZRV2_pp_pel_t_data foot(q, V(0.0, 0.0), ellipse);
      ZRV2_newtraph_1D engine(&foot);
      double r = raw[i];
      if (zrv2_curve_placement::solve_1d(engine, ellipse, r, raw[i], 0) == 0 || !(gap(r, raw[i]) < reach[i])) continue;
      u = r;
    }
    out[n++] = reduce_angle(u);
  }
  std::sort(out, out + n);
  return n;
}

int zrv2_point_ellipse_arc_split(ZRV2_geometry* point, const V& q, ZRV2_geometry* ellipse, double x, double* values,
                                 int* index, int* cusps, int merge) {
  double feet[4];
  const int n = zrv2_ellipse_normal_feet(point, q, ellipse, feet);
  if (cusps != nullptr) *cusps = 0;
  if (n != 2 && n != 4) return n;
  const ellipse_frame f = frame_of(ellipse);
  const double lin = tolerances_of(ellipse).lin;
  const double p = std::max(f.a, f.b);
  const double qq = std::min(f.a, f.b);
  const bool has_cusps = qq > 0.0 && x < -lin && qq * qq / p - lin < std::fabs(x) && std::fabs(x) < p * p / qq - lin;
  if (cusps != nullptr) *cusps = has_cusps ? 1 : 0;
  int count = 0;
  int pos[4];
  if (has_cusps && merge != 0 && std::fabs(qq * qq - p * p) > 0.0) {
    const double ratio = (std::pow(std::fabs(p * x * qq), 2.0 / 3.0) - p * p) / (qq * qq - p * p);
    const double phi = std::acos(std::clamp(std::sqrt(std::max(0.0, ratio)), -1.0, 1.0));
    double all[8];
    const double cusp[4] = {phi, kPi - phi, kPi + phi, kTwoPi - phi};
    for (int i = 0; i < n; ++i) all[count++] = feet[i];
    for (double c : cusp) all[count++] = reduce_angle(c);
    std::sort(all, all + count);
    for (int i = 0; i < count; ++i) values[i] = all[i];
    for (int i = 0; i < n; ++i) pos[i] = static_cast<int>(std::find(values, values + count, feet[i]) - values);
  } else {
    for (int i = 0; i < n; ++i) {
      values[i] = feet[i];
      pos[i] = i;
    }
  }
  // The foot nearest q first (the first on ties); the others follow by increasing angle.
  int nearest = 0;
  double best = 0.0;
  for (int i = 0; i < n; ++i) {
    V pt, d1, d2;
    ellipse_derivatives(ellipse, feet[i], pt, d1, d2);
    const double dd = dot(sub(pt, q), sub(pt, q));
    if (i == 0 || dd < best) {
      best = dd;
      nearest = i;
    }
  }
  for (int i = 0; i < n; ++i) index[i] = pos[(i + nearest) % n];
  return n;
}

// ---- classification and placement ----

// this: the distance from the point Q; second: the offset from the ellipse.
int R::code_point_point_ellipse(R* second) {
  if (geometry_a == nullptr || geometry_b == nullptr || second == nullptr || second->geometry_b == nullptr ||
      second->geometry_a == nullptr)
    return 1;
  ZRV2_geometry* e = second->geometry_b;
  const Tolerances tl = tolerances_of(e);
  const V q = zrv2_resolve::reference_point_of(geometry_b);
  if (inside_evolute(frame_of(e), q, tl.lin)) return 9;
  const double x =
      zrv2_curve_placement::half_space(second->data) == ZRV_HALF_SPACE_RIGHT ? -second->value : second->value;
  double values[8];
  int index[4];
  int cusps = 0;
  const int n = zrv2_point_ellipse_arc_split(geometry_b, q, e, x, values, index, &cusps, 0);
  if (cusps != 0) return 9;
  if (n != 2 && n != 4) return 1;
  double t = 0.0;
  zrv2_curve_placement::second_start(t, e, second->data, second->geometry_a);
  t = reduce_angle(t);
  for (int i = 0; i < n; ++i)
    if (std::fabs(t - values[i]) < tl.eps) return n == 2 ? 9 : 13;
  if (n == 2) return on_arc(t, values[index[1]], values[index[0]]) ? 2 : 1;
  static constexpr int kArcCodes[4] = {5, 7, 8, 6};
  for (int i = 0; i < 4; ++i)
    if (on_arc(t, values[index[i]], values[index[(i + 1) % 4]])) return kArcCodes[i];
  return 6;
}

int R::place_point_point_ellipse(R* second, int mode, ZRV2_transform_2d& out) {
  if (geometry_a == nullptr || geometry_b == nullptr || second == nullptr || second->geometry_b == nullptr ||
      second->geometry_a == nullptr || !std::isfinite(value) || !std::isfinite(second->value))
    return 0;
  ZRV2_geometry* e = second->geometry_b;
  const Tolerances tl = tolerances_of(e);
  const bool negative = value < -tl.lin;
  const double b = negative ? std::fabs(value) : value;
  const double x =
      zrv2_curve_placement::half_space(second->data) == ZRV_HALF_SPACE_RIGHT ? -second->value : second->value;
  const V q = zrv2_resolve::reference_point_of(geometry_b);
  const V a2 = zrv2_resolve::reference_point_of(second->geometry_a);
  const V d = sub(zrv2_resolve::reference_point_of(geometry_a), a2);
  ZRV2_pp_pel_data problem(q, d, geometry_b, e, b, x);

  double values[8];
  int index[4];
  int cusps = 0;
  const int n = zrv2_point_ellipse_arc_split(geometry_b, q, e, x, values, index, &cusps, 1);
  if (n != 2 && n != 4) return 0;
  const int count = cusps != 0 ? n + 4 : n;
  const ellipse_frame f = frame_of(e);
  const int m = mode - 1;
  const bool usable_mode =
      mode >= 1 && (((m & 4) != 0) == (n == 4)) && (m & 8) == 0 && cusps == 0 && !inside_evolute(f, q, tl.lin);

  // Every point of a circle about its own centre is a solution.
  if (usable_mode && std::fabs(f.a - f.b) < tl.tol && norm(sub(q, f.centre)) < tl.tol && std::fabs(b - f.a) < tl.tol &&
      std::fabs(x) < tl.tol && norm(d) < tl.tol) {
    const V u = unit(sub(a2, f.centre));
    out.translate(sub(add(f.centre, mul(b, u)), a2));
    zrv2_curve_placement::write_parameter(second->data, e, reduce_angle(std::atan2(dot(u, f.minor), dot(u, f.major))));
    return 2;
  }

  // The interval of split value k: from it to the next one, or from the last one to the first + 2 pi.
  auto interval = [&](int k, double& lo, double& hi) {
    lo = values[k];
    hi = k + 1 < count ? values[k + 1] : values[0] + kTwoPi;
  };
  double lower = 0.0, upper = kTwoPi, start = 0.0;
  int note = -1;  // the split note: the interval on the other side of a foot the start sat on
  if (usable_mode) {
    const bool s = (!negative) != ((mode & 1) != 0);
    const bool h = (m & 2) != 0;
    int from = 0, to = 1;
    if (n == 2) {
      from = s ? 1 : 0;
      to = s ? 0 : 1;
    } else {
      from = !s ? (h ? 1 : 0) : (h ? 2 : 3);
      to = (from + 1) % 4;
    }
    lower = values[index[from]];
    upper = values[index[to]];
    if (upper < lower - tl.eps) upper += kTwoPi;
    start = 0.5 * (lower + upper);
  } else {
    // The help parameter as the positions before this solve step left it.
    double t = 0.0;
    {
      std::optional<ZRV2_scoped_phase> phase;
      if (e->solve_state != nullptr) phase.emplace(1, e->solve_state, 1);
      zrv2_curve_placement::second_start(t, e, second->data, second->geometry_a);
    }
    t = reduce_angle(reduce_angle(t));
    int k = 0;
    while (k < count && !(values[k] > t + tl.eps)) ++k;
    if (k == 0) t += kTwoPi;
    const int below = k == 0 || k == count ? count - 1 : k - 1;
    interval(below, lower, upper);
    if (t - lower < tl.eps) {
      start = 0.5 * (lower + upper);
      // The start sat on split value `below`; the root may as well lie in the interval that ends there,
      // which is tried when this one gives none (retrying the same interval could not help).
      note = (below + count - 1) % count;
    } else {
      start = t;
    }
  }

  // One solve inside [lower, upper], with the closest-approach check near a tangency.
  auto attempt = [&](double from, double lo, double hi, double& root) {
    problem.set_arc(lo, hi);
    ZRV2_newtraph_1D engine(&problem);
    double r = from;
    int ok = zrv2_curve_placement::solve_1d(engine, e, r, from, 0);
    if (problem.near_tangent() != 0) {
      ok = 0;
      ZRV2_pp_pel_t_data companion(q, d, e);
      ZRV2_newtraph_1D turning(&companion);
      double tt = problem.near_tangent_parameter();
      if (zrv2_curve_placement::solve_1d(turning, e, tt, tt, 0) != 0) {
        V p, p1, p2;
        ellipse_derivatives(e, tt, p, p1, p2);
        const V t1 = norm(p1) > tl.eps ? unit(p1) : p1;
        if (std::fabs(norm(sub(add(add(p, mul(x, perp(t1))), d), q)) - b) < tl.lin) {
          r = tt;
          ok = 1;
        }
      }
    }
    if (ok != 0) root = r;
    return ok;
  };
  // A failed solve restarts in the half of the arc its start was not in, split at pi or at 2 pi.
  auto restart = [&](double from, double lo, double hi, double& root) {
    if (-tl.eps < lo && lo < kPi - tl.eps) {
      if (kPi - tl.eps < hi && hi < kTwoPi - tl.eps)
        return from > kPi - tl.eps ? attempt(0.5 * (lo + kPi), lo, kPi, root) : attempt(0.5 * (kPi + hi), kPi, hi, root);
      return 0;
    }
    if (hi > kTwoPi - tl.eps)
      return from < kTwoPi - tl.eps ? attempt(0.5 * (kTwoPi + hi), kTwoPi, hi, root)
                                    : attempt(0.5 * (lo + kTwoPi), lo, kTwoPi, root);
    return 0;
  };

  double u = start;
  int ok = attempt(start, lower, upper, u);
  if (ok == 0) ok = restart(start, lower, upper, u);
  if (ok == 0 && note >= 0) {
    interval(note, lower, upper);
    start = 0.5 * (lower + upper);
    ok = attempt(start, lower, upper, u);
    if (ok == 0) ok = restart(start, lower, upper, u);
  }
  if (ok == 0) return 0;
  V p, p1, p2;
  ellipse_derivatives(e, u, p, p1, p2);
  if (!(norm(p1) > tl.eps)) return 0;
  out.translate(sub(add(p, mul(x, perp(unit(p1)))), a2));
  zrv2_curve_placement::write_parameter(second->data, e, u);
  return 1;
}
