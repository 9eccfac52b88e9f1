// The symmetric pair and the symmetric-pattern resolved set: forming orders, the mapping of member
// geometry onto the representative, supports, and the placement of a pair from its members.

#include "sets/symmetric_resolved_sets.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "sets/closed_form_placement.h"
#include "sets/resolved_sets_fixture.h"
#include "sets/star_set_base.h"
#include "nodes/end_link_walk.h"

namespace {

using resolved_test::ResolvedFixture;

constexpr double kTol = 1e-9;

class SymmetricSetsTest : public ResolvedFixture {
 protected:
  // A pair formed from the links, given oldest first.
  ZRV2_symmetric_pair* pair_of(ZRV2_star_node* star, std::initializer_list<ZRV2_h_node*> links) {
    ZRV2_stack<ZRV2_h_node> stack;
    for (ZRV2_h_node* l : links) stack.push(l);
    return new ZRV2_symmetric_pair(stack, star, &dimension_system.unknown_list, &dimension_system, ctx());
  }
  // Two unit circles mirrored about the y axis by a symmetry star, and a free point.
  struct MirroredCircles {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    ZRV2_g_node* axis;
    ZRV2_g_node* p;
    ZRV2_star_node* star;
  };
  MirroredCircles mirrored_circles() {
    MirroredCircles m{circle(2, 1, 1), circle(-2, 1, 1), line(0, 0, 0, 1), point(5, 5), nullptr};
    m.star = symmetry(m.a, m.b, m.axis);
    return m;
  }
  // The first-group collection of a failed node: its answer, how many geometries it pushed, the
  // seed it named and which of `watched` it marked.
  struct Collection {
    int answer = 0;
    std::size_t pushed = 0;
    ZRV2_g_node* seed = nullptr;
    std::vector<bool> marked;
  };
  Collection collect(ZRV2_g_node* node, std::initializer_list<ZRV2_g_node*> watched) {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_node> stack;
    Collection c;
    c.answer = node->visit_for_collection(mark, stack, &c.seed);
    c.pushed = stack.count();
    for (ZRV2_g_node* g : watched) c.marked.push_back(mark.is_marked(g));
    return c;
  }
};

TEST_F(SymmetricSetsTest, PairFormingKeepsEqualRadiusApartAndPutsTheMemberBetweenFirst) {
  const auto [a, b, axis, p, star] = mirrored_circles();
  ASSERT_NE(star, nullptr);
  ZRV2_h_node* to_p = valued(a, p, DISTANCE, 3.0);
  ZRV2_h_node* equal = constraint(a, b, EQUAL_RADIUS)->first_link();
  ZRV2_h_node* between = valued(b, a, DISTANCE, 4.0);
  ZRV2_symmetric_pair* pair = pair_of(star, {to_p, equal, between});
  EXPECT_EQ(pair->kind(), kGKindNotGeometry);
  EXPECT_EQ(pair->first_geometry(), a);
  EXPECT_EQ(pair->second_geometry(), b);
  EXPECT_EQ(pair->axis_geometry(), axis);
  EXPECT_EQ(pair->equal_radius, zrv2_walk::constraint_of(equal));
  ASSERT_EQ(pair->member_count, 2);
  EXPECT_EQ(pair->member_between, 1);
  EXPECT_EQ(pair->members[0], between);
  EXPECT_EQ(pair->members[1], to_p);
  EXPECT_EQ(pair->line_triple, 0);
  EXPECT_EQ(pair->resolving_group_kind(), 6);
  EXPECT_TRUE(pair->is_internal());
  EXPECT_EQ(pair->as_symmetric_pair(), pair);
  // A pair joined by a member between its geometries chooses from the current positions.
  EXPECT_GE(pair->choose_solution(nullptr), 0);
}

TEST_F(SymmetricSetsTest, LineTripleMovesAnAngularMemberToIndexTwo) {
  ZRV2_g_node* a = line(1, 0, 0, 1);
  ZRV2_g_node* b = line(-1, 0, 0, 1);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_g_node* x = line(0, -5, 1, 0);
  ZRV2_star_node* star = symmetry(a, b, axis);
  ZRV2_h_node* angle = valued(a, x, ANGLE, 1.0);
  ZRV2_h_node* d1 = valued(a, point(4, 4), DISTANCE, 2.0);
  ZRV2_h_node* d2 = valued(b, point(-4, 4), DISTANCE, 2.0);
  ZRV2_symmetric_pair* pair = pair_of(star, {angle, d1, d2});
  ASSERT_EQ(pair->member_count, 3);
  EXPECT_EQ(pair->line_triple, 1);
  EXPECT_EQ(pair->member_between, 0);
  EXPECT_EQ(pair->members[2], angle);
  EXPECT_EQ(pair->members[0], d2);
}

TEST_F(SymmetricSetsTest, PairMapsSecondGeometryLinksOntoTheRepresentative) {
  ZRV2_g_node* a = point(2, 1);
  ZRV2_g_node* b = point(-2, 1);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_g_node* q = point(-5, 3);
  ZRV2_star_node* star = symmetry(a, b, axis);
  ZRV2_h_node* at_b = valued(b, q, DISTANCE, 1.0);
  ZRV2_h_node* at_a = valued(a, q, DISTANCE, 1.0);
  ZRV2_symmetric_pair* pair = pair_of(star, {at_a, at_b});
  // The far copy of a second-geometry link is mirrored; a first-geometry link is left alone.
  ZRV2_copy_geometry far(*q->geometry_object());
  pair->map_partner_geometry(at_b, &far);
  ZRV2_vector_2d m;
  far.reference_point(m, 1);
  EXPECT_NEAR(m.x, 5.0, kTol);
  EXPECT_NEAR(m.y, 3.0, kTol);
  ZRV2_copy_geometry untouched(*q->geometry_object());
  pair->map_partner_geometry(at_a, &untouched);
  untouched.reference_point(m, 1);
  EXPECT_NEAR(m.x, -5.0, kTol);
  // The moved copy of a second-geometry link becomes the representative.
  ZRV2_copy_geometry moved(*b->geometry_object());
  pair->map_moved_geometry(at_b, &moved);
  moved.reference_point(m, 1);
  EXPECT_NEAR(m.x, 2.0, kTol);
  EXPECT_NEAR(m.y, 1.0, kTol);
}

TEST_F(SymmetricSetsTest, PairMirrorsAngleValuesOfTheSecondGeometry) {
  ZRV2_g_node* a = line(1, 0, 1, 1);
  ZRV2_g_node* b = line(-1, 0, -1, 1);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_g_node* x = line(0, -5, 1, 0);
  ZRV2_star_node* star = symmetry(a, b, axis);
  ZRV2_h_node* at_b = valued(b, x, ANGLE, 0.5);
  ZRV2_h_node* at_a = valued(a, x, ANGLE, 0.5);
  ZRV2_symmetric_pair* pair = pair_of(star, {at_a, at_b});
  ZRV2_copy_geometry far(*x->geometry_object());
  double value = 0.5;
  pair->map_partner_dimension(at_b, &far, &value);
  EXPECT_NEAR(value, -0.5, kTol);
  value = 0.5;
  pair->map_partner_dimension(at_a, &far, &value);
  EXPECT_NEAR(value, 0.5, kTol);
}

TEST_F(SymmetricSetsTest, PairPlacedByOneMemberOnItsSecondGeometry) {
  // b must lie 2 from q; a is placed at 2 from q's mirror image and b follows as a's mirror image.
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(-1, 0);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_g_node* q = point(-5, 0);
  ZRV2_star_node* star = symmetry(a, b, axis);
  ZRV2_h_node* at_b = valued(b, q, DISTANCE, 2.0);
  ZRV2_symmetric_pair* pair = pair_of(star, {at_b});
  ASSERT_EQ(pair->member_count, 1);
  const int level = pair->count_solution_choices();
  ASSERT_GT(level, 0);
  const ZRV2_vector_2d pa = position(a);
  const ZRV2_vector_2d pb = position(b);
  EXPECT_NEAR(std::hypot(pa.x - 5.0, pa.y), 2.0, 1e-7);
  EXPECT_NEAR(pb.x, -pa.x, 1e-7);
  EXPECT_NEAR(pb.y, pa.y, 1e-7);
  EXPECT_NEAR(std::hypot(pb.x + 5.0, pb.y), 2.0, 1e-7);
}

TEST_F(SymmetricSetsTest, PairWithTooManyCountedMembersCannotChoose) {
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(-1, 0);
  ZRV2_star_node* star = symmetry(a, b, line(0, 0, 0, 1));
  ZRV2_symmetric_pair* pair =
      pair_of(star, {valued(a, point(3, 3), DISTANCE, 1.0), valued(a, point(4, 4), DISTANCE, 1.0),
                     valued(b, point(5, 5), DISTANCE, 1.0), valued(b, point(6, 6), DISTANCE, 1.0)});
  ASSERT_EQ(pair->member_count, 4);
  EXPECT_EQ(pair->choose_solution(nullptr), -1);
  EXPECT_EQ(pair->resolve_pair(&dimension_system.unknown_list), 0);
  EXPECT_EQ(pair->count_solution_choices(), 0);
  ZRV2_vector_2d pa = position(a);
  EXPECT_NEAR(pa.x, 1.0, kTol);  // nothing moved
}

TEST_F(SymmetricSetsTest, SupportFactoryFollowsTheSpokeKind) {
  ZRV2_g_node* a = point(2, 1);
  ZRV2_g_node* b = point(-2, 1);
  ZRV2_star_node* star = symmetry(a, b, line(0, 0, 0, 1));
  ZRV2_star_support* s = zrv2_star_support_new(star->first_spoke->first_link());
  EXPECT_NE(dynamic_cast<ZRV2_symmetry_support*>(s), nullptr);
  delete s;
  EXPECT_EQ(zrv2_star_support_new(valued(a, b, DISTANCE, 1.0)), nullptr);
  EXPECT_EQ(zrv2_star_support_new(nullptr), nullptr);
}

TEST_F(SymmetricSetsTest, SetCountsMirroringsAndNegatesAnglesOnlyForAnOddCount) {
  ZRV2_g_node* a = line(1, 0, 1, 1);
  ZRV2_g_node* b = line(-1, 0, -1, 1);
  ZRV2_g_node* c = line(-1, 4, 1, 1);
  ZRV2_g_node* x = line(0, -5, 1, 0);
  ZRV2_star_node* s1 = symmetry(a, b, line(0, 0, 0, 1));
  ZRV2_star_node* s2 = symmetry(b, c, line(0, 2, 1, 0));
  ZRV2_h_node* m0 = valued(a, x, ANGLE, 0.3);
  ZRV2_h_node* m1 = valued(c, x, DISTANCE, 1.0);
  for (int spokes : {1, 2}) {
    ZRV2_stack<ZRV2_h_node> members;
    ZRV2_stack<ZRV2_h_node> links;
    members.push(m1);
    members.push(m0);  // popped first: members[0]
    links.push(s1->first_spoke->first_link());
    if (spokes == 2) links.push(s2->first_spoke->first_link());
    auto* set = new ZRV2_symmpatt_res_set(members, links, 3, &dimension_system.unknown_list, &dimension_system, ctx());
    EXPECT_EQ(set->member_count, 2);
    EXPECT_EQ(set->spoke_count, spokes);
    EXPECT_EQ(set->odd_symmetry, spokes == 1 ? 1 : 0);
    EXPECT_EQ(set->members[0], m0);
    EXPECT_EQ(set->resolving_group_kind(), 7);
    double value = 0.3;
    ZRV2_copy_geometry far(*x->geometry_object());
    set->map_partner_dimension(m0, &far, &value);
    EXPECT_NEAR(value, spokes == 1 ? -0.3 : 0.3, kTol) << spokes;
    EXPECT_EQ(set->prepare_chain_for(zrv2_walk::constraint_of(m1)), 1);
    EXPECT_EQ(set->prepare_chain_for(s1->third_spoke), 1);
    EXPECT_EQ(set->prepare_chain_for(nullptr), 0);
    set->erase();
  }
}

using resolved_test::ShiftingSet;

TEST_F(SymmetricSetsTest, OneLinkPlacementMeasuresAgainstTheSetsMappedCopy) {
  ZRV2_g_node* p = point(10, 9);
  ZRV2_g_node* q = point(10, 0);
  ZRV2_h_node* l = valued(p, q, DISTANCE, 2.0);
  auto* set = new ShiftingSet(&dimension_system.unknown_list, &dimension_system.counts, ctx());
  ZRV2_transform_2d t;
  ASSERT_GT(zrv2_star_set_resolve_1(set, l, 0, t), 0);
  EXPECT_EQ(set->dimension_calls, 1);
  EXPECT_EQ(set->moved_calls, 1);
  const ZRV2_vector_2d m = moved_position(p, t);
  EXPECT_NEAR(std::hypot(m.x - 10.0, m.y - 5.0), 2.0, 1e-9);  // from the shifted q, not from q
  EXPECT_NEAR(position(q).y, 0.0, kTol);                      // the far geometry itself stays
}

TEST_F(SymmetricSetsTest, RadiusFreeTwoLinkPlacementTakesTheEqualRadiusAndPlacesByTheOther) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_g_node* other = circle(20, 0, 3);
  ZRV2_g_node* q = point(10, 0);
  ZRV2_h_node* equal = constraint(c, other, EQUAL_RADIUS)->first_link();
  ZRV2_h_node* distance = valued(c, q, DISTANCE, 4.0);
  auto* set = new ShiftingSet(&dimension_system.unknown_list, &dimension_system.counts, ctx());
  ZRV2_transform_2d t;
  zrv2_star_set_resolve_2(set, c, equal, distance, 0, t, 1);
  EXPECT_EQ(set->radius_from, other);
  EXPECT_EQ(set->dimension_calls, 1);
}

// A pair of circles whose only radius is a dimension on the second circle: both circles take that
// radius before they are placed; a value that is no size is refused and changes nothing.
TEST_F(SymmetricSetsTest, PairOfCirclesTakesTheRadiusDimensionOfEitherCircle) {
  struct Case {
    double value;
    int answer;
    double radius_a, radius_b;
  };
  const Case cases[] = {{3.0, 2, 3.0, 3.0}, {-1.0, 0, 1.0, 1.5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    ZRV2_g_node* a = circle(2, 0, 1.0);
    ZRV2_g_node* b = circle(-2, 0, 1.5);
    ZRV2_star_node* star = symmetry(a, b, line(0, 0, 0, 1));
    auto* radius = new ZRV2_r_node(new ZRV2_dimension(RADIUS, k.value), b, &dimension_system.r_list, RADIUS, nullptr);
    ZRV2_symmetric_pair* pair = pair_of(star, {valued(b, point(-5, 0), DISTANCE, 2.0)});
    EXPECT_EQ(pair->apply_r_node_value(), k.answer);
    EXPECT_NEAR(a->geometry_object()->circle_radius(1), k.radius_a, kTol);
    EXPECT_NEAR(b->geometry_object()->circle_radius(1), k.radius_b, kTol);
    radius->erase();
  }
}

// A failed symmetric pair brings the geometry of its members as the first group of a last-chance
// attempt (not the axis, not the members' far ends), the first member's geometry as the seed; a
// member geometry of an unsolved status refuses the pair.
TEST_F(SymmetricSetsTest, AFailedPairCollectsTheGeometryOfItsMembers) {
  const auto [a, b, axis, p, star] = mirrored_circles();
  ASSERT_NE(star, nullptr);
  ZRV2_h_node* to_p = valued(a, p, DISTANCE, 3.0);
  ZRV2_h_node* between = valued(b, a, DISTANCE, 4.0);
  ZRV2_symmetric_pair* pair = pair_of(star, {to_p, between});
  ASSERT_EQ(pair->member_count, 2);
  ASSERT_EQ(pair->members[0], between);
  for (ZRV2_g_node* g : {a, b, axis, p}) g->status = WELL_DEF;
  const Collection got = collect(pair, {a, b, axis, p});
  EXPECT_EQ(got.answer, 1);
  EXPECT_EQ(got.pushed, 2u);
  EXPECT_EQ(got.marked, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(got.seed, b) << "the first member's geometry";
  a->status = UNRESOLVED;
  EXPECT_EQ(collect(pair, {}).answer, 0);
}

// A failed symmetric-pattern set brings the geometry of its members (not their far ends, not the
// mirrored partner or the axes), the first member's geometry as the seed; a member geometry of an
// unsolved status refuses the set.
TEST_F(SymmetricSetsTest, AFailedSymmetricPatternSetCollectsTheGeometryOfItsMembers) {
  ZRV2_g_node* a = line(1, 0, 1, 1);
  ZRV2_g_node* b = line(-1, 0, -1, 1);
  ZRV2_g_node* c = line(-1, 4, 1, 1);
  ZRV2_g_node* mirror = line(0, 0, 0, 1);
  ZRV2_g_node* x = line(0, -5, 1, 0);
  ZRV2_star_node* s1 = symmetry(a, b, mirror);
  ASSERT_NE(s1, nullptr);
  ZRV2_h_node* m0 = valued(a, x, ANGLE, 0.3);
  ZRV2_h_node* m1 = valued(c, x, DISTANCE, 1.0);
  ZRV2_stack<ZRV2_h_node> members;
  ZRV2_stack<ZRV2_h_node> links;
  members.push(m1);
  members.push(m0);  // popped first: members[0]
  links.push(s1->first_spoke->first_link());
  auto* set = new ZRV2_symmpatt_res_set(members, links, 3, &dimension_system.unknown_list, &dimension_system, ctx());
  ASSERT_EQ(set->member_count, 2);
  ASSERT_EQ(set->members[0], m0);
  for (ZRV2_g_node* g : {a, b, c, mirror, x}) g->status = WELL_DEF;
  const Collection got = collect(set, {a, c, b, mirror, x});
  EXPECT_EQ(got.answer, 1);
  EXPECT_EQ(got.pushed, 2u);
  EXPECT_EQ(got.marked, (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(got.seed, a) << "the first member's geometry";
  c->status = UNRESOLVED;
  EXPECT_EQ(collect(set, {}).answer, 0);
  set->erase();
}

}  // namespace
