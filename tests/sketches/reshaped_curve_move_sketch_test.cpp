// A move that tells the solver an application curve was reshaped (the curve is handed over without a
// matrix), solved through the ZRV_ functions: the point held on the curve and on a fixed line follows
// the new shape, whether the application can take the reshaping back for a moment or not. The test
// measures the point on the curve as the application now holds it.

#include <gtest/gtest.h>

#include <cmath>

#include "support/fake_curves.h"
#include "support/spline_records.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

// The application's two shapes of its curve (the parabola with its vertex at the geometry's (x, y)):
// the one it has just made and the one before. Taking the reshaping back puts the old vertex in place,
// regenerating puts the new one back; an application that cannot take it back answers 0 and leaves
// the curve as it is.
struct Reshaping {
  zrv_test::FakeGeometry* curve = nullptr;
  double old_y = 0.0, new_y = 0.0;
  bool can_undo = true;
  int undos = 0, regenerations = 0;
};
Reshaping& reshaping() {
  static Reshaping r;
  return r;
}
int undo_regenerate(void* g) {
  Reshaping& r = reshaping();
  if (g != r.curve) return 0;
  ++r.undos;
  if (!r.can_undo) return 0;
  r.curve->y = r.old_y;
  return 1;
}
void regenerate(void* g) {
  Reshaping& r = reshaping();
  if (g != r.curve) return;
  ++r.regenerations;
  r.curve->y = r.new_y;
}

}  // namespace

// The parabola's vertex is raised from y = 0 to y = 1; P lies on it and on the fixed line x = 0.5, so
// it must rise from (0.5, 0.25) to (0.5, 1.25). A curve whose reshaping cannot be taken back is asked
// once to undo and keeps its new shape through every phase; one that can is put back into its new
// shape for each compute pass. Neither is moved by a transform, so the move is met exactly.
TEST(ReshapedCurveMoveSketchTest, PointOnAReshapedCurveFollowsTheNewShape) {
  for (const bool can_undo : {false, true}) {
    SCOPED_TRACE(can_undo ? "the application takes the reshaping back" : "the application cannot take it back");
    zrv_test::ZrvSketch s;
    zrv_test::install_parabola_callbacks(s.app, -2.0, 2.0);
    s.app.table().parametric_undo_regenerate = undo_regenerate;
    s.app.table().parametric_regenerate = regenerate;
    s.app.register_with(s.h);
    zrv_test::FakeGeometry* const curve = s.app.add_point(0.0, 0.0, "parabola");
    curve->type = ZRV_PARAMETRIC;
    s.keep(curve, true);
    zrv_test::FakeGeometry* const line = s.keep(s.app.add_line(0.5, 0.0, 0.0, 1.0), true);
    zrv_test::FakeGeometry* const p = s.keep(s.app.add_point(0.4, 0.3, "p"), false);
    ZRV2_d_node* const on_curve = s.constrain(ZRV_COINCIDENT, 0.0, p, curve);
    ZRV2_d_node* const on_line = s.constrain(ZRV_COINCIDENT, 0.0, p, line);
    ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    ASSERT_NEAR(p->x, 0.5, kTolerance);
    ASSERT_NEAR(p->y, 0.25, kTolerance);

    reshaping() = {curve, 0.0, 1.0, can_undo, 0, 0};
    curve->y = 1.0;
    ZRV2_g_node* moved[] = {s.node_of(curve)};
    const int outcome = ZRV_move_and_evaluate(s.h, 1, moved, nullptr, nullptr, nullptr, ZRV_STANDARD_SOLVE);
    EXPECT_EQ(outcome, ZRV_M_AND_E_SOLVED_EXACTLY);
    EXPECT_DOUBLE_EQ(curve->y, 1.0) << "the curve ends in its new shape";
    EXPECT_DOUBLE_EQ(curve->x, 0.0);
    EXPECT_NEAR(p->x, 0.5, kTolerance);
    EXPECT_NEAR(p->y, 1.25, kTolerance);
    EXPECT_NEAR(p->y - curve->y - (p->x - curve->x) * (p->x - curve->x), 0.0, kTolerance);
    EXPECT_EQ(ZRV_status_d(s.h, on_curve), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(s.h, on_line), D_SOLVED);
    if (can_undo) {
      EXPECT_GE(reshaping().undos, 1);
      EXPECT_GE(reshaping().regenerations, 2) << "forward again for each compute pass";
    } else {
      EXPECT_EQ(reshaping().undos, 1) << "a refused undo is not asked for again";
      EXPECT_GE(reshaping().regenerations, 1);
    }
    reshaping() = {};
  }
}

// The application reshapes a fixed rigid spline (its control vectors raised by 1, handed over with
// ZRV_update_spline) and moves it without a matrix: the point held on the spline and on the fixed line
// x = 2 follows the new shape, from the Bezier's middle (2, 1.5) to (2, 2.5), and the spline itself is
// not moved by any transform.
TEST(ReshapedCurveMoveSketchTest, PointOnAReshapedSplineFollowsTheNewShape) {
  zrv_test::ZrvSketch s;
  double xy[] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_RIGID, 3, 4, xy, knots);
  zrv_test::FakeGeometry* const owner = s.app.add_point(0, 0, "spline");
  owner->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const spline = ZRV_add_spline_g(s.h, owner, &r, &status);
  ASSERT_NE(spline, nullptr) << status;
  ZRV_fix(s.h, spline);
  s.geometry.push_back(owner);
  s.nodes.push_back(spline);
  zrv_test::FakeGeometry* const line = s.keep(s.app.add_line(2.0, 0.0, 0.0, 1.0), true);
  zrv_test::FakeGeometry* const p = s.keep(s.app.add_point(2.1, 1.4, "p"), false);
  ZRV2_d_node* const on_spline = s.constrain(ZRV_COINCIDENT, 0.0, p, owner);
  s.constrain(ZRV_COINCIDENT, 0.0, p, line);
  ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  ASSERT_NEAR(p->x, 2.0, kTolerance);
  ASSERT_NEAR(p->y, 1.5, kTolerance);

  double raised[8];
  for (int i = 0; i < 8; ++i) raised[i] = xy[i] + (i % 2 == 1 ? 1.0 : 0.0);
  ZRV_spline_data change{};
  change.mask = ZRV_BS_CP_VECTORS;
  change.cp_vectors = raised;
  ASSERT_EQ(ZRV_update_spline(s.h, spline, &change), ZRV_BS_STATUS_OK);
  const std::size_t reports = s.app.transforms.size();
  ZRV2_g_node* moved[] = {spline};
  EXPECT_EQ(ZRV_move_and_evaluate(s.h, 1, moved, nullptr, nullptr, nullptr, ZRV_STANDARD_SOLVE),
            ZRV_M_AND_E_SOLVED_EXACTLY);
  EXPECT_NEAR(p->x, 2.0, kTolerance);
  EXPECT_NEAR(p->y, 2.5, kTolerance);
  EXPECT_EQ(ZRV_status_d(s.h, on_spline), D_SOLVED);
  for (std::size_t i = reports; i < s.app.transforms.size(); ++i)
    EXPECT_NE(s.app.transforms[i].geometry, owner) << "the spline is not transformed";
}
