// Partial resolutions that hand constraints to copy nodes, and the collecting operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "nodes/geometry/partial_copy_nodes.h"
#include "geometry/dimensions/dimension_data.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "resolve/level_fixture.h"
#include "resolve/split_off_copies.h"
#include "resolve/star_fixture.h"
#include "sets/set_g_node.h"

namespace level_test {
namespace {

class SplitOffCopiesTest : public LevelTest {
 protected:
  // The constraints on the node's active links.
  static std::vector<ZRV2_v_node*> active_constraints(ZRV2_g_node* g) {
    std::vector<ZRV2_v_node*> out;
    ZRV2_node* link = g->end_links->head;
    for (int i = 0; link != nullptr && i < g->end_links->active_count; ++i, link = link->next)
      out.push_back(static_cast<ZRV2_ap_node*>(link)->node());
    return out;
  }
  static bool holds(ZRV2_g_node* g, ZRV2_v_node* d) {
    const auto v = active_constraints(g);
    return std::find(v.begin(), v.end(), d) != v.end();
  }
  static ZRV2_d_node* find_kind(ZRV2_g_node* g, int kind, ZRV2_g_node* other) {
    for (ZRV2_v_node* v : active_constraints(g)) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d != nullptr && d->kind == kind && (d->first_end == other || d->second_end == other)) return d;
    }
    return nullptr;
  }
  static ZRV2_g_node* newest_in(ZRV2_node_list& l) { return static_cast<ZRV2_g_node*>(l.head); }
};

TEST_F(SplitOffCopiesTest, LineHandsItsParallelsToAnAngularCopy) {
  ZRV2_g_node* const n = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_d_node* const p1 = join(n, line(0.0, 1.0, 1.0, 0.0), PARALLEL);
  ZRV2_d_node* const p2 = join(n, line(0.0, 2.0, 1.0, 0.0), PARALLEL);
  ZRV2_d_node* const distance = join(n, point(0.0, 3.0), DISTANCE);
  n->direction_class = 5;
  ZRV2_node_list& unknown = dimension_system.unknown_list;
  n->hand_off_direction(&unknown, &kit);
  auto* const copy = dynamic_cast<ZRV2_angular_g_node*>(newest_in(unknown));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->source, n);
  EXPECT_EQ(copy->direction_class, 5);
  EXPECT_NE(copy->identity_class, n->identity_class);
  EXPECT_TRUE(holds(copy, p1));
  EXPECT_TRUE(holds(copy, p2));
  EXPECT_TRUE(holds(n, distance));
  EXPECT_FALSE(holds(n, p1));
  ZRV2_d_node* const tie = find_kind(n, PARALLEL, copy);
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(copy->parallel_tie, tie);
  EXPECT_EQ(tie->first_end, n);
}

TEST_F(SplitOffCopiesTest, CircleHandsItsCentreConstraintsToARadiusCopy) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_d_node* const centre = join(c, point(0.0, 0.0), CONCENTRIC);
  ZRV2_d_node* const rim = join(c, point(1.0, 0.0), COINCIDENT);
  c->location_class = 8;
  c->hand_off_centre(&dimension_system.unknown_list, &kit);
  auto* const copy = dynamic_cast<ZRV2_radius_g_node*>(newest_in(dimension_system.unknown_list));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->location_class, 8);
  EXPECT_TRUE(holds(copy, centre));
  EXPECT_TRUE(holds(c, rim));
  EXPECT_NE(find_kind(c, CONCENTRIC, copy), nullptr);
}

TEST_F(SplitOffCopiesTest, CircleHandsItsEqualRadiiToAPositionCopy) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_d_node* const equal = join(c, circle(4.0, 0.0, 1.0), EQUAL_RADIUS);
  ZRV2_d_node* const rim = join(c, point(1.0, 0.0), COINCIDENT);
  c->hand_off_radius(&dimension_system.unknown_list, &kit, 1);
  auto* const copy = dynamic_cast<ZRV2_position_g_node*>(newest_in(dimension_system.unknown_list));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(holds(copy, equal));
  EXPECT_TRUE(holds(c, rim));
  ASSERT_NE(copy->radius_tie, nullptr);
  EXPECT_EQ(copy->radius_tie->kind, EQUAL_RADIUS);
}

// Only a group of more than one constraint of a kind goes to the copy; a single one stays.
TEST_F(SplitOffCopiesTest, EllipseHandsOnlyItsGroupsOfSeveralToAPositionCopy) {
  ZRV2_g_node* const e = add(nullptr, kGKindEllipse);
  ZRV2_d_node* const parallel = join(e, line(0.0, 1.0, 1.0, 0.0), PARALLEL);
  ZRV2_d_node* const major_1 = join(e, add(nullptr, kGKindEllipse), EQUAL_MAJOR_RADIUS);
  ZRV2_d_node* const major_2 = join(e, add(nullptr, kGKindEllipse), EQUAL_MAJOR_RADIUS);
  ZRV2_d_node* const minor = join(e, add(nullptr, kGKindEllipse), EQUAL_MINOR_RADIUS);
  e->hand_off_ellipse_shape(&dimension_system.unknown_list, &kit);
  auto* const copy = dynamic_cast<ZRV2_position_g_node*>(newest_in(dimension_system.unknown_list));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(holds(e, parallel));
  EXPECT_TRUE(holds(e, minor));
  EXPECT_TRUE(holds(copy, major_1));
  EXPECT_TRUE(holds(copy, major_2));
  EXPECT_FALSE(holds(e, major_1));
  EXPECT_NE(find_kind(e, EQUAL_MAJOR_RADIUS, copy), nullptr);
  EXPECT_EQ(find_kind(e, PARALLEL, copy), nullptr);
  EXPECT_EQ(find_kind(e, EQUAL_MINOR_RADIUS, copy), nullptr);
}

TEST_F(SplitOffCopiesTest, EqualConstraintsShareAGroupOnlyWithTwoMembersOfOne) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const group = point(9.0, 9.0);
  class Member : public ZRV2_d_node {
   public:
    Member(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* l, ZRV2_g_node* g)
        : ZRV2_d_node(nullptr, a, b, l, DISTANCE, nullptr, 0), group_node(g) {}
    ZRV2_g_node* get_equal_group_node() override { return group_node; }
    ZRV2_g_node* group_node;
  };
  new Member(p, point(1.0, 0.0), &dims, group);
  ZRV2_stack<ZRV2_node> stack;
  EXPECT_EQ(p->collect_equal_constraints(stack), 0);
  EXPECT_EQ(stack.count(), 1u);
  new Member(p, point(0.0, 1.0), &dims, group);
  stack.clear();
  EXPECT_EQ(p->collect_equal_constraints(stack), 1);
  EXPECT_EQ(stack.count(), 2u);
  // Two members of different groups do not share.
  ZRV2_g_node* const q = point(5.0, 5.0);
  new Member(q, point(6.0, 5.0), &dims, group);
  new Member(q, point(5.0, 6.0), &dims, point(8.0, 8.0));
  stack.clear();
  EXPECT_EQ(q->collect_equal_constraints(stack), 0);
}

TEST_F(SplitOffCopiesTest, FixCopyTakesTheLinksToMovingPartners) {
  ZRV2_g_node* const n = fixed(point(0.0, 0.0));
  ZRV2_g_node* const anchor = fixed(point(1.0, 0.0));
  ZRV2_g_node* const moving = point(0.0, 1.0);
  ZRV2_d_node* const to_anchor = join(n, anchor, DISTANCE);
  ZRV2_d_node* const to_moving = join(n, moving, DISTANCE);
  ZRV2_g_node* const copy = n->split_off_fix_copy(&list, &kit);
  ASSERT_NE(copy, nullptr);
  // The copy is held by its ties to the fixed node, not fixed itself.
  EXPECT_FALSE(copy->is_fixed_direct());
  EXPECT_TRUE(holds(n, to_anchor));
  EXPECT_TRUE(holds(copy, to_moving));
  EXPECT_NE(find_kind(n, COINCIDENT, copy), nullptr);
}

// A set whose only public member is a point, line or circle: a fix copy takes the member's place in
// the set and the links to internal partners (the rest stay), tied to the member by the constraints
// that fix its kind. Sets with two public members, or a member of another kind, are left alone.
TEST_F(SplitOffCopiesTest, SoleSetMemberIsReplacedByAFixCopy) {
  struct Case {
    const char* name;
    int kind;
    std::vector<int> ties;
  } cases[] = {
      {"point", kGKindPoint, {COINCIDENT}},
      {"line", kGKindLine, {COINCIDENT, PARALLEL}},
      {"circle", kGKindCircle, {CONCENTRIC, EQUAL_RADIUS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const member = c.kind == kGKindPoint  ? point(0.0, 0.0)
                                : c.kind == kGKindLine ? line(0.0, 0.0, 1.0, 0.0)
                                                       : circle(0.0, 0.0, 1.0);
    auto* const set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
    ASSERT_TRUE(dimension_system.move_to_set(member, set));
    set->count_fixed_members();
    ZRV2_d_node* const to_public = join(member, point(5.0, 5.0), DISTANCE);
    ZRV2_g_node* const copy = zrv2_replace_sole_set_member(set, &list, &kit);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->is_fixed_direct());
    EXPECT_EQ(copy->containing_set(0), set);
    EXPECT_EQ(member->owner_list, &list);
    EXPECT_TRUE(holds(member, to_public));
    for (int tie : c.ties) EXPECT_NE(find_kind(member, tie, copy), nullptr) << tie;
    set->erase();
  }
  {
    auto* const set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
    ASSERT_TRUE(dimension_system.move_to_set(point(0.0, 0.0), set));
    ASSERT_TRUE(dimension_system.move_to_set(point(1.0, 0.0), set));
    EXPECT_EQ(zrv2_replace_sole_set_member(set, &list, &kit), nullptr);
    EXPECT_EQ(set->member_list()->count(), 2);
    set->erase();
  }
  {
    auto* const empty = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
    EXPECT_EQ(zrv2_replace_sole_set_member(empty, &list, &kit), nullptr);
    empty->erase();
  }
  EXPECT_EQ(zrv2_replace_sole_set_member(point(0.0, 0.0), &list, &kit), nullptr);  // not a set
  EXPECT_EQ(zrv2_replace_sole_set_member(nullptr, &list, &kit), nullptr);
}

TEST_F(SplitOffCopiesTest, LinesShareEqualGroupOnNullAndEmptyStacks) {
  ZRV2_stack<ZRV2_h_node> empty;
  EXPECT_EQ(zrv2_links_share_equal_group(empty), 0);
}

}  // namespace
}  // namespace level_test

// ---- The star constraints a direction copy takes, and what the source keeps in their place ----

namespace {

class HandOffStarsTest : public star_test::StarTest {
 protected:
  // The constraint of `kind` on g's links whose other end is `other`: among the active links, or
  // with `any` among all (a replacement star constraint stands down once its star is built).
  static ZRV2_d_node* held(ZRV2_g_node* g, int kind, ZRV2_g_node* other, bool any = false) {
    ZRV2_node* link = g->end_links->head;
    const int n = any ? g->end_links->total_count : g->end_links->active_count;
    for (int i = 0; link != nullptr && i < n; ++i, link = link->next) {
      ZRV2_d_node* const d = static_cast<ZRV2_ap_node*>(link)->node()->as_d_node();
      if (d != nullptr && d->kind == kind && (d->first_end == other || d->second_end == other)) return d;
    }
    return nullptr;
  }
  static int count_kind(ZRV2_g_node* g, int kind) {
    int n = 0;
    ZRV2_node* link = g->end_links->head;
    for (int i = 0; link != nullptr && i < g->end_links->active_count; ++i, link = link->next) {
      ZRV2_d_node* const d = static_cast<ZRV2_ap_node*>(link)->node()->as_d_node();
      if (d != nullptr && d->kind == kind) ++n;
    }
    return n;
  }
  ZRV2_node_list& kit() { return root()->internal_d_list; }
};

// A star constraint of two equations goes to the copy; the source gets one replacement for the
// first kind found of SYMMETRY, AXIS_SYMMETRY, PATTERN and EQUAL_RELATIVE_TRANSFORM_END (a SYMMETRIC
// to the mirror partner about the same axis, or a PATTERNED to the pattern partner by the same
// step), then the PARALLEL tie. A star constraint of one equation stays with the source.
TEST_F(HandOffStarsTest, SourceKeepsOneReplacementForTheStarsItHandsOver) {
  struct Case {
    const char* name;
    int symmetry_equations;  // 0: no symmetry spoke
    int pattern_equations;   // 0: no pattern spoke
    int replacement;         // kind the source gains, or 0
  };
  const Case cases[] = {
      {"symmetry before pattern", 2, 2, SYMMETRIC},
      {"pattern alone", 0, 2, PATTERNED},
      {"symmetry of one equation stays", 1, 0, 0},
      {"symmetry with a pattern of one equation", 2, 1, SYMMETRIC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const n = line(0.0, 1.0, 1.0, 0.0);
    ZRV2_g_node* const axis = line(0.0, 0.0, 1.0, 0.0, true);
    ZRV2_g_node* const mirror_image = line(0.0, -1.0, 1.0, 0.0);
    ZRV2_g_node* const pattern_node = linear_pattern(0.0, 1.0, 1.0);
    ZRV2_g_node* const instance = line(0.0, 3.0, 1.0, 0.0);
    ZRV2_d_node* const kept = join(n, point(0.0, 5.0, true));
    star_test::SpokeNode* sym = nullptr;
    star_test::SpokeNode* pat = nullptr;
    if (c.symmetry_equations > 0) {
      sym = mirror(n, mirror_image, axis);
      sym->equation_count_ = c.symmetry_equations;
    }
    if (c.pattern_equations > 0) {
      pat = pattern(n, instance, pattern_node, 2.0);
      pat->equation_count_ = c.pattern_equations;
    }
    n->hand_off_direction(&root()->unknown_list, &kit());
    ZRV2_angular_g_node* copy = nullptr;
    root()->unknown_list.for_each_flat([&](ZRV2_g_node* g) {
      auto* const angular = dynamic_cast<ZRV2_angular_g_node*>(g);
      if (angular != nullptr && angular->source == n) copy = angular;
    });
    ASSERT_NE(copy, nullptr);
    // Each spoke of two equations now acts on the copy, the others and the distance on the source.
    if (sym != nullptr) {
      EXPECT_EQ(held(copy, SYMMETRY, mirror_image) != nullptr, c.symmetry_equations == 2);
    }
    if (pat != nullptr) {
      EXPECT_EQ(held(copy, PATTERN, instance) != nullptr, c.pattern_equations == 2);
    }
    EXPECT_EQ(held(n, DISTANCE, kept->second_end), kept);
    ZRV2_d_node* const symmetric = held(n, SYMMETRIC, mirror_image, true);
    ZRV2_d_node* const patterned = held(n, PATTERNED, instance, true);
    EXPECT_EQ(symmetric != nullptr, c.replacement == SYMMETRIC);
    EXPECT_EQ(patterned != nullptr, c.replacement == PATTERNED);
    if (symmetric != nullptr) {
      EXPECT_EQ(symmetric->first_end, n);
      EXPECT_EQ(symmetric->star_end_forward(), axis);
    }
    if (patterned != nullptr) {
      EXPECT_EQ(patterned->first_end, n);
      EXPECT_EQ(patterned->star_end_forward_2(), pattern_node);
      EXPECT_NEAR(patterned->pattern_value_between(n, instance), 2.0, 1e-12);
    }
    ASSERT_NE(copy->parallel_tie, nullptr);
    EXPECT_EQ(copy->parallel_tie, held(n, PARALLEL, copy));
    EXPECT_EQ(count_kind(n, PARALLEL), 1);
  }
}

}  // namespace

// ---- An axis handing its mirror spoke to a direction copy ----

namespace {

class AxisHandOffTest : public zrv_test::PatternModelTest {};

// The axis of a mirrored point pair hands the star's AXIS_SYMMETRY spoke to its direction copy and
// keeps, in its place, a SYMMETRIC between the star's two ends with itself as third node.
TEST_F(AxisHandOffTest, AxisKeepsASymmetricBetweenTheStarsEndsInPlaceOfItsSpoke) {
  const Node a = point(1, 0), b = point(-1, 0), x = line(0, 0, 0, 1);
  ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, x.node);
  prepare();
  ZRV2_d_node* spoke = nullptr;
  for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(&root()->internal_d_list)) {
    if (d->kind == AXIS_SYMMETRY && (d->first_end == x.node || d->second_end == x.node)) spoke = d;
  }
  ASSERT_NE(spoke, nullptr);
  ASSERT_EQ(spoke->equation_count(), 2);
  const ZRV2_short_list<ZRV2_d_node*> before = zrv2_pattern_rules::constraints_of(&root()->internal_d_list);
  x.node->hand_off_direction(&root()->unknown_list, &root()->internal_d_list);
  EXPECT_NE(spoke->first_link()->owner_node(), x.node);
  EXPECT_NE(spoke->second_link()->owner_node(), x.node);
  ZRV2_d_node* symmetric = nullptr;
  for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(&root()->internal_d_list)) {
    if (d->kind == SYMMETRIC && d->star_end_forward() == x.node) symmetric = d;
  }
  ASSERT_NE(symmetric, nullptr);
  const bool ends_are_the_pair = (symmetric->first_end == a.node && symmetric->second_end == b.node) ||
                                 (symmetric->first_end == b.node && symmetric->second_end == a.node);
  EXPECT_TRUE(ends_are_the_pair);
  // Nothing the hand-off made, the replacement or the spokes of its star, holds a help point.
  for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(&root()->internal_d_list)) {
    if (std::find(before.begin(), before.end(), d) != before.end()) continue;
    SCOPED_TRACE(d->kind);
    if (d->dimension_data_ != nullptr) {
      EXPECT_EQ(d->dimension_data_->help_point_count(), 0);
    }
  }
}

}  // namespace
