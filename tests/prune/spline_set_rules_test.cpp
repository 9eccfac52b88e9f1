// Tangent lines of a spline of a scalable set: with points on the spline at the contact parameters, a
// later tangent line (in the spline's tangency order) parallel or perpendicular by class to an earlier
// one, where the spline's own directions at the two contacts agree the same way, is implied: its
// TANGENT goes and the contact point is put on the line unless it is on it already. The spline, lines
// and points are built through the interface; the step is run on the spline as the tail runs it for
// each spline of a scalable set.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/help_point.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"
#include "prune/prune_fixture.h"
#include "prune/spline_set_rules.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

struct Point {
  double x, y;
};
using Polygon = std::array<Point, 4>;

// Directions at t = 0 and t = 1 both along (1, 1).
const Polygon kParallelEnds{{{0.0, 0.0}, {1.0, 1.0}, {2.0, -1.0}, {3.0, 0.0}}};
// Directions (1, 1) at t = 0 and (1, -1) at t = 1.
const Polygon kPerpendicularEnds{{{0.0, 0.0}, {1.0, 1.0}, {2.0, 1.0}, {3.0, 0.0}}};
// No direction at t = 0 (the first two control points are one); (1, -1) at t = 1.
const Polygon kCuspAtStart{{{0.0, 0.0}, {0.0, 0.0}, {2.0, 1.0}, {3.0, 0.0}}};

class SetSplineTangentTest : public zrv_test::PruneSketch {
 protected:
  ZRV2_idimension_system* system() { return h->manager->root_system; }
  ZRV2_g_node* spline(const Polygon& polygon) {
    double xy[8];
    for (std::size_t k = 0; k < 4; ++k) {
      xy[2 * k] = polygon[k].x;
      xy[2 * k + 1] = polygon[k].y;
    }
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_SCALABLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy;
    r.knots = knots;
    FakeGeometry* const g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    return ZRV_add_spline_g(h, g, &r, &status);
  }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, nullptr, nullptr), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // The help parameter of c on g held at t, undriven.
  void held_at(ZRV2_d_node* c, ZRV2_g_node* g, double t) {
    c->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    ZRV2_p_node* const p = ZRV_parameter_node(h, nullptr, g, c);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->help_point(), nullptr);
    p->help_point()->set_parameter(t);
    if (p->fixity != 0) p->toggle_help_parameter();
    ASSERT_EQ(p->fixity, 0);
  }
  // Every geometry its own identity class.
  void number() {
    int k = 0;
    system()->unknown_list.for_each_deep([&k](ZRV2_g_node* g) { g->identity_class = ++k; });
  }
  // S with tangent lines at t = 0 and t = 1 (directions d0 and d1, direction classes c0 and c1) and
  // points on S at `points_at`.
  void build(const Polygon& polygon, Point d0, Point d1, int c0, int c1, std::vector<double> points_at) {
    s = spline(polygon);
    ASSERT_NE(s, nullptr);
    l0 = ZRV_add_g(h, app.add_line(polygon[0].x, polygon[0].y, d0.x, d0.y));
    l1 = ZRV_add_g(h, app.add_line(polygon[3].x, polygon[3].y, d1.x, d1.y));
    ASSERT_TRUE(l0 != nullptr && l1 != nullptr);
    t0 = relate(ZRV_TANGENT, s, l0);
    t1 = relate(ZRV_TANGENT, s, l1);
    points.clear();
    std::vector<ZRV2_d_node*> on;
    for (double t : points_at) {
      ZRV2_g_node* const p = ZRV_add_g(h, app.add_point(t, 0.0));
      ASSERT_NE(p, nullptr);
      points.push_back(p);
      on.push_back(relate(ZRV_COINCIDENT, p, s));
    }
    number();
    l0->direction_class = c0;
    l1->direction_class = c1;
    held_at(t0, s, 0.0);
    held_at(t1, s, 1.0);
    for (std::size_t i = 0; i < on.size(); ++i) held_at(on[i], s, points_at[i]);
  }
  // The internal COINCIDENT constraints between p and l.
  int internal_coincidences(ZRV2_g_node* p, ZRV2_g_node* l) {
    int n = 0;
    system()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d == nullptr || d->kind != COINCIDENT) return;
      if ((d->first_end_node() == p && d->second_end_node() == l) ||
          (d->first_end_node() == l && d->second_end_node() == p))
        ++n;
    });
    return n;
  }
  ZRV2_g_node *s = nullptr, *l0 = nullptr, *l1 = nullptr;
  ZRV2_d_node *t0 = nullptr, *t1 = nullptr;
  std::vector<ZRV2_g_node*> points;
};

TEST_F(SetSplineTangentTest, LaterLineWhereTheSplineAgreesLosesItsTangency) {
  struct Case {
    const char* name;
    const Polygon* polygon;
    Point d1;
    int c1;  // direction class of the second line; the first has 5
    bool implied;
  };
  const Case cases[] = {
      {"parallel lines, parallel spline directions", &kParallelEnds, {1.0, 1.0}, 5, true},
      {"perpendicular lines, perpendicular spline directions", &kPerpendicularEnds, {1.0, -1.0}, -5, true},
      {"parallel lines, spline turned between the contacts", &kPerpendicularEnds, {1.0, 1.0}, 5, false},
      {"lines of unrelated directions", &kParallelEnds, {1.0, 1.0}, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(*c.polygon, {1.0, 1.0}, c.d1, 5, c.c1, {0.0, 1.0});
    zrv2_prune_set_spline_tangent_pairs(s, &system()->internal_d_list);
    // One of the two lines (the later one in the spline's tangency order) loses its tangency, and
    // only its contact point is put on it.
    const bool pruned0 = t0->status == PRUNED;
    const bool pruned1 = t1->status == PRUNED;
    EXPECT_EQ((pruned0 ? 1 : 0) + (pruned1 ? 1 : 0), c.implied ? 1 : 0);
    EXPECT_EQ(internal_coincidences(points[0], l0), pruned0 ? 1 : 0);
    EXPECT_EQ(internal_coincidences(points[1], l1), pruned1 ? 1 : 0);
    EXPECT_EQ(internal_coincidences(points[0], l1) + internal_coincidences(points[1], l0), 0);
    ZRV_erase_g(h, s);
    ZRV_erase_g(h, l0);
    ZRV_erase_g(h, l1);
    for (ZRV2_g_node* p : points) ZRV_erase_g(h, p);
  }
}

// A contact point already on its line gets no second coincidence; the tangency still goes.
TEST_F(SetSplineTangentTest, ContactPointAlreadyOnTheLineIsNotPutThereAgain) {
  build(kParallelEnds, {1.0, 1.0}, {1.0, 1.0}, 5, 5, {0.0, 1.0});
  ASSERT_NE(relate(ZRV_COINCIDENT, points[0], l0), nullptr);
  ASSERT_NE(relate(ZRV_COINCIDENT, points[1], l1), nullptr);
  number();
  l0->direction_class = 5;
  l1->direction_class = 5;
  zrv2_prune_set_spline_tangent_pairs(s, &system()->internal_d_list);
  EXPECT_EQ((t0->status == PRUNED ? 1 : 0) + (t1->status == PRUNED ? 1 : 0), 1);
  EXPECT_EQ(internal_coincidences(points[0], l0) + internal_coincidences(points[1], l1), 0);
}

// Near miss: no point of the spline at the second contact parameter; only one tangency has a point,
// and nothing is decided.
TEST_F(SetSplineTangentTest, ContactWithoutAPointIsIgnored) {
  build(kParallelEnds, {1.0, 1.0}, {1.0, 1.0}, 5, 5, {0.0, 0.5});
  zrv2_prune_set_spline_tangent_pairs(s, &system()->internal_d_list);
  EXPECT_NE(t0->status, PRUNED);
  EXPECT_NE(t1->status, PRUNED);
  EXPECT_EQ(internal_coincidences(points[0], l0) + internal_coincidences(points[1], l1), 0);
}

// The tail walks the splines of scalable sets only: there one of the two tangencies goes and its
// contact point is put on its line. A spline of a rigid set, a cusp at a contact (no direction to
// compare) or a spline with one point on it: nothing.
TEST_F(SetSplineTangentTest, OnlySplinesOfScalableSetsWithTwoDirectedContactsAreLookedAt) {
  struct Case {
    const char* name;
    int set_type;
    const Polygon* polygon;
    std::vector<double> points_at;
    bool implied;
  };
  const Case cases[] = {
      {"spline of a scalable set", ZRV_SCALABLE_SET, &kPerpendicularEnds, {0.0, 1.0}, true},
      {"spline of a rigid set", ZRV_SET, &kPerpendicularEnds, {0.0, 1.0}, false},
      {"cusp at a contact", ZRV_SCALABLE_SET, &kCuspAtStart, {0.0, 1.0}, false},
      {"one point on the spline", ZRV_SCALABLE_SET, &kPerpendicularEnds, {0.0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const so = app.add_point(0, 0, "set");
    so->type = c.set_type;
    ZRV2_g_node* const set = ZRV_add_g(h, so);
    ASSERT_NE(set, nullptr);
    build(*c.polygon, {1.0, 1.0}, {1.0, -1.0}, 5, -5, c.points_at);
    ASSERT_EQ(ZRV_move_to_set(h, s, set), 1);
    zrv2_prune_set_coincidences(&system()->unknown_list, &system()->internal_d_list);
    const bool pruned0 = t0->status == PRUNED;
    const bool pruned1 = t1->status == PRUNED;
    EXPECT_EQ((pruned0 ? 1 : 0) + (pruned1 ? 1 : 0), c.implied ? 1 : 0);
    EXPECT_EQ(internal_coincidences(points[0], l0), pruned0 ? 1 : 0);
    if (points.size() > 1) {
      EXPECT_EQ(internal_coincidences(points[1], l1), pruned1 ? 1 : 0);
    }
    ZRV_erase_g(h, s);
    ZRV_erase_g(h, l0);
    ZRV_erase_g(h, l1);
    ZRV_erase_g(h, set);
    for (ZRV2_g_node* p : points) ZRV_erase_g(h, p);
  }
}

}  // namespace
