// The hand-back of a solved numerical group to the graph, and the entry's answers for groups it
// cannot treat.

#include <gtest/gtest.h>

#include <memory>

#include "geometry/dimensions/value_holders.h"
#include "nodekinds/terms_fixture.h"
#include "nodes/ap_node.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"

namespace {

class EntryTest : public terms_test::TermsFixture {
 protected:
  void primary(ZRV2_g_node* g) {
    sub.primary_records.push_back(
        std::make_unique<ZRV2_subdiagram_g_record>(g, 2, static_cast<int>(sub.primary_records.size())));
  }
  void secondary(ZRV2_g_node* g) {
    sub.secondary_records.push_back(
        std::make_unique<ZRV2_subdiagram_g_record>(g, 2, ~static_cast<int>(sub.secondary_records.size())));
  }
  void constraint(ZRV2_v_node* v) {
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, 1));
  }

  ZRV2_subdiagram sub;
};

TEST_F(EntryTest, CommitResolvesTheGroupAndReleasesTheFixedEnd) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(1.0, 0.0);
  ZRV2_g_node* fixed = point(3.0, 4.0);
  primary(a);
  primary(b);
  secondary(fixed);
  auto* inner = new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 1.0), a, b, &dims, DISTANCE, nullptr, 0);
  auto* outer = new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 5.0), a, fixed, &dims, DISTANCE, nullptr, 0);
  constraint(inner);
  constraint(outer);

  sub.commit_solution(&dimension_system.resolved_list, &unknowns);

  for (ZRV2_g_node* g : {a, b}) {
    EXPECT_EQ(g->status, RESOLVED);
    EXPECT_EQ(g->owner_list, &dimension_system.resolved_list);
  }
  EXPECT_NE(fixed->owner_list, &dimension_system.resolved_list);
  EXPECT_EQ(inner->status, RESOLVED);
  EXPECT_EQ(outer->status, RESOLVED);
  // Between two solved geometries both ends stay; towards the reference the reference's end goes.
  EXPECT_TRUE(inner->first_link()->is_active());
  EXPECT_TRUE(inner->second_link()->is_active());
  EXPECT_FALSE(outer->second_link()->is_active());
  EXPECT_EQ(sub.minimise_requested, 0);
  EXPECT_EQ(sub.rows.head, nullptr);
}

TEST_F(EntryTest, FallbackEntryDecidesNothingForAGroupItCannotTake) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_subdiagram around(a, 0, context(), &dimension_system.counts);
  EXPECT_EQ(around.analyse_and_solve(1, 1, 1, 1), kSubdiagramNotSolved);
  // The analysis flag is down again and no rows are left behind.
  EXPECT_EQ(around.in_analysis(), 0);
  EXPECT_EQ(around.rows.head, nullptr);
  EXPECT_EQ(around.outcome, kSubdiagramNotSolved);
}

TEST_F(EntryTest, DeletingRowsInPairModeDropsThePairConstraintRecords) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(1.0, 0.0);
  primary(a);
  auto* kept = new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 1.0), a, b, &dims, DISTANCE, nullptr, 0);
  auto* pair = new ZRV2_d_node(nullptr, a, b, &dims, PARAMETER_VALUE, nullptr, 0);
  constraint(kept);
  constraint(pair);  // the build appends the pair constraints last
  sub.pair_records.push_back(ZRV2_pair_record{pair, nullptr, nullptr, 1, 0});
  // A row in the objective list survives the clean-up between strategies.
  auto* objective = new ZRV2_matrix_row(nullptr, 0, &sub.objective_rows, pool(), 1);
  new ZRV2_matrix_row(nullptr, 0, &sub.rows, pool(), 1);

  sub.delete_rows();  // outside pair mode the pair records stay constraint records
  EXPECT_EQ(sub.constraint_records.size(), 2u);
  EXPECT_EQ(sub.rows.head, nullptr);
  EXPECT_EQ(sub.objective_rows.head, objective);

  sub.pair_mode = 1;
  sub.delete_rows();
  ASSERT_EQ(sub.constraint_records.size(), 1u);
  EXPECT_EQ(sub.constraint_records[0]->node, kept);
  EXPECT_EQ(sub.pair_mode, 0);
  EXPECT_EQ(sub.pair_records.size(), 1u);  // the records themselves go with drop_pair_records
  sub.drop_pair_records();
  EXPECT_TRUE(sub.pair_records.empty());
}

}  // namespace
