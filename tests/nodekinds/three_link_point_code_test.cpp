// The three-link code of a point: a side code only where the closed-form placement takes the links
// (an equal-distance pair and a third constraint), read against the pair's line whatever the order
// the links come in; any other three links leave the point to the numerical solve.

#include "equality_fixture.h"
#include "nodes/ap_node.h"
#include "zrv/zrv_enums.h"

namespace equality_test {
namespace {

class ThreeLinkPointCodeTest : public EqualityTest {};

TEST_F(ThreeLinkPointCodeTest, AnEqualPairAndACircleGiveTheSideOfThePairsLine) {
  struct Row {
    double y;
    int side;
  };
  // A (0, 0) -> B (6, 0): above is the left side.
  for (const Row& r : {Row{0.7, ZRV_HALF_SPACE_LEFT}, Row{-0.7, ZRV_HALF_SPACE_RIGHT}}) {
    SCOPED_TRACE(r.y);
    ZRV2_g_node* p = point(3.6, r.y);
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(6, 0);
    auto* g = group<ZRV2_equal_dist>();
    ZRV2_h_node* pa = member(g, p, a)->first_link();
    ZRV2_h_node* pb = member(g, p, b)->first_link();
    ZRV2_h_node* on = kit(p, circle(3, 1, 4), COINCIDENT)->first_link();
    int valid = 1;
    EXPECT_EQ(pa->three_link_solution_code(pb, on, &valid), r.side);
    // The third link first: the pair is still read from A to B.
    EXPECT_EQ(on->three_link_solution_code(pa, pb, &valid), r.side);
    // The pair the other way round reads the line from B to A.
    EXPECT_EQ(pb->three_link_solution_code(pa, on, &valid), 3 - r.side);
  }
}

TEST_F(ThreeLinkPointCodeTest, LinksThePlacementDoesNotTakeGiveNoCode) {
  ZRV2_g_node* p = point(3.6, 0.7);
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(6, 0);
  ZRV2_h_node* on = kit(p, circle(3, 1, 4), COINCIDENT)->first_link();
  int valid = 1;
  // Two plain distances and the circle: no equal pair.
  ZRV2_h_node* da = kit(p, a, DISTANCE)->first_link();
  ZRV2_h_node* db = kit(p, b, DISTANCE)->first_link();
  EXPECT_EQ(da->three_link_solution_code(db, on, &valid), -1);
  // An equal pair whose partners are one point: no bisector.
  auto* g = group<ZRV2_equal_dist>();
  ZRV2_h_node* m1 = member(g, p, point(6, 0))->first_link();
  ZRV2_h_node* m2 = member(g, p, b)->first_link();
  EXPECT_EQ(m1->three_link_solution_code(m2, on, &valid), -1);
}

}  // namespace
}  // namespace equality_test
