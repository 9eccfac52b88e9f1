// Configuration marks of the tail: a circle whose radius equals a chain of parallel distances from a
// line through its centre to a line through a point on it is one figure, and every geometry of it
// carries the mark while the tail runs; a chain that misses the radius by more than the linear
// resolution is no such figure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "evaluate/over_definition_pass.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "prune/node_graph_fixture.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr std::uint32_t kConfigurationMark = 0x10u;

// Reads the marks of the watched geometries when the per-geometry rule has run. An evaluation may
// run the pass more than once (a later run finds what is left after the first solve): a figure
// counts as recognised when any run recognised it.
class MarkObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (position == zrv2_tail_position(72)) {
      answered = std::max(answered, answer);
      for (ZRV2_g_node* g : watched) marks[g] = marks[g] || (g->flags & kConfigurationMark) != 0;
    }
    return zrv_test::PassObserver::rule_ran(position, answer);
  }
  std::vector<ZRV2_g_node*> watched;
  std::map<ZRV2_g_node*, bool> marks;
  int answered = -1;
};

class ConfigurationMarkTest : public zrv_test::PruneSketch {
 protected:
  ~ConfigurationMarkTest() override {
    if (h != nullptr) h->manager->root_system->prune_observer = nullptr;
  }
  // Circle of radius 10 about the fixed point P at the origin; lines c (y 0, through P), s (y 4),
  // o (y -2) and B (y 10) held by distances |c s| = 4, |s o| = 6, |o B| = last; F on the circle and
  // on B. 4 + last - 10 - 6 = 0 when last is 12.
  void build(double last) {
    h->manager->root_system->prune_observer = &marks;
    FakeGeometry* const p = app.add_point(0, 0);
    FakeGeometry* const x = app.add_circle(0.2, -0.1, 9.5);
    FakeGeometry* const c = app.add_line(0, 0, 1, 0);
    FakeGeometry* const s = app.add_line(0, 4.3, 1, 0.01);
    FakeGeometry* const o = app.add_line(0, -2.2, 1, -0.01);
    FakeGeometry* const b = app.add_line(0, 10.4, 1, 0);
    FakeGeometry* const f = app.add_point(0.3, 10.1);
    np = add(p, true);
    nx = add(x);
    nc = add(c);
    ns = add(s);
    no = add(o);
    nb = add(b);
    nf = add(f);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 10.0, x), nx), nullptr);
    constrain(ZRV_CONCENTRIC, 0.0, x, nx, p, np);
    constrain(ZRV_COINCIDENT, 0.0, p, np, c, nc);
    constrain(ZRV_DISTANCE, 4.0, c, nc, s, ns);
    constrain(ZRV_DISTANCE, 6.0, s, ns, o, no);
    constrain(ZRV_DISTANCE, last, o, no, b, nb);
    constrain(ZRV_PARALLEL, 0.0, c, nc, s, ns);
    constrain(ZRV_PARALLEL, 0.0, s, ns, o, no);
    constrain(ZRV_PARALLEL, 0.0, o, no, b, nb);
    constrain(ZRV_COINCIDENT, 0.0, f, nf, x, nx);
    constrain(ZRV_COINCIDENT, 0.0, f, nf, b, nb);
    marks.watched = {nx, np, nf, nc, ns, no, nb};
  }
  MarkObserver marks;
  ZRV2_g_node *np = nullptr, *nx = nullptr, *nc = nullptr, *ns = nullptr, *no = nullptr, *nb = nullptr, *nf = nullptr;
};

}  // namespace

TEST_F(ConfigurationMarkTest, CircleWithParallelDistancesAddingUpToItsRadiusIsMarked) {
  build(12.0);
  evaluate();
  EXPECT_EQ(marks.answered, 1);
  for (std::size_t i = 0; i < marks.watched.size(); ++i) EXPECT_TRUE(marks.marks[marks.watched[i]]) << "geometry " << i;
}

TEST_F(ConfigurationMarkTest, ChainMissingTheRadiusIsNotMarked) {
  build(12.5);
  evaluate();
  EXPECT_EQ(marks.answered, 0);
  for (ZRV2_g_node* g : marks.watched) EXPECT_FALSE(marks.marks[g]);
}

// A system without lines, ellipses or circles: nothing is recognised.
TEST(ConfigurationMarkRuleTest, NullListAnswersNothing) { EXPECT_EQ(zrv2_prune_per_geometry_passes(nullptr), 0); }

namespace {

// Six lines: X and e held apart by a distance, a and b at angles to X through the corners
// p and q, g and u at angles to e through o and w, with the corners t (of a and g) and z (of u and b);
// the corner pairs p q, o w and t z are held by point distances. Without the distance t z the six
// lines are no such figure.
class SixLineMarkTest : public ConfigurationMarkTest {
 protected:
  void build_six_lines(bool with_tz) {
    h->manager->root_system->prune_observer = &marks;
    struct Corner {
      double x, y;
      int first, second;  // lines the corner lies on
    };
    // Lines: 0 X, 1 e, 2 a, 3 b, 4 g, 5 u.
    const double line_at[6][4] = {{0, 0, 1, 0}, {0, 10.2, 1, 0.01}, {0, 0, -0.4, 1}, {8, 0, 0.4, 1},
                                  {-2, 5, 0.4, 1}, {9, 10, 0.2, -1}};
    const Corner corners[6] = {{0, 0, 0, 2}, {8, 0, 0, 3}, {-2, 5, 2, 4}, {10, 5, 5, 3}, {0, 10, 4, 1}, {9, 10, 1, 5}};
    FakeGeometry* lines[6];
    ZRV2_g_node* line_nodes[6];
    for (int i = 0; i < 6; ++i) {
      lines[i] = app.add_line(line_at[i][0], line_at[i][1], line_at[i][2], line_at[i][3]);
      line_nodes[i] = add(lines[i]);
    }
    FakeGeometry* points[6];
    ZRV2_g_node* point_nodes[6];
    for (int i = 0; i < 6; ++i) {
      points[i] = app.add_point(corners[i].x + 0.1, corners[i].y - 0.1);
      point_nodes[i] = add(points[i]);
      for (int l : {corners[i].first, corners[i].second})
        constrain(ZRV_COINCIDENT, 0.0, points[i], point_nodes[i], lines[l], line_nodes[l]);
    }
    constrain(ZRV_DISTANCE, 10.0, lines[0], line_nodes[0], lines[1], line_nodes[1]);
    for (auto [from, to] : {std::pair{0, 2}, std::pair{0, 3}, std::pair{1, 4}, std::pair{1, 5}})
      constrain(ZRV_ANGLE, 1.2, lines[from], line_nodes[from], lines[to], line_nodes[to]);
    std::vector<std::pair<int, int>> distances = {{0, 1}, {4, 5}};
    if (with_tz) distances.push_back({2, 3});
    for (auto [i, j] : distances)
      constrain(ZRV_DISTANCE, std::hypot(corners[i].x - corners[j].x, corners[i].y - corners[j].y), points[i],
                point_nodes[i], points[j], point_nodes[j]);
    marks.watched.assign(line_nodes, line_nodes + 6);
  }
};

}  // namespace

TEST_F(SixLineMarkTest, SixLinesJoinedByAnglesAndCornerDistancesAreMarked) {
  for (bool with_tz : {true, false}) {
    SCOPED_TRACE(with_tz);
    marks = MarkObserver();
    build_six_lines(with_tz);
    evaluate();
    EXPECT_EQ(marks.answered, with_tz ? 1 : 0);
    for (std::size_t i = 0; i < marks.watched.size(); ++i)
      EXPECT_EQ(marks.marks[marks.watched[i]], with_tz) << "line " << i;
    clear();
  }
}

// ---- figures on hand-made node graphs ----

namespace {

class FigureMarkTest : public prune_test::NodeGraphTest {
 protected:
  // Distinct positive identity classes, one per geometry.
  void classes(std::initializer_list<ZRV2_g_node*> nodes) {
    for (ZRV2_g_node* g : nodes) g->identity_class = ++next_class;
  }
  static bool marked(const ZRV2_g_node* g) { return (g->flags & kConfigurationMark) != 0; }
  int next_class = 100;
};

}  // namespace

// Two identical ellipses X, X2: X tangent to a line s through a point r of X, s tangent to a fixed
// parametric through r; the other member X2 tangent to a circle and coincident with a point on it.
// The figure needs the circle relations at X2 itself, and the model counts that gate it.
TEST_F(FigureMarkTest, EllipseOnATangentLineNeedsTheCircleAtTheOtherMemberAndTheGates) {
  struct Case {
    const char* name;
    bool circle_at_other;
    int circles, tangents, ellipses;
    bool marks;
  };
  // Earlier cases stay in the list unmarked: the ones that miss by their relations come first, while
  // the gates are open, and the full figure last.
  const Case cases[] = {
      {"circle relations at X itself", false, 1, 3, 2, false},
      {"no circle counted", true, 0, 3, 2, false},
      {"two tangents", true, 1, 2, 2, false},
      {"one ellipse", true, 1, 3, 1, false},
      {"figure", true, 1, 3, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* x = ellipse(0, 0, 3, 2);
    ZRV2_g_node* x2 = ellipse(0, 0, 3, 2);
    ZRV2_g_node* r = point(3, 0);
    ZRV2_g_node* s = line(3, 0, 0, 1);
    ZRV2_g_node* p3 = parabola(3, 0);
    ZRV2_g_node* p4 = circle(0, 5, 3);
    ZRV2_g_node* q = point(0, 2);
    classes({x, r, s, p3, p4, q});
    x2->identity_class = x->identity_class;
    tie(x, x2, COINCIDENT)->d_flags |= ZRV2_d_node::kIdentity;
    p3->fixity = kFixityFixed;
    tie(r, x, COINCIDENT);
    tie(x, s, TANGENT);
    tie(r, s, COINCIDENT);
    tie(s, p3, TANGENT);
    tie(r, p3, COINCIDENT);
    ZRV2_g_node* at = c.circle_at_other ? x2 : x;
    tie(at, p4, TANGENT);
    tie(at, q, COINCIDENT);
    tie(q, p4, COINCIDENT);
    ZRV2_model_statistics& counts = dimension_system.counts;
    counts.circles = c.circles;
    counts.tangents = c.tangents;
    counts.ellipses = c.ellipses;
    counts.parametrics = 1;
    EXPECT_EQ(zrv2_prune_per_geometry_passes(&list), c.marks ? 1 : 0);
    EXPECT_EQ(marked(x), c.marks);
    EXPECT_EQ(marked(x2), c.marks);
    EXPECT_FALSE(marked(s));
  }
}

// A circle coincident with a fixed point and tangent to a parametric curve is marked only when the
// tangency's help parameter depends on the curve's.
TEST_F(FigureMarkTest, CircleOnACurveNeedsAFixedCoincidenceAndADependentTangency) {
  for (bool dependent : {false, true}) {
    SCOPED_TRACE(dependent);
    ZRV2_g_node* x = circle(0, 0, 1);
    ZRV2_g_node* f = point(1, 0);
    ZRV2_g_node* curve = parabola(0, -1);
    classes({x, f, curve});
    f->fixity = kFixityFixed;
    tie(f, x, COINCIDENT);
    ZRV2_d_node* touch = tie(x, curve, TANGENT);
    if (dependent) touch->d_flags |= ZRV2_d_node::kParameterValueMember;
    EXPECT_EQ(zrv2_prune_per_geometry_passes(&list), dependent ? 1 : 0);
    EXPECT_EQ(marked(x), dependent);
    EXPECT_FALSE(marked(f));
  }
}

// Grid of lines: X, F and I along one direction, g and o along another through the points v, w and
// E, H; c and m from a point L of X to H and v, and from a point N of X the lines to w and to E
// parallel to m and c. The nine lines are one figure; without the line from N to E it is none.
TEST_F(FigureMarkTest, GridOfLinesIsMarkedOnlyWhenTheLastDiagonalCloses) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    ZRV2_g_node* x = line(0, 0, 1, 0);
    ZRV2_g_node* g = line(0, 0, 0, 1);
    ZRV2_g_node* o = line(4, 0, 0, 1);
    ZRV2_g_node* f = line(0, 1, 1, 0);
    ZRV2_g_node* i = line(0, 2, 1, 0);
    ZRV2_g_node* c = line(-2, 0, 3, 1);
    ZRV2_g_node* m = line(-2, 0, 2, 1);
    ZRV2_g_node* wn = line(0, 2, 1, -1);
    ZRV2_g_node* en = line(4, 1, -1, -1);
    ZRV2_g_node* v = point(0, 1);
    ZRV2_g_node* w = point(0, 2);
    ZRV2_g_node* e = point(4, 1);
    ZRV2_g_node* h = point(4, 2);
    ZRV2_g_node* l = point(-2, 0);
    ZRV2_g_node* n = point(2, 0);
    classes({x, g, o, f, i, c, m, wn, en, v, w, e, h, l, n});
    const int d = next_class;
    x->direction_class = f->direction_class = i->direction_class = d + 1;
    g->direction_class = o->direction_class = d + 2;
    c->direction_class = en->direction_class = d + 3;
    m->direction_class = wn->direction_class = d + 4;
    next_class += 10;
    tie(x, g, ANGLE);
    tie(x, o, ANGLE);
    for (auto [p, on] : {std::pair{v, g}, {w, g}, {e, o}, {h, o}, {v, f}, {e, f}, {w, i}, {h, i}, {l, x}, {n, x},
                         {l, c}, {h, c}, {l, m}, {v, m}, {w, wn}, {n, wn}})
      tie(p, on, COINCIDENT);
    tie(e, en, COINCIDENT);
    if (closed) tie(n, en, COINCIDENT);
    EXPECT_EQ(zrv2_prune_per_geometry_passes(&list), closed ? 1 : 0);
    for (ZRV2_g_node* lne : {x, g, o, f, i, c, m, wn, en}) EXPECT_EQ(marked(lne), closed);
  }
}
