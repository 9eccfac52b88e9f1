// Resolve-record leaves of the curve placement problems: a point or a line placed by two constraints of
// which at least one refers to a curve, each posed as a Newton problem on the curve parameter(s); the
// curve placed by two points through the inverse of the points' placement; and the chirality codes
// that name the solution on which the current positions lie.
//
// Results: 2 placed within the solve tolerance, 1 within the linear resolution only, 0 not placed (the
// transform and the help points are left as they were).

#include <algorithm>
#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_status.h"
#include "foundation/newton/curve_ends.h"
#include "foundation/newton/newtraph_1d.h"
#include "foundation/newton/newtraph_2d.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/end_extension.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "resolve/curve_placement_support.h"
#include "resolve/curve_problems_placement.h"
#include "resolve/measure_result.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curve_placement;
using zrv2_curves::add;
using zrv2_curves::cross;
using zrv2_curves::dot;
using zrv2_curves::mul;
using zrv2_curves::norm;
using zrv2_curves::perp;
using zrv2_curves::sub;
using zrv2_curves::V;
using R = ZRV2_resolve_record;

// Fraction of the parameter range a projection stopped at a limit steps back inside.
constexpr double kLimitStepFraction = 1e-05;

namespace {

V ref_point(ZRV2_geometry* g) { return zrv2_resolve::reference_point_of(g); }

V unit_or_x(const V& v) {
  const double n = norm(v);
  return n > 0.0 && std::isfinite(n) ? V(v.x / n, v.y / n) : V(1.0, 0.0);
}

// An ellipse or a circle (the base of an offset ellipse).
bool is_round(ZRV2_geometry* g) {
  const int k = g->kind();
  return k == ELLIPSE || k == CIRCLE || k == FIXED_RADIUS_CIRCLE;
}

bool no_extensions(ZRV2_geometry* g) { return g->min_end_extension() == nullptr && g->max_end_extension() == nullptr; }

// A record that can be placed from: both geometries present and a finite value.
bool usable(const R* r) {
  return r != nullptr && r->geometry_a != nullptr && r->geometry_b != nullptr && std::isfinite(r->value);
}

// Rotation about p turning the unit direction w into the unit direction k, composed into out.
void turn_about(ZRV2_transform_2d& out, const V& p, const V& w, const V& k, const zrv2_resolve::tolerances& tl) {
  out.rotate_about(p, cross(k, w), dot(w, k), tl.linear, tl.angular, tl.relative);
}

// The end of a bounded curve that lies within lambda of the line (P, w): the upper end unless the lower
// one also does and its parameter is at least as near the start. False for unbounded curves.
bool on_line_end(ZRV2_geometry* curve, const V& p, const V& w, double start, const zrv2_resolve::tolerances& tl,
                 double& t) {
  double hi = 0.0, lo = 0.0;
  if (!curve->limits(hi, lo)) return false;
  auto miss = [&](double x) {
    V c, c1;
    curve->evaluate(x, &c, &c1, nullptr, 1, 2);
    return std::fabs(cross(sub(c, p), w));
  };
  const bool upper = miss(hi) < tl.linear;
  const bool lower = miss(lo) < tl.linear;
  if (upper && !(lower && std::fabs(lo - start) <= std::fabs(hi - start))) {
    t = hi;
    return true;
  }
  if (lower) {
    t = lo;
    return true;
  }
  return false;
}

// Of the four pairs of ends of two bounded curves (end extensions suspended), those whose points lie
// within lambda of each other; the pair nearest the reference parameters is taken. 2 within sigma, 1
// within lambda, 0 when no pair meets or a curve is not bounded.
int meeting_ends(ZRV2_geometry* c1, ZRV2_geometry* c2, double ru, double rv, const zrv2_resolve::tolerances& tl,
                 double& u, double& v) {
  ZRV2_end_extension_guard g1(c1);
  ZRV2_end_extension_guard g2(c2);
  double hi1 = 0.0, lo1 = 0.0, hi2 = 0.0, lo2 = 0.0;
  if (!c1->limits(hi1, lo1) || !c2->limits(hi2, lo2)) return 0;
  int result = 0;
  double best = 0.0;
  for (double a : {lo1, hi1}) {
    for (double b : {lo2, hi2}) {
      V p1, p2;
      c1->evaluate(a, &p1, nullptr, nullptr, 1, 2);
      c2->evaluate(b, &p2, nullptr, nullptr, 1, 2);
      const double gap = norm(sub(p1, p2));
      if (!(gap < tl.linear)) continue;
      const double score = (a - ru) * (a - ru) + (b - rv) * (b - rv);
      if (result == 0 || score < best) {
        best = score;
        u = a;
        v = b;
        result = gap < tl.size ? 2 : 1;
      }
    }
  }
  return result;
}

// Line-curve-curve: the checked help parameter of the data on the curve, found with a corner record
// so that a help point on a corner reports it. 1 when it could be checked; t keeps what the check
// wrote (0 when it found nothing).
int corner_start(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other,
                 ZRV2_discontinuity*& corner) {
  corner = nullptr;
  if (curve == nullptr || data == nullptr) return 0;
  ZRV2_bound_status status(data, 1, curve, other);
  double x = 0.0;
  const int found = zrv2_checked_help_parameter(x, curve, data, other, &status);
  t = std::isfinite(x) ? x : 0.0;
  if (found == 0 || !std::isfinite(x)) return 0;
  corner = status.bound_for(curve);
  return 1;
}

// Line-curve-curve: the tangent at a start. On a corner, for a help point without a side, the
// corner's mean tangent stands for it; elsewhere the curve's derivative on the help point's side.
V start_tangent(ZRV2_geometry* curve, ZRV2_dimension_data* data, double t, ZRV2_discontinuity* corner) {
  const int side = side_state(data, curve);
  V c, d;
  if (corner != nullptr && side == 2) ZRV2_curve_ends(corner, curve).end_points(&c, &d);
  else evaluate(curve, t, side, c, d);
  return d;
}

// Point-point-curve: where the solve starts again after it stopped on the point itself (degenerate
// parameter td): one linear-resolution step along the curve (10 parameter tolerances where the curve
// is slower than that), towards the first start, or away from a limit of a bounded curve that td
// lies on, and kept inside the limits.
double degenerate_restart(ZRV2_geometry* curve, double td, double start, int side, double linear) {
  V c, c1;
  evaluate(curve, td, side, c, c1);
  const double speed = norm(c1);
  const double tol = curve->parameter_tolerance();
  const double step = speed >= linear && speed > 0.0 ? linear / speed : 10.0 * tol;
  double hi = 0.0, lo = 0.0;
  const bool bounded = curve->limits(hi, lo);
  const bool at_lower = bounded && std::fabs(td - lo) <= tol;
  const bool at_upper = bounded && std::fabs(td - hi) <= tol;
  double direction = start >= td ? 1.0 : -1.0;
  if (at_lower) direction = 1.0;
  else if (at_upper) direction = -1.0;
  double restart = td + direction * step;
  if (bounded && !at_lower && !at_upper) restart = std::clamp(restart, std::min(lo, hi), std::max(lo, hi));
  return restart;
}

// Point-point-curve: the turning-point re-measure. A1 lands at A2's offset point plus the offset D
// between the two moved points, so A1 at d1 from Q is A2's offset point at d1 from Q - D.
int remeasure(ZRV2_geometry* curve, double t, int side, double d2, const V& q, const V& offset, double d1) {
  return zrv2_offset_point_check(curve, t, side, d2, sub(q, offset), d1);
}

}  // namespace

// ---- point by a point and a curve ----

// this: A1 at distance d1 from the point B1; second: A2 at signed offset d2 from the curve B2.
int R::place_point_point_curve(R* second, int code, ZRV2_transform_2d& out) {
  if (!usable(this) || !usable(second)) return 0;
  ZRV2_geometry* curve = second->geometry_b;
  ZRV2_geometry* a1 = geometry_a;
  ZRV2_geometry* a2 = second->geometry_a;
  const double d1 = value;
  const double d2 = half_space(second->data) == ZRV_HALF_SPACE_RIGHT ? -second->value : second->value;
  const V q = ref_point(geometry_b);
  const V p1 = ref_point(a1);
  const V p2 = ref_point(a2);
  const V d = sub(p1, p2);
  const int side = side_state(second->data, curve);
  const zrv2_curves::Tolerances tc = zrv2_curves::tolerances_of(curve);

  double start = 0.0;
  if (checked_start(start, curve, second->data, a2) == 0 && second_start(start, curve, second->data, a2) == 0) return 0;
  ZRV2_pp_ppa_data problem(curve, q, d, d1, d2);
  double t = start;
  int result = 0;
  {
    ZRV2_newtraph_1D engine(&problem);
    const int solved = solve_1d(engine, curve, t, start, 0);
    if (problem.relaxed() != 0) {
      ZRV2_pp_ppa_t_data companion(curve, q, d);
      ZRV2_newtraph_1D turning(&companion);
      double tt = problem.recorded_parameter();
      const int check = solve_1d(turning, curve, tt, tt, 0) != 0 ? remeasure(curve, tt, side, d2, q, d, d1) : 0;
      if (check != 0) {
        t = tt;
        result = check;
      } else if (solved != 0) {
        // The main root of a relaxed problem meets the conditions only within the coarse tolerance.
        result = 1;
      } else {
        return 0;
      }
    } else if (problem.degenerate() != 0) {
      const double restart = degenerate_restart(curve, problem.recorded_parameter(), start, side, tc.lin);
      ZRV2_pp_ppa_data fresh(curve, q, d, d1, d2);
      ZRV2_newtraph_1D again(&fresh);
      double tr = restart;
      if (solve_1d(again, curve, tr, restart, 0) == 0) return 0;
      t = tr;
      result = fresh.relaxed() != 0 ? 1 : 2;
    } else if (solved != 0) {
      double f = 0.0, df = 0.0;
      problem.evaluate(f, df, t);
      result = problem.is_converged(f) != 0 ? 2 : 1;
    } else {
      const double tb = engine.status().parameter_for(curve);
      const int check = remeasure(curve, tb, side, d2, q, d, d1);
      if (check == 0) return 0;
      t = tb;
      result = check;
    }
  }
  V a2_new;
  if (!(side == 2 && problem.found_at_corner(&a2_new) != 0) && !offset_point(curve, t, side, d2, a2_new)) return 0;
  V n = sub(a2_new, p2);

  // Choice among the mirror solutions by the selector. A point on the curve itself (one moved point,
  // no offset from the curve) lands on its own curve point: the direction from A1' to C(t), and with
  // it the side U, is undefined there (read as the x axis it flipped the root between the two solve
  // phases and a well-defined point was reported under-defined), so the first root stands, as for
  // selectors 0 and 3.
  // The mirror is sought from the first root reflected across the closest (or farthest) approach of
  // the shifted curve to Q between the two, not from the constraint's stored help parameter: each
  // compute pass keeps its own help parameters, so the first pass never had one to start from and kept
  // the first root, while the second re-solved from a parameter no pass had written and took the
  // mirror; the two passes disagreed and a well-defined model was reported under-defined. The mirror
  // is taken only when it lies on the side the selector asks for.
  if (code == 1 || code == 2) {
    const auto side_of = [&](double at, const V& moved_a2) {
      const V a1_new = add(p1, sub(moved_a2, p2));
      V c, c1;
      evaluate(curve, at, side, c, c1);
      if (norm(sub(c, a1_new)) < tc.lin) return 0.0;
      return cross(unit_or_x(sub(q, a1_new)), unit_or_x(sub(c, a1_new)));
    };
    const auto wrong_side = [&](double u) { return (code == 1 && u >= tc.ang) || (code == 2 && u <= -tc.ang); };
    if (wrong_side(side_of(t, a2_new))) {
      ZRV2_pp_ppa_t_data approach(curve, q, d);
      ZRV2_newtraph_1D turning(&approach);
      double tt = t;
      if (solve_1d(turning, curve, tt, t, 0) != 0 && std::fabs(tt - t) > curve->parameter_tolerance()) {
        const double across = 2.0 * tt - t;
        ZRV2_pp_ppa_data fresh(curve, q, d, d1, d2);
        ZRV2_newtraph_1D again(&fresh);
        double tr = across;
        V moved;
        if (solve_1d(again, curve, tr, across, 0) != 0 && fresh.relaxed() == 0 &&
            offset_point(curve, tr, side, d2, moved)) {
          const double u = side_of(tr, moved);
          if (std::fabs(u) >= tc.ang && !wrong_side(u)) {
            t = tr;
            n = sub(moved, p2);
          }
        }
      }
    }
  }
  out.translate(n);
  write_parameter(second->data, curve, t);
  return result;
}

// ---- line by a point and a curve ----

// this: the line A1 at distance c from the point B1; second: the line A2 at distance d from the curve.
int R::place_line_point_curve(R* second, int code, ZRV2_transform_2d& out) {
  if (!usable(this) || !usable(second)) return 0;
  ZRV2_geometry* curve = second->geometry_b;
  ZRV2_geometry* a1 = geometry_a;
  ZRV2_geometry* a2 = second->geometry_a;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(curve);
  const int h1 = half_space(data);
  double c = h1 == ZRV_HALF_SPACE_LEFT ? -value : (h1 == ZRV_HALF_SPACE_RIGHT ? value : std::fabs(value));
  double dc = half_space(second->data) == ZRV_HALF_SPACE_LEFT ? -second->value : second->value;
  if (!a1->is_parallel_to(a2, tl.angular)) return 0;
  const V p1 = zrv2_resolve::line_point_of(a1);
  V w1 = zrv2_resolve::line_direction_of(a1);
  const V p2 = zrv2_resolve::line_point_of(a2);
  const V w2 = zrv2_resolve::line_direction_of(a2);
  if (!a1->is_identical_to(a2, tl.linear, tl.angular)) {
    if (dot(w1, w2) < 0.0) dc = -dc;
    dc += cross(sub(p2, p1), w1);
  }
  int base = std::fabs(cross(w1, w2)) < tl.relative ? 2 : 1;
  if (code == 2 || code == 3) {
    c = -c;
    dc = -dc;
  }
  const V q = ref_point(geometry_b);
  const int side = side_state(second->data, curve);
  double start = 0.0;
  const int started = curve->kind() == ELLIPSE ? checked_start(start, curve, second->data, a2)
                                               : second_start(start, curve, second->data, a2);
  if (started == 0) return 0;

  ZRV2_ll_ppa_data problem(curve, q, c, dc);
  double t = start;
  int result = base;
  {
    ZRV2_newtraph_1D engine(&problem);
    int solved = solve_1d(engine, curve, t, start, 0);
    if (solved == 0 && problem.relaxed() == 0) {
      double again = 0.0;
      if (checked_start(again, curve, second->data, a2) != 0) {
        t = again;
        solved = solve_1d(engine, curve, t, again, 0);
      }
    }
    // A tangent through the point itself: on a straight stretch every parameter between the root and
    // the foot of Q is a root; the foot is taken.
    if (std::fabs(c + dc) < tl.size && (solved != 0 || problem.relaxed() == 0)) {
      V foot;
      double tp = t;
      const bool projected = zrv2_project_point_to_curve(q, t, curve, &foot, &tp, nullptr);
      const double gap = norm(sub(foot, q));
      if (solved != 0 && projected && gap < tl.linear) {
        static constexpr double kFractions[4] = {0.1794529564253, 0.4535479843895, 0.7697123512145, 0.8913124436132};
        bool straight = true;
        for (double fr : kFractions) {
          double f = 0.0, df = 0.0;
          if (problem.evaluate(f, df, t + fr * (tp - t)) == 0 || !(std::fabs(f) < tl.linear)) straight = false;
        }
        if (straight) {
          problem.mark_relaxed(tp);
          t = tp;
        }
      } else if (solved == 0 && projected && gap < tl.size) {
        problem.mark_relaxed(tp);
        t = tp;
      }
    }
    if (solved == 0 && problem.relaxed() == 0) return 0;
    if (problem.relaxed() != 0) {
      ZRV2_ll_ppa_t_data companion(curve, q);
      ZRV2_newtraph_1D turning(&companion);
      double tt = problem.relax_parameter();
      bool accepted = false;
      if (solve_1d(turning, curve, tt, tt, 0) != 0) {
        V cc, c1;
        evaluate(curve, tt, side, cc, c1);
        const double miss = std::fabs(cross(sub(cc, q), unit_or_x(c1)) - c - dc);
        if (miss < tl.linear) {
          accepted = true;
          t = tt;
          result = miss > tl.size ? 1 : base;
        }
      }
      if (!accepted && solved == 0) return 0;
    } else {
      double f = 0.0, df = 0.0;
      problem.evaluate(f, df, t);
      if (problem.is_converged(f) == 0) result = 1;
    }
  }
  V cp, c1;
  evaluate(curve, t, side, cp, c1);
  if (!(norm(c1) >= tl.relative)) return 0;
  V k = unit_or_x(c1);
  problem.found_at_corner(&k);
  // The root puts the line at offset dc from the curve measured across the tangent k as found; the
  // line's position is fixed in that frame before its direction may be reversed (reversing the direction
  // reverses the side a signed offset refers to, and the line would no longer pass by the point).
  const V shift = mul(cross(sub(cp, p1), k) - dc, perp(k));
  if (explicit_alignment(second->data)) {
    if (!aligned(second->data)) k = mul(-1.0, k);
    if (dot(w1, w2) < -tl.angular) w1 = mul(-1.0, w1);
  } else if (code == 2 || code == 3) {
    k = mul(-1.0, k);
  }
  turn_about(out, p1, w1, k, tl);
  out.translate(shift);
  write_parameter(second->data, curve, t);
  return result;
}

// ---- point by a line and a curve ----

// this: A1 at signed distance d1 from the line B1; second: A2 at signed offset d2 from the curve.
int R::place_point_line_curve(R* second, int, ZRV2_transform_2d& out) {
  if (!usable(this) || !usable(second)) return 0;
  ZRV2_geometry* curve = second->geometry_b;
  ZRV2_geometry* a2 = second->geometry_a;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(curve);
  const double d1 = half_space(data) == ZRV_HALF_SPACE_RIGHT ? -value : value;
  const double d2 = half_space(second->data) == ZRV_HALF_SPACE_RIGHT ? -second->value : second->value;
  const V p = zrv2_resolve::line_point_of(geometry_b);
  const V w = zrv2_resolve::line_direction_of(geometry_b);
  const V pa2 = ref_point(a2);
  const V d = sub(ref_point(geometry_a), pa2);
  const int side = side_state(second->data, curve);
  double start = 0.0;
  // An offset of an ellipse or circle shares its base's angle parameter: without a help point the
  // start is the point's angle about the base's centre, as for an ellipse, so the root found is the
  // crossing on the point's side (a start at angle 0 could run to the far one).
  ZRV2_geometry* const round = curve->kind() == OFFSET_ELLIPSE ? curve->base_curve() : curve;
  const bool round_start = round != nullptr && (curve->kind() == ELLIPSE || (round != curve && is_round(round)));
  if ((second->data == nullptr || second->data->has_help_point_on(curve) == 0) && round_start && no_extensions(curve) &&
      no_extensions(round) && a2->kind() == POINT) {
    V centre;
    round->ellipse_center(centre, 1);
    start = ZRV2_ellipse::angle_of_point(round, sub(pa2, centre));
  } else if (second_start(start, curve, second->data, a2) == 0) {
    return 0;
  }
  // A start on a straight stretch that runs along the line: every parameter there answers alike, so
  // the measured foot of A2 is taken when the curve stays straight up to it.
  if (curve->is_singular_at(start) && second->data != nullptr) {
    V c, c1;
    evaluate(curve, start, side, c, c1);
    double measured = start;
    if (std::fabs(cross(unit_or_x(c1), w)) < tl.angular &&
        zrv2_measure_with_help_points(measured, curve, second->data, a2) != 0 && std::isfinite(measured) &&
        curve->is_straight_between(start, measured))
      start = measured;
  }

  ZRV2_pp_lpa_data problem(curve, p, w, d, d1, d2);
  double t = start;
  int result = 0;
  {
    ZRV2_newtraph_1D engine(&problem);
    const int solved = solve_1d(engine, curve, t, start, 1);
    bool failed = true;
    if (problem.relaxed() != 0) {
      ZRV2_pp_lpa_t_data companion(curve, p, w);
      ZRV2_newtraph_1D turning(&companion);
      double tt = problem.relax_parameter();
      bool accepted = false;
      if (solve_1d(turning, curve, tt, tt, 0) != 0) {
        V o;
        if (offset_point(curve, tt, side, d2, o)) {
          const double miss = std::fabs(cross(sub(add(o, d), p), w) - d1);
          if (miss < tl.linear) {
            accepted = true;
            t = tt;
            result = miss > tl.size ? 1 : 2;
          }
        }
      }
      if (!accepted && solved != 0) result = 2;
      if (accepted || solved != 0) failed = false;
    } else if (solved != 0) {
      double f = 0.0, df = 0.0;
      problem.evaluate(f, df, t);
      result = std::fabs(f) < tl.size ? 2 : 1;
      failed = false;
    }
    // Both solves failed: the line may meet the bounded curve at an end only.
    if (failed) {
      if (!(std::fabs(d1) < tl.size && std::fabs(d2) < tl.size && on_line_end(curve, p, w, start, tl, t))) return 0;
      V c, c1;
      evaluate(curve, t, side, c, c1);
      result = std::fabs(cross(sub(c, p), w)) < tl.size ? 2 : 1;
    }
  }
  V moved;
  if (!(side == 2 && problem.found_at_corner(&moved) != 0) && !offset_point(curve, t, side, d2, moved)) return 0;
  out.translate(sub(moved, pa2));
  write_parameter(second->data, curve, t);
  return result;
}

// ---- point by two curves ----

// this: A1 at offset d1 from the curve B1; second: A2 at offset d2 from the curve B2.
int R::place_point_curve_curve(R* second, int, ZRV2_transform_2d& out) {
  if (!usable(this) || !usable(second)) return 0;
  ZRV2_geometry* c1 = geometry_b;
  ZRV2_geometry* c2 = second->geometry_b;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(c1);
  auto signed_value = [](const R* r) {
    double v = half_space(r->data) == ZRV_HALF_SPACE_RIGHT ? -r->value : r->value;
    if (explicit_alignment(r->data)) v = aligned(r->data) ? -std::fabs(v) : std::fabs(v);
    return v;
  };
  const double d1 = signed_value(this);
  const double d2 = signed_value(second);
  const V pa1 = ref_point(geometry_a);
  const V d = sub(pa1, ref_point(second->geometry_a));
  const int s1 = side_state(data, c1);
  const int s2 = side_state(second->data, c2);

  double u0 = 0.0, v0 = 0.0;
  if (checked_start(u0, c1, data, geometry_a) == 0 || checked_start(v0, c2, second->data, second->geometry_a) == 0)
    return 0;
  ZRV2_pp_papa_data problem(c1, c2, d, d1, d2);
  double u = u0, v = v0;
  int result = 0;
  {
    ZRV2_newtraph_2D engine(&problem);
    int solved = engine.solve(u, v, u0, v0, c1->context);
    if (solved == 0 && problem.relaxed() == 0) {
      double u1 = u0, v1 = v0;
      if (second_start(u1, c1, data, geometry_a) != 0 && second_start(v1, c2, second->data, second->geometry_a) != 0)
        solved = engine.solve(u, v, u1, v1, c1->context);
    }
    bool settled = false;
    if (problem.relaxed() != 0 && solved != 0) {
      // Two bounded curves: a root on a limit is put onto it, and the residual there grades the root.
      double hi1 = 0.0, lo1 = 0.0, hi2 = 0.0, lo2 = 0.0;
      if (c1->limits(hi1, lo1) && c2->limits(hi2, lo2)) {
        for (double limit : {lo1, hi1})
          if (c1->parameters_coincide(u, limit)) u = limit;
        for (double limit : {lo2, hi2})
          if (c2->parameters_coincide(v, limit)) v = limit;
        ZRV2_nr2_eval r;
        problem.evaluate(r, u, v);
        const double miss = r.F * r.F + r.G * r.G;
        if (miss < tl.size * tl.size) {
          result = 2;
          settled = true;
        } else if (miss < tl.linear * tl.linear &&
                   std::fabs(zrv2_curve_curvature(c1, u, 1, s1) - zrv2_curve_curvature(c2, v, 1, s2)) < tl.linear) {
          result = 1;
          settled = true;
        }
      }
    }
    if (problem.relaxed() != 0 && !settled) {
      ZRV2_pp_papa_t_data companion(c1, c2, d);
      ZRV2_newtraph_2D turning(&companion);
      double ut = problem.relax_u(), vt = problem.relax_v();
      bool accepted = false;
      if (turning.solve(ut, vt, problem.relax_u(), problem.relax_v(), c1->context) != 0) {
        V o1, o2;
        if (offset_point(c1, ut, s1, d1, o1) && offset_point(c2, vt, s2, d2, o2)) {
          const double miss = norm(sub(sub(o1, o2), d));
          if (miss < tl.linear) {
            accepted = true;
            u = ut;
            v = vt;
            result = miss > tl.size ? 1 : 2;
          }
        }
      }
      if (!accepted) {
        if (solved == 0) return 0;
        result = 1;
      }
    } else if (settled) {
      // Graded above.
    } else if (solved != 0) {
      result = 2;
    } else {
      // Last resort for two curves meeting at their ends.
      double ru = 0.0, rv = 0.0;
      if (!(std::fabs(d1) < tl.size && std::fabs(d2) < tl.size && norm(d) < tl.size) ||
          second_start(ru, c1, data, geometry_a) == 0 || second_start(rv, c2, second->data, second->geometry_a) == 0)
        return 0;
      result = meeting_ends(c1, c2, ru, rv, tl, u, v);
      if (result == 0) return 0;
    }
  }
  V moved;
  const bool corner = (s1 == 2 || s2 == 2) && problem.found_at_corner(&moved) != 0;
  if (!corner && !offset_point(c1, u, s1, d1, moved)) return 0;
  out.translate(sub(moved, pa1));
  write_parameter(data, c1, u);
  write_parameter(second->data, c2, v);
  return result;
}

// ---- line by two curves ----

int R::place_line_curve_curve(R* second, int, ZRV2_transform_2d& out) {
  if (!usable(this) || !usable(second)) return 0;
  ZRV2_geometry* c1 = geometry_b;
  ZRV2_geometry* c2 = second->geometry_b;
  ZRV2_geometry* a1 = geometry_a;
  ZRV2_geometry* a2 = second->geometry_a;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(c1);
  double d1 = half_space(data) == ZRV_HALF_SPACE_RIGHT ? -value : value;
  double d2 = half_space(second->data) == ZRV_HALF_SPACE_RIGHT ? -second->value : second->value;
  if (!a1->is_parallel_to(a2, tl.angular)) return 0;
  const V p1 = zrv2_resolve::line_point_of(a1);
  const V w1 = zrv2_resolve::line_direction_of(a1);
  const V p2 = zrv2_resolve::line_point_of(a2);
  const V w2 = zrv2_resolve::line_direction_of(a2);
  if (!a1->is_identical_to(a2, tl.linear, tl.angular)) {
    if (dot(w1, w2) < 0.0) d2 = -d2;
    d2 -= cross(sub(p2, p1), w1);
  }
  const int base = std::fabs(cross(w1, w2)) < tl.relative ? 2 : 1;
  // A start that cannot be checked does not end the placement: the solve runs from what the check
  // left (0 when it found nothing) and only a failed solve asks for the second estimate of it.
  double u0 = 0.0, v0 = 0.0;
  ZRV2_discontinuity* corner1 = nullptr;
  ZRV2_discontinuity* corner2 = nullptr;
  const bool valid1 = corner_start(u0, c1, data, a1, corner1) != 0;
  const bool valid2 = corner_start(v0, c2, second->data, a2, corner2) != 0;
  if (dot(w1, start_tangent(c1, data, u0, corner1)) < 0.0) d1 = -d1;
  if (dot(w1, start_tangent(c2, second->data, v0, corner2)) < 0.0) d2 = -d2;

  ZRV2_ll_papa_data problem(c1, c2, d1, d2);
  double u = u0, v = v0;
  int result = base;
  {
    ZRV2_newtraph_2D engine(&problem);
    int solved = engine.solve(u, v, u0, v0, c1->context);
    if (solved == 0 && problem.relaxed() == 0 && !(valid1 && valid2)) {
      const bool again1 = !valid1 && second_start(u0, c1, data, a1) != 0;
      const bool again2 = !valid2 && second_start(v0, c2, second->data, a2) != 0;
      if (again1 || again2) {
        u = u0;
        v = v0;
        solved = engine.solve(u, v, u0, v0, c1->context);
      }
    }
    if (problem.relaxed() != 0) {
      ZRV2_pp_papa_t_data companion(c1, c2, V(0.0, 0.0));
      ZRV2_newtraph_2D turning(&companion);
      double ut = problem.relax_u(), vt = problem.relax_v();
      bool accepted = false;
      if (turning.solve(ut, vt, problem.relax_u(), problem.relax_v(), c1->context) != 0) {
        V o1, o2, c, dv;
        const int s1 = side_state(data, c1);
        const int s2 = side_state(second->data, c2);
        if (offset_point(c1, ut, s1, d1, o1) && offset_point(c2, vt, s2, d2, o2)) {
          evaluate(c2, vt, s2, c, dv);
          const double miss = std::fabs(cross(sub(o1, o2), unit_or_x(dv)));
          if (miss < tl.linear) {
            accepted = true;
            u = ut;
            v = vt;
            result = miss > tl.size ? 1 : base;
          }
        }
      }
      if (!accepted && solved == 0) return 0;
    } else if (solved != 0) {
      ZRV2_nr2_eval r;
      problem.evaluate(r, u, v);
      if (problem.is_converged(r.F, r.G) == 0) result = 1;
    } else {
      return 0;
    }
  }
  V z, k;
  if (problem.found_at_corner(&z, &k) == 0) {
    V c, dv;
    evaluate(c2, v, side_state(second->data, c2), c, dv);
    if (!(norm(dv) >= tl.relative)) return 0;
    k = unit_or_x(dv);
    z = add(c, mul(d2, perp(k)));
  }
  if (explicit_alignment(second->data)) {
    if (!aligned(second->data)) k = mul(-1.0, k);
  } else if (dot(k, w1) < 0.0) {
    k = mul(-1.0, k);
  }
  turn_about(out, p1, w1, k, tl);
  out.translate(mul(cross(sub(z, p1), k), perp(k)));
  write_parameter(data, c1, u);
  write_parameter(second->data, c2, v);
  return result;
}

// ---- curve by two points ----

// this: the curve A at distance from the point B1; second: A at distance from the point B2. The points
// are placed against the curve as if they moved; the curve takes the inverse motion.
int R::place_curve_point_point(R* second, int code, ZRV2_transform_2d& out) {
  if (!usable(this) || !usable(second)) return 0;
  R r1(geometry_b, geometry_a, data, a_first != 0 ? 0 : 1, value, nullptr);
  R r2(second->geometry_b, second->geometry_a, second->data, second->a_first != 0 ? 0 : 1, second->value, nullptr);
  r1.non_negative_distance = non_negative_distance != 0 ? 0 : 1;
  r2.non_negative_distance = second->non_negative_distance != 0 ? 0 : 1;
  ZRV2_transform_2d points;
  const int result = r1.place_point_curve_curve(&r2, code, points);
  if (result == 0) return 0;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(geometry_a);
  ZRV2_transform_2d inverse;
  if (!inverse.set_inverse_of(points, tl.linear)) return 0;
  inverse.compose_into(out, tl.angular, tl.relative);
  return result;
}

// This record's A translated onto the curve's offset at the foot of the point that the second record
// asks for (its B shifted by the offset between the two moved geometries).
int R::place_on_curve_by_offset_record(R* second, int, ZRV2_transform_2d& out) {
  if (!usable(this) || !usable(second)) return 0;
  ZRV2_geometry* curve = geometry_b;
  const V pa = ref_point(geometry_a);
  const V target = add(ref_point(second->geometry_b), sub(pa, ref_point(second->geometry_a)));
  const auto temp = ZRV2_point::construct_at(target, curve->solve_state, curve->context);
  const bool on_curve = data != nullptr && data->has_help_point_on(curve) != 0;
  double t0 = 0.0;
  const int found = on_curve || temp == nullptr ? checked_start(t0, curve, data, geometry_a)
                    : data != nullptr && zrv2_measure_with_help_points(t0, curve, data, temp.get()) != 0
                        ? 1
                        : checked_start(t0, curve, data, geometry_a);
  if (found == 0) return 0;
  V foot;
  double t = t0;
  ZRV2_bound_status status;
  if (!zrv2_project_point_to_curve(target, t0, curve, &foot, &t, &status)) {
    double hi = 0.0, lo = 0.0;
    if (status.code == ZRV2_NR_LOWER_1 || status.code == ZRV2_NR_UPPER_1) {
      curve->limits(hi, lo);
      const double step = kLimitStepFraction * (hi - lo);
      t = curve->normalise_parameter(status.parameter_for(curve) + (status.code == ZRV2_NR_LOWER_1 ? step : -step));
    } else {
      // An ellipse with a help point measures the parameter from the target instead.
      const bool measured = curve->kind() == ELLIPSE && on_curve && temp != nullptr &&
                            zrv2_measure_with_help_points(t, curve, data, temp.get()) != 0;
      if (!measured) return 0;
    }
  }
  const double x = half_space(data) == ZRV_HALF_SPACE_LEFT ? value : -value;
  const int side = side_state(data, curve);
  // A foot on a corner of a curve whose help point has no side yet: the distance runs from the corner
  // towards the target, on the side of the corner's mean normal.
  ZRV2_discontinuity* const corner = side == 2 ? status.bound_for(curve) : nullptr;
  V moved;
  if (corner != nullptr) {
    ZRV2_curve_ends ends(corner, curve);
    V point, bisector;
    ends.end_points(&point, &bisector);
    V towards = unit_or_x(sub(target, point));
    if (dot(towards, perp(bisector)) < 0.0) towards = mul(-1.0, towards);
    moved = add(point, mul(x, towards));
  } else if (!offset_point(curve, t, side, x, moved)) {
    return 0;
  }
  write_parameter(data, curve, t);
  out.translate(sub(moved, pa));
  return 2;
}

int R::code_none(R*) { return 0; }
