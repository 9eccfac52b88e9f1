// Circles and ellipses in a scalable set grow and shrink with the set: a triangle in a scalable set,
// sized by a distance between two of its corners, carries a circle (or an ellipse) about one corner.
// Built through the ZRV_ interface from moved starts and measured here on the application's copy of
// the geometry: the reported motions and the radii reported through set_radius (set_major_radius and
// set_minor_radius for an ellipse).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/fake_ellipses.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::off_line;

constexpr double kTolerance = 1e-7;

struct Point {
  double x, y;
};
double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point at(const FakeGeometry* g) { return {g->x, g->y}; }

// The similarity p -> s R(angle) p + (tx, ty) by which a case draws the triangle.
struct Placement {
  double scale, angle, tx, ty;
  Point operator()(Point p) const {
    const double c = std::cos(angle), s = std::sin(angle);
    return {scale * (c * p.x - s * p.y) + tx, scale * (s * p.x + c * p.y) + ty};
  }
};

const Point kShape[] = {{0.0, 0.0}, {6.0, 0.0}, {2.0, 4.0}};
constexpr double kShapeBase = 6.0;  // the distance from corner 0 to corner 1 in kShape

// Drawn placements of the triangle and the base length that the distance constraint asks for.
struct Case {
  Placement drawn;
  double base;
};
const Case kCases[] = {
    {{1.0, 0.3, 0.5, -1.0}, 9.0},
    {{1.3, -0.4, -2.0, 1.0}, 3.0},
    {{0.8, 1.2, 1.0, 2.0}, 12.5},
};

std::string trace(const Case& c) {
  return "drawn at scale " + std::to_string(c.drawn.scale) + ", base " + std::to_string(c.base);
}

class ScalableSetRadius : public ::testing::Test {
 protected:
  ScalableSetRadius() { open(); }
  ~ScalableSetRadius() override {
    delete sketch;
    zrv_test::ellipse_minor_radii().clear();
  }

  // A fresh sketch; with `cache` the solver keeps its own copy of the geometry's data.
  void open(bool cache = false) {
    delete sketch;
    zrv_test::ellipse_minor_radii().clear();
    sketch = new zrv_test::ZrvSketch();
    zrv_test::install_ellipse_callbacks(sketch->app);
    sketch->app.register_with(sketch->h);
    if (cache) ZRV_set_option(sketch->h, ZRV_OP_CACHE_FRUSTUM_ON);
    corners.clear();
  }
  // The triangle drawn by `placement`, its corners in a set of the kind given.
  void triangle(const Placement& placement, int kind = ZRV_SCALABLE_SET) {
    set = sketch->app.add_point(0.0, 0.0);
    set->type = kind;
    sketch->keep(set, false);
    for (const Point& corner : kShape) {
      const Point c = placement(corner);
      corners.push_back(sketch->keep(sketch->app.add_point(c.x, c.y), false));
      EXPECT_EQ(join(corners.back()), 1);
    }
  }
  int join(FakeGeometry* g) { return ZRV_move_to_set(sketch->h, sketch->node_of(g), sketch->node_of(set)); }
  FakeGeometry* circle(Point centre, double radius) {
    return sketch->keep(sketch->app.add_circle(centre.x, centre.y, radius), false);
  }
  FakeGeometry* ellipse(Point centre, double angle, double major, double minor) {
    FakeGeometry* const g = sketch->app.add_line(centre.x, centre.y, std::cos(angle), std::sin(angle));
    g->type = ZRV_ELLIPSE;
    g->radius = major;
    zrv_test::ellipse_minor_radii()[g] = minor;
    return sketch->keep(g, false);
  }
  void size_by_base(double base) { sketch->constrain(ZRV_DISTANCE, base, corners[0], corners[1]); }
  int evaluate() { return sketch->evaluate(); }

  // The factor by which the host's triangle grew from kShape; its shape kept.
  double host_factor() const {
    const double k = dist(at(corners[0]), at(corners[1])) / kShapeBase;
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      EXPECT_NEAR(dist(at(corners[i]), at(corners[j])), k * dist(kShape[i], kShape[j]), kTolerance) << "side " << i;
    }
    return k;
  }
  static double minor_of(const FakeGeometry* e) { return zrv_test::ellipse_minor_radii()[e]; }

  zrv_test::ZrvSketch* sketch = nullptr;
  FakeGeometry* set = nullptr;
  std::vector<FakeGeometry*> corners;
};

// The circle about corner 2 ends with its radius scaled by the set's factor, its centre on the
// corner; nothing else holds the set.
TEST_F(ScalableSetRadius, CircleMemberRadiusTakesTheSetsScale) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(trace(c));
    open();
    triangle(c.drawn);
    const double drawn_radius = 1.5;
    FakeGeometry* const round = circle(c.drawn(kShape[2]), drawn_radius);
    ASSERT_EQ(join(round), 1);
    size_by_base(c.base);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const double k = host_factor();
    EXPECT_NEAR(k, c.base / kShapeBase, kTolerance);
    // The triangle grew by k / drawn scale since it was drawn; the circle must grow alike.
    EXPECT_NEAR(round->radius, drawn_radius * k / c.drawn.scale, kTolerance);
    EXPECT_NEAR(dist(at(round), at(corners[2])), 0.0, kTolerance) << "the circle's centre";
  }
}

// Outside the set, a fixed point on the circle and a fixed line tangent to it: both must hold on the
// scaled circle the host receives, whether the solver asks the host for the circle or keeps a copy.
TEST_F(ScalableSetRadius, ConstraintsOutsideTheSetHoldOnTheScaledCircle) {
  for (const bool cache : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(trace(c) + (cache ? ", geometry cached" : ""));
      open(cache);
      triangle(c.drawn);
      const double drawn_radius = 1.5;
      FakeGeometry* const round = circle(c.drawn(kShape[2]), drawn_radius);
      ASSERT_EQ(join(round), 1);
      size_by_base(c.base);
      FakeGeometry* const on = sketch->keep(sketch->app.add_point(4.0, 11.5), true);
      FakeGeometry* const tangent = sketch->keep(sketch->app.add_line(0.0, 12.0, 1.0, 0.0), true);
      sketch->constrain(ZRV_COINCIDENT, 0.0, on, round);
      sketch->constrain(ZRV_TANGENT, 0.0, tangent, round);
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      const double k = host_factor();
      EXPECT_NEAR(k, c.base / kShapeBase, kTolerance);
      EXPECT_NEAR(round->radius, drawn_radius * k / c.drawn.scale, kTolerance);
      EXPECT_NEAR(dist(at(round), at(corners[2])), 0.0, kTolerance) << "the circle's centre";
      EXPECT_NEAR(dist(at(on), at(round)), round->radius, kTolerance) << "the point on the circle";
      EXPECT_NEAR(off_line(tangent, round->x, round->y), round->radius, kTolerance) << "the tangent line";
    }
  }
}

// A radius on the circle is the set's size: the triangle grows or shrinks with the circle.
TEST_F(ScalableSetRadius, RadiusOfAMemberCircleSizesTheSet) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(trace(c));
    open();
    triangle(c.drawn);
    const double drawn_radius = 1.5;
    FakeGeometry* const round = circle(c.drawn(kShape[2]), drawn_radius);
    ASSERT_EQ(join(round), 1);
    const double wanted = c.base / 4.0;
    ASSERT_NE(ZRV_add_r(sketch->h, sketch->app.add_dimension(ZRV_RADIUS, wanted, round), sketch->node_of(round)),
              nullptr);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(round->radius, wanted, kTolerance);
    EXPECT_NEAR(host_factor(), c.drawn.scale * wanted / drawn_radius, kTolerance);
    EXPECT_NEAR(dist(at(round), at(corners[2])), 0.0, kTolerance) << "the circle's centre";
  }
}

// An ellipse about the triangle's centroid grows with the set: both radii by the set's factor, its
// centre where the set takes the centroid, its major axis at the angle it was drawn to the base.
TEST_F(ScalableSetRadius, EllipseMemberRadiiTakeTheSetsScale) {
  const double drawn_major = 2.0, drawn_minor = 0.8, drawn_turn = 0.4;  // turn from the base
  for (const Case& c : kCases) {
    SCOPED_TRACE(trace(c));
    open();
    triangle(c.drawn);
    const Point centroid = {(kShape[0].x + kShape[1].x + kShape[2].x) / 3.0,
                            (kShape[0].y + kShape[1].y + kShape[2].y) / 3.0};
    FakeGeometry* const oval = ellipse(c.drawn(centroid), c.drawn.angle + drawn_turn, drawn_major, drawn_minor);
    ASSERT_EQ(join(oval), 1);
    size_by_base(c.base);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const double k = host_factor();
    EXPECT_NEAR(k, c.base / kShapeBase, kTolerance);
    const double grown = k / c.drawn.scale;
    EXPECT_NEAR(oval->radius, drawn_major * grown, kTolerance) << "major radius";
    EXPECT_NEAR(minor_of(oval), drawn_minor * grown, kTolerance) << "minor radius";
    const Point centre = {(corners[0]->x + corners[1]->x + corners[2]->x) / 3.0,
                          (corners[0]->y + corners[1]->y + corners[2]->y) / 3.0};
    EXPECT_NEAR(dist(at(oval), centre), 0.0, kTolerance) << "the ellipse's centre";
    const double base_angle = std::atan2(corners[1]->y - corners[0]->y, corners[1]->x - corners[0]->x);
    const double turn = std::atan2(oval->dy, oval->dx) - base_angle;
    EXPECT_NEAR(std::sin(turn - drawn_turn), 0.0, kTolerance) << "the major axis";
  }
}

// Outside the set, a fixed line tangent to the ellipse and a fixed point on it: both must hold on the
// scaled ellipse the host receives.
TEST_F(ScalableSetRadius, ConstraintsOutsideTheSetHoldOnTheScaledEllipse) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(trace(c));
    open();
    triangle(c.drawn);
    FakeGeometry* const oval = ellipse(c.drawn(kShape[2]), c.drawn.angle + 0.4, 2.0, 0.8);
    ASSERT_EQ(join(oval), 1);
    size_by_base(c.base);
    FakeGeometry* const tangent = sketch->keep(sketch->app.add_line(0.0, 12.0, 1.0, 0.0), true);
    FakeGeometry* const on = sketch->keep(sketch->app.add_point(4.0, 11.8), true);
    sketch->constrain(ZRV_TANGENT, 0.0, tangent, oval);
    sketch->constrain(ZRV_COINCIDENT, 0.0, on, oval);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const double grown = host_factor() / c.drawn.scale;
    EXPECT_NEAR(host_factor(), c.base / kShapeBase, kTolerance);
    EXPECT_NEAR(oval->radius, 2.0 * grown, kTolerance) << "major radius";
    EXPECT_NEAR(minor_of(oval), 0.8 * grown, kTolerance) << "minor radius";
    EXPECT_NEAR(dist(at(oval), at(corners[2])), 0.0, kTolerance) << "the ellipse's centre";
    // The host's ellipse in its own axes u (major) and v (minor).
    const double n = std::hypot(oval->dx, oval->dy);
    const Point u = {oval->dx / n, oval->dy / n}, v = {-u.y, u.x};
    const double a = oval->radius, b = minor_of(oval);
    // Its support distance across the line's normal (0, 1) is how far its centre lies from a tangent.
    EXPECT_NEAR(off_line(tangent, oval->x, oval->y), std::hypot(a * u.y, b * v.y), kTolerance) << "the tangent line";
    const double pu = (on->x - oval->x) * u.x + (on->y - oval->y) * u.y;
    const double pv = (on->x - oval->x) * v.x + (on->y - oval->y) * v.y;
    EXPECT_NEAR((pu / a) * (pu / a) + (pv / b) * (pv / b), 1.0, kTolerance) << "the point on the ellipse";
  }
}

// A uni-scalable set stretches along one direction only, which a circle or an ellipse cannot follow:
// neither may join one. The circle, kept outside and tied to a corner by its centre, follows the
// corner and keeps its radius while the set stretches to its distance.
TEST_F(ScalableSetRadius, UniScalableSetRefusesCirclesAndEllipses) {
  for (const Case& c : kCases) {
    SCOPED_TRACE("drawn at scale " + std::to_string(c.drawn.scale));
    open();
    triangle(c.drawn, ZRV_UNI_SCALABLE_SET);
    const double drawn_radius = 1.5;
    FakeGeometry* const round = circle(c.drawn(kShape[2]), drawn_radius);
    FakeGeometry* const oval = ellipse(c.drawn(kShape[1]), 0.2, 2.0, 1.0);
    EXPECT_EQ(join(round), 0) << "a circle joined a uni-scalable set";
    EXPECT_EQ(join(oval), 0) << "an ellipse joined a uni-scalable set";
    sketch->constrain(ZRV_CONCENTRIC, 0.0, corners[2], round);
    // Twice the drawn base: a stretch along one direction reaches it from any drawn turn.
    const double base = 2.0 * kShapeBase * c.drawn.scale;
    size_by_base(base);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(dist(at(corners[0]), at(corners[1])), base, kTolerance);
    EXPECT_NEAR(dist(at(round), at(corners[2])), 0.0, kTolerance) << "the circle's centre";
    EXPECT_NEAR(round->radius, drawn_radius, kTolerance);
    EXPECT_NEAR(oval->radius, 2.0, kTolerance);
    EXPECT_NEAR(minor_of(oval), 1.0, kTolerance);
  }
}

}  // namespace
