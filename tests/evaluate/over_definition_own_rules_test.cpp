// The over-definition rules that belong to the dimension system: constraints made redundant by
// curves whose shapes follow other geometry, and a tangent to a parametric curve carried by two of
// its defining points. Each case builds its own small model.

#include <gtest/gtest.h>

#include "evaluate/over_definition_pass.h"
#include "partition_fixture.h"
#include "support/fake_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

class OwnRulesModel : public PartitionTest {
 protected:
  OwnRulesModel() {
    zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
    app.register_with(handle);
  }
  // The parabola (x + u, y + u^2) with its vertex at (x, y).
  ZRV2_g_node* parabola(double x, double y) {
    zrv_test::FakeGeometry* const g = app.add_point(x, y);
    g->type = ZRV_PARAMETRIC;
    return add(root(), g, kGKindParametric, false);
  }
  ZRV2_d_node_list* constraints() const { return &root()->d_list; }
};

// ---- Identity of two curves whose shapes follow other geometry ----

struct IdentityCase {
  int second_class;  // identity class of the second curve's defining point (the first's is 3)
  bool dependent;    // the curves follow their points
  int status;
};

class DependentIdentityTest : public OwnRulesModel, public ::testing::WithParamInterface<IdentityCase> {};

// Implied when the curves follow geometry of the same identity classes, not resolvable when they do
// not; a pair of curves with shapes of their own is left alone.
TEST_P(DependentIdentityTest, ReleasedByTheDefiningClasses) {
  const IdentityCase& c = GetParam();
  ZRV2_g_node* const a = parabola(0, 0);
  ZRV2_g_node* const b = parabola(0, 0);
  ZRV2_g_node* const p = point(root(), 0, 0);
  ZRV2_g_node* const q = point(root(), 0, 0);
  if (c.dependent) {
    join(a, p, DEPENDENCE);
    join(b, q, DEPENDENCE);
  }
  p->identity_class = 3;
  q->identity_class = c.second_class;
  ZRV2_d_node* const same = join(a, b, IDENTICAL);
  same->d_flags |= ZRV2_d_node::kIdentity;
  const int before = same->status;
  const int changed = zrv2_prune_axis_dependences(constraints(), nullptr);
  EXPECT_EQ(same->status, c.status < 0 ? before : c.status);
  EXPECT_EQ(changed, c.status == PRUNED ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DependentIdentityTest,
                         ::testing::Values(IdentityCase{3, true, PRUNED}, IdentityCase{4, true, NOT_RESOLVABLE},
                                           IdentityCase{3, false, -1}));

// ---- A constraint between a curve and the geometry that defines it ----

struct DefiningCase {
  double point_y;  // the defining point at (0, point_y); the curve's vertex is at the origin
  int status;
};

class DefiningConstraintTest : public OwnRulesModel, public ::testing::WithParamInterface<DefiningCase> {};

// Held by the definition (PRUNED and held) when it holds at the present positions; not resolvable
// otherwise.
TEST_P(DefiningConstraintTest, HeldWhenItHoldsOrIsNamed) {
  const DefiningCase& c = GetParam();
  // Through the interface, so that the coincidence has its help point on the curve to be checked.
  zrv_test::FakeGeometry* const g = app.add_point(0, 0);
  g->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const curve = ZRV_add_g(handle, g);
  ZRV2_g_node* const vertex = ZRV_add_g(handle, app.add_point(0, c.point_y));
  ASSERT_NE(curve, nullptr);
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(ZRV_add_d(handle, app.add_dimension(ZRV_DEPENDENCE, 0.0, nullptr, nullptr), curve, vertex), nullptr);
  ZRV2_d_node* const on = ZRV_add_d(handle, app.add_dimension(ZRV_COINCIDENT, 0.0, nullptr, nullptr), curve, vertex);
  ASSERT_NE(on, nullptr);
  ASSERT_EQ(on->dimension_system(), root());
  const int changed = zrv2_prune_axis_dependences(constraints(), nullptr);
  EXPECT_EQ(on->status, c.status);
  EXPECT_EQ(on->test_flag(ZRV2_d_node::kHeld) != 0, c.status == PRUNED);
  EXPECT_EQ(changed, c.status == PRUNED ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefiningConstraintTest,
                         ::testing::Values(DefiningCase{0.0, PRUNED}, DefiningCase{3.0, NOT_RESOLVABLE}));

// ---- A tangent through two defining points of a parametric curve ----

struct TangentCase {
  double line_y;      // the line runs along y = line_y; the curve's vertex is at the origin
  bool both_on_line;  // both defining points are coincident with the line
  int parametric_count;
  bool pruned;
};

class DefiningPointTangentTest : public OwnRulesModel, public ::testing::WithParamInterface<TangentCase> {};

// Where the curve touches the line through two of its defining points the tangent is implied by the
// definition: released PRUNED and held. A line through one of them only, a line that misses the
// curve, and a count without parametric curves keep the tangent.
TEST_P(DefiningPointTangentTest, PrunedOnlyThroughTwoDefiningPointsThatTheCurveTouches) {
  const TangentCase& c = GetParam();
  ZRV2_g_node* const curve = parabola(0, 0);
  ZRV2_g_node* const a = point(root(), -1, c.line_y);
  ZRV2_g_node* const b = point(root(), 1, c.line_y);
  ZRV2_g_node* const along = line(root(), 0, c.line_y, 1, 0);
  join(curve, a, DEPENDENCE);
  join(curve, b, DEPENDENCE);
  join(along, a, COINCIDENT);
  if (c.both_on_line) join(along, b, COINCIDENT);
  ZRV2_d_node* const tangent = join(curve, along, TANGENT);
  const int before = tangent->status;
  const int changed = zrv2_prune_parametric_tangent_points(root(), &root()->unknown_list, c.parametric_count);
  EXPECT_EQ(changed, c.pruned ? 1 : 0);
  EXPECT_EQ(tangent->status, c.pruned ? PRUNED : before);
  EXPECT_EQ(tangent->test_flag(ZRV2_d_node::kHeld) != 0, c.pruned);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefiningPointTangentTest,
                         ::testing::Values(TangentCase{0.0, true, 1, true}, TangentCase{0.0, false, 1, false},
                                           TangentCase{0.0, true, 0, false}, TangentCase{-1.0, true, 1, false}));

}  // namespace
