// Freedom count summary: construction, the evaluation rules step by step, addition and the cache.

#include "nodes/freedom_summary.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// A fresh record has to be a neutral start for a running sum. Both flags begin at 1 because add()
// combines them with a logical and, so a 0 here would stick. The zero result follows from
// all_internal being 1, and evaluate() stores even that zero in the cache.
TEST(FreedomSummaryTest, DefaultRecordIsAllInternalAndEvaluatesToZero) {
  ZRV2_dof_summary s;
  EXPECT_EQ(s.geometry_count, 0);
  EXPECT_EQ(s.all_internal, 1);
  EXPECT_EQ(s.all_points_or_lines, 1);
  EXPECT_EQ(s.cached_result, -999);
  EXPECT_EQ(s.has_cached_result, 0);
  EXPECT_EQ(s.evaluate(), 0);
  EXPECT_EQ(s.has_cached_result, 1);
}

// The braces in the table initialise summary directly, so the record's twelve-value constructor
// must stay non-explicit.
struct EvaluationCase {
  const char* name;
  ZRV2_dof_summary summary;
  int expected;
};

// The rows give this order. All internal yields 0. A single geometry yields its rigid freedoms, or
// 0 if count_3 is set. Equal count_3 and count_4 within 1-4 yield 2 while count_11 is 0. Any other
// count_3 above 2 yields 0. The rest start at 3, or at 1 with count_3 set, and lose one for a
// removal: equations twice the items (4 = 2 * 2, points and lines only) or count_5 one above
// count_10 (3 = 2 + 1). The last row combines both: 1 - 1 = 0.
TEST(FreedomSummaryTest, EvaluationFollowsItsRulesInOrder) {
  // Fields: items, c1, equations, c3, c4, c5, geometries, rigid, all internal, all points/lines, c10, c11.
  const EvaluationCase cases[] = {
      {"all internal wins over every count", {2, 0, 4, 1, 1, 0, 3, 2, 1, 1, 0, 0}, 0},
      {"one free circle", {0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0}, 2},
      {"one free ellipse", {0, 0, 0, 0, 0, 1, 1, 3, 0, 0, 0, 0}, 3},
      {"one geometry with count_3 set keeps no rigid freedoms", {0, 0, 0, 1, 0, 1, 1, 3, 0, 0, 0, 0}, 0},
      {"count_3 equal to count_4 within 1-4", {0, 0, 0, 3, 3, 0, 5, 0, 0, 0, 0, 0}, 2},
      {"count_3 equal to count_4 at 4", {0, 0, 0, 4, 4, 0, 5, 0, 0, 0, 0, 0}, 2},
      {"count_3 equal to count_4 at 5 is outside", {0, 0, 0, 5, 5, 0, 5, 0, 0, 0, 0, 0}, 0},
      {"count_11 set skips the equal-count rule", {0, 0, 0, 2, 2, 0, 5, 0, 0, 0, 0, 1}, 1},
      {"count_3 above 2 answers r", {0, 0, 0, 3, 1, 0, 5, 0, 0, 0, 0, 0}, 0},
      {"two geometries, nothing removed", {1, 0, 1, 0, 0, 0, 2, 4, 0, 1, 0, 0}, 3},
      {"points and lines with two equations per item", {2, 0, 4, 0, 0, 0, 2, 4, 0, 1, 0, 0}, 2},
      {"two equations per item but not all points or lines", {2, 0, 4, 0, 0, 0, 2, 4, 0, 0, 0, 0}, 3},
      {"no equations at all is no balance", {0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0}, 3},
      {"count_5 one above count_10", {0, 0, 0, 0, 0, 3, 2, 0, 0, 0, 2, 0}, 2},
      {"count_3 set adds one", {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0}, 1},
      {"count_3 set and a removal", {2, 0, 4, 2, 0, 0, 2, 0, 0, 1, 0, 0}, 0},
  };
  for (const EvaluationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // evaluate() writes the cache into the record, so it runs on a copy of the const row.
    ZRV2_dof_summary s = c.summary;
    EXPECT_EQ(s.evaluate(), c.expected);
  }
}

TEST(FreedomSummaryTest, AddingSumsCountsCombinesFlagsAndEmptiesTheCache) {
  ZRV2_dof_summary total(1, 2, 3, 0, 0, 1, 1, 2, 0, 1, 4, 5);
  // Fills the cache first, so that the checks after add() can show it was emptied.
  ASSERT_EQ(total.evaluate(), 2);
  const ZRV2_dof_summary line(10, 20, 30, 0, 0, 1, 1, 2, 1, 0, 40, 50);
  total.add(line);
  EXPECT_EQ(total.constraint_item_count, 11);
  EXPECT_EQ(total.count_1, 22);
  EXPECT_EQ(total.equation_total, 33);
  EXPECT_EQ(total.count_5, 2);
  EXPECT_EQ(total.geometry_count, 2);
  EXPECT_EQ(total.rigid_freedoms, 4);
  EXPECT_EQ(total.all_internal, 0);         // 0 and 1
  EXPECT_EQ(total.all_points_or_lines, 0);  // 1 and 0
  EXPECT_EQ(total.count_10, 44);
  EXPECT_EQ(total.count_11, 55);
  EXPECT_EQ(total.has_cached_result, 0);
  EXPECT_EQ(total.cached_result, -999);
  // The rigid sum of 4 no longer matters with two geometries. Neither removal applies: 33
  // equations are not 2 * 11, and count_5 is 2 against a count_10 of 44.
  EXPECT_EQ(total.evaluate(), 3);  // two geometries, count_3 0, no removal

  ZRV2_dof_summary internal;
  internal.add(ZRV2_dof_summary());
  EXPECT_EQ(internal.all_internal, 1);
  EXPECT_EQ(internal.all_points_or_lines, 1);

  // Extreme counts wrap like 32-bit counters instead of overflowing.
  ZRV2_dof_summary big(INT_MAX, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // Signed overflow is undefined in C++, so add() cannot use plain int addition and still promise
  // this wrap.
  big.add(ZRV2_dof_summary(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(big.constraint_item_count, INT_MIN);
}

TEST(FreedomSummaryTest, EvaluationIsCachedUntilTheNextAddition) {
  ZRV2_dof_summary s(0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0);
  EXPECT_EQ(s.evaluate(), 2);
  // Writing a field directly does not empty the cache; only the add() further down brings the 3 to
  // light.
  s.rigid_freedoms = 3;  // not seen while the cache holds
  EXPECT_EQ(s.evaluate(), 2);

  // A copy takes the cached result along with the counts.
  ZRV2_dof_summary copy(s);
  EXPECT_EQ(copy.has_cached_result, 1);
  EXPECT_EQ(copy.evaluate(), 2);
  ZRV2_dof_summary& same = copy;
  // Self-assignment through an alias must leave the cached 2 intact.
  copy = same;
  EXPECT_EQ(copy.cached_result, 2);

  // Adding a default record changes no count here, but it still empties the cache. One geometry
  // with 3 rigid freedoms remains, and all_internal stays 0.
  s.add(ZRV2_dof_summary());
  EXPECT_EQ(s.evaluate(), 3);
}

// Members initialise in declaration order, which matters here: dimension_system reads
// system->manager and list takes the address of dimension_system.
class FreedomSummaryNodeTest : public ::testing::Test {
 protected:
  FreedomSummaryNodeTest() { app.register_with(system); }
  // Nodes are erased before the system goes, since they were built on its manager's context. The
  // loop ends only because erase() takes the head off the list.
  ~FreedomSummaryNodeTest() override {
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }
  // The caller must not delete the node; the fixture's destructor erases whatever is still on the
  // list.
  ZRV2_g_node* add(void* pointer, int kind) {
    return new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, system->manager->context, 0, 0, 0, 0);
  }

  // A byte array has no alignment of its own to suit the system, hence the alignas. The object is
  // placed in this storage, so a delete expression must not be used on it.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
};

TEST_F(FreedomSummaryNodeTest, RecordForOneGeometryTakesItsRigidFreedomsExceptForInternalKinds) {
  ZRV2_g_node* circle = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* vector = add(nullptr, kGKindVector);

  ZRV2_dof_summary for_circle(0, 0, 0, 0, 0, 1, 1, circle, 0, 0, 0, 0);
  EXPECT_EQ(for_circle.rigid_freedoms, 2);
  EXPECT_EQ(for_circle.has_cached_result, 0);
  EXPECT_EQ(for_circle.evaluate(), 2);
  // Without a nonzero count on the node itself, the zero expected next would prove nothing.
  ASSERT_NE(vector->rigid_freedoms(), 0);  // the kind table counts them; the summary does not
  EXPECT_EQ(ZRV2_dof_summary(0, 0, 0, 0, 0, 1, 1, vector, 1, 0, 0, 0).rigid_freedoms, 0);
  // The cast selects the constructor taking a node; a null node counts as 0 rigid freedoms.
  EXPECT_EQ(ZRV2_dof_summary(0, 0, 0, 0, 0, 1, 1, static_cast<ZRV2_g_node*>(nullptr), 0, 0, 0, 0).rigid_freedoms, 0);
}

}  // namespace
