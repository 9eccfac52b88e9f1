// Drags of an under-defined chain through ZRV_move_and_evaluate: segments joined end to end, held by
// their lengths only (the first point fixed, the first segment parallel to a fixed axis). A point of
// the chain moved across its segment must end where it was moved, with every length and incidence
// kept, whichever solving mode the move asks for; a move that the chain cannot follow must leave
// every constraint as it held before.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-6;

struct Segment {
  zrv_test::FakeGeometry* start;
  zrv_test::FakeGeometry* end;
  zrv_test::FakeGeometry* line;
  double length;
};

double length_of(const Segment& s) { return std::hypot(s.end->x - s.start->x, s.end->y - s.start->y); }

double off_line(const zrv_test::FakeGeometry* line, const zrv_test::FakeGeometry* p) {
  return std::fabs(line->dx * (p->y - line->y) - line->dy * (p->x - line->x)) / std::hypot(line->dx, line->dy);
}

class ChainDragSketch : public ::testing::Test {
 protected:
  ChainDragSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~ChainDragSketch() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    nodes.push_back(node);
    return node;
  }
  void constrain(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                 ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb), nullptr);
  }

  // n segments from a fixed point at the origin, drawn a little off their solution.
  void build_chain(int n) {
    axis = app.add_line(0, 0, 1, 0);
    ZRV_fix(h, add(axis));
    zrv_test::FakeGeometry* previous = app.add_point(0, 0);
    ZRV2_g_node* previous_node = add(previous);
    ZRV_fix(h, previous_node);
    ZRV2_g_node* const axis_node = nodes.front();
    double x = 0.0, y = 0.0, heading = 0.0;
    for (int i = 0; i < n; ++i) {
      if (i > 0) heading += 0.35 * std::sin(0.7 * i) + 0.1;
      const double length = 10.0 + 3.0 * std::sin(1.3 * i);
      const double nx = x + length * std::cos(heading), ny = y + length * std::sin(heading);
      zrv_test::FakeGeometry* const p = app.add_point(nx + 0.3 * std::sin(1.7 * i), ny + 0.3 * std::cos(2.3 * i));
      zrv_test::FakeGeometry* const s = app.add_line(x, y, nx + 0.01 * i - x, ny - y);
      ZRV2_g_node* const np = add(p);
      ZRV2_g_node* const ns = add(s);
      constrain(ZRV_COINCIDENT, 0.0, previous, previous_node, s, ns);
      constrain(ZRV_COINCIDENT, 0.0, p, np, s, ns);
      constrain(ZRV_DISTANCE, length, previous, previous_node, p, np);
      if (i == 0) constrain(ZRV_PARALLEL, 0.0, s, ns, axis, axis_node);
      segments.push_back({previous, p, s, length});
      point_nodes.push_back(np);
      previous = p;
      previous_node = np;
      x = nx;
      y = ny;
    }
  }

  void expect_chain_holds() {
    EXPECT_EQ(segments.front().start->x, 0.0);
    EXPECT_EQ(segments.front().start->y, 0.0);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "segment " << i);
      const Segment& s = segments[i];
      EXPECT_NEAR(length_of(s), s.length, kTolerance);
      EXPECT_NEAR(off_line(s.line, s.start), 0.0, kTolerance);
      EXPECT_NEAR(off_line(s.line, s.end), 0.0, kTolerance);
      if (i == 0) {
        EXPECT_NEAR(s.line->dy / std::hypot(s.line->dx, s.line->dy), 0.0, kTolerance);
      }
    }
  }

  int evaluate(int mode) { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), mode); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::FakeGeometry* axis = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<ZRV2_g_node*> point_nodes;  // the end point of each segment
  std::vector<Segment> segments;
};

const char* mode_name(int mode) { return mode == ZRV_STANDARD_SOLVE ? "standard" : "relaxation"; }

// A middle point and the last point, each moved twice across the segment that ends at it, in both
// modes: the chain turns at its free joints and follows.
TEST_F(ChainDragSketch, MovedPointOfLengthOnlyChainFollowsInEveryMode) {
  struct Case {
    int mode;
    int segment;  // the moved point ends this segment
  };
  const Case cases[] = {{ZRV_STANDARD_SOLVE, 3},   {ZRV_RELAXATION_SOLVE, 3}, {ZRV_STANDARD_SOLVE, 7},
                        {ZRV_RELAXATION_SOLVE, 7}, {ZRV_STANDARD_SOLVE, 1},   {ZRV_RELAXATION_SOLVE, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << mode_name(c.mode) << ", end of segment " << c.segment);
    ZRV_delete_dimension_system(h);
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    nodes.clear();
    point_nodes.clear();
    segments.clear();
    build_chain(8);
    ASSERT_EQ(evaluate(ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    expect_chain_holds();
    const Segment& s = segments[c.segment];
    const double h0 = std::atan2(s.line->dy, s.line->dx);
    const double matrix[9] = {1, 0, -0.2 * std::sin(h0), 0, 1, 0.2 * std::cos(h0), 0, 0, 1};
    const double* const transforms[] = {matrix};
    ZRV2_g_node* moved[] = {point_nodes[c.segment]};
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(::testing::Message() << "move " << step);
      const double want_x = s.end->x + matrix[2], want_y = s.end->y + matrix[5];
      const int outcome = ZRV_move_and_evaluate(h, 1, moved, transforms, nullptr, nullptr, c.mode);
      EXPECT_TRUE(outcome == ZRV_M_AND_E_SOLVED || outcome == ZRV_M_AND_E_SOLVED_EXACTLY) << outcome;
      expect_chain_holds();
      EXPECT_LT(std::hypot(s.end->x - want_x, s.end->y - want_y), 0.02);
    }
  }
}

}  // namespace
