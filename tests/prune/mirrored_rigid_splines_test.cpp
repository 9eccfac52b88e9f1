// A fixed rigid spline in a set and a free rigid spline drawn as its mirror image about a fixed
// line, held there by a SYMMETRIC, with a PARALLEL of the free spline to the axis. A rigid spline's
// direction is its chord (first to last control point); the fixed spline's chord runs along the axis,
// so its mirror image does too and the PARALLEL repeats the direction part of the symmetry. The
// repetition is taken out once: the symmetry gives up its direction part when the chains of symmetries
// are reduced, and the PARALLEL, then the only carrier of the free spline's direction, is not pruned
// again at the set-spline step of the tail (before, it was, and the spline was left free to turn).
// The test measures the placed spline against its own mirror image of the fixed one.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prune/symmetry_tail_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class MirroredRigidSplinesTest : public zrv_test::SymmetrySketch {
 protected:
  // A rigid clamped cubic over [0, 1] with control points `xy`.
  ZRV2_g_node* rigid_spline(std::vector<double> xy, FakeGeometry** owner, const std::string& name) {
    *owner = app.add_point(0, 0, name);
    (*owner)->type = ZRV_SPLINE;
    std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy.data();
    r.knots = knots.data();
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h, *owner, &r, &status);
    EXPECT_NE(n, nullptr) << status;
    if (n != nullptr) nodes.push_back(n);
    return n;
  }
};

}  // namespace

TEST_F(MirroredRigidSplinesTest, RepeatedDirectionOfTheMirrorImageIsTakenOutOnce) {
  struct Case {
    const char* name;
    double turn;  // radians the mirrored spline starts turned by
  };
  const Case cases[] = {{"shifted start", 0.0}, {"shifted and turned start", 0.1}};
  const std::vector<double> fixed_xy = {0, 1, 1, 3, 3, 2, 4, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const set_owner = app.add_point(0, 0, "set");
    set_owner->type = ZRV_SET;
    ZRV2_g_node* const set = ZRV_add_g(h, set_owner);
    ASSERT_NE(set, nullptr);
    nodes.push_back(set);
    FakeGeometry* so = nullptr;
    FakeGeometry* to = nullptr;
    ZRV2_g_node* const s = rigid_spline(fixed_xy, &so, "s");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(ZRV_move_to_set(h, s, set), 1);
    ZRV_fix(h, s);
    // The mirror image over the x axis, turned and shifted away from its place.
    std::vector<double> mirrored;
    for (std::size_t i = 0; i < fixed_xy.size(); i += 2) {
      const double x = fixed_xy[i], y = -fixed_xy[i + 1];
      mirrored.push_back(0.3 + std::cos(c.turn) * x - std::sin(c.turn) * y);
      mirrored.push_back(-0.2 + std::sin(c.turn) * x + std::cos(c.turn) * y);
    }
    ZRV2_g_node* const t = rigid_spline(mirrored, &to, "t");
    ASSERT_NE(t, nullptr);
    FakeGeometry* const axis = app.add_line(0, 0, 1, 0, "axis");
    ZRV2_g_node* const na = add(axis, true);
    ZRV2_d_node* const sym = mirror(so, s, to, t, na);
    ASSERT_NE(sym, nullptr);
    ZRV2_d_node* const parallel = constrain(ZRV_PARALLEL, 0.0, to, t, axis, na);
    ASSERT_NE(parallel, nullptr);

    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NE(watcher.released_at_position(parallel), tail(44));
    EXPECT_NE(watcher.status(parallel), PRUNED);
    bool placed = true;
    for (double u : {0.0, 0.3, 0.5, 0.8, 1.0}) {
      double a[2] = {0, 0};
      double b[2] = {0, 0};
      ASSERT_EQ(ZRV_spline_evaluator(h, s, u, 0, 0, a), ZRV_BS_STATUS_OK);
      ASSERT_EQ(ZRV_spline_evaluator(h, t, u, 0, 0, b), ZRV_BS_STATUS_OK);
      placed = placed && std::hypot(b[0] - a[0], b[1] + a[1]) < 1e-8;
    }
    EXPECT_TRUE(placed);
    EXPECT_EQ(ZRV_status_d(h, sym), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, parallel), D_SOLVED);
    EXPECT_EQ(ZRV_status_g(h, t), G_WELL_DEFINED);
    clear();
    watcher = zrv_test::StarWatcher();
  }
}
