// A piece that its split marker cannot land must not be reported solved. Two rigid bodies joined at
// the points a and b, each solvable on its own, but the quadrilateral a, b, x, y holds a and b
// farther apart than the other body (u, v, w held at a and b) can reach: node-by-node placement
// stalls, the split cuts the model at {a, b}, each piece solves, and the marker joining them fails.
// The test measures every relation itself; a relation that does not hold, and any geometry it
// holds, must carry a failure status, never solved, well defined or under defined.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/plane_points.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enquiry.h"
#include "zrv/zrv_enums.h"

namespace {

using namespace zrv_test::plane;
using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;
constexpr Start kStarts[] = {{0.3, 0.0}, {0.8, 2.2}, {1.2, 4.4}};

const Point kA = {0, 0}, kB = {10, 0}, kX = {3, -6}, kY = {8, -7}, kU = {2, 6}, kV = {9, 7}, kW = {-3, 11};
enum { a = 0, b = 1, x = 2, y = 3, u = 4, v = 5, w = 6 };

struct Bar {
  int i, j;
  double length;
  ZRV2_d_node* node;
};

bool is_solved_status(int g_status) { return g_status == G_WELL_DEFINED || g_status == G_UNDER_DEFINED; }

class FailedSplitMarker : public ::testing::Test {
 protected:
  // The quadrilateral's bars are taken from it drawn `stretch` times its size about a, so they hold
  // a and b `stretch` times as far apart as drawn; the other body's bars are taken as drawn.
  void build(Start s, double stretch, bool fix_a) {
    sketch = std::make_unique<zrv_test::ZrvSketch>();
    const Point drawn[] = {kA, kB, kX, kY, kU, kV, kW};
    for (int i = 0; i < 7; ++i) {
      const Point p = i == a && fix_a ? drawn[i] : moved(drawn[i], i, s.amount, s.phase);
      FakeGeometry* const g = sketch->app.add_point(p.x, p.y);
      sketch->keep(g, fix_a && i == a);
      points.push_back(g);
    }
    auto quad_at = [&](int i) { return i <= y ? kA + stretch * (drawn[i] - kA) : drawn[i]; };
    const std::pair<int, int> quad[] = {{a, x}, {a, y}, {b, x}, {b, y}, {x, y}};
    const std::pair<int, int> body[] = {{u, v}, {v, w}, {u, a}, {w, a}, {v, b}, {u, w}};
    for (const auto& [i, j] : quad) add_bar(i, j, dist(quad_at(i), quad_at(j)));
    for (const auto& [i, j] : body) add_bar(i, j, dist(drawn[i], drawn[j]));
  }
  void add_bar(int i, int j, double length) {
    ZRV2_d_node* const d = sketch->constrain(ZRV_DISTANCE, length, points[i], points[j]);
    bars.push_back({i, j, length, d});
  }
  int evaluate() {
    return ZRV_evaluate(sketch->h, static_cast<int>(sketch->nodes.size()), sketch->nodes.data(), ZRV_STANDARD_SOLVE);
  }
  Point at(int i) const { return {points[i]->x, points[i]->y}; }
  double residual(const Bar& bar) const { return dist(at(bar.i), at(bar.j)) - bar.length; }
  double markers_placed() const {
    return sketch->h->manager->context->statistic(ZRV2_solve_statistics::n_split_marker_g_nodes);
  }

  std::unique_ptr<zrv_test::ZrvSketch> sketch;
  std::vector<FakeGeometry*> points;
  std::vector<Bar> bars;
};

// The impossible model, floating and pinned at a, from moved starts: the whole evaluation goes
// through the split, some bar is off by the test's measure, and every bar that is off is reported
// not solved and neither of its points solved (fixed a reports fixed). The pieces themselves solve:
// before, the piece the marker could not land kept its points under defined.
TEST_F(FailedSplitMarker, PiecesThatCannotBeJoinedAreReportedFailed) {
  const double reach = dist(kA, kV) + dist(kV, kB);
  const double stretch = 1.3 * reach / dist(kA, kB);
  for (const bool fix_a : {false, true}) {
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(fix_a ? "pinned at a" : "floating") + ", start moved by " + std::to_string(s.amount));
      points.clear();
      bars.clear();
      build(s, stretch, fix_a);
      evaluate();
      EXPECT_GT(markers_placed(), 0.0);
      bool some_off = false;
      for (const Bar& bar : bars) {
        if (std::fabs(residual(bar)) <= kTolerance) continue;
        some_off = true;
        SCOPED_TRACE("bar " + std::to_string(bar.i) + "-" + std::to_string(bar.j) + " off by " +
                     std::to_string(residual(bar)));
        EXPECT_NE(ZRV_status_d(sketch->h, bar.node), D_SOLVED);
        for (const int end : {bar.i, bar.j}) {
          const int status = ZRV_status_g(sketch->h, sketch->nodes[end]);
          EXPECT_FALSE(is_solved_status(status)) << "point " << end << " status " << status;
        }
      }
      EXPECT_TRUE(some_off);
    }
  }
}

// The same two bodies drawn as they fit: node-by-node placement stalls here too, the split cuts at
// {a, b}, each piece solves on its own and the marker lands the piece on a and b. From every moved
// start, floating or pinned at a, every bar holds by the test's measure and every point is solved.
TEST_F(FailedSplitMarker, PiecesThatFitAreLandedOnTheirPair) {
  for (const bool fix_a : {false, true}) {
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(fix_a ? "pinned at a" : "floating") + ", start moved by " + std::to_string(s.amount));
      points.clear();
      bars.clear();
      build(s, 1.0, fix_a);
      evaluate();
      EXPECT_GT(markers_placed(), 0.0);
      for (const Bar& bar : bars) {
        EXPECT_NEAR(residual(bar), 0.0, kTolerance) << "bar " << bar.i << "-" << bar.j;
        EXPECT_EQ(ZRV_status_d(sketch->h, bar.node), D_SOLVED) << "bar " << bar.i << "-" << bar.j;
      }
      for (int i = 0; i < 7; ++i) {
        const int status = ZRV_status_g(sketch->h, sketch->nodes[i]);
        if (fix_a && i == a) continue;
        EXPECT_TRUE(is_solved_status(status)) << "point " << i << " status " << status;
      }
    }
  }
}

}  // namespace
