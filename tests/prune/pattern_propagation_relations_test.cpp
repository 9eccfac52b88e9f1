// Propagation of pattern relations, on prepared models built through the ZRV_ interface.

#include <gtest/gtest.h>

#include <cmath>

#include "interface/manager_globals.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rules.h"

namespace {

class PatternPropagationTest : public zrv_test::PatternModelTest {
 protected:
  void ready() {
    prepare();
    number_classes();
  }
  void coincide(Node a, Node b) {
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a.owner, b.owner), a.node, b.node);
  }
};

// Two copied lines A and B cut by one line N along the pattern direction: the cut points are held
// by the same constraints at A and at B, so the second is the first's copy. Without the line along
// the direction each point keeps a freedom and nothing is added. One system per case: a kit-made
// relation outlives a pattern node erased before it.
class CutPointsTest : public PatternPropagationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CutPointsTest, CutPointsOfCopiedLinesBecomeCopies) {
  {
    const bool along = GetParam();
    SCOPED_TRACE(along);
    const Node axis = line(0, 0, 1, 0);
    ZRV_fix(h, axis.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, axis.node);
    const Node a = line(0, 0, 1, 2), b = line(3, 0, 1, 2);
    const Node n = line(-1, 2, 1, along ? 0 : 0.4);
    const Node x = point(1, 2), y = point(4, 2);
    instance(a, b, p, 1);
    if (along) ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, n.owner, axis.owner), n.node, axis.node);
    coincide(x, a);
    coincide(y, b);
    coincide(x, n);
    coincide(y, n);
    ready();
    EXPECT_EQ(zrv2_prune_pattern_lines(&root()->unknown_list, nullptr, &root()->internal_d_list, 1), along ? 1 : 0);
    zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
    std::int32_t k = 0;
    EXPECT_EQ(map.relative_offset(x.node, y.node, &k), along ? 1 : 0);
    if (along) {
      EXPECT_EQ(k, 1);
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, CutPointsTest, ::testing::Bool());

TEST_F(PatternPropagationTest, AngleMatchesRotationWithinAQuarter) {
  const Node z = point(0, 0), x = point(2, 0), q = point(0, 2), at_centre = point(0, 0);
  const Node l1 = line(0, 0, 1, 0), l2 = line(0, 0, 0, 1), l3 = line(0, 0, 1, 0.2), l4 = line(0, 0, -1, 0);
  EXPECT_EQ(zrv2_angle_matches_rotation(l1.node, l2.node, x.node, q.node, z.node), 1);
  EXPECT_EQ(zrv2_angle_matches_rotation(l3.node, l2.node, x.node, q.node, z.node), 1);  // about 0.2 off
  EXPECT_EQ(zrv2_angle_matches_rotation(l1.node, l4.node, x.node, q.node, z.node), 0);  // a half turn
  EXPECT_EQ(zrv2_angle_matches_rotation(l1.node, l2.node, at_centre.node, q.node, z.node), 0);
}

}  // namespace
