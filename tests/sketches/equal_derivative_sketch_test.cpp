// Equal-derivative constraints between splines solved through the interface: two rigid cubic splines
// must join with one tangent direction (a G1 join) at fixed help parameters. The second spline is
// drawn turned away from the join; the solve must turn it back. The test follows the transforms the
// application received and measures the tangents of the moved control polygon itself.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Point {
  double x, y;
};

// A cubic Bezier (clamped knots 0 0 0 0 1 1 1 1): its end tangents are 3 (P1 - P0) and 3 (P3 - P2).
struct Bezier {
  std::array<Point, 4> p;
  Point start_tangent() const { return {3.0 * (p[1].x - p[0].x), 3.0 * (p[1].y - p[0].y)}; }
  // The first derivative at t by the Bernstein form.
  Point tangent(double t) const {
    const double a = 3.0 * (1 - t) * (1 - t), b = 6.0 * (1 - t) * t, c = 3.0 * t * t;
    return {a * (p[1].x - p[0].x) + b * (p[2].x - p[1].x) + c * (p[3].x - p[2].x),
            a * (p[1].y - p[0].y) + b * (p[2].y - p[1].y) + c * (p[3].y - p[2].y)};
  }
  Point end_tangent() const { return {3.0 * (p[3].x - p[2].x), 3.0 * (p[3].y - p[2].y)}; }
  // The control polygon moved by every transform the application received for `g`, in order.
  Bezier moved(const std::vector<zrv_test::TransformReport>& reports, const zrv_test::FakeGeometry* g) const {
    Bezier out = *this;
    for (const auto& r : reports) {
      if (r.geometry != g) continue;
      const auto& m = r.matrix;
      for (Point& q : out.p) q = {m[0] * q.x + m[1] * q.y + m[2], m[3] * q.x + m[4] * q.y + m[5]};
    }
    return out;
  }
};

double angle_of(Point v) { return std::atan2(v.y, v.x); }
double angle_between(Point a, Point b) {
  double d = angle_of(a) - angle_of(b);
  while (d > kPi) d -= 2.0 * kPi;
  while (d < -kPi) d += 2.0 * kPi;
  return d;
}

Point turned(Point q, Point about, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double x = q.x - about.x, y = q.y - about.y;
  return {about.x + c * x - s * y, about.y + s * x + c * y};
}

class EqualDerivativeSketch : public ::testing::Test {
 protected:
  EqualDerivativeSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~EqualDerivativeSketch() override { ZRV_delete_dimension_system(h); }

  // A rigid cubic spline over the Bezier's control points.
  ZRV2_g_node* add_spline(const Bezier& b, zrv_test::FakeGeometry*& g) {
    double xy[8];
    for (int k = 0; k < 4; ++k) {
      xy[2 * k] = b.p[static_cast<std::size_t>(k)].x;
      xy[2 * k + 1] = b.p[static_cast<std::size_t>(k)].y;
    }
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy;
    r.knots = knots;
    g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, g, &r, &status);
    if (node != nullptr) nodes.push_back(node);
    return node;
  }
  // An equal-derivative constraint of `type` from the end of `a` (parameter 1) to the start of `b`
  // (parameter 0), both help parameters held where they are.
  zrv_test::FakeDimension* join(int type, ZRV2_g_node* a, zrv_test::FakeGeometry* ga, ZRV2_g_node* b,
                                zrv_test::FakeGeometry* gb) {
    zrv_test::FakeDimension* const d = app.add_dimension(type, 0.0, ga, gb, "join");
    d->has_parameters = true;
    d->parameters[0] = 1.0;
    d->parameters[1] = 0.0;
    ZRV2_d_node* const node = ZRV_add_d(h, d, a, b);
    last_join = node;
    if (node == nullptr) return nullptr;
    int token[2];
    ZRV2_p_node* const first = ZRV_parameter_node_at_end(h, &token[0], node, ZRV_CONSTRAINT_END_ONE);
    ZRV2_p_node* const second = ZRV_parameter_node_at_end(h, &token[1], node, ZRV_CONSTRAINT_END_TWO);
    if (first != nullptr) ZRV_fix_p(h, first);
    if (second != nullptr) ZRV_fix_p(h, second);
    return d;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  ZRV2_d_node* last_join = nullptr;  // the constraint the latest join made
};

const Bezier kFirst{{{{0.0, 0.0}, {1.0, 1.2}, {2.0, 1.0}, {3.0, 0.0}}}};

// The second spline starts where the first ends but is drawn turned by `angle` about that point.
Bezier second_turned_by(double angle) {
  const Point join = kFirst.p[3];
  // Its own start tangent continues the first's end tangent before the turn.
  const Bezier straight{{{join, {4.0, -1.0}, {5.0, -0.5}, {6.0, 0.5}}}};
  Bezier b = straight;
  for (Point& q : b.p) q = turned(q, join, angle);
  return b;
}

// The rigid spline is solved through its set: the set's rotation step must turn it as far, and the
// same way, as the derivatives chained into the set's column say.
TEST_F(EqualDerivativeSketch, EqualDirectionTurnsTheSecondSplineIntoAG1Join) {
  ASSERT_NEAR(angle_between(kFirst.end_tangent(), second_turned_by(0.0).start_tangent()), 0.0, 1e-12);
  zrv_test::FakeGeometry* ga = nullptr;
  zrv_test::FakeGeometry* gb = nullptr;
  ZRV2_g_node* const a = add_spline(kFirst, ga);
  const Bezier drawn = second_turned_by(0.6);
  ZRV2_g_node* const b = add_spline(drawn, gb);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ZRV_fix(h, a);
  zrv_test::FakeDimension* const d = join(ZRV_EQUAL_DIRECTION, a, ga, b, gb);
  ASSERT_NE(d, nullptr);
  const int result = evaluate();
  EXPECT_NE(result, ZRV_NOT_EVAL);
  const Bezier fa = kFirst.moved(app.transforms, ga);
  const Bezier fb = drawn.moved(app.transforms, gb);
  // The fixed spline stays, the second one turned, and at the help parameters the application was
  // given back the two tangents agree.
  EXPECT_NEAR(fa.p[0].x, kFirst.p[0].x, 1e-9);
  EXPECT_GT(std::fabs(angle_between(fb.start_tangent(), drawn.start_tangent())), 0.1);
  const double ta = d->parameters[0], tb = d->parameters[1];
  EXPECT_NEAR(angle_between(fb.tangent(tb), fa.tangent(ta)), 0.0, 1e-6)
      << "parameters " << ta << " " << tb << ": tangent of the second spline " << angle_of(fb.tangent(tb))
      << ", of the first " << angle_of(fa.tangent(ta));
}

}  // namespace

namespace {

// The satisfaction enquiry of an equal direction between two curves asks whether the tangents agree
// where the held help parameters put them, not how far apart the two help points are: the splines
// drawn with a kink at the join are not satisfied; after the solve has turned the second one (its
// start no longer on the first one's end) they are, and so is the straight join as drawn.
TEST_F(EqualDerivativeSketch, EqualDirectionIsSatisfiedOnlyWithoutAKinkAtTheHeldJoin) {
  zrv_test::FakeGeometry* ga = nullptr;
  zrv_test::FakeGeometry* gb = nullptr;
  ZRV2_g_node* const a = add_spline(kFirst, ga);
  ZRV2_g_node* const b = add_spline(second_turned_by(0.6), gb);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ZRV_fix(h, a);
  ASSERT_NE(join(ZRV_EQUAL_DIRECTION, a, ga, b, gb), nullptr);
  ZRV2_d_node* const node = last_join;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(ZRV_satisfied_d(h, node, 1e-8, 100.0), ZRV_SS_NOT_SATISFIED);
  EXPECT_NE(evaluate(), ZRV_NOT_EVAL);
  EXPECT_EQ(ZRV_satisfied_d(h, node, 1e-8, 100.0), ZRV_SS_SATISFIED);

  zrv_test::FakeGeometry* gc = nullptr;
  zrv_test::FakeGeometry* gd = nullptr;
  ZRV2_g_node* const c = add_spline(kFirst, gc);
  ZRV2_g_node* const d = add_spline(second_turned_by(0.0), gd);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(join(ZRV_EQUAL_DIRECTION, c, gc, d, gd), nullptr);
  ZRV2_d_node* const straight = last_join;
  ASSERT_NE(straight, nullptr);
  EXPECT_EQ(ZRV_satisfied_d(h, straight, 1e-8, 100.0), ZRV_SS_SATISFIED);
}

}  // namespace
