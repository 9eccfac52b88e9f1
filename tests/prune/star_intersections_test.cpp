// Equal-relative-transform stars between two fixed circles or curves (tail rule T10): a transform
// that would have to move one fixed circle onto another at a different place, or one curve onto a
// curve of another shape, cannot be resolved, so the star and its spokes are marked NOT_RESOLVABLE;
// circles about one centre, or a system without relative transforms counted, are left alone.

#include <gtest/gtest.h>

#include "nodes/constraints/equal_relative_transform.h"
#include "nodes/geometry/star_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"

namespace {

// One system per case: the stars made by the preparation are kit nodes outside an evaluation, and
// erasing their ends would leave them behind.
class StarIntersectionsTest : public zrv_test::PatternModelTest, public ::testing::WithParamInterface<int> {
 protected:
  static ZRV2_star_node* star_of(ZRV2_d_node* d) {
    auto* const ert = static_cast<ZRV2_equal_relative_transform*>(d->as_equal_relative_transform());
    return ert != nullptr ? ert->star : nullptr;
  }
};

TEST_P(StarIntersectionsTest, StarBetweenFixedCirclesApartIsNotResolvable) {
  struct Case {
    const char* name;
    double bx, by, br;  // the second fixed circle (the first is at the origin, radius 1)
    int relative_transforms;
    bool marked;
  };
  const Case cases[] = {
      {"circles apart", 3.0, 0.5, 1.0, 1, true},
      {"one centre, other radius", 0.0, 0.0, 2.0, 1, false},
      {"no relative transform counted", 3.0, 0.5, 1.0, 0, false},
  };
  {
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
    ASSERT_NE(rt, nullptr);
    const Node a = circle(0, 0, 1), b = circle(c.bx, c.by, c.br);
    ZRV_fix(h, a.node);
    ZRV_fix(h, b.node);
    ZRV2_d_node* const ert =
        ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, a.owner, b.owner), a.node, b.node, rt);
    ASSERT_NE(ert, nullptr);
    ready();
    root()->counts.relative_transforms = c.relative_transforms;
    ZRV2_star_node* const star = star_of(ert);
    ASSERT_NE(star, nullptr);
    zrv2_prune_star_intersections(&root()->unknown_list);
    EXPECT_EQ(star->status == NOT_RESOLVABLE, c.marked);
    for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke}) {
      ASSERT_NE(spoke, nullptr);
      EXPECT_EQ(spoke->status == NOT_RESOLVABLE, c.marked);
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, StarIntersectionsTest, ::testing::Values(0, 1, 2));

// The application's parametric curve (x + u, y + r u^2) over [-1, 1], r the geometry's radius: curves
// of one r are one shape, a rigid motion carries one onto another.
void scaled_parabola(double* p, double* d1, double* d2, void* g, double u) {
  const auto* const c = static_cast<zrv_test::FakeGeometry*>(g);
  if (p != nullptr) {
    p[0] = c->x + u;
    p[1] = c->y + c->radius * u * u;
  }
  if (d1 != nullptr) {
    d1[0] = 1.0;
    d1[1] = 2.0 * c->radius * u;
  }
  if (d2 != nullptr) {
    d2[0] = 0.0;
    d2[1] = 2.0 * c->radius;
  }
}

using StarBetweenCurvesTest = StarIntersectionsTest;

// Between two fixed curves, or two curves of one set, the star is marked when the rigid motion that
// carries the first curve's reference onto the second's leaves the copy off the second curve: a
// curve of another shape is marked, one of the same shape elsewhere is not, and two curves that are
// neither fixed nor in one set (free, or members of two sets) are not looked at.
TEST_P(StarBetweenCurvesTest, StarBetweenFixedCurvesOfOtherShapesIsNotResolvable) {
  struct Case {
    const char* name;
    double second_r;
    bool fixed;
    int sets;  // 0: no set; 1: both curves in one set; 2: each in a set of its own
    bool marked;
  };
  const Case cases[] = {
      {"same shape elsewhere", 1.0, true, 0, false},
      {"another shape", 2.0, true, 0, true},
      {"another shape, not fixed", 2.0, false, 0, false},
      {"another shape, free in one set", 2.0, false, 1, true},
      {"another shape, free in two sets", 2.0, false, 2, false},
  };
  const Case& c = cases[GetParam()];
  SCOPED_TRACE(c.name);
  zrv_test::install_parabola_callbacks(app, -1.0, 1.0);
  app.table().parametric_evaluator = scaled_parabola;
  app.register_with(h);
  ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
  ASSERT_NE(rt, nullptr);
  zrv_test::FakeGeometry* const ga = app.add_point(0, 0);
  zrv_test::FakeGeometry* const gb = app.add_point(3, 0.5);
  ga->type = gb->type = ZRV_PARAMETRIC;
  ga->radius = 1.0;
  gb->radius = c.second_r;
  ZRV2_g_node* const a = ZRV_add_g(h, ga);
  ZRV2_g_node* const b = ZRV_add_g(h, gb);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  if (c.fixed) {
    ZRV_fix(h, a);
    ZRV_fix(h, b);
  }
  if (c.sets > 0) {
    ZRV2_g_node* const first_set = rigid_set();
    ASSERT_EQ(ZRV_move_to_set(h, a, first_set), 1);
    ASSERT_EQ(ZRV_move_to_set(h, b, c.sets == 1 ? first_set : rigid_set()), 1);
  }
  ZRV2_d_node* const ert = ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, ga, gb), a, b, rt);
  ASSERT_NE(ert, nullptr);
  ready();
  root()->counts.relative_transforms = 1;
  ZRV2_star_node* const star = star_of(ert);
  ASSERT_NE(star, nullptr);
  zrv2_prune_star_intersections(&root()->unknown_list);
  EXPECT_EQ(star->status == NOT_RESOLVABLE, c.marked);
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke})
    EXPECT_EQ(spoke->status == NOT_RESOLVABLE, c.marked);
  zrv_test::fake_curve_callbacks::range() = {};
}
INSTANTIATE_TEST_SUITE_P(Cases, StarBetweenCurvesTest, ::testing::Values(0, 1, 2, 3, 4));

}  // namespace
