// Stuck sketches holding curves with freedoms of their own that the triconnected split cuts into
// pieces: a rigid spline, splines that follow their points and hold a point on them, a parametric
// curve, and ellipses held by circles. Each is built through the ZRV_
// interface from a moved start and measured here with the test's own geometry: every relation must
// hold, the split's markers must have placed the pieces, and the result must be at least as good as
// the numerical solver's for the same sketch.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_curves.h"
#include "support/fake_ellipses.h"
#include "support/plane_points.h"
#include "support/split_curve_sketch.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;
constexpr double kPi = 3.14159265358979323846;

using namespace zrv_test::plane;
using namespace zrv_test::split_sketch;
constexpr Start kStarts[] = {{0.3, 0.0}, {0.8, 2.2}, {1.2, 4.4}};

enum class Kind { point, line, circle, ellipse, curve };

// A curve that must pass through a point at a parameter (interpolation points).
struct Pass {
  int curve, point;
  double parameter;
};

// A curve on control points as the solver reports it, to be compared with the test's own curve.
struct Follow {
  int curve;
  std::function<Point(double)> reported;
};

class SplitSplineSketch : public SplitCurveSketch<Kind> {
 protected:
  void reopen() {
    SplitCurveSketch::reopen();
    passes.clear();
    follows.clear();
  }
  int circle(Point c, double r) {
    const int i = add(sketch->app.add_circle(c.x, c.y, r), Kind::circle);
    const FakeGeometry* const g = geometry[i];
    curves[i].upper = 2.0 * kPi;
    curves[i].closed = true;
    curves[i].at = [g](double t) { return Point{g->x + g->radius * std::cos(t), g->y + g->radius * std::sin(t)}; };
    return i;
  }
  // A flexible clamped quadratic spline on the control points `cps`, followed by the curve the solver
  // reports for it.
  int control_point_spline(const int (&cps)[3]) {
    const int i = SplitCurveSketch::control_point_spline(cps);
    follows.push_back({i, spline_read_back(nodes[i])});
    return i;
  }
  // A flexible quadratic spline through the points `through` at the parameters 0, 1 and 2, read back
  // through the interface.
  int interpolated_spline(const int (&through)[3]) {
    const int i = SplitCurveSketch::interpolated_spline(through, Kind::curve);
    for (int k = 0; k < 3; ++k) passes.push_back({i, through[k], static_cast<double>(k)});
    return i;
  }
  bool is_curve(int i) const { return kinds[i] == Kind::ellipse || kinds[i] == Kind::curve; }

  // How far a relation is from holding.
  double residual(const Relation& c) const {
    int a = c.a, b = c.b;
    switch (c.type) {
      case ZRV_RADIUS:
      case ZRV_MAJOR_RADIUS:
        return geometry[a]->radius - c.value;
      case ZRV_MINOR_RADIUS:
        return minor(a) - c.value;
      case ZRV_DISTANCE:
        if (kinds[b] == Kind::circle) std::swap(a, b);
        if (kinds[a] == Kind::circle && is_curve(b))  // the gap between a circle and a curve
          return std::fabs(curves[b].distance_to(at(a)) - geometry[a]->radius) - c.value;
        if (is_curve(a)) std::swap(a, b);
        if (is_curve(b)) return curves[b].distance_to(at(a)) - c.value;
        return dist(at(a), at(b)) - c.value;
      case ZRV_COINCIDENT:
        if (kinds[a] != Kind::point) std::swap(a, b);
        if (kinds[b] == Kind::line) return cross(direction(b), at(a) - at(b));
        if (kinds[b] == Kind::circle) return dist(at(a), at(b)) - geometry[b]->radius;
        if (is_curve(b)) return curves[b].distance_to(at(a));
        return dist(at(a), at(b));
      case ZRV_CONCENTRIC:
        return dist(at(a), at(b));
      case ZRV_PARALLEL:
        return cross(direction(a), direction(b));
      case ZRV_TANGENT:  // a circle touching an ellipse from outside or inside
        if (kinds[a] != Kind::circle) std::swap(a, b);
        return curves[b].distance_to(at(a)) - geometry[a]->radius;
      default:
        ADD_FAILURE() << "relation type " << c.type << " is not measured";
        return 1.0;
    }
  }
  // How far the curve the solver reports lies from the test's own curve of its control points.
  double departure(const Follow& f) const {
    double worst = 0.0;
    for (int k = 0; k <= 20; ++k) worst = std::max(worst, dist(f.reported(k / 20.0), curves[f.curve].at(k / 20.0)));
    return worst;
  }
  double worst_residual() const {
    double worst = 0.0;
    for (const Relation& c : relations) worst = std::max(worst, std::fabs(residual(c)));
    for (const Pass& p : passes) worst = std::max(worst, dist(curves[p.curve].at(p.parameter), at(p.point)));
    for (const Follow& f : follows) worst = std::max(worst, departure(f));
    return worst;
  }
  void expect_every_relation_holds() const {
    for (const Relation& c : relations)
      EXPECT_NEAR(residual(c), 0.0, kTolerance) << "relation " << c.type << " between " << c.a << " and " << c.b;
    for (const Pass& p : passes)
      EXPECT_NEAR(dist(curves[p.curve].at(p.parameter), at(p.point)), 0.0, kTolerance)
          << "interpolation point " << p.point;
    for (const Follow& f : follows) EXPECT_NEAR(departure(f), 0.0, kTolerance) << "curve " << f.curve;
  }

  // Solves the sketch that `build` makes twice, first by the numerical solver alone, then as a whole
  // evaluation: the second must go through placed split markers, meet every relation at least as
  // well as the first and report every geometry under defined (nothing is fixed: the sketches keep
  // their rigid motion). The numerical solver alone is not asked for definedness: it reports the
  // rigid-spline sketches over defined.
  void expect_split_solves_as_numerical(const std::function<void()>& build) {
    std::vector<int> numerical;
    double numerical_worst = 0.0;
    for (const bool all_numerical : {true, false}) {
      SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
      reopen();
      if (all_numerical) ZRV2_set_all_numerical(h(), 1);
      build();
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      if (all_numerical) {
        numerical = statuses();
        numerical_worst = worst_residual();
        continue;
      }
      expect_every_relation_holds();
      EXPECT_LE(worst_residual(), std::max(numerical_worst, kTolerance));
      EXPECT_GT(markers_placed(), 0.0);
      EXPECT_EQ(statuses(), std::vector<int>(nodes.size(), G_UNDER_DEFINED));
    }
  }

  std::vector<Pass> passes;
  std::vector<Follow> follows;
};

// Two bodies joined at the points a and b: a rigid quadrilateral a, b, x, y (all but the side ab) and
// a body of three points p, q, r held at a by the bars a p and a r, and at b by b on a curve of the
// body. Every point meets three or more constraints, so no point can be placed from two others: the
// model is only 2-connected at {a, b} and node-by-node placement stalls until the split cuts it
// there. Each case draws the curve through b and makes p, q, r from it.
const Point kA = {0, 0}, kB = {10, 0}, kX = {3, -6}, kY = {8, -7};

class TwoBodiesWithACurve : public SplitSplineSketch {
 protected:
  // The quadrilateral and the three points of the other body, drawn at `body`, moved; the bars a p
  // and a r, and the bars p q, q r, p r when `bars`.
  void build_bodies(Start s, const Point (&body)[3], bool bars) {
    const Point drawn[] = {kA, kB, kX, kY, body[0], body[1], body[2]};
    for (int i = 0; i < 7; ++i) point(moved(drawn[i], i, s.amount, s.phase));
    std::vector<std::pair<int, int>> pairs = {{a, x}, {a, y}, {b, x}, {b, y}, {x, y}, {a, p}, {a, r}};
    if (bars) pairs.insert(pairs.end(), {{p, q}, {q, r}, {p, r}});
    for (const auto& [i, j] : pairs) join(ZRV_DISTANCE, i, j, dist(drawn[i], drawn[j]));
  }
  static constexpr int a = 0, b = 1, x = 2, y = 3, p = 4, q = 5, r = 6;
};

// The third control point that puts b on the quadratic Bezier of c0, c1 and it at t.
Point third_control_point(Point c0, Point c1, double t) {
  const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
  return (1.0 / b2) * (kB - b0 * c0 - b1 * c1);
}

// A rigid cubic spline held by three points of one body, each on it, and b of the other body on it:
// the spline keeps its shape, and moves and turns with its body. The application gives the help
// parameters where the points sit on the drawn spline. Or the application's parabola, a parametric
// curve that moves and turns as a whole, held the same way. The spline is not started from the
// farthest start: from there the numerical solver does not bring it onto its points, with or without
// the split.
TEST_F(TwoBodiesWithACurve, RigidCurveThroughPointsOfOneBodySolvesThroughTheSplit) {
  // The cubic drawn so that it passes b at 0.9; p, q and r sit on it at 0.1, 0.4 and 0.65.
  Cubic shape = {{{0, 0}, {3, 9}, {10, 10}, {12, 1}}};
  const Point shift = kB - bezier(shape, 0.9);
  for (Point& c : shape) c = c + shift;
  const double on_spline[4] = {0.1, 0.4, 0.65, 0.9};
  // The parabola with its vertex at b: p, q and r at -3, -1 and 2.
  const double on_parabola[4] = {-3.0, -1.0, 2.0, 0.0};
  for (const bool spline : {true, false}) {
    const double* const on = spline ? on_spline : on_parabola;
    auto drawn_at = [&](double t) { return spline ? bezier(shape, t) : kB + Point{t, t * t}; };
    const Point body[3] = {drawn_at(on[0]), drawn_at(on[1]), drawn_at(on[2])};
    for (const Start s : kStarts) {
      if (spline && s.amount > 1.0) continue;
      SCOPED_TRACE(std::string(spline ? "rigid spline" : "parabola") + ", start moved by " + std::to_string(s.amount));
      expect_split_solves_as_numerical([&] {
        build_bodies(s, body, true);
        // The curve drawn turned a little and shifted off its place.
        int c = -1;
        if (spline) {
          Cubic away = shape;
          const double turn = 0.05 * s.amount, cs = std::cos(turn), sn = std::sin(turn);
          for (Point& k : away)
            k = Point{cs * k.x - sn * k.y, sn * k.x + cs * k.y} + Point{0.2 * s.amount, -0.1 * s.amount};
          c = rigid_spline(away);
        } else {
          c = parabola(moved(kB, 7, 0.3 * s.amount, s.phase));
        }
        for (int k = 0; k < 3; ++k) join(ZRV_COINCIDENT, p + k, c, 0.0, on[k]);
        join(ZRV_COINCIDENT, b, c, 0.0, on[3]);
      });
    }
  }
}

// Splines that follow the three points of one body, and hold b of the other body on them: a spline
// on p, q and r as control points, and a spline through them.
enum class Follows { control_point_spline, interpolated_spline };

TEST_F(TwoBodiesWithACurve, CurveOnPointsOfOneBodyHoldingBSolvesThroughTheSplit) {
  struct Case {
    const char* name;
    Follows curve;
  };
  const Point c0 = {2, 6}, c1 = {9, 7};
  for (const Case& c : {Case{"spline on control points p, q, r", Follows::control_point_spline},
                        Case{"spline through p, q, r", Follows::interpolated_spline}}) {
    Point body[3] = {c0, c1, {0, 0}};
    switch (c.curve) {
      case Follows::control_point_spline:
        body[2] = third_control_point(c0, c1, 0.8);
        break;
      case Follows::interpolated_spline:
        // The quadratic b + (s - 1.5) (4, 0) + (s - 1.5)^2 (0, 3) at s = 0, 1, 2: it passes b at 1.5.
        body[0] = {4, 6.75};
        body[1] = {8, 0.75};
        body[2] = {12, 0.75};
        break;
    }
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(s.amount));
      expect_split_solves_as_numerical([&] {
        build_bodies(s, body, true);
        const int cps[3] = {p, q, r};
        int curve = -1;
        switch (c.curve) {
          case Follows::control_point_spline:
            curve = control_point_spline(cps);
            break;
          case Follows::interpolated_spline:
            curve = interpolated_spline(cps);
            break;
        }
        join(ZRV_COINCIDENT, b, curve);
      });
    }
  }
}

// An ellipse of given radii about p, its major axis along the line through p and q, held by a circle
// of the body: a circle about r of given radius touches it or keeps a given distance from it (in place
// of the bar p r; b is held by the bar b q), or the ellipse is concentric with a circle through p, q and r and holds b
// on it (in place of b on a curve).
TEST_F(TwoBodiesWithACurve, EllipseHeldByACircleSolvesThroughTheSplit) {
  const Point body[3] = {{2, 6}, {9, 7}, {-3, 11}};
  const Point along = unit(body[1] - body[0]);
  const double angle = std::atan2(along.y, along.x);
  for (const int held : {0, 1, 2}) {
    const bool touching = held != 1;
    const bool apart = held == 2;  // the circle held at a distance from the ellipse instead of touching it
    // Touching: the ellipse about p, radii 10 and 8, and the circle about r at r's distance from it.
    // Concentric: the circle through p, q, r and the ellipse about its centre through b.
    Point centre = body[0];
    double major = 10.0, minor_r = 8.0, gap = 0.0, circle_r = 0.0;
    if (touching) {
      reopen();
      gap = curves[ellipse(centre, angle, major, minor_r)].distance_to(body[2]);
    } else {
      const Point u = body[0], v = body[1], w = body[2];
      const double d = 2.0 * cross(v - u, w - u);
      const double uu = dot(v - u, v - u), ww = dot(w - u, w - u);
      centre = u + Point{((w - u).y * uu - (v - u).y * ww) / d, ((v - u).x * ww - (w - u).x * uu) / d};
      circle_r = dist(centre, u);
      const double pp = dot(kB - centre, along), qq = cross(along, kB - centre);
      major = std::fabs(pp) + 3.0;
      minor_r = std::fabs(qq) / std::sqrt(1.0 - pp * pp / (major * major));
    }
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(apart      ? "circle at a distance"
                               : touching ? "circle touching it"
                                          : "concentric circle") +
                   ", start moved by " + std::to_string(s.amount));
      expect_split_solves_as_numerical([&] {
        build_bodies(s, body, false);
        join(ZRV_DISTANCE, p, q, dist(body[0], body[1]));
        join(ZRV_DISTANCE, q, r, dist(body[1], body[2]));
        const int l = line(moved(body[0], 7, s.amount, s.phase), moved(body[1], 8, s.amount, s.phase));
        join(ZRV_COINCIDENT, p, l);
        join(ZRV_COINCIDENT, q, l);
        const int e = ellipse(moved(centre, 9, s.amount, s.phase), angle + 0.1 * s.amount, major + s.amount,
                              minor_r - 0.5 * s.amount);
        join(ZRV_PARALLEL, e, l);
        size(ZRV_MAJOR_RADIUS, e, major);
        size(ZRV_MINOR_RADIUS, e, minor_r);
        if (touching) {
          join(ZRV_CONCENTRIC, e, p);
          const int k = circle(moved(body[2], 10, s.amount, s.phase), gap + 0.2 * s.amount);
          join(ZRV_CONCENTRIC, k, r);
          if (apart) {
            size(ZRV_RADIUS, k, gap - 0.7);
            join(ZRV_DISTANCE, k, e, 0.7);
          } else {
            size(ZRV_RADIUS, k, gap);
            join(ZRV_TANGENT, k, e);
          }
          join(ZRV_DISTANCE, b, q, dist(kB, body[1]));
        } else {
          join(ZRV_DISTANCE, p, r, dist(body[0], body[2]));
          const int k = circle(moved(centre, 10, s.amount, s.phase), circle_r + 0.3 * s.amount);
          for (const int pt : {p, q, r}) join(ZRV_COINCIDENT, pt, k);
          join(ZRV_CONCENTRIC, e, k);
          join(ZRV_COINCIDENT, b, e);
        }
      });
    }
  }
}

}  // namespace

namespace {

// Two triangles a, b, c and p, q, r, each with its three bars and its three corners on one rigid
// curve, and nothing else: every corner meets three constraints, so nothing can be placed from
// placed geometry, and the curve is a cut vertex between the two bodies. The application gives help
// parameters where the corners sit on the drawn curve.
class TwoTrianglesOnACurve : public SplitSplineSketch {
 protected:
  // The corners at the parameters `on` of the drawn curve, moved; the curve made by `curve`.
  void build(Start s, const std::function<Point(double)>& drawn_at, const double (&on)[6],
             const std::function<int()>& curve) {
    Point corner[6];
    for (int i = 0; i < 6; ++i) {
      corner[i] = drawn_at(on[i]);
      point(moved(corner[i], i, s.amount, s.phase));
    }
    for (const int first : {0, 3})
      for (const auto& [i, j] : {std::pair{0, 1}, {1, 2}, {0, 2}})
        join(ZRV_DISTANCE, first + i, first + j, dist(corner[first + i], corner[first + j]));
    const int c = curve();
    for (int i = 0; i < 6; ++i) join(ZRV_COINCIDENT, i, c, 0.0, on[i]);
  }
};

// A rigid cubic spline: the split copies it at the cut (the copy keeps its shape and moves as a
// whole), the piece of one triangle is placed on the copy, and the marker moves it so that the copy
// comes onto the spline.
TEST_F(TwoTrianglesOnACurve, RigidSplineAtTheCutSolvesThroughTheSplit) {
  const Cubic shape = {{{0, 0}, {3, 9}, {10, 10}, {12, 1}}};
  const double on[6] = {0.05, 0.25, 0.45, 0.6, 0.8, 0.95};
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical([&] {
      build(
          s, [&](double t) { return bezier(shape, t); }, on,
          [&] {
            Cubic away = shape;
            for (Point& k : away) k = k + Point{0.2 * s.amount, -0.1 * s.amount};
            return rigid_spline(away);
          });
    });
  }
}

// The application's parabola at the cut: the split copies it, the piece of one triangle is solved on
// the copy with the corners' help parameters on the copy as unknowns (written back where the solve
// leaves them, so the corners are measured at their own feet, not at the nearest foot found from the
// start of the curve), and the marker moves the piece onto the parabola.
TEST_F(TwoTrianglesOnACurve, ParabolaAtTheCutSolvesThroughTheSplit) {
  const double on[6] = {-3.5, -2.0, -0.8, 0.5, 1.8, 3.2};
  const Point vertex = {5, 1};
  for (const Start s : {kStarts[0], kStarts[1]}) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical([&] {
      build(
          s,
          [&](double u) {
            return vertex + Point{u, u * u};
          },
          on, [&] { return parabola(moved(vertex, 7, 0.3 * s.amount, s.phase)); });
    });
  }
}

}  // namespace
