// Collectors and class mappings of the star and support methods: star-pair links, the star
// neighbourhood, classes carried through symmetry axes and stars, anchored points and the constraints
// that cross a mirror pair.

#include <gtest/gtest.h>

#include <set>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include <vector>

#include "resolve/star_classification.h"
#include "star_fixture.h"

namespace {

using star_test::StarTest;

class StarClassificationTest : public StarTest {
 protected:
  // The constraints behind the links of a stack.
  static std::set<ZRV2_d_node*> constraints(const ZRV2_stack<ZRV2_h_node>& links) {
    std::set<ZRV2_d_node*> out;
    for (std::size_t i = 0; i < links.count(); ++i) out.insert(links.at(i)->node()->as_d_node());
    return out;
  }
  // Every node of the root's lists has its mark word clear again.
  void expect_marks_clear() {
    ZRV2_node* n = root()->unknown_list.head;
    if (n == nullptr) return;
    do {
      EXPECT_EQ(n->mark_word, 0u);
      n = n->next;
    } while (n != root()->unknown_list.head);
    EXPECT_EQ(ctx()->flag_pool, 0u);
  }
};

TEST_F(StarClassificationTest, StarPairLinksTakeBothHalvesOfThePair) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);
  ZRV2_g_node* const n = circle(2, 0, 1);
  ZRV2_g_node* const p = circle(-2, 0, 1);
  ZRV2_d_node* const symmetry = mirror(n, p, axis);
  ZRV2_d_node* const n_q = join(n, point(5, 5));
  ZRV2_d_node* const n_p = join(n, p);  // across the pair: taken once, from the node's side
  ZRV2_d_node* const p_q = join(p, point(-5, 5));
  ZRV2_d_node* const n_r = join(n, circle(9, 9, 1), EQUAL_RADIUS);
  ZRV2_d_node* const p_r = join(p, circle(-9, 9, 1), EQUAL_RADIUS);

  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_d_node* found = nullptr;
  n->collect_star_pair_links(links, &found, 0);
  EXPECT_EQ(found, symmetry);
  EXPECT_EQ(constraints(links), (std::set<ZRV2_d_node*>{n_q, n_p, p_q}));

  links.clear();
  n->collect_star_pair_links(links, &found, 1);
  EXPECT_EQ(constraints(links), (std::set<ZRV2_d_node*>{n_q, n_p, p_q, n_r, p_r}));

  // Without a SYMMETRY only the node's own links.
  links.clear();
  ZRV2_g_node* const lone = point(1, 1);
  ZRV2_d_node* const own = join(lone, point(2, 2));
  lone->collect_star_pair_links(links, &found, 0);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(constraints(links), (std::set<ZRV2_d_node*>{own}));
}

TEST_F(StarClassificationTest, NeighbourhoodCrossesEachStarOnce) {
  // n -S1- m -S2- k: plain constraints of all three, the two stars each by their first link.
  ZRV2_g_node* const axis_1 = line(0, 0, 0, 1);
  ZRV2_g_node* const axis_2 = line(10, 0, 0, 1);
  ZRV2_g_node* const n = point(1, 0);
  ZRV2_g_node* const m = point(-1, 0);
  ZRV2_g_node* const k = point(21, 0);
  ZRV2_d_node* const s1 = mirror(n, m, axis_1);
  ZRV2_d_node* const s2 = mirror(m, k, axis_2);
  ZRV2_d_node* const a = join(n, point(1, 5));
  ZRV2_d_node* const b = join(k, point(21, 5));
  ZRV2_d_node* const er = join(m, point(3, 3), EQUAL_RADIUS);
  (void)er;

  ZRV2_stack<ZRV2_h_node> plain;
  ZRV2_stack<ZRV2_h_node> stars;
  n->collect_star_neighbourhood(&plain, &stars, 1, 0);
  EXPECT_EQ(constraints(plain), (std::set<ZRV2_d_node*>{a, b}));
  EXPECT_EQ(constraints(stars), (std::set<ZRV2_d_node*>{s1, s2}));
  ASSERT_EQ(stars.count(), 2u);
  EXPECT_EQ(stars.at(1)->owner_node(), n);  // s1 reached first, from n
  EXPECT_EQ(stars.at(0)->owner_node(), m);  // s2 reached from m
  expect_marks_clear();

  // Null stacks are allowed.
  n->collect_star_neighbourhood(nullptr, nullptr, 1, 0);
  expect_marks_clear();
}

TEST_F(StarClassificationTest, MirroredClassesThroughAxis) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);
  axis->direction_class = 5;
  ZRV2_g_node* const l1 = line(1, 0, 1, 1);
  ZRV2_g_node* const l2 = line(-1, 0, -1, 1);
  l1->direction_class = 7;
  l2->direction_class = 8;
  ZRV2_g_node* const p1 = point(1, 0);
  ZRV2_g_node* const p2 = point(-1, 0);
  p1->location_class = 3;
  p2->location_class = 4;
  // AXIS_SYMMETRY constraints lie on the axis and name the symmetric pair as the star's ends.
  ZRV2_d_node* const on_axis_1 = new star_test::SpokeNode(axis, l1, &root()->d_list, AXIS_SYMMETRY, axis, axis);
  auto* const lp = static_cast<star_test::SpokeNode*>(on_axis_1);
  lp->first = l1;
  lp->second = l2;
  ZRV2_d_node* const on_axis_2 = new star_test::SpokeNode(axis, p1, &root()->d_list, AXIS_SYMMETRY, axis, axis);
  auto* const pp = static_cast<star_test::SpokeNode*>(on_axis_2);
  pp->first = p1;
  pp->second = p2;

  struct Case {
    std::int32_t in, out;
  } direction_cases[] = {{5, 5}, {-5, -5}, {7, 8}, {-7, -8}, {8, 7}, {-8, -7}, {9, 0}, {0, 0}};
  for (const Case& c : direction_cases) EXPECT_EQ(axis->mirrored_direction_class(c.in), c.out) << c.in;
  EXPECT_EQ(axis->mirrored_location_class(3), 4);
  EXPECT_EQ(axis->mirrored_location_class(4), 3);
  EXPECT_EQ(axis->mirrored_location_class(6), 0);
  // A point on the axis is its own image.
  ZRV2_g_node* const on = point(0, 3);
  on->location_class = 6;
  join(axis, on, COINCIDENT);
  EXPECT_EQ(axis->mirrored_location_class(6), 6);

  EXPECT_EQ(l1->mirrored_defining_class(axis), 8);
  EXPECT_EQ(p1->mirrored_defining_class(axis), 4);
  EXPECT_EQ(l2->mirror_classes_match(l1, axis, 1), 1);
  EXPECT_EQ(l1->mirror_classes_match(p2, axis, 1), 0);  // reference kinds differ
  EXPECT_EQ(p1->mirror_classes_match(p2, axis, 0), 0);  // plain classes differ
}

TEST_F(StarClassificationTest, DefiningClassAndImageThroughStars) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);
  ZRV2_g_node* const n = point(1, 0);
  ZRV2_g_node* const m = point(-1, 0);
  ZRV2_g_node* const q = point(3, 0);
  ZRV2_g_node* const q_image = point(-3, 0);
  q->location_class = 11;
  q_image->location_class = 12;
  ZRV2_d_node* const star = mirror(n, m, axis);
  mirror(q, q_image, axis);
  auto* const axis_pair = new star_test::SpokeNode(axis, q, &root()->d_list, AXIS_SYMMETRY, axis, axis);
  axis_pair->first = q;
  axis_pair->second = q_image;

  ZRV2_stack<ZRV2_h_node> stars;
  stars.push(star->first_link());
  EXPECT_EQ(zrv2_image_through_stars(q, stars), q_image);
  EXPECT_EQ(stars.count(), 1u);  // read, not consumed
  EXPECT_EQ(q->defining_class_through_stars(stars), 12);
  EXPECT_TRUE(stars.empty());  // consumed
  // No image and not on the axis: none.
  stars.push(star->first_link());
  EXPECT_EQ(zrv2_image_through_stars(point(5, 5), stars), nullptr);
  // A point joined to the axis by a COINCIDENT lies on it (the test reads the graph, not positions).
  ZRV2_g_node* const on_axis = point(0, 4);
  EXPECT_EQ(zrv2_image_through_stars(on_axis, stars), nullptr);
  join(on_axis, axis, COINCIDENT);
  EXPECT_EQ(zrv2_image_through_stars(on_axis, stars), on_axis);
}

TEST_F(StarClassificationTest, AnchoredPointThroughIdentityLinks) {
  ZRV2_g_node* const fixed = point(0, 0, true);
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(0, 0);
  ZRV2_d_node* const ab = join(a, b, COINCIDENT);
  ab->d_flags |= ZRV2_d_node::kIdentity;
  EXPECT_EQ(a->is_anchored_point(nullptr), 0);
  ZRV2_d_node* const bf = join(b, fixed, COINCIDENT);
  bf->d_flags |= ZRV2_d_node::kIdentity;
  EXPECT_EQ(a->is_anchored_point(nullptr), 1);
  // Ignoring the link that leads there.
  EXPECT_EQ(a->is_anchored_point(ab->first_link()), 0);
  EXPECT_EQ(line(0, 0, 1, 0, true)->is_anchored_point(nullptr), 0);  // not a point
}

TEST_F(StarClassificationTest, AnchoredPointSurvivesIdentityCycle) {
  ZRV2_g_node* const a = point();
  ZRV2_g_node* const b = point();
  ZRV2_g_node* const c = point();
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
    join(x, y, COINCIDENT)->d_flags |= ZRV2_d_node::kIdentity;
  EXPECT_EQ(a->is_anchored_point(nullptr), 0);
}

// Thirty mutually coincident points without a fixed one: a walk over every simple path between them
// would not end in any useful time; the search visits each point once. A fixed point at the end of a
// long identity chain hung on the cluster is found, with no call depth per link.
TEST_F(StarClassificationTest, AnchoredPointSearchIsLinearThroughDenseCoincidence) {
  std::vector<ZRV2_g_node*> cluster;
  for (int i = 0; i < 30; ++i) cluster.push_back(point());
  for (std::size_t i = 0; i < cluster.size(); ++i)
    for (std::size_t j = i + 1; j < cluster.size(); ++j)
      join(cluster[i], cluster[j], COINCIDENT)->d_flags |= ZRV2_d_node::kIdentity;
  EXPECT_EQ(cluster[0]->is_anchored_point(nullptr), 0);
  EXPECT_EQ(cluster[17]->is_anchored_point(nullptr), 0);
  ZRV2_g_node* tail = cluster[29];
  for (int i = 0; i < 5000; ++i) {
    ZRV2_g_node* const next = point();
    join(tail, next, COINCIDENT)->d_flags |= ZRV2_d_node::kIdentity;
    tail = next;
  }
  EXPECT_EQ(cluster[0]->is_anchored_point(nullptr), 0);
  join(tail, point(0, 0, true), COINCIDENT)->d_flags |= ZRV2_d_node::kIdentity;
  EXPECT_EQ(cluster[0]->is_anchored_point(nullptr), 1);
  // Every mark was given back: a second search answers alike.
  EXPECT_EQ(cluster[5]->is_anchored_point(nullptr), 1);
}

TEST_F(StarClassificationTest, LinkedGroupStopsAtFixedPublicNodes) {
  ZRV2_g_node* const a = point();
  ZRV2_g_node* const fixed = point(1, 0, true);
  ZRV2_g_node* const beyond = point(2, 0);
  ZRV2_g_node* const off = point(3, 0);
  join(a, fixed)->d_flags |= ZRV2_d_node::kRigidLink;
  join(fixed, beyond)->d_flags |= ZRV2_d_node::kRigidLink;
  join(a, off);  // no link flag
  ZRV2_auto_reset_flag flag(&ctx()->flag_pool);
  ZRV2_stack<ZRV2_g_node> group;
  a->collect_linked_group(flag, group);
  ASSERT_EQ(group.count(), 2u);
  EXPECT_EQ(group.at(1), a);
  EXPECT_EQ(group.at(0), fixed);
}

TEST_F(StarClassificationTest, MirrorCrossConstraintsPairsMirroredPartners) {
  // Owners n and m mirror each other; partners q1 (right) and q2 (left) are joined by rigid links to
  // r1 and r2, and r1 carries a distance to the mirror image of r2's neighbour s2.
  ZRV2_g_node* const axis = line(0, 0, 0, 1);
  ZRV2_g_node* const n = point(1, 0);
  ZRV2_g_node* const m = point(-1, 0);
  ZRV2_g_node* const q1 = point(2, 1, true);
  ZRV2_g_node* const q2 = point(-2, 1);
  ZRV2_g_node* const s1 = point(3, 3);
  ZRV2_g_node* const s2 = point(-3, 3);
  mirror(s1, s2, axis);
  join(q2, s2)->d_flags |= ZRV2_d_node::kRigidLink;
  ZRV2_d_node* const cross = join(q1, s1);
  join(q2, point(-7, 7, true))->d_flags |= ZRV2_d_node::kRigidLink;
  ZRV2_stack<ZRV2_d_node> out;
  EXPECT_EQ(zrv2_mirror_cross_constraints(n, m, q1, q2, out, axis), 1);
  ASSERT_EQ(out.count(), 1u);
  EXPECT_EQ(out.at(0), cross);
  expect_marks_clear();
}

TEST_F(StarClassificationTest, FiltersAndRelationSelections) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);
  ZRV2_d_node* const s = mirror(point(1, 0), point(-1, 0), axis);
  ZRV2_d_node* const plain = join(point(), point(1, 1));
  EXPECT_EQ(zrv2_is_mirror_star_link(s), 1);
  EXPECT_EQ(zrv2_is_mirror_star_link(plain), 0);
  EXPECT_EQ(zrv2_support_filter_point(s), 1);
  EXPECT_EQ(zrv2_support_filter_line(plain), 0);
  plain->relation_bits = 1u << 1;
  EXPECT_EQ(zrv2_support_filter_point(plain), 1);
  EXPECT_EQ(zrv2_support_filter_other(plain), 0);
  // A circular-pattern spoke is a plain constraint.
  ZRV2_g_node* const hub = circular_pattern(0, 0, 6);
  EXPECT_EQ(zrv2_is_mirror_star_link(pattern(point(1, 0), point(0, 1), hub, 1.0)), 0);
  EXPECT_EQ(zrv2_is_mirror_star_link(pattern(point(1, 0), point(2, 0), linear_pattern(1, 0, 1.0), 1.0)), 1);
  const int bits[][3] = {{0, 1, 0}, {1, 2, 1}, {3, 0, 3}, {5, 7, 5}};
  for (const auto& b : bits) {
    EXPECT_EQ(zrv2_support_relation_bit(b[0]), b[1]);
    EXPECT_EQ(zrv2_support_share_index(b[0]), b[2]);
  }
}

}  // namespace
