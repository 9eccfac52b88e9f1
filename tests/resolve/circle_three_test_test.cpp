// The three-constraint circle test and its degeneracy predicates.

#include <gtest/gtest.h>

#include "resolve/circle_three_test.h"
#include "resolve/level_fixture.h"

namespace level_test {
namespace {

class CircleThreeTest : public LevelTest {
 protected:
  int blocked(ZRV2_g_node* c, ZRV2_d_node* d1, ZRV2_d_node* d2, ZRV2_d_node* d3) {
    return c->three_constraint_circle_blocked(link_at(d1, c), link_at(d2, c), link_at(d3, c));
  }
};

TEST_F(CircleThreeTest, AnEqualRadiusAmongTheThreeIsNeverBlocked) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const a = point(1.0, 0.0);
  ZRV2_g_node* const b = point(1.0, 0.0);
  a->location_class = b->location_class = 3;
  EXPECT_EQ(blocked(c, join(c, a, COINCIDENT), join(c, b, COINCIDENT), join(c, circle(5.0, 0.0, 1.0), EQUAL_RADIUS)),
            0);
}

TEST_F(CircleThreeTest, ThroughThreePointsTwoOfWhichCoincide) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const a = point(1.0, 0.0);
  ZRV2_g_node* const b = point(1.0, 0.0);
  ZRV2_g_node* const d = point(0.0, 1.0);
  a->location_class = b->location_class = 3;
  d->location_class = 4;
  EXPECT_NE(blocked(c, join(c, a, COINCIDENT), join(c, d, COINCIDENT), join(c, b, COINCIDENT)), 0);
}

TEST_F(CircleThreeTest, CentredOnAPointNeedsTwoCoincidencesForTheOthers) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_d_node* const centre = join(c, point(0.0, 0.0), CONCENTRIC);
  ASSERT_EQ(link_at(centre, c)->is_centre_link(c), 1);
  EXPECT_NE(blocked(c, centre, join(c, point(1.0, 0.0), COINCIDENT), join(c, point(0.0, 1.0), DISTANCE)), 0);
}

TEST_F(CircleThreeTest, TwoMidpointStarLinksAreBlocked) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  EXPECT_EQ(blocked(c, join(c, point(1.0, 0.0), MIDSTAR_END), join(c, point(0.0, 1.0), MIDSTAR_CEN),
                    join(c, point(2.0, 2.0), COINCIDENT)),
            1);
  EXPECT_EQ(blocked(c, join(c, point(1.0, 0.0), COINCIDENT), join(c, point(0.0, 1.0), MIDSTAR_CEN),
                    join(c, point(2.0, 2.0), MIDSTAR_CEN)),
            1);
}

TEST_F(CircleThreeTest, CoincidentPairOnALineAcrossTheCentreLine) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const pa = point(1.0, 0.0);
  ZRV2_g_node* const pb = point(-1.0, 0.0);
  ZRV2_g_node* const carrier = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const pc = line(0.0, 0.0, 0.0, 1.0);
  join(pa, carrier, COINCIDENT);
  join(pb, carrier, COINCIDENT);
  carrier->direction_class = 6;
  carrier->identity_class = 21;
  pc->direction_class = -6;
  ZRV2_d_node* const a = join(c, pa, COINCIDENT);
  ZRV2_d_node* const b = join(c, pb, COINCIDENT);
  ZRV2_d_node* const on_c = join(c, pc, COINCIDENT);
  EXPECT_EQ(zrv2_coincident_pair_degenerate(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 1);
  // Not across: the centre partner is parallel to the carrier.
  pc->direction_class = 6;
  EXPECT_EQ(zrv2_coincident_pair_degenerate(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 0);
  // Only a COINCIDENT centre partner counts.
  ZRV2_d_node* const tangent = join(c, pc, TANGENT);
  EXPECT_EQ(zrv2_coincident_pair_degenerate(c, link_at(a, c), link_at(b, c), link_at(tangent, c)), 0);
}

TEST_F(CircleThreeTest, ContactAcrossOppositeLines) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const pa = point(1.0, 1.0);
  ZRV2_g_node* const pb = line(0.0, 1.0, 1.0, 0.0);
  ZRV2_g_node* const pc = line(1.0, 0.0, 0.0, 1.0);
  pb->direction_class = 2;
  pc->direction_class = -2;
  pb->identity_class = 11;
  pc->identity_class = 12;
  ZRV2_d_node* const a = join(c, pa, COINCIDENT);
  ZRV2_d_node* const b = join(c, pb, TANGENT);
  ZRV2_d_node* const on_c = join(c, pc, COINCIDENT);
  EXPECT_EQ(zrv2_contact_across_opposite_lines(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 0);
  join(pa, pb, COINCIDENT);
  join(pa, pc, COINCIDENT);
  EXPECT_EQ(zrv2_contact_across_opposite_lines(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 1);
}

TEST_F(CircleThreeTest, TangentPairThroughPointNeedsTwoTangents) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_d_node* const a = join(c, line(0.0, 1.0, 1.0, 0.0), TANGENT);
  ZRV2_d_node* const b = join(c, line(1.0, 0.0, 0.0, 1.0), COINCIDENT);
  ZRV2_d_node* const on_c = join(c, line(0.0, -1.0, 1.0, 0.0), COINCIDENT);
  EXPECT_EQ(zrv2_tangent_pair_through_point_degenerate(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 0);
}

}  // namespace
}  // namespace level_test
