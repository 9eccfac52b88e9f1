// Tail rules that mark configurations NOT_RESOLVABLE without releasing anything: incidences and
// tangents that contradict fixed geometry, arc lengths that close on themselves or repeat, and the
// winding of arc angles.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/constraints/arc_length_d_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/fixed_support_rules.h"
#include "prune/over_definition_rules.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class FixedSupportRulesTest : public ::testing::Test {
 protected:
  FixedSupportRulesTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~FixedSupportRulesTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  ZRV2_g_node* add(zrv_test::FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, n);
    return n;
  }
  ZRV2_d_node* join(int kind, zrv_test::FakeGeometry* ga, ZRV2_g_node* a, zrv_test::FakeGeometry* gb, ZRV2_g_node* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(kind, 0.0, ga, gb), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  static bool marked(ZRV2_s_node* n) { return n->status == NOT_RESOLVABLE; }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// A free point on a fixed line and on a line made identical to a second fixed line: when the fixed
// lines are parallel and apart the point and both incidences cannot be placed; when they coincide
// nothing is marked.
TEST_F(FixedSupportRulesTest, PointOnTwoDistinctParallelFixedLines) {
  struct Case {
    double second_y;
    bool contradicts;
  };
  const Case cases[] = {{2.0, true}, {0.0, false}};
  for (const Case& c : cases) {
    zrv_test::FakeGeometry* const g1 = app.add_line(0, 0, 1, 0);
    zrv_test::FakeGeometry* const g3 = app.add_line(5, c.second_y, -1, 0);
    zrv_test::FakeGeometry* const g2 = app.add_line(0, 1, 1, 0.1);
    zrv_test::FakeGeometry* const gp = app.add_point(3, 1);
    ZRV2_g_node* const l1 = add(g1, true);
    ZRV2_g_node* const l3 = add(g3, true);
    ZRV2_g_node* const l2 = add(g2);
    ZRV2_g_node* const p = add(gp);
    join(ZRV_COINCIDENT, g2, l2, g3, l3);
    ZRV2_d_node* const on_first = join(ZRV_COINCIDENT, g1, l1, gp, p);
    ZRV2_d_node* const on_second = join(ZRV_COINCIDENT, gp, p, g2, l2);

    root()->prune_overconstrained(0);
    EXPECT_EQ(marked(p), c.contradicts) << c.second_y;
    EXPECT_EQ(marked(on_first), c.contradicts) << c.second_y;
    EXPECT_EQ(marked(on_second), c.contradicts) << c.second_y;
    // With the lines apart, the solver relates the two fixed lines (an implied PARALLEL) and the
    // contradiction is found through it, marking the first fixed line with the rest.
    EXPECT_EQ(marked(l1), c.contradicts) << c.second_y;
    // Nothing was released: both incidences still take part.
    EXPECT_NE(on_first->status, PRUNED);
    EXPECT_NE(on_second->status, PRUNED);
    for (ZRV2_g_node* n : {p, l2, l3, l1}) ZRV_erase_g(h, n);
  }
}

// A fixed circle, a fixed point on it, and a free tangent line through that point whose direction
// is fixed by a PERPENDICULAR to a fixed line: when the fixed direction is the tangent direction at
// the point nothing is marked; with the point a few degrees further round the circle the line and
// the PERPENDICULAR that fixes its direction are marked.
TEST_F(FixedSupportRulesTest, TangentLineAgainstAFixedPointOfAFixedCircle) {
  struct Case {
    double degrees;
    bool contradicts;
  };
  const Case cases[] = {{0.0, false}, {5.0, true}, {-3.0, true}};
  for (const Case& c : cases) {
    const double a = c.degrees * M_PI / 180.0;
    zrv_test::FakeGeometry* const gq = app.add_circle(0, 0, 2);
    zrv_test::FakeGeometry* const gf = app.add_point(2 * std::cos(a), 2 * std::sin(a));
    zrv_test::FakeGeometry* const gl = app.add_line(3, 0, 0.2, 1);
    zrv_test::FakeGeometry* const gr = app.add_line(0, -5, 1, 0);
    ZRV2_g_node* const q = add(gq, true);
    ZRV2_g_node* const f = add(gf, true);
    ZRV2_g_node* const l = add(gl);
    ZRV2_g_node* const r = add(gr, true);
    join(ZRV_COINCIDENT, gq, q, gf, f);
    join(ZRV_TANGENT, gq, q, gl, l);
    join(ZRV_COINCIDENT, gl, l, gf, f);
    ZRV2_d_node* const perpendicular = join(ZRV_PERPENDICULAR, gr, r, gl, l);

    root()->prune_overconstrained(0);
    EXPECT_EQ(marked(l), c.contradicts) << c.degrees;
    EXPECT_EQ(marked(perpendicular), c.contradicts) << c.degrees;
    EXPECT_FALSE(marked(q));
    EXPECT_FALSE(marked(f));
    for (ZRV2_g_node* n : {l, f, r, q}) ZRV_erase_g(h, n);
  }
}

// The wound value is the current angle moved by whole turns towards the value; the difference is
// pulled towards zero by the angular resolution first, so exactly half a turn stays.
TEST_F(FixedSupportRulesTest, WindAngleMovesTheCurrentAngleByWholeTurns) {
  zrv_test::FakeGeometry* const ga = app.add_point(0, 0);
  zrv_test::FakeGeometry* const gb = app.add_point(1, 0);
  ZRV2_d_node* const d = join(ZRV_DISTANCE, ga, add(ga), gb, add(gb));
  ASSERT_GT(d->kit_context()->angular_resolution, 0.0);
  struct Case {
    double current, value, want;
  };
  const double two_pi = 2 * M_PI;
  const Case cases[] = {
      {1.0, 1.0, 1.0},
      {1.0, 2.0, 1.0},
      {1.0, 1.0 + two_pi, 1.0 + two_pi},
      {1.0, 1.0 - 2 * two_pi, 1.0 - 2 * two_pi},
      {-0.5, 3.0, -0.5 + two_pi},
      {0.5, -4.0, 0.5 - two_pi},
      {0.0, M_PI, 0.0},
      {0.0, -M_PI, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(zrv2_wind_angle(d, c.current, c.value), c.want, 1e-12) << c.current << " " << c.value;
}

// Arc lengths on a circle: one whose two end points are identical and whose angle is less than a
// half turn closes on itself; two over the same points with the same wound angle repeat each
// other. An arc of a half turn between identical points, and an arc alone, are left.
TEST_F(FixedSupportRulesTest, ClosedAndRepeatedArcLengths) {
  zrv_test::FakeGeometry* const gz = app.add_circle(0, 0, 2);
  zrv_test::FakeGeometry* const ga = app.add_point(2, 0);
  zrv_test::FakeGeometry* const gb = app.add_point(2 * std::cos(1.0), 2 * std::sin(1.0));
  ZRV2_g_node* const z = add(gz);
  ZRV2_g_node* const a = add(ga);
  ZRV2_g_node* const b = add(gb);
  ZRV2_d_node_list* const list = &root()->d_list;
  auto arc = [&](ZRV2_g_node* p, ZRV2_g_node* q, double winding) {
    auto* const d = new ZRV2_arc_length_d_node(nullptr, p, q, z, list, nullptr);
    d->winding_angle = winding;
    d->has_winding_angle = 1;
    return d;
  };
  struct Case {
    double first, second;  // winding angles of two arcs a-b, or of one arc a-a when second < -10
    bool identical_ends;
    bool marked;
  };
  const Case cases[] = {
      {0.5, -100, true, true},    // closed arc, less than a half turn
      {M_PI, -100, true, false},  // a half turn: not closed by this test
      {1.0, -100, false, false},  // one arc alone
      {1.0, 1.0, false, true},    // two equal arcs over the same points
      {1.0, 2.0, false, true},    // winding angles of one turn wind to the same arc
  };
  for (const Case& c : cases) {
    a->identity_class = 3;
    b->identity_class = c.identical_ends ? 3 : 4;
    z->identity_class = 5;
    for (ZRV2_g_node* g : {a, b, z}) g->status = UNRESOLVED;
    ZRV2_arc_length_d_node* const first = arc(a, b, c.first);
    ZRV2_arc_length_d_node* const second = c.second > -10 ? arc(a, b, c.second) : nullptr;
    zrv2_prune_arc_lengths(list);
    EXPECT_EQ(marked(first), c.marked) << c.first << " " << c.second;
    EXPECT_EQ(marked(a), c.marked) << c.first << " " << c.second;
    EXPECT_EQ(marked(z), c.marked) << c.first << " " << c.second;
    if (second != nullptr) {
      EXPECT_EQ(marked(second), c.marked) << c.first << " " << c.second;
      second->erase();
    }
    first->erase();
  }
  EXPECT_EQ(zrv2_prune_arc_lengths(nullptr), 0);
}

// Two arc lengths from one point of a circle over chords that one equality group holds equal: the
// equal chords give equal arcs, so both arcs, their four ends and the circle are marked. Chords of
// two different groups leave everything alone.
TEST_F(FixedSupportRulesTest, ArcsOverEqualChordsFight) {
  for (const bool one_group : {true, false}) {
    zrv_test::FakeGeometry* const gz = app.add_circle(0, 0, 2);
    zrv_test::FakeGeometry* const ga = app.add_point(2, 0);
    zrv_test::FakeGeometry* const gb = app.add_point(2 * std::cos(1.0), 2 * std::sin(1.0));
    zrv_test::FakeGeometry* const gc = app.add_point(2 * std::cos(1.0), -2 * std::sin(1.0));
    zrv_test::FakeGeometry* const ge = app.add_point(-2, 0);
    ZRV2_g_node* const z = add(gz);
    ZRV2_g_node* const a = add(ga);
    ZRV2_g_node* const b = add(gb);
    ZRV2_g_node* const c = add(gc);
    ZRV2_g_node* const e = add(ge);
    auto equal = [&](ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_g_node* t) {
      ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), p, q, r, t), nullptr);
    };
    if (one_group) {
      equal(a, b, a, c);
    } else {
      equal(a, b, b, e);
      equal(a, c, c, e);
    }
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    ASSERT_EQ(zrv2_same_equal_group(a, b, a, c), one_group);
    int cls = 3;
    for (ZRV2_g_node* g : {a, b, c, e, z}) {
      g->identity_class = cls++;
      g->status = UNRESOLVED;
    }
    ZRV2_d_node_list* const list = &root()->d_list;
    auto* const n = new ZRV2_arc_length_d_node(nullptr, a, b, z, list, nullptr);
    auto* const m = new ZRV2_arc_length_d_node(nullptr, a, c, z, list, nullptr);
    for (ZRV2_arc_length_d_node* arc : {n, m}) {
      arc->winding_angle = arc == n ? 1.0 : -1.0;
      arc->has_winding_angle = 1;
    }
    zrv2_prune_arc_lengths(list);
    for (ZRV2_s_node* x : {static_cast<ZRV2_s_node*>(n), static_cast<ZRV2_s_node*>(m), static_cast<ZRV2_s_node*>(a),
                           static_cast<ZRV2_s_node*>(b), static_cast<ZRV2_s_node*>(c), static_cast<ZRV2_s_node*>(z)})
      EXPECT_EQ(marked(x), one_group);
    EXPECT_FALSE(marked(e));
    m->erase();
    n->erase();
    for (ZRV2_g_node* g : {e, c, b, a, z}) ZRV_erase_g(h, g);
  }
}

// Rules given empty or null lists do nothing.
TEST_F(FixedSupportRulesTest, EmptyListsAreLeftAlone) {
  EXPECT_EQ(zrv2_prune_directed_updates(nullptr), 0);
  EXPECT_EQ(zrv2_prune_directed_updates(&root()->internal_d_list), 0);
  EXPECT_EQ(zrv2_prune_star_intersections(nullptr), 0);
  EXPECT_EQ(zrv2_prune_star_intersections(&root()->unknown_list), 0);
  EXPECT_EQ(zrv2_prune_circle_line_supports(nullptr), 0);
  EXPECT_EQ(zrv2_prune_circle_line_supports(&root()->unknown_list), 0);
}
