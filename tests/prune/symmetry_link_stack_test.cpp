// The release step the symmetry rules share: a release counts only when the constraint was active
// and is released afterwards, so a protected constraint (which refuses) or a star whose spoke
// refuses is never counted as a change, and a constraint released once is not counted again.

#include <gtest/gtest.h>

#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node_subclasses.h"
#include "prune/pattern_model_fixture.h"
#include "prune/symmetry_link_stack.h"

namespace {

class SymmetryReleaseTest : public zrv_test::PatternModelTest {};

TEST_F(SymmetryReleaseTest, RefusedReleasesAreNotCounted) {
  const Node a = point(0, 0), b = point(1, 0);
  ZRV2_d_node* const d = distance(a, b, 1.0);
  prepare();
  ASSERT_TRUE(zrv2_symmetry_links::is_active(d));
  d->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_EQ(zrv2_symmetry_links::prune(d), 0);
  EXPECT_TRUE(zrv2_symmetry_links::is_active(d));
  d->d_flags &= ~ZRV2_d_node::kHeld;
  EXPECT_EQ(zrv2_symmetry_links::prune(d), 1);
  EXPECT_FALSE(zrv2_symmetry_links::is_active(d));
  EXPECT_EQ(d->status, PRUNED);
  EXPECT_EQ(zrv2_symmetry_links::prune(d), 0) << "released once, counted once";
  EXPECT_EQ(zrv2_symmetry_links::prune(nullptr), 0);
}

// A spoke answers for its whole star; when another spoke of the star is protected the star keeps
// its spokes and the release is not counted.
TEST_F(SymmetryReleaseTest, StarWithAProtectedSpokeIsNotCounted) {
  const Node a = point(-1, 0), b = point(1, 0), x = line(0, 0, 0, 1);
  ZRV2_d_node* const symmetric =
      ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, x.node);
  ASSERT_NE(symmetric, nullptr);
  prepare();
  zrv2_build_symmetry_star(static_cast<ZRV2_symmetric_d_node*>(symmetric));
  auto* const star =
      static_cast<ZRV2_star_node*>(static_cast<ZRV2_symmetric_d_node*>(symmetric)->symmetry_star->as_star_node());
  ASSERT_NE(star, nullptr);
  ASSERT_TRUE(zrv2_symmetry_links::is_active(star->first_spoke));
  star->second_spoke->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_EQ(zrv2_symmetry_links::prune(star->first_spoke), 0);
  EXPECT_NE(star->get_state(), 0);
  star->second_spoke->d_flags &= ~ZRV2_d_node::kHeld;
  EXPECT_EQ(zrv2_symmetry_links::prune(star->first_spoke), 1);
  EXPECT_EQ(star->get_state(), 0);
}

}  // namespace
