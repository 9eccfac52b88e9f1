// The three-link and two-star entries refuse missing links and nodes without touching the transform.

#include <gtest/gtest.h>

#include "foundation/values/transform_2d.h"
#include "sets/closed_form_placement.h"

namespace {

TEST(ThreeLinkEntries, MissingLinksOrNodesGiveNoPlacement) {
  ZRV2_transform_2d t;
  EXPECT_EQ(0, zrv2_resolve_circle_by_three_links(nullptr, nullptr, nullptr, nullptr, 0, 0, t, nullptr));
  EXPECT_EQ(0, zrv2_resolve_point_by_two_midpoint_stars(nullptr, nullptr, nullptr, nullptr, t));
  EXPECT_EQ(0, zrv2_resolve_point_by_three_links(nullptr, nullptr, nullptr, 0, t, nullptr, nullptr));
  EXPECT_EQ(0, zrv2_resolve_ellipse_by_three_links(nullptr, nullptr, nullptr, nullptr, t));
  zrv2_midstar_prior_motion(1, nullptr, nullptr, nullptr, t);
  EXPECT_TRUE(t.is_identity(1e-15, 1e-15));
}

}  // namespace
