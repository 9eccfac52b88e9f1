// Stuck two-body sketches that the triconnected split cuts at the two points joining the bodies,
// where one body holds a pattern, a set, a circle whose radius a variable drives, or circles of free
// size with equal radii. Each is built through the ZRV_ interface from a moved start and measured
// here: every relation must hold by the test's own measurement, the split's markers must have placed
// the pieces, and the definedness reported must be the one the numerical solver reports (full
// definedness where the numerical solver alone does not place the sketch).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "support/plane_points.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

using namespace zrv_test::plane;
constexpr Start kStarts[] = {{0.3, 0.0}, {0.8, 2.2}, {1.2, 4.4}};

// A variable of the application: its start value is read once, solved values are reported back.
struct AppVariable {
  double value = 0.0;
};
double variable_start(void* v) { return static_cast<AppVariable*>(v)->value; }
void variable_solved(double value, void* v) { static_cast<AppVariable*>(v)->value = value; }

// Two bodies joined at the points a and b: a rigid quadrilateral a, b, x, y (all bars but a b) and a
// second body about u, v, w held at a by the bars a u, a w and at b by b v. Every point of the second
// body meets three or more relations, so node-by-node placement stalls until the split cuts the model
// at {a, b}. Each case builds the second body its own way; its relations are measured by checks the
// case adds.
class TwoBodies : public ::testing::Test {
 protected:
  TwoBodies() { open(); }
  ~TwoBodies() override { ZRV_delete_dimension_system(h); }

  void open() {
    app.enable_dimension_details();
    app.table().variable_start_value = variable_start;
    app.table().variable_new_value = variable_solved;
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  void reopen() {
    ZRV_delete_dimension_system(h);
    geometry.clear();
    nodes.clear();
    checks.clear();
    variables.clear();
    open();
  }

  int add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    geometry.push_back(g);
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  }
  int point(Point p) { return add(app.add_point(p.x, p.y)); }
  int line(Point p, Point direction) { return add(app.add_line(p.x, p.y, direction.x, direction.y)); }
  int circle(Point c, double r) { return add(app.add_circle(c.x, c.y, r)); }
  int set_of(int type) {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = type;
    return add(g);
  }
  void into_set(int member, int set) { ASSERT_EQ(ZRV_move_to_set(h, nodes[member], nodes[set]), 1); }

  Point at(int i) const { return {geometry[i]->x, geometry[i]->y}; }
  Point direction(int l) const { return unit({geometry[l]->dx, geometry[l]->dy}); }
  double r(int i) const { return geometry[i]->radius; }
  double off_line(Point p, int l) const {
    const Point d = direction(l);
    return (p.x - geometry[l]->x) * d.y - (p.y - geometry[l]->y) * d.x;
  }

  void check(std::string name, std::function<double()> residual) {
    checks.push_back({std::move(name), std::move(residual)});
  }
  void join(int type, int a, int b, double value = 0.0) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, geometry[a], geometry[b]), nodes[a], nodes[b]), nullptr);
  }
  void bar(int a, int b, double length) {
    join(ZRV_DISTANCE, a, b, length);
    check("bar " + std::to_string(a) + "-" + std::to_string(b), [=, this] { return dist(at(a), at(b)) - length; });
  }
  void centred(int k, int p) {
    join(ZRV_CONCENTRIC, k, p);
    check("centre of " + std::to_string(k), [=, this] { return dist(at(k), at(p)); });
  }
  void on_circle(int p, int k) {
    join(ZRV_COINCIDENT, p, k);
    check(std::to_string(p) + " on circle " + std::to_string(k), [=, this] { return dist(at(p), at(k)) - r(k); });
  }
  void on_line(int p, int l) {
    join(ZRV_COINCIDENT, p, l);
    check(std::to_string(p) + " on line " + std::to_string(l), [=, this] { return off_line(at(p), l); });
  }
  void equal_radii(int k, int m) {
    join(ZRV_EQUAL_RADIUS, k, m);
    check("equal radii", [=, this] { return r(k) - r(m); });
  }
  int pattern(int reference, double step) {
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, nodes[reference]);
    EXPECT_NE(p, nullptr);
    geometry.push_back(nullptr);
    nodes.push_back(p);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, step, nullptr), p), nullptr);
    return static_cast<int>(nodes.size()) - 1;
  }
  int pattern_2d(int first, int second, double step1, double step2) {
    ZRV2_g_node* const p = ZRV_add_pattern_2d(h, nullptr, nodes[first], nodes[second]);
    EXPECT_NE(p, nullptr);
    geometry.push_back(nullptr);
    nodes.push_back(p);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_2D_VALUE_1, step1, nullptr), p), nullptr);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_2D_VALUE_2, step2, nullptr), p), nullptr);
    return static_cast<int>(nodes.size()) - 1;
  }
  // b is `m` steps of the pattern from a.
  void instance(int a, int b, int p, int m) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, geometry[a], geometry[b]);
    d->multiplier = m;
    ASSERT_NE(ZRV_add_d3(h, d, nodes[a], nodes[b], nodes[p]), nullptr);
  }
  void instance_2d(int a, int b, int p, int m1, int m2) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED_2D, 0.0, geometry[a], geometry[b]);
    d->multiplier2[0] = m1;
    d->multiplier2[1] = m2;
    ASSERT_NE(ZRV_add_d3(h, d, nodes[a], nodes[b], nodes[p]), nullptr);
  }
  // The radius of circle k is a variable that an equation holds at `value`.
  void radius_by_variable(int k, double start, double value) {
    ZRV2_r_node* const radius = ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, start, geometry[k]), nodes[k]);
    ASSERT_NE(radius, nullptr);
    variables.push_back(std::make_unique<AppVariable>());
    variables.back()->value = start;
    ZRV2_g_node* const variable = ZRV_add_vr(h, variables.back().get(), radius);
    ASSERT_NE(variable, nullptr);
    ZRV2_e_node* const equation = ZRV_add_e_value(h, -value);
    ASSERT_NE(equation, nullptr);
    ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, equation, variable), 1);
    nodes.push_back(variable);
    geometry.push_back(nullptr);
    check("radius driven by the variable", [=, this] { return r(k) - value; });
    AppVariable* const held = variables.back().get();
    check("the variable's reported value", [=] { return held->value - value; });
  }

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  void expect_every_relation_holds() const {
    for (const auto& [name, residual] : checks) EXPECT_NEAR(residual(), 0.0, kTolerance) << name;
  }
  double statistic(int index) const { return h->manager->context->statistic(index); }
  double markers_placed() const { return statistic(ZRV2_solve_statistics::n_split_marker_g_nodes); }
  std::vector<int> statuses() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (geometry[i] != nullptr) out.push_back(ZRV_status_g(h, nodes[i]));
    return out;
  }

  // The quadrilateral a, b, x, y and the bars a u, a w, b v from moved starts; answers the indices of
  // u, v and w, which the case places at the given drawn positions (moved).
  struct Second {
    int u, v, w;
  };
  Second build_first_body(Start s, Point u, Point v, Point w, bool v_at_a = false, bool with_bv = true) {
    const Point drawn[] = {kA, kB, kX, kY, u, v, w};
    for (int i = 0; i < 7; ++i) point(moved(drawn[i], i, s.amount, s.phase));
    const std::pair<int, int> bars[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 0}, {6, 0}, {5, 1}};
    for (auto [i, j] : bars) {
      // With v_at_a the second body hangs on a at u and v and on b at w; without with_bv, v is
      // left for the case to hold.
      if (v_at_a && i == 6) i = 5;
      else if (v_at_a && i == 5) i = 6;
      if (!with_bv && i == 5 && j == 1) continue;
      bar(i, j, dist(drawn[i], drawn[j]));
    }
    return {4, 5, 6};
  }

  bool closed_form() const {
    return statistic(ZRV2_solve_statistics::subdiagram_num_calls) == 0.0 &&
           statistic(ZRV2_solve_statistics::max_subdiagram_size) == 0.0;
  }

  // Solves what `build` makes twice, by the numerical solver alone and as a whole evaluation: both
  // must meet every relation, the second through placed split markers (in closed form when
  // `closed`), with the same definedness.
  template <class Build>
  void expect_split_solves_as_numerical(Build&& build, bool closed) {
    std::vector<int> numerical;
    for (const bool all_numerical : {true, false}) {
      SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
      reopen();
      if (all_numerical) ZRV2_set_all_numerical(h, 1);
      build();
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      expect_every_relation_holds();
      if (all_numerical) {
        numerical = statuses();
        continue;
      }
      EXPECT_GT(markers_placed(), 0.0);
      if (closed) {
        EXPECT_TRUE(closed_form());
      }
      EXPECT_EQ(statuses(), numerical);
    }
  }

  // For sketches that the numerical solver does not solve (variables are only placed by
  // construction): the whole evaluation must meet every relation through placed split markers and
  // report every geometry well defined.
  template <class Build>
  void expect_split_solves_well_defined(Build&& build, bool closed) {
    reopen();
    build();
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    expect_every_relation_holds();
    EXPECT_GT(markers_placed(), 0.0);
    if (closed) {
      EXPECT_TRUE(closed_form());
    }
    for (const int status : statuses()) EXPECT_EQ(status, WELL_DEF);
  }

  static constexpr Point kA = {0, 0}, kB = {10, 0}, kX = {3, -6}, kY = {8, -7}, kU = {2, 6}, kV = {9, 7};

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<FakeGeometry*> geometry;  // null for pattern nodes and variables
  std::vector<ZRV2_g_node*> nodes;
  std::vector<std::pair<std::string, std::function<double()>>> checks;
  std::vector<std::unique_ptr<AppVariable>> variables;
};

// w is u turned about v by a circular pattern's step, in place of the bars u w and v w; the second
// body hangs on a at u and v and on b at w.
TEST_F(TwoBodies, CircularPatternInsideAPieceSolvesThroughTheSplit) {
  const double step = -100.0 * 3.14159265358979323846 / 180.0;
  const Point w_drawn = kV + turned(kU - kV, step);
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical(
        [&] {
          const auto [u, v, w] = build_first_body(s, kU, kV, w_drawn, true);
          bar(u, v, dist(kU, kV));
          const int p = pattern(v, step);
          instance(u, w, p, 1);
          check("w the image of u", [=, this] { return dist(at(w), at(v) + turned(at(u) - at(v), step)); });
        },
        true);
  }
}

// w is u stepped along the line through u and v by a linear pattern, in place of the bars u w, v w.
TEST_F(TwoBodies, LinearPatternInsideAPieceSolvesThroughTheSplit) {
  const double step = -5.0;
  const Point along = unit(kV - kU);
  const Point w_drawn = kU + step * along;
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical(
        [&] {
          const auto [u, v, w] = build_first_body(s, kU, kV, w_drawn);
          bar(u, v, dist(kU, kV));
          const int l = line(moved(kU, 7, s.amount, s.phase), along);
          on_line(u, l);
          on_line(v, l);
          const int p = pattern(l, step);
          instance(u, w, p, 1);
          check("w the image of u", [=, this] { return dist(at(w), at(u) + step * direction(l)); });
          check("the pattern's value", [=, this] { return ZRV_pattern_value(h, nodes[p]) - step; });
        },
        true);
  }
}

// v and w are u stepped once along each of two perpendicular lines through u by a two-dimensional
// pattern with its two values, in place of every bar of the triangle. The starts differ from the
// others: from starts turned further round (phases 3.3 to 5.5 of `moved`), the pattern is not placed
// even in a model that needs no split (the second body held by a single bar a b), and the split
// reports such a piece not consistent.
TEST_F(TwoBodies, TwoDimensionalPatternSolvesWithItsValuesThroughTheSplit) {
  const double first = dist(kU, kV), second = 6.0;
  const Point d1 = unit(kV - kU), d2 = {-d1.y, d1.x};
  const Point w_drawn = kU + second * d2;
  for (const Start s : {Start{0.3, 0.0}, Start{0.8, 1.1}, Start{1.2, 2.2}}) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical(
        [&] {
          const auto [u, v, w] = build_first_body(s, kU, kV, w_drawn);
          const int l1 = line(moved(kU, 7, s.amount, s.phase), d1);
          const int l2 = line(moved(kU, 8, s.amount, s.phase), d2);
          on_line(u, l1);
          on_line(u, l2);
          join(ZRV_PERPENDICULAR, l1, l2);
          const int p = pattern_2d(l1, l2, first, second);
          instance_2d(u, v, p, 1, 0);
          instance_2d(u, w, p, 0, 1);
          check("v one first step from u", [=, this] { return dist(at(v), at(u) + first * direction(l1)); });
          check("w one second step from u", [=, this] { return dist(at(w), at(u) + second * direction(l2)); });
          check("the pattern's values", [=, this] {
            double v1 = 0.0, v2 = 0.0;
            ZRV_pattern_2d_value(h, nodes[p], &v1, &v2);
            return std::fabs(v1 - first) + std::fabs(v2 - second);
          });
        },
        true);
  }
}

// Rigid sets in the second body; a set keeps the distances its members start at.
//  - u and w in a set, v a point of its own held by bars to both: the set cuts itself at its two
//    anchors, the split cuts the rest;
//  - the whole triangle in a set, held from outside at three members: the set cannot place itself
//    and reaches the split as one vertex.
TEST_F(TwoBodies, RigidSetInsideAPieceSolvesThroughTheSplit) {
  const Point w_drawn = {-3, 11};
  for (const bool whole_triangle : {false, true})
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(whole_triangle ? "the triangle" : "u and w") + " in the set, start moved by " +
                   std::to_string(s.amount));
      expect_split_solves_as_numerical(
          [&] {
            const auto [u, v, w] = build_first_body(s, kU, kV, w_drawn);
            const int set = set_of(ZRV_SET);
            into_set(u, set);
            into_set(w, set);
            if (whole_triangle) {
              into_set(v, set);
            } else {
              bar(u, v, dist(kU, kV));
              bar(w, v, dist(w_drawn, kV));
            }
            for (const auto& [i, j] : {std::pair{u, w}, std::pair{u, v}, std::pair{v, w}}) {
              if (!whole_triangle && (i == v || j == v)) continue;
              const double start = dist(at(i), at(j));
              check("the set keeps its shape", [=, this] { return dist(at(i), at(j)) - start; });
            }
          },
          true);
    }
}

// A circle about u through w whose radius a variable drives, in place of the bar u w. The equation
// that holds the variable is solved on its own; the rest in closed form.
TEST_F(TwoBodies, RadiusDrivenByAVariableSolvesThroughTheSplit) {
  const Point w_drawn = {-3, 11};
  const double uw = dist(kU, w_drawn);
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_well_defined(
        [&] {
          const auto [u, v, w] = build_first_body(s, kU, kV, w_drawn);
          bar(u, v, dist(kU, kV));
          bar(v, w, dist(kV, w_drawn));
          const int k = circle(moved(kU, 7, s.amount, s.phase), uw + 0.3 + 0.1 * s.amount);
          centred(k, u);
          on_circle(w, k);
          radius_by_variable(k, uw + 0.5, uw);
        },
        false);
  }
}

// Two circles of free size with equal radii inside the second body, in place of the bar u w: one
// about u through w, one about w through v, so |u w| = |w v|. Both sizes are settled in one piece.
TEST_F(TwoBodies, EqualRadiiOfFreeCirclesInsideAPieceSolveThroughTheSplit) {
  const Point mid = 0.5 * (kU + kV);
  const Point w_drawn = mid + 5.0 * unit({-(kV - kU).y, (kV - kU).x});
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical(
        [&] {
          const auto [u, v, w] = build_first_body(s, kU, kV, w_drawn);
          bar(u, v, dist(kU, kV));
          bar(v, w, dist(kV, w_drawn));
          const double grow = 0.3 + 0.1 * s.amount;
          const int k = circle(moved(kU, 7, s.amount, s.phase), dist(kU, w_drawn) + grow);
          const int m = circle(moved(w_drawn, 8, s.amount, s.phase), dist(kV, w_drawn) - grow);
          centred(k, u);
          on_circle(w, k);
          centred(m, w);
          on_circle(v, m);
          equal_radii(k, m);
        },
        true);
  }
}

// Circles of free size tied by equal radii across the cut at {a, b}. Each piece would settle its
// circle's size without the other and the marker cannot change a size, so the cut is refused: the
// bodies stay one part, solved numerically. Cut there, the first body once ended off its bars; with
// the later mends every relation still holds when cut, but the pieces are placed (three markers) and
// x is reported well defined where the numerical solver alone leaves it under defined, in both
// layouts and from every start, so the status checks below fail when the cut is let through.
//  - a circle about u through w takes its size from a circle about a through x;
//  - both circles sit at the cut ends: about a through x, and about b through v in place of the bar
//    b v (the copies at the cut would each take a size of their own).
TEST_F(TwoBodies, EqualRadiiOfFreeCirclesAcrossTheCutKeepTheBodiesWhole) {
  const double ax = dist(kA, kX);
  const Point w_across = kU + ax * unit({-1, 1});
  const Point w_drawn = {-3, 11};
  const Point v_at_ends = kB + ax * unit(kV - kB);
  for (const bool at_ends : {false, true})
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(at_ends ? "circles at the cut ends" : "circle about u") + ", start moved by " +
                   std::to_string(s.amount));
      std::vector<int> numerical;
      for (const bool all_numerical : {true, false}) {
        SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
        reopen();
        if (all_numerical) ZRV2_set_all_numerical(h, 1);
        const double grow = 0.3 + 0.1 * s.amount;
        if (at_ends) {
          const auto [u, v, w] = build_first_body(s, kU, v_at_ends, w_drawn, false, false);
          bar(u, v, dist(kU, v_at_ends));
          bar(v, w, dist(v_at_ends, w_drawn));
          bar(u, w, dist(kU, w_drawn));
          const int k = circle(moved(kA, 7, s.amount, s.phase), ax + grow);
          const int m = circle(moved(kB, 8, s.amount, s.phase), ax - grow);
          centred(k, 0);
          on_circle(2, k);
          centred(m, 1);
          on_circle(v, m);
          equal_radii(k, m);
        } else {
          const auto [u, v, w] = build_first_body(s, kU, kV, w_across);
          bar(u, v, dist(kU, kV));
          bar(v, w, dist(kV, w_across));
          const int k = circle(moved(kU, 7, s.amount, s.phase), ax + grow);
          const int m = circle(moved(kA, 8, s.amount, s.phase), ax - grow);
          centred(k, u);
          on_circle(w, k);
          centred(m, 0);
          on_circle(2, m);
          equal_radii(k, m);
        }
        EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
        expect_every_relation_holds();
        EXPECT_EQ(markers_placed(), 0.0);
        if (all_numerical) numerical = statuses();
        else EXPECT_EQ(statuses(), numerical);
      }
    }
}

}  // namespace

// The two-dimensional pattern of the case above in a grounded model (x fixed), from starts moved by a
// range of phases, the ones turned furthest round included. The lattice's piece floats between the
// copies of a and b; from the starts turned furthest round its copy of a, u and w are placed together
// by a pattern set, and v hangs on u by the other lattice step. Through the pieces every relation,
// every lattice position and the pattern's two values must hold by the measurements here, with the
// definedness the numerical solver alone reports (the pattern node's own status included). Two
// faults left the piece unplaced there: v's step from u was passed over as if the set placed it
// (v kept its start and was reported placed), and in the second compute pass the copy of a took
// the set's distances for its own governing links and failed.
TEST_F(TwoBodies, TwoDimensionalPatternOnFreeLinesInAGroundedModelSolvesThroughTheSplit) {
  const double first = dist(kU, kV), second = 6.0;
  const Point d1 = unit(kV - kU), d2 = {-d1.y, d1.x};
  const Point w_drawn = kU + second * d2;
  for (const double amount : {0.3, 0.8, 1.2})
    for (const double phase : {0.0, 1.1, 2.2, 3.3, 4.4, 5.5}) {
      const Start s{amount, phase};
      SCOPED_TRACE("start moved by " + std::to_string(amount) + " phase " + std::to_string(phase));
      std::vector<int> numerical;
      int numerical_pattern = 0;
      for (const bool all_numerical : {true, false}) {
        SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
        reopen();
        if (all_numerical) ZRV2_set_all_numerical(h, 1);
        const auto [u, v, w] = build_first_body(s, kU, kV, w_drawn);
        ZRV_fix(h, nodes[2]);
        const int l1 = line(moved(kU, 7, s.amount, s.phase), d1);
        const int l2 = line(moved(kU, 8, s.amount, s.phase), d2);
        on_line(u, l1);
        on_line(u, l2);
        join(ZRV_PERPENDICULAR, l1, l2);
        const int p = pattern_2d(l1, l2, first, second);
        instance_2d(u, v, p, 1, 0);
        instance_2d(u, w, p, 0, 1);
        check("v one first step from u", [=, this] { return dist(at(v), at(u) + first * direction(l1)); });
        check("w one second step from u", [=, this] { return dist(at(w), at(u) + second * direction(l2)); });
        check("l1 perpendicular to l2", [=, this] { return dot(direction(l1), direction(l2)); });
        check("the pattern's values", [=, this] {
          double v1 = 0.0, v2 = 0.0;
          ZRV_pattern_2d_value(h, nodes[p], &v1, &v2);
          return std::fabs(v1 - first) + std::fabs(v2 - second);
        });
        EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
        expect_every_relation_holds();
        if (all_numerical) {
          numerical = statuses();
          numerical_pattern = ZRV_status_g(h, nodes[p]);
          continue;
        }
        EXPECT_GT(markers_placed(), 0.0);
        EXPECT_EQ(statuses(), numerical);
        EXPECT_EQ(ZRV_status_g(h, nodes[p]), numerical_pattern);
      }
    }
}
