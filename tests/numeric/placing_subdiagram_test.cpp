// The scope of the subdiagram placing geometry and its option query: only a last-chance run lets a
// placement make its last unconditional try, and every scope gives back the subdiagram it found.

#include <gtest/gtest.h>

#include <stdexcept>

#include "nodes/graph_walk_fixture.h"
#include "numeric/last_chance_subdiag.h"
#include "numeric/placing_subdiagram.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

class PlacingSubdiagramTest : public graph_test::GraphTest {};

}  // namespace

TEST_F(PlacingSubdiagramTest, OnlyALastChanceRunAllowsTheLastTry) {
  ZRV2_g_node* const circle = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_subdiagram plain(circle, 0, ctx(), &dimension_system.counts);
  ZRV2_last_chance_subdiag last_chance(circle, ctx(), &dimension_system.counts);

  EXPECT_EQ(ZRV2_placing_subdiagram_scope::current(), nullptr);
  EXPECT_EQ(zrv2_subdiagram_allows_last_try(circle), 0);
  {
    ZRV2_placing_subdiagram_scope scope(&plain);
    EXPECT_EQ(ZRV2_placing_subdiagram_scope::current(), &plain);
    EXPECT_EQ(zrv2_subdiagram_allows_last_try(circle), 0);
    {
      ZRV2_placing_subdiagram_scope inner(&last_chance);
      EXPECT_EQ(zrv2_subdiagram_allows_last_try(circle), 1);
      EXPECT_EQ(zrv2_subdiagram_allows_last_try(nullptr), 0);
    }
    // The inner scope gave back the plain subdiagram it found.
    EXPECT_EQ(ZRV2_placing_subdiagram_scope::current(), &plain);
    EXPECT_EQ(zrv2_subdiagram_allows_last_try(circle), 0);
  }
  EXPECT_EQ(ZRV2_placing_subdiagram_scope::current(), nullptr);

  // An exception out of the placements leaves no subdiagram behind.
  EXPECT_THROW(
      {
        ZRV2_placing_subdiagram_scope scope(&last_chance);
        throw std::runtime_error("placement failed");
      },
      std::runtime_error);
  EXPECT_EQ(ZRV2_placing_subdiagram_scope::current(), nullptr);
  EXPECT_EQ(zrv2_subdiagram_allows_last_try(circle), 0);
}
