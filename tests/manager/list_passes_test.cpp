// List passes of a dimension system: discarding unsolved help-point offsets and transforms, handing
// variable values to their driving constraints, the loop-hub passes and the output circle pass.

#include "manager/list_passes.h"

#include <gtest/gtest.h>

#include "evaluate/partition_fixture.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/geometry/variable_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

// Dimension data that counts the clearing of its help points' present offsets.
class OffsetSpyData : public ZRV2_dimension_data {
 public:
  explicit OffsetSpyData(ZRV2_manager_globals* c)
      : ZRV2_dimension_data(nullptr, nullptr, DISTANCE, c, nullptr, nullptr) {}
  void reset_current_offsets(int keep) override {
    ++resets;
    last_keep = keep;
  }
  int resets = 0;
  int last_keep = -1;
};

// A constraint that records the values handed to it.
class ValueSpyConstraint : public ZRV2_d_node {
 public:
  using ZRV2_d_node::ZRV2_d_node;
  void set_value(double value) override {
    ++calls;
    last = value;
  }
  int calls = 0;
  double last = 0.0;
};

class ListPassesTest : public PartitionTest {
 protected:
  OffsetSpyData* spy_on(ZRV2_d_node* d) {
    delete d->dimension_data_;
    auto* spy = new OffsetSpyData(ctx());
    d->dimension_data_ = spy;
    return spy;
  }
  // The x shift of the node's present transform.
  static double present_shift(ZRV2_g_node* g) {
    ZRV2_transform_2d t;
    return g->geometry_object()->current_transform(t).tx;
  }
  static void shift(ZRV2_g_node* g) { g->geometry_object()->translate(ZRV2_vector_2d(5.0, 0.0), 0); }
};

TEST_F(ListPassesTest, HelpPointOffsetsFollowTheChosenSolvedTest) {
  struct Case {
    int test, status, public_status;
    bool reset;
  };
  const Case cases[] = {
      {1, REDUNDANT, D_NOT_SOLVED, false},  // internal test: REDUNDANT counts as solved
      {0, REDUNDANT, D_NOT_SOLVED, true},   // public test: it does not
      {1, RESOLVED, D_UNKNOWN, false},
      {1, NOT_CHANGED, D_SOLVED, true},  // just below the solved range
      {1, UNKNOWN, D_SOLVED, true},      // just above it
      {0, OVER_DEF, D_SOLVED, false},
      {0, OVER_DEF, D_BETWEEN_FIXED, false},
      {0, WELL_DEF, D_BETWEEN_SET_MEMBERS, false},
      {0, WELL_DEF, D_NOT_CHANGED, true},
  };
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  for (const Case& c : cases) {
    ZRV2_d_node* d = join(a, b);
    OffsetSpyData* spy = spy_on(d);
    d->status = c.status;
    d->public_status = c.public_status;
    EXPECT_TRUE(zrv2_discard_unsolved_help_point_offsets(&root()->d_list, c.test));
    EXPECT_EQ(spy->resets, c.reset ? 1 : 0) << c.test << " " << c.status << " " << c.public_status;
    if (c.reset) {
      EXPECT_EQ(spy->last_keep, 0);
    }
    d->erase();
  }
  EXPECT_TRUE(zrv2_discard_unsolved_help_point_offsets(nullptr, 0));
}

TEST_F(ListPassesTest, UnsolvedTransformsAreResetByTheChosenTest) {
  struct Case {
    int test, status, public_status;
    bool reset;
  };
  const Case cases[] = {
      {0, WELL_DEF, G_FIXED, true},  // a fixed node is not solved under the public test
      {1, WELL_DEF, G_FIXED, false},          {1, UNDER_DEF, G_UNKNOWN, false},
      {1, PRUNED, G_WELL_DEFINED, true},  // only 10-12 count for geometry
      {1, NOT_CHANGED, G_WELL_DEFINED, true}, {0, UNRESOLVED, G_UNDER_DEFINED, false},
      {0, RESOLVED, G_NOT_CHANGED, true},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* g = point(root(), 1, 1);
    shift(g);
    ASSERT_NEAR(present_shift(g), 5.0, 1e-12);
    g->status = c.status;
    g->public_status = c.public_status;
    EXPECT_TRUE(zrv2_discard_unsolved_transforms(&root()->unknown_list, c.test));
    EXPECT_NEAR(present_shift(g), c.reset ? 0.0 : 5.0, 1e-12) << c.test << " " << c.status << " " << c.public_status;
    g->erase();
  }
  EXPECT_TRUE(zrv2_discard_unsolved_transforms(nullptr, 1));
}

TEST_F(ListPassesTest, VariableValuesGoToDrivingConstraintsOnly) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  auto* driver = new ValueSpyConstraint(nullptr, a, b, &root()->d_list, DISTANCE, nullptr, 0);
  auto* driven = new ZRV2_variable_g_node(nullptr, &root()->unknown_list, driver, &root()->counts, ctx());
  auto* free_variable = new ZRV2_variable_g_node(nullptr, &root()->unknown_list, nullptr, &root()->counts, ctx());
  driven->value = 7.25;
  free_variable->value = -3.0;
  EXPECT_EQ(zrv2_variable_driving_d_node(driven), driver);
  EXPECT_EQ(zrv2_variable_driving_d_node(free_variable), nullptr);
  EXPECT_EQ(zrv2_variable_driving_d_node(a), nullptr);
  EXPECT_EQ(zrv2_variable_driving_d_node(nullptr), nullptr);

  EXPECT_TRUE(zrv2_push_variable_values_to_drivers(&root()->unknown_list));
  EXPECT_EQ(driver->calls, 1);  // the free variable touched nothing, the points are no variables
  EXPECT_DOUBLE_EQ(driver->last, 7.25);
  EXPECT_TRUE(zrv2_push_variable_values_to_drivers(nullptr));
}

TEST_F(ListPassesTest, LoopHubPassesAnswerTrue) {
  point(root());
  EXPECT_TRUE(root()->rebuild_loop_hubs());  // no hubs at all
  EXPECT_TRUE(root()->clear_loop_hubs());
  new ZRV2_g_node(nullptr, &root()->resolved_list, kGKindHxbLoopHubNode, &root()->counts, ctx(), 0, 0, 0, 0);
  EXPECT_TRUE(root()->rebuild_loop_hubs());
  EXPECT_TRUE(root()->clear_loop_hubs());
}

}  // namespace
