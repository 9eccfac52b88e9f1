// Stuck sketches holding curves that the triconnected split cuts into pieces: ellipses inside a piece
// or at a cut, and splines and conics that follow points of a piece. Each is built through the ZRV_
// interface from a moved start and measured here with the test's own geometry: every relation must
// hold, the split's markers must have placed the pieces, and the result must be at least as good as
// the numerical solver's for the same sketch, with the same definedness.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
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

// Kinds of geometry the test keeps, to measure them.
enum class Kind { point, line, circle, ellipse, spline, conic };

// A curve on control points as the solver reports it, to be compared with the test's own curve.
struct Follow {
  int curve;
  std::function<Point(double)> reported;
};

// An interpolation point of a spline: the curve passes through the point at the parameter.
struct Pass {
  int curve, point;
  double parameter;
};

class SplitCurvesSketch : public SplitCurveSketch<Kind> {
 protected:
  SplitCurvesSketch() { parabolas = false; }

  // A fresh system for the next solve.
  void reopen() {
    SplitCurveSketch::reopen();
    passes.clear();
    follows.clear();
  }
  int circle(Point c, double r) { return add(sketch->app.add_circle(c.x, c.y, r), Kind::circle, false); }

  // A flexible clamped quadratic spline on the three points `cps` as its control points: the test
  // measures it as the Bezier curve of their positions.
  int control_point_spline(const int (&cps)[3]) {
    const int i = SplitCurveSketch::control_point_spline(cps, Kind::spline);
    curves[i].at = quadratic(cps, 0.5);
    follows.push_back({i, spline_read_back(nodes[i])});
    return i;
  }
  // A flexible Bezier conic on the three points `cps`, its shape `rho`.
  int conic(const int (&cps)[3], double rho) {
    ZRV2_g_node* cp_nodes[3] = {nodes[cps[0]], nodes[cps[1]], nodes[cps[2]]};
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_BEZIER_RHO;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = rho;
    r.cp_n = 3;
    r.cp_g_nodes = cp_nodes;
    int status = -1;
    FakeGeometry* const owner = sketch->app.add_point(0, 0, "conic");
    ZRV2_g_node* const n = ZRV_add_conic_g(h(), owner, &r, &status);
    EXPECT_NE(n, nullptr) << "status " << status;
    const int i = keep(owner, n, Kind::conic);
    curves[i].at = quadratic(cps, rho);
    follows.push_back({i, conic_read_back(n)});
    return i;
  }
  // A flexible quadratic spline through the points `through` at the parameters 0, 1 and 2. The
  // curve is read back through the interface; the test checks that it passes through its points.
  int interpolated_spline(const int (&through)[3]) {
    const int i = SplitCurveSketch::interpolated_spline(through, Kind::spline);
    for (int k = 0; k < 3; ++k) passes.push_back({i, through[k], static_cast<double>(k)});
    return i;
  }
  std::function<Point(double)> conic_read_back(ZRV2_g_node* n) const {
    ZRV_dimension_system* const system = h();
    return [system, n](double t) {
      double v[2] = {0, 0};
      EXPECT_EQ(ZRV_conic_evaluator(system, n, t, 0, v), ZRV_CONIC_STATUS_OK);
      return Point{v[0], v[1]};
    };
  }
  // The rational quadratic Bezier on the current positions of `cps`, middle weight rho / (1 - rho).
  std::function<Point(double)> quadratic(const int (&cps)[3], double rho) const {
    const FakeGeometry* const p0 = geometry[cps[0]];
    const FakeGeometry* const p1 = geometry[cps[1]];
    const FakeGeometry* const p2 = geometry[cps[2]];
    const double weight = rho / (1.0 - rho);
    return [p0, p1, p2, weight](double t) {
      const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t) * weight, b2 = t * t;
      const double sum = b0 + b1 + b2;
      return Point{(b0 * p0->x + b1 * p1->x + b2 * p2->x) / sum, (b0 * p0->y + b1 * p1->y + b2 * p2->y) / sum};
    };
  }

  bool is_curve(int i) const { return kinds[i] != Kind::point && kinds[i] != Kind::line && kinds[i] != Kind::circle; }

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
        if (kinds[a] == Kind::line) std::swap(a, b);
        if (is_curve(a)) std::swap(a, b);
        if (kinds[b] == Kind::line) return std::fabs(cross(direction(b), at(a) - at(b))) - c.value;
        if (is_curve(b)) return curves[b].distance_to(at(a)) - c.value;
        return dist(at(a), at(b)) - c.value;
      case ZRV_COINCIDENT:
        if (kinds[a] != Kind::point) std::swap(a, b);
        if (kinds[b] == Kind::line) return cross(direction(b), at(a) - at(b));
        if (is_curve(b)) return curves[b].distance_to(at(a));
        return dist(at(a), at(b));
      case ZRV_CONCENTRIC:
        return dist(at(a), at(b));
      case ZRV_PARALLEL:
        return cross(direction(a), direction(b));
      case ZRV_ANGLE:  // between undirected axes
        return std::atan2(std::fabs(cross(direction(a), direction(b))), std::fabs(dot(direction(a), direction(b)))) -
               c.value;
      case ZRV_PERPENDICULAR:
        return dot(direction(a), direction(b));
      case ZRV_TANGENT: {
        if (is_curve(a)) std::swap(a, b);
        if (kinds[a] == Kind::circle) return curves[b].distance_to(at(a)) - geometry[a]->radius;  // inside or apart
        const auto [low, high] = curves[b].side_range(at(a), direction(a));
        return std::min(std::fabs(low), std::fabs(high));
      }
      default:
        ADD_FAILURE() << "relation type " << c.type << " is not measured";
        return 1.0;
    }
  }
  // The largest residual of all relations.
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
  // How far the curve the solver reports lies from the test's own curve of its control points.
  double departure(const Follow& f) const {
    double worst = 0.0;
    for (int k = 0; k <= 20; ++k) worst = std::max(worst, dist(f.reported(k / 20.0), curves[f.curve].at(k / 20.0)));
    return worst;
  }

  // Solves the sketch that `build` makes twice, first by the numerical solver alone, then as a whole
  // evaluation: the second must go through placed split markers, meet every relation at least as
  // well as the first and report the same definedness.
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
      EXPECT_EQ(statuses(), numerical);
    }
  }

  std::vector<Pass> passes;
  std::vector<Follow> follows;
};

// Two bodies joined at the points a and b: a rigid quadrilateral a, b, x, y (all but the side ab)
// and a triangle u, v, w held at a by the bars a u, a w and at b by b v. Every point meets three or
// more constraints, so no point can be placed from two others: the model is only 2-connected at
// {a, b} and node-by-node placement stalls until the split cuts it there. Each case replaces the bar
// u w by relations through a curve of the triangle's body, which keep the triangle rigid.
const Point kA = {0, 0}, kB = {10, 0}, kX = {3, -6}, kY = {8, -7}, kU = {2, 6}, kV = {9, 7}, kW = {-3, 11};

class TwoBodiesWithCurves : public SplitCurvesSketch {
 protected:
  void build_bodies(Start s) {
    const Point drawn[] = {kA, kB, kX, kY, kU, kV, kW};
    for (int i = 0; i < 7; ++i) point(moved(drawn[i], i, s.amount, s.phase));
    const std::pair<int, int> bars[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5}, {5, 6}, {4, 0}, {6, 0}, {5, 1}};
    for (const auto& [i, j] : bars) join(ZRV_DISTANCE, i, j, dist(drawn[i], drawn[j]));
  }
  static constexpr int a = 0, b = 1, x = 2, y = 3, u = 4, v = 5, w = 6;
};

// An ellipse about u with its major axis along the line through u and v, of given radii, holds w
// where the bar u w did: w on it or at a distance from it, the axis parallel to u v or at an angle
// of zero to it. Or its minor radius is left free and a fourth point z of the triangle's body, held
// by bars to u and v, lies on it too: the size is solved inside the piece.
enum class Holds { w_on_parallel, w_at_distance_parallel, w_on_at_angle, free_minor_radius };

TEST_F(TwoBodiesWithCurves, EllipseAboutAPointOfOneBodySolvesThroughTheSplit) {
  const Point along = unit(kV - kU);
  const double angle = std::atan2(along.y, along.x);
  // w in the frame of u along u v, and the minor radius that puts w on an ellipse of major radius 10.
  const double p = dot(kW - kU, along), q = cross(along, kW - kU);
  const double major = 10.0, through_w = std::fabs(q) / std::sqrt(1.0 - p * p / (major * major));
  struct Case {
    const char* name;
    Holds holds;
  };
  for (const Case& c : {Case{"w on it, axis parallel to u v", Holds::w_on_parallel},
                        Case{"w at a distance from it, axis parallel to u v", Holds::w_at_distance_parallel},
                        Case{"w on it, axis at an angle to u v", Holds::w_on_at_angle},
                        Case{"w and z on it, its minor radius free", Holds::free_minor_radius}}) {
    // Off w, the ellipse takes a minor radius of 8 and w keeps the distance it has from it.
    const double minor_r = c.holds == Holds::w_at_distance_parallel ? 8.0 : through_w;
    double gap = 0.0;
    if (c.holds == Holds::w_at_distance_parallel) {
      reopen();
      gap = curves[ellipse(kU, angle, major, minor_r)].distance_to(kW);
    }
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(s.amount));
      expect_split_solves_as_numerical([&] {
        build_bodies(s);
        const int l = line(moved(kU, 7, s.amount, s.phase), moved(kV, 8, s.amount, s.phase));
        const int e = ellipse(moved(kU, 9, s.amount, s.phase), angle + 0.1 * s.amount, major + s.amount,
                              minor_r - 0.5 * s.amount);
        join(ZRV_COINCIDENT, u, l);
        join(ZRV_COINCIDENT, v, l);
        join(ZRV_CONCENTRIC, e, u);
        size(ZRV_MAJOR_RADIUS, e, major);
        if (c.holds == Holds::free_minor_radius) {
          const double t = 1.0;
          const Point z_drawn = kU + Point{major * std::cos(t) * along.x - minor_r * std::sin(t) * along.y,
                                           major * std::cos(t) * along.y + minor_r * std::sin(t) * along.x};
          const int z = point(moved(z_drawn, 10, s.amount, s.phase));
          join(ZRV_DISTANCE, z, u, dist(z_drawn, kU));
          join(ZRV_DISTANCE, z, v, dist(z_drawn, kV));
          join(ZRV_COINCIDENT, z, e);
        } else {
          size(ZRV_MINOR_RADIUS, e, minor_r);
        }
        if (c.holds == Holds::w_on_at_angle) join(ZRV_ANGLE, e, l, 0.0);
        else join(ZRV_PARALLEL, e, l);
        if (c.holds == Holds::w_at_distance_parallel) join(ZRV_DISTANCE, w, e, gap);
        else join(ZRV_COINCIDENT, w, e);
      });
    }
  }
}

// Curves that follow points of the triangle's body, which keeps its bar u w: a spline and a conic on
// u, v and w as control points and a spline through them. Such a curve has no freedom of its own
// and is placed once its points are, after the pieces: the curve the solver reports must be the
// test's own curve of the moved points (a control-point curve) or pass through them.
enum class Carried { control_point_spline, conic, interpolated_spline };

TEST_F(TwoBodiesWithCurves, CurvesOnPointsOfOneBodySolveThroughTheSplit) {
  struct Case {
    const char* name;
    Carried curve;
  };
  for (const Case& c : {Case{"spline on control points u, v, w", Carried::control_point_spline},
                        Case{"conic on control points u, v, w", Carried::conic},
                        Case{"spline through u, v, w", Carried::interpolated_spline}}) {
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(s.amount));
      expect_split_solves_as_numerical([&] {
        build_bodies(s);
        join(ZRV_DISTANCE, u, w, dist(kU, kW));
        const int cps[3] = {u, v, w};
        switch (c.curve) {
          case Carried::control_point_spline:
            control_point_spline(cps);
            break;
          case Carried::conic:
            conic(cps, 0.4);
            break;
          case Carried::interpolated_spline:
            interpolated_spline(cps);
            break;
        }
      });
    }
  }
}

// The ellipse about u of the first case is also the only hold of a triangle p, q, r inscribed in it:
// the ellipse is a cut vertex between the two bodies and the triangle. The split copies the ellipse
// there, with a renormalise node for each radius; while the ellipse itself waits for the bodies that
// marker cannot be used and is discarded, so the copy merges back into the ellipse: afterwards the
// ellipse holds its two given radii and nothing of the copy (merging back used to leave a radius
// node of the copy's on it).
TEST_F(TwoBodiesWithCurves, TriangleInscribedInAnEllipseSolvesThroughTheSplit) {
  const Point along = unit(kV - kU);
  const double p = dot(kW - kU, along), q = cross(along, kW - kU);
  const double major = 10.0, minor_r = std::fabs(q) / std::sqrt(1.0 - p * p / (major * major));
  const double angle = std::atan2(along.y, along.x);
  auto on_drawn = [&](double t) {
    return kU + Point{major * std::cos(t) * along.x - minor_r * std::sin(t) * along.y,
                      major * std::cos(t) * along.y + minor_r * std::sin(t) * along.x};
  };
  const Point corners[3] = {on_drawn(0.3), on_drawn(2.0), on_drawn(4.0)};
  ZRV2_g_node* ellipse_node = nullptr;
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical([&] {
      build_bodies(s);
      const int l = line(moved(kU, 7, s.amount, s.phase), moved(kV, 8, s.amount, s.phase));
      const int e =
          ellipse(moved(kU, 9, s.amount, s.phase), angle + 0.1 * s.amount, major + s.amount, minor_r - 0.5 * s.amount);
      join(ZRV_COINCIDENT, u, l);
      join(ZRV_COINCIDENT, v, l);
      join(ZRV_CONCENTRIC, e, u);
      join(ZRV_PARALLEL, e, l);
      size(ZRV_MAJOR_RADIUS, e, major);
      size(ZRV_MINOR_RADIUS, e, minor_r);
      join(ZRV_COINCIDENT, w, e);
      int t[3];
      for (int i = 0; i < 3; ++i) t[i] = point(moved(corners[i], 10 + i, 0.5 * s.amount, s.phase));
      for (int i = 0; i < 3; ++i) {
        join(ZRV_COINCIDENT, t[i], e);
        join(ZRV_DISTANCE, t[i], t[(i + 1) % 3], dist(corners[i], corners[(i + 1) % 3]));
      }
      ellipse_node = nodes[e];
    });
    ASSERT_NE(ellipse_node, nullptr);
    EXPECT_EQ(ellipse_node->r_links != nullptr ? ellipse_node->r_links->total_count : 0, 2);
  }
}

// An ellipse of given radii inside the corner of the quadrilateral at a: tangent to the lines a x
// and a y, its major axis along x y. The triangle keeps its bar u w.
TEST_F(TwoBodiesWithCurves, EllipseTangentToTwoSidesOfTheOtherBodySolvesThroughTheSplit) {
  const Point along = unit(kY - kX);
  // The centre where both supports reach the sides (normals into the corner).
  auto support = [&](Point n) {
    const double p = dot(n, along), q = cross(along, n);
    return std::sqrt(4.0 * p * p + 1.0 * q * q);
  };
  Point n1 = unit({-(kX - kA).y, (kX - kA).x}), n2 = unit({-(kY - kA).y, (kY - kA).x});
  if (dot(n1, kY - kA) < 0) n1 = -1.0 * n1;
  if (dot(n2, kX - kA) < 0) n2 = -1.0 * n2;
  const double h1 = support(n1), h2 = support(n2), det = n1.x * n2.y - n1.y * n2.x;
  const Point centre = kA + Point{(h1 * n2.y - h2 * n1.y) / det, (n1.x * h2 - n2.x * h1) / det};
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical([&] {
      build_bodies(s);
      join(ZRV_DISTANCE, u, w, dist(kU, kW));
      const int ax = line(moved(kA, 7, s.amount, s.phase), moved(kX, 8, s.amount, s.phase));
      const int ay = line(moved(kA, 9, s.amount, s.phase), moved(kY, 10, s.amount, s.phase));
      const int xy = line(moved(kX, 11, s.amount, s.phase), moved(kY, 12, s.amount, s.phase));
      const int e = ellipse(moved(centre, 13, 0.3 * s.amount, s.phase), std::atan2(along.y, along.x) + 0.05 * s.amount,
                            2.0 + 0.2 * s.amount, 1.0 - 0.1 * s.amount);
      for (const auto& [pt, ln] : {std::pair{a, ax}, {x, ax}, {a, ay}, {y, ay}, {x, xy}, {y, xy}})
        join(ZRV_COINCIDENT, pt, ln);
      join(ZRV_TANGENT, e, ax);
      join(ZRV_TANGENT, e, ay);
      join(ZRV_PARALLEL, e, xy);
      size(ZRV_MAJOR_RADIUS, e, 2.0);
      size(ZRV_MINOR_RADIUS, e, 1.0);
    });
  }
}

// An ellipse held by a circle: in place of w on the ellipse of the first case, a circle about w of
// given radius touches it from inside. The split takes it: markers placed, every relation held.
TEST_F(TwoBodiesWithCurves, AnEllipseTouchingACircleSolvesThroughTheSplit) {
  const Point along = unit(kV - kU);
  const double angle = std::atan2(along.y, along.x);
  double gap = 0.0;
  {
    reopen();
    gap = curves[ellipse(kU, angle, 10.0, 8.0)].distance_to(kW);
  }
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    reopen();
    build_bodies(s);
    const int l = line(moved(kU, 7, s.amount, s.phase), moved(kV, 8, s.amount, s.phase));
    const int e =
        ellipse(moved(kU, 9, s.amount, s.phase), angle + 0.1 * s.amount, 10.0 + s.amount, 8.0 - 0.5 * s.amount);
    const int k = circle(moved(kW, 10, s.amount, s.phase), gap + 0.2 * s.amount);
    join(ZRV_COINCIDENT, u, l);
    join(ZRV_COINCIDENT, v, l);
    join(ZRV_CONCENTRIC, e, u);
    join(ZRV_PARALLEL, e, l);
    size(ZRV_MAJOR_RADIUS, e, 10.0);
    size(ZRV_MINOR_RADIUS, e, 8.0);
    join(ZRV_CONCENTRIC, k, w);
    size(ZRV_RADIUS, k, gap);
    join(ZRV_TANGENT, k, e);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_GT(markers_placed(), 0.0);
    expect_every_relation_holds();
  }
}

}  // namespace
