// Coincident splines through the ZRV_ interface: two rigid cubic splines of one definition made
// coincident are placed one on the other from moved starts, with the COINCIDENT released in favour of
// a control-point identity and a PARALLEL. Two splines of different definitions cannot coincide: the
// pair is reported not resolvable and nothing is released.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "nodes/d_node.h"
#include "prune/coincident_curve_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

struct Point {
  double x, y;
};
using Polygon = std::vector<Point>;

// The control polygon moved by every transform the application received for g, in order.
Polygon moved(const Polygon& polygon, const std::vector<zrv_test::TransformReport>& reports, const FakeGeometry* g) {
  Polygon out = polygon;
  for (const auto& r : reports) {
    if (r.geometry != g) continue;
    const auto& m = r.matrix;
    for (Point& q : out) q = {m[0] * q.x + m[1] * q.y + m[2], m[3] * q.x + m[4] * q.y + m[5]};
  }
  return out;
}

class CoincidentSplineTest : public zrv_test::PruneSketch {
 protected:
  // A cubic (or quadratic) clamped spline over the polygon, rigid unless told otherwise.
  ZRV2_g_node* add_spline(const Polygon& polygon, FakeGeometry*& g, int rigidity = ZRV_BS_RIGIDITY_RIGID) {
    std::vector<double> xy;
    for (const Point& p : polygon) {
      xy.push_back(p.x);
      xy.push_back(p.y);
    }
    const int n = static_cast<int>(polygon.size());
    const int degree = n - 1;
    std::vector<double> knots(static_cast<std::size_t>(2 * n), 0.0);
    for (int k = n; k < 2 * n; ++k) knots[static_cast<std::size_t>(k)] = 1.0;
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = rigidity;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = degree;
    r.cp_n = n;
    r.cp_vectors = xy.data();
    r.knots = knots.data();
    g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, g, &r, &status);
    if (node != nullptr) nodes.push_back(node);
    return node;
  }
};

const Polygon kFirst{{0.0, 0.0}, {1.0, 1.2}, {2.0, 1.0}, {3.0, 0.0}};

// The same polygon turned by `turn` and moved by (0.4, -0.2).
Polygon moved_copy(const Polygon& p, double turn) {
  Polygon out;
  const double c = std::cos(turn), s = std::sin(turn);
  for (const Point& q : p) out.push_back({c * q.x - s * q.y + 0.4, s * q.x + c * q.y - 0.2});
  return out;
}

void expect_same_polygon(const Polygon& p, const Polygon& q, double tolerance) {
  ASSERT_EQ(p.size(), q.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_NEAR(p[i].x, q[i].x, tolerance) << "control point " << i;
    EXPECT_NEAR(p[i].y, q[i].y, tolerance) << "control point " << i;
  }
}

// Two rigid splines of one definition drawn apart (turned and shifted) and made coincident end on one
// curve. The COINCIDENT is implied by what replaces it, one control-point identity and a PARALLEL
// between the splines, and is released; the second spline's rigid set is then carried onto the
// shared point and turned by the PARALLEL in every compute pass. With one spline fixed the other
// comes onto it; with neither fixed the two still end on one curve.
TEST_F(CoincidentSplineTest, RigidSplinesMadeCoincidentSolve) {
  enum Fixed { kNeitherFixed, kFirstFixed, kSecondFixed };
  struct Case {
    Fixed fixed;
    double turn;
  };
  for (const Case c : {Case{kFirstFixed, 0.3}, Case{kNeitherFixed, 0.3}, Case{kSecondFixed, 0.3},
                       Case{kFirstFixed, -0.9}, Case{kFirstFixed, 2.5}, Case{kNeitherFixed, -2.8}}) {
    SCOPED_TRACE(std::string(c.fixed == kFirstFixed    ? "first fixed"
                             : c.fixed == kSecondFixed ? "second fixed"
                                                       : "neither fixed") +
                 ", drawn turned by " + std::to_string(c.turn));
    FakeGeometry* ga = nullptr;
    FakeGeometry* gb = nullptr;
    ZRV2_g_node* const a = add_spline(kFirst, ga);
    const Polygon drawn = moved_copy(kFirst, c.turn);
    ZRV2_g_node* const b = add_spline(drawn, gb);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    if (c.fixed == kFirstFixed) ZRV_fix(h, a);
    if (c.fixed == kSecondFixed) ZRV_fix(h, b);
    ZRV2_d_node* const same = constrain(ZRV_COINCIDENT, 0.0, ga, a, gb, b);
    ASSERT_NE(same, nullptr);
    app.transforms.clear();
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_GE(observer.changes[zrv2_loop_position(53)], 1);
    EXPECT_EQ(observer.status(same), PRUNED);
    EXPECT_EQ(ZRV_status_d(h, same), D_SOLVED);
    const Polygon fa = moved(kFirst, app.transforms, ga);
    const Polygon fb = moved(drawn, app.transforms, gb);
    if (c.fixed == kFirstFixed) expect_same_polygon(fa, kFirst, 1e-9);
    if (c.fixed == kSecondFixed) expect_same_polygon(fb, drawn, 1e-9);
    expect_same_polygon(fb, fa, 1e-7);
    clear();
  }
}

// Near miss: a cubic and a quadratic spline are of different definitions; the pair is not
// resolvable, nothing is joined and the COINCIDENT is not released.
TEST_F(CoincidentSplineTest, SplinesOfDifferentDefinitionsCannotCoincide) {
  FakeGeometry* ga = nullptr;
  FakeGeometry* gb = nullptr;
  ZRV2_g_node* const a = add_spline(kFirst, ga);
  ZRV2_g_node* const b = add_spline(Polygon{{0.0, 0.0}, {1.5, 1.0}, {3.0, 0.0}}, gb);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ZRV_fix(h, a);
  ZRV2_d_node* const same = constrain(ZRV_COINCIDENT, 0.0, ga, a, gb, b);
  evaluate();
  EXPECT_EQ(observer.changes[zrv2_loop_position(53)], 0);
  EXPECT_FALSE(observer.released(same));
  EXPECT_NE(ZRV_status_d(h, same), D_SOLVED);
}

}  // namespace
