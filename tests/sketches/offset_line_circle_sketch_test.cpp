// Offsets of lines and circles: a point on an offset of a fixed circle or of a fixed line, the offset
// held at a distance from its base, and a free circle with an offset through a fixed point. Each is
// built through the ZRV_ interface from a moved start and measured with the test's own geometry: the
// circle's offset is the concentric circle of radius r + d, the line's the parallel line carried by d
// along its right-hand normal (T.y, -T.x).

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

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

struct OffsetSketch : zrv_test::ZrvSketch {
  OffsetSketch() {
    app.table().offset_orientation = orientation;
    app.table().offset_distance = distance;
    app.table().update_offset_data = update;
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~OffsetSketch() { offset_sides().clear(); }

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
  int status(FakeGeometry* g) { return ZRV_status_g(h, node_of(g)); }
};

// The distance of (x, y) from the offset `o` of the fake circle c.
double off_circle_offset(const FakeGeometry* c, const FakeGeometry* o, double x, double y) {
  return std::fabs(std::hypot(x - c->x, y - c->y) - (c->radius + OffsetSketch::signed_distance(o)));
}

// The signed distance of (x, y) from the fake line l along its right-hand normal.
double right_of_line(const FakeGeometry* l, double x, double y) {
  return ((x - l->x) * l->dy - (y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
}

}  // namespace

// An offset of a circle held at a distance from it, the circle fixed or held by a fixed centre point
// and a radius: the offset takes the distance on its side and is reported well defined. The distance
// check used to measure the offset from the circle's centre and reported the solved offset not
// consistent, and the offset's curve (the circle seen as an ellipse) was not evaluated at all.
TEST(OffsetLineCircleSketchTest, OffsetOfACircleHeldAtADistance) {
  struct Case {
    const char* name;
    bool circle_fixed;
    int side;
    double start, held, expected;  // expected: the signed distance
  } const cases[] = {
      {"fixed circle, outside", true, ZRV_OFFSET_OUTSIDE, 0.3, 0.75, 0.75},
      {"fixed circle, outside, start beyond", true, ZRV_OFFSET_OUTSIDE, 1.4, 0.75, 0.75},
      {"fixed circle, inside", true, ZRV_OFFSET_INSIDE, 0.3, 1.25, -1.25},
      {"held circle, outside", false, ZRV_OFFSET_OUTSIDE, 0.5, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OffsetSketch k;
    FakeGeometry* circle = nullptr;
    if (c.circle_fixed) {
      circle = k.keep(k.app.add_circle(0.5, -1.0, 3.0), true);
    } else {
      FakeGeometry* const centre = k.keep(k.app.add_point(0.5, -1.0), true);
      circle = k.keep(k.app.add_circle(0.8, -1.3, 2.6), false);
      k.constrain(ZRV_CONCENTRIC, 0.0, circle, centre);
      ZRV_add_r(k.h, k.app.add_dimension(ZRV_RADIUS, 3.0, circle), k.node_of(circle));
    }
    FakeGeometry* const offset = k.offset_of(circle, c.start, c.side);
    k.constrain(ZRV_DISTANCE, c.held, offset, circle);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(circle->x, 0.5, kTolerance);
    EXPECT_NEAR(circle->y, -1.0, kTolerance);
    EXPECT_NEAR(circle->radius, 3.0, kTolerance);
    EXPECT_NEAR(OffsetSketch::signed_distance(offset), c.expected, kTolerance);
    EXPECT_EQ(k.status(offset), G_WELL_DEFINED);
  }
}

// An offset of a fixed line held at a distance from it takes the distance on its side, from a start
// nearer or farther. The fixed line is shared with another partition here and the distance's end is
// that partition's copy of it: the distance used to be read as one from a foreign line (a copy is
// no offset root), the offset kept its start distance and was reported not consistent.
TEST(OffsetLineCircleSketchTest, OffsetOfAFixedLineHeldAtADistance) {
  struct Case {
    int side;
    double start, expected;  // expected: the signed distance
  } const cases[] = {
      {ZRV_OFFSET_RIGHT, 0.3, 0.75},
      {ZRV_OFFSET_RIGHT, 1.5, 0.75},
      {ZRV_OFFSET_LEFT, 0.2, -0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + " side " + std::to_string(c.side));
    OffsetSketch k;
    FakeGeometry* const base = k.keep(k.app.add_line(0.0, 0.0, 1.0, 0.0), true);
    FakeGeometry* const other = k.keep(k.app.add_line(1.0, 0.0, 0.0, 1.0), true);
    FakeGeometry* const p = k.keep(k.app.add_point(1.0, 2.0), false);
    FakeGeometry* const offset = k.offset_of(base, c.start, c.side);
    k.constrain(ZRV_DISTANCE, 0.75, offset, base);
    k.constrain(ZRV_COINCIDENT, 0.0, p, other);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(OffsetSketch::signed_distance(offset), c.expected, kTolerance);
    EXPECT_NEAR(base->y, 0.0, kTolerance);
    EXPECT_EQ(k.status(offset), G_WELL_DEFINED);
  }
}

// A point on the outside offset of a fixed circle (radius 3 about the origin), the offset held 0.75
// from the circle, the point also on the fixed line x = 1: the offset takes the distance and the point
// lands on the circle of radius 3.75, on the side it started. The coincidence check used to take the
// offset's closest points through the circle read as an ellipse, whose foot was the circle's centre:
// the solved point measured about 3.6 away, and the result was taken back as not consistent.
TEST(OffsetLineCircleSketchTest, PointOnAHeldOffsetOfAFixedCircle) {
  struct Case {
    double x, y, start;
    int side;
  } const cases[] = {
      {1.6, 3.1, 0.3, ZRV_OFFSET_OUTSIDE},
      {0.2, 4.5, 1.2, ZRV_OFFSET_OUTSIDE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.x) + ", " + std::to_string(c.y));
    OffsetSketch k;
    FakeGeometry* const circle = k.keep(k.app.add_circle(0.0, 0.0, 3.0), true);
    FakeGeometry* const offset = k.offset_of(circle, c.start, c.side);
    FakeGeometry* const line = k.keep(k.app.add_line(1.0, 0.0, 0.0, 1.0), true);
    FakeGeometry* const p = k.keep(k.app.add_point(c.x, c.y), false);
    k.constrain(ZRV_DISTANCE, 0.75, offset, circle);
    k.constrain(ZRV_COINCIDENT, 0.0, p, offset);
    k.constrain(ZRV_COINCIDENT, 0.0, p, line);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(OffsetSketch::signed_distance(offset), 0.75, kTolerance);
    EXPECT_NEAR(p->x, 1.0, kTolerance);
    EXPECT_NEAR(std::hypot(p->x, p->y), 3.75, kTolerance);
    EXPECT_NEAR(off_circle_offset(circle, offset, p->x, p->y), 0.0, kTolerance);
    EXPECT_GT(p->y * c.y, 0.0) << "the point stays on its side";
    EXPECT_EQ(k.status(offset), G_WELL_DEFINED);
    EXPECT_EQ(k.status(p), G_WELL_DEFINED);
  }
}

// The same from starts below the x axis, on the outside and on the inside offset: the point lands on
// the crossing of the line and the offset on its side. The crossing was searched from the offset's
// angle 0 (no help point yet), and from there the root found was the one above the axis (y = +3.614).
TEST(OffsetLineCircleSketchTest, PointOnAHeldOffsetOfAFixedCircleKeepsItsSide) {
  struct Case {
    double x, y, start;
    int side;
    double expected;  // the signed distance
  } const cases[] = {
      {2.5, -4.0, 0.5, ZRV_OFFSET_OUTSIDE, 0.75},
      {3.0, -0.6, 0.4, ZRV_OFFSET_OUTSIDE, 0.75},
      {-0.4, -3.9, 1.1, ZRV_OFFSET_OUTSIDE, 0.75},
      {1.8, -1.5, 0.5, ZRV_OFFSET_INSIDE, -0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.x) + ", " + std::to_string(c.y));
    OffsetSketch k;
    FakeGeometry* const circle = k.keep(k.app.add_circle(0.0, 0.0, 3.0), true);
    FakeGeometry* const offset = k.offset_of(circle, c.start, c.side);
    FakeGeometry* const line = k.keep(k.app.add_line(1.0, 0.0, 0.0, 1.0), true);
    FakeGeometry* const p = k.keep(k.app.add_point(c.x, c.y), false);
    k.constrain(ZRV_DISTANCE, 0.75, offset, circle);
    k.constrain(ZRV_COINCIDENT, 0.0, p, offset);
    k.constrain(ZRV_COINCIDENT, 0.0, p, line);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(OffsetSketch::signed_distance(offset), c.expected, kTolerance);
    EXPECT_NEAR(p->x, 1.0, kTolerance);
    EXPECT_NEAR(off_circle_offset(circle, offset, p->x, p->y), 0.0, kTolerance);
    EXPECT_LT(p->y, 0.0) << "the point stays on its side";
    EXPECT_EQ(k.status(p), G_WELL_DEFINED);
  }
}

// A point on an offset of the fixed line y = 0 (direction +x, so right is below), the offset held 0.75
// from the line, the point also on the fixed line x = 1: the offset is the parallel line at 0.75 on its
// side and the point lands where it crosses x = 1. The offset used to keep its start distance and be
// reported over-defined: a line answered no curve evaluation, the offset's feet were taken on the line
// read as an ellipse, and the numerical rows wrote the offset's distance past a line root's freedoms.
TEST(OffsetLineCircleSketchTest, PointOnAHeldOffsetOfAFixedLine) {
  struct Case {
    double x, y, start;
    int side;
    double expected;  // the point's y
  } const cases[] = {
      {1.4, -0.2, 0.3, ZRV_OFFSET_RIGHT, -0.75},
      {0.5, -1.9, 1.5, ZRV_OFFSET_RIGHT, -0.75},
      {1.3, 0.4, 0.2, ZRV_OFFSET_LEFT, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.x) + ", " + std::to_string(c.y));
    OffsetSketch k;
    FakeGeometry* const base = k.keep(k.app.add_line(0.0, 0.0, 1.0, 0.0), true);
    FakeGeometry* const offset = k.offset_of(base, c.start, c.side);
    FakeGeometry* const line = k.keep(k.app.add_line(1.0, 0.0, 0.0, 1.0), true);
    FakeGeometry* const p = k.keep(k.app.add_point(c.x, c.y), false);
    k.constrain(ZRV_DISTANCE, 0.75, offset, base);
    k.constrain(ZRV_COINCIDENT, 0.0, p, offset);
    k.constrain(ZRV_COINCIDENT, 0.0, p, line);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::fabs(OffsetSketch::signed_distance(offset)), 0.75, kTolerance);
    EXPECT_NEAR(p->x, 1.0, kTolerance);
    EXPECT_NEAR(p->y, c.expected, kTolerance);
    EXPECT_NEAR(right_of_line(base, p->x, p->y), OffsetSketch::signed_distance(offset), kTolerance);
    EXPECT_EQ(k.status(offset), G_WELL_DEFINED);
    EXPECT_EQ(k.status(p), G_WELL_DEFINED);
  }
}

// A free circle of radius 2 about a free point held 5 from the fixed origin, its outside
// offset held 1 from it passing through the fixed point (5, 2): the centre lies 3 from that point and
// 5 from the origin. Measured, like the point above, through the offset's foot on
// the circle's normal.
TEST(OffsetLineCircleSketchTest, FreeCircleWithAnOffsetThroughAFixedPoint) {
  struct Case {
    double cx, cy, r, start;
  } const cases[] = {
      {4.6, -1.2, 2.3, 0.6},
      {3.5, -1.0, 1.6, 1.4},
      {2.0, 4.0, 2.2, 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.cx) + ", " + std::to_string(c.cy));
    OffsetSketch k;
    FakeGeometry* const origin = k.keep(k.app.add_point(0.0, 0.0), true);
    FakeGeometry* const centre = k.keep(k.app.add_point(c.cx + 0.2, c.cy - 0.1), false);
    FakeGeometry* const circle = k.keep(k.app.add_circle(c.cx, c.cy, c.r), false);
    FakeGeometry* const offset = k.offset_of(circle, c.start, ZRV_OFFSET_OUTSIDE);
    FakeGeometry* const q = k.keep(k.app.add_point(5.0, 2.0), true);
    ZRV_add_r(k.h, k.app.add_dimension(ZRV_RADIUS, 2.0, circle), k.node_of(circle));
    k.constrain(ZRV_DISTANCE, 5.0, centre, origin);
    k.constrain(ZRV_CONCENTRIC, 0.0, circle, centre);
    k.constrain(ZRV_DISTANCE, 1.0, offset, circle);
    k.constrain(ZRV_COINCIDENT, 0.0, q, offset);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(circle->radius, 2.0, kTolerance);
    EXPECT_NEAR(OffsetSketch::signed_distance(offset), 1.0, kTolerance);
    EXPECT_NEAR(std::hypot(circle->x, circle->y), 5.0, kTolerance);
    EXPECT_NEAR(std::hypot(circle->x - centre->x, circle->y - centre->y), 0.0, kTolerance);
    EXPECT_NEAR(off_circle_offset(circle, offset, q->x, q->y), 0.0, kTolerance);
    EXPECT_NEAR(std::hypot(circle->x - q->x, circle->y - q->y), 3.0, kTolerance);
    EXPECT_EQ(k.status(circle), G_WELL_DEFINED);
    EXPECT_EQ(k.status(offset), G_WELL_DEFINED);
    EXPECT_EQ(k.status(centre), G_WELL_DEFINED);
  }
}

// A triangle u v w whose side u v lies on a free line, w on an offset of that line held 1.5 from it
// (on the left, above the drawn side), the bar v w given; u fixed, and v fixed too in the second
// case. The offset moves with its line: the numerical rows wrote its entries as those of a curve
// frame (translation, turn, radii) onto the line's two freedoms (shift and turn) and its distance
// onto the turn, and the sketch was reported not consistent.
TEST(OffsetLineCircleSketchTest, PointOnAHeldOffsetOfAFreeLine) {
  struct Case {
    bool v_fixed;
    double shift;  // how far the free geometry starts off
  } const cases[] = {{false, 0.3}, {false, 0.8}, {false, 1.2}, {true, 0.3}, {true, 1.2}};
  const double held = 1.5, vw = 5.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.v_fixed ? "u and v fixed" : "u fixed") + ", start off by " + std::to_string(c.shift));
    OffsetSketch k;
    FakeGeometry* const u = k.keep(k.app.add_point(0.0, 0.0), true);
    FakeGeometry* const v =
        k.keep(k.app.add_point(c.v_fixed ? 6.0 : 6.0 - c.shift, c.v_fixed ? 0.0 : 0.7 * c.shift), c.v_fixed);
    FakeGeometry* const w = k.keep(k.app.add_point(3.0 + c.shift, 4.0 - c.shift), false);
    FakeGeometry* const line = k.keep(k.app.add_line(0.2 * c.shift, -0.3 * c.shift, 1.0, 0.1 * c.shift), false);
    FakeGeometry* const offset = k.offset_of(line, held + 0.5 * c.shift, ZRV_OFFSET_LEFT);
    k.constrain(ZRV_DISTANCE, 6.0, u, v);
    k.constrain(ZRV_DISTANCE, vw, v, w);
    k.constrain(ZRV_COINCIDENT, 0.0, u, line);
    k.constrain(ZRV_COINCIDENT, 0.0, v, line);
    k.constrain(ZRV_DISTANCE, held, offset, line);
    k.constrain(ZRV_COINCIDENT, 0.0, w, offset);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(v->x - u->x, v->y - u->y), 6.0, kTolerance);
    EXPECT_NEAR(std::hypot(w->x - v->x, w->y - v->y), vw, kTolerance);
    EXPECT_NEAR(zrv_test::off_line(line, u->x, u->y), 0.0, kTolerance);
    EXPECT_NEAR(zrv_test::off_line(line, v->x, v->y), 0.0, kTolerance);
    EXPECT_NEAR(OffsetSketch::signed_distance(offset), -held, kTolerance);
    EXPECT_NEAR(right_of_line(line, w->x, w->y), OffsetSketch::signed_distance(offset), kTolerance);
    const int expected = c.v_fixed ? G_WELL_DEFINED : G_UNDER_DEFINED;
    for (FakeGeometry* g : {w, line, offset}) EXPECT_EQ(k.status(g), expected);
  }
}

// A free circle about the fixed origin whose radius is left free, its outside offset held 1 from it
// through the fixed point (5, 0): the circle takes radius 4. The numerical rows gave the circle's
// radius no entry for a point on its offset (the entry went to an ellipse radius slot that the
// offset's distance then took over).
TEST(OffsetLineCircleSketchTest, FreeRadiusCircleSizedByAPointOnItsOffset) {
  for (const double start : {3.2, 4.6, 5.5}) {
    SCOPED_TRACE("radius starts at " + std::to_string(start));
    OffsetSketch k;
    FakeGeometry* const origin = k.keep(k.app.add_point(0.0, 0.0), true);
    FakeGeometry* const circle = k.keep(k.app.add_circle(0.3, -0.2, start), false);
    FakeGeometry* const offset = k.offset_of(circle, 0.6, ZRV_OFFSET_OUTSIDE);
    FakeGeometry* const q = k.keep(k.app.add_point(5.0, 0.0), true);
    k.constrain(ZRV_CONCENTRIC, 0.0, circle, origin);
    k.constrain(ZRV_DISTANCE, 1.0, offset, circle);
    k.constrain(ZRV_COINCIDENT, 0.0, q, offset);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(circle->x, circle->y), 0.0, kTolerance);
    EXPECT_NEAR(OffsetSketch::signed_distance(offset), 1.0, kTolerance);
    EXPECT_NEAR(off_circle_offset(circle, offset, q->x, q->y), 0.0, kTolerance);
    EXPECT_NEAR(circle->radius, 4.0, kTolerance);
    EXPECT_EQ(k.status(circle), G_WELL_DEFINED);
    EXPECT_EQ(k.status(offset), G_WELL_DEFINED);
  }
}

// Nothing fixed: a free line with an offset held 1.5 from it and a free point on the offset, on either
// side, from starts off the offset. The offset takes its distance and the point moves onto it; all stay
// under-defined. The point was not placed: its foot on the offset was searched as one on an ellipse
// (the offset's base read as one), no foot was found, and the held distance and the point's
// coincidence were reported not consistent.
TEST(OffsetLineCircleSketchTest, PointOnAHeldOffsetOfAFloatingLine) {
  struct Case {
    double start;
    int side;
    double wx, wy;
    double expected;  // the signed distance
  } const cases[] = {
      {1.8, ZRV_OFFSET_LEFT, 3.3, 3.6, -1.5},
      {0.6, ZRV_OFFSET_LEFT, -2.0, 0.4, -1.5},
      {1.1, ZRV_OFFSET_RIGHT, 2.0, -2.6, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.wx) + ", " + std::to_string(c.wy));
    OffsetSketch k;
    FakeGeometry* const line = k.keep(k.app.add_line(0.1, -0.2, 1.0, 0.05), false);
    FakeGeometry* const offset = k.offset_of(line, c.start, c.side);
    FakeGeometry* const w = k.keep(k.app.add_point(c.wx, c.wy), false);
    k.constrain(ZRV_DISTANCE, 1.5, offset, line);
    k.constrain(ZRV_COINCIDENT, 0.0, w, offset);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(OffsetSketch::signed_distance(offset), c.expected, kTolerance);
    EXPECT_NEAR(right_of_line(line, w->x, w->y), OffsetSketch::signed_distance(offset), kTolerance);
    EXPECT_EQ(k.status(offset), G_UNDER_DEFINED);
    EXPECT_EQ(k.status(w), G_UNDER_DEFINED);
  }
}
