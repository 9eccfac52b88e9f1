// The symmetry tail rule and its star sub-rules, on sketches built through the ZRV_ interface and
// solved from moved starts: fixed points at mirrored places on mirrored lines, a tangency of a line
// through a mirrored point with a circle centred on the axis, and mirrored instances of a linear
// pattern along the axis. Each has a near miss that releases nothing. The mirror test of two fixed
// points is checked on its own, and the internal list keeps its members and order across the rule.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/typed_node_lists.h"
#include "prune/symmetry_tail_fixture.h"
#include "prune/symmetry_tail_stars.h"

namespace {

using zrv_test::FakeGeometry;

struct G {
  FakeGeometry* g;
  ZRV2_g_node* n;
};

// Records the internal constraint list (the list holding the first watched star's spokes) just
// before and just after the symmetry tail rule.
class ListWatcher : public zrv_test::StarWatcher {
 public:
  int rule_ran(int position, int answer) override {
    if (position == zrv2_tail_position(27)) before = members();
    if (position == zrv2_tail_position(28)) after = members();
    return StarWatcher::rule_ran(position, answer);
  }
  std::vector<ZRV2_node*> members() const {
    std::vector<ZRV2_node*> out;
    ZRV2_star_node* const star = stars.empty() ? nullptr : star_of(stars.begin()->first);
    ZRV2_node_list* const list =
        star != nullptr && star->first_spoke != nullptr ? star->first_spoke->owner_list : nullptr;
    if (list == nullptr) return out;
    ZRV2_node* const head = list->head;
    ZRV2_node* n = head;
    while (n != nullptr) {
      out.push_back(n);
      n = n->next;
      if (n == head) break;
    }
    return out;
  }
  std::vector<ZRV2_node*> before, after;
};

class SymmetryTailSketch : public zrv_test::SymmetrySketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system();
    h->manager->root_system->prune_observer = &list_watcher;
  }
  G point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    return {g, add(g, fixed)};
  }
  G line(double x, double y, double dx, double dy, bool fixed = false) {
    const double l = std::hypot(dx, dy);
    FakeGeometry* const g = app.add_line(x, y, dx / l, dy / l);
    return {g, add(g, fixed)};
  }
  G circle(double x, double y, double r) {
    FakeGeometry* const g = app.add_circle(x, y, r);
    return {g, add(g)};
  }
  ZRV2_d_node* rel(int type, G a, G b) {
    ZRV2_d_node* const d = constrain(type, 0.0, a.g, a.n, b.g, b.n);
    list_watcher.watch(d);
    return d;
  }
  ZRV2_d_node* on(G a, G b) { return rel(ZRV_COINCIDENT, a, b); }
  ZRV2_d_node* sym(G a, G b, G axis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.g, b.g), a.n, b.n, axis.n);
    EXPECT_NE(d, nullptr);
    list_watcher.watch_star(d);
    return d;
  }
  // Erases the sketch and forgets what was watched, for the next case of a table.
  void next_case() {
    clear();
    list_watcher = ListWatcher();
  }
  // Every watched constraint that the tail rule released.
  int released_at_tail_rule() const {
    int n = 0;
    for (const auto& [d, at] : list_watcher.released_at) n += at == tail(28) ? 1 : 0;
    for (const auto& [d, seen] : list_watcher.stars) n += seen.fell_at == tail(28) ? 1 : 0;
    return n;
  }
  // The line passes through (x, y).
  static void expect_through(const G& l, double x, double y) {
    EXPECT_NEAR(zrv_test::line_offset(l.g, x, y), 0.0, 1e-7) << l.g->name;
  }

  ListWatcher list_watcher;
};

// ---- fixed points at mirrored places on mirrored lines ----

// A passes through the fixed points F1 (-2, 1) and G1 (-3, 4); B mirrors A about the fixed axis
// x = 0 and passes through F2 (2, 1), F1's mirror image. A's coincidence with F1 follows from B's
// with F2 and is released at the tail rule; the lines solve from tilted starts.
TEST_F(SymmetryTailSketch, FixedPointsAtMirroredPlacesReleaseOneCoincidence) {
  const G x = line(0, 0, 0, 1, true);
  const G f1 = point(-2, 1, true), g1 = point(-3, 4, true), f2 = point(2, 1, true);
  const G a = line(-2.4, 0.5, -0.5, 1.0), b = line(2.6, 0.2, 0.2, 1.0);
  ZRV2_d_node* const a_f1 = on(f1, a);
  ZRV2_d_node* const a_g1 = on(g1, a);
  ZRV2_d_node* const b_f2 = on(f2, b);
  ZRV2_d_node* const mirror = sym(a, b, x);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(list_watcher.released_at_position(a_f1), tail(28));
  EXPECT_EQ(released_at_tail_rule(), 1);
  EXPECT_FALSE(list_watcher.released(b_f2));
  EXPECT_FALSE(list_watcher.released(a_g1));
  EXPECT_EQ(list_watcher.state(mirror), 3);
  for (ZRV2_d_node* d : {a_f1, a_g1, b_f2, mirror}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  for (double at : {0.0, 3.0}) {  // A is the line through (-2, 1) and (-3, 4); B its mirror image
    expect_through(a, -2.0 - at, 1.0 + 3.0 * at);
    expect_through(b, 2.0 + at, 1.0 + 3.0 * at);
  }
}

// The fixed point on B is no mirror image of the one on A: nothing is released, and the two
// coincidences with the symmetry place the pair.
TEST_F(SymmetryTailSketch, FixedPointsOffTheMirroredPlacesReleaseNothing) {
  const G x = line(0, 0, 0, 1, true);
  const G f1 = point(-2, 1, true), f2 = point(3.5, 5.5, true);
  const G a = line(-2.4, 0.5, -0.5, 1.0), b = line(2.6, 0.2, 0.2, 1.0);
  ZRV2_d_node* const a_f1 = on(f1, a);
  ZRV2_d_node* const b_f2 = on(f2, b);
  ZRV2_d_node* const mirror = sym(a, b, x);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(released_at_tail_rule(), 0);
  for (ZRV2_d_node* d : {a_f1, b_f2, mirror}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  expect_through(a, -2.0, 1.0);
  expect_through(a, -3.5, 5.5);
  expect_through(b, 3.5, 5.5);
}

// ---- a tangency of a line through the mirrored point, circle centred on the axis ----

// P (2, 1) is fixed and P' mirrors it about the fixed axis x = 0. The circle K is centred at Z on
// the axis and on the line f through P, perpendicular to the axis, and passes through P; the line L
// through P' runs parallel to the axis. L's tangency with K is implied and released. Without K
// passing through P, the tangency is what sets K's radius, and nothing is released.
TEST_F(SymmetryTailSketch, AxisTangencyOfACircleCentredOnTheAxis) {
  for (const bool through_p : {true, false}) {
    SCOPED_TRACE(through_p ? "circle through P" : "circle not through P");
    const G x = line(0, 0, 0, 1, true);
    const G p = point(2, 1, true), p2 = point(-1.7, 1.3), z = point(0.3, 0.8);
    const G f = line(0.2, 0.9, 1.0, 0.1), l = line(-2.2, 0.3, 0.1, 1.0), k = circle(0.2, 1.2, 1.6);
    ZRV2_d_node* const mirror = sym(p, p2, x);
    rel(ZRV_CONCENTRIC, z, k);
    on(z, x);
    on(p, f);
    on(z, f);
    rel(ZRV_PERPENDICULAR, f, x);
    if (through_p) on(p, k);
    on(p2, l);
    rel(ZRV_PARALLEL, l, x);
    ZRV2_d_node* const touch = rel(ZRV_TANGENT, l, k);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(list_watcher.released_at_position(touch), through_p ? tail(28) : -1);
    EXPECT_EQ(released_at_tail_rule(), through_p ? 1 : 0);
    EXPECT_EQ(list_watcher.state(mirror), 3);
    EXPECT_EQ(ZRV_status_d(h, touch), D_SOLVED);
    EXPECT_NEAR(p2.g->x, -2.0, 1e-7);
    EXPECT_NEAR(p2.g->y, 1.0, 1e-7);
    EXPECT_NEAR(k.g->x, 0.0, 1e-7);
    EXPECT_NEAR(k.g->y, 1.0, 1e-7);
    EXPECT_NEAR(k.g->radius, 2.0, 1e-7);
    expect_through(l, -2.0, 5.0);
    expect_through(l, -2.0, 1.0);
    next_case();
  }
}

// ---- mirrored instances of a linear pattern along the axis ----

// P (-1, 0) and P' (1, 0) mirror each other about the fixed axis x = 0, which is also the direction
// of a linear pattern; P1 and P1' are their instances one step on, and a line through P crosses the
// axis at a right angle. The symmetry of P1 and P1' follows from the pattern and is released whole;
// the seed symmetry stays. With P1' an instance two steps on, the pair does not correspond and
// nothing is released. (The pass's decisions are read: point instances of a linear pattern are not
// placed by the solve yet.)
TEST_F(SymmetryTailSketch, SymmetricInstancesOfALinearPatternAlongTheAxis) {
  for (const int step : {1, 2}) {
    SCOPED_TRACE(step);
    const G x = line(0, 0, 0, 1, true);
    ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, x.n);
    ASSERT_NE(pattern, nullptr);
    nodes.push_back(pattern);
    const G p = point(-1, 0, true), p2 = point(1.2, 0.1), p1 = point(-1.1, 1.2), p12 = point(0.9, 1.1);
    const G d = line(-0.5, 0.2, 1.0, 0.05);
    auto instance = [&](G a, G b, int k) {
      zrv_test::FakeDimension* const dim = app.add_dimension(ZRV_PATTERNED, 0.0, a.g, b.g);
      dim->multiplier = k;
      ASSERT_NE(ZRV_add_d3(h, dim, a.n, b.n, pattern), nullptr);
    };
    instance(p, p1, 1);
    instance(p2, p12, step);
    ZRV2_d_node* const seed = sym(p, p2, x);
    ZRV2_d_node* const copy = sym(p1, p12, x);
    on(p, d);
    rel(ZRV_PERPENDICULAR, d, x);
    evaluate();
    EXPECT_EQ(list_watcher.fell_at(copy) == tail(28), step == 1);
    EXPECT_EQ(list_watcher.state(seed), 3);
    for (const auto& [c, at] : list_watcher.released_at) EXPECT_NE(at, tail(28));
    next_case();
  }
}

// ---- the internal list across the rule ----

TEST_F(SymmetryTailSketch, InternalListKeepsItsMembersInOrder) {
  const G x = line(0, 0, 0, 1, true);
  const G f1 = point(-2, 1, true), f2 = point(2, 1, true);
  const G a = line(-2.4, 0.5, -0.5, 1.0), b = line(2.6, 0.2, 0.2, 1.0);
  on(f1, a);
  on(f2, b);
  sym(a, b, x);
  evaluate();
  ASSERT_GE(list_watcher.before.size(), 3u);
  EXPECT_EQ(list_watcher.after, list_watcher.before);
}

// ---- the mirror test of two fixed points ----

class MirrorPointsTest : public zrv_test::SymmetrySketch {
 protected:
  ZRV2_g_node* at(double x, double y) { return add(app.add_point(x, y)); }
};

// About the axis through the origin along (0, 1): a mirrored pair, a pair leaning against the axis
// normal, coinciding points on the axis and off it on either side.
TEST_F(MirrorPointsTest, TellsMirrorImagesAndPointsOnTheAxis) {
  const ZRV2_vector_2d p(0.0, 0.0), d(0.0, 1.0);
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    int mirrored;
  };
  const Case cases[] = {
      {"mirrored pair", -2, 1, 2, 1, 1},
      {"pair leaning against the normal", -2, 1, 2, 1.1, 0},
      {"pair off centre", -2, 1, 3, 1, 0},
      {"coinciding on the axis", 0, 3, 0, 3, 1},
      {"coinciding right of the axis", 1, 0, 1, 0, 0},
      {"coinciding left of the axis", -1, 0, -1, 0, 0},
      {"coinciding at the axis point", 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zrv2_are_mirror_points(at(c.x1, c.y1), at(c.x2, c.y2), p, d), c.mirrored);
  }
}

}  // namespace
