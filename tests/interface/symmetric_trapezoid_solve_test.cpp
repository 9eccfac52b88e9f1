// A symmetric trapezoid solved end to end through the ZRV_ functions. Its corners lie on four segment
// lines; the bottom pair sits on a fixed axis and both pairs mirror over a fixed vertical axis; the
// two parallel sides carry their lengths and their distance. The mirror pairs make the parallelism of
// the sides a consequence of the rest, so every node keeps more equations than freedoms and the
// constructive loop hands the core over to the numerical fallback, whose group is solved in each
// compute pass. Every check below is measured here, on the geometry the application holds after the
// solve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-9;

double point_distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

// Distance of a point from a line (unit direction).
double off_line(const FakeGeometry* line, const FakeGeometry* p) {
  return std::fabs((p->x - line->x) * line->dy - (p->y - line->y) * line->dx);
}

// The drawing: bottom corners (-bottom/2, 0) and (bottom/2, 0), top corners at height `height`,
// every free geometry moved a little from it.
struct Drawing {
  double bottom, top, height;
  double shake;  // how far the start is moved, in model units
};

class SymmetricTrapezoid {
 public:
  explicit SymmetricTrapezoid(const Drawing& d) {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    const double b = 0.5 * d.bottom;
    const double t = 0.5 * d.top;
    const double s = d.shake;
    x_axis = fixed(app.add_line(0, 0, 1, 0));
    y_axis = fixed(app.add_line(0, 0, 0, 1));
    p1 = add_free(app.add_point(-b - s, 0.8 * s));
    p2 = add_free(app.add_point(b + 0.3 * s, -0.6 * s));
    p3 = add_free(app.add_point(t - 0.7 * s, d.height - 0.5 * s));
    p4 = add_free(app.add_point(-t + 0.9 * s, d.height + 0.2 * s));
    s1 = add_free(app.add_line(-b + s, -0.4 * s, 1.0, 0.02));
    s2 = add_free(app.add_line(b + 0.5 * s, 0.3 * s, t - b - 0.02 * d.height, d.height));
    s3 = add_free(app.add_line(t, d.height + 0.6 * s, -1.0, 0.03));
    s4 = add_free(app.add_line(-t - 0.4 * s, d.height - 0.3 * s, t - b + 0.03 * d.height, -d.height));
    // The segments: each corner on the two lines it ends.
    const FakeGeometry* const corners[4][2] = {{p1, s1}, {p2, s1}, {p2, s2}, {p3, s2}};
    for (const auto& c : corners) relation(ZRV_COINCIDENT, c[0], c[1]);
    const FakeGeometry* const more[4][2] = {{p3, s3}, {p4, s3}, {p4, s4}, {p1, s4}};
    for (const auto& c : more) relation(ZRV_COINCIDENT, c[0], c[1]);
    relation(ZRV_COINCIDENT, p1, x_axis);
    mirror(p1, p2);
    mirror(p4, p3);
    bottom_length = dimension(ZRV_DISTANCE, d.bottom, p1, p2);
    top_length = dimension(ZRV_DISTANCE, d.top, p3, p4);
    height = dimension(ZRV_DISTANCE, d.height, s1, s3);
  }
  ~SymmetricTrapezoid() { ZRV_delete_dimension_system(h); }
  SymmetricTrapezoid(const SymmetricTrapezoid&) = delete;
  SymmetricTrapezoid& operator=(const SymmetricTrapezoid&) = delete;

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  // The constraints that do not report D_SOLVED.
  int unsolved() const {
    return static_cast<int>(std::count_if(d_nodes.begin(), d_nodes.end(),
                                          [this](ZRV2_d_node* d) { return ZRV_status_d(h, d) != D_SOLVED; }));
  }

  // Every constraint measured on the application's geometry, with the bottom side on the fixed axis
  // and the top side at the drawn height above it.
  void expect_solved(double bottom, double top, double height_value) const {
    for (const FakeGeometry* p : {p1, p2}) EXPECT_NEAR(off_line(s1, p), 0.0, kTolerance);
    for (const FakeGeometry* p : {p2, p3}) EXPECT_NEAR(off_line(s2, p), 0.0, kTolerance);
    for (const FakeGeometry* p : {p3, p4}) EXPECT_NEAR(off_line(s3, p), 0.0, kTolerance);
    for (const FakeGeometry* p : {p4, p1}) EXPECT_NEAR(off_line(s4, p), 0.0, kTolerance);
    EXPECT_NEAR(p1->y, 0.0, kTolerance) << "P1 on the fixed axis";
    // Mirror images over the vertical axis through the origin.
    EXPECT_NEAR(p1->x, -p2->x, kTolerance);
    EXPECT_NEAR(p1->y, p2->y, kTolerance);
    EXPECT_NEAR(p4->x, -p3->x, kTolerance);
    EXPECT_NEAR(p4->y, p3->y, kTolerance);
    EXPECT_NEAR(point_distance(p1, p2), bottom, kTolerance);
    EXPECT_NEAR(point_distance(p3, p4), top, kTolerance);
    // The sides are parallel and the given distance apart; the top stays above the bottom.
    EXPECT_NEAR(s1->dx * s3->dy - s1->dy * s3->dx, 0.0, kTolerance);
    EXPECT_NEAR(off_line(s1, p3), height_value, kTolerance);
    EXPECT_GT(p3->y, 0.0);
    // The fixed axes stayed.
    EXPECT_EQ(x_axis->y, 0.0);
    EXPECT_EQ(x_axis->dy, 0.0);
    EXPECT_EQ(y_axis->x, 0.0);
    EXPECT_EQ(y_axis->dx, 0.0);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<FakeGeometry*> geometry;
  std::vector<ZRV2_d_node*> d_nodes;
  FakeGeometry *x_axis, *y_axis, *p1, *p2, *p3, *p4, *s1, *s2, *s3, *s4;
  ZRV2_d_node *bottom_length, *top_length, *height;
  zrv_test::FakeDimension* height_dimension = nullptr;

 private:
  ZRV2_g_node* node_of(const FakeGeometry* g) const {
    for (std::size_t i = 0; i < geometry.size(); ++i)
      if (geometry[i] == g) return nodes[i];
    return nullptr;
  }
  FakeGeometry* add_free(FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    nodes.push_back(node);
    geometry.push_back(g);
    return g;
  }
  FakeGeometry* fixed(FakeGeometry* g) {
    add_free(g);
    ZRV_fix(h, nodes.back());
    return g;
  }
  ZRV2_d_node* add(ZRV2_d_node* d) {
    EXPECT_NE(d, nullptr);
    d_nodes.push_back(d);
    return d;
  }
  void relation(int type, const FakeGeometry* a, const FakeGeometry* b) {
    auto* const fa = const_cast<FakeGeometry*>(a);
    auto* const fb = const_cast<FakeGeometry*>(b);
    add(ZRV_add_d(h, app.add_dimension(type, 0.0, fa, fb), node_of(a), node_of(b)));
  }
  void mirror(FakeGeometry* a, FakeGeometry* b) {
    add(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), node_of(a), node_of(b), node_of(y_axis)));
  }
  ZRV2_d_node* dimension(int type, double value, FakeGeometry* a, FakeGeometry* b) {
    zrv_test::FakeDimension* const d = app.add_dimension(type, value, a, b);
    if (a == s1 && b == s3) height_dimension = d;
    return add(ZRV_add_d(h, d, node_of(a), node_of(b)));
  }
};

const Drawing kDrawings[] = {
    {60.0, 36.0, 25.0, 1.5},  // narrower on top
    {40.0, 70.0, 30.0, 2.0},  // wider on top
    {50.0, 20.0, 10.0, 0.8},  // flat
};

}  // namespace

// The moved trapezoid is solved with every constraint reported solved and holding as measured here.
// Before the group was solved again in the second compute pass, the second pass left its corners
// where they started and every constraint came back not consistent.
TEST(SymmetricTrapezoidSolve, SolvesFromMovedStart) {
  for (const Drawing& d : kDrawings) {
    SCOPED_TRACE(testing::Message() << "bottom " << d.bottom << ", top " << d.top << ", height " << d.height);
    SymmetricTrapezoid sketch(d);
    EXPECT_EQ(sketch.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(sketch.unsolved(), 0);
    sketch.expect_solved(d.bottom, d.top, d.height);
  }
}

// An edited height is met by the re-evaluation, which reuses the numerical group of the first
// evaluation.
TEST(SymmetricTrapezoidSolve, ReEvaluationAfterEditingTheHeight) {
  const Drawing& d = kDrawings[0];
  SymmetricTrapezoid sketch(d);
  ASSERT_EQ(sketch.evaluate(), ZRV_FULL_EVAL);
  ASSERT_NE(sketch.height_dimension, nullptr);
  const double edited = 1.2 * d.height;
  sketch.height_dimension->value = edited;
  ZRV_changed_d(sketch.h, sketch.height, CHANGED_UNTIL_RE_EVALUATE);
  const int again = ZRV_re_evaluate(sketch.h, 0, nullptr, 1, ZRV_STANDARD_SOLVE);
  EXPECT_TRUE(again == ZRV_FULL_EVAL || again == ZRV_PARTIALLY_INCREMENTAL_EVAL || again == ZRV_FULLY_INCREMENTAL_EVAL)
      << again;
  EXPECT_EQ(sketch.unsolved(), 0);
  sketch.expect_solved(d.bottom, d.top, edited);
}
