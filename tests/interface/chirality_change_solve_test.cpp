// Chirality changes solved end to end through the ZRV_ functions: a request answered CHANGE moves the
// geometry to the other solution of the dimension at the next evaluation; the test measures the
// result itself from the application model.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-9;

double distance_between(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

// Signed distance of a point from a line of the fake model (its direction is kept unit).
double side_of(const FakeGeometry* l, const FakeGeometry* p) { return (p->x - l->x) * l->dy - (p->y - l->y) * l->dx; }

// One dimension system with its own fake application.
class Model {
 public:
  Model() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~Model() { ZRV_delete_dimension_system(h); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    if (fixed) ZRV_fix(h, node);
    return node;
  }
  ZRV2_d_node* distance(FakeGeometry* a, ZRV2_g_node* an, FakeGeometry* b, ZRV2_g_node* bn, double value) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, value, a, b), an, bn);
    EXPECT_NE(d, nullptr);
    return d;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// A point at 5 from a fixed point and at 3 from a fixed line through it: asking the line distance for
// its other chirality moves the point across the line at the next evaluation, whether that is a full
// evaluation or a re-evaluation of the cached one, and the change is made once.
TEST(ChiralityChangeSolveTest, PointAtDistancesFromPointAndLineFlipsToTheOtherSideOfTheLine) {
  struct Case {
    const char* name;
    int (*evaluate)(ZRV_dimension_system*);
  };
  const Case cases[] = {
      {"evaluate", [](ZRV_dimension_system* s) { return ZRV_evaluate(s, 0, nullptr, ZRV_STANDARD_SOLVE); }},
      {"re_evaluate", [](ZRV_dimension_system* s) { return ZRV_re_evaluate(s, 0, nullptr, 0, ZRV_STANDARD_SOLVE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    FakeGeometry* const a = m.app.add_point(0, 0, "A");
    FakeGeometry* const l = m.app.add_line(0, 0, 1, 0, "L");
    FakeGeometry* const p = m.app.add_point(4.3, 2.6, "P");
    ZRV2_g_node* const an = m.add(a, true);
    ZRV2_g_node* const ln = m.add(l, true);
    ZRV2_g_node* const pn = m.add(p, false);
    ZRV2_d_node* const to_point = m.distance(p, pn, a, an, 5.0);
    ZRV2_d_node* const to_line = m.distance(p, pn, l, ln, 3.0);
    ASSERT_EQ(ZRV_evaluate(m.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(distance_between(p, a), 5.0, kTolerance);
    EXPECT_NEAR(side_of(l, p), -3.0, kTolerance);  // above the line: left of its direction

    EXPECT_EQ(ZRV_change_chirality(m.h, to_line, nullptr, nullptr), ZRV_CHIRALITY_CHANGE);
    c.evaluate(m.h);
    EXPECT_NEAR(distance_between(p, a), 5.0, kTolerance);
    EXPECT_NEAR(side_of(l, p), 3.0, kTolerance);
    EXPECT_NEAR(p->x, 4.0, kTolerance);  // the branch of the point distance is kept
    EXPECT_EQ(ZRV_status_d(m.h, to_point), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(m.h, to_line), D_SOLVED);

    // The request was used up: the next evaluations keep the point where it went.
    c.evaluate(m.h);
    EXPECT_NEAR(side_of(l, p), 3.0, kTolerance);
    ASSERT_EQ(ZRV_evaluate(m.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(side_of(l, p), 3.0, kTolerance);
    EXPECT_NEAR(distance_between(p, a), 5.0, kTolerance);
  }
}

// A point on a fixed line at 2 from a fixed circle of radius 5: asking the distance for its other
// chirality at the circle moves the point from outside the circle to inside it.
TEST(ChiralityChangeSolveTest, PointAtDistanceFromCircleCrossesToTheOtherSideOfTheCircle) {
  Model m;
  FakeGeometry* const c = m.app.add_circle(0, 0, 5, "C");
  FakeGeometry* const l = m.app.add_line(0, 0, 1, 0, "L");
  FakeGeometry* const p = m.app.add_point(7.4, 0.3, "P");
  ZRV2_g_node* const cn = m.add(c, true);
  ZRV2_g_node* const ln = m.add(l, true);
  ZRV2_g_node* const pn = m.add(p, false);
  ZRV2_d_node* const on_line = ZRV_add_d(m.h, m.app.add_dimension(ZRV_COINCIDENT, 0.0, p, l), pn, ln);
  ZRV2_d_node* const to_circle = m.distance(p, pn, c, cn, 2.0);
  ASSERT_EQ(ZRV_evaluate(m.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(p->y, 0.0, kTolerance);
  EXPECT_NEAR(distance_between(p, c), 7.0, kTolerance);

  EXPECT_EQ(ZRV_change_chirality(m.h, to_circle, cn, nullptr), ZRV_CHIRALITY_CHANGE);
  ASSERT_EQ(ZRV_evaluate(m.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(p->y, 0.0, kTolerance);
  EXPECT_NEAR(distance_between(p, c), 3.0, kTolerance);  // inside: either crossing of the line will do
  EXPECT_EQ(ZRV_status_d(m.h, on_line), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(m.h, to_circle), D_SOLVED);
}

// A point whose distance from a fixed line equals the distance between two fixed points 3 apart, and
// at 5 from the first of them: asking the equal distance for its other chirality between the point and
// the line moves the point across the line; a pair that is none of its distances is refused.
TEST(ChiralityChangeSolveTest, EqualDistanceMemberFlipsToTheOtherSideOfTheLine) {
  Model m;
  FakeGeometry* const a = m.app.add_point(0, 0, "A");
  FakeGeometry* const b = m.app.add_point(0, -3, "B");
  FakeGeometry* const l = m.app.add_line(0, 0, 1, 0, "L");
  FakeGeometry* const p = m.app.add_point(4.3, 2.6, "P");
  ZRV2_g_node* const an = m.add(a, true);
  ZRV2_g_node* const bn = m.add(b, true);
  ZRV2_g_node* const ln = m.add(l, true);
  ZRV2_g_node* const pn = m.add(p, false);
  ZRV2_d_node* const equal = ZRV_add_d4(m.h, m.app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, p, l), pn, ln, an, bn);
  ASSERT_NE(equal, nullptr);
  m.distance(p, pn, a, an, 5.0);
  ASSERT_EQ(ZRV_evaluate(m.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(distance_between(p, a), 5.0, kTolerance);
  EXPECT_NEAR(side_of(l, p), -3.0, kTolerance);

  EXPECT_EQ(ZRV_change_chirality(m.h, equal, pn, an), ZRV_CHIRALITY_NO_CHANGE);
  EXPECT_EQ(ZRV_change_chirality(m.h, equal, ln, pn), ZRV_CHIRALITY_CHANGE);
  ASSERT_EQ(ZRV_evaluate(m.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(distance_between(p, a), 5.0, kTolerance);
  EXPECT_NEAR(side_of(l, p), 3.0, kTolerance);
  ASSERT_EQ(ZRV_evaluate(m.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(side_of(l, p), 3.0, kTolerance);
}
