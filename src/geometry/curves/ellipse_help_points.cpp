/*
 * Finds feet, crossings, tangent points and normal points between an ellipse and another geometry,
 * and writes them to the two help points. The placement routines branch on the partner's kind:
 * lines have a closed form unless the ellipse has extensions, while circles and ellipses go
 * through Newton problems. The intersection and locate routines start from the current help
 * points, so they stay near the present solution; the place routines start from projections or a
 * grid instead. The small accessors below tolerate a null help point, so an output can be omitted.
 */
#include "geometry/curves/ellipse_help_points.h"

#include <cmath>
#include <memory>

#include "foundation/containers/intersection_list.h"
#include "foundation/newton/bound_status.h"
#include "geometry/curves/curve_help_points.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/curve_members.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/ellipse_problems.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curves;

namespace {

using HP = ZRV2_help_point;

// A missing help point reads as parameter 0, so a solve started from it begins at the end of the
// major axis.
double parameter_of(const HP* h, ZRV2_geometry* g) { return h != nullptr ? h->parameter(g->solve_state, 1) : 0.0; }
V position_of(const HP* h, ZRV2_geometry* g) {
  V p;
  if (h != nullptr) h->position(p, g->solve_state, 1);
  return p;
}
void set_parameter(HP* h, double t) {
  if (h != nullptr) h->set_parameter(t);
}
void set_position(HP* h, const V& p, ZRV2_geometry* g) {
  if (h != nullptr) h->set_position(p, g->solve_state);
}
V point_at(ZRV2_geometry* e, double t, V* d = nullptr) {
  V p;
  e->evaluate(t, &p, d, nullptr, 1, 2);
  return p;
}
V centre_of(ZRV2_geometry* e) {
  V m;
  return e->ellipse_center(m, 1);
}
V foot_on(ZRV2_geometry* g, const V& p) {
  V f;
  return zrv2_project_point_to_geometry(f, p, g, nullptr);
}
V line_point(ZRV2_geometry* line) {
  V p;
  return line->line_point(p, 1);
}
V line_direction(ZRV2_geometry* line) {
  V d;
  return line->line_direction(d, 1);
}
using zrv2_kinds::is_circle_kind;
bool is_partner_curve(ZRV2_geometry* g) {
  const int k = g->kind();
  return k == PARAMETRIC || k == SPLINE || k == CONIC || k == OFFSET_PARAMETRIC || k == OFFSET_ELLIPSE;
}
bool extended(ZRV2_geometry* g) { return zrv2_geometry_has_extensions(g); }

// The angle t where D(t) is parallel to q (one of two, pi apart).
double parallel_angle(ZRV2_geometry* ellipse, const V& q) {
  // The derivative is D(t) = -sin t * a + cos t * b, so cross(D, q) = 0 gives tan t = cross(b, q)
  // / cross(a, q). With a = (2, 0), b = (0, 1) and q = (1, 0) the angle is -pi/2, where D = (2,
  // 0). The length of q cancels, so q need not be a unit vector.
  V a, b;
  zrv2_ellipse_axes(ellipse, a, b);
  return std::atan2(cross(b, q), cross(a, q));
}

// Moves t by pi toward x until within pi/2 of it (at most four times).
double toward(double t, double x) {
  // With t = 0 and x = 3 one step gives t = pi, which is 0.14 from x, and the loop stops. Four
  // steps cover a gap of up to 4.5 pi; for a larger gap the result is still outside the pi/2
  // window.
  for (int i = 0; i < 4 && std::fabs(x - t) > kHalfPi; ++i) t += x - t > 0.0 ? kPi : -kPi;
  return t;
}

// A temporary ellipse standing for a circle.
std::unique_ptr<ZRV2_temporary_ellipse> circle_ellipse(ZRV2_geometry* circle, ZRV2_geometry* owner) {
  // Equal radii and the axis (1, 0) make the ellipse parameter the plain polar angle about the
  // circle centre. That lets the two-ellipse problems handle circles unchanged. Those problems
  // keep a raw pointer to this object, so the caller has to hold the returned pointer until the
  // solve is done.
  V c;
  circle->circle_center(c, 1);
  const double r = circle->circle_radius(1);
  return std::make_unique<ZRV2_temporary_ellipse>(c, V(1.0, 0.0), r, r, owner->solve_state, owner->context);
}

}  // namespace

// ---- Measurement ----

namespace {

// The parameter of the foot nearest x. A single projection can stop at any foot (from inside, the
// start seen from the centre may already be a stationary point that is not the nearest), so the
// projection is also started at the four axis ends and the nearest foot found is kept.
double nearest_foot(const V& x, ZRV2_geometry* ellipse) {
  int failed = 0;
  // The failure flag of this first projection is not consulted: the parameter it returns is a
  // point on the ellipse in either case, and it serves as the baseline that the restarts must
  // beat.
  double best = zrv2_ellipse_project_point(x, ellipse, &failed);
  double best_distance = V::distance(point_at(ellipse, best), x);
  if (zrv2_geometry_has_extensions(ellipse)) return best;
  for (int k = 0; k < 4; ++k) {
    failed = 0;
    // The starts are 0, pi/2, pi and 3 pi/2. A restart that fails is skipped, and one that lands
    // on a foot already known changes nothing because the comparison below is strict.
    const double t = zrv2_ellipse_project_parameter(x, k * kHalfPi, ellipse, 0, &failed);
    if (failed != 0) continue;
    const double d = V::distance(point_at(ellipse, t), x);
    if (d < best_distance) {
      best = t;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

double zrv2_distance_point_to_ellipse(const V& x, ZRV2_geometry* ellipse) {
  if (ellipse == nullptr) return 0.0;
  const double t = nearest_foot(x, ellipse);
  return V::distance(point_at(ellipse, t), x);
}

double zrv2_signed_distance_to_ellipse(const V& x, ZRV2_geometry* ellipse) {
  if (ellipse == nullptr) return 0.0;
  const double t = nearest_foot(x, ellipse);
  V d;
  const V p = point_at(ellipse, t, &d);
  const V tt = unit(d);
  // The parameter runs counter-clockwise, so (-tt.y, tt.x) points into the ellipse and the result
  // is positive outside and negative inside. For radii 2 and 1 about the origin, x = (3, 0) has
  // its foot at (2, 0) with inward normal (-1, 0) and gives +1; x = (1.9, 0) gives -0.1.
  return dot(sub(p, x), V(-tt.y, tt.x));
}

int zrv2_project_point_to_ellipse(V& out, const V& x, ZRV2_geometry* ellipse, int* failed) {
  if (ellipse == nullptr) {
    if (failed != nullptr) *failed = 1;
    return 0;
  }
  int f = 1;
  // One projection is made, started at the angle of x, without the axis restarts of nearest_foot.
  // The return value 1 says that out was written; whether the solve succeeded is reported through
  // failed alone, so callers that care must pass it.
  const double t = zrv2_ellipse_projection_parameter(x, ellipse, &f);
  out = point_at(ellipse, t);
  if (failed != nullptr) *failed = f;
  return 1;
}

double zrv2_ellipse_tangent_point_parallel(const V& line_point_value, const V& q, ZRV2_geometry* ellipse) {
  if (ellipse == nullptr) return 0.0;
  const double t = parallel_angle(ellipse, q);
  // The cross product is the distance to the line times the length of q. Both candidates carry the
  // same factor, so they can be compared without normalising q. On a tie the opposite point t + pi
  // is taken.
  const double d0 = std::fabs(cross(sub(point_at(ellipse, t), line_point_value), q));
  const double d1 = std::fabs(cross(sub(point_at(ellipse, t + kPi), line_point_value), q));
  return d0 < d1 ? t : t + kPi;
}

bool zrv2_ellipse_tangent_parameter_near(const V& q, double x, ZRV2_geometry* ellipse, double& parameter) {
  parameter = ellipse != nullptr ? toward(parallel_angle(ellipse, q), x) : x;
  return true;
}

double zrv2_ellipse_tangent_parameter_for_line(const V& line_point_value, const V& q, ZRV2_geometry* ellipse) {
  if (ellipse == nullptr) return 0.0;
  if (!extended(ellipse)) return zrv2_ellipse_tangent_point_parallel(line_point_value, q, ellipse);
  double upper = 0.0, lower = 0.0;
  // The limits come back with the upper one first. The range between them is cut into 100 steps,
  // since with extensions the closed-form angle does not describe the whole curve.
  ellipse->limits(upper, lower);
  const double h = (upper - lower) / 100.0;
  double g[101];
  // g is the signed distance from the line, scaled by the length of q. Its derivative is cross(D,
  // q), so a point whose tangent is parallel to q shows up as a local peak or dip of g.
  for (int i = 0; i <= 100; ++i) g[i] = cross(sub(point_at(ellipse, lower + i * h), line_point_value), q);
  int best = -1;
  for (int i = 1; i < 100; ++i) {
    const bool peak = g[i] >= g[i - 1] && g[i] >= g[i + 1];
    const bool dip = g[i] <= g[i - 1] && g[i] <= g[i + 1];
    // Among the interior peaks and dips the one nearest the line wins. The two end samples cannot
    // qualify because they have a neighbour on one side only.
    if ((peak || dip) && (best < 0 || std::fabs(g[i]) < std::fabs(g[best]))) best = i;
  }
  double t = 0.0;
  if (best >= 0) t = lower + best * h;
  else t = std::fabs(g[100]) > std::fabs(g[0]) ? lower + h / 2.0 : upper - h / 2.0;
  double refined = t;
  // The refined value replaces the sampled one only on success, so a failed solve still yields a
  // usable parameter accurate to about one step.
  if (zrv2_solve_parallel_point(line_point_value, q, ellipse, t, refined)) t = refined;
  return t;
}

bool zrv2_ellipse_line_intersection(ZRV2_geometry* ellipse, const V& line_point_value, const V& q, const V& reference,
                                    double* parameter, ZRV2_intersection_list* solutions) {
  if (ellipse == nullptr) return false;
  V a, b;
  zrv2_ellipse_axes(ellipse, a, b);
  const V n(q.y, -q.x);
  // With n normal to the line, a crossing satisfies g + alpha cos t + beta sin t = 0. Putting z =
  // tan(t / 2) turns this into (g - alpha) z^2 + 2 beta z + (g + alpha) = 0, and delta is the
  // discriminant of that quadratic.
  const double alpha = dot(a, n), beta = dot(b, n), g = dot(sub(centre_of(ellipse), line_point_value), n);
  const double delta = 4.0 * beta * beta - 4.0 * (g - alpha) * (g + alpha);
  // Written as a negated comparison so that a delta that is not a number also counts as a miss.
  if (!(delta >= 0.0)) return false;
  double t1 = 0.0, t2 = 0.0;
  // As g - alpha goes to zero one root z grows without bound, which corresponds to t = pi, and the
  // general formula would divide by almost nothing. The comparison with the length tolerance
  // measures a real distance only if q has unit length.
  if (std::fabs(g - alpha) < tolerances_of(ellipse).lin / 2.0) {
    // One crossing at pi; the equation keeps the single finite root -(g + alpha) / (2 beta).
    t1 = kPi;
    t2 = beta != 0.0 ? 2.0 * std::atan(-(g + alpha) / (2.0 * beta)) : 0.0;
  } else {
    const double root = std::sqrt(delta);
    // For radii 2 and 1 about the origin and the line y = 0.5 with q = (1, 0): alpha = 0, beta =
    // -1, g = 0.5 and delta = 3. The roots z are 3.73 and 0.27, so t1 is 150 degrees and t2 is 30
    // degrees, both with sin t = 0.5.
    t1 = 2.0 * std::atan((root - 2.0 * beta) / (2.0 * (g - alpha)));
    t2 = 2.0 * std::atan((-2.0 * beta - root) / (2.0 * (g - alpha)));
  }
  if (parameter != nullptr)
    *parameter =
        V::distance(point_at(ellipse, t1), reference) < V::distance(point_at(ellipse, t2), reference) ? t1 : t2;
  if (solutions != nullptr) {
    // For a tangent line delta is 0 and both roots coincide, so the same parameter is then passed
    // twice.
    solutions->add_parameter(t1, ellipse, 1);
    solutions->add_parameter(t2, ellipse, 1);
  }
  return true;
}

V zrv2_closest_points_to_ellipse(V& on_ellipse, V& on_other, ZRV2_geometry* other, ZRV2_geometry* ellipse, int* failed,
                                 ZRV2_bound_status* status) {
  // Failure is assumed up front and cleared after the last step, so each early return reports it.
  // On those returns on_ellipse and on_other keep the caller's values.
  if (failed != nullptr) *failed = 1;
  if (other == nullptr || ellipse == nullptr) return on_ellipse;
  // The two help points are scratch objects that let the placement routine serve as a measurement.
  // They are owned here and released on return.
  std::unique_ptr<HP> h1 = HP::construct_on_geometry(ellipse, 0, ellipse->context);
  std::unique_ptr<HP> h2 = HP::construct_on_geometry(other, 0, ellipse->context);
  if (h1 == nullptr || h2 == nullptr) return on_ellipse;
  if (!zrv2_ellipse_place_help_points(ellipse, other, h1.get(), h2.get(), status)) return on_ellipse;
  on_ellipse = position_of(h1.get(), ellipse);
  on_other = position_of(h2.get(), other);
  if (failed != nullptr) *failed = 0;
  return on_ellipse;
}

double zrv2_offset_ellipse_project_parameter(ZRV2_geometry* offset_ellipse, const V& x_minus_centre, ZRV2_geometry*) {
  if (offset_ellipse == nullptr) return 0.0;
  const Tolerances tl = tolerances_of(offset_ellipse);
  // Seen from the centre no direction is preferred, so parameter 0 is returned without a search.
  if (norm(x_minus_centre) < tl.lin) return 0.0;
  ZRV2_geometry* base = offset_ellipse->base_curve();
  V m;
  if (base != nullptr) base->ellipse_center(m, 1);
  const V x = add(m, x_minus_centre);
  double cusps[4] = {0.0, 0.0, 0.0, 0.0};
  const int n = zrv2_offset_ellipse_cusps(offset_ellipse, cusps);
  double intervals[4][2] = {{0.0, kTwoPi}, {0, 0}, {0, 0}, {0, 0}};
  int count = 1;
  if (n == 4) {
    count = 4;
    // Cusps at 0.46, 2.68, 3.60 and 5.82 give the intervals -0.46..0.46, 0.46..2.68, 2.68..3.60
    // and 3.60..5.82. The first one straddles 0, so the returned parameter can be slightly
    // negative. The cusps must be in ascending order for this split. Without cusps a single
    // interval 0..2 pi is searched.
    intervals[0][0] = cusps[3] - kTwoPi;
    intervals[0][1] = cusps[0];
    for (int i = 1; i < 4; ++i) {
      intervals[i][0] = cusps[i - 1];
      intervals[i][1] = cusps[i];
    }
  }
  double best = 0.0;
  double best_distance = V::distance(x, point_at(offset_ellipse, 0.0));
  auto consider = [&](double t) {
    const double d = V::distance(x, point_at(offset_ellipse, t));
    if (d < best_distance) {
      best_distance = d;
      best = t;
    }
  };
  const double shrink = 10.0 * offset_ellipse->parameter_tolerance();
  for (int i = 0; i < count; ++i) {
    double g = intervals[i][0], h = intervals[i][1];
    if (n == 4) {
      // The nearest point can be a cusp itself, where the tangent condition need not hold, so the
      // interval ends compete directly. The scan then starts slightly inside them, because the
      // first derivative vanishes at a cusp and gives no usable tangent direction.
      consider(g);
      consider(h);
      g += shrink;
      h -= shrink;
    }
    const double step = (h - g) / 10.0;
    auto tangential = [&](double t) {
      V d;
      const V p = point_at(offset_ellipse, t, &d);
      return dot(sub(x, p), unit(d));
    };
    double left = tangential(g);
    for (int j = 1; j <= 10; ++j) {
      const double a = g + (j - 1) * step, b = g + j * step;
      const double right = tangential(b);
      // The tangential part of x - p changes sign across a foot. Comparing with tol squared
      // instead of 0 also admits steps where an end is practically on a foot and rounding hides
      // the sign change. Feet at a maximum distance pass too, and consider() then discards them.
      if (tl.tol * tl.tol > left * right) {
        double t = 0.5 * (a + b);
        if (zrv2_project_point_to_curve(x, t, offset_ellipse, nullptr, &t, nullptr)) consider(t);
      }
      left = right;
    }
  }
  return best;
}

// ---- Intersection ----

bool zrv2_ellipse_intersection_help_points(ZRV2_geometry* ellipse, const HP* hp1, ZRV2_geometry* partner, const HP* hp2,
                                           HP* out1, HP* out2) {
  if (ellipse == nullptr || partner == nullptr) return false;
  // Extended ellipses are passed on before the kind tests. When the partner is the extended one,
  // the call below swaps the geometries together with their inputs and outputs, so out1 still
  // belongs to this ellipse.
  if (extended(ellipse)) return zrv2_curve_intersection_help_points(ellipse, hp1, partner, hp2, out1, out2, nullptr);
  if (partner->kind() == ELLIPSE && extended(partner))
    return zrv2_curve_intersection_help_points(partner, hp2, ellipse, hp1, out2, out1, nullptr);
  const int k = partner->kind();
  if (k == LINE) {
    double t = 0.0;
    // The current position of hp1 picks which of the two crossings is used, which keeps the
    // solution from jumping to the other side of the ellipse.
    if (!zrv2_ellipse_line_intersection(ellipse, line_point(partner), line_direction(partner),
                                        position_of(hp1, ellipse), &t, nullptr))
      return false;
    set_parameter(out1, t);
    set_position(out2, point_at(ellipse, t), partner);
    return true;
  }
  if (is_circle_kind(k)) {
    V c;
    partner->circle_center(c, 1);
    ZRV2_ellipse_circle_int_data problem(ellipse, c, partner->circle_radius(1));
    ZRV2_newtraph_1D engine(&problem);
    const double x = parameter_of(hp1, ellipse);
    double t = x;
    // The unknown is the ellipse parameter alone, and the solve starts at the current one. Zero
    // from the engine means failure, and the outputs are then left unwritten. On success the
    // circle's help point receives the same point as the ellipse.
    if (engine.solve(t, x, both_sides_forced(ellipse->context), ellipse->context, 0) == 0) return false;
    set_parameter(out1, t);
    set_position(out2, point_at(ellipse, t), partner);
    return true;
  }
  if (k == ELLIPSE) {
    ZRV2_ell_ell_int_data problem(ellipse, partner);
    double u = 0.0, v = 0.0;
    if (!zrv2_solve_two_parameter_problem(&problem, ellipse, parameter_of(hp1, ellipse), parameter_of(hp2, partner), u,
                                          v, nullptr))
      return false;
    set_parameter(out1, u);
    set_parameter(out2, v);
    return true;
  }
  if (is_partner_curve(partner))
    return zrv2_curve_intersection_help_points(partner, hp2, ellipse, hp1, out2, out1, nullptr);
  return false;
}

// ---- Closest points and tangency from scratch ----

bool zrv2_ellipse_place_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* partner, HP* hp1, HP* hp2,
                                    ZRV2_bound_status* status) {
  if (ellipse == nullptr || partner == nullptr) return false;
  const int k = partner->kind();
  if (k == POINT) {
    V x;
    partner->point_position(x, 1);
    int failed = 1;
    const double t = zrv2_ellipse_project_point(x, ellipse, &failed);
    if (failed != 0) return false;
    set_parameter(hp1, t);
    set_position(hp2, x, partner);
    return true;
  }
  if (k == LINE) {
    // This picks the ellipse point with a tangent parallel to the line, even if the line cuts the
    // ellipse. The pair is therefore the tangency candidate and not a crossing at distance zero.
    const double t = zrv2_ellipse_tangent_parameter_for_line(line_point(partner), line_direction(partner), ellipse);
    set_parameter(hp1, t);
    set_position(hp2, foot_on(partner, point_at(ellipse, t)), partner);
    return true;
  }
  if (is_circle_kind(k)) {
    V q;
    partner->circle_center(q, 1);
    int failed = 1;
    // The common normal of an ellipse and a circle passes through the circle centre, so the
    // candidates are the feet of that centre on the ellipse. This reduces the search to one
    // parameter.
    double t = zrv2_ellipse_project_point(q, ellipse, &failed);
    if (failed != 0) return false;
    if (!extended(ellipse)) {
      double best = zrv2_distance_point_to_geometry(point_at(ellipse, t), partner);
      const int selector = ellipse_tangency_selector(ellipse);
      const int last = selector != 0 ? 3 : 7;
      const double t_first = t;
      for (int i = 1; i <= last; ++i) {
        // Restarts 1 to 3 are quarter turns from the first foot; restarts 4 to 7 reduce to 0,
        // pi/2, pi and 3 pi/2, so the axis ends are tried as well. The first foot is kept in
        // t_first because t moves whenever a better one is found.
        double start = i < 4 ? t_first + i * kHalfPi : i * kHalfPi;
        start = std::fmod(start, kTwoPi);
        int f = 1;
        const double s = zrv2_ellipse_project_parameter(q, start, ellipse, 0, &f);
        if (f != 0) continue;
        // Candidates are ranked by distance to the circle itself and not to its centre. For a
        // circle that surrounds or cuts the ellipse the two rankings can differ.
        const double d = zrv2_distance_point_to_geometry(point_at(ellipse, s), partner);
        if (d < best) {
          best = d;
          t = s;
        }
      }
    }
    set_parameter(hp1, t);
    set_position(hp2, foot_on(partner, point_at(ellipse, t)), partner);
    return true;
  }
  if (k == ELLIPSE) {
    double u0 = 0.0, v0 = 0.0, u = 0.0, v = 0.0;
    // A coarse scan of both ellipses supplies the start pair, as Newton converges to whichever
    // common normal is near its start. The help points are written after a successful solve only.
    zrv2_ellipse_pair_start_grid(ellipse, partner, u0, v0);
    if (!ZRV2_ellipse::solve_common_normal_points(ellipse, partner, u0, v0, u, v, status)) return false;
    set_parameter(hp1, u);
    set_parameter(hp2, v);
    return true;
  }
  return false;
}

// ---- Tangency near the current help points ----

bool zrv2_ellipse_locate_tangent_help_points(ZRV2_geometry* ellipse, const HP* hp1, ZRV2_geometry* partner,
                                             const HP* hp2, HP* out1, HP* out2, ZRV2_bound_status* status) {
  if (ellipse == nullptr || partner == nullptr) return false;
  if (extended(ellipse)) return zrv2_curve_tangent_help_points(ellipse, hp1, partner, hp2, out1, out2, status);
  if (partner->kind() == ELLIPSE && extended(partner))
    return zrv2_curve_tangent_help_points(partner, hp2, ellipse, hp1, out2, out1, status);
  const int k = partner->kind();
  const double x = parameter_of(hp1, ellipse);
  const int flag = hp1 != nullptr ? hp1->parameter_flag() : 0;
  if (k == POINT) {
    V q;
    partner->point_position(q, 1);
    set_position(out2, q, partner);
    // If the projection finds neither a Newton root nor a sign change it returns x, so out1 then
    // keeps the current parameter and the call still answers true.
    set_parameter(out1, zrv2_ellipse_project_parameter(q, x, ellipse, flag));
    return true;
  }
  if (k == LINE) {
    double t = x;
    // Of the two parallel tangents, the one within pi/2 of the current parameter is taken, even if
    // the other is nearer the line. This keeps the contact on its present side.
    zrv2_ellipse_tangent_parameter_near(line_direction(partner), x, ellipse, t);
    set_parameter(out1, t);
    set_position(out2, foot_on(partner, point_at(ellipse, t)), partner);
    return true;
  }
  if (is_circle_kind(k)) {
    V q;
    partner->circle_center(q, 1);
    const double r = partner->circle_radius(1);
    const double t = zrv2_ellipse_project_parameter(q, x, ellipse, flag);
    set_parameter(out1, t);
    V d;
    const V p = point_at(ellipse, t, &d);
    V n = sub(q, p);
    if (norm(n) < tolerances_of(ellipse).lin) n = V(d.y, -d.x);  // the outward normal
    const V g = unit(n);
    // The normal through the centre meets the circle twice. With foot p = (2, 0), centre q = (5,
    // 0) and r = 1, g is (1, 0), far is (6, 0) and near is (4, 0).
    const V far = add(q, mul(r, g)), near = sub(q, mul(r, g));
    const V side = unit(sub(position_of(hp2, partner), q));
    // The current position of hp2 decides between them, so inner and outer contact do not swap
    // during a solve. A help point sideways to the normal, with a dot product near 0, goes to the
    // near point.
    set_position(out2, dot(side, g) > tolerances_of(ellipse).tol ? far : near, partner);
    return true;
  }
  if (k == ELLIPSE) {
    ZRV2_ell_ell_turn_pt_data problem(ellipse, partner);
    double u = x, v = parameter_of(hp2, partner);
    const bool ok = zrv2_solve_two_parameter_problem(&problem, ellipse, x, v, u, v, status);
    // Unlike the intersection routine, the parameters are written before the result is returned,
    // so callers must test the result before relying on them.
    set_parameter(out1, u);
    set_parameter(out2, v);
    return ok;
  }
  if (is_partner_curve(partner)) return zrv2_curve_tangent_help_points(partner, hp2, ellipse, hp1, out2, out1, status);
  return false;
}

// ---- NORMAL near the current help points ----

bool zrv2_ellipse_locate_normal_help_points(ZRV2_geometry* ellipse, const HP* hp1, ZRV2_geometry* partner,
                                            const HP* hp2, HP* out1, HP* out2) {
  if (ellipse == nullptr || partner == nullptr) return false;
  if (extended(ellipse)) return zrv2_curve_normal_help_points(ellipse, hp1, partner, hp2, out1, out2, nullptr);
  if (partner->kind() == ELLIPSE && extended(partner))
    return zrv2_curve_normal_help_points(partner, hp2, ellipse, hp1, out2, out1, nullptr);
  const int k = partner->kind();
  const double x = parameter_of(hp1, ellipse);
  if (k == POINT) return true;
  if (k == LINE) {
    const V q = line_direction(partner);
    // The line direction is turned by a quarter, so the ellipse tangent found is perpendicular to
    // the line. The candidate closest in parameter to the current help point is used.
    const double t = toward(parallel_angle(ellipse, V(q.y, -q.x)), x);
    set_parameter(out1, t);
    set_position(out2, foot_on(partner, point_at(ellipse, t)), partner);
    return true;
  }
  if (is_circle_kind(k)) {
    std::unique_ptr<ZRV2_temporary_ellipse> circle = circle_ellipse(partner, ellipse);
    V q;
    partner->circle_center(q, 1);
    const double w0 = ZRV2_ellipse::angle_of_point(circle.get(), sub(position_of(hp2, partner), q));
    // The order of the arguments matters: the problem asks for perpendicular tangents and for a
    // joining segment normal to the second curve. With the ellipse second, the segment runs along
    // the ellipse normal. The unknowns follow the same order, circle angle first.
    ZRV2_ell_ell_ntp_data problem(circle.get(), ellipse);
    double w = w0, t = x;
    const bool ok = zrv2_solve_two_parameter_problem(&problem, ellipse, w0, x, w, t, nullptr);
    set_parameter(out1, t);
    set_position(out2, point_at(circle.get(), w), partner);
    return ok;
  }
  if (k == ELLIPSE) {
    double u = x, v = parameter_of(hp2, partner);
    const bool ok = ZRV2_ellipse::solve_perpendicular_points(ellipse, partner, x, v, u, v);
    set_parameter(out1, u);
    set_parameter(out2, v);
    return ok;
  }
  if (is_partner_curve(partner)) return zrv2_curve_normal_help_points(partner, hp2, ellipse, hp1, out2, out1, nullptr);
  return false;
}

// ---- NORMAL from the geometry alone ----

bool zrv2_ellipse_initial_normal_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* partner, HP* hp1, HP* hp2) {
  if (ellipse == nullptr || partner == nullptr) return false;
  if (extended(ellipse)) return zrv2_closest_help_parameter_pair(ellipse, partner, hp1, hp2);
  if (partner->kind() == ELLIPSE && extended(partner))
    return zrv2_closest_help_parameter_pair(partner, ellipse, hp2, hp1);
  const int k = partner->kind();
  const V m = centre_of(ellipse);
  if (k == POINT) return true;
  if (k == LINE) {
    const V q = line_direction(partner);
    const double t = parallel_angle(ellipse, V(q.y, -q.x));
    const V p0 = point_at(ellipse, t), p1 = point_at(ellipse, t + kPi);
    const V f0 = foot_on(partner, p0), f1 = foot_on(partner, p1);
    // Both ellipse points with a tangent perpendicular to the line are measured against their feet
    // on it. The added kEps favours the first in symmetric cases, so rounding does not decide the
    // choice.
    const bool first = V::distance(p0, f0) < V::distance(p1, f1) + kEps;
    set_parameter(hp1, first ? t : t + kPi);
    set_position(hp2, first ? f0 : f1, partner);
    return true;
  }
  if (is_circle_kind(k)) {
    std::unique_ptr<ZRV2_temporary_ellipse> circle = circle_ellipse(partner, ellipse);
    V q;
    partner->circle_center(q, 1);
    const double r = partner->circle_radius(1);
    V w = unit(sub(q, m));
    w.turn_clockwise();
    // The start is the circle point a quarter turn from the line of centres, where the circle's
    // tangent is parallel to that line. With centres (0, 0) and (5, 0) and r = 1, w turns from (1,
    // 0) to (0, -1) and y is (5, -1).
    const V y = add(q, mul(r, w));
    const double s1 = ZRV2_ellipse::angle_of_point(ellipse, sub(y, m));
    const double s2 = ZRV2_ellipse::angle_of_point(circle.get(), sub(y, q));
    ZRV2_ell_ell_ntp_data problem(ellipse, circle.get());
    double t = s1, c = s2;
    const bool ok = zrv2_solve_two_parameter_problem(&problem, ellipse, s1, s2, t, c, nullptr);
    set_parameter(hp1, t);
    set_position(hp2, point_at(circle.get(), c), partner);
    return ok;
  }
  if (k == ELLIPSE) {
    const V m2 = centre_of(partner);
    V w = unit(sub(m2, m));
    w.turn_clockwise();
    // y uses the major radius and need not lie on the partner. That is harmless because only its
    // angles about the two centres are used, as start parameters.
    const V y = add(m2, mul(partner->ellipse_major_radius(1), w));
    const double s1 = ZRV2_ellipse::angle_of_point(ellipse, sub(y, m));
    const double s2 = ZRV2_ellipse::angle_of_point(partner, sub(y, m2));
    double u = s1, v = s2;
    const bool ok = ZRV2_ellipse::solve_perpendicular_points(ellipse, partner, s1, s2, u, v);
    set_parameter(hp1, u);
    set_parameter(hp2, v);
    return ok;
  }
  // The current help points are passed both as starts and as outputs, so for these kinds the
  // result does depend on their values.
  if (is_partner_curve(partner)) return zrv2_curve_normal_help_points(partner, hp2, ellipse, hp1, hp2, hp1, nullptr);
  return false;
}

// ---- NORMAL for measurement ----

bool zrv2_ellipse_place_normal_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* partner, HP* hp1, HP* hp2) {
  if (ellipse == nullptr || partner == nullptr) return false;
  const int k = partner->kind();
  if (k == POINT) {
    V x;
    partner->point_position(x, 1);
    int failed = 1;
    const double t = zrv2_ellipse_project_point(x, ellipse, &failed);
    if (failed != 0) return false;
    set_parameter(hp1, t);
    set_position(hp2, x, partner);
    return true;
  }
  if (k == LINE) {
    const V q = line_direction(partner);
    // Here the tangent choice is made against the perpendicular through the line's own point. Of
    // the two candidates it takes the one nearer that point as measured along the line, whereas
    // the initial placement compares distances to the line.
    const double t = zrv2_ellipse_tangent_parameter_for_line(line_point(partner), V(q.y, -q.x), ellipse);
    set_parameter(hp1, t);
    set_position(hp2, foot_on(partner, point_at(ellipse, t)), partner);
    return true;
  }
  if (is_circle_kind(k)) {
    std::unique_ptr<ZRV2_temporary_ellipse> circle = circle_ellipse(partner, ellipse);
    double te = 0.0, tc = 0.0;
    // The grid is called with the ellipse first, the problem is built with the circle first. The
    // start values and results are swapped to match, so keep the pairs te, t and tc, c together
    // when editing.
    zrv2_ellipse_pair_start_grid(ellipse, circle.get(), te, tc);
    ZRV2_ell_ell_ntp_data problem(circle.get(), ellipse);
    double c = tc, t = te;
    if (!zrv2_solve_two_parameter_problem(&problem, ellipse, tc, te, c, t, nullptr)) return false;
    set_parameter(hp1, t);
    set_position(hp2, point_at(circle.get(), c), partner);
    return true;
  }
  if (k == ELLIPSE) {
    double u0 = 0.0, v0 = 0.0, u = 0.0, v = 0.0;
    zrv2_ellipse_pair_start_grid(ellipse, partner, u0, v0);
    if (!ZRV2_ellipse::solve_perpendicular_points(ellipse, partner, u0, v0, u, v)) return false;
    set_parameter(hp1, u);
    set_parameter(hp2, v);
    return true;
  }
  return false;
}
