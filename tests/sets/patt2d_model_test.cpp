// Two-dimensional pattern nodes, relations, their stars and spokes, relation queries and the value
// r_nodes that take their value from other value nodes.

#include <gtest/gtest.h>

#include <cmath>

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "sets/patt2d_fixture.h"
#include "sets/patt2d_queries.h"
#include "sets/patt2d_value_nodes.h"

namespace {

using patt2d_test::Patt2dTest;

// Goes through add_pattern_2d, which attaches the new pattern to both references itself. The
// fixture's pattern() calls the bare create function instead and has to do the attaching by hand.
TEST_F(Patt2dTest, CreationKeepsBothReferencesAndAttachesThroughTheSystem) {
  ZRV2_g_node* a = line(0, 0, 1, 0);
  ZRV2_g_node* b = line(0, 0, 0, 1);
  ZRV2_g_node* made = dimension_system.add_pattern_2d(nullptr, a, b);
  ZRV2_patt2d_g_node* p = zrv2_as_patt2d_node(made);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind(), kGKindPatt2d);
  EXPECT_EQ(p->first_reference, a);
  EXPECT_EQ(p->second_reference, b);
  EXPECT_EQ(p->first_linear_pattern, nullptr);
  EXPECT_EQ(a->attached_node(0), p);
  EXPECT_EQ(b->attached_node(0), p);
  // A new pattern starts with both values at zero. The pair is compared exactly, with no
  // tolerance.
  EXPECT_EQ(values(p), std::make_pair(0.0, 0.0));
  // The lattice directions come from the references.
  ZRV2_vector_2d d1, d2;
  p->geometry_object()->patt2d_directions(d1, d2, 0);
  EXPECT_NEAR(d1.x, 1.0, 1e-12);
  EXPECT_NEAR(d2.y, 1.0, 1e-12);
  // A missing reference makes nothing.
  EXPECT_EQ(dimension_system.add_pattern_2d(nullptr, a, nullptr), nullptr);
  // An erased reference is detached; erasing the pattern leaves the other reference's array.
  a->erase();
  // Erasing a reference clears its slot in the pattern but neither erases the pattern nor moves
  // the second reference into the first slot.
  EXPECT_EQ(p->first_reference, nullptr);
  EXPECT_EQ(p->second_reference, b);
  p->erase();
  EXPECT_EQ(b->attached_node(0), nullptr);
}

TEST_F(Patt2dTest, EnquiryAnswersTheOwnValuesAndZeroForOtherGeometry) {
  ZRV2_patt2d_g_node* p = pattern();
  p->geometry_object()->set_patt2d_values(2.5, -4.0);
  // Both outputs start at 9.0, a value that neither enquiry should give, so an output left
  // unwritten would show up.
  double v1 = 9.0, v2 = 9.0;
  system->manager->pattern_2d_value(p, &v1, &v2);
  EXPECT_DOUBLE_EQ(v1, 2.5);
  EXPECT_DOUBLE_EQ(v2, -4.0);
  // ref1 is a line, not a pattern. The outputs still hold 2.5 and -4.0 here, so the zeros expected
  // below prove that the call writes them rather than leaving them alone.
  system->manager->pattern_2d_value(ref1, &v1, &v2);
  EXPECT_DOUBLE_EQ(v1, 0.0);
  EXPECT_DOUBLE_EQ(v2, 0.0);
}

// Checks which source and instance pairs may be related, given the one existing relation s to i1
// in pattern p. That relation is made but not prepared, so the answers cannot depend on a star.
// Pattern q has no relations, which is why it accepts the pair i2, i1 that p refuses.
TEST_F(Patt2dTest, RelationValidity) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_patt2d_g_node* q = pattern();
  ZRV2_g_node* s = point(0, 0);
  ZRV2_g_node* i1 = point(1, 0);
  ZRV2_g_node* i2 = point(0, 1);
  ZRV2_g_node* c = circle(3, 3, 1);
  relation(s, i1, p, 1, 0);
  EXPECT_FALSE(zrv2_patt2d_ext_valid(p, s, s)) << "source and instance differ";
  EXPECT_FALSE(zrv2_patt2d_ext_valid(p, s, c)) << "kinds differ";
  EXPECT_TRUE(zrv2_patt2d_ext_valid(p, s, i2)) << "a source may have many instances";
  EXPECT_FALSE(zrv2_patt2d_ext_valid(p, i2, i1)) << "an instance has one relation per pattern";
  EXPECT_FALSE(zrv2_patt2d_ext_valid(p, i1, i2)) << "an instance is no source of its pattern";
  EXPECT_TRUE(zrv2_patt2d_ext_valid(q, i2, i1)) << "another pattern may relate it again";
  EXPECT_FALSE(zrv2_patt2d_ext_valid(nullptr, s, i2));
}

// Follows a star through its life: preparation builds it, a second preparation keeps the same one,
// and reattaching the relation's ends drops it. Code that holds a star pointer must fetch it again
// after reattach_ends and a new preparation.
TEST_F(Patt2dTest, PreparationBuildsOneStarUntilTheEndsAreReattached) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_g_node* s = point(0, 0);
  ZRV2_g_node* i = point(1, 0);
  ZRV2_patt2d_ext_d_node* r = prepared(s, i, p, 1, 0);
  ZRV2_patt2d_star* star = r->star;
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->relation, r);
  EXPECT_EQ(star->source_constraint(), r);
  EXPECT_EQ(star->get_state(), 3);
  EXPECT_EQ(star->first_end(), s);
  EXPECT_EQ(star->second_end(), i);
  EXPECT_EQ(star->third_end(), p);
  // Each spoke records the relation it was built for, so code that meets a spoke on a geometry's
  // links can get back to the relation and its multipliers.
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke}) {
    EXPECT_EQ(spoke->kind, PATT2D_INT);
    EXPECT_NE(spoke->as_patt2d_int_d_node(), nullptr);
    EXPECT_EQ(spoke->recorded_patt2d_constraint(), r);
  }
  // Once the star exists, the relation itself is REDUNDANT and both its links are inactive. A walk
  // over active links from s or i therefore meets the spokes and not the relation.
  EXPECT_EQ(r->status, REDUNDANT);
  EXPECT_FALSE(r->first_link()->is_active());
  EXPECT_FALSE(r->second_link()->is_active());
  EXPECT_EQ(r->get_patt2d_ext_node(), p);
  r->prepare_for_resolution();
  EXPECT_EQ(r->star, star);
  r->reattach_ends();
  EXPECT_EQ(r->star, nullptr);
  r->prepare_for_resolution();
  EXPECT_NE(r->star, nullptr);
  EXPECT_NE(r->star, star);
}

TEST_F(Patt2dTest, CountingAddsTheTwoLinkConstraintsOnce) {
  ZRV2_patt2d_g_node* p = pattern();
  // The reset comes before the count, and the links are then looked up in the internal list, where
  // the count is expected to have put them.
  p->reset_for_evaluation(0);
  p->count_by_kind();
  int links = 0;
  ZRV2_node* n = dimension_system.internal_d_list.head;
  ASSERT_NE(n, nullptr);
  // The list is circular, so the walk ends on coming back to the head. The test has to sit at the
  // bottom: at the top it would stop the loop before the first node was seen.
  do {
    ZRV2_d_node* d = n->as_d_node();
    if (d->kind == PATT2D_EQ_LINK) {
      ++links;
      EXPECT_EQ(d->first_end_node(), p);
      EXPECT_TRUE(d->second_end_node() == ref1 || d->second_end_node() == ref2);
    }
    n = n->next;
  } while (n != dimension_system.internal_d_list.head);
  EXPECT_EQ(links, 2);
  EXPECT_GE(dimension_system.counts.patt2d_patterns, 1);
}

TEST_F(Patt2dTest, MultipliersLeadFromXToYAndNegateInReverse) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_patt2d_g_node* other = pattern();
  ZRV2_g_node* s = point(0, 0);
  ZRV2_g_node* i = point(2, 3);
  ZRV2_g_node* loose = point(5, 5);
  // Gives the points the classes 101, 102 and 103, so that no two of them share an identity class
  // when the relation queries compare ends.
  classes({s, i, loose});
  prepared(s, i, p, 2, 3);
  int m = 0, n = 0;
  ASSERT_TRUE(zrv2_patt2d_relation_multipliers(s, i, p, &m, &n));
  EXPECT_EQ(std::make_pair(m, n), std::make_pair(2, 3));
  // Asked from the instance back to the source, the same relation answers with both signs turned:
  // (2, 3) becomes (-2, -3).
  ASSERT_TRUE(zrv2_patt2d_relation_multipliers(i, s, p, &m, &n));
  EXPECT_EQ(std::make_pair(m, n), std::make_pair(-2, -3));
  EXPECT_FALSE(zrv2_patt2d_relation_multipliers(s, loose, p, &m, &n));
  EXPECT_FALSE(zrv2_patt2d_relation_multipliers(s, i, other, &m, &n));
}

// Compares relations through their spokes. s1 and s2 share pattern p and multipliers (1, 0); s3
// differs in its multipliers, (2, 0), and s4 has (1, 0) again but belongs to pattern q.
TEST_F(Patt2dTest, SameRelationNeedsOnePatternAndEqualMultipliers) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_patt2d_g_node* q = pattern();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(5, 0);
  ZRV2_g_node* d = point(6, 0);
  ZRV2_g_node* e = point(7, 0);
  classes({a, b, c, d, e});
  ZRV2_d_node* s1 = prepared(a, b, p, 1, 0)->star->first_spoke;
  ZRV2_d_node* s2 = prepared(c, d, p, 1, 0)->star->first_spoke;
  ZRV2_d_node* s3 = prepared(c, e, p, 2, 0)->star->first_spoke;
  ZRV2_d_node* s4 = prepared(d, e, q, 1, 0)->star->first_spoke;
  EXPECT_TRUE(zrv2_patt2d_same_relation(s1, s2));
  EXPECT_FALSE(zrv2_patt2d_same_relation(s1, s3));
  EXPECT_FALSE(zrv2_patt2d_same_relation(s1, s4));
  ZRV2_d_node* found = nullptr;
  // Searches between c and d for a relation like the one behind s1 and hands back a spoke of it,
  // whose source must be c. The later calls pass nullptr, so the output is optional.
  EXPECT_TRUE(zrv2_patt2d_find_same_relation(c, d, s1, &found));
  EXPECT_EQ(zrv2_patt2d_spoke_source(found), c);
  // From d to c the multipliers would read (-1, 0), which does not match the (1, 0) of s1.
  EXPECT_FALSE(zrv2_patt2d_find_same_relation(d, c, s1, nullptr)) << "direction matters";
  EXPECT_FALSE(zrv2_patt2d_find_same_relation(c, e, s1, nullptr)) << "other multipliers";
}

TEST_F(Patt2dTest, KitMadeRelationCopiesTheMultipliersAndOrdersSpokesLast) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 1);
  ZRV2_g_node* x = point(3, 0);
  ZRV2_g_node* y = point(4, 1);
  ZRV2_g_node* z = point(9, 9);
  classes({a, b, x, y, z});
  ZRV2_patt2d_ext_d_node* r = prepared(a, b, p, 1, 1);
  // The spoke serves as the pattern for the new relation: its pattern node and multipliers (1, 1)
  // are carried over, while x and y become the new ends.
  auto* made = static_cast<ZRV2_patt2d_ext_d_node*>(zrv2_patt2d_add_ext_d_node(r->star->first_spoke, x, y));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->owner_list, dimension_system.kit_made_list);
  EXPECT_EQ(made->pattern_node, p);
  int m = 0, n = 0;
  made->own_multipliers(&m, &n);
  EXPECT_EQ(std::make_pair(m, n), std::make_pair(1, 1));
  ASSERT_NE(made->star, nullptr) << "reset for evaluation prepares the relation";
  // A constraint added after the spoke goes in front of it when the spokes are ordered last.
  kit(x, z, DISTANCE);
  x->order_patt2d_spokes_last();
  ZRV2_h_node* last_active = nullptr;
  // The callback overwrites last_active at each active link, so after the walk it holds the final
  // one in list order, which must belong to a spoke and not to the newer DISTANCE.
  zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* l) { last_active = l; });
  ASSERT_NE(last_active, nullptr);
  EXPECT_NE(last_active->node()->as_d_node()->as_patt2d_int_d_node(), nullptr);
  EXPECT_TRUE(zrv2_patt2d_has_constraint_to(x, z, DISTANCE));
  EXPECT_FALSE(zrv2_patt2d_has_constraint_to(x, z, PARALLEL));
  EXPECT_EQ(zrv2_patt2d_add_ext_d_node(nullptr, x, y), nullptr);
}

// c1 is the source of two relations, to c2 and to c3, yet it must be collected once. The instances
// c2 and c3 must not appear among the sources.
TEST_F(Patt2dTest, SourcesAndCentreSources) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_g_node* c1 = circle(0, 0, 1);
  ZRV2_g_node* c2 = circle(3, 0, 1);
  ZRV2_g_node* c3 = circle(6, 0, 1);
  prepared(c1, c2, p, 1, 0);
  prepared(c1, c3, p, 2, 0);
  ZRV2_stack<ZRV2_g_node> sources;
  zrv2_patt2d_collect_sources(p, sources);
  ASSERT_EQ(sources.count(), 1u);
  EXPECT_EQ(sources.at(0), c1);
  EXPECT_EQ(zrv2_patt2d_centre_source(p, 0), c1);
  EXPECT_EQ(zrv2_patt2d_centre_source(p, 1), c1) << "the last seen without an attached node";
  // A node that is not a pattern, here a reference line, gives no centre source instead of
  // failing.
  EXPECT_EQ(zrv2_patt2d_centre_source(ref1, 0), nullptr);
}

// Tries three link queries on the same geometry: the base class refuses the link it is given, the
// second takes a point on a line but not a distance, and the third takes pattern spokes.
TEST_F(Patt2dTest, LinkQueries) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* l = line(0, 0, 1, 1);
  ZRV2_d_node* coincident = kit(a, l, COINCIDENT);
  ZRV2_d_node* distance = kit(a, b, DISTANCE);
  ZRV2_patt2d_ext_d_node* r = prepared(a, b, p, 1, 0);
  ZRV2_h_node_query none;
  ZRV2_hn_is_CCPPT_act ccppt;
  ZRV2_hn_is_patt2d spokes;
  EXPECT_FALSE(none.accepts(coincident->first_link()));
  EXPECT_TRUE(ccppt.accepts(coincident->first_link()));
  EXPECT_FALSE(ccppt.accepts(distance->first_link()));
  EXPECT_TRUE(spokes.accepts(r->star->first_spoke->first_link()));
  coincident->first_link()->deactivate();
  EXPECT_FALSE(ccppt.accepts(coincident->first_link())) << "inactive links are refused";
  ZRV2_stack<ZRV2_h_node> found;
  // Point a carries links of the coincidence, the distance, the relation and its spoke. The spoke
  // query must pick out the last of these alone.
  a->collect_constraints_by_query(spokes, found);
  ASSERT_EQ(found.count(), 1u);
  EXPECT_EQ(found.at(0)->node(), r->star->first_spoke);
}

// The query's collection follows identity links and enters each geometry once: across a ladder of
// coincident points (every rung a second path to the far end) the one accepted link at the far end
// is collected once.
TEST_F(Patt2dTest, QueryCollectionEntersEachIdenticalGeometryOnce) {
  // With 14 rungs there are 2^13 = 8192 simple paths from left[0] to right[13], since each column
  // offers the choice of crossing or staying. A walk that did not mark visited points would repeat
  // work, and collect the far link, on that scale.
  constexpr int kRungs = 14;
  ZRV2_g_node* left[kRungs];
  ZRV2_g_node* right[kRungs];
  for (int i = 0; i < kRungs; ++i) {
    left[i] = point(0, 0);
    right[i] = point(0, 0);
    // The flag matters because the collection moves from point to point along identity links.
    // Without it the walk would never leave left[0].
    EXPECT_TRUE(kit(left[i], right[i], COINCIDENT)->test_flag(ZRV2_d_node::kIdentity));
    if (i > 0) {
      kit(left[i - 1], left[i], COINCIDENT);
      kit(right[i - 1], right[i], COINCIDENT);
    }
  }
  // The point-on-line constraint sits at the end farthest from the start. A count of one also
  // shows that the point-to-point coincidences are followed but not collected themselves.
  ZRV2_d_node* const on_line = kit(right[kRungs - 1], line(0, 0, 1, 0), COINCIDENT);
  ZRV2_hn_is_CCPPT_act ccppt;
  ZRV2_stack<ZRV2_h_node> found;
  left[0]->collect_constraints_by_query(ccppt, found);
  ASSERT_EQ(found.count(), 1u);
  EXPECT_EQ(found.at(0)->node(), on_line);
}

// ---- value r_nodes ----

TEST_F(Patt2dTest, IntPatternValueDividesTheSourceAndSetsItBack) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(10, 0);
  // A kit-made distance of 10 holding its own value.
  auto* d = new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 10.0), a, b, &dimension_system.internal_d_list, DISTANCE,
                            nullptr, 0);
  d->refresh_dimension_data();
  // The value node reads the distance through the divisor -2, giving 10 / -2 = -5, and keeps the
  // divisor's sign.
  auto* r = new ZRV2_int_patt_val_r_node(p, d, &dimension_system.r_list, -2, PATT2D_VALUE_1);
  EXPECT_EQ(r->as_int_pattern_value(), r);
  EXPECT_EQ(r->master_node(), d);
  EXPECT_EQ(r->divisor_factor, 1);
  EXPECT_EQ(zrv2_r_node_patt2d_node(r), p);
  int kind = 0;
  double value = 0.0;
  ASSERT_EQ(zrv2_patt2d_value_and_kind(r, &kind, &value), 1);
  EXPECT_EQ(kind, PATT2D_VALUE_1);
  EXPECT_NEAR(value, -5.0, 1e-12);
  EXPECT_NEAR(r->required_value(), -5.0, 1e-12);
  // Setting works the other way round: the new value is multiplied by the divisor and stored in
  // the source distance, 3 * -2 = -6.
  r->set_value(3.0);
  EXPECT_NEAR(d->dimension_data()->value_holder()->value, -6.0, 1e-12);
  // A value of a value: the pattern node is found through the source r_node.
  auto* second = new ZRV2_int_patt_val_r_node(ref1, r, &dimension_system.r_list, 1, PATTERN_VALUE);
  EXPECT_EQ(zrv2_r_node_patt2d_node(second), p);
  EXPECT_EQ(zrv2_int_patt_val_root_d_node(second), d);
}

TEST_F(Patt2dTest, PairedValueFollowsItsFormulaAndFailsWithoutARealRoot) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_g_node* c = point(6, 8);
  ZRV2_d_node* da = owned(a, b, ZRV_DISTANCE, DISTANCE, 5.0);
  ZRV2_d_node* db = owned(a, c, ZRV_DISTANCE, DISTANCE, 10.0);
  // value = sign * sqrt((cb db^2 + ca da^2) / det)
  auto* r = new ZRV2_paired_int_patt_val(p, da, db, &dimension_system.r_list, 8, -1, 4, -1, PATT2D_VALUE_2);
  int kind = 0;
  double value = 0.0;
  ASSERT_EQ(zrv2_patt2d_value_and_kind(r, &kind, &value), 1);
  EXPECT_EQ(kind, PATT2D_VALUE_2);
  EXPECT_NEAR(value, -5.0, 1e-12);  // -sqrt((-1 * 100 + 8 * 25) / 4)
  EXPECT_NEAR(r->required_value(), value, 1e-12);
  // Here the sum under the root is (-1 * 100 + 1 * 25) / 1 = -75, so there is no real root and the
  // node has no value to give.
  auto* bad = new ZRV2_paired_int_patt_val(p, da, db, &dimension_system.r_list, 1, -1, 1, 1, PATT2D_VALUE_1);
  value = 42.0;
  EXPECT_EQ(zrv2_patt2d_value_and_kind(bad, &kind, &value), 0);
  EXPECT_EQ(value, 42.0) << "a failing answer leaves the value";
  // The pattern's evaluation fails with it.
  EXPECT_EQ(p->evaluate_values(0), 0);
  // Erasing the failing node is enough to let the evaluation succeed again. The pattern then has a
  // value node for its second value but none for the first, and it ends up UNDER_DEF.
  bad->erase();
  EXPECT_EQ(p->evaluate_values(0), 1);
  EXPECT_NEAR(moved_values(p).second, -5.0, 1e-9);
  EXPECT_EQ(p->status, UNDER_DEF);
}

TEST_F(Patt2dTest, EvaluationTakesTheValueNodesAndReportsOverDefinition) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(8, 0);
  ZRV2_g_node* c = point(0, 9);
  ZRV2_d_node* d1 = owned(a, b, ZRV_DISTANCE, DISTANCE, 8.0);
  ZRV2_d_node* d2 = owned(a, c, ZRV_DISTANCE, DISTANCE, 9.0);
  auto* r1 = new ZRV2_int_patt_val_r_node(p, d1, &dimension_system.r_list, 2, PATT2D_VALUE_1);
  // No pointer is kept: the node stands in the system's r_list, and the fixture erases that list
  // before the distances the node refers to.
  new ZRV2_int_patt_val_r_node(p, d2, &dimension_system.r_list, 3, PATT2D_VALUE_2);
  ASSERT_EQ(p->evaluate_values(0), 1);
  // Reads the pattern's own values plus the current size changes, where the evaluated results
  // show: 8 / 2 = 4 and 9 / 3 = 3.
  const auto v = moved_values(p);
  EXPECT_NEAR(v.first, 4.0, 1e-9);
  EXPECT_NEAR(v.second, 3.0, 1e-9);
  // The public status is set back to unknown so that the result comes from the merge below. One
  // value node that is NOT_RESOLVABLE outweighs the G_WELL_DEFINED passed in and makes the pattern
  // over-defined.
  p->public_status = G_UNKNOWN;
  r1->set_status(NOT_RESOLVABLE, 0);
  p->merge_public_status(G_WELL_DEFINED);
  EXPECT_EQ(p->public_status, G_OVER_DEFINED);
}

}  // namespace
