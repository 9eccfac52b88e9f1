// Under-definition analysis driven directly on nodes after a solve: the verdict corrections and the
// spread to neighbours and help parameters.

#include <gtest/gtest.h>

#include "graph_walk_fixture.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

class UnderDefinedTest : public GraphTest {
 protected:
  static void solved(ZRV2_g_node* g, int status) {
    g->status = status;
    g->underdefined_flags = status == UNDER_DEF ? 0 : -1;
  }
};

TEST_F(UnderDefinedTest, LineHeldParallelToAFixedLineIsFreeInPosition) {
  // An internal ANGLE without data asks for 0: the line is held parallel to the fixed line.
  ZRV2_g_node* fixed = line();
  fixed->fixity = kFixityFixed;
  const int fixed_status = fixed->status;
  ZRV2_g_node* l = line();
  ZRV2_d_node* angle = join(l, fixed, ANGLE);
  ASSERT_NEAR(angle->required_value(), 0.0, 1e-12);
  solved(l, WELL_DEF);
  EXPECT_EQ(l->analyse_under_definition(), 1);
  EXPECT_EQ(l->status, UNDER_DEF);
  EXPECT_EQ(l->underdefined_flags, 16);
  EXPECT_EQ(fixed->status, fixed_status);

  // A second constraint on the line: the pattern no longer applies.
  ZRV2_g_node* p = point();
  join(l, p, COINCIDENT);
  solved(l, WELL_DEF);
  EXPECT_EQ(l->analyse_under_definition(), 0);
  EXPECT_EQ(l->status, WELL_DEF);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, LineParallelToAFreeLineKeepsItsVerdict) {
  ZRV2_g_node* other = line();
  ZRV2_g_node* l = line();
  join(l, other, ANGLE)->set_value(0.0);
  solved(l, WELL_DEF);
  l->analyse_under_definition();
  EXPECT_EQ(l->status, WELL_DEF);
}

TEST_F(UnderDefinedTest, CurveOnAnUnderDefinedPointIsFreeInPositionAndAngle) {
  for (int under : {0, 1}) {
    ZRV2_g_node* curve = add(app.add_circle(0, 0, 1), kGKindSpline);
    ZRV2_g_node* a = point();
    ZRV2_g_node* b = point(1, 0);
    join(curve, a, COINCIDENT);
    join(curve, b, COINCIDENT);
    solved(curve, WELL_DEF);
    solved(a, WELL_DEF);
    solved(b, under != 0 ? UNDER_DEF : WELL_DEF);
    curve->analyse_under_definition();
    EXPECT_EQ(curve->status, under != 0 ? UNDER_DEF : WELL_DEF);
    EXPECT_EQ(curve->underdefined_flags, under != 0 ? 24 : -1);
  }
  expect_no_marks();
}

TEST_F(UnderDefinedTest, UnderDefinedPointIdenticalToAWellDefinedPointSettlesAndSpreads) {
  ZRV2_g_node* settled = point();
  ZRV2_g_node* p = point();
  identify(p, settled);
  // A neighbour over a DISTANCE, itself identical to a WELL_DEF point: reached by the spread.
  ZRV2_g_node* q = point(1, 0);
  ZRV2_g_node* r = point(1, 0);
  identify(q, r);
  join(p, q, DISTANCE);
  solved(settled, WELL_DEF);
  solved(p, UNDER_DEF);
  solved(q, UNDER_DEF);
  solved(r, WELL_DEF);
  p->underdefined_flags = 16;
  q->underdefined_flags = 16;

  EXPECT_EQ(p->analyse_under_definition(), 1);
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(p->underdefined_flags, 0);
  EXPECT_EQ(settled->underdefined_flags, 0);
  EXPECT_EQ(q->status, WELL_DEF);
  EXPECT_EQ(q->underdefined_flags, 0);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, UnderDefinedNodeWithoutSettledClusterAndFixedNodesStayAsTheyAre) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  identify(p, q);
  solved(p, UNDER_DEF);
  solved(q, UNDER_DEF);
  p->underdefined_flags = 16;
  EXPECT_EQ(p->analyse_under_definition(), 0);
  EXPECT_EQ(p->status, UNDER_DEF);
  EXPECT_EQ(p->underdefined_flags, 16);

  ZRV2_g_node* fixed = point();
  ZRV2_g_node* w = point();
  identify(fixed, w);
  fixed->fixity = kFixityFixed;
  solved(fixed, UNDER_DEF);
  solved(w, WELL_DEF);
  EXPECT_EQ(fixed->analyse_under_definition(), 0);
  EXPECT_EQ(fixed->status, UNDER_DEF);
  // No singular-group bits come from this analysis.
  EXPECT_EQ(p->underdefined_flags & 0x180, 0);
  expect_no_marks();
}

TEST_F(UnderDefinedTest, SettlingAPointPromotesTheHelpParameterOfItsConstraint) {
  ZRV2_g_node* c = circle();
  ZRV2_g_node* settled = point(2, 0);
  ZRV2_g_node* p = point(2, 0);
  identify(p, settled);
  ZRV2_d_node* d = join(c, p, DISTANCE);
  ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  ASSERT_NE(help, nullptr);
  solved(c, WELL_DEF);
  solved(settled, WELL_DEF);
  solved(p, UNDER_DEF);
  help->status = UNDER_DEF;
  p->analyse_under_definition();
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(help->status, WELL_DEF);
  expect_no_marks();
}

}  // namespace
