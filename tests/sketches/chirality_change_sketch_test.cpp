// Chirality changes asked through ZRV_change_chirality and solved by the next evaluation: a request
// answered CHANGE must move the geometry to the flipped configuration; one that cannot be honoured
// must not answer CHANGE. The test measures sides and distances itself from the application model.

#include <gtest/gtest.h>

#include <cmath>

#include "support/zrv_sketch.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::ZrvSketch;

constexpr double kTolerance = 1e-7;

// Signed distance of (x, y) from the fake line l: positive on the right of its direction.
double side_of(const FakeGeometry* l, double x, double y) {
  return ((x - l->x) * l->dy - (y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
}

}  // namespace

// A point at 5 from a fixed point and at 3 from a fixed line through it: flipping the line distance
// takes the point across the line and keeps the branch of the point distance.
TEST(ChiralityChangeSketch, PointAtDistanceFromALineCrossesTheLine) {
  ZrvSketch s;
  FakeGeometry* const a = s.keep(s.app.add_point(0, 0, "A"), true);
  FakeGeometry* const l = s.keep(s.app.add_line(0, 0, 1, 0, "L"), true);
  FakeGeometry* const p = s.keep(s.app.add_point(4.3, 2.6, "P"), false);
  s.constrain(ZRV_DISTANCE, 5.0, p, a);
  ZRV2_d_node* const to_line = s.constrain(ZRV_DISTANCE, 3.0, p, l);
  ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(side_of(l, p->x, p->y), -3.0, kTolerance);

  EXPECT_EQ(ZRV_change_chirality(s.h, to_line, nullptr, nullptr), ZRV_CHIRALITY_CHANGE);
  ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(std::hypot(p->x, p->y), 5.0, kTolerance);
  EXPECT_NEAR(side_of(l, p->x, p->y), 3.0, kTolerance);
  EXPECT_NEAR(p->x, 4.0, kTolerance);
}

// The incircle of the fixed triangle x = 0, y = 0, 3x + 4y = 12 (centre (1, 1), radius 1), held by three
// tangencies. Flipping one tangency relative to the circle puts the circle on the other side of that
// line and on the same sides of the other two: the excircle beyond that side. The circle is placed in
// closed form from its three contacts, whichever end of the constraint it is and whether the change
// is taken by a full evaluation or a re-evaluation; a zero distance changed without a circle flips
// the same way.
TEST(ChiralityChangeSketch, IncircleFlipsToTheExcircleBeyondTheFlippedSide) {
  struct Case {
    const char* name;
    int flipped;       // 0 the x axis, 1 the y axis, 2 the hypotenuse
    bool line_first;   // the flipped constraint names the line before the circle
    int kind;          // of the flipped constraint: TANGENT changed at the circle, DISTANCE 0 without one
    bool re_evaluate;  // take the change by ZRV_re_evaluate
    double cx, cy, r;
  };
  const Case cases[] = {
      {"x axis", 0, false, ZRV_TANGENT, false, 3, -3, 3},
      {"y axis, line first", 1, true, ZRV_TANGENT, false, -2, 2, 2},
      {"hypotenuse, re-evaluated", 2, false, ZRV_TANGENT, true, 6, 6, 6},
      {"x axis, distance without a circle", 0, true, ZRV_DISTANCE, true, 3, -3, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZrvSketch s;
    FakeGeometry* const lines[3] = {
        s.keep(s.app.add_line(0, 0, 1, 0, "X"), true),
        s.keep(s.app.add_line(0, 0, 0, 1, "Y"), true),
        s.keep(s.app.add_line(4, 0, -4, 3, "H"), true),
    };
    FakeGeometry* const c = s.keep(s.app.add_circle(1.3, 0.8, 0.6, "C"), false);
    ZRV2_d_node* contacts[3] = {};
    for (int i = 0; i < 3; ++i) {
      const bool flipped = i == k.flipped;
      const int kind = flipped ? k.kind : ZRV_TANGENT;
      contacts[i] = flipped && k.line_first ? s.constrain(kind, 0.0, lines[i], c) : s.constrain(kind, 0.0, c, lines[i]);
    }
    ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    ASSERT_NEAR(c->x, 1.0, kTolerance);
    ASSERT_NEAR(c->y, 1.0, kTolerance);
    ASSERT_NEAR(c->radius, 1.0, kTolerance);
    double before[3];
    for (int i = 0; i < 3; ++i) before[i] = side_of(lines[i], c->x, c->y);

    ZRV2_g_node* const at = k.kind == ZRV_TANGENT ? s.node_of(c) : nullptr;
    EXPECT_EQ(ZRV_change_chirality(s.h, contacts[k.flipped], at, nullptr), ZRV_CHIRALITY_CHANGE);
    if (k.re_evaluate) ZRV_re_evaluate(s.h, 0, nullptr, 0, ZRV_STANDARD_SOLVE);
    else ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const double after = side_of(lines[i], c->x, c->y);
      EXPECT_NEAR(std::fabs(after), c->radius, kTolerance);
      EXPECT_EQ(after * before[i] < 0.0, i == k.flipped);
      EXPECT_EQ(ZRV_status_d(s.h, contacts[i]), D_SOLVED);
    }
    EXPECT_NEAR(c->x, k.cx, kTolerance);
    EXPECT_NEAR(c->y, k.cy, kTolerance);
    EXPECT_NEAR(c->radius, k.r, kTolerance);

    // The request is used up: the next evaluation keeps the excircle.
    ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(c->x, k.cx, kTolerance);
    EXPECT_NEAR(c->y, k.cy, kTolerance);
    EXPECT_NEAR(c->radius, k.r, kTolerance);
  }
}

// A circle touching both axes and a fixed circle K. A change relative to one of the two circles puts
// the other on the other side of that circle's curve: relative to the free circle, K apart becomes K
// held inside it; relative to K, the free circle inside K comes out of it. Before the change, evaluating
// again keeps the contact made (an inside contact touches within the resolution, not beyond it).
TEST(ChiralityChangeSketch, TangencyOfTwoCirclesSwitchesBetweenOutsideAndInsideContact) {
  const double s2 = std::sqrt(2.0);
  struct Case {
    const char* name;
    double kx, ky, kr;  // K
    double sx, sy, sr;  // start of the free circle
    bool at_free;       // the change is taken relative to the free circle, else to K
    double r_before, r_after;
  };
  // Centres (r, r). Apart from K (5, 5, 1): sqrt2 (5 - r) = r + 1; holding it: sqrt2 (5 - r) = r - 1.
  // Inside K (3, 3, 4): sqrt2 (3 - r) = 4 - r; apart from it: sqrt2 (3 - r) = 4 + r.
  const Case cases[] = {
      {"relative to the free circle", 5, 5, 1, 2.2, 2.0, 2.0, true, (5 * s2 - 1) / (s2 + 1), (5 * s2 + 1) / (s2 + 1)},
      {"relative to K", 3, 3, 4, 0.5, 0.5, 0.4, false, (3 * s2 - 4) / (s2 - 1), (3 * s2 - 4) / (s2 + 1)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZrvSketch s;
    FakeGeometry* const x = s.keep(s.app.add_line(0, 0, 1, 0, "X"), true);
    FakeGeometry* const y = s.keep(s.app.add_line(0, 0, 0, 1, "Y"), true);
    FakeGeometry* const ring = s.keep(s.app.add_circle(k.kx, k.ky, k.kr, "K"), true);
    FakeGeometry* const c = s.keep(s.app.add_circle(k.sx, k.sy, k.sr, "C"), false);
    s.constrain(ZRV_TANGENT, 0.0, c, x);
    s.constrain(ZRV_TANGENT, 0.0, c, y);
    ZRV2_d_node* const touch = s.constrain(ZRV_TANGENT, 0.0, c, ring);
    const auto centres_apart = [&] { return std::hypot(c->x - ring->x, c->y - ring->y); };
    // A second evaluation keeps the contact that the first one made, touching within the resolution.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
      EXPECT_NEAR(c->radius, k.r_before, kTolerance);
    }
    // Apart from K, or inside it.
    EXPECT_NEAR(centres_apart(), k.at_free ? c->radius + ring->radius : ring->radius - c->radius, kTolerance);

    ZRV2_g_node* const at = s.node_of(k.at_free ? c : ring);
    EXPECT_EQ(ZRV_change_chirality(s.h, touch, at, nullptr), ZRV_CHIRALITY_CHANGE);
    ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(c->radius, k.r_after, kTolerance);
    EXPECT_NEAR(c->x, c->radius, kTolerance);
    EXPECT_NEAR(c->y, c->radius, kTolerance);
    // Holding K, or apart from it.
    EXPECT_NEAR(centres_apart(), k.at_free ? c->radius - ring->radius : c->radius + ring->radius, kTolerance);
    EXPECT_EQ(ZRV_status_d(s.h, touch), D_SOLVED);
  }
}

// A circle through a fixed point and touching both axes lies on the point's side of each axis: the
// other side of one axis has no such circle. The change is not made silently: the evaluation that
// takes it reports the constraints not consistent and leaves the circle, and the request is used up.
TEST(ChiralityChangeSketch, ImpossibleSideIsReportedNotConsistent) {
  ZrvSketch s;
  FakeGeometry* const p = s.keep(s.app.add_point(1, 2, "P"), true);
  FakeGeometry* const x = s.keep(s.app.add_line(0, 0, 1, 0, "X"), true);
  FakeGeometry* const y = s.keep(s.app.add_line(0, 0, 0, 1, "Y"), true);
  FakeGeometry* const c = s.keep(s.app.add_circle(1.2, 0.8, 0.4, "C"), false);
  ZRV2_d_node* const through = s.constrain(ZRV_DISTANCE, 0.0, c, p);
  ZRV2_d_node* const on_x = s.constrain(ZRV_TANGENT, 0.0, c, x);
  s.constrain(ZRV_TANGENT, 0.0, c, y);
  ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(c->radius, 1.0, kTolerance);

  EXPECT_EQ(ZRV_change_chirality(s.h, on_x, s.node_of(c), nullptr), ZRV_CHIRALITY_CHANGE);
  s.evaluate();
  EXPECT_NE(ZRV_status_d(s.h, on_x), D_SOLVED);
  EXPECT_NE(ZRV_status_d(s.h, through), D_SOLVED);
  EXPECT_NEAR(c->x, 1.0, kTolerance);
  EXPECT_NEAR(c->y, 1.0, kTolerance);

  ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(ZRV_status_d(s.h, on_x), D_SOLVED);
  EXPECT_NEAR(c->y, 1.0, kTolerance);
}
