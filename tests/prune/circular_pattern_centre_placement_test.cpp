// The pass that places the centre of a circular pattern before the position propagation: two known
// instances joined through a PATTERN star fix the centre, which is moved there (current transforms
// only) and gets its position known; the star's spokes carry both star marks. A centre already
// known, or a pattern without instances, is left alone.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "prune/pattern_model_fixture.h"
#include "prune/position_point_line_rules.h"
#include "prune/position_propagation.h"
#include "prune/prune_by_positions.h"
#include "sets/pattern_node.h"

namespace {

using V = ZRV2_vector_2d;

constexpr double kQuarterTurn = 1.5707963267948966;

class CircularPatternCentreTest : public zrv_test::PatternModelTest {
 protected:
  // A circular pattern of four instances a quarter turn apart about a free centre at (0.3, -0.2),
  // with instances a = (2, 0) and b = (0, 2) one step apart.
  void build(int instances) {
    centre = point(0.3, -0.2);
    pattern_node = ZRV_add_pattern(h, nullptr, centre.node);
    ASSERT_NE(pattern_node, nullptr);
    a = point(2, 0);
    b = point(0, 2);
    instance(a, b, pattern_node, 1);
    prepare();
    auto* const circular = static_cast<ZRV2_circular_pattern_node*>(pattern_node->as_circular_pattern_node());
    ASSERT_NE(circular, nullptr);
    circular->set_instance_count(instances);
    pattern_node->geometry_object()->set_pattern_value_data(kQuarterTurn);
    ASSERT_EQ(circular->reference_node(), centre.node);
    spoke = nullptr;
    zrv2_walk::for_active_links(pattern_node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == PATTERN) spoke = d;
    });
    ASSERT_NE(spoke, nullptr);
    a.node->order_number = KNOWN_ALL;
    b.node->order_number = KNOWN_ALL;
  }
  static V now(ZRV2_g_node* g) {
    V p;
    g->geometry_object()->reference_point(p, 1);
    return p;
  }
  void reset() { zrv2_reset_propagation(&root()->unknown_list, &root()->d_list, &root()->internal_d_list, nullptr); }

  Node centre{}, a{}, b{};
  ZRV2_g_node* pattern_node = nullptr;
  ZRV2_d_node* spoke = nullptr;
};

TEST_F(CircularPatternCentreTest, TwoKnownInstancesPlaceTheCentre) {
  build(4);
  zrv2_place_circular_pattern_centres(&root()->unknown_list, nullptr);
  // The centre is where a quarter turn carries a onto b.
  const V c = now(centre.node);
  EXPECT_NEAR(std::hypot(c.x - 2.0, c.y), 2.0, 1e-9);
  EXPECT_NEAR(std::hypot(c.x, c.y - 2.0), 2.0, 1e-9);
  EXPECT_NE(zrv2_mask_test(centre.node, kMaskTestPosition), 0);
  EXPECT_EQ(spoke->order_number & (kStarPassedDirection | kStarPassedLocation),
            kStarPassedDirection | kStarPassedLocation);
  // The move is temporary.
  reset();
  EXPECT_NEAR(now(centre.node).x, 0.3, 1e-12);
  EXPECT_NEAR(now(centre.node).y, -0.2, 1e-12);
}

TEST_F(CircularPatternCentreTest, KnownCentreOrNoInstancesIsLeftAlone) {
  for (const bool known_centre : {true, false}) {
    SCOPED_TRACE(known_centre ? "centre known already" : "no instances");
    build(known_centre ? 4 : 0);
    if (known_centre) centre.node->order_number = KNOWN_POSITION;
    zrv2_place_circular_pattern_centres(&root()->unknown_list, nullptr);
    EXPECT_NEAR(now(centre.node).x, 0.3, 1e-12);
    EXPECT_NEAR(now(centre.node).y, -0.2, 1e-12);
    EXPECT_EQ(spoke->order_number, 0);
    EXPECT_EQ(zrv2_known_mask(centre.node), known_centre ? static_cast<std::uint32_t>(KNOWN_POSITION) : 0u);
    reset();
    erase_all();
  }
}

}  // namespace
