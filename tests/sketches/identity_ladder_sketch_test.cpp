// Geometry identified with its neighbours so that the identities close cycles: a triangle, a ladder
// and a grid of points, lines or circles, each one COINCIDENT with the next, or a complete class of
// points, each COINCIDENT with every other; one corner fixed and every other one moved off. The
// number of paths through such a cluster doubles with every rung, and every identity that closes a
// cycle is implied by the others; the evaluation must end (in time proportional to the cluster)
// with every geometry on the fixed one and no constraint reported failed.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/zrv_sketch.h"

namespace {

enum class Kind { kPoint, kLine, kCircle };

struct Case {
  const char* name;
  Kind kind;
  int rows;
  int columns;
  bool closed;  // the last column identified with the first as well (a ring of each row)
  bool complete = false;  // every geometry of a row identified with every other one of it
};

class IdentityLadderSketch : public ::testing::TestWithParam<Case> {};

zrv_test::FakeGeometry* make(zrv_test::ZrvSketch& s, Kind kind, int r, int k) {
  const double x = 2.0 + 0.37 * k + 0.05 * r;
  const double y = -1.0 + 0.21 * r - 0.03 * k;
  switch (kind) {
    case Kind::kPoint:
      return s.app.add_point(x, y);
    case Kind::kLine:
      return s.app.add_line(x, y, 1.0, 0.02 * (k + r) + 0.01);
    default:
      return s.app.add_circle(x, y, 1.0 + 0.1 * k + 0.05 * r);
  }
}

// How far g is from the fixed corner c: point to point, line to line (direction and offset),
// circle to circle (centre and radius).
double apart(Kind kind, const zrv_test::FakeGeometry* c, const zrv_test::FakeGeometry* g) {
  switch (kind) {
    case Kind::kPoint:
      return std::hypot(g->x - c->x, g->y - c->y);
    case Kind::kLine: {
      const double turn = std::fabs(c->dx * g->dy - c->dy * g->dx) / (std::hypot(c->dx, c->dy) * std::hypot(g->dx, g->dy));
      return std::fmax(turn, zrv_test::off_line(c, g->x, g->y));
    }
    default:
      return std::fmax(std::hypot(g->x - c->x, g->y - c->y), std::fabs(g->radius - c->radius));
  }
}

TEST_P(IdentityLadderSketch, EveryGeometryEndsOnTheFixedCorner) {
  const Case c = GetParam();
  zrv_test::ZrvSketch s;
  std::vector<std::vector<zrv_test::FakeGeometry*>> grid(static_cast<std::size_t>(c.rows));
  for (int r = 0; r < c.rows; ++r)
    for (int k = 0; k < c.columns; ++k) grid[r].push_back(s.keep(make(s, c.kind, r, k), r == 0 && k == 0));
  std::vector<ZRV2_d_node*> constraints;
  for (int r = 0; r < c.rows; ++r)
    for (int k = 0; k < c.columns; ++k) {
      if (c.complete) {
        for (int j = k + 1; j < c.columns; ++j) constraints.push_back(s.constrain(ZRV_COINCIDENT, 0.0, grid[r][k], grid[r][j]));
        continue;
      }
      if (k + 1 < c.columns) constraints.push_back(s.constrain(ZRV_COINCIDENT, 0.0, grid[r][k], grid[r][k + 1]));
      else if (c.closed) constraints.push_back(s.constrain(ZRV_COINCIDENT, 0.0, grid[r][k], grid[r][0]));
      if (r + 1 < c.rows) constraints.push_back(s.constrain(ZRV_COINCIDENT, 0.0, grid[r][k], grid[r + 1][k]));
    }
  const zrv_test::FakeGeometry before = *grid[0][0];
  EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  const zrv_test::FakeGeometry* const corner = grid[0][0];
  EXPECT_EQ(corner->x, before.x);
  EXPECT_EQ(corner->y, before.y);
  double worst = 0.0;
  for (const auto& row : grid)
    for (const zrv_test::FakeGeometry* g : row) worst = std::fmax(worst, apart(c.kind, corner, g));
  EXPECT_LT(worst, 1e-9);
  // The identities that close cycles are implied, not failed.
  for (ZRV2_d_node* d : constraints) {
    const int status = ZRV_status_d(s.h, d);
    EXPECT_TRUE(status == D_SOLVED || status == D_UNKNOWN) << "status " << status;
  }
}

INSTANTIATE_TEST_SUITE_P(Clusters, IdentityLadderSketch,
                         ::testing::Values(Case{"point_ladder", Kind::kPoint, 2, 60, false},
                                           Case{"point_grid", Kind::kPoint, 12, 12, false},
                                           Case{"point_complete", Kind::kPoint, 1, 14, false, true},
                                           Case{"line_triangle", Kind::kLine, 1, 3, true},
                                           Case{"line_ladder", Kind::kLine, 2, 40, false},
                                           Case{"circle_triangle", Kind::kCircle, 1, 3, true},
                                           Case{"circle_ladder", Kind::kCircle, 2, 40, false},
                                           Case{"circle_grid", Kind::kCircle, 6, 6, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
