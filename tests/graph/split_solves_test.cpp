// Sketches that are only 2-connected, solved through the ZRV_ interface from moved starts: every
// point meets three or more constraints, so no point can be placed from two others and node-by-node
// resolution stalls. The triconnected split cuts the sketch at its separation pairs, closed-form
// resolution places each piece and the split markers fit the pieces back together. The checks measure
// the solved geometry directly and read the solve statistics to see that no numerical solve ran.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "debug/solve_statistics.h"
#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;
using Point = std::pair<double, double>;

struct Bar {
  int a, b;
  double length;
};

// Bars measured on a target drawing.
std::vector<Bar> measured(const std::vector<Point>& target, const std::vector<std::pair<int, int>>& pairs) {
  std::vector<Bar> out;
  for (const auto& [a, b] : pairs)
    out.push_back({a, b, std::hypot(target[a].first - target[b].first, target[a].second - target[b].second)});
  return out;
}

// Every point moved by up to `amount`, differently per point.
std::vector<Point> moved(const std::vector<Point>& target, double amount, double phase) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < target.size(); ++i)
    out.push_back(
        {target[i].first + amount * std::sin(1.7 * i + phase), target[i].second + amount * std::cos(2.3 * i + phase)});
  return out;
}

// Two bodies joined at the points a (0) and b (1): a rigid quadrilateral a, b, x, y (all but the
// side ab) and a triangle u, v, w held at a by two bars and at b by one.
const std::vector<Point> kTwoBodies = {{0, 0}, {10, 0}, {3, -6}, {8, -7}, {2, 6}, {9, 7}, {-3, 9}};
const std::vector<std::pair<int, int>> kTwoBodiesBars = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5},
                                                         {5, 6}, {6, 4}, {4, 0}, {6, 0}, {5, 1}};

// A chain of two such joints: a rigid quadrilateral a, b, x, y; a triangle u, v, w held at a and b;
// and a second triangle p, q, r held at u by two bars and at w by one.
const std::vector<Point> kChain = {{0, 0}, {10, 0}, {3, -6}, {8, -7},  {2, 6},
                                   {9, 7}, {-3, 9}, {1, 15}, {-6, 16}, {-5, 12.5}};
const std::vector<std::pair<int, int>> kChainBars = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5},
                                                     {5, 6}, {6, 4}, {4, 0}, {6, 0}, {5, 1}, {7, 8},
                                                     {8, 9}, {9, 7}, {7, 4}, {9, 4}, {8, 6}};

// The chain with a third triangle s, t, z held at p by two bars and at r by one: a fourth level of
// nesting, where {p, r} again carries a bar and pieces on both sides.
const std::vector<Point> kLongChain = {{0, 0},  {10, 0},  {3, -6},    {8, -7}, {2, 6},   {9, 7},  {-3, 9},
                                       {1, 15}, {-6, 16}, {-5, 12.5}, {2, 21}, {-4, 23}, {-3, 19}};
const std::vector<std::pair<int, int>> kLongChainBars = {
    {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5},   {5, 6},   {6, 4},   {4, 0},  {6, 0},  {5, 1}, {7, 8},
    {8, 9}, {9, 7}, {7, 4}, {9, 4}, {8, 6}, {10, 11}, {11, 12}, {12, 10}, {10, 7}, {12, 7}, {11, 9}};

class SplitSolvesTest : public ::testing::Test {
 protected:
  SplitSolvesTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~SplitSolvesTest() override { ZRV_delete_dimension_system(h); }

  void build(const std::vector<Point>& start, const std::vector<Bar>& bars_) {
    for (const auto& [x, y] : start) {
      FakeGeometry* const g = app.add_point(x, y);
      geometry.push_back(g);
      nodes.push_back(ZRV_add_g(h, g));
    }
    for (const Bar& bar : bars_) {
      FakeGeometry* const a = geometry[static_cast<std::size_t>(bar.a)];
      FakeGeometry* const b = geometry[static_cast<std::size_t>(bar.b)];
      ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, bar.length, a, b), nodes[static_cast<std::size_t>(bar.a)],
                          nodes[static_cast<std::size_t>(bar.b)]),
                nullptr);
    }
    bars = bars_;
  }

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  double length(const Bar& bar) const {
    const FakeGeometry* const a = geometry[static_cast<std::size_t>(bar.a)];
    const FakeGeometry* const b = geometry[static_cast<std::size_t>(bar.b)];
    return std::hypot(a->x - b->x, a->y - b->y);
  }

  void expect_bars_hold() const {
    for (const Bar& bar : bars) EXPECT_NEAR(length(bar), bar.length, 1e-8) << "bar " << bar.a << "-" << bar.b;
  }

  // Closed form: split markers were placed and no numerical subdiagram was solved.
  void expect_closed_form() const {
    EXPECT_GT(ctx()->statistic(ZRV2_solve_statistics::n_split_marker_g_nodes), 0.0);
    EXPECT_EQ(ctx()->statistic(ZRV2_solve_statistics::max_subdiagram_size), 0.0);
    EXPECT_EQ(ctx()->statistic(ZRV2_solve_statistics::subdiagram_num_calls), 0.0);
  }

  // No split copy or split marker stands on the system's geometry lists.
  void expect_no_split_nodes() const {
    ZRV2_idimension_system* const s = nodes.empty() ? nullptr : nodes[0]->dimension_system();
    if (s == nullptr) return;
    for (ZRV2_node_list* l :
         {static_cast<ZRV2_node_list*>(&s->unknown_list), static_cast<ZRV2_node_list*>(&s->unresolved_list),
          static_cast<ZRV2_node_list*>(&s->resolved_list), static_cast<ZRV2_node_list*>(&s->unresolvable_list)}) {
      if (l->head == nullptr) continue;
      ZRV2_node* n = l->head;
      do {
        ZRV2_g_node* const g = n->as_g_node();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->get_split_original(), nullptr);
        EXPECT_EQ(g->is_split_marker(), 0);
        n = n->next;
      } while (n != l->head);
    }
  }

  ZRV2_manager_globals* ctx() const { return h->manager->context; }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<FakeGeometry*> geometry;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<Bar> bars;
};

struct Start {
  double amount;
  double phase;
};

TEST_F(SplitSolvesTest, TwoBodiesJoinedAtTwoPointsSolveInClosedForm) {
  for (const Start start : {Start{0.8, 0.3}, Start{1.5, 2.0}, Start{0.3, 4.1}}) {
    SCOPED_TRACE("start moved by " + std::to_string(start.amount));
    build(moved(kTwoBodies, start.amount, start.phase), measured(kTwoBodies, kTwoBodiesBars));
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    expect_bars_hold();
    expect_closed_form();
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
    geometry.clear();
  }
}

// A four-bar linkage of rigid triangles: ground A, D, g; crank A, B, c; coupler B, C, k; rocker
// C, D, r; closed by a distance between the crank's and the rocker's off-points c and r. No point
// meets two placed points until the linkage is cut at its pins.
const std::vector<Point> kFourBar = {{0, 0}, {12, 0}, {6, -4}, {2, 5}, {-2, 3}, {10, 6}, {6, 9}, {14, 4}};
// A 0, D 1, g 2, B 3, c 4, C 5, k 6, r 7
const std::vector<std::pair<int, int>> kFourBarBars = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}, {3, 5},
                                                       {5, 6}, {6, 3}, {5, 1}, {1, 7}, {7, 5}, {4, 7}};

// The closed four-bar meets every bar from moved starts. The split does not place it yet (no split
// marker is made for it); the numerical solver does.
TEST_F(SplitSolvesTest, ClosedFourBarLinkageSolvesFromMovedStarts) {
  for (const Start start : {Start{0.6, 0.4}, Start{1.3, 2.2}}) {
    SCOPED_TRACE("start moved by " + std::to_string(start.amount));
    build(moved(kFourBar, start.amount, start.phase), measured(kFourBar, kFourBarBars));
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    expect_bars_hold();
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
    geometry.clear();
  }
}

// A chain of nested separation pairs: {a, b}, {a, v}, {u, w} (which carries the bar uw and pieces
// on both sides of it, so two markers) and {q, u}, sharing the point u with {u, w}. One of the {u, w}
// markers cannot be used and is discarded after a later marker has split its far side again; its
// piece must merge back into that later copy, or the pair's distance is left free and bars end off.
TEST_F(SplitSolvesTest, ChainOfJointsSolvesInClosedForm) {
  struct Model {
    const char* name;
    const std::vector<Point>* points;
    const std::vector<std::pair<int, int>>* bars;
  };
  for (const Model& model : {Model{"chain", &kChain, &kChainBars}, Model{"long chain", &kLongChain, &kLongChainBars}})
    for (const Start start : {Start{0.7, 1.1}, Start{1.2, 0.2}, Start{0.4, 3.3}}) {
      SCOPED_TRACE(std::string(model.name) + ", start moved by " + std::to_string(start.amount));
      build(moved(*model.points, start.amount, start.phase), measured(*model.points, *model.bars));
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      expect_bars_hold();
      expect_closed_form();
      for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
      nodes.clear();
      geometry.clear();
    }
}

// An abort raised during the split discards every marker: every split copy is merged back into its
// original, nothing is left on the lists, and a later evaluation of the same model solves.
TEST_F(SplitSolvesTest, AbortDuringTheSplitLeavesNoCopyBehind) {
  build(moved(kTwoBodies, 0.8, 0.3), measured(kTwoBodies, kTwoBodiesBars));
  ZRV2_set_force_abort(h, ABORT_FROM_SPLITTING);
  evaluate();
  EXPECT_EQ(ctx()->statistic(ZRV2_solve_statistics::n_split_marker_g_nodes), 0.0);
  expect_no_split_nodes();
  ZRV2_set_force_abort(h, ABORT_OFF);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_bars_hold();
}

// Statuses of the points the split placed: with the two ends of one bar fixed the model is well
// defined and every other point is reported well defined; with nothing fixed the model can still move
// as a whole and every point is under-defined, as in any sketch held by distances alone.
TEST_F(SplitSolvesTest, SplitPlacedPointsReportTheModelsDefinedness) {
  struct Case {
    const char* name;
    const std::vector<Point>* points;
    const std::vector<std::pair<int, int>>* bars;
    int fixed_a, fixed_b;  // -1: nothing fixed
  };
  for (const Case& c : {Case{"two bodies, fixed x y", &kTwoBodies, &kTwoBodiesBars, 2, 3},
                        Case{"chain, fixed p q", &kChain, &kChainBars, 7, 8},
                        Case{"long chain, fixed s t", &kLongChain, &kLongChainBars, 10, 11},
                        Case{"long chain, fixed a x", &kLongChain, &kLongChainBars, 0, 2},
                        Case{"two bodies, free", &kTwoBodies, &kTwoBodiesBars, -1, -1}}) {
    SCOPED_TRACE(c.name);
    std::vector<Point> start = moved(*c.points, 0.8, 0.3);
    if (c.fixed_a >= 0) {
      start[c.fixed_a] = (*c.points)[c.fixed_a];
      start[c.fixed_b] = (*c.points)[c.fixed_b];
    }
    build(start, measured(*c.points, *c.bars));
    if (c.fixed_a >= 0) {
      ZRV_fix(h, nodes[c.fixed_a]);
      ZRV_fix(h, nodes[c.fixed_b]);
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    expect_bars_hold();
    expect_closed_form();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const int index = static_cast<int>(i);
      const int expected = c.fixed_a < 0                              ? G_UNDER_DEFINED
                           : index == c.fixed_a || index == c.fixed_b ? G_FIXED
                                                                      : G_WELL_DEFINED;
      EXPECT_EQ(ZRV_status_g(h, nodes[i]), expected) << "point " << i;
    }
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
    geometry.clear();
  }
}

// Two of the two-body sketches sharing one point (the first's w is the second's a, the second
// turned a quarter). Starts moved by less than a unit keep the drawing's handedness and solve in
// closed form. A start that flips both the second quadrilateral's b across x y and its triangle
// against a asks for a configuration that does not exist (a b then exceeds a v + v b): closed form keeps
// the start's handedness, so that model is reported not consistent, never solved.
TEST_F(SplitSolvesTest, TwoBodySketchesSharingAPointSolveInClosedForm) {
  std::vector<Point> points = kTwoBodies;
  std::vector<std::pair<int, int>> pairs = kTwoBodiesBars;
  std::vector<int> index(kTwoBodies.size());
  for (std::size_t i = 0; i < kTwoBodies.size(); ++i) {
    if (i == 0) {
      index[i] = 6;
      continue;
    }
    index[i] = static_cast<int>(points.size());
    points.push_back({kTwoBodies[6].first - kTwoBodies[i].second, kTwoBodies[6].second + kTwoBodies[i].first});
  }
  for (const auto& [a, b] : kTwoBodiesBars) pairs.push_back({index[a], index[b]});
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE("start " + std::to_string(k));
    build(moved(points, 0.3 + 0.03 * k, 0.74 * k), measured(points, pairs));
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    expect_bars_hold();
    expect_closed_form();
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
    geometry.clear();
  }
  build(moved(points, 2.15, 0.37 * 37), measured(points, pairs));
  evaluate();
  int not_consistent = 0;
  for (ZRV2_g_node* g : nodes) {
    const int status = ZRV_status_g(h, g);
    EXPECT_NE(status, G_WELL_DEFINED);
    if (status >= G_NOT_CONSISTENT && status <= G_NOT_CONSISTENT_UNKNOWN) ++not_consistent;
  }
  EXPECT_GT(not_consistent, 0);
}

}  // namespace

namespace {

double cross_of(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }
double dot_of(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }

// Distance of a point from a line.
double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs(cross_of(l->dx, l->dy, p->x - l->x, p->y - l->y));
}

// The angle between two undirected lines, in [0, pi/2].
double line_angle(const FakeGeometry* a, const FakeGeometry* b) {
  return std::atan2(std::fabs(cross_of(a->dx, a->dy, b->dx, b->dy)), std::fabs(dot_of(a->dx, a->dy, b->dx, b->dy)));
}

double folded(double angle) { return std::atan2(std::fabs(std::sin(angle)), std::fabs(std::cos(angle))); }

class SplitLinesTest : public SplitSolvesTest {
 protected:
  FakeGeometry* add_line_through(int a, int b, double tilt) {
    const FakeGeometry* const p = geometry[static_cast<std::size_t>(a)];
    const FakeGeometry* const q = geometry[static_cast<std::size_t>(b)];
    FakeGeometry* const l = app.add_line(p->x + tilt, p->y - tilt, q->x - p->x + tilt, q->y - p->y - tilt);
    lines.push_back(l);
    line_nodes.push_back(ZRV_add_g(h, l));
    for (int end : {a, b})
      EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, geometry[static_cast<std::size_t>(end)], l),
                          nodes[static_cast<std::size_t>(end)], line_nodes.back()),
                nullptr);
    on_lines.push_back({a, b});
    return l;
  }

  void add_angle(std::size_t first, std::size_t second, double value) {
    EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_ANGLE, value, lines[first], lines[second]), line_nodes[first],
                        line_nodes[second]),
              nullptr);
    angles.push_back({first, second, value});
  }

  int evaluate_all() {
    std::vector<ZRV2_g_node*> all = nodes;
    all.insert(all.end(), line_nodes.begin(), line_nodes.end());
    return ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE);
  }

  void expect_everything_holds() const {
    expect_bars_hold();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR(off_line(geometry[static_cast<std::size_t>(on_lines[i].first)], lines[i]), 0.0, 1e-8);
      EXPECT_NEAR(off_line(geometry[static_cast<std::size_t>(on_lines[i].second)], lines[i]), 0.0, 1e-8);
    }
    for (const Angle& a : angles) EXPECT_NEAR(line_angle(lines[a.first], lines[a.second]), folded(a.value), 1e-8);
  }

  void clear_all() {
    for (ZRV2_g_node* g : line_nodes) ZRV_erase_g(h, g);
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
    geometry.clear();
    lines.clear();
    line_nodes.clear();
    on_lines.clear();
    angles.clear();
  }

  struct Angle {
    std::size_t first, second;
    double value;
  };
  std::vector<FakeGeometry*> lines;
  std::vector<ZRV2_g_node*> line_nodes;
  std::vector<std::pair<int, int>> on_lines;
  std::vector<Angle> angles;
};

// The angle at u between the drawn u w and u v.
double drawn_angle_at_u() {
  const Point u = kTwoBodies[4], v = kTwoBodies[5], w = kTwoBodies[6];
  return std::fabs(std::atan2(cross_of(w.first - u.first, w.second - u.second, v.first - u.first, v.second - u.second),
                              dot_of(w.first - u.first, w.second - u.second, v.first - u.first, v.second - u.second)));
}

// Lines and an angle inside a piece: the two-body sketch with the triangle's bar v w replaced by the
// angle at u between the line L through u and w and the line N through u and v. The model is still
// only 2-connected at {a, b}; the split takes it and places both pieces, lines included, in closed
// form.
TEST_F(SplitLinesTest, LinesAndAnglesInsideAPieceSolveInClosedForm) {
  std::vector<std::pair<int, int>> pairs;
  for (const auto& p : kTwoBodiesBars)
    if (!(p.first == 5 && p.second == 6)) pairs.push_back(p);
  for (const Start start : {Start{0.3, 0.0}, Start{0.8, 2.2}, Start{1.2, 4.4}, Start{0.5, 5.9}}) {
    SCOPED_TRACE("start moved by " + std::to_string(start.amount));
    build(moved(kTwoBodies, start.amount, start.phase), measured(kTwoBodies, pairs));
    add_line_through(4, 6, 0.2);
    add_line_through(4, 5, -0.15);
    add_angle(0, 1, drawn_angle_at_u());
    EXPECT_EQ(evaluate_all(), ZRV_FULL_EVAL);
    expect_everything_holds();
    expect_closed_form();
    EXPECT_GT(ctx()->statistic(ZRV2_solve_statistics::n_split_marker_g_nodes), 0.0);
    clear_all();
  }
}

// An angle between the line through the triangle's u w and the line through the quadrilateral's x y,
// in place of the bar u w: the split leaves a model with angles to the numerical solver, which meets
// every constraint.
TEST_F(SplitLinesTest, AnAngleAcrossTheCutIsLeftToTheNumericalSolver) {
  std::vector<std::pair<int, int>> pairs;
  for (const auto& p : kTwoBodiesBars)
    if (!(p.first == 6 && p.second == 4)) pairs.push_back(p);
  const Point u = kTwoBodies[4], w = kTwoBodies[6], x = kTwoBodies[2], y = kTwoBodies[3];
  const double drawn =
      std::atan2(cross_of(y.first - x.first, y.second - x.second, w.first - u.first, w.second - u.second),
                 dot_of(y.first - x.first, y.second - x.second, w.first - u.first, w.second - u.second));
  build(moved(kTwoBodies, 0.5, 1.0), measured(kTwoBodies, pairs));
  add_line_through(4, 6, 0.2);
  add_line_through(2, 3, -0.2);
  add_angle(1, 0, std::fabs(drawn));
  EXPECT_EQ(evaluate_all(), ZRV_FULL_EVAL);
  expect_everything_holds();
  EXPECT_EQ(ctx()->statistic(ZRV2_solve_statistics::n_split_marker_g_nodes), 0.0);
  clear_all();
}

}  // namespace

namespace {

// A line as an end of the separation pair: the triangle b x y with the line L through x and y, and the
// triangle u v w held to it by the bar v b and two relations to L (in the table: the distances of u and
// w from L, or the distance of u and the line K through u and w parallel or perpendicular to L). The
// split cuts at {L, b} and both pieces are placed in closed form.
TEST_F(SplitLinesTest, ALineAtTheCutSolvesInClosedForm) {
  const Point x = {3, -6}, y = {8, -7};
  const double ex = y.first - x.first, ey = y.second - x.second;
  struct Case {
    const char* name;
    int relation;  // ZRV_DISTANCE (w from L), ZRV_PARALLEL or ZRV_PERPENDICULAR (K and L)
    Point w;
  };
  for (const Case& c :
       {Case{"two distances", ZRV_DISTANCE, {-3, 9}}, Case{"parallel", ZRV_PARALLEL, {2 - 0.8 * ex, 6 - 0.8 * ey}},
        Case{"perpendicular", ZRV_PERPENDICULAR, {2 - 0.6 * ey, 6 + 0.6 * ex}}})
    for (const Start start : {Start{0.3, 0.0}, Start{0.7, 2.2}, Start{1.0, 4.4}}) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(start.amount));
      // b x y u v w
      const std::vector<Point> drawn = {{10, 0}, x, y, {2, 6}, {9, 7}, c.w};
      build(moved(drawn, start.amount, start.phase),
            measured(drawn, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {4, 5}, {5, 3}, {4, 0}}));
      FakeGeometry* const L = add_line_through(1, 2, 0.1);
      auto from_l = [&](int i) {
        return std::fabs(cross_of(ex, ey, drawn[i].first - x.first, drawn[i].second - x.second)) / std::hypot(ex, ey);
      };
      EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, from_l(3), geometry[3], L), nodes[3], line_nodes[0]),
                nullptr);
      FakeGeometry* k_line = nullptr;
      if (c.relation == ZRV_DISTANCE) {
        EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, from_l(5), geometry[5], L), nodes[5], line_nodes[0]),
                  nullptr);
      } else {
        k_line = add_line_through(3, 5, -0.1);
        EXPECT_NE(ZRV_add_d(h, app.add_dimension(c.relation, 0.0, k_line, L), line_nodes[1], line_nodes[0]), nullptr);
      }
      EXPECT_EQ(evaluate_all(), ZRV_FULL_EVAL);
      expect_everything_holds();
      EXPECT_NEAR(off_line(geometry[3], L), from_l(3), 1e-8);
      if (k_line == nullptr) EXPECT_NEAR(off_line(geometry[5], L), from_l(5), 1e-8);
      else EXPECT_NEAR(line_angle(k_line, L), c.relation == ZRV_PARALLEL ? 0.0 : std::acos(0.0), 1e-8);
      expect_closed_form();
      clear_all();
    }
}

}  // namespace

namespace {

// A closed loop of rigid arcs: a regular n-gon held by its side lengths, its first corner and the
// direction of its first side fixed, every corner but three held by the angle between its two
// sides. The three free corners cut the loop into three rigid arcs pinned into a triangle, so the
// model is only 2-connected and node-by-node placement stalls. The with-angles split cuts it at
// the pins and at the fixed corner; a later cut that ignores angles takes a piece whose only tie
// to its cut point is the constraint that stands for an earlier cut, and that piece must move with
// the point when it is placed (else the first side is left off its fixed corner and the loop ends
// unsolved).
class SplitArcsLoopTest : public SplitLinesTest {
 protected:
  void build_loop(int n, double amount, double phase) {
    const double radius = 10.0 * n / (2.0 * std::acos(-1.0));
    std::vector<Point> corners;
    for (int i = 0; i < n; ++i) {
      const double a = -std::acos(0.0) - std::acos(-1.0) / n + 2.0 * std::acos(-1.0) * i / n;
      corners.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    std::vector<std::pair<int, int>> sides;
    for (int i = 0; i < n; ++i) sides.push_back({i, (i + 1) % n});
    std::vector<Point> start = moved(corners, amount, phase);
    start[0] = corners[0];
    build(start, measured(corners, sides));
    ZRV_fix(h, nodes[0]);
    for (int i = 0; i < n; ++i) add_line_through(i, (i + 1) % n, 0.05 * std::sin(1.3 * i + phase));
    for (int i = 0; i < n; ++i) {
      if (i == n / 3 || i == (2 * n) / 3 || i == n - 1) continue;
      const Point a = corners[i], b = corners[(i + 1) % n], c = corners[(i + 2) % n];
      add_angle(
          i, (i + 1) % n,
          folded(std::atan2(cross_of(b.first - a.first, b.second - a.second, c.first - b.first, c.second - b.second),
                            dot_of(b.first - a.first, b.second - a.second, c.first - b.first, c.second - b.second))));
    }
    axis = app.add_line(0.0, 0.0, 1.0, 0.0);
    axis_node = ZRV_add_g(h, axis);
    ZRV_fix(h, axis_node);
    EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, lines[0], axis), line_nodes[0], axis_node), nullptr);
  }

  int evaluate_loop() {
    std::vector<ZRV2_g_node*> all = nodes;
    all.insert(all.end(), line_nodes.begin(), line_nodes.end());
    all.push_back(axis_node);
    return ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE);
  }

  FakeGeometry* axis = nullptr;
  ZRV2_g_node* axis_node = nullptr;
};

TEST_F(SplitArcsLoopTest, ThreeRigidArcsPinnedIntoATriangleSolveInClosedForm) {
  for (const int n : {6, 10, 11})
    for (const Start start : {Start{0.3, 0.3}, Start{0.6, 2.1}}) {
      SCOPED_TRACE(std::to_string(n) + " corners, start moved by " + std::to_string(start.amount));
      build_loop(n, start.amount, start.phase);
      EXPECT_EQ(evaluate_loop(), ZRV_FULL_EVAL);
      expect_everything_holds();
      EXPECT_NEAR(line_angle(lines[0], axis), 0.0, 1e-8);
      expect_closed_form();
      ZRV_erase_g(h, axis_node);
      clear_all();
    }
}

}  // namespace

namespace {

// A circle tangent to a line inside a piece: the triangle u v w of the two-body sketch without its bar
// v w, the line L through u and w tangent at u to a circle of given radius through u and v. The
// tangent-chord angle makes the triangle rigid again, so the model is still only 2-connected at
// {a, b}; the split takes it and places both pieces, the line and the circle included, in closed form.
TEST_F(SplitLinesTest, ACircleTangentToALineInsideAPieceSolvesInClosedForm) {
  std::vector<std::pair<int, int>> pairs;
  for (const auto& p : kTwoBodiesBars)
    if (!(p.first == 5 && p.second == 6)) pairs.push_back(p);
  // The circle's centre on the normal to u w at u, as far from v as from u.
  const Point u = kTwoBodies[4], v = kTwoBodies[5], w = kTwoBodies[6];
  const double ex = w.first - u.first, ey = w.second - u.second, el = std::hypot(ex, ey);
  const double nx = -ey / el, ny = ex / el;
  const double vx = u.first - v.first, vy = u.second - v.second;
  const double t = -(vx * vx + vy * vy) / (2.0 * dot_of(nx, ny, vx, vy));
  const double cx = u.first + t * nx, cy = u.second + t * ny, radius = std::fabs(t);
  for (const Start start : {Start{0.3, 0.0}, Start{0.8, 2.2}, Start{1.2, 4.4}}) {
    SCOPED_TRACE("start moved by " + std::to_string(start.amount));
    build(moved(kTwoBodies, start.amount, start.phase), measured(kTwoBodies, pairs));
    FakeGeometry* const line = add_line_through(4, 6, 0.2);
    FakeGeometry* const circle = app.add_circle(cx + start.amount, cy - start.amount, radius + 0.3);
    ZRV2_g_node* const circle_node = ZRV_add_g(h, circle);
    ASSERT_NE(circle_node, nullptr);
    for (int corner : {4, 5})
      ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, geometry[static_cast<std::size_t>(corner)], circle),
                          nodes[static_cast<std::size_t>(corner)], circle_node),
                nullptr);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, line, circle), line_nodes[0], circle_node), nullptr);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, radius, circle), circle_node), nullptr);
    std::vector<ZRV2_g_node*> all = nodes;
    all.insert(all.end(), line_nodes.begin(), line_nodes.end());
    all.push_back(circle_node);
    EXPECT_EQ(ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    expect_everything_holds();
    EXPECT_NEAR(circle->radius, radius, 1e-8);
    for (int corner : {4, 5}) {
      const FakeGeometry* const p = geometry[static_cast<std::size_t>(corner)];
      EXPECT_NEAR(std::hypot(p->x - circle->x, p->y - circle->y), radius, 1e-8) << "corner " << corner;
    }
    EXPECT_NEAR(off_line(circle, line), radius, 1e-8);
    expect_closed_form();
    ZRV_erase_g(h, circle_node);
    clear_all();
  }
}

}  // namespace

namespace {

// A circle that carries the piece: the triangle u v w of the two-body sketch without its bar v w,
// held instead by a circle of given radius through u and v, with w on it or at a given distance from
// it. The triangle is rigid again, so the model is still only 2-connected at {a, b}; the split takes
// it and places both pieces, the circle included, in closed form.
// A circle about a corner: the triangle u v w of the two-body sketch without its bars w u and u v,
// held instead by the circle of given radius centred at u through v, with w at a given distance from
// it. The triangle is rigid again; the split takes the model and places both pieces, the circle
// included, in closed form.
TEST_F(SplitSolvesTest, ACircleAboutACornerHoldingAPieceSolvesInClosedForm) {
  std::vector<std::pair<int, int>> pairs;
  for (const auto& p : kTwoBodiesBars)
    if (!(p.first == 6 && p.second == 4) && !(p.first == 4 && p.second == 5)) pairs.push_back(p);
  const Point u = kTwoBodies[4], v = kTwoBodies[5], w = kTwoBodies[6];
  const double radius = std::hypot(v.first - u.first, v.second - u.second);
  const double gap = std::fabs(std::hypot(w.first - u.first, w.second - u.second) - radius);
  for (const Start start : {Start{0.3, 0.0}, Start{0.8, 2.2}, Start{1.2, 4.4}}) {
    SCOPED_TRACE("start moved by " + std::to_string(start.amount));
    build(moved(kTwoBodies, start.amount, start.phase), measured(kTwoBodies, pairs));
    FakeGeometry* const circle = app.add_circle(u.first - start.amount, u.second + start.amount, radius + 0.3);
    ZRV2_g_node* const circle_node = ZRV_add_g(h, circle);
    ASSERT_NE(circle_node, nullptr);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, circle, geometry[4]), circle_node, nodes[4]),
              nullptr);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, geometry[5], circle), nodes[5], circle_node),
              nullptr);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, gap, geometry[6], circle), nodes[6], circle_node), nullptr);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, radius, circle), circle_node), nullptr);
    std::vector<ZRV2_g_node*> all = nodes;
    all.push_back(circle_node);
    EXPECT_EQ(ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    expect_bars_hold();
    EXPECT_NEAR(circle->radius, radius, 1e-8);
    EXPECT_NEAR(circle->x, geometry[4]->x, 1e-8);
    EXPECT_NEAR(circle->y, geometry[4]->y, 1e-8);
    EXPECT_NEAR(std::hypot(geometry[5]->x - circle->x, geometry[5]->y - circle->y), circle->radius, 1e-8);
    EXPECT_NEAR(std::fabs(std::hypot(geometry[6]->x - circle->x, geometry[6]->y - circle->y) - circle->radius), gap,
                1e-8);
    expect_closed_form();
    ZRV_erase_g(h, circle_node);
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
    geometry.clear();
  }
}

TEST_F(SplitSolvesTest, ACircleHoldingAPieceSolvesInClosedForm) {
  std::vector<std::pair<int, int>> pairs;
  for (const auto& p : kTwoBodiesBars)
    if (!(p.first == 5 && p.second == 6)) pairs.push_back(p);
  // The circle through the drawn u, v and w (centre relative to u).
  const Point u = kTwoBodies[4], v = kTwoBodies[5], w = kTwoBodies[6];
  const double bx = v.first - u.first, by = v.second - u.second, cx = w.first - u.first, cy = w.second - u.second;
  const double d = 2.0 * cross_of(bx, by, cx, cy);
  const double ox = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
  const double oy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
  const double through_all = std::hypot(ox, oy);
  // A smaller circle through u and v, its centre on the same side of u v; w lies off it.
  const double smaller = 0.8 * through_all;
  const double half = 0.5 * std::hypot(bx, by);
  const double rise = std::sqrt(smaller * smaller - half * half);
  const double nx = -by / (2.0 * half), ny = bx / (2.0 * half);
  const double side = dot_of(ox - 0.5 * bx, oy - 0.5 * by, nx, ny) > 0.0 ? 1.0 : -1.0;
  const double sx = 0.5 * bx + side * rise * nx, sy = 0.5 * by + side * rise * ny;
  const double gap = std::fabs(std::hypot(cx - sx, cy - sy) - smaller);
  struct Case {
    const char* name;
    double radius, centre_x, centre_y;
    int w_relation;  // ZRV_COINCIDENT (w on the circle) or ZRV_DISTANCE (w at `gap` from it)
    double w_value;
  };
  for (const Case& c : {Case{"w on the circle", through_all, ox, oy, ZRV_COINCIDENT, 0.0},
                        Case{"w at a distance from the circle", smaller, sx, sy, ZRV_DISTANCE, gap}})
    for (const Start start : {Start{0.3, 0.0}, Start{0.8, 2.2}, Start{1.2, 4.4}}) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(start.amount));
      build(moved(kTwoBodies, start.amount, start.phase), measured(kTwoBodies, pairs));
      FakeGeometry* const circle =
          app.add_circle(u.first + c.centre_x + start.amount, u.second + c.centre_y - start.amount, c.radius + 0.4);
      ZRV2_g_node* const circle_node = ZRV_add_g(h, circle);
      ASSERT_NE(circle_node, nullptr);
      for (int corner : {4, 5, 6}) {
        const int relation = corner == 6 ? c.w_relation : ZRV_COINCIDENT;
        const double value = corner == 6 ? c.w_value : 0.0;
        ASSERT_NE(ZRV_add_d(h, app.add_dimension(relation, value, geometry[static_cast<std::size_t>(corner)], circle),
                            nodes[static_cast<std::size_t>(corner)], circle_node),
                  nullptr);
      }
      ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, c.radius, circle), circle_node), nullptr);
      std::vector<ZRV2_g_node*> all = nodes;
      all.push_back(circle_node);
      EXPECT_EQ(ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
      expect_bars_hold();
      EXPECT_NEAR(circle->radius, c.radius, 1e-8);
      for (int corner : {4, 5, 6}) {
        const FakeGeometry* const p = geometry[static_cast<std::size_t>(corner)];
        const double off = std::fabs(std::hypot(p->x - circle->x, p->y - circle->y) - circle->radius);
        EXPECT_NEAR(off, corner == 6 ? c.w_value : 0.0, 1e-8) << "corner " << corner;
      }
      expect_closed_form();
      ZRV_erase_g(h, circle_node);
      for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
      nodes.clear();
      geometry.clear();
    }
}

}  // namespace
