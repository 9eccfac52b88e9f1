// A fixed spline of a rigid set whose SYMMETRY partner is already its exact mirror image about the
// axis: the direction relation that ties the partner to the axis says nothing more and goes (T44).
// A spline of a scalable set touched by two lines that are parallel or perpendicular, where its own
// directions at the two contacts already stand that way: the second tangency follows from its
// contact point lying on the line (T54).

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "geometry/dimensions/help_point.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/spline_set_rules.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::PatternModelTest;

class SetSplineMirrorTest : public PatternModelTest {
 protected:
  // A rigid cubic over four control points, mirrored in y when `mirrored`, its points moved up by `lift`.
  ZRV2_g_node* spline(bool mirrored, double lift) {
    const double base[4][2] = {{0, 1}, {1, 3}, {3, 3}, {4, 1}};
    double xy[8];
    for (int i = 0; i < 4; ++i) {
      xy[2 * i] = base[i][0];
      xy[2 * i + 1] = (mirrored ? -base[i][1] : base[i][1]) + lift;
    }
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy;
    r.knots = knots;
    zrv_test::FakeGeometry* const g = app.add_point(0, 0, mirrored ? "t" : "s");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h, g, &r, &status);
    EXPECT_NE(n, nullptr) << status;
    return n;
  }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c = nullptr) {
    zrv_test::FakeDimension* const dim = app.add_dimension(type, 0.0, nullptr, nullptr);
    ZRV2_d_node* const d = c != nullptr ? ZRV_add_d3(h, dim, a, b, c) : ZRV_add_d(h, dim, a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
};

// The partner an exact mirror image: its PARALLEL to the axis goes. A partner off its mirror place,
// without a direction relation to the axis, a spline of the set that is not fixed, or one of a
// scalable set: nothing.
TEST_F(SetSplineMirrorTest, ExactMirrorPartnerLosesItsDirectionRelationToTheAxis) {
  struct Case {
    const char* name;
    double partner_lift;
    bool related, fixed, pruned;
    int set_type = ZRV_SET;
    bool through_line = false;  // the partner's relation reaches the axis through a line
  };
  const Case cases[] = {
      {"exact mirror", 0.0, true, true, true},
      // Plain control vectors, the partner's half a unit off its mirror place: no mirror, nothing goes.
      {"partner off its mirror place", 0.5, true, true, false},
      {"no direction relation to the axis", 0.0, false, true, false},
      {"spline not fixed", 0.0, true, false, false},
      {"spline of a scalable set", 0.0, true, true, false, ZRV_SCALABLE_SET},
      {"exact mirror, related to the axis through a line", 0.0, true, true, true, ZRV_SET, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zrv_test::FakeGeometry* const so = app.add_point(0, 0, "set");
    so->type = c.set_type;
    ZRV2_g_node* const set = ZRV_add_g(h, so);
    ASSERT_NE(set, nullptr);
    ZRV2_g_node* const s = spline(false, 0.0);
    ZRV2_g_node* const t = spline(true, c.partner_lift);
    const Node axis = line(0, 0, 1, 0);
    ASSERT_TRUE(s != nullptr && t != nullptr);
    ASSERT_EQ(ZRV_move_to_set(h, s, set), 1);
    if (c.fixed) ZRV_fix(h, s);
    relate(ZRV_SYMMETRIC, s, t, axis.node);
    relate(ZRV_PARALLEL, s, axis.node);
    const Node between = line(0, 2, 1, 0);
    ZRV2_d_node* const partner_line = c.through_line ? relate(ZRV_PARALLEL, t, between.node) : nullptr;
    ZRV2_d_node* const partner_parallel =
        !c.related ? nullptr : relate(ZRV_PARALLEL, c.through_line ? between.node : t, axis.node);
    ready();
    root()->counts.splines = 2;
    EXPECT_EQ(zrv2_prune_set_splines(&root()->unknown_list, &root()->counts), c.pruned ? 1 : 0);
    // The relation of the path that reaches the axis goes; the rest of the path stays.
    if (partner_parallel != nullptr) {
      EXPECT_EQ(partner_parallel->status == PRUNED, c.pruned);
    }
    if (partner_line != nullptr) {
      EXPECT_NE(partner_line->status, PRUNED);
    }
    // Fewer than two splines counted: not looked at.
    root()->counts.splines = 1;
    EXPECT_EQ(zrv2_prune_set_splines(&root()->unknown_list, &root()->counts), 0);
    erase_all();
  }
}

}  // namespace

namespace {

using zrv_test::PatternModelTest;

// The quadratic spline (0, 0), (1, 0), (1, 1) runs along x at 0 and along y at 1 (a cusp at 0 where
// the middle point is dropped onto the first). Lines L1 and L2, perpendicular by class, touch it at
// parameters 0 and 1; points P1 and P2 lie on it there.
class SetSplineTangentPairsTest : public PatternModelTest {
 protected:
  ZRV2_g_node* quadratic(bool cusp) {
    double xy[6] = {0, 0, 1, 0, 1, 1};
    if (cusp) xy[2] = 0, xy[3] = 0;
    double knots[6] = {0, 0, 0, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 2;
    r.cp_n = 3;
    r.cp_vectors = xy;
    r.knots = knots;
    zrv_test::FakeGeometry* const g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h, g, &r, &status);
    EXPECT_NE(n, nullptr) << status;
    return n;
  }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, nullptr, nullptr), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // The help parameter of c on g at t, not driven.
  void at(ZRV2_d_node* c, ZRV2_g_node* g, double t) {
    c->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    ZRV2_p_node* const p = ZRV_parameter_node(h, nullptr, g, c);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->help_point(), nullptr);
    p->help_point()->set_parameter(t);
    if (p->fixity != 0) p->toggle_help_parameter();
  }
  // Internal COINCIDENTs between a and b.
  int internal_coincidences(ZRV2_g_node* a, ZRV2_g_node* b) {
    int n = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d != nullptr && d->kind == COINCIDENT &&
          ((d->first_end_node() == a && d->second_end_node() == b) ||
           (d->first_end_node() == b && d->second_end_node() == a)))
        ++n;
    });
    return n;
  }
};

// The tail walks the splines of scalable sets only: there one of the two tangencies goes (the later
// in the spline's tangency order) and its contact point is put on its line. A spline of a rigid set,
// a cusp at a contact (no direction to compare) or a spline with one point on it: nothing.
TEST_F(SetSplineTangentPairsTest, OnlySplinesOfScalableSetsWithTwoDirectedContactsAreLookedAt) {
  struct Case {
    const char* name;
    int set_type;
    bool cusp, two_points, pruned;
  };
  const Case cases[] = {
      {"spline of a scalable set", ZRV_SCALABLE_SET, false, true, true},
      {"spline of a rigid set", ZRV_SET, false, true, false},
      {"cusp at a contact", ZRV_SCALABLE_SET, true, true, false},
      {"one point on the spline", ZRV_SCALABLE_SET, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zrv_test::FakeGeometry* const so = app.add_point(0, 0, "set");
    so->type = c.set_type;
    ZRV2_g_node* const set = ZRV_add_g(h, so);
    ZRV2_g_node* const s = quadratic(c.cusp);
    ASSERT_TRUE(set != nullptr && s != nullptr);
    ASSERT_EQ(ZRV_move_to_set(h, s, set), 1);
    const Node l1 = line(0, 0, 1, 0), l2 = line(1, 1, 0, 1);
    const Node p1 = point(0, 0), p2 = point(1, 1);
    ZRV2_d_node* const t1 = relate(ZRV_TANGENT, l1.node, s);
    ZRV2_d_node* const t2 = relate(ZRV_TANGENT, l2.node, s);
    ZRV2_d_node* const on1 = relate(ZRV_COINCIDENT, p1.node, s);
    ZRV2_d_node* const on2 = c.two_points ? relate(ZRV_COINCIDENT, p2.node, s) : nullptr;
    ready();
    l1.node->direction_class = 3;
    l2.node->direction_class = -3;
    at(t1, s, 0.0);
    at(t2, s, 1.0);
    at(on1, s, 0.0);
    if (on2 != nullptr) at(on2, s, 1.0);
    zrv2_prune_set_coincidences(&root()->unknown_list, &root()->internal_d_list);
    const bool pruned1 = t1->status == PRUNED;
    const bool pruned2 = t2->status == PRUNED;
    EXPECT_EQ((pruned1 ? 1 : 0) + (pruned2 ? 1 : 0), c.pruned ? 1 : 0);
    EXPECT_EQ(internal_coincidences(p1.node, l1.node), pruned1 ? 1 : 0);
    EXPECT_EQ(internal_coincidences(p2.node, l2.node), pruned2 ? 1 : 0);
    erase_all();
  }
}

}  // namespace
