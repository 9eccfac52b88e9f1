// Fix, freeze and free with their reports; the effective fixity of set members; the immovability
// gates; and the searches for fixed geometry through identities, relation bits and direction
// constraints, which must end on cycles and leave no visit mark behind.

#include "graph_walk_fixture.h"

#include <memory>
#include <vector>

#include "evaluate/model_statistics.h"
#include "foundation/values/vector_2d.h"
#include "manager/auto_flag.h"
#include "nodes/end_link_walk.h"
#include "nodes/identity_paths.h"

namespace {

using graph_test::constraints_of;
using FixityTest = graph_test::GraphTest;

TEST_F(FixityTest, FixReportsStatusAndFlagsAndFixingAgainFrees) {
  ZRV2_g_node* p = point(1, 2);
  p->underdefined_flags = 5;
  p->toggle_fixed();
  EXPECT_EQ(p->fixity, kFixityFixed);
  EXPECT_TRUE(p->is_fixed());
  ASSERT_EQ(app.g_statuses.size(), 1u);
  EXPECT_EQ(app.g_statuses[0].object, p->application_pointer());
  EXPECT_EQ(app.g_statuses[0].old_status, G_UNKNOWN);
  EXPECT_EQ(app.g_statuses[0].new_status, G_FIXED);
  ASSERT_EQ(app.underdefined_statuses.size(), 1u);
  EXPECT_EQ(p->underdefined_flags, 0);
  EXPECT_EQ(p->public_status_saved_2, G_FIXED);

  p->status = 10;  // resolved: fixing again must reset it to UNKNOWN
  p->toggle_fixed();
  EXPECT_EQ(p->fixity, kFixityFree);
  EXPECT_EQ(p->status, 15);
  ASSERT_EQ(app.g_statuses.size(), 2u);
  EXPECT_EQ(app.g_statuses[1].old_status, G_FIXED);
  EXPECT_EQ(app.g_statuses[1].new_status, p->derive_public_status());
  EXPECT_EQ(app.underdefined_statuses.size(), 1u);  // flags stayed 0
}

TEST_F(FixityTest, FreezeCyclesFixedFrozenFree) {
  ZRV2_g_node* p = point();
  p->fixity = kFixityFrozen;
  p->toggle_fixed();
  EXPECT_EQ(p->fixity, kFixityFixed);
  p->toggle_frozen();
  EXPECT_EQ(p->fixity, kFixityFrozen);
  EXPECT_EQ(p->is_fixed_or_frozen(), 1);
  EXPECT_FALSE(p->is_fixed());
  p->toggle_frozen();
  EXPECT_EQ(p->fixity, kFixityFree);
  EXPECT_EQ(p->status, 15);
  EXPECT_FALSE(app.g_statuses.empty());
}

TEST_F(FixityTest, KitMadeNodesSwapWithoutReport) {
  ZRV2_g_node* p = point();
  auto* copy = new ZRV2_g_node(*p);  // kit-made fixed copy
  ASSERT_TRUE(copy->is_internal());
  copy->fixity = kFixityFixed;
  copy->toggle_fixed();
  EXPECT_EQ(copy->fixity, kFixityFree);
  copy->toggle_fixed();
  EXPECT_EQ(copy->fixity, kFixityFixed);
  copy->toggle_frozen();  // freezing leaves kit-made nodes alone
  EXPECT_EQ(copy->fixity, kFixityFixed);
  EXPECT_TRUE(app.g_statuses.empty());
  EXPECT_TRUE(app.underdefined_statuses.empty());
}

TEST_F(FixityTest, MemberFixityRule) {
  struct Case {
    int own, set, expected;
  } cases[] = {
      {kFixityFixed, kFixityFree, kFixityFixed},
      {kFixityFixed, kFixityFrozen, kFixityFixed},
      {kFixityFrozen, kFixityFree, kFixityFree},
      {kFixityFrozen, kFixityFixed, kFixityFrozen},
      {kFixityFree, kFixityFixed, kFixityFixed},
      {kFixityFree, kFixityFrozen, kFixityFrozen},
      {7, kFixityFixed, kFixityFree},
  };
  for (const Case& c : cases) EXPECT_EQ(zrv2_member_fixity(c.own, c.set), c.expected) << c.own << "/" << c.set;
  ZRV2_g_node* p = point();
  p->fixity = kFixityFrozen;
  EXPECT_EQ(p->effective_fixity(), kFixityFrozen);  // no set: its own
  EXPECT_FALSE(p->in_rigid_set());
  EXPECT_FALSE(p->in_scalable_set());
}

TEST_F(FixityTest, ImmovabilityGatesAndInternalKinds) {
  ZRV2_g_node* fixed1 = point();
  ZRV2_g_node* fixed2 = point();
  ZRV2_g_node* frozen = point();
  ZRV2_g_node* free = point();
  fixed1->fixity = fixed2->fixity = kFixityFixed;
  frozen->fixity = kFixityFrozen;
  EXPECT_EQ(fixed1->all_fixed_or_any_movable(frozen), 0);
  EXPECT_EQ(fixed1->all_fixed_or_any_movable(fixed2), 1);
  EXPECT_EQ(fixed1->all_fixed_or_any_movable(free), 1);
  EXPECT_EQ(fixed1->all_fixed_or_any_movable_3(fixed2, frozen), 0);
  EXPECT_EQ(fixed1->all_fixed_or_any_movable_3(fixed2, free), 1);
  EXPECT_EQ(fixed1->all_fixed_or_any_movable(nullptr), 1);

  auto* number = new ZRV2_g_node(nullptr, &list, kGKindNumber, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  number->fixity = kFixityFixed;
  EXPECT_FALSE(number->is_fixed());

  dimension_system.counts.fixed_count = dimension_system.counts.frozen_count = 0;
  for (ZRV2_g_node* g : {fixed1, fixed2, frozen, free, number}) g->count_by_kind();
  EXPECT_EQ(dimension_system.counts.fixed_count, 2);
  EXPECT_EQ(dimension_system.counts.frozen_count, 1);
}

TEST_F(FixityTest, FreedomCounts) {
  ZRV2_g_node* c = circle();
  ZRV2_g_node* other = circle();
  c->freedom_count = 3;
  EXPECT_EQ(c->remaining_freedoms(), 3);
  EXPECT_EQ(c->freedoms_left_by_r_nodes(0), 3);
  EXPECT_TRUE(c->is_unconstrained_circle());
  ZRV2_d_node* equal = join(c, other, EQUAL_RADIUS);
  EXPECT_FALSE(c->is_unconstrained_circle());
  equal->equation_count_ = 1;
  EXPECT_EQ(c->count_equations(), 1);
  equal->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_EQ(c->count_equations(), 0);  // held constraints no longer count
  c->freedom_count = -1;
  EXPECT_EQ(c->remaining_freedoms(), 0);
  EXPECT_FALSE(point()->is_unconstrained_circle());
}

TEST_F(FixityTest, FixedNodeFoundThroughIdentitiesAndRelationBits) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  ZRV2_g_node* fixed = point();
  identify(a, b);
  identify(b, c);
  identify(c, a);  // a ring
  identify(c, fixed);
  fixed->fixity = kFixityFixed;
  EXPECT_EQ(a->find_fixed_node(-1, 1), fixed);
  EXPECT_EQ(a->find_fixed_node(2, 0), fixed);  // identities carry relation bit 2
  EXPECT_EQ(a->find_fixed_node(3, 0), nullptr);
  EXPECT_EQ(fixed->find_fixed_node(3, 0), fixed);
  expect_no_marks();

  ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
  EXPECT_EQ(a->find_fixed_along_mask(2, mark), fixed);
  EXPECT_EQ(a->mark_word & mark.bit(), 0u);  // cleared on leaving
}

TEST_F(FixityTest, IdentityWalkEndsOnACycle) {
  // Without a visit mark the walk used to go round a ring of identities for ever.
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  ZRV2_g_node* fixed = point();
  identify(a, b);
  identify(b, c);
  identify(c, a);
  EXPECT_EQ(a->find_fixed_through_identities(nullptr, nullptr), nullptr);
  identify(b, fixed);
  fixed->fixity = kFixityFixed;
  EXPECT_EQ(a->find_fixed_through_identities(nullptr, nullptr), fixed);

  struct RejectFixed : ZRV2_g_node_filter {
    ZRV2_g_node* target;
    int rejects(ZRV2_g_node* n) override { return n == target ? 1 : 0; }
  } reject;
  reject.target = fixed;
  EXPECT_EQ(a->find_fixed_through_identities(nullptr, &reject), nullptr);
  expect_no_marks();
}

TEST_F(FixityTest, IdentityWayToTheFixedNodeHoldsUntilALinkOfItGoes) {
  // a - b - fixed, and a - c - d - fixed beside it: the way kept is the one the walk took, and it
  // answers for the walk only while each of its links is an active identity of the node it leaves
  // and its end is fixed; a link cut elsewhere leaves it.
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  ZRV2_g_node* d = point();
  ZRV2_g_node* fixed = point();
  ZRV2_d_node* ab = identify(a, b);
  identify(b, fixed);
  ZRV2_d_node* ac = identify(a, c);
  identify(c, d);
  identify(d, fixed);
  fixed->fixity = kFixityFixed;
  std::vector<ZRV2_h_node*> way;
  ASSERT_EQ(zrv2_fixed_through_identities_path(a, way), a->find_fixed_through_identities(nullptr, nullptr));
  ASSERT_FALSE(way.empty());
  expect_no_marks();
  ZRV2_g_node* at = a;
  for (ZRV2_h_node* link : way) {  // each link leaves the node the one before reached
    EXPECT_EQ(link->owner_node(), at);
    at = zrv2_walk::far_node(link);
  }
  EXPECT_EQ(at, fixed);
  EXPECT_TRUE(zrv2_identity_path_holds(a, way.data(), way.size()));
  EXPECT_FALSE(zrv2_identity_path_holds(b, way.data(), way.size()));  // the way of another start

  // Cut the link of the way's first step (ab or ac, whichever the walk took first): the way fails,
  // though the walk still finds the fixed node by the other branch.
  ZRV2_d_node* const first = zrv2_walk::constraint_of(way.front());
  ZRV2_d_node* const other = first == ab ? ac : ab;
  first->deactivate_ends();
  EXPECT_FALSE(zrv2_identity_path_holds(a, way.data(), way.size()));
  EXPECT_EQ(a->find_fixed_through_identities(nullptr, nullptr), fixed);
  first->activate_ends();
  EXPECT_TRUE(zrv2_identity_path_holds(a, way.data(), way.size()));
  other->deactivate_ends();  // off the way
  EXPECT_TRUE(zrv2_identity_path_holds(a, way.data(), way.size()));
  other->activate_ends();

  // Its end no longer fixed, or a link of it no longer an identity: the way fails.
  fixed->fixity = kFixityFree;
  EXPECT_FALSE(zrv2_identity_path_holds(a, way.data(), way.size()));
  EXPECT_EQ(zrv2_fixed_through_identities_path(a, way), nullptr);
  EXPECT_TRUE(way.empty());
  fixed->fixity = kFixityFixed;
  ASSERT_NE(zrv2_fixed_through_identities_path(a, way), nullptr);
  ZRV2_d_node* const last = zrv2_walk::constraint_of(way.back());
  last->d_flags &= ~ZRV2_d_node::kIdentity;
  EXPECT_FALSE(zrv2_identity_path_holds(a, way.data(), way.size()));
  last->d_flags |= ZRV2_d_node::kIdentity;
  EXPECT_TRUE(zrv2_identity_path_holds(a, way.data(), way.size()));
  expect_no_marks();
}

TEST_F(FixityTest, IdentityWalkOnACompleteClassLooksAtEachLinkOnce) {
  // Fourteen points each identified with every other: a search of every simple path tried about
  // 14! of them before answering that none reaches a fixed node. The filter counts the far nodes
  // the walk weighs, at most once per link end with a visit mark.
  constexpr int kPoints = 14;
  std::vector<ZRV2_g_node*> p;
  for (int i = 0; i < kPoints; ++i) p.push_back(point());
  int links = 0;
  for (int i = 0; i < kPoints; ++i)
    for (int j = i + 1; j < kPoints; ++j, ++links) identify(p[i], p[j]);
  struct CountingFilter : ZRV2_g_node_filter {
    ZRV2_g_node* refused = nullptr;
    int weighed = 0;
    int rejects(ZRV2_g_node* n) override {
      ++weighed;
      return n == refused ? 1 : 0;
    }
  } filter;
  EXPECT_EQ(p[0]->find_fixed_through_identities(nullptr, &filter), nullptr);
  EXPECT_LE(filter.weighed, 2 * links);

  // A fixed node hung off the last point is found from the first; refusing the last point hides it.
  ZRV2_g_node* fixed = point();
  identify(p[kPoints - 1], fixed);
  fixed->fixity = kFixityFixed;
  filter.weighed = 0;
  EXPECT_EQ(p[0]->find_fixed_through_identities(nullptr, &filter), fixed);
  EXPECT_LE(filter.weighed, 2 * (links + 1));
  filter.refused = p[kPoints - 1];
  filter.weighed = 0;
  EXPECT_EQ(p[0]->find_fixed_through_identities(nullptr, &filter), nullptr);
  EXPECT_LE(filter.weighed, 2 * (links + 1));
  expect_no_marks();
}

TEST_F(FixityTest, IdentityWalkOnAGridFindsTheFixedCornerWithEveryBitTaken) {
  // A 12 x 12 grid of identified points, the far corner fixed. With the whole flag pool held by
  // the caller the walk keeps its visits in a set instead, and answers the same.
  constexpr int kSide = 12;
  std::vector<ZRV2_g_node*> p;
  for (int i = 0; i < kSide * kSide; ++i) p.push_back(point());
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) {
      if (c + 1 < kSide) identify(p[r * kSide + c], p[r * kSide + c + 1]);
      if (r + 1 < kSide) identify(p[r * kSide + c], p[(r + 1) * kSide + c]);
    }
  EXPECT_EQ(p[0]->find_fixed_through_identities(nullptr, nullptr), nullptr);
  p.back()->fixity = kFixityFixed;
  EXPECT_EQ(p[0]->find_fixed_through_identities(nullptr, nullptr), p.back());
  expect_no_marks();
  std::vector<std::unique_ptr<ZRV2_auto_reset_flag>> held;
  for (;;) {
    auto f = std::make_unique<ZRV2_auto_reset_flag>(&ctx()->flag_pool);
    if (f->bit() == 0) break;
    held.push_back(std::move(f));
  }
  EXPECT_EQ(p[0]->find_fixed_through_identities(nullptr, nullptr), p.back());
  p.back()->fixity = kFixityFree;
  EXPECT_EQ(p[0]->find_fixed_through_identities(nullptr, nullptr), nullptr);
}

TEST_F(FixityTest, DirectionReferenceAndImpliedDirection) {
  ZRV2_g_node* fixed = line(0.6, 0.8);
  fixed->geometry_object()->load_from_owner();
  ZRV2_g_node* mid = line();
  ZRV2_g_node* target = line();
  ZRV2_g_node* loose = line();
  ZRV2_d_node* perp = join(fixed, mid, PERPENDICULAR);
  ZRV2_d_node* par = join(mid, target, PARALLEL);
  join(target, fixed, ANGLE);  // a cycle through an ANGLE
  join(loose, point(), DISTANCE);
  fixed->fixity = kFixityFixed;

  ZRV2_stack<ZRV2_d_node> path;
  EXPECT_EQ(mid->find_fixed_direction_reference(&path, 0), fixed);
  // Either route (directly, or round through target and the ANGLE) ends at the fixed line.
  ASSERT_GE(path.count(), 1u);
  const ZRV2_d_node* outer = path.at(path.count() - 1);
  EXPECT_TRUE(outer->first_end_node() == mid || outer->second_end_node() == mid);
  EXPECT_TRUE(path.at(0)->first_end_node() == fixed || path.at(0)->second_end_node() == fixed);
  EXPECT_EQ(loose->find_fixed_direction_reference(nullptr, 1), nullptr);
  expect_no_marks();

  // By class: target is parallel to mid, which is perpendicular to the fixed line.
  fixed->direction_class = 4;
  mid->direction_class = -4;
  target->direction_class = -4;
  ZRV2_vector_2d d;
  ASSERT_EQ(target->implied_fixed_direction(&d), 1);
  EXPECT_NEAR(d.x, 0.8, 1e-12);
  EXPECT_NEAR(d.y, -0.6, 1e-12);
  target->direction_class = 4;
  ASSERT_EQ(target->implied_fixed_direction(&d), 1);
  EXPECT_NEAR(d.x, 0.6, 1e-12);
  EXPECT_NEAR(d.y, 0.8, 1e-12);
  target->direction_class = 9;
  EXPECT_EQ(target->implied_fixed_direction(&d), 0);
  EXPECT_EQ(point()->implied_fixed_direction(&d), 0);

  ZRV2_stack<ZRV2_h_node> links;
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(target->find_fixed_via_parallels(mark, &links), fixed);
  }
  std::vector<ZRV2_d_node*> expected{par, perp};  // pushed innermost first, so newest is outermost
  EXPECT_EQ(constraints_of(links), expected);
  expect_no_marks();
}

// The parallel search keeps its levels on a work stack: a chain of parallels as long as a host makes
// it reaches the fixed line at its far end, and the path holds every link of the chain.
TEST_F(FixityTest, ParallelSearchAlongALongChain) {
  constexpr int kChain = 30000;
  ZRV2_g_node* start = line();
  ZRV2_g_node* prev = start;
  for (int i = 1; i < kChain; ++i) {
    ZRV2_g_node* next = line();
    join(prev, next, i % 2 == 0 ? PARALLEL : PERPENDICULAR);
    prev = next;
  }
  prev->fixity = kFixityFixed;
  ZRV2_stack<ZRV2_h_node> links;
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    EXPECT_EQ(start->find_fixed_via_parallels(mark, &links), prev);
  }
  EXPECT_EQ(links.count(), static_cast<std::size_t>(kChain - 1));
  expect_no_marks();
}

TEST_F(FixityTest, FixedOrIdentifiedThroughLineDistances) {
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* l3 = line();
  join(l1, l2, DISTANCE);
  join(l2, l3, ANGLE);
  l2->fixity = kFixityFixed;
  EXPECT_EQ(l1->is_fixed_or_identified(), 1);
  EXPECT_EQ(l3->is_fixed_or_identified(), 0);
  EXPECT_EQ(l1->depends_only_on_fixed(), 0);  // lines are not curves
  expect_no_marks();
}

}  // namespace
