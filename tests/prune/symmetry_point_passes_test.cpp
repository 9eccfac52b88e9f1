// Symmetry passes over mirrored points, through the ZRV_ interface from moved starts: a point on the
// line of a mirrored pair at equal distances from both is their midpoint and is put on the axis;
// the sketch solves with the midpoint there. Near miss: the point off the pair's line gets nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/over_definition_pass.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class SymmetryPointPassesTest : public zrv_test::PruneSketch {
 protected:
  int symmetry_rule_changes() const {
    const auto it = observer.changes.find(zrv2_loop_position(35));
    return it != observer.changes.end() ? it->second : 0;
  }
  // A fixed vertical axis, a fixed point A at (2, 1) and its free image B; F at equal distances
  // from A and B.
  void build() {
    axis = app.add_line(0, 0, 0, 1);
    a = app.add_point(2, 1);
    b = app.add_point(-1.5, 1.4);
    f = app.add_point(0.3, 1.2);
    nx = add(axis, true);
    na = add(a, true);
    nb = add(b);
    nf = add(f);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nx), nullptr);
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a, f), na, nf, nb, nf), nullptr);
  }

  FakeGeometry *axis = nullptr, *a = nullptr, *b = nullptr, *f = nullptr;
  ZRV2_g_node *nx = nullptr, *na = nullptr, *nb = nullptr, *nf = nullptr;
};

}  // namespace

TEST_F(SymmetryPointPassesTest, MidpointAtEqualDistancesOnThePairsLineIsPutOnTheAxis) {
  build();
  FakeGeometry* const l = app.add_line(1.1, 1.3, 0.995037, 0.0995037);
  ZRV2_g_node* const nl = add(l);
  constrain(ZRV_COINCIDENT, 0.0, a, na, l, nl);
  constrain(ZRV_COINCIDENT, 0.0, b, nb, l, nl);
  constrain(ZRV_COINCIDENT, 0.0, f, nf, l, nl);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(symmetry_rule_changes(), 1);
  EXPECT_NEAR(b->x, -2.0, kTol);
  EXPECT_NEAR(b->y, 1.0, kTol);
  EXPECT_NEAR(f->x, 0.0, kTol);
  EXPECT_NEAR(f->y, 1.0, kTol);
  EXPECT_NEAR(distance(a, f), distance(b, f), kTol);
}

TEST_F(SymmetryPointPassesTest, PointOffThePairsLineGetsNothing) {
  build();
  FakeGeometry* const k = app.add_point(0, 4);
  ZRV2_g_node* const nk = add(k, true);
  constrain(ZRV_DISTANCE, 2.0, k, nk, f, nf);
  evaluate();
  EXPECT_EQ(symmetry_rule_changes(), 0);
  EXPECT_NEAR(distance(a, f), distance(b, f), kTol);
}
