// Equal directions through the ZRV_ interface: two rigid cubic splines asked for one direction at the
// first's end and the second's start, with no point on both at those parameters, are no tangency; the
// loop leaves the EQUAL_DIRECTION alone.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "nodes/d_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

struct Point {
  double x, y;
};

// A cubic Bezier's control polygon (clamped knots 0 0 0 0 1 1 1 1).
struct Bezier {
  std::array<Point, 4> p;
};

const Bezier kFirst{{{{0.0, 0.0}, {1.0, 1.2}, {2.0, 1.0}, {3.0, 0.0}}}};
// Drawn turned by 0.4 about (3, 0) and moved by (0.2, 0.3): away from the join.
Bezier drawn_second() {
  const Bezier straight{{{{3.0, 0.0}, {4.0, -1.0}, {5.0, -0.5}, {6.0, 0.5}}}};
  Bezier b = straight;
  const double c = std::cos(0.4), s = std::sin(0.4);
  for (Point& q : b.p) {
    const double x = q.x - 3.0, y = q.y;
    q = {3.0 + c * x - s * y + 0.2, s * x + c * y + 0.3};
  }
  return b;
}

class EqualDirectionTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_parameters();
    make_system();
  }
  ZRV2_g_node* add_spline(const Bezier& b, FakeGeometry*& g) {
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
  // A two-ended constraint with both help parameters held at the given values.
  ZRV2_d_node* held(int type, FakeGeometry* ga, ZRV2_g_node* a, double ta, FakeGeometry* gb, ZRV2_g_node* b,
                    double tb) {
    FakeDimension* const d = app.add_dimension(type, 0.0, ga, gb);
    d->has_parameters = true;
    d->parameters[0] = ta;
    d->parameters[1] = tb;
    ZRV2_d_node* const node = ZRV_add_d(h, d, a, b);
    if (node == nullptr) return nullptr;
    observer.watch(node);
    for (int end : {ZRV_CONSTRAINT_END_ONE, ZRV_CONSTRAINT_END_TWO}) {
      int token = 0;
      if (ZRV2_p_node* const p = ZRV_parameter_node_at_end(h, &token, node, end)) ZRV_fix_p(h, p);
    }
    return node;
  }
};

// Near miss: no point lies on both curves at the help parameters; nothing is converted.
TEST_F(EqualDirectionTest, WithoutACommonPointNothingIsConverted) {
  FakeGeometry* ga = nullptr;
  FakeGeometry* gb = nullptr;
  ZRV2_g_node* const a = add_spline(kFirst, ga);
  ZRV2_g_node* const b = add_spline(drawn_second(), gb);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ZRV_fix(h, a);
  ZRV2_d_node* const direction = held(ZRV_EQUAL_DIRECTION, ga, a, 1.0, gb, b, 0.0);
  ASSERT_NE(direction, nullptr);
  evaluate();
  EXPECT_EQ(observer.changes[zrv2_loop_position(57)], 0);
}

}  // namespace
