// The sketch suite's own measurements and reader: a residual that is zero on a solution and not off
// it, a branch that flips when geometry crosses to the other side, and the pending lines per mode.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sketches/sketch_checks.h"
#include "sketches/sketch_model.h"

namespace sketch_test {
namespace {

// Small builders make points, lines, circles and constraints, and a table of cases pairs a drawing
// with geometry that has since moved. The first test runs measure() twice per case: on the moved
// geometry against the expected residuals, and on the drawing itself, which must measure zero. The
// second test feeds a literal text to read_sketch_text() and checks the geometry, constraints,
// error and pending causes that come out. No solver takes part, so a failure here points at the
// measurements or the reader.
Geo point(double x, double y) {
  Geo g;
  g.x = x;
  g.y = y;
  return g;
}
// The direction is scaled to unit length, as Geo requires: (sqrt 3, 1) has length 2 and becomes
// (0.866, 0.5). A zero direction would divide by zero.
Geo line(double x, double y, double dx, double dy) {
  Geo g = point(x, y);
  g.kind = GeoKind::line;
  const double l = std::hypot(dx, dy);
  g.dx = dx / l;
  g.dy = dy / l;
  return g;
}
Geo circle(double x, double y, double r) {
  Geo g = point(x, y);
  g.kind = GeoKind::circle;
  g.r = r;
  return g;
}
// The value stays 0 for kinds that carry none, such as tangent. An angle is passed in radians, the
// unit the reader stores.
Constraint make(Kind kind, std::vector<int> g, double value = 0.0) {
  Constraint c;
  c.kind = kind;
  c.g = std::move(g);
  c.value = value;
  return c;
}

// Each case: the drawing, the geometry now, the constraint, and what the measurement must say.
struct Case {
  const char* what;
  std::vector<Geo> drawn;
  std::vector<Geo> now;
  Constraint c;
  double linear;
  double angular;
  bool same_branch;
};

TEST(SketchChecks, ResidualsAndBranches) {
  const double s3 = std::sqrt(3.0);
  // Some expected numbers: the circles touch outside at centre distance 3 + 2 = 5 and now lie 1
  // apart, so the residual is 5 - 1 = 4, still measured against the drawn outside contact. The
  // angle goes from +30 to -30 degrees, which is off by pi/3. For perpendicular the residual is
  // the cosine between the directions, sqrt(0.5) at 45 degrees, and not the angle itself.
  const Case cases[] = {
      {"point distance off by 5",
       {point(0, 0), point(3, 4)},
       {point(0, 0), point(6, 8)},
       make(Kind::distance, {0, 1}, 5.0),
       5.0,
       0.0,
       true},
      {"point crosses the line",
       {line(0, 0, 1, 0), point(0, 5)},
       {line(0, 0, 1, 0), point(0, -5)},
       make(Kind::distance, {1, 0}, 5.0),
       0.0,
       0.0,
       false},
      {"reversed line direction is not a side change",
       {line(0, 0, 1, 0), point(0, 5)},
       {line(0, 0, -1, 0), point(0, 5)},
       make(Kind::distance, {1, 0}, 5.0),
       0.0,
       0.0,
       true},
      {"angle on the other branch",
       {line(0, 0, 1, 0), line(0, 0, s3, 1)},
       {line(0, 0, 1, 0), line(0, 0, s3, -1)},
       make(Kind::angle, {0, 1}, M_PI / 6),
       0.0,
       M_PI / 3,
       false},
      {"angle with one line reversed holds",
       {line(0, 0, 1, 0), line(0, 0, s3, 1)},
       {line(0, 0, 1, 0), line(0, 0, -s3, -1)},
       make(Kind::angle, {0, 1}, M_PI / 6),
       0.0,
       0.0,
       true},
      {"tangent circle crosses to the other side",
       {line(0, 0, 1, 0), circle(0, 2, 2)},
       {line(0, 0, 1, 0), circle(0, -2, 2)},
       make(Kind::tangent, {0, 1}),
       0.0,
       0.0,
       false},
      {"circles touching outside now inside",
       {circle(0, 0, 3), circle(5, 0, 2)},
       {circle(0, 0, 3), circle(1, 0, 2)},
       make(Kind::tangent, {0, 1}),
       4.0,
       0.0,
       false},
      {"point on circle",
       {circle(0, 0, 5), point(3, 4)},
       {circle(0, 0, 5), point(6, 8)},
       make(Kind::coincident, {1, 0}),
       5.0,
       0.0,
       true},
      {"symmetric points",
       {line(0, 0, 0, 1), point(-2, 1), point(2, 1)},
       {line(0, 0, 0, 1), point(-2, 1), point(2, 2)},
       make(Kind::symmetric, {1, 2, 0}),
       1.0,
       0.0,
       true},
      {"midpoint",
       {point(0, 0), point(4, 0), point(2, 0)},
       {point(0, 0), point(4, 0), point(2, 3)},
       make(Kind::midpoint, {0, 1, 2}),
       3.0,
       0.0,
       true},
      {"equal distance",
       {point(0, 0), point(3, 4), point(10, 0), point(10, 5)},
       {point(0, 0), point(3, 4), point(10, 0), point(10, 7)},
       make(Kind::equal_distance, {0, 1, 2, 3}),
       2.0,
       0.0,
       true},
      {"perpendicular",
       {line(0, 0, 1, 0), line(0, 0, 0, 1)},
       {line(0, 0, 1, 0), line(0, 0, 1, 1)},
       make(Kind::perpendicular, {0, 1}),
       0.0,
       std::sqrt(0.5),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The drawing goes last: it decides which branch counts as the right one for the moved
    // geometry.
    const Measure m = measure(c.c, c.now, c.drawn);
    EXPECT_NEAR(m.linear, c.linear, 1e-12);
    EXPECT_NEAR(m.angular, c.angular, 1e-12);
    EXPECT_EQ(m.same_branch, c.same_branch) << m.branch;
    // On the drawing itself every measurement is zero and on its branch.
    const Measure drawn = measure(c.c, c.drawn, c.drawn);
    EXPECT_NEAR(drawn.linear, 0.0, 1e-12);
    EXPECT_NEAR(drawn.angular, 0.0, 1e-12);
    EXPECT_TRUE(drawn.same_branch);
  }
}

TEST(SketchReader, ValuesArcsSegmentsAndPendingModes) {
  ReadResult out;
  read_sketch_text(
      "sketch one  # comment\n"
      "pending host, zrv_edit: a cause: with a colon\n"
      "point A 0 0 fixed\n"
      "point B 3 4\n"
      "segment S A B\n"
      "arc R 0 0 5 0 90\n"
      "distance A B\n"
      "angle S S 30\n"
      "sketch two\n"
      "pending every mode\n"
      "point P 1 1\n"
      "bogus P\n",
      "f.sketch", out);
  ASSERT_EQ(out.sketches.size(), 2u);
  ASSERT_EQ(out.errors.size(), 1u);
  // The bad statement is the twelfth line of the text, and it costs only itself: both sketches are
  // still delivered.
  EXPECT_EQ(out.errors[0], "f.sketch:12: unknown statement 'bogus'");
  const Sketch& one = out.sketches[0];
  // A, B, S, R, R.s, R.e; two points put on S, two on R, the distance, the angle.
  ASSERT_EQ(one.drawn.size(), 6u);
  EXPECT_EQ(one.names[4], "R.s");
  EXPECT_NEAR(one.drawn[5].x, 0.0, 1e-12);
  EXPECT_NEAR(one.drawn[5].y, 5.0, 1e-12);
  ASSERT_EQ(one.constraints.size(), 6u);
  // Indices 0 to 3 are the coincidences added by the segment and the arc. The distance has no
  // written value, so it is measured from A to B as hypot(3, 4) = 5.
  EXPECT_EQ(one.constraints[4].kind, Kind::distance);
  EXPECT_DOUBLE_EQ(one.constraints[4].value, 5.0);
  EXPECT_NEAR(one.constraints[5].value, M_PI / 6, 1e-15);
  // Without an edit statement the first dimension with a nonzero value is chosen, here the
  // distance at index 4.
  EXPECT_EQ(one.edit_index, 4);
  // Only the first colon ends the mode list; the later one belongs to the cause.
  EXPECT_EQ(one.pending_cause("host"), "a cause: with a colon");
  EXPECT_EQ(one.pending_cause("zrv_edit"), "a cause: with a colon");
  EXPECT_EQ(one.pending_cause("zrv_none"), "");
  EXPECT_EQ(out.sketches[1].pending_cause("zrv_all"), "every mode");
}

}  // namespace
}  // namespace sketch_test
