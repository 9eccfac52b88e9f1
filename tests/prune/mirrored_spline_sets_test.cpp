// Two sets, each holding a cubic arch whose ends are its first and last control points, the ends of
// the second set's arch the mirror images of the first's about a fixed axis. A line touches the
// first arch at its top; its mirror image touches the second. With every rigid set solved as a whole
// (SOLVE_ALL_OVER_RIGID) the second tangency is what the symmetry and the first tangency already say,
// and the symmetry tail releases it; a second tangency that touches from the other side (a circle on
// the concave side) is not the mirror image of the first and stays, as does everything while the
// option is off or when both arches share one set.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "prune/symmetry_tail_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class MirroredSplineSetsTest : public zrv_test::SymmetrySketch {
 protected:
  struct Arch {
    std::array<FakeGeometry*, 4> points{};
    std::array<ZRV2_g_node*, 4> nodes{};
    FakeGeometry* owner = nullptr;
    ZRV2_g_node* node = nullptr;
  };
  // The arch over (0, 1), (1, 3), (3, 3), (4, 1), mirrored in y when `mirrored`, shifted by (dx, dy).
  Arch arch(bool mirrored, double dx, double dy) {
    Arch a;
    const double xy[4][2] = {{0, 1}, {1, 3}, {3, 3}, {4, 1}};
    std::vector<double> flat;
    for (int i = 0; i < 4; ++i) {
      const double x = xy[i][0] + dx;
      const double y = (mirrored ? -xy[i][1] : xy[i][1]) + dy;
      a.points[i] = app.add_point(x, y);
      a.nodes[i] = add(a.points[i]);
      flat.push_back(x);
      flat.push_back(y);
    }
    a.owner = app.add_point(0, 0, mirrored ? "arch'" : "arch");
    a.owner->type = ZRV_SPLINE;
    std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = flat.data();
    r.cp_g_nodes = a.nodes.data();
    r.knots = knots.data();
    int status = -1;
    a.node = ZRV_add_spline_g(h, a.owner, &r, &status);
    EXPECT_NE(a.node, nullptr) << status;
    if (a.node != nullptr) nodes.push_back(a.node);
    return a;
  }
  ZRV2_g_node* make_set() {
    FakeGeometry* const owner = app.add_point(0, 0, "set");
    owner->type = ZRV_SET;
    ZRV2_g_node* const set = ZRV_add_g(h, owner);
    EXPECT_NE(set, nullptr);
    nodes.push_back(set);
    return set;
  }
  void into(ZRV2_g_node* set, const Arch& a) {
    EXPECT_EQ(ZRV_move_to_set(h, a.node, set), 1);
    for (int i : {0, 3}) EXPECT_EQ(ZRV_move_to_set(h, a.nodes[i], set), 1);
  }
};

TEST_F(MirroredSplineSetsTest, MirroredTangencyOfTheSecondSetIsReleasedOnlyWhenItRepeatsTheFirst) {
  struct Case {
    const char* name;
    bool option;
    bool one_set;
    bool concave_image;  // the image touches the second arch from its concave side
    bool released;
  };
  const Case cases[] = {
      {"mirrored tangency", true, false, false, true},
      {"option off", false, false, false, false},
      {"both arches in one set", true, true, false, false},
      {"image touching from the other side", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV_set_option(h, c.option ? ZRV_OP_SOLVE_ALL_OVER_RIGID_ON : ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF);
    FakeGeometry* const axis = app.add_line(0, 0, 1, 0, "axis");
    ZRV2_g_node* const na = add(axis, true);
    const Arch first = arch(false, 0.0, 0.0);
    const Arch second = arch(true, 0.05, -0.04);  // a moved start
    ASSERT_NE(first.node, nullptr);
    ASSERT_NE(second.node, nullptr);
    ZRV2_g_node* const e1 = make_set();
    ZRV2_g_node* const e2 = c.one_set ? e1 : make_set();
    into(e1, first);
    into(e2, second);
    for (int i : {0, 3}) {
      constrain(ZRV_COINCIDENT, 0.0, first.points[i], first.nodes[i], first.owner, first.node);
      constrain(ZRV_COINCIDENT, 0.0, second.points[i], second.nodes[i], second.owner, second.node);
      mirror(first.points[i], first.nodes[i], second.points[i], second.nodes[i], na);
    }
    // The top of the arch is (2, 2.5); a line (a circle, where the image touches from the other side)
    // touches it from above.
    FakeGeometry* const t = c.concave_image ? app.add_circle(2, 3.5, 1.0, "t") : app.add_line(0, 2.5, 1, 0, "t");
    ZRV2_g_node* const nt = add(t);
    FakeGeometry* const t_image =
        c.concave_image ? app.add_circle(2, -1.5, 1.0, "t'") : app.add_line(0, -2.5, 1, 0, "t'");
    ZRV2_g_node* const nt_image = add(t_image);
    mirror(t, nt, t_image, nt_image, na);
    ZRV2_d_node* const source = constrain(ZRV_TANGENT, 0.0, first.owner, first.node, t, nt);
    ZRV2_d_node* const image = constrain(ZRV_TANGENT, 0.0, second.owner, second.node, t_image, nt_image);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(image, nullptr);
    const int result = evaluate();
    EXPECT_EQ(watcher.status(image) == PRUNED, c.released);
    EXPECT_NE(watcher.status(source), PRUNED);
    if (c.released) {
      // Solved from the moved start: the ends are mirror images and the image line touches the second
      // arch at its lowest point, as measured here.
      EXPECT_EQ(result, ZRV_FULL_EVAL);
      for (int i : {0, 3}) {
        EXPECT_NEAR(second.points[i]->x, first.points[i]->x, 1e-6);
        EXPECT_NEAR(second.points[i]->y, -first.points[i]->y, 1e-6);
      }
      // Signed distances of samples of the second arch from the image line: one sign, nearest zero.
      double nearest = 1e9, farthest = -1e9;
      for (int k = 0; k <= 400; ++k) {
        double at[2] = {0, 0};
        ASSERT_EQ(ZRV_spline_evaluator(h, second.node, k / 400.0, 0, 0, at), ZRV_BS_STATUS_OK);
        const double d = t_image->dx * (at[1] - t_image->y) - t_image->dy * (at[0] - t_image->x);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
      }
      EXPECT_NEAR(nearest, 0.0, 1e-4);
      EXPECT_GT(farthest, 0.1);
    }
    clear();
    watcher = zrv_test::StarWatcher();
  }
}

}  // namespace
