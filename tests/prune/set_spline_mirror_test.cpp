// A fixed spline of a rigid set whose SYMMETRY partner is already its exact mirror image about the
// axis: the direction relation that ties the partner to the axis says nothing more and goes (T44).

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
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
