// Drags of lines held by their constraints: a drag reports success only when the model it leaves
// meets its constraints, and a line that cannot reach the drag target still follows it as far as
// its constraints allow. Each test builds a sketch through the ZRV_ interface, drags, and measures
// the result itself.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class DragOutcomeSolveTest : public ::testing::Test {
 protected:
  DragOutcomeSolveTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~DragOutcomeSolveTest() override { ZRV_delete_dimension_system(h); }

  int drag(ZRV2_g_node* node, int type, double tx, double ty) {
    const double shift[9] = {1, 0, tx, 0, 1, ty, 0, 0, 1};
    const double* transforms[] = {shift};
    const double values[] = {0.0};
    const int kinds[] = {type};
    ZRV2_g_node* nodes[] = {node};
    int outcome = -1;
    ZRV_dynamic_evaluateg(h, 1, nodes, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
    return outcome;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

// Distance from a point to an (unbounded) line of the fake model.
double point_line_distance(const zrv_test::FakeGeometry* p, const zrv_test::FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}

struct Shift {
  const char* name;
  double tx, ty;
  double x;  // where the line must stand afterwards
};

class TranslatedHeldLineTest : public DragOutcomeSolveTest, public ::testing::WithParamInterface<Shift> {};

// A vertical line held at distance 2 from a fixed point and square to a fixed horizontal line is
// fully placed (up to its side). Dragged by translation along itself it follows; dragged across it
// cannot, and it stays at x = 2: either way the drag succeeds with both constraints met. (The drag
// across once reported success with the line moved off to x = 5.08: the kit-made help point at the
// drag target was tied to the fixed point through a split piece taken as met where it was resolved.)
TEST_P(TranslatedHeldLineTest, DragKeepsTheDistanceAndTheRightAngle) {
  const Shift s = GetParam();
  zrv_test::FakeGeometry* const f = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const p = app.add_point(0, 0);
  zrv_test::FakeGeometry* const l = app.add_line(2, 0, 0, 1);
  ZRV2_g_node* const nf = ZRV_add_g(h, f);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV2_g_node* const nl = ZRV_add_g(h, l);
  ZRV_fix(h, nf);
  ZRV_fix(h, np);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 2.0, l, p), nl, np), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, l, f), nl, nf), nullptr);
  ZRV2_g_node* const all[] = {nf, np, nl};
  ASSERT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);

  EXPECT_EQ(drag(nl, ZRV_DT_TRANSLATION, s.tx, s.ty), ZRV_DRAG_SUCCEEDED);
  EXPECT_NEAR(point_line_distance(p, l), 2.0, 1e-9);
  EXPECT_NEAR(l->dx * f->dx + l->dy * f->dy, 0.0, 1e-9);
  EXPECT_NEAR(l->x, s.x, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Shifts, TranslatedHeldLineTest,
                         ::testing::Values(Shift{"Across", 3.0, 1.0, 2.0}, Shift{"AlongItself", 0.0, 3.0, 2.0}),
                         [](const ::testing::TestParamInfo<Shift>& info) { return std::string(info.param.name); });

struct Turn {
  const char* name;
  double matrix[9];
  double through_x, through_y;  // a point the dragged line must pass through afterwards
  bool reachable;               // the whole target line can be met
};

class TransformOnlyLineTest : public DragOutcomeSolveTest, public ::testing::WithParamInterface<Turn> {};

// A line held at distance 2 from a fixed point, dragged by the older entry (transform only). A
// target at that distance (the line turned about the point) is met exactly. A target out of reach
// (the line moved to distance 6) is followed as far as the distance allows: the line's hold is
// loosened to a help point one unit along the target line from its base point, and the line ends
// through that point at distance 2, not left where it was.
TEST_P(TransformOnlyLineTest, LineFollowsTheTargetAsFarAsItsDistanceAllows) {
  const Turn turn = GetParam();
  zrv_test::FakeGeometry* const p = app.add_point(0, 0);
  zrv_test::FakeGeometry* const l = app.add_line(2, 0, 0, 1);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV2_g_node* const nl = ZRV_add_g(h, l);
  ZRV_fix(h, np);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 2.0, l, p), nl, np), nullptr);
  ZRV2_g_node* const all[] = {np, nl};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);

  const double* transforms[] = {turn.matrix};
  ZRV2_g_node* nodes[] = {nl};
  int outcome = -1;
  ZRV_old_transform_and_evaluate2(h, 1, nodes, transforms, nullptr, ZRV_DRAG_POSSIBLE, &outcome, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
  EXPECT_NEAR(point_line_distance(p, l), 2.0, 1e-9);
  zrv_test::FakeGeometry through;
  through.x = turn.through_x;
  through.y = turn.through_y;
  EXPECT_NEAR(point_line_distance(&through, l), 0.0, 1e-9);
  if (turn.reachable) {
    // The target line's direction (the original (0, 1) turned by the matrix), either sense.
    EXPECT_NEAR(std::fabs(l->dx * turn.matrix[4] - l->dy * turn.matrix[1]), 0.0, 1e-9);
  } else {
    EXPECT_GT(std::fabs(l->dx), 0.1);  // no longer the vertical line it was
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, TransformOnlyLineTest,
                         ::testing::Values(Turn{"TurnedAboutThePoint", {0, -1, 0, 1, 0, 0, 0, 0, 1}, 0.0, 2.0, true},
                                           Turn{"OutOfReach", {1, 0, 4, 0, 1, 0, 0, 0, 1}, 6.0, 1.0, false}),
                         [](const ::testing::TestParamInfo<Turn>& info) { return std::string(info.param.name); });

}  // namespace
