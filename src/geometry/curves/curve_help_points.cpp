/*
 * Computes where the two help points of a dimension lie when a curve intersects, touches or is
 * normal to another geometry, and picks the closest of several candidate pairs. The entry
 * functions read start values from the input help points, branch on the other geometry's kind and
 * run a Newton solve from there. Points, lines and circles are mostly handled with the curve
 * parameter as the one unknown, and their help point is set as a position; ellipses and general
 * curves add a second unknown and are set by parameter. The engine's status goes to the caller's
 * bound status where the path takes one, so a solve that stopped at a limit can be told apart.
 */
#include "geometry/curves/curve_help_points.h"

#include <cmath>
#include <memory>

#include "foundation/newton/bound_status.h"
#include "foundation/newton/newtraph_1d.h"
#include "foundation/newton/newtraph_2d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/curve_problems.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/ellipse_help_points.h"
#include "geometry/curves/ellipse_problems.h"
#include "geometry/curves/normal_foot_search.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curves;

namespace {

using HP = ZRV2_help_point;

// A missing help point gives the parameter 0.0, which then serves as the start of the solve.
double parameter_of(const HP* h, ZRV2_geometry* g) { return h != nullptr ? h->parameter(g->solve_state, 1) : 0.0; }
V position_of(const HP* h, ZRV2_geometry* g) {
  V p;
  if (h != nullptr) h->position(p, g->solve_state, 1);
  return p;
}
// A missing help point counts as not placed, so its end is free to move.
bool placed(const HP* h) { return h != nullptr && h->is_placed() != 0; }
void set_parameter(HP* h, double t) {
  if (h != nullptr) h->set_parameter(t);
}
void set_position(HP* h, const V& p, ZRV2_geometry* g) {
  if (h != nullptr) h->set_position(p, g->solve_state);
}
// Evaluates the curve with its current transform and with side 2, the unspecified side. The first
// derivative is filled when d1 is given.
V curve_point_at(ZRV2_geometry* g, double t, V* d1 = nullptr) {
  V p;
  g->evaluate(t, &p, d1, nullptr, 1, 2);
  return p;
}
V line_point(ZRV2_geometry* line) {
  V p;
  return line->line_point(p, 1);
}
V line_direction(ZRV2_geometry* line) {
  V d;
  return line->line_direction(d, 1);
}
V centre_of(ZRV2_geometry* circle) {
  V c;
  return circle->circle_center(c, 1);
}
V foot_on(ZRV2_geometry* g, const V& p) {
  V f;
  return zrv2_project_point_to_geometry(f, p, g, nullptr);
}
using zrv2_kinds::is_circle_kind;

// Runs a one-parameter problem from t0 with the subsystem's both-sides rule.
bool solve_one(ZRV2_SI_newtraph_1D& problem, ZRV2_geometry* curve, double t0, double& root, ZRV2_bound_status* status) {
  ZRV2_newtraph_1D engine(&problem);
  // The engine works on a copy, so `root` keeps the caller's value when the solve fails.
  double r = t0;
  const int ok = engine.solve(r, t0, both_sides_forced(curve->context), curve->context, 0);
  // Copied before the failure return, because a failed solve is when the caller needs to know
  // which limit was met.
  zrv2_copy_engine_status(status, engine.status());
  if (ok == 0) return false;
  root = r;
  return true;
}

}  // namespace

// True for curves that need the general two-parameter problems. A plain ellipse is left out
// because it has problems of its own; one with extensions counts as general. Callers therefore
// test for the plain ellipse first and this second.
bool zrv2_is_general_curve(ZRV2_geometry* g) {
  if (g == nullptr) return false;
  const int k = g->kind();
  if (k == PARAMETRIC || k == SPLINE || k == CONIC || k == OFFSET_PARAMETRIC || k == OFFSET_ELLIPSE) return true;
  return k == ELLIPSE && zrv2_geometry_has_extensions(g);
}

// ---- Two-parameter drivers ----

bool zrv2_solve_two_parameter_problem(ZRV2_SI_newtraph_2D* problem, ZRV2_geometry* solving_for, double start_u,
                                      double start_v, double& u, double& v, ZRV2_bound_status* status) {
  // The outputs take the start values before anything can fail, so callers can store u and v
  // without checking the result first.
  u = start_u;
  v = start_v;
  if (problem == nullptr || solving_for == nullptr) return false;
  ZRV2_newtraph_2D engine(problem);
  double ru = start_u, rv = start_v;
  const int ok = engine.solve(ru, rv, start_u, start_v, solving_for->context);
  zrv2_copy_engine_status(status, engine.status());
  if (ok == 0) return false;
  u = ru;
  v = rv;
  return true;
}

bool zrv2_solve_curve_ellipse_normal_pair(ZRV2_geometry* curve, ZRV2_geometry* ellipse, double start_u, double start_w,
                                          double& u, double& w) {
  if (curve == nullptr || ellipse == nullptr) {
    u = start_u;
    w = start_w;
    return false;
  }
  ZRV2_pa_ell_ntp_data problem(curve, ellipse);
  return zrv2_solve_two_parameter_problem(&problem, curve, start_u, start_w, u, w, nullptr);
}

bool zrv2_solve_curve_ellipse_tangent_pair(ZRV2_geometry* curve, ZRV2_geometry* ellipse, double start_u, double start_w,
                                           double& u, double& w, ZRV2_bound_status* status) {
  if (curve == nullptr || ellipse == nullptr) {
    u = start_u;
    w = start_w;
    return false;
  }
  ZRV2_pa_ell_tp_data problem(curve, ellipse);
  return zrv2_solve_two_parameter_problem(&problem, curve, start_u, start_w, u, w, status);
}

bool zrv2_solve_curve_normal_pair(ZRV2_geometry* curve, ZRV2_geometry* other, double start_u, double start_v, double& u,
                                  double& v, ZRV2_bound_status* status) {
  if (curve == nullptr || other == nullptr) {
    u = start_u;
    v = start_v;
    return false;
  }
  ZRV2_pa_pa_ntp_data problem(curve, other);
  return zrv2_solve_two_parameter_problem(&problem, curve, start_u, start_v, u, v, status);
}

// ---- Intersection ----

bool zrv2_curve_intersection_help_points(ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2, HP* o1,
                                         HP* o2, ZRV2_bound_status* status) {
  if (curve == nullptr || other == nullptr) return false;
  const int k = other->kind();
  const double t0 = parameter_of(h1, curve);
  double t = t0;
  // On a line or circle the meeting point is fully known from the curve parameter, so one unknown
  // is enough. The curve point found is then set as the other end's position.
  if (k == LINE || is_circle_kind(k)) {
    bool ok = false;
    if (k == LINE) {
      ZRV2_para_line_int_data problem(curve, line_point(other), line_direction(other));
      ok = solve_one(problem, curve, t0, t, status);
    } else {
      ZRV2_parametric_circle_int_data problem(curve, centre_of(other), other->circle_radius(1));
      ok = solve_one(problem, curve, t0, t, status);
    }
    if (!ok) return false;
    set_parameter(o1, t);
    set_position(o2, curve_point_at(curve, t), other);
    return true;
  }
  // Here both geometries have a parameter, and the two are solved together. On failure the
  // function returns before writing, so o1 and o2 keep their values, unlike in the normal and
  // tangent functions below, where several failing paths still write them.
  double u = 0.0, v = 0.0;
  if (k == ELLIPSE && !zrv2_geometry_has_extensions(other)) {
    ZRV2_pa_ell_int_data problem(curve, other);
    if (!zrv2_solve_two_parameter_problem(&problem, curve, t0, parameter_of(h2, other), u, v, status)) return false;
  } else if (zrv2_is_general_curve(other)) {
    ZRV2_pa_pa_int_data problem(curve, other);
    if (!zrv2_solve_two_parameter_problem(&problem, curve, t0, parameter_of(h2, other), u, v, status)) return false;
  } else {
    return false;
  }
  set_parameter(o1, u);
  set_parameter(o2, v);
  return true;
}

// ---- NORMAL ----

bool zrv2_curve_normal_help_points(ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2, HP* o1,
                                   HP* o2, ZRV2_bound_status* status) {
  if (curve == nullptr || other == nullptr) return false;
  const int k = other->kind();
  const Tolerances tl = tolerances_of(curve);
  const double t0 = parameter_of(h1, curve);
  if (k == POINT) {
    V q;
    other->point_position(q, 1);
    set_position(o2, q, other);
    // t begins at t0 and is stored whether or not the projection succeeds; the return value tells
    // which.
    double t = t0;
    const bool ok = zrv2_project_point_to_curve(q, t0, curve, nullptr, &t, status);
    set_parameter(o1, t);
    return ok;
  }
  if (k == LINE) {
    // A placed end keeps its parameter, and the other end is simply the foot of that point on the
    // line. No solve is run, so this case succeeds for any t0.
    if (placed(h1)) {
      set_parameter(o1, t0);
      set_position(o2, foot_on(other, position_of(h1, curve)), other);
      return true;
    }
    V p;
    double t = t0;
    // The curve tangent perpendicular to the line.
    if (!zrv2_curve_point_parallel_to(line_point(other), perp(line_direction(other)), t0, curve, p, &t, status))
      return false;
    set_parameter(o1, t);
    set_position(o2, foot_on(other, p), other);
    return true;
  }
  if (is_circle_kind(k)) {
    const V c = centre_of(other);
    const double r = other->circle_radius(1);
    // A circle this small has no usable direction from centre to rim, so it is treated as a point
    // at its centre.
    if (r < tl.tol) {
      set_position(o2, c, other);
      double t = t0;
      const bool ok = zrv2_project_point_to_curve(c, t0, curve, nullptr, &t, status);
      set_parameter(o1, t);
      return ok;
    }
    // The circle is presented as an ellipse with equal radii so that the ellipse solvers can be
    // reused. It lives just for this call, which is why the result is turned back into a position
    // on the real circle and the angle w is not stored.
    ZRV2_temporary_ellipse circle(c, V(1.0, 0.0), r, r, curve->solve_state, curve->context);
    const double w0 = ZRV2_ellipse::angle_of_point(&circle, sub(position_of(h2, other), c));
    if (placed(h1)) {
      V d1;
      curve_point_at(curve, t0, &d1);
      double w = w0;
      // An ellipse has two opposite points for one tangent direction, and w0, the angle of the
      // second help point, says which one is wanted. w is preset to w0, so it stays there if the
      // search does not set it.
      zrv2_ellipse_tangent_parameter_near(perp(unit(d1)), w0, &circle, w);
      set_parameter(o1, t0);
      set_position(o2, curve_point_at(&circle, w), other);
      return true;
    }
    // With the curve end free both parameters move; whether h2 is placed is not looked at. After a
    // failure u and w are the start values, so o2 ends up on the circle at h2's angle.
    double u = t0, w = w0;
    const bool ok = zrv2_solve_curve_ellipse_normal_pair(curve, &circle, t0, w0, u, w);
    set_parameter(o1, u);
    set_position(o2, curve_point_at(&circle, w), other);
    return ok;
  }
  if (k == ELLIPSE && !zrv2_geometry_has_extensions(other)) {
    // Same scheme as for the circle, but the ellipse has a parameter of its own, so w is stored
    // directly.
    const double w0 = parameter_of(h2, other);
    if (placed(h1)) {
      V d1;
      curve_point_at(curve, t0, &d1);
      double w = w0;
      zrv2_ellipse_tangent_parameter_near(perp(unit(d1)), w0, other, w);
      set_parameter(o1, t0);
      set_parameter(o2, w);
      return true;
    }
    double u = t0, w = w0;
    const bool ok = zrv2_solve_curve_ellipse_normal_pair(curve, other, t0, w0, u, w);
    set_parameter(o1, u);
    set_parameter(o2, w);
    return ok;
  }
  if (zrv2_is_general_curve(other)) {
    const double v0 = parameter_of(h2, other);
    const bool p1 = placed(h1), p2 = placed(h2);
    // With both ends placed there is nothing left to solve, and the two parameters are passed on
    // unchanged.
    if (p1 && p2) {
      set_parameter(o1, t0);
      set_parameter(o2, v0);
      return true;
    }
    if (p1 || p2) {
      // The placed end fixes a normal line; the other end is where that curve's tangent is parallel to it.
      ZRV2_geometry* fixed = p1 ? curve : other;
      ZRV2_geometry* free = p1 ? other : curve;
      V d1;
      const V p = curve_point_at(fixed, p1 ? t0 : v0, &d1);
      V found;
      // The search starts from the free curve's own parameter: v0 when h1 is the placed end, t0
      // when h2 is.
      double t = p1 ? v0 : t0;
      const bool ok = zrv2_curve_point_parallel_to(p, perp(unit(d1)), t, free, found, &t, status);
      // Puts the results back in argument order. With h1 placed, o1 keeps t0 and o2 takes the
      // found t; with h2 placed, o1 takes t and o2 keeps v0.
      set_parameter(o1, p1 ? t0 : t);
      set_parameter(o2, p1 ? t : v0);
      return ok;
    }
    double u = t0, v = v0;
    const bool ok = zrv2_solve_curve_normal_pair(curve, other, t0, v0, u, v, status);
    set_parameter(o1, u);
    set_parameter(o2, v);
    return ok;
  }
  return false;
}

// ---- Tangency ----

bool zrv2_curve_tangent_points(ZRV2_geometry* curve, ZRV2_geometry* other, double start_u, double start_v, double& u,
                               double& v, ZRV2_bound_status* status) {
  u = start_u;
  v = start_v;
  if (curve == nullptr || other == nullptr) return false;
  // The status is an input here as well as an output: its half space and flag shape the problem.
  // They have to be read before the engine status is copied over it. Without a status, 0 and 1 are
  // used.
  const int c1 = status != nullptr ? status->half_space() : 0;
  const int c2 = status != nullptr ? status->flag : 1;
  ZRV2_pa_pa_tp_data problem(curve, other, c1, c2);
  ZRV2_newtraph_2D engine(&problem);
  double ru = start_u, rv = start_v;
  const int ok = engine.solve(ru, rv, start_u, start_v, curve->context);
  // Kept locally because the recovery below needs the code even when the caller passed no status.
  const ZRV2_bound_status result = engine.status();
  zrv2_copy_engine_status(status, result);
  if (ok != 0) {
    u = ru;
    v = rv;
    return true;
  }
  // Failed at a limit of one curve: put that curve on its limit and project its end onto the other.
  auto limit_of = [](ZRV2_geometry* g, bool upper) {
    double hi = 0.0, lo = 0.0;
    g->limits(hi, lo);
    return upper ? hi : lo;
  };
  // Codes 11 to 14 set one flag for each curve: 11 both upper, 12 first upper and second lower, 13
  // first lower and second upper, 14 both lower. A code outside 7 to 14 sets none, and u and v
  // stay at their start values.
  const int c = result.code;
  const bool this_lower = c == 7 || c == 13 || c == 14, this_upper = c == 8 || c == 11 || c == 12;
  const bool other_lower = c == 9 || c == 12 || c == 14, other_upper = c == 10 || c == 11 || c == 13;
  int projected_code = 0;
  double projected = 0.0;
  bool this_at_limit = false;
  // The first curve takes precedence: for codes 11 to 14 the other branch is skipped, and the
  // second curve's parameter comes from projecting the first curve's end, not from the reported
  // limit.
  if (this_lower || this_upper) {
    this_at_limit = true;
    u = limit_of(curve, this_upper);
    ZRV2_para_point_data projection(other, curve_point_at(curve, u));
    ZRV2_newtraph_1D engine1(&projection);
    double t = start_v;
    if (engine1.solve(t, start_v, both_sides_forced(other->context), other->context, 0) != 0) {
      v = t;
    } else {
      const int code = engine1.status().code;
      // If the projection itself runs into an end of the other curve, that end is taken and the
      // code remembered for the combined status. After any other failure the start value is used.
      if (code == ZRV2_NR_LOWER_1 || code == ZRV2_NR_UPPER_1) {
        v = limit_of(other, code == ZRV2_NR_UPPER_1);
        projected_code = code;
      } else {
        v = start_v;
      }
    }
    projected = v;
  } else if (other_lower || other_upper) {
    // Mirror case: the second curve is put on its limit and its end is projected onto the first.
    v = limit_of(other, other_upper);
    ZRV2_para_point_data projection(curve, curve_point_at(other, v));
    ZRV2_newtraph_1D engine1(&projection);
    double t = start_u;
    if (engine1.solve(t, start_u, both_sides_forced(curve->context), curve->context, 0) != 0) {
      u = t;
    } else {
      const int code = engine1.status().code;
      if (code == ZRV2_NR_LOWER_1 || code == ZRV2_NR_UPPER_1) {
        u = limit_of(curve, code == ZRV2_NR_UPPER_1);
        projected_code = code;
      } else {
        u = start_u;
      }
    }
    projected = u;
  }
  // Only a projection that also hit a limit changes the status; otherwise the engine's code
  // stands. Example: code 8 puts the first curve at its upper end, and a projection stopping at
  // the lower end of the second gives the upper-lower code, with parameter2 set to that lower
  // limit.
  if (status != nullptr && projected_code != 0) {
    // Both curves at limits: 7 / 8 first at lower / upper, 9 / 10 second, 11-14 both.
    const bool first_upper = this_at_limit ? this_upper : projected_code == ZRV2_NR_UPPER_1;
    const bool second_upper = this_at_limit ? projected_code == ZRV2_NR_UPPER_1 : other_upper;
    int code = ZRV2_NR_LOWER_LOWER;
    if (first_upper && second_upper) code = ZRV2_NR_UPPER_UPPER;
    else if (first_upper) code = ZRV2_NR_UPPER_LOWER;
    else if (second_upper) code = ZRV2_NR_LOWER_UPPER;
    status->code = code;
    if (this_at_limit) status->parameter2 = projected;
    else status->parameter1 = projected;
  }
  // Still a failure: u and v may now hold a fallback at the curve ends, not a tangency.
  return false;
}

bool zrv2_curve_tangent_help_points(ZRV2_geometry* curve, const HP* h1, ZRV2_geometry* other, const HP* h2, HP* o1,
                                    HP* o2, ZRV2_bound_status* status) {
  if (curve == nullptr || other == nullptr) return false;
  const int k = other->kind();
  const double t0 = parameter_of(h1, curve);
  if (k == POINT) {
    V q;
    other->point_position(q, 1);
    set_position(o2, q, other);
    double t = t0;
    const bool ok = zrv2_project_point_to_curve(q, t0, curve, nullptr, &t, status);
    set_parameter(o1, t);
    return ok;
  }
  if (k == LINE) {
    V p;
    double t = t0;
    // Looks for the curve point whose tangent runs along the line. The line's help point is then
    // the foot of that point, so the two ends may lie apart.
    if (!zrv2_curve_point_parallel_to(line_point(other), line_direction(other), t0, curve, p, &t, status)) return false;
    set_parameter(o1, t);
    set_position(o2, foot_on(other, p), other);
    return true;
  }
  if (is_circle_kind(k)) {
    const V c = centre_of(other);
    const double r = other->circle_radius(1);
    V f;
    double t = t0;
    // The contact lies at a foot of the normals through the centre: the one reached from h1's
    // parameter, or, when the distance only grows from there towards an end, the nearest one.
    if (!zrv2_normal_foot_from(c, t0, curve, &f, &t, status)) return false;
    set_parameter(o1, t);
    V u = sub(c, f);
    // The vector from foot to centre is too short here to give a direction, and normalising it
    // would give noise.
    if (norm(u) < tolerances_of(curve).lin) {
      // The centre lies on the curve: the curve normal gives the direction.
      V d1;
      curve_point_at(curve, t, &d1);
      u = perp(d1);
    }
    u = unit(u);
    // The normal through the centre cuts the circle at two opposite points, one for each way of
    // touching. With centre (0, 0), foot (3, 0) and radius 1, u is (-1, 0), a is (-1, 0) and b is
    // (1, 0); a second help point near (1.2, 0) selects b. A tie goes to a.
    const V a = add(c, mul(r, u)), b = sub(c, mul(r, u));
    const V guide = position_of(h2, other);
    set_position(o2, V::distance(a, guide) <= V::distance(b, guide) ? a : b, other);
    return true;
  }
  double u = t0, v = parameter_of(h2, other);
  bool ok = false;
  if (k == ELLIPSE && !zrv2_geometry_has_extensions(other)) {
    // v is both start and output, which is fine because the start is passed by value.
    ok = zrv2_solve_curve_ellipse_tangent_pair(curve, other, t0, v, u, v, status);
  } else if (zrv2_is_general_curve(other)) {
    ok = zrv2_curve_tangent_points(curve, other, t0, v, u, v, status);
  } else {
    return false;
  }
  // Written after a failure too, so the help points then receive the start values or the fallback
  // at the curve ends. An unsupported kind has already returned without writing.
  set_parameter(o1, u);
  set_parameter(o2, v);
  return ok;
}

// ---- Closest candidate pair ----

bool zrv2_closest_help_parameter_pair(ZRV2_geometry* geometry, ZRV2_geometry* other, HP* o1, HP* o2) {
  if (geometry == nullptr || other == nullptr) return false;
  constexpr int kCandidates = 20;
  // Cleared to null so that slots left unfilled can be skipped in the search and deleted without
  // effect.
  HP* first[kCandidates] = {};
  HP* second[kCandidates] = {};
  const int n = geometry->compute_help_parameters(other, first, second, kCandidates, 0);
  int best = -1;
  double best_distance = 0.0;
  // The loop is bounded by the array size as well as by n, so a count above 20 cannot read past
  // the arrays.
  for (int i = 0; i < n && i < kCandidates; ++i) {
    if (first[i] == nullptr || second[i] == nullptr) continue;
    const double d = V::distance(position_of(first[i], geometry), position_of(second[i], other));
    // The first complete pair is accepted at whatever distance; later ones must be strictly
    // closer, so the earliest of equal pairs wins.
    if (best < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  if (best >= 0) {
    // The winner's values are copied out before the loop below deletes it together with the other
    // candidates.
    if (o1 != nullptr) o1->copy_current_from(geometry->solve_state, *first[best]);
    if (o2 != nullptr) o2->copy_current_from(other->solve_state, *second[best]);
  }
  // The candidates belong to this function once returned, so the whole of both arrays is released,
  // including pairs that were skipped for a missing end.
  for (int i = 0; i < kCandidates; ++i) {
    delete first[i];
    delete second[i];
  }
  return best >= 0;
}
