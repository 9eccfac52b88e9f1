// Coincident points whose coincidences close many cycles: a ladder and a grid of points, each point
// coincident with its neighbours, one corner fixed, every other point moved off. The number of paths
// through such a cluster doubles with every rung; the evaluation must end (in time proportional to
// the cluster) with every point on the fixed one.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/zrv_sketch.h"

namespace {

struct Case {
  const char* name;
  int rows;
  int columns;
};

class IdentityLadderSketch : public ::testing::TestWithParam<Case> {};

TEST_P(IdentityLadderSketch, EveryPointEndsOnTheFixedCorner) {
  const Case c = GetParam();
  zrv_test::ZrvSketch s;
  std::vector<std::vector<zrv_test::FakeGeometry*>> grid(static_cast<std::size_t>(c.rows));
  for (int r = 0; r < c.rows; ++r)
    for (int k = 0; k < c.columns; ++k)
      grid[r].push_back(s.keep(s.app.add_point(2.0 + 0.37 * k + 0.05 * r, -1.0 + 0.21 * r - 0.03 * k), r == 0 && k == 0));
  for (int r = 0; r < c.rows; ++r)
    for (int k = 0; k < c.columns; ++k) {
      if (k + 1 < c.columns) s.constrain(ZRV_COINCIDENT, 0.0, grid[r][k], grid[r][k + 1]);
      if (r + 1 < c.rows) s.constrain(ZRV_COINCIDENT, 0.0, grid[r][k], grid[r + 1][k]);
    }
  const zrv_test::FakeGeometry* const corner = grid[0][0];
  const double x = corner->x;
  const double y = corner->y;
  EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(corner->x, x);
  EXPECT_EQ(corner->y, y);
  double worst = 0.0;
  for (const auto& row : grid)
    for (const zrv_test::FakeGeometry* p : row) worst = std::fmax(worst, std::hypot(p->x - x, p->y - y));
  EXPECT_LT(worst, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Clusters, IdentityLadderSketch,
                         ::testing::Values(Case{"ladder", 2, 60}, Case{"grid", 12, 12}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
