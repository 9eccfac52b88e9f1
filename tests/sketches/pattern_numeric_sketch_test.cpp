// Pattern relations that only the numerical solver can meet: sketches in which neither end of a
// pattern relation can be placed by construction before the other, built through the ZRV_ functions
// from moved starts and measured here (every bar, every incidence and the relation itself, B being
// the image of A under m steps of the pattern).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_application.h"
#include "support/plane_points.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;
constexpr double kPi = 3.14159265358979323846;

using namespace zrv_test::plane;

// A variable of the application: its start value is read once, solved values are reported back.
struct AppVariable {
  double value = 0.0;
};
double variable_start(void* v) { return static_cast<AppVariable*>(v)->value; }
void variable_solved(double value, void* v) { static_cast<AppVariable*>(v)->value = value; }

// A sketch in its own dimension system, with the checks that measure its relations.
class Sketch {
 public:
  explicit Sketch(bool all_numerical = false) {
    app.enable_dimension_details();
    app.table().variable_start_value = variable_start;
    app.table().variable_new_value = variable_solved;
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    if (all_numerical) ZRV2_set_all_numerical(h, 1);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  int add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    geometry.push_back(g);
    nodes.push_back(n);
    free.push_back(!fixed);
    return static_cast<int>(nodes.size()) - 1;
  }
  int point(Point p, bool fixed = false) { return add(app.add_point(p.x, p.y), fixed); }
  int line(Point p, Point d, bool fixed = false) { return add(app.add_line(p.x, p.y, d.x, d.y), fixed); }

  Point at(int i) const { return {geometry[i]->x, geometry[i]->y}; }
  Point direction(int l) const { return unit({geometry[l]->dx, geometry[l]->dy}); }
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
  void on_line(int p, int l) {
    join(ZRV_COINCIDENT, p, l);
    check(std::to_string(p) + " on line " + std::to_string(l), [=, this] { return off_line(at(p), l); });
  }
  int pattern(int reference) {
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, nodes[reference]);
    EXPECT_NE(p, nullptr);
    geometry.push_back(nullptr);
    nodes.push_back(p);
    free.push_back(false);
    return static_cast<int>(nodes.size()) - 1;
  }
  ZRV2_r_node* step(int p, double value) {
    ZRV2_r_node* const r = ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, value, nullptr), nodes[p]);
    EXPECT_NE(r, nullptr);
    return r;
  }
  // The pattern's step is a variable of the application that no equation holds.
  void free_variable_step(int p, AppVariable* variable) {
    ZRV2_r_node* const r = step(p, variable->value);
    ZRV2_g_node* const v = ZRV_add_vr(h, variable, r);
    ASSERT_NE(v, nullptr);
    nodes.push_back(v);
    geometry.push_back(nullptr);
    free.push_back(false);
  }
  int pattern_2d(int first, int second, double step1, double step2) {
    ZRV2_g_node* const p = ZRV_add_pattern_2d(h, nullptr, nodes[first], nodes[second]);
    EXPECT_NE(p, nullptr);
    geometry.push_back(nullptr);
    nodes.push_back(p);
    free.push_back(false);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_2D_VALUE_1, step1, nullptr), p), nullptr);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_2D_VALUE_2, step2, nullptr), p), nullptr);
    return static_cast<int>(nodes.size()) - 1;
  }
  // b is `m` steps of the pattern from a.
  void instance(int a, int b, int p, int m) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, geometry[a], geometry[b]);
    d->multiplier = m;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, nodes[a], nodes[b], nodes[p]);
    ASSERT_NE(node, nullptr);
    relations.push_back(node);
  }
  void instance_2d(int a, int b, int p, int m1, int m2) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED_2D, 0.0, geometry[a], geometry[b]);
    d->multiplier2[0] = m1;
    d->multiplier2[1] = m2;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, nodes[a], nodes[b], nodes[p]);
    ASSERT_NE(node, nullptr);
    relations.push_back(node);
  }

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  void expect_every_relation_holds() const {
    for (const auto& [name, residual] : checks) EXPECT_NEAR(residual(), 0.0, kTolerance) << name;
  }
  void expect_relations_solved() const {
    for (std::size_t i = 0; i < relations.size(); ++i)
      EXPECT_EQ(ZRV_status_d(h, relations[i]), D_SOLVED) << "pattern relation " << i;
  }
  // Every free geometry reported well defined.
  void expect_well_defined() const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (free[i]) {
        EXPECT_EQ(ZRV_status_g(h, nodes[i]), G_WELL_DEFINED) << geometry[i]->name;
      }
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<FakeGeometry*> geometry;  // null for pattern nodes
  std::vector<ZRV2_g_node*> nodes;
  std::vector<bool> free;  // a free geometry (not fixed, not a pattern node)
  std::vector<ZRV2_d_node*> relations;
  std::vector<std::pair<std::string, std::function<double()>>> checks;
};

}  // namespace

// A fixed centre c and a fixed point p; the source u and its instance w, one step of a circular
// pattern about c, are each held by a bar to p. Neither end can be placed before the other: the
// numerical solver meets the bars and the relation together.
TEST(PatternNumericSketchTest, CircularPatternPairPinnedByTwoBars) {
  const double step = 70.0 * kPi / 180.0;
  const Point c = {1.0, -2.0}, p = {0.0, 6.0};
  const Point u_drawn = {8.0, -1.0};
  const Point w_drawn = c + turned(u_drawn - c, step);
  const double pu = dist(p, u_drawn), pw = dist(p, w_drawn);
  const Start starts[] = {{0.3, 0.0}, {0.8, 2.2}, {1.2, 4.4}, {1.5, 1.0}};
  for (const bool all_numerical : {false, true})
    for (const Start s : starts) {
      SCOPED_TRACE(std::string(all_numerical ? "numerical solver alone" : "whole evaluation") + ", start moved by " +
                   std::to_string(s.amount) + " phase " + std::to_string(s.phase));
      Sketch k(all_numerical);
      const int nc = k.point(c, true);
      const int np = k.point(p, true);
      const int u = k.point(moved(u_drawn, 1, s.amount, s.phase));
      const int w = k.point(moved(w_drawn, 2, s.amount, s.phase));
      k.bar(np, u, pu);
      k.bar(np, w, pw);
      const int x = k.pattern(nc);
      k.step(x, step);
      k.instance(u, w, x, 1);
      k.check("w the image of u", [&k, u, w, c, step] { return dist(k.at(w), c + turned(k.at(u) - c, step)); });
      EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
      k.expect_every_relation_holds();
      k.expect_relations_solved();
      k.expect_well_defined();
    }
}

// A two-dimensional pattern over two free perpendicular lines through its source u: v is one first
// step from u, w one second step. u and w are held by bars to a fixed point a, v by a bar to a fixed
// point b; the lines are held only by u and by each other. Starts moved and turned round by a range
// of phases, the ones turned furthest included. Both the numerical solver alone and the whole
// evaluation place every start (the whole evaluation cuts the model at a and b, and the lattice's
// piece between their copies is placed by construction).
TEST(PatternNumericSketchTest, TwoDimensionalPatternOverFreePerpendicularLines) {
  const Point a = {0, 0}, b = {10, 0}, u_drawn = {2, 6}, v_drawn = {9, 7};
  const double first = dist(u_drawn, v_drawn), second = 6.0;
  const Point d1 = unit(v_drawn - u_drawn), d2 = {-d1.y, d1.x};
  const Point w_drawn = u_drawn + second * d2;
  std::vector<Start> starts;
  for (const double amount : {0.3, 0.8, 1.2})
    for (const double phase : {0.0, 1.1, 2.2, 3.3, 4.4, 5.5}) starts.push_back({amount, phase});
  for (const bool all_numerical : {false, true})
    for (const Start s : starts) {
      SCOPED_TRACE(std::string(all_numerical ? "numerical solver alone" : "whole evaluation") + ", start moved by " +
                   std::to_string(s.amount) + " phase " + std::to_string(s.phase));
      Sketch k(all_numerical);
      const int na = k.point(a, true);
      const int nb = k.point(b, true);
      const int u = k.point(moved(u_drawn, 4, s.amount, s.phase));
      const int v = k.point(moved(v_drawn, 5, s.amount, s.phase));
      const int w = k.point(moved(w_drawn, 6, s.amount, s.phase));
      k.bar(na, u, dist(a, u_drawn));
      k.bar(na, w, dist(a, w_drawn));
      k.bar(nb, v, dist(b, v_drawn));
      const int l1 = k.line(moved(u_drawn, 7, s.amount, s.phase), d1);
      const int l2 = k.line(moved(u_drawn, 8, s.amount, s.phase), d2);
      k.on_line(u, l1);
      k.on_line(u, l2);
      k.join(ZRV_PERPENDICULAR, l1, l2);
      k.check("perpendicular", [&k, l1, l2] {
        const Point e1 = k.direction(l1), e2 = k.direction(l2);
        return e1.x * e2.x + e1.y * e2.y;
      });
      const int x = k.pattern_2d(l1, l2, first, second);
      k.instance_2d(u, v, x, 1, 0);
      k.instance_2d(u, w, x, 0, 1);
      k.check("v one first step from u",
              [&k, u, v, l1, first] { return dist(k.at(v), k.at(u) + first * k.direction(l1)); });
      k.check("w one second step from u",
              [&k, u, w, l2, second] { return dist(k.at(w), k.at(u) + second * k.direction(l2)); });
      EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
      k.expect_every_relation_holds();
      k.expect_relations_solved();
      double v1 = 0.0, v2 = 0.0;
      ZRV_pattern_2d_value(k.h, k.nodes[x], &v1, &v2);
      EXPECT_NEAR(v1, first, kTolerance);
      EXPECT_NEAR(v2, second, kTolerance);
      k.expect_well_defined();
    }
}

// A linear pattern along a fixed axis whose step is a variable that no equation holds: p1 and p2
// are one and two steps from the fixed p0, and a distance from p2 to a fixed point q off the axis
// sets the step. Starts move p1 and p2 off the axis and the variable off its value; the numerical
// solver alone and the whole evaluation both find the solution near the start (step 2.5, not the
// far one at 3.5) and report it back to the variable (the variable, following the step, used to be
// evaluated before the step was solved and handed back its start, undoing the solve).
TEST(PatternNumericSketchTest, LinearPatternStepSetByADistanceElsewhere) {
  const Point p0 = {1.0, 2.0}, q = {7.0, -1.0};
  const double step = 2.5;
  const Point p2_drawn = p0 + Point{2.0 * step, 0.0};
  const double reach = dist(p2_drawn, q);
  const Start starts[] = {{0.2, 0.0}, {0.4, 1.1}, {0.4, 3.3}, {0.6, 4.4}, {0.6, 5.5}};
  for (const bool all_numerical : {false, true})
    for (const Start s : starts) {
      SCOPED_TRACE(std::string(all_numerical ? "numerical solver alone" : "whole evaluation") + ", start moved by " +
                   std::to_string(s.amount) + " phase " + std::to_string(s.phase));
      Sketch k(all_numerical);
      const int axis = k.line({0.0, 0.0}, {1.0, 0.0}, true);
      const int n0 = k.point(p0, true);
      const int nq = k.point(q, true);
      // The instances start a longer step apart (p2 stays nearer x = 6 than x = 8), off the line.
      const double drawn_step = step + 0.5 * s.amount;
      const int n1 = k.point(moved(p0 + Point{drawn_step, 0.0}, 1, s.amount, s.phase));
      const int n2 = k.point(moved(p0 + Point{2.0 * drawn_step, 0.0}, 2, s.amount, s.phase));
      const int x = k.pattern(axis);
      AppVariable variable{drawn_step};
      k.free_variable_step(x, &variable);
      k.instance(n0, n1, x, 1);
      k.instance(n1, n2, x, 1);
      k.bar(n2, nq, reach);
      k.check("p1 one step from p0", [&k, n0, n1, step] { return dist(k.at(n1), k.at(n0) + Point{step, 0.0}); });
      k.check("p2 two steps from p0", [&k, n0, n2, step] { return dist(k.at(n2), k.at(n0) + Point{2.0 * step, 0.0}); });
      EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
      k.expect_every_relation_holds();
      k.expect_relations_solved();
      EXPECT_NEAR(ZRV_pattern_value(k.h, k.nodes[x]), step, kTolerance);
      EXPECT_NEAR(variable.value, step, kTolerance);
      k.expect_well_defined();
    }
}
