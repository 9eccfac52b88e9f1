// The freedom record of a symmetric pair: besides the pair's own constraints it takes the one
// dimension of a mirrored geometry, the first geometry's when it has exactly one open dimension,
// else the second's when that one has exactly one.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_list_walk.h"
#include "debug/foa_processor.h"
#include "manager/stack.h"
#include "nodes/geometry/star_services.h"
#include "nodes/r_node.h"
#include "sets/resolved_sets_fixture.h"
#include "sets/symmetric_resolved_sets.h"

namespace {

using resolved_test::ResolvedFixture;

class FoaSymmetricPairRecordTest : public ResolvedFixture {
 protected:
  // Builds the dimension node straight into the fixture's r_list, without going through a manager;
  // the test erases each one itself at the end of its case.
  ZRV2_r_node* radius(ZRV2_g_node* c, double value) {
    return new ZRV2_r_node(new ZRV2_dimension(RADIUS, value), c, &dimension_system.r_list, RADIUS, nullptr);
  }
};

TEST_F(FoaSymmetricPairRecordTest, TakesTheSingleOpenDimensionOfOneMirroredGeometry) {
  struct Case {
    int on_first, on_second;
    int taken;  // 1: the first geometry's dimension, 2: the second's, 0: none
  };
  // The first geometry is tried first, so {1, 1} takes its dimension; {2, 1} passes over it
  // because two open dimensions are not exactly one, and {2, 2} takes none.
  const Case cases[] = {{1, 2, 1}, {2, 1, 2}, {1, 1, 1}, {0, 1, 2}, {2, 2, 0}, {0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.on_first << " on the first, " << k.on_second << " on the second");
    ZRV2_g_node* a = circle(2, 0, 1.0);
    ZRV2_g_node* b = circle(-2, 0, 1.0);
    ZRV2_star_node* star = symmetry(a, b, line(0, 0, 0, 1));
    ASSERT_NE(star, nullptr);
    std::vector<ZRV2_r_node*> first, second;
    for (int i = 0; i < k.on_first; ++i) first.push_back(radius(a, 1.0 + i));
    for (int i = 0; i < k.on_second; ++i) second.push_back(radius(b, 1.0 + i));
    // The pair's own constraint sits on the second circle and is present in every case, so it sets
    // the baseline of one record.
    ZRV2_h_node* member = valued(b, point(-5, 0), DISTANCE, 2.0);
    ZRV2_stack<ZRV2_h_node> links;
    links.push(member);
    auto* pair = new ZRV2_symmetric_pair(links, star, &dimension_system.unknown_list, &dimension_system, ctx());
    // The table's "first" and "second" only mean a and b if the star reports a as its first end.
    ASSERT_EQ(zrv2_star_first_end(star), a);
    {
      // This scope destroys the record, then the processor, before the radius nodes they were
      // built over are erased below.
      ZRV2_foa_processor processor(nullptr, ctx(), &dimension_system);
      ZRV2_foa_symmetric_pair_data record(pair, &processor);
      record.ensure_constraint_list();
      record.create_group_constraint_data();
      std::vector<ZRV2_v_node*> made;
      zrv2_foa_for_each_member(record.constraint_list,
                               [&](ZRV2_node* m) { made.push_back(static_cast<ZRV2_foa_c_data*>(m)->constraint); });
      auto has = [&](ZRV2_v_node* v) { return std::find(made.begin(), made.end(), v) != made.end(); };
      EXPECT_TRUE(has(member->node()->to_d_node()));
      int dimensions = 0;
      for (ZRV2_r_node* r : first) dimensions += has(r) ? 1 : 0;
      // Counting over both circles catches a dimension taken from the wrong side or taken twice;
      // the checks below then settle which one it was.
      for (ZRV2_r_node* r : second) dimensions += has(r) ? 1 : 0;
      EXPECT_EQ(dimensions, k.taken != 0 ? 1 : 0);
      if (k.taken == 1) {
        EXPECT_TRUE(has(first[0]));
      }
      if (k.taken == 2) {
        EXPECT_TRUE(has(second[0]));
      }
      // The total rules out extra records: {1, 2} gives 2, {2, 2} gives 1.
      EXPECT_EQ(made.size(), 1u + (k.taken != 0 ? 1u : 0u));
    }
    for (ZRV2_r_node* r : first) r->erase();
    for (ZRV2_r_node* r : second) r->erase();
  }
}

}  // namespace
