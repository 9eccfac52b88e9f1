// Classification of constraints by kind family and the relation queries on small graphs of points,
// lines and circles: relation indices and bits, implied relations, class implications, the centre
// walk, the joint fixing class and the PARALLEL that replaces a line distance.

#include "graph_walk_fixture.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "nodes/derivative_kinds.h"

namespace {

using graph_test::GraphTest;
using ClassifyTest = GraphTest;

// Valued and angular are independent questions: ANGLE answers yes to both, PARALLEL is angular
// without a value, DISTANCE has a value without being angular. A kind added to one family
// therefore needs its own answer for the other three.
TEST(ConstraintKindFamilyTest, FamiliesFollowTheKindTables) {
  struct Case {
    int kind;
    int valued;
    bool interpolation;
    bool centre_bearing;
    bool angular;
  };
  const Case cases[] = {
      {DISTANCE, 1, false, false, false},         {ANGLE, 1, false, false, true},
      {PARALLEL, 0, false, false, true},          {PERPENDICULAR, 0, false, false, true},
      {DIRECTED_DISTANCE, 1, false, true, false}, {CONCENTRIC, 0, false, true, false},
      {SYMMETRY, 0, false, true, false},          {PATTERN, 0, false, true, false},
      {DERIV1_DIR, 1, true, false, false},        {DERIVATIVE2Y, 1, true, false, false},
      {HXB_LOOP_SPOKE, 1, false, false, false},   {COINCIDENT, 0, false, false, false},
      {TANGENT, 0, false, false, false},          {EQUAL_RADIUS, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(zrv2_is_valued_kind(c.kind), c.valued);
    EXPECT_EQ(zrv2_is_interpolation_kind(c.kind), c.interpolation);
    EXPECT_EQ(zrv2_is_centre_bearing_kind(c.kind), c.centre_bearing);
    EXPECT_EQ(zrv2_is_angular_kind(c.kind), c.angular);
  }
  // A negative code and one far above the listed kinds both answer 0, so a caller may ask about a
  // code it has not range-checked.
  EXPECT_EQ(zrv2_is_valued_kind(-1), 0);
  EXPECT_EQ(zrv2_is_valued_kind(1000), 0);
  EXPECT_TRUE(zrv2_is_parallel_or_coincident(COINCIDENT));
  EXPECT_FALSE(zrv2_is_parallel_or_coincident(PERPENDICULAR));
}

// The rows fix the edges of the family: MIDSTAR_CEN and DERIVATIVE2Y + 1 must stay outside, and so
// must CP_DEPENDENCE. A change that widens the family to take in one of these fails here with the
// kind code printed.
TEST(ConstraintKindFamilyTest, DerivativeKindsLeaveOutTheControlPointDependence) {
  const struct {
    int kind;
    bool derivative;
  } cases[] = {
      {MIDSTAR_CEN, false}, {DERIV1_DIR, true},        {DERIV1_LEN, true},   {CURVATURE, true},    {DERIVATIVE1, true},
      {DERIVATIVE2, true},  {CP_DEPENDENCE, false},    {DERIVATIVE1X, true}, {DERIVATIVE1Y, true}, {DERIVATIVE2X, true},
      {DERIVATIVE2Y, true}, {DERIVATIVE2Y + 1, false}, {DISTANCE, false},    {-1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(zrv2_is_derivative_kind(c.kind), c.derivative) << c.kind;
}

// The index depends on the ends as well as on the kind: a DISTANCE between two lines gives 0,
// while a DISTANCE between a point and a line gives 7. The value 7 is also what a TANGENT from a
// point to a circle gets, and asking implies_relation about 7 answers 0.
TEST_F(ClassifyTest, RelationIndexNamesThePrimaryRelation) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  EXPECT_EQ(identify(p1, p2)->relation_index(), 2);
  EXPECT_EQ(join(c1, c2, CONCENTRIC)->relation_index(), 1);
  EXPECT_EQ(join(l1, l2, PARALLEL)->relation_index(), 3);
  EXPECT_EQ(join(l1, l2, PERPENDICULAR)->relation_index(), 3);
  EXPECT_EQ(join(c1, c2, EQUAL_RADIUS)->relation_index(), 4);
  EXPECT_EQ(join(l1, l2, DISTANCE)->relation_index(), 0);
  EXPECT_EQ(join(p1, l1, DISTANCE)->relation_index(), 7);
  EXPECT_EQ(join(p1, c1, TANGENT)->relation_index(), 7);
}

// The bits depend on what is being identified. Two lines get bits 0 and 2, a mask of 5; two
// circles get bits 0, 1, 2 and 4, a mask of 1 + 2 + 4 + 16 = 23. Bit 3 stays clear in both.
TEST_F(ClassifyTest, IdentityCoincidentSetsRelationBitsOfTheEndKind) {
  ZRV2_d_node* lines = identify(line(), line());
  EXPECT_EQ(lines->relation_bits, (1u << 0) | (1u << 2));  // a LINE's reference class is not 3
  ZRV2_d_node* circles = identify(circle(), circle());
  EXPECT_EQ(circles->relation_bits, (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4));
}

// The relation numbers asked for here are not the values of relation_index: a CONCENTRIC has index
// 1 yet implies relations 0 and 2, and a line DISTANCE has index 0 yet implies relation 3. The
// loose query is the narrower one in these cases: for the identity and the CONCENTRIC it drops
// relation 2, which the strict query grants.
TEST_F(ClassifyTest, ImpliedRelationsStrictAndLoose) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_d_node* same = identify(p1, p2);
  ZRV2_d_node* concentric = join(c1, c2, CONCENTRIC);
  ZRV2_d_node* distance = join(l1, l2, DISTANCE);
  ZRV2_d_node* plain = join(p1, c1, DISTANCE);
  struct Case {
    ZRV2_d_node* d;
    int strict[5];
    int loose[5];
  };
  const Case cases[] = {
      {same, {1, 1, 1, 0, 0}, {1, 1, 0, 0, 0}},
      {concentric, {1, 0, 1, 0, 0}, {1, 0, 0, 0, 0}},
      {distance, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}},
      {plain, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d->kind);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(c.d->implies_relation(i), c.strict[i]) << "relation " << i;
      EXPECT_EQ(c.d->implies_relation_loose(i), c.loose[i]) << "relation " << i;
    }
    // A number past the five relations of the tables answers 0 for each constraint tried,
    // including the identity that implies three of them.
    EXPECT_EQ(c.d->implies_relation(7), 0);
  }
}

// The class fields are set one at a time to show which field each index reads: indices 0 and 2
// follow the location class, 1 the identity class and 3 the minor radius class. Index 4 stays 0
// throughout. Before anything is set, two ends without a class do not count as sharing one.
TEST_F(ClassifyTest, EndsShareClassAndApplicability) {
  ZRV2_g_node* a = circle();
  ZRV2_g_node* b = circle();
  ZRV2_d_node* d = join(a, b, EQUAL_RADIUS);
  EXPECT_EQ(d->ends_share_class(0), 0);
  EXPECT_EQ(d->ends_share_class(2), 2);  // location classes differ (none)
  // One assignment moves two answers: index 0 goes from 0 to 1 and index 2 from 2 to 1. Since
  // index 2 can answer 2, its result must be compared with 1 and not merely tested for being
  // non-zero.
  a->location_class = b->location_class = 4;
  EXPECT_EQ(d->ends_share_class(0), 1);
  EXPECT_EQ(d->ends_share_class(2), 1);
  EXPECT_EQ(d->ends_share_class(1), 0);
  a->identity_class = b->identity_class = 3;
  EXPECT_EQ(d->ends_share_class(1), 1);
  a->minor_radius_class = b->minor_radius_class = 2;
  EXPECT_EQ(d->ends_share_class(3), 1);
  EXPECT_EQ(d->ends_share_class(4), 0);
  EXPECT_EQ(d->applies_to_relation(0), 0);  // EQUAL_RADIUS does not apply to location
  EXPECT_EQ(d->applies_to_relation(1), 1);
  // Relation 5 lies past the last one and answers 0 instead of failing.
  EXPECT_EQ(d->applies_to_relation(5), 0);
  EXPECT_EQ(join(a, b, CONCENTRIC)->applies_to_relation(2), 1);
}

// For lines the class of index 3 is the fixed-offset class: two parallel lines whose offset is still
// open do not share it, so a distance between them still counts as a condition.
TEST_F(ClassifyTest, LinesShareTheLineClassOnlyOnceTheirOffsetIsFixed) {
  ZRV2_g_node* const a = line(1.0, 0.0);
  ZRV2_g_node* const b = line(1.0, 0.0);
  // A shared direction class alone leaves index 3 at 0. For lines too the answer comes from
  // minor_radius_class, so that field carries a line's offset class and must not be taken as
  // meaningful for circles alone.
  a->direction_class = b->direction_class = 5;
  ZRV2_d_node* const d = join(a, b, DISTANCE);
  EXPECT_EQ(d->ends_share_class(3), 0);
  a->minor_radius_class = b->minor_radius_class = 2;
  EXPECT_EQ(d->ends_share_class(3), 1);
}

// Merging classes and merging centres are separate questions. A PARALLEL merges but leaves centres
// alone, while an identity does both, even between lines. A null constraint is accepted by the
// centre query and answers 0.
TEST_F(ClassifyTest, MergingConstraintsAndCentreMerges) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* c = circle();
  EXPECT_EQ(identify(p1, p2)->is_merging_constraint(), 1);
  EXPECT_EQ(join(l1, l2, PARALLEL)->is_merging_constraint(), 1);
  EXPECT_EQ(join(l1, l2, PERPENDICULAR)->is_merging_constraint(), 0);
  EXPECT_EQ(join(p1, c, DISTANCE)->is_merging_constraint(), 0);
  EXPECT_EQ(zrv2_d_node_merges_centres(join(p1, c, CONCENTRIC)), 1);
  EXPECT_EQ(zrv2_d_node_merges_centres(identify(l1, l2)), 1);
  EXPECT_EQ(zrv2_d_node_merges_centres(join(l1, l2, PARALLEL)), 0);
  EXPECT_EQ(zrv2_d_node_merges_centres(nullptr), 0);
}

// For two circles the shared identity class has to be backed by a further COINCIDENT that runs
// from one of them to a node of the other's class. Here c1 is joined to p, and the answer turns to
// 1 when p gets class 5, the class of c2.
TEST_F(ClassifyTest, ImpliedByClassesNeedsAnotherCoincidentForCircles) {
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  ZRV2_g_node* p = point();
  c1->identity_class = c2->identity_class = 5;
  ZRV2_d_node* d = join(c1, c2, EQUAL_RADIUS);
  EXPECT_EQ(d->is_implied_by_classes(), 0);  // circles of one identity class alone do not imply it
  ZRV2_d_node* other = join(c1, p, COINCIDENT);
  EXPECT_EQ(d->is_implied_by_classes(), 0);  // p is not in c2's class
  p->identity_class = 5;
  EXPECT_EQ(d->is_implied_by_classes(), 1);
  // Erasing the supporting COINCIDENT takes the implication away although the three classes still
  // agree, so the answer depends on the constraints present at the time of the call and not on the
  // classes alone.
  other->erase();
  EXPECT_EQ(d->is_implied_by_classes(), 0);

  ZRV2_g_node* q1 = point();
  ZRV2_g_node* q2 = point();
  ZRV2_d_node* points = join(q1, q2, DISTANCE);
  EXPECT_EQ(points->is_implied_by_classes(), 0);
  // Two points need no supporting constraint: the common class 7 is enough, unlike the circles
  // above.
  q1->identity_class = q2->identity_class = 7;
  EXPECT_EQ(points->is_implied_by_classes(), 1);
}

// The PARALLEL l1-l2 counts as implied once l1 has an ANGLE to l3, because l3 and l2 share
// identity class 2. l1 itself has no identity class, so the two ends of the constraint need not
// share one.
TEST_F(ClassifyTest, ImpliedByClassesBetweenLinesAcceptsAnglesAndPerpendiculars) {
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* l3 = line();
  l2->identity_class = l3->identity_class = 2;
  ZRV2_d_node* d = join(l1, l2, PARALLEL);
  EXPECT_EQ(d->is_implied_by_classes(), 0);
  join(l1, l3, ANGLE);
  EXPECT_EQ(d->is_implied_by_classes(), 1);
}

// The graph is a single chain c1-c2-c3-p of centre-linking constraints, with two side branches
// that must not be followed: the DISTANCE to q and the TANGENT to l. With no second route, a walk
// that refused any one of the three steps could not reach p.
TEST_F(ClassifyTest, CentresLinkedFollowsConcentricAndIdentityInAnyStateAndLeavesNoMarks) {
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  ZRV2_g_node* c3 = circle();
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_g_node* l = line();
  join(c1, c2, CONCENTRIC);
  ZRV2_d_node* same = identify(c2, c3);
  join(c3, p, CONCENTRIC);
  join(p, q, DISTANCE);
  join(c1, l, TANGENT);
  EXPECT_EQ(zrv2_centres_linked(c1, p), 1);
  // Both links of the middle step are switched off, so reaching p afterwards proves that the walk
  // ignores link activity.
  same->first_link()->deactivate();
  same->second_link()->deactivate();
  EXPECT_EQ(zrv2_centres_linked(c1, p), 1);  // inactive links are followed too
  EXPECT_EQ(zrv2_centres_linked(c1, q), 0);  // a DISTANCE does not link centres
  EXPECT_EQ(zrv2_centres_linked(c1, l), 0);  // a LINE has no centre
  EXPECT_EQ(zrv2_centres_linked(nullptr, p), 0);
  // The walks that found nothing are covered as well as those that succeeded. A mark left behind
  // by an early return would mislead the next walk over the same nodes.
  expect_no_marks();
}

// The joint class is set by the least fixed node: 1 when both are fixed, 2 when one is frozen and
// none is free, 3 as soon as one is free. The solving class of a constraint between the two nodes
// gives the same number.
TEST_F(ClassifyTest, JointFixingClassAndSolvingClass) {
  struct Case {
    int a;
    int b;
    int expected;
  };
  const Case cases[] = {
      {kFixityFixed, kFixityFixed, 1},
      {kFixityFixed, kFixityFrozen, 2},
      {kFixityFrozen, kFixityFree, 3},
      {kFixityFree, kFixityFixed, 3},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* a = point();
    ZRV2_g_node* b = point();
    a->fixity = c.a;
    b->fixity = c.b;
    EXPECT_EQ(a->joint_fixing2(b, 0), c.expected);
    EXPECT_EQ(join(a, b, DISTANCE)->solving_class(), c.expected);
  }
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* c = point();
  a->fixity = b->fixity = kFixityFixed;
  c->fixity = kFixityFrozen;
  EXPECT_EQ(a->joint_fixing3(b, c, 0), 2);
  // Passing b twice does not change the result; the single frozen node still decides it, giving 2.
  EXPECT_EQ(a->joint_fixing4(b, b, c, 0), 2);
  // A missing partner counts like a free one, so the answer is 3 even though a is fixed.
  EXPECT_EQ(a->joint_fixing2(nullptr, 0), 3);
}

// A constraint is not its own parallel, so the first query answers 0. The second dependence is
// found although its ends are swapped and its kind differs.
TEST_F(ClassifyTest, ParallelDependenceAndExistingParallel) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_d_node* first = join(p, q, DEPENDENCE);
  EXPECT_EQ(zrv2_has_parallel_dependence(first), 0);
  join(q, p, SIMPLE_DEPENDENCE);
  EXPECT_EQ(zrv2_has_parallel_dependence(first), 1);
  EXPECT_EQ(zrv2_has_parallel_dependence(nullptr), 0);

  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_d_node* distance = join(l1, l2, DISTANCE);
  EXPECT_EQ(distance->existing_parallel(), nullptr);
  ZRV2_d_node* parallel = join(l2, l1, PARALLEL);
  EXPECT_EQ(distance->existing_parallel(), parallel);
  EXPECT_EQ(join(p, l1, DISTANCE)->existing_parallel(), nullptr);  // a point has no direction
}

TEST_F(ClassifyTest, ReplaceByParallelAddsOneInternalParallel) {
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  // Different direction classes make the replacement worth adding; with equal ones an unforced
  // call refuses, as the second pair of lines shows.
  l1->direction_class = 3;
  l2->direction_class = 5;
  ZRV2_d_node* distance = join(l1, l2, DISTANCE);
  // A non-null junk pointer makes it visible whether the call writes its output. It is never
  // dereferenced, and the assertion that made is not null stops the test before the node is read.
  ZRV2_d_node* made = reinterpret_cast<ZRV2_d_node*>(0x1);
  ASSERT_EQ(distance->replace_by_parallel(&dims, 0, &made), 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, PARALLEL);
  EXPECT_EQ(made->first_end_node(), l1);
  EXPECT_EQ(made->second_end_node(), l2);
  EXPECT_EQ(l1->same_direction_class(l2), 1);  // identity merging joined the direction classes
  EXPECT_NE(made->alignment, 0);               // the alignment is worked out from the lines' directions
  // Made ready for resolution: the distance counts the offset only, the PARALLEL the direction.
  EXPECT_EQ(made->equation_count(), 1);
  EXPECT_EQ(made->status, UNRESOLVED);
  // A PARALLEL already joins them: nothing more, even when forced.
  EXPECT_EQ(distance->replace_by_parallel(&dims, 1, &made), 0);
  // A refused call sets the output to null, so a caller that needs the PARALLEL from an earlier
  // call must keep its own copy of the pointer.
  EXPECT_EQ(made, nullptr);

  ZRV2_g_node* l3 = line();
  ZRV2_g_node* l4 = line();
  l3->direction_class = l4->direction_class = 9;
  ZRV2_d_node* coincident = join(l3, l4, COINCIDENT);              // measured as a DISTANCE
  EXPECT_EQ(coincident->replace_by_parallel(&dims, 0, &made), 0);  // one direction class already
  // The force flag overrides the shared direction class but not the other refusals: an existing
  // PARALLEL or an end that is a point still gives 0.
  EXPECT_EQ(coincident->replace_by_parallel(&dims, 1, &made), 1);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made->alignment, 0);
  EXPECT_EQ(made->equation_count(), 1);
  EXPECT_EQ(join(point(), l1, DISTANCE)->replace_by_parallel(&dims, 1, &made), 0);
  EXPECT_EQ(distance->replace_by_parallel(nullptr, 1, &made), 0);
}

// other_end compares the given node with both ends, so a node that is neither, or null, yields
// null and not an arbitrary end.
TEST_F(ClassifyTest, EndEnquiries) {
  ZRV2_g_node* c = circle();
  ZRV2_g_node* p = point();
  ZRV2_g_node* stranger = point();
  ZRV2_d_node* d = join(c, p, DISTANCE);
  EXPECT_EQ(d->other_end(c), p);
  EXPECT_EQ(d->other_end(p), c);
  EXPECT_EQ(d->other_end(stranger), nullptr);
  EXPECT_EQ(d->other_end(nullptr), nullptr);

  d->status = REDUNDANT;
  EXPECT_EQ(d->status_past_set_members_at_circle(c), 1);
  EXPECT_EQ(d->status_past_set_members_at_circle(p), 0);  // not a circle
  EXPECT_EQ(d->status_past_set_members_at_circle(stranger), 0);
  // The comparison of statuses is strict: BETWEEN_SET_MEMBERS itself does not count as past. The
  // CONCENTRIC below answers 0 even with the status REDUNDANT that gave 1 for the DISTANCE, so the
  // kind matters too.
  d->status = BETWEEN_SET_MEMBERS;
  EXPECT_EQ(d->status_past_set_members_at_circle(c), 0);
  ZRV2_d_node* concentric = join(c, p, CONCENTRIC);
  concentric->status = REDUNDANT;
  EXPECT_EQ(concentric->status_past_set_members_at_circle(c), 0);

  EXPECT_EQ(d->is_within_one_set(), 0);
  EXPECT_EQ(d->is_set_internal_dimension(), 0);
  EXPECT_EQ(d->is_set_internal_value(), 0);
}

TEST_F(ClassifyTest, FlagsSummaryPacksHighFlagsAndBitEleven) {
  ZRV2_d_node* d = join(point(), point(), DISTANCE);
  // The field from bit 19 upwards moves down to start at bit 8, and bit 11 becomes bit 0: 5 * 256
  // + 1 = 1281. The 0x4 is there to show that other low flags are dropped.
  d->d_flags = (5u << 19) | 0x800u | 0x4u;
  EXPECT_EQ(d->flags_summary(), 5 * 256 + 1);
  d->d_flags = 1u << 19;
  EXPECT_EQ(d->flags_summary(), 256);
}

TEST_F(ClassifyTest, DimensionDataCodeIsTheDirectionSense) {
  ZRV2_d_node* d = join(point(), point(), DISTANCE);
  EXPECT_EQ(d->dimension_data_code(), 0);
  d->dimension_data()->set_direction_sense(2);
  EXPECT_EQ(d->dimension_data_code(), 2);
}

// Neither length nor sense of the vector matters: (3, 0) and (-2, 0) both match a line along (1,
// 0). A zero or NaN vector has no usable direction and answers 0. An angular constraint answers 1
// even for (1, 1), which is parallel to neither of its lines, and a pair of points answers 0.
TEST_F(ClassifyTest, LineParallelToAVector) {
  ZRV2_g_node* l = line(1.0, 0.0);
  ZRV2_g_node* p = point();
  ZRV2_d_node* d = join(p, l, DISTANCE);
  EXPECT_EQ(d->is_line_parallel_to(ZRV2_vector_2d(3.0, 0.0)), 1);
  EXPECT_EQ(d->is_line_parallel_to(ZRV2_vector_2d(-2.0, 0.0)), 1);
  EXPECT_EQ(d->is_line_parallel_to(ZRV2_vector_2d(1.0, 1.0)), 0);
  EXPECT_EQ(d->is_line_parallel_to(ZRV2_vector_2d(0.0, 0.0)), 0);
  EXPECT_EQ(d->is_line_parallel_to(ZRV2_vector_2d(std::nan(""), 0.0)), 0);
  EXPECT_EQ(join(l, line(0.0, 1.0), PERPENDICULAR)->is_line_parallel_to(ZRV2_vector_2d(1.0, 1.0)), 1);  // angular
  EXPECT_EQ(join(p, point(), DISTANCE)->is_line_parallel_to(ZRV2_vector_2d(1.0, 0.0)), 0);
}

// Membership needs the group as well as the kind: an ordinary DISTANCE between two points is
// refused, and the member answers for DISTANCE but not for the derivative or parameter value
// families.
TEST_F(ClassifyTest, EqualGroupMembersByKind) {
  ZRV2_g_node* group = point();
  auto* member = new graph_test::GroupMemberDNode(point(), point(), &dims, group);
  EXPECT_TRUE(zrv2_is_equal_distance_member(member));
  EXPECT_EQ(member->is_equal_member_of_kind(DISTANCE), 1);
  EXPECT_EQ(member->is_equal_deriv1_dir(), 0);
  EXPECT_FALSE(zrv2_is_equal_parameter_value_member(member));
  EXPECT_FALSE(zrv2_is_equal_distance_member(join(point(), point(), DISTANCE)));
  EXPECT_FALSE(zrv2_is_equal_distance_member(nullptr));
}

TEST_F(ClassifyTest, SameEndConstraintsOfADependence) {
  ZRV2_g_node* c = circle();
  ZRV2_g_node* p = point();
  ZRV2_g_node* twin = point();
  // The dependence runs from c to p while the constraints gathered run from p or its twin to c, so
  // the order of the ends plays no part in the match.
  ZRV2_d_node* dependence = join(c, p, DEPENDENCE);
  ZRV2_d_node* tangent = join(p, c, TANGENT);
  join(p, c, DISTANCE);           // valued: not gathered
  join(p, c, SIMPLE_DEPENDENCE);  // a dependence kind: not gathered
  identify(p, twin);
  ZRV2_d_node* at_twin = join(twin, c, TANGENT);  // reached through the second end's identity cluster
  join(twin, point(), TANGENT);                   // far end is not the first end
  ZRV2_stack<ZRV2_d_node> found;
  EXPECT_EQ(dependence->same_end_constraints(&found), 1);
  // Both sides are sorted because the order in which the constraints are gathered is not part of
  // what is promised. Without a stack the call still answers whether there is one.
  EXPECT_EQ(graph_test::sorted(graph_test::entries(found)),
            graph_test::sorted(std::vector<ZRV2_d_node*>{tangent, at_twin}));
  EXPECT_EQ(dependence->same_end_constraints(nullptr), 1);
  EXPECT_EQ(tangent->same_end_constraints(nullptr), 0);  // not a dependence kind
  // This is a dependence kind, so its 0 comes from having no companion constraint, whereas the
  // TANGENT above gets 0 for its kind.
  ZRV2_d_node* lonely = join(circle(), point(), CP_DEPENDENCE);
  EXPECT_EQ(lonely->same_end_constraints(nullptr), 0);
}

TEST_F(ClassifyTest, ClassRelevance) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_d_node* d = join(p, q, DISTANCE);
  EXPECT_EQ(d->is_class_relevant(), 1);  // no identity class
  p->identity_class = q->identity_class = 3;
  EXPECT_EQ(d->is_class_relevant(), 0);  // one class, not two circles
  q->identity_class = 4;
  EXPECT_EQ(d->is_class_relevant(), 1);
  // p and q have different identity classes here, which made the DISTANCE relevant, yet the
  // DIRECTED_DISTANCE is not: its kind decides before the classes do.
  EXPECT_EQ(join(p, q, DIRECTED_DISTANCE)->is_class_relevant(), 0);
  EXPECT_EQ(join(line(), line(), ANGLE)->is_class_relevant(), 0);  // angular: exempt
}

}  // namespace

namespace {

// A curve whose shape follows other geometry has no direction of its own when asked with the flag,
// and extends; a linked node's extension carries over to an independent curve.
TEST_F(ClassifyTest, DependentCurvesLoseTheirDirectionAndExtend) {
  // The application object behind both curves is a point, yet they answer as curves: the kind
  // handed to the node decides. The point node named source, which has no direction, shows the
  // contrast.
  ZRV2_g_node* dependent = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* free_curve = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* source = point();
  ZRV2_g_node* l = line();
  join(dependent, source, DEPENDENCE);
  EXPECT_EQ(dependent->has_direction(0), 1);
  // Asking with 1 takes the dependence into account and hides the direction that asking with 0
  // reports. The independent curve and the line keep theirs either way.
  EXPECT_EQ(dependent->has_direction(1), 0);
  EXPECT_EQ(free_curve->has_direction(1), 1);
  EXPECT_EQ(l->has_direction(1), 1);
  EXPECT_EQ(source->has_direction(0), 0);

  EXPECT_EQ(dependent->has_curve_extension(), 1);
  EXPECT_EQ(free_curve->has_curve_extension(), 0);
  EXPECT_EQ(l->has_curve_extension(), 0);
  // The extension is looked up through the linked node and not copied: unlinking takes it away
  // again, and free_curve never gains a dependence of its own.
  free_curve->add_linked_node(dependent);
  EXPECT_EQ(free_curve->has_curve_extension(), 1);
  free_curve->remove_linked_node(dependent);
  EXPECT_EQ(free_curve->has_curve_extension(), 0);
}

}  // namespace
