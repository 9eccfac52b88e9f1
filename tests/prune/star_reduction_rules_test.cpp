// Star reductions of relative transforms: one star of a transform that relates the directions of its
// two lines makes every star of that transform relate its lines the same way (L64 adds the relation),
// and in the tail the later stars whose lines are already related lose their direction part.

#include <gtest/gtest.h>

#include "manager/manager.h"
#include "nodes/constraints/equal_relative_transform.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "zrv/zrv.h"

namespace {

using zrv_test::PatternModelTest;

ZRV2_star_node* star_of(ZRV2_d_node* d) {
  auto* const ert = static_cast<ZRV2_equal_relative_transform*>(d->as_equal_relative_transform());
  return ert != nullptr ? ert->star : nullptr;
}

// a to b and c to d by one relative transform, a parallel to b (or perpendicular): c and d get the
// same relation; a second run finds them related and adds nothing. In the tail, the star of c and d
// loses its direction part once, the star of a and b keeps it.
TEST_F(PatternModelTest, RelativeTransformRelatesEveryPairLikeTheFirst) {
  for (const bool perpendicular : {false, true}) {
    SCOPED_TRACE(perpendicular);
    ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
    ASSERT_NE(rt, nullptr);
    const Node a = line(0, 0, 1, 0), b = line(0, 2, perpendicular ? 0 : 1, perpendicular ? 1 : 0);
    const Node c = line(5, 0, 0.6, 0.8), d = line(5, 3, 0.8, -0.6);
    ZRV2_d_node* const first =
        ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, a.owner, b.owner), a.node, b.node, rt);
    ZRV2_d_node* const second =
        ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, c.owner, d.owner), c.node, d.node, rt);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(perpendicular ? ZRV_PERPENDICULAR : ZRV_PARALLEL, 0.0, a.owner, b.owner),
                        a.node, b.node),
              nullptr);
    prepare();
    number_classes();
    root()->counts.equal_relative_transforms = 2;
    ASSERT_NE(star_of(first), nullptr);
    ASSERT_NE(star_of(second), nullptr);

    EXPECT_EQ(zrv2_prune_relative_transforms(&root()->unknown_list, &root()->internal_d_list), 1);
    number_classes();  // as the loop does after a change
    EXPECT_EQ(c.node->same_direction_class(d.node) != 0, !perpendicular);
    EXPECT_EQ(c.node->opposite_direction_class(d.node) != 0, perpendicular);
    EXPECT_EQ(zrv2_prune_relative_transforms(&root()->unknown_list, &root()->internal_d_list), 0);

    EXPECT_EQ(zrv2_prune_relative_transform_pairs(&root()->unknown_list), 1);
    EXPECT_EQ(star_of(first)->in_state_2_or_3(), 1);
    EXPECT_EQ(star_of(second)->in_state_2_or_3(), 0);
    EXPECT_EQ(zrv2_prune_relative_transform_pairs(&root()->unknown_list), 0);

    // Without equal relative transforms counted, neither rule looks.
    root()->counts.equal_relative_transforms = 0;
    EXPECT_EQ(zrv2_prune_relative_transforms(&root()->unknown_list, &root()->internal_d_list), 0);
    erase_all();
  }
}

}  // namespace
