// The duplicate node graph: the shared duplicate system's lifetime, copying loop edges with their
// vertices, placement keys, pruning and the closed-form placement of copies.

#include "profile/ds_builder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "profile/ds_system.h"
#include "profile_fixture.h"

namespace {

class DsBuilderTest : public ProfileFixture {
 protected:
  ZRV2_ds_system* holder() const { return m()->ds_system; }
  static ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->point_position(p, 1);
    return p;
  }
};

}  // namespace

TEST_F(DsBuilderTest, DuplicateSystemLivesWhileHeldAndIdsRestart) {
  ZRV2_g_node* const owner = point(0, 0);
  EXPECT_EQ(holder()->system, nullptr);
  auto* first = new ZRV2_ds_builder(owner);
  auto* second = new ZRV2_ds_builder(owner);
  EXPECT_NE(holder()->system, nullptr);
  EXPECT_EQ(holder()->reference_count, 2);
  EXPECT_EQ(holder()->next_class_id(), 1);
  first->clear();
  first->clear();  // idempotent: released once
  EXPECT_EQ(holder()->reference_count, 1);
  EXPECT_NE(holder()->system, nullptr);
  delete second;
  EXPECT_EQ(holder()->system, nullptr);
  EXPECT_EQ(holder()->reference_count, 0);
  delete first;
  ZRV2_ds_builder again(owner);
  EXPECT_EQ(holder()->next_class_id(), 1);  // the ids restart
}

TEST_F(DsBuilderTest, EdgeWithTwoVerticesIsCopiedAndPlaced) {
  // A line at y = 1 with two vertices at y = 0, joined by COINCIDENT constraints.
  ZRV2_g_node* const l = line(1, 1, 1, 0);
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(4, 0);
  ZRV2_d_node* const ca = coincident(l, a);
  ZRV2_d_node* const cb = coincident(l, b);
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(cb, nullptr);

  ZRV2_ds_builder builder(l);
  ZRV2_g_node* const edges[] = {l};
  ZRV2_g_node* const vertices[] = {a, b};
  ASSERT_TRUE(builder.build_for_edges(edges, 1, vertices, 2));
  ZRV2_g_node* const lc = builder.find_copy(l);
  ZRV2_g_node* const ac = builder.find_copy(a);
  ASSERT_NE(lc, l);
  ASSERT_NE(ac, a);
  EXPECT_EQ(lc->get_ds_original(), l);
  EXPECT_EQ(lc->is_ds_node(), 1);
  EXPECT_NE(builder.find_constraint_copy(ca), ca);
  EXPECT_EQ(builder.find_constraint_copy(ca)->get_ds_original(), ca);
  EXPECT_EQ(builder.find_copy(ac), ac);  // a copy has no copy of its own

  // The edges given first stay: their copies are fixed, and the vertex copies follow onto them.
  EXPECT_TRUE(lc->is_fixed_direct());
  EXPECT_FALSE(l->is_fixed_direct());
  ASSERT_TRUE(builder.refresh());
  EXPECT_NEAR(position(ac).x, 0.0, 1e-9);
  EXPECT_NEAR(position(ac).y, 1.0, 1e-9);
  EXPECT_NEAR(position(builder.find_copy(b)).y, 1.0, 1e-9);
  // The sources stay where they were.
  EXPECT_NEAR(position(a).y, 0.0, 1e-12);
}

TEST_F(DsBuilderTest, EdgeWithOneVertexIsNotCopied) {
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_g_node* const a = point(0, 0);
  coincident(l, a);
  ZRV2_ds_builder builder(l);
  ZRV2_g_node* const edges[] = {l};
  ZRV2_g_node* const vertices[] = {a};
  EXPECT_FALSE(builder.build_for_edges(edges, 1, vertices, 1));
  EXPECT_EQ(builder.find_copy(l, 1), l);
}

TEST_F(DsBuilderTest, PlacementKeysOfSingleConstraints) {
  ZRV2_ds_builder builder(point(9, 9));
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const q = point(1, 0);
  ZRV2_g_node* const lonely = point(5, 5);
  coincident(p, q);
  coincident(l, q);
  coincident(l, lonely);
  ZRV2_g_node* const to_point = point(2, 2);
  coincident(to_point, point(3, 3));
  bool general = true;
  EXPECT_EQ(builder.placement_key(to_point, &general), 10.0);
  EXPECT_FALSE(general);
  ZRV2_g_node* const on_line = point(4, 4);
  ZRV2_g_node* const l2 = line(0, 1, 1, 0);
  coincident(l2, on_line);
  EXPECT_EQ(builder.placement_key(on_line, &general), 20.0);
  ZRV2_g_node* const single = line(0, 2, 1, 0);
  coincident(single, point(7, 7));
  EXPECT_EQ(builder.placement_key(single, &general), 30.0);
  EXPECT_EQ(builder.placement_key(point(8, 8), &general), 0.0);  // no constraint
  // Two constraints on a LINE, and on a POINT outside a loop hub.
  EXPECT_EQ(builder.placement_key(l, &general), 10.0);
  EXPECT_EQ(builder.placement_key(q, &general), -1.0);
}

TEST_F(DsBuilderTest, PointBetweenTwoLines) {
  struct Case {
    double second_y;  // the second line, horizontal through (0, second_y)
    bool placed;
    double want_x, want_y;
  };
  // Crossing lines meet; parallel lines apart refuse; coincident lines give the foot on the first.
  const Case cases[] = {{0.0, true, 3.0, 0.0}, {2.0, false, 0, 0}, {0.0, true, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    const Case& k = cases[i];
    ZRV2_g_node* const first = line(0, 0, 1, 0);
    ZRV2_g_node* const second = i == 0 ? line(3, -1, 0, 1) : line(0, k.second_y, 1, 0);
    ZRV2_g_node* const p = point(i == 2 ? 0.0 : 1.0, 1.0);
    coincident(p, first);
    coincident(p, second);
    const ZRV2_vector_2d before = position(p);
    EXPECT_EQ(ZRV2_ds_builder::place_from_partners(p, 0), k.placed) << i;
    const ZRV2_vector_2d after = position(p);
    if (k.placed) {
      EXPECT_NEAR(after.x, k.want_x, 1e-9) << i;
      EXPECT_NEAR(after.y, k.want_y, 1e-9) << i;
    } else {
      EXPECT_EQ(after.x, before.x);
      EXPECT_EQ(after.y, before.y);
    }
  }
}

TEST_F(DsBuilderTest, CircleThroughTwoPointsKeepsItsSide) {
  ZRV2_g_node* const c = circle(1, 3, 1);
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(2, 0);
  coincident(c, a);
  coincident(c, b);
  ASSERT_TRUE(ZRV2_ds_builder::place_from_partners(c, 1));
  ZRV2_vector_2d centre;
  c->geometry_object()->circle_center(centre, 1);
  EXPECT_NEAR(centre.x, 1.0, 1e-9);
  EXPECT_NEAR(centre.y, 3.0, 1e-9);
  EXPECT_NEAR(c->geometry_object()->circle_radius(1), std::sqrt(10.0), 1e-9);
}

TEST_F(DsBuilderTest, KeptBuilderIsDroppedWithItsNode) {
  ZRV2_g_node* const owner = point(0, 0);
  auto* const builder = new ZRV2_ds_builder(owner);
  holder()->keep_builder(owner, builder);
  EXPECT_EQ(zrv2_ds_builder_of(owner), builder);
  EXPECT_EQ(holder()->reference_count, 1);
  ZRV_erase_g(h, owner);
  EXPECT_EQ(holder()->reference_count, 0);  // cleared and deleted (ASan checks the rest)
  EXPECT_EQ(holder()->system, nullptr);
}

TEST_F(DsBuilderTest, OnlyHubsAndDependentCurvesGetCopySets) {
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  EXPECT_EQ(zrv2_make_ds_builder(l), nullptr);
  EXPECT_EQ(zrv2_make_ds_builder(nullptr), nullptr);
  EXPECT_EQ(zrv2_ds_builder_of(l), nullptr);
  EXPECT_EQ(holder()->reference_count, 0);
  // A line has no dependants: nothing to build.
  ZRV2_ds_builder builder(l);
  EXPECT_FALSE(builder.build_for_dependants());
}

TEST_F(DsBuilderTest, CollectConnectedFollowsActiveLinks) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_g_node* const c = circle(0, 0, 1);
  ZRV2_g_node* const apart = point(9, 9);
  coincident(a, c);
  coincident(b, c);
  ZRV2_d_node* const off = coincident(b, apart);
  off->first_link()->deactivate();
  off->second_link()->deactivate();
  std::vector<ZRV2_g_node*> out;
  ASSERT_TRUE(zrv2_collect_connected(a, out));
  EXPECT_EQ(out.size(), 3u);  // a, the circle, b; not the node behind the inactive constraint
  EXPECT_EQ(out.front(), a);
  std::vector<ZRV2_g_node*> none;
  EXPECT_TRUE(zrv2_collect_connected(line(0, 0, 1, 0), none));
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(zrv2_collect_connected(nullptr, none));
}
