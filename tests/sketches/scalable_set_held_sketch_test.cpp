// A triangle in a scalable set (its shape kept, its size free: four freedoms) held from outside by
// bars from points that are not in the set. Built through the ZRV_ interface from moved starts and
// measured here: every bar's length, the triangle's shape up to scale, and the statuses reported.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

struct Point {
  double x, y;
};
double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The similarity p -> s R(angle) p + (tx, ty).
struct Placement {
  double scale, angle, tx, ty;
  Point operator()(Point p) const {
    const double c = std::cos(angle), s = std::sin(angle);
    return {scale * (c * p.x - s * p.y) + tx, scale * (s * p.x + c * p.y) + ty};
  }
};

// The triangle's shape; every case draws it placed somewhere.
const std::vector<Point> kShape = {{0.0, 0.0}, {6.0, 0.0}, {2.0, 4.0}};

struct Bar {
  int outside;  // index of the outside point
  int member;   // index of the triangle's corner
};

class HeldScalableSet : public ::testing::Test {
 protected:
  HeldScalableSet() { open(); }
  ~HeldScalableSet() override { ZRV_delete_dimension_system(h); }

  void open() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  void reopen() {
    ZRV_delete_dimension_system(h);
    nodes.clear();
    members.clear();
    member_nodes.clear();
    outsides.clear();
    outside_nodes.clear();
    bars.clear();
    lengths.clear();
    bar_nodes.clear();
    outside_bars.clear();
    open();
  }

  ZRV2_g_node* add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    nodes.push_back(n);
    return n;
  }
  // The triangle drawn by `placement`, its corners in one scalable set (or a set of the kind given).
  void triangle(const Placement& placement, int kind = ZRV_SCALABLE_SET) {
    FakeGeometry* const s = app.add_point(0.0, 0.0);
    s->type = kind;
    set_node = add(s, false);
    for (const Point& corner : kShape) {
      const Point c = placement(corner);
      members.push_back(app.add_point(c.x, c.y));
      member_nodes.push_back(add(members.back(), false));
      ASSERT_EQ(ZRV_move_to_set(h, member_nodes.back(), set_node), 1);
    }
  }
  int outside(Point p, bool fixed) {
    outsides.push_back(app.add_point(p.x, p.y));
    outside_nodes.push_back(add(outsides.back(), fixed));
    return static_cast<int>(outsides.size()) - 1;
  }
  void bar(Bar b, double length) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, length, outsides[b.outside], members[b.member]),
                                     outside_nodes[b.outside], member_nodes[b.member]);
    ASSERT_NE(d, nullptr);
    bars.push_back(b);
    lengths.push_back(length);
    bar_nodes.push_back(d);
  }
  // A bar between two outside points.
  void outside_bar(int i, int j, double length) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, length, outsides[i], outsides[j]), outside_nodes[i],
                        outside_nodes[j]),
              nullptr);
    outside_bars.push_back({i, j, length});
  }
  // Bars whose lengths the triangle placed by `solution` meets, measured from the outside points as
  // they stand now.
  void bars_met_by(const Placement& solution, const std::vector<Bar>& wanted) {
    for (const Bar& b : wanted) bar(b, dist(at(outsides[b.outside]), solution(kShape[b.member])));
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  static Point at(const FakeGeometry* g) { return {g->x, g->y}; }

  // Every bar has its length and the triangle keeps its shape up to a positive scale.
  void expect_bars_and_shape() const {
    for (std::size_t i = 0; i < bars.size(); ++i)
      EXPECT_NEAR(dist(at(outsides[bars[i].outside]), at(members[bars[i].member])), lengths[i], kTolerance)
          << "bar " << i;
    const double scale = dist(at(members[0]), at(members[1])) / dist(kShape[0], kShape[1]);
    EXPECT_GT(scale, 0.01) << "the triangle collapsed";
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      EXPECT_NEAR(dist(at(members[i]), at(members[j])), scale * dist(kShape[i], kShape[j]), kTolerance) << "side " << i;
    }
  }
  void expect_bar_statuses(int status) const {
    for (std::size_t i = 0; i < bar_nodes.size(); ++i) EXPECT_EQ(ZRV_status_d(h, bar_nodes[i]), status) << "bar " << i;
  }
  void expect_triangle_statuses(int status) const {
    EXPECT_EQ(ZRV_status_g(h, set_node), status) << "the set";
    for (std::size_t i = 0; i < member_nodes.size(); ++i)
      EXPECT_EQ(ZRV_status_g(h, member_nodes[i]), status) << "corner " << i;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  ZRV2_g_node* set_node = nullptr;
  std::vector<FakeGeometry*> members, outsides;
  std::vector<ZRV2_g_node*> member_nodes, outside_nodes;
  std::vector<Bar> bars;
  std::vector<double> lengths;
  struct OutsideBar {
    int i, j;
    double length;
  };
  std::vector<OutsideBar> outside_bars;
  std::vector<ZRV2_d_node*> bar_nodes;
};

// Where the triangle is drawn and where a solution of the bars lies: moved, turned and resized
// between the two.
struct Starts {
  Placement drawn, solution;
};
const Starts kStarts[] = {
    {{1.0, 0.0, 0.0, 0.0}, {0.9, 0.2, 0.5, -0.3}},
    {{1.2, -0.3, 1.0, 1.5}, {1.0, 0.1, 0.0, 0.0}},
    {{0.7, 0.5, -2.0, 0.5}, {1.5, -0.2, 1.0, 1.0}},
};

std::string trace(const Starts& s) {
  return "drawn at scale " + std::to_string(s.drawn.scale) + ", solution at scale " + std::to_string(s.solution.scale);
}

// Layouts of the outside points (all fixed) and of the bars, and the status the triangle gets:
//  - three points, one bar to each corner: three of the four freedoms taken, one left (the case
//    that was reported solved with two bars off their lengths);
//  - a fourth bar to a corner already held: well defined (reported well defined while off);
//  - two bars: two freedoms left;
//  - three bars from one point: one freedom left.
struct Layout {
  const char* name;
  std::vector<Point> outside;
  std::vector<Bar> bars;
  int status;
};

TEST_F(HeldScalableSet, BarsFromFixedPointsAreMetWithTheShapeKept) {
  const Layout layouts[] = {
      {"three points, three corners", {{-3, -2}, {9, -1}, {2, 8}}, {{0, 0}, {1, 1}, {2, 2}}, G_UNDER_DEFINED},
      {"four bars", {{-3, -2}, {9, -1}, {2, 8}, {8, 6}}, {{0, 0}, {1, 1}, {2, 2}, {3, 2}}, G_WELL_DEFINED},
      {"two corners", {{-3, -2}, {9, -1}}, {{0, 0}, {1, 1}}, G_UNDER_DEFINED},
      {"one point, three corners", {{3, -4}}, {{0, 0}, {0, 1}, {0, 2}}, G_UNDER_DEFINED},
  };
  for (const Layout& layout : layouts)
    for (const Starts& s : kStarts) {
      SCOPED_TRACE(std::string(layout.name) + ", " + trace(s));
      reopen();
      triangle(s.drawn);
      for (const Point& p : layout.outside) outside(p, true);
      bars_met_by(s.solution, layout.bars);
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      expect_bars_and_shape();
      expect_bar_statuses(D_SOLVED);
      expect_triangle_statuses(layout.status);
    }
}

// The triangle hangs on a free rigid quadrilateral by three bars (two from one corner of it): the
// whole sketch floats, and the triangle's size is still free.
TEST_F(HeldScalableSet, BarsFromAFreeRigidBodyAreMet) {
  const Point quad[] = {{0, 0}, {10, 0}, {3, -6}, {8, -7}};
  for (const Starts& s : kStarts) {
    SCOPED_TRACE(trace(s));
    reopen();
    triangle(s.drawn);
    for (int i = 0; i < 4; ++i)
      outside({quad[i].x + 0.3 * std::sin(1.7 * i), quad[i].y + 0.3 * std::cos(2.3 * i)}, false);
    for (auto [i, j] : {std::pair{0, 2}, std::pair{0, 3}, std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3}})
      outside_bar(i, j, dist(quad[i], quad[j]));
    bars_met_by(s.solution, {{0, 0}, {0, 2}, {1, 1}});
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    expect_bars_and_shape();
    for (const OutsideBar& b : outside_bars)
      EXPECT_NEAR(dist(at(outsides[b.i]), at(outsides[b.j])), b.length, kTolerance) << "quadrilateral";
    expect_bar_statuses(D_SOLVED);
    expect_triangle_statuses(G_UNDER_DEFINED);
  }
}

// A line through two corners and a circle about one of them (not the corner the set turns and scales
// about), in the same set: the owner hears a rigid motion for each, which must carry them where the
// scaled set put them.
TEST_F(HeldScalableSet, LineAndCircleMembersFollowTheScale) {
  for (const Starts& s : kStarts) {
    SCOPED_TRACE(trace(s));
    reopen();
    triangle(s.drawn);
    const Point a = s.drawn(kShape[1]), b = s.drawn(kShape[2]);
    FakeGeometry* const line = app.add_line(a.x, a.y, (b.x - a.x) / dist(a, b), (b.y - a.y) / dist(a, b));
    FakeGeometry* const circle = app.add_circle(b.x, b.y, 1.5);
    for (FakeGeometry* g : {line, circle}) ASSERT_EQ(ZRV_move_to_set(h, add(g, false), set_node), 1);
    for (const Point& p : {Point{-3, -2}, Point{9, -1}, Point{2, 8}}) outside(p, true);
    bars_met_by(s.solution, {{0, 0}, {1, 1}, {2, 2}});
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    expect_bars_and_shape();
    for (int i : {1, 2}) {
      const Point p = at(members[i]);
      EXPECT_NEAR(std::fabs((p.x - line->x) * line->dy - (p.y - line->y) * line->dx) / std::hypot(line->dx, line->dy),
                  0.0, kTolerance)
          << "corner " << i << " off the line";
    }
    EXPECT_NEAR(dist(at(circle), at(members[2])), 0.0, kTolerance) << "the circle's centre";
  }
}

// The same triangle in a uni-scalable set (stretched along one direction only) held by three bars:
// the stretch, too, must reach the corners' owners.
TEST_F(HeldScalableSet, UniScalableSetMeetsItsBars) {
  for (const Starts& s : kStarts) {
    SCOPED_TRACE(trace(s));
    reopen();
    triangle(s.drawn, ZRV_UNI_SCALABLE_SET);
    for (const Point& p : {Point{-3, -2}, Point{9, -1}, Point{2, 8}}) outside(p, true);
    bars_met_by(s.solution, {{0, 0}, {1, 1}, {2, 2}});
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    for (std::size_t i = 0; i < bars.size(); ++i)
      EXPECT_NEAR(dist(at(outsides[bars[i].outside]), at(members[bars[i].member])), lengths[i], kTolerance)
          << "bar " << i;
    expect_bar_statuses(D_SOLVED);
    expect_triangle_statuses(G_UNDER_DEFINED);
  }
}

// Four bars that no placement of the triangle meets (the fourth far too short): none of them, nor
// the triangle, may be reported solved or defined.
TEST_F(HeldScalableSet, BarsThatCannotAllHoldAreReportedNotConsistent) {
  triangle(kStarts[0].drawn);
  for (const Point& p : {Point{-3, -2}, Point{9, -1}, Point{2, 8}, Point{8, 6}}) outside(p, true);
  bars_met_by(kStarts[0].solution, {{0, 0}, {1, 1}, {2, 2}});
  bar({3, 2}, 0.5);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  const auto not_consistent = [](int status) { return status >= 5 && status <= 8; };
  for (std::size_t i = 0; i < bar_nodes.size(); ++i)
    EXPECT_PRED1(not_consistent, ZRV_status_d(h, bar_nodes[i])) << "bar " << i;
  EXPECT_PRED1(not_consistent, ZRV_status_g(h, set_node));
  for (std::size_t i = 0; i < member_nodes.size(); ++i)
    EXPECT_PRED1(not_consistent, ZRV_status_g(h, member_nodes[i])) << "corner " << i;
}

}  // namespace
