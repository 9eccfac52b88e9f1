// Offset curves whose only freedom is their distance: an offset of a fixed ellipse held at a distance
// from it with a point on it, and offsets of a fixed spline held at a distance from a fixed point or
// a fixed line. Each is built through the ZRV_ interface from a moved start and measured with the
// test's own evaluation of the base curve carried along its normal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "support/fake_ellipses.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

#include "spline_sketch_shape.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;
constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x, y;
};

// The application keeps the side of each offset beside its distance (in `radius`).
std::map<const FakeGeometry*, int>& offset_sides() {
  static std::map<const FakeGeometry*, int> sides;
  return sides;
}
int orientation(void* offset, void*) { return offset_sides()[static_cast<FakeGeometry*>(offset)]; }
double distance(void* offset, void*) { return static_cast<FakeGeometry*>(offset)->radius; }
void update(void* offset, void*, int side, double d, int) {
  static_cast<FakeGeometry*>(offset)->radius = d;
  offset_sides()[static_cast<FakeGeometry*>(offset)] = side;
}

// A curve as the test measures it: a point at parameter t over [lower, upper].
struct Curve {
  std::function<Point(double)> at;
  double lower = 0.0, upper = 1.0;
  bool closed = false;

  // The curve carried by d along its right-hand normal (T.y, -T.x), the tangent by central differences.
  Curve offset(double d) const {
    Curve base = *this;
    Curve out = *this;
    out.at = [base, d](double t) {
      const double h = 1e-6;
      const Point a = base.at(t - h), b = base.at(t + h), p = base.at(t);
      const double tx = b.x - a.x, ty = b.y - a.y, n = std::hypot(tx, ty);
      return Point{p.x + d * ty / n, p.y - d * tx / n};
    };
    return out;
  }
  // The smallest value of f(at(t)) over the curve: a dense scan refined by golden sections.
  double minimum(const std::function<double(Point)>& f) const {
    const int n = 4000;
    const double span = upper - lower;
    double best_t = lower, best = 1e300;
    for (int i = 0; i <= n; ++i) {
      const double t = lower + span * i / n;
      const double v = f(at(t));
      if (v < best) {
        best = v;
        best_t = t;
      }
    }
    double lo = best_t - span / n, hi = best_t + span / n;
    if (!closed) {
      lo = std::max(lo, lower);
      hi = std::min(hi, upper);
    }
    const double g = 0.6180339887498949;
    for (int i = 0; i < 200; ++i) {
      const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
      if (f(at(m1)) < f(at(m2))) hi = m2;
      else lo = m1;
    }
    return std::min(best, f(at(0.5 * (lo + hi))));
  }
  double distance_to(Point p) const {
    return minimum([p](Point q) { return std::hypot(q.x - p.x, q.y - p.y); });
  }
};

// The fixed ellipse: centre (1, -0.5), major direction at 30 degrees, radii 4 and 2, counter-clockwise.
struct EllipseShape {
  double cx = 1.0, cy = -0.5, angle = kPi / 6.0, a = 4.0, b = 2.0;
  Curve curve() const {
    const EllipseShape e = *this;
    Curve c;
    c.at = [e](double t) {
      const double ux = std::cos(e.angle), uy = std::sin(e.angle);
      return Point{e.cx + e.a * std::cos(t) * ux - e.b * std::sin(t) * uy,
                   e.cy + e.a * std::cos(t) * uy + e.b * std::sin(t) * ux};
    };
    c.lower = 0.0;
    c.upper = 2.0 * kPi;
    c.closed = true;
    return c;
  }
};

Curve spline_curve() {
  Curve c;
  c.at = [shape = zrv_sketch_spline::Cubic()](double u) { return Point{shape.point(u, 0), shape.point(u, 1)}; };
  c.lower = 0.0;
  c.upper = 3.0;
  return c;
}

struct OffsetSketch : zrv_test::ZrvSketch {
  OffsetSketch() {
    zrv_test::install_ellipse_callbacks(app);
    app.table().offset_orientation = orientation;
    app.table().offset_distance = distance;
    app.table().update_offset_data = update;
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~OffsetSketch() {
    zrv_test::ellipse_minor_radii().clear();
    offset_sides().clear();
  }
  FakeGeometry* fixed_ellipse(const EllipseShape& e) {
    FakeGeometry* const g = app.add_line(e.cx, e.cy, std::cos(e.angle), std::sin(e.angle));
    g->type = ZRV_ELLIPSE;
    g->radius = e.a;
    zrv_test::ellipse_minor_radii()[g] = e.b;
    return keep(g, true);
  }
  FakeGeometry* fixed_spline() {
    static zrv_sketch_spline::Cubic shape;
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 6;
    r.cp_vectors = shape.xy.data();
    r.knots = shape.knots.data();
    FakeGeometry* const g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, g, &r, &status);
    EXPECT_NE(node, nullptr) << "status " << status;
    ZRV_fix(h, node);
    geometry.push_back(g);
    nodes.push_back(node);
    return g;
  }
  // An offset of `base` at `start` on `side`, free to change its distance.
  FakeGeometry* offset_of(FakeGeometry* base, double start, int side) {
    FakeGeometry* const g = app.add_point(0, 0, "offset");
    g->type = ZRV_PARAMETRIC;
    g->radius = start;
    offset_sides()[g] = side;
    ZRV2_g_node* const node = ZRV_add_offset_g(h, g, node_of(base));
    EXPECT_NE(node, nullptr);
    geometry.push_back(g);
    nodes.push_back(node);
    return g;
  }
  // The offset's signed distance as the application holds it (left and inside negative).
  static double signed_distance(const FakeGeometry* offset) {
    const int side = offset_sides()[offset];
    return side == ZRV_OFFSET_LEFT || side == ZRV_OFFSET_INSIDE ? -offset->radius : offset->radius;
  }
};

}  // namespace

// A point on the outside offset of the ellipse, the offset held 0.75 from the ellipse, the point on
// the vertical line x = 1: the offset takes the distance and the point lands on it.
TEST(OffsetCurveSketchTest, PointOnAHeldOffsetOfAnEllipse) {
  const EllipseShape shape;
  const Point starts[] = {{1.6, 3.5}, {-0.5, 2.0}, {2.5, 4.5}};
  const double offset_starts[] = {0.3, 1.2, 0.5};
  for (int i = 0; i < 3; ++i) {
    const Point s = starts[i];
    SCOPED_TRACE("start " + std::to_string(s.x) + ", " + std::to_string(s.y));
    OffsetSketch k;
    FakeGeometry* const ellipse = k.fixed_ellipse(shape);
    FakeGeometry* const offset = k.offset_of(ellipse, offset_starts[i], ZRV_OFFSET_OUTSIDE);
    FakeGeometry* const line = k.keep(k.app.add_line(1.0, 0.0, 0.0, 1.0), true);
    FakeGeometry* const p = k.keep(k.app.add_point(s.x, s.y), false);
    k.constrain(ZRV_DISTANCE, 0.75, offset, ellipse);
    k.constrain(ZRV_COINCIDENT, 0.0, p, offset);
    k.constrain(ZRV_COINCIDENT, 0.0, p, line);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(OffsetSketch::signed_distance(offset), 0.75, kTolerance);
    EXPECT_NEAR(p->x, 1.0, kTolerance);
    EXPECT_NEAR(shape.curve().distance_to({p->x, p->y}), 0.75, kTolerance);
    EXPECT_NEAR(shape.curve().offset(OffsetSketch::signed_distance(offset)).distance_to({p->x, p->y}), 0.0, kTolerance);
    EXPECT_GT(p->y, shape.cy);
    EXPECT_EQ(ZRV_status_g(k.h, k.node_of(offset)), G_WELL_DEFINED);
    EXPECT_EQ(ZRV_status_g(k.h, k.node_of(p)), G_WELL_DEFINED);
  }
}

// An offset of the fixed spline (on its left, above it) held at a distance from a fixed point above
// the spline or from a fixed horizontal line above it: the offset curve itself lies at that distance.
TEST(OffsetCurveSketchTest, OffsetOfASplineHeldAtADistance) {
  struct Case {
    const char* name;
    bool to_line;
    double start;
    double value;
  } const cases[] = {
      {"from a point", false, 0.2, 0.9},
      {"from a point, start beyond", false, 1.1, 0.9},
      {"from a line", true, 0.2, 1.0},
      {"from a line, start beyond", true, 1.2, 1.0},
  };
  const Curve spline = spline_curve();
  const Point anchor = {2.0, 4.5};
  const double line_y = 4.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OffsetSketch k;
    FakeGeometry* const base = k.fixed_spline();
    FakeGeometry* const offset = k.offset_of(base, c.start, ZRV_OFFSET_LEFT);
    FakeGeometry* const other = c.to_line ? k.keep(k.app.add_line(0.0, line_y, 1.0, 0.0), true)
                                          : k.keep(k.app.add_point(anchor.x, anchor.y), true);
    k.constrain(ZRV_DISTANCE, c.value, offset, other);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    const Curve solved = spline.offset(OffsetSketch::signed_distance(offset));
    const double measured =
        c.to_line ? solved.minimum([line_y](Point q) { return line_y - q.y; }) : solved.distance_to(anchor);
    EXPECT_NEAR(measured, c.value, kTolerance);
    EXPECT_LT(OffsetSketch::signed_distance(offset), 0.0) << "the offset stays on its side";
    EXPECT_EQ(ZRV_status_g(k.h, k.node_of(offset)), G_WELL_DEFINED);
  }
}

// An outside offset of the ellipse held at a distance from a fixed point beyond it: the offset
// distance is the point's distance from the ellipse less the held value. The foot used to be found
// on the far side of the ellipse, and the offset came back not consistent.
TEST(OffsetCurveSketchTest, OffsetOfAnEllipseHeldFromAPoint) {
  const EllipseShape shape;
  const Point anchor = {1.0, 4.5};
  const double starts[] = {0.2, 1.5};
  for (double start : starts) {
    SCOPED_TRACE("offset start " + std::to_string(start));
    OffsetSketch k;
    FakeGeometry* const ellipse = k.fixed_ellipse(shape);
    FakeGeometry* const offset = k.offset_of(ellipse, start, ZRV_OFFSET_OUTSIDE);
    FakeGeometry* const point = k.keep(k.app.add_point(anchor.x, anchor.y), true);
    k.constrain(ZRV_DISTANCE, 1.0, offset, point);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    const double d = OffsetSketch::signed_distance(offset);
    EXPECT_NEAR(shape.curve().offset(d).distance_to(anchor), 1.0, kTolerance);
    EXPECT_NEAR(d, shape.curve().distance_to(anchor) - 1.0, kTolerance);
    EXPECT_EQ(ZRV_status_g(k.h, k.node_of(offset)), G_WELL_DEFINED);
  }
}

// The offset distance enquiry answers the size of the offset the application gave and its side: left
// and right of a spline, inside and outside of an ellipse.
TEST(OffsetCurveSketchTest, OffsetDistanceEnquiryAnswersSizeAndSide) {
  struct Case {
    bool on_ellipse;
    int side;
    double distance;
  } const cases[] = {
      {false, ZRV_OFFSET_LEFT, 3.0},
      {false, ZRV_OFFSET_RIGHT, 1.5},
      {true, ZRV_OFFSET_INSIDE, 0.5},
      {true, ZRV_OFFSET_OUTSIDE, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("side " + std::to_string(c.side));
    OffsetSketch k;
    FakeGeometry* const base = c.on_ellipse ? k.fixed_ellipse(EllipseShape{}) : k.fixed_spline();
    FakeGeometry* const offset = k.offset_of(base, c.distance, c.side);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    int side = -1;
    EXPECT_NEAR(ZRV_query_offset_distance(k.h, k.node_of(offset), &side), c.distance, kTolerance);
    EXPECT_EQ(side, c.side);
  }
}
