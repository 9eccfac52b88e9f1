// Star nodes and their spokes: the decomposition of symmetric, patterned and equal-relative-transform
// constraints, the star state and its reductions, the relative-transform hub and its resolution
// check.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/pattern_geometry.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_relative_transform.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/constraints/rt_resolution_check.h"
#include "nodes/constraints/star_pre_resolution.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node_geometry_fixture.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/marker_g_node.h"
#include "nodes/geometry/relative_transform_node.h"
#include "nodes/geometry/star_services.h"
#include "nodes/r_node.h"
#include "sets/pattern_node.h"
#include "support/fake_ellipses.h"
#include "support/pattern_nodes.h"
#include "zrv/zrv_enums.h"

namespace {

// The helpers build a constraint over hand-placed geometry and call prepare_for_resolution on it
// directly, so a test can examine the star, its spokes and its state without running an
// evaluation. The clean-up sits in this destructor because a derived destructor's body runs before
// the base class and its members are destroyed.
class StarTest : public nodes_test::DNodeGeometryTest {
 protected:
  // Stars live in the system's unknown list: they go (after every constraint) while the manager
  // still stands.
  ~StarTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    // The spokes and the equalities made by a decomposition are in this list. They must go before
    // the stars below, since a spoke holds a link in its star's list. The loop relies on erase
    // taking the node off the list, which moves the head on.
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
    // A star starts in the unknown list and moves to the resolved list when it is resolved, so
    // both have to be emptied.
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.unknown_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.resolved_list)})
      while (l->head != nullptr) static_cast<ZRV2_g_node*>(l->head)->erase();
  }
  ZRV2_symmetric_d_node* symmetric(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
    // The constraint is entered in dims and is not deleted by the tests; the destructor above
    // erases whatever is still there.
    auto* s = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &dims, nullptr, 0);
    s->prepare_for_resolution();
    return s;
  }
  static ZRV2_star_node* star_of(ZRV2_symmetric_d_node* s) { return zrv2_as_star(s->symmetry_star); }
  static bool links_active(ZRV2_d_node* d) { return d->first_link()->is_active() && d->second_link()->is_active(); }
  // Not the negation of links_active: with one link active and the other not, both helpers answer
  // false.
  static bool links_inactive(ZRV2_d_node* d) { return !d->first_link()->is_active() && !d->second_link()->is_active(); }
  // The order is first, second, third spoke, that is the two partners and then the axis, pattern
  // or transform node. The expected vectors in the tests read the same way.
  static std::vector<int> counts(ZRV2_star_node* s) {
    return {s->first_spoke->equation_count(), s->second_spoke->equation_count(), s->third_spoke->equation_count()};
  }
  static std::vector<int> statuses(ZRV2_star_node* s) {
    return {s->first_spoke->status, s->second_spoke->status, s->third_spoke->status};
  }
  // The list is a ring whose last node leads back to the head, so the walk stops on meeting the
  // head again. An empty list has to be answered first, because the do loop reads the head before
  // it tests anything.
  int count_internal(int kind) const {
    int n = 0;
    ZRV2_node* node = dimension_system.internal_d_list.head;
    if (node == nullptr) return 0;
    do {
      if (node->as_d_node()->kind == kind) ++n;
      node = node->next;
    } while (node != dimension_system.internal_d_list.head);
    return n;
  }
  ZRV2_relative_transform_node* hub() {
    return new ZRV2_relative_transform_node(app.add_point(0, 0), &list, &dimension_system.counts, ctx());
  }
  // Each call with the same transform node adds another star whose third spoke ends there, which
  // is how the tests give a hub one, two or three pins.
  ZRV2_equal_relative_transform* ert(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* transform) {
    auto* d = new ZRV2_equal_relative_transform(nullptr, a, b, transform, &dims, nullptr);
    d->prepare_for_resolution();
    return d;
  }
};

// ---- symmetry star: decomposition ----

TEST_F(StarTest, SymmetricConstraintDecomposesIntoAStarWithThreeSpokesOnce) {
  ZRV2_g_node* a = point(-2, 0);
  ZRV2_g_node* b = point(2, 0);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_symmetric_d_node* s = symmetric(a, b, axis);
  ZRV2_star_node* star = star_of(s);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->kind(), kGKindStarNode);
  // State 3 is the complete star. State 2 keeps only the directional part, state 1 only the
  // positional part, and state 0 nothing; the reduction tests further down walk through these
  // values.
  EXPECT_EQ(star->get_state(), 3);
  EXPECT_EQ(star->identity_class, -1);
  EXPECT_EQ(star->freedom_count, 0);
  EXPECT_EQ(star->source_constraint(), s);
  EXPECT_EQ(star->as_symmetry_star_node(), star);
  EXPECT_EQ(star->first_spoke->kind, SYMMETRY);
  EXPECT_EQ(star->second_spoke->kind, SYMMETRY);
  EXPECT_EQ(star->third_spoke->kind, AXIS_SYMMETRY);
  EXPECT_EQ(star->first_end(), a);
  EXPECT_EQ(star->second_end(), b);
  EXPECT_EQ(star->third_end(), axis);
  EXPECT_EQ(counts(star), (std::vector<int>{2, 2, 2}));
  // The spokes now stand in for the constraint, so it steps out of the solving itself: it counts
  // as redundant and its own links are inactive while those of the spokes are active.
  EXPECT_EQ(s->status, REDUNDANT);
  EXPECT_TRUE(links_inactive(s));
  EXPECT_TRUE(star->all_spokes_active());
  // Accessors through a spoke and the free functions.
  EXPECT_EQ(star->first_spoke->get_star_node(), star);
  EXPECT_EQ(star->first_spoke->get_star_third_end(), axis);
  EXPECT_EQ(star->second_spoke->get_star_other_end(b), a);
  EXPECT_EQ(zrv2_star_first_end(star), a);
  EXPECT_EQ(zrv2_star_second_end(star), b);
  EXPECT_EQ(zrv2_star_other_end(star, a), b);
  // Only the two partners are each other's other end. The axis has no counterpart, and neither has
  // its spoke.
  EXPECT_EQ(star->other_end(axis), nullptr);
  EXPECT_EQ(star->other_spoke(star->third_spoke), nullptr);
  EXPECT_EQ(star->first_spoke->is_star_spoke(), 1);
  EXPECT_EQ(s->star_forward(), star);
  // A second preparation within the evaluation builds nothing new.
  s->prepare_for_resolution();
  EXPECT_EQ(star_of(s), star);
  // One star puts two SYMMETRY spokes and one AXIS_SYMMETRY spoke in the internal list. A second
  // build would show here as 4 and 2.
  EXPECT_EQ(count_internal(SYMMETRY), 2);
  EXPECT_EQ(count_internal(AXIS_SYMMETRY), 1);
}

TEST_F(StarTest, SymmetryOfCirclesAddsAnEqualRadiusUnlessHeldAndEqual) {
  struct Case {
    const char* name;
    double second_radius;
    int fixity;
    bool added;
  };
  // The extra equality is superfluous only when the radii agree and cannot change. Radii of 2.0
  // and 2.0 on free circles still get one, because solving could move them apart.
  const Case cases[] = {
      {"different radii", 3.0, kFixityFree, true},
      {"equal radii, free", 2.0, kFixityFree, true},
      {"equal radii, both fixed", 2.0, kFixityFixed, false},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* a = circle(-5, 0, 2.0);
    ZRV2_g_node* b = circle(5, 0, c.second_radius);
    ZRV2_g_node* axis = line(0, 0, 0, 1);
    a->fixity = c.fixity;
    b->fixity = c.fixity;
    axis->fixity = c.fixity;  // the solving class takes the axis too
    // The equalities of earlier cases stay in the list, so each case looks at the increase and not
    // at the total.
    const int before = count_internal(EQUAL_RADIUS);
    ZRV2_symmetric_d_node* s = symmetric(a, b, axis);
    EXPECT_EQ(count_internal(EQUAL_RADIUS) - before, c.added ? 1 : 0) << c.name;
    EXPECT_EQ(s->radius_link_1 != nullptr, c.added) << c.name;
  }
}

TEST_F(StarTest, SymmetrySpokeTargetIsThePartnersSignedDistanceFromTheAxis) {
  ZRV2_g_node* a = point(2, 0);
  ZRV2_g_node* b = point(-2, 0);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_star_node* star = star_of(symmetric(a, b, axis));
  // Start values that match none of the expected answers, so an output the call leaves unwritten
  // cannot pass for a result.
  int kind = -1;
  double value = 99.0;
  // The spoke at b reports a's distance: cross((2, 0), (0, 1)) = 2.
  EXPECT_EQ(star->second_spoke->target_value(&kind, &value), 1);
  EXPECT_EQ(kind, SYMMETRY);
  EXPECT_NEAR(value, 2.0, 1e-12);
  // The spoke at a reports b's distance in turn: cross((-2, 0), (0, 1)) = -2. The sign tells the
  // sides of the axis apart.
  EXPECT_EQ(star->first_spoke->target_value(&kind, &value), 1);
  EXPECT_NEAR(value, -2.0, 1e-12);
  // The axis has no partner whose distance it could take over, so its spoke answers its own kind
  // with the value 0.
  EXPECT_EQ(star->third_spoke->target_value(&kind, &value), 1);
  EXPECT_EQ(kind, AXIS_SYMMETRY);
  EXPECT_EQ(value, 0.0);
  // The spoke's data is the SYMMETRIC constraint's.
  EXPECT_EQ(star->first_spoke->get_dimension_data_3(), star->source_constraint()->dimension_data());
}

// ---- star state ----

// The spokes count by the partners' kind, and the axis counts as they do: a line between two
// ellipses carries three equations like them, not the two a line alone would.
TEST_F(StarTest, SpokesCountByThePartnersKindAndTheAxisCountsAlike) {
  // The last case creates ellipse nodes, which need these extra application functions; they are
  // installed before the application is registered with the system.
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  struct Case {
    const char* name;
    int partner_kind;
    std::vector<int> counts;
  };
  const Case cases[] = {
      {"points", kGKindPoint, {2, 2, 2}},
      {"lines", kGKindLine, {2, 2, 2}},
      {"circles", kGKindCircle, {2, 2, 2}},
      {"ellipses", kGKindEllipse, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto partner = [&](double x) -> ZRV2_g_node* {
      switch (c.partner_kind) {
        case kGKindPoint:
          return point(x, 0);
        case kGKindLine:
          return line(x, 0, 0, 1);
        case kGKindCircle:
          return circle(x, 0, 1);
        default:
          return add(zrv_test::add_ellipse(app, x, 0, 1, 0, 2.0, 1.0), kGKindEllipse);
      }
    };
    ZRV2_g_node* const a = partner(-3);
    ZRV2_g_node* const b = partner(3);
    ZRV2_star_node* const star = star_of(symmetric(a, b, line(0, 0, 0, 1)));
    ASSERT_NE(star, nullptr);
    // Every evaluation resets the spokes; the counts stand after it as they stood after the build.
    for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke})
      spoke->reset_for_evaluation(0);
    EXPECT_EQ(counts(star), c.counts);
    // A spoke is angular only for partners with a direction and only once the star is in state 2.
    EXPECT_EQ(star->first_spoke->is_angular(), 0);
    star->state_test();
    const bool has_direction = c.partner_kind == kGKindLine || c.partner_kind == kGKindEllipse;
    // The state is read back and not assumed, because state_test need not bring a star to state 2.
    // A line star gets there from state 3, and only then does its spoke turn angular.
    const int directional = star->get_state() == 2 && has_direction ? 1 : 0;
    EXPECT_EQ(star->first_spoke->is_angular(), directional);
    // No set holds the first partner: the spokes are not within one set.
    EXPECT_EQ(star->first_spoke->is_within_one_set_2(), 0);
  }
  // The free ellipses are tied by both radii; nothing else made such ties.
  EXPECT_EQ(count_internal(EQUAL_MAJOR_RADIUS), 1);
  EXPECT_EQ(count_internal(EQUAL_MINOR_RADIUS), 1);
  // The minor radii are kept behind a free function and not in the fixture, so they have to be
  // emptied by hand.
  zrv_test::ellipse_minor_radii().clear();
}

TEST_F(StarTest, PointStarLosesEverythingAtOnce) {
  ZRV2_star_node* star = star_of(symmetric(point(-1, 0), point(1, 0), line(0, 0, 0, 1)));
  // Points have no direction, so there is no directional part to keep and the star goes from state
  // 3 straight to 0, which releases the spokes as PRUNED.
  EXPECT_EQ(star->reduce_by_end_kind(), 1);
  EXPECT_EQ(star->get_state(), 0);
  EXPECT_EQ(statuses(star), (std::vector<int>{PRUNED, PRUNED, PRUNED}));
  EXPECT_EQ(counts(star), (std::vector<int>{2, 2, 2}));  // counts untouched for points
  // In state 0 nothing is left to take away, and both reductions report that by answering 0.
  EXPECT_EQ(star->reduce_by_end_kind(), 0);
  EXPECT_EQ(star->reduce_once(), 0);
}

TEST_F(StarTest, LineStarDropsThePositionalThenTheDirectionalPart) {
  ZRV2_star_node* star = star_of(symmetric(line(-1, 0, 0, 1), line(1, 0, 0, 1), line(0, 0, 0, 1)));
  ZRV2_d_node* spoke = star->first_spoke;
  EXPECT_EQ(spoke->is_angular(), 0);  // state 3
  // Called on a spoke, the reduction acts on the whole star: all three spokes lose an equation,
  // not just this one.
  EXPECT_EQ(spoke->star_reduce_by_end_kind(), 1);
  EXPECT_EQ(star->get_state(), 2);
  EXPECT_EQ(counts(star), (std::vector<int>{1, 1, 1}));
  // The two queries ask for one part each: states 2 and 3 still have the directional part, states
  // 1 and 3 the positional one. In state 2 only the first holds.
  EXPECT_EQ(spoke->star_in_state_2_or_3(), 1);
  EXPECT_EQ(spoke->star_in_state_1_or_3(), 0);
  EXPECT_EQ(spoke->is_angular(), 1);  // only the directional part is left
  // From state 2 a single reduction takes the last part away: the counts go from 1 to 0 and the
  // spokes are pruned.
  EXPECT_EQ(spoke->star_reduce_once(), 1);
  EXPECT_EQ(star->get_state(), 0);
  EXPECT_EQ(counts(star), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(statuses(star), (std::vector<int>{PRUNED, PRUNED, PRUNED}));
}

TEST_F(StarTest, ReduceOnceMovesThreeToOneAndLeavesStateOneAlone) {
  ZRV2_star_node* star = star_of(symmetric(line(-1, 0, 0, 1), line(1, 0, 0, 1), line(0, 0, 0, 1)));
  // This reduction takes the directional part first, so a full line star goes from 3 to 1.
  // Reduction by end kind takes the positional part first and goes from 3 to 2.
  EXPECT_EQ(star->reduce_once(), 1);
  EXPECT_EQ(star->get_state(), 1);
  EXPECT_EQ(counts(star), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(star->first_spoke->is_angular(), 0);
  // State 1 (as a midpoint star starts) keeps nothing directional to remove.
  EXPECT_EQ(star->reduce_once(), 0);
  EXPECT_EQ(star->get_state(), 1);
  EXPECT_EQ(counts(star), (std::vector<int>{1, 1, 1}));
}

// Lowering a star by more equations than its spokes hold leaves them with none: the balance adds
// the spokes' counts and must never meet a negative one.
TEST_F(StarTest, SpokesNeverGoBelowNoEquations) {
  ZRV2_star_node* star = star_of(symmetric(line(-1, 0, 0, 1), line(1, 0, 0, 1), line(0, 0, 0, 1)));
  EXPECT_EQ(star->reduce_once(), 1);  // state 3 -> 1: one equation less on each spoke
  EXPECT_EQ(counts(star), (std::vector<int>{1, 1, 1}));
  // Asks for more than the spoke has: 1 - 3 would be -2, and the count stops at 0. The second
  // spoke is not lowered and keeps its 1.
  zrv2_lower_equation_count(star->first_spoke, 3);
  zrv2_lower_equation_count(star->third_spoke, 1);
  EXPECT_EQ(counts(star), (std::vector<int>{0, 1, 0}));
  zrv2_lower_equation_count(nullptr, 1);  // nothing to lower
}

TEST_F(StarTest, StateTestHandlesPointsLinesCirclesAndLeavesOtherKinds) {
  ZRV2_star_node* lines = star_of(symmetric(line(-1, 0, 0, 1), line(1, 0, 0, 1), line(0, 0, 0, 1)));
  EXPECT_EQ(lines->state_test(), 1);
  EXPECT_EQ(lines->get_state(), 2);
  EXPECT_EQ(counts(lines), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(lines->state_test(), 0);  // state 2 has no positional part left
  ZRV2_star_node* points = star_of(symmetric(point(-1, 0), point(1, 0), line(0, 0, 0, 1)));
  points->reduce_once();  // 3 -> 1
  // State 1 means only the positional part was left. For points the state test removes that as
  // well, so the star ends at 0.
  EXPECT_EQ(points->state_test(), 1);
  EXPECT_EQ(points->get_state(), 0);
}

TEST_F(StarTest, RefusedReleasePutsEarlierSpokesBack) {
  ZRV2_star_node* star = star_of(symmetric(point(-1, 0), point(1, 0), line(0, 0, 0, 1)));
  // The middle spoke is the one that refuses. The first has been released by then, so the test can
  // see that it is put back to UNRESOLVED with active links.
  star->second_spoke->d_flags |= ZRV2_d_node::kHeld;  // the node model refuses to release it
  EXPECT_EQ(star->release_spokes(PRUNED), 0);
  EXPECT_EQ(star->get_state(), 3);
  EXPECT_EQ(star->first_spoke->status, UNRESOLVED);
  EXPECT_TRUE(links_active(star->first_spoke));
  // Through a spoke the release answers 1 whatever happened.
  EXPECT_EQ(star->third_spoke->release_with_status(PRUNED), 1);
  EXPECT_EQ(star->get_state(), 3);
  // With the hold lifted the same call succeeds. Since its answer is 1 both times, only the state
  // and the spokes' statuses tell a refusal from a release.
  star->second_spoke->d_flags &= ~ZRV2_d_node::kHeld;
  EXPECT_EQ(star->third_spoke->release_with_status(PRUNED), 1);
  EXPECT_EQ(star->get_state(), 0);
  EXPECT_EQ(statuses(star), (std::vector<int>{PRUNED, PRUNED, PRUNED}));
}

TEST_F(StarTest, StarResolvesAtLevelThreeOnlyWithAllLinksInactive) {
  ZRV2_star_node* star = star_of(symmetric(point(-1, 0), point(1, 0), line(0, 0, 0, 1)));
  ZRV2_g_node* out = nullptr;
  // While the spokes' links are active the star has nothing to offer: no method (0) and no level
  // (-1).
  EXPECT_EQ(star->find_resolution_method(&out), 0);
  EXPECT_EQ(star->mark_resolved(&out), -1);
  star->release_spokes(PRUNED);
  // After the release the method is 4 and the geometry reported is the star itself: it is resolved
  // without reference to any other geometry.
  EXPECT_EQ(star->find_resolution_method(&out), 4);
  EXPECT_EQ(out, star);
  EXPECT_EQ(star->mark_resolved(), 3);
  // Resolving takes the current counter value as the star's index and then advances the counter by
  // one, so the indices follow the order of resolution.
  const int before = dimension_system.resolution_counter;
  EXPECT_EQ(star->resolve(), 1);
  EXPECT_EQ(star->status, RESOLVED);
  EXPECT_EQ(star->owner_list, &dimension_system.resolved_list);
  EXPECT_EQ(star->resolve_index, before);
  EXPECT_EQ(dimension_system.resolution_counter, before + 1);
}

TEST_F(StarTest, OtherEndByClassMatchesPositiveClassesOnly) {
  ZRV2_g_node* a = point(-1, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(5, 5);
  ZRV2_star_node* star = star_of(symmetric(a, b, line(0, 0, 0, 1)));
  // c is not an end of the star, but sharing class 7 with a makes it count as a, and so the
  // partner found is b.
  a->identity_class = 7;
  c->identity_class = 7;
  EXPECT_EQ(star->other_end_by_class(c), b);
  // Both classes are now 0 and therefore equal, yet 0 must not match: otherwise geometry that
  // belongs to no common class would be taken for the same.
  c->identity_class = 0;
  a->identity_class = 0;
  EXPECT_EQ(star->other_end_by_class(c), nullptr);
}

TEST_F(StarTest, SpokeUnlinkResolvesTheWholeStarAndNamesTheImage) {
  ZRV2_g_node* a = point(-1, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_star_node* star = star_of(symmetric(a, b, axis));
  ZRV2_g_node* image = nullptr;
  // Unlinking at a resolves the star with all its spokes, not only the spoke that was asked. The
  // image is the partner b, and the list handed back is b's own link list.
  ZRV2_node_list* held = star->first_spoke->unlink_end(a, &image);
  EXPECT_EQ(image, b);
  EXPECT_EQ(held, b->end_links);
  EXPECT_EQ(star->status, RESOLVED);
  EXPECT_NE(star->flags & ZRV2_g_node::kResolvedDirectly, 0u);
  EXPECT_EQ(statuses(star), (std::vector<int>{RESOLVED, RESOLVED, RESOLVED}));
  EXPECT_FALSE(star->first_spoke->second_link()->is_active());
  EXPECT_FALSE(star->third_spoke->first_link()->is_active());
  EXPECT_FALSE(star->second_spoke->first_link()->is_active());
  // Of the four links checked here, only the first link of the spoke that was asked stays active.
  EXPECT_TRUE(star->first_spoke->first_link()->is_active());
}

// ---- patterned constraint ----

TEST_F(StarTest, PatternedCirclesAlwaysGetAnEqualRadius) {
  ZRV2_g_node* a = circle(0, 0, 1.0);
  ZRV2_g_node* b = circle(3, 0, 1.0);
  ZRV2_g_node* pattern = line(0, 0, 1, 0);  // stands for the pattern node here
  // The radii are equal and both circles are fixed, and still an equality is made.
  a->fixity = kFixityFixed;
  b->fixity = kFixityFixed;
  auto* p = new ZRV2_patterned_d_node(nullptr, a, b, pattern, &dims, nullptr, 0);
  p->prepare_for_resolution();
  ASSERT_NE(p->star, nullptr);
  EXPECT_EQ(count_internal(EQUAL_RADIUS), 1);
  EXPECT_NE(p->first_equality, nullptr);
  EXPECT_EQ(p->status, REDUNDANT);
  ZRV2_star_node* star = p->star;
  EXPECT_EQ(star->first_spoke->kind, PATTERN);
  EXPECT_EQ(star->third_end(), pattern);
  EXPECT_EQ(p->star_forward_2(), star);
  EXPECT_EQ(p->star_end_forward_2(), pattern);
  int kind = -1;
  double value = 1.0;
  EXPECT_EQ(star->second_spoke->target_value(&kind, &value), 1);
  EXPECT_EQ(kind, PATTERN);
  EXPECT_EQ(value, 0.0);
  // The spoke at an instance makes no parallel; neither does a spoke at a non-linear-pattern node.
  ZRV2_d_node* out = p;
  auto* spoke = static_cast<ZRV2_pattern_d_node*>(star->first_spoke);
  EXPECT_EQ(spoke->pattern_replace_by_parallel(&dimension_system.internal_d_list, 1, &out), 0);
  // out started as p, so null here shows that a refusing call also resets its output.
  EXPECT_EQ(out, nullptr);
  auto* centre = static_cast<ZRV2_pattern_d_node*>(star->third_spoke);
  // The third end is a plain line, not a linear pattern node, and forcing (1) does not get round
  // that.
  EXPECT_EQ(centre->pattern_replace_by_parallel(&dimension_system.internal_d_list, 1, &out), 0);
}

// The spoke at a linear pattern node ties two line instances parallel, unless they share a direction
// class already and nothing forces it; a point instance has no direction to tie.
TEST_F(StarTest, LinearPatternSpokeMakesItsLineInstancesParallel) {
  struct Case {
    const char* name;
    bool point_instance;
    bool same_direction_class;
    int force;
    int made;
  };
  // Forcing overrides the shared direction class, but it cannot supply a direction that a point
  // instance lacks, so the last case makes nothing even when forced.
  const Case cases[] = {
      {"two lines", false, false, 0, 1},
      {"one direction class", false, true, 0, 0},
      {"one direction class forced", false, true, 1, 1},
      {"a point instance", true, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_patterns::pattern_holder pattern(test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 0, 0));
    ZRV2_g_node* const a = line(0, 0, 0, 1);
    // The direction (0.1, 1) is slightly off the first line's (0, 1), so the parallel constraint
    // is not one that the drawn lines already meet.
    ZRV2_g_node* const b = c.point_instance ? point(2, 0) : line(2, 0.1, 0.1, 1);
    if (c.same_direction_class) a->direction_class = b->direction_class = 9;
    auto* p = new ZRV2_patterned_d_node(nullptr, a, b, pattern.get(), &dims, nullptr, 0);
    p->prepare_for_resolution();
    ASSERT_NE(p->star, nullptr);
    auto* at_pattern = static_cast<ZRV2_pattern_d_node*>(p->star->third_spoke);
    ZRV2_d_node* made = p;
    EXPECT_EQ(at_pattern->pattern_replace_by_parallel(&dimension_system.internal_d_list, c.force, &made), c.made);
    if (c.made != 0) {
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->kind, PARALLEL);
      // Either order of the ends is accepted; parallelism does not depend on which line comes
      // first.
      EXPECT_TRUE((made->first_end_node() == a && made->second_end_node() == b) ||
                  (made->first_end_node() == b && made->second_end_node() == a));
      made->erase();
    } else {
      // made was set to p before the call, so null proves that it was written.
      EXPECT_EQ(made, nullptr);
    }
    // The constraint has the pattern node as its third geometry, so it goes before the holder is
    // destroyed at the end of the loop body.
    p->erase();
  }
}

TEST_F(StarTest, PatternedStatusTakesTheStarAndEqualitiesByPrecedence) {
  auto* p = new ZRV2_patterned_d_node(nullptr, circle(0, 0, 1), circle(3, 0, 2), line(0, 0, 1, 0), &dims, nullptr, 0);
  p->prepare_for_resolution();
  p->public_status = D_UNKNOWN;
  // The constraint and its equality are held at RESOLVED throughout, so that only the star's
  // status moves the answer.
  p->status = RESOLVED;
  p->first_equality->status = RESOLVED;
  p->star->status = OVER_DEF;
  // A single over-defined part outweighs the resolved ones.
  EXPECT_EQ(p->combined_public_status(D_SOLVED), D_OVER_DEFINED);
  p->star->status = RESOLVED;
  EXPECT_EQ(p->combined_public_status(D_OVER_DEFINED), D_SOLVED);  // the argument is not used
  p->star->status = PRUNED;
  // PRUNED has the lowest precedence, so the resolved equality decides and the result is still
  // D_SOLVED.
  EXPECT_EQ(p->combined_public_status(D_UNKNOWN), D_SOLVED);
  p->reattach_ends();
  // reattach_ends drops the constraint's pointers to the star and the equality, so neither may be
  // reached through the constraint afterwards.
  EXPECT_EQ(p->star, nullptr);
  EXPECT_EQ(p->first_equality, nullptr);
}

// ---- equal relative transform ----

TEST_F(StarTest, PinHubAnswersAndRelativeTransformInstances) {
  ZRV2_relative_transform_node* h = hub();
  EXPECT_EQ(h->kind(), kGKindRelativeTransform);
  EXPECT_EQ(h->as_pin_hub(), h);
  EXPECT_EQ(h->as_relative_transform_node(), h);
  EXPECT_EQ(h->same_instance(2, 2), 1);
  // The instance numbers are subtracted in the order given: 5 - 2 = 3.
  EXPECT_EQ(h->instance_difference(5, 2), 3);
  // The base class gives neutral answers to the same questions: 0 even for equal instance numbers,
  // and no reference node.
  auto* plain = new ZRV2_pin_hub(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx());
  EXPECT_EQ(plain->same_instance(2, 2), 0);
  EXPECT_EQ(plain->instance_difference(5, 2), 0);
  EXPECT_EQ(plain->reference_node(), nullptr);
  // An arbitrary start value; it must come back unchanged, since a hub without a value dimension
  // has no count to report.
  int count = 42;
  EXPECT_EQ(plain->has_value_dimension(&count), 0);
  EXPECT_EQ(count, 42);
}

TEST_F(StarTest, EqualRelativeTransformDecomposesWithSizeConstraintsByKind) {
  ZRV2_relative_transform_node* h = hub();
  ZRV2_equal_relative_transform* circles = ert(circle(0, 0, 1), circle(4, 0, 1), h);
  EXPECT_NE(circles->first_size_constraint, nullptr);
  EXPECT_EQ(circles->first_size_constraint->kind, EQUAL_RADIUS);
  // A circle has one radius and needs one size constraint. Lines need none, and ellipses, tested
  // further down, need two.
  EXPECT_EQ(circles->second_size_constraint, nullptr);
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 3, 1, 0);
  ZRV2_equal_relative_transform* lines = ert(l1, l2, h);
  EXPECT_EQ(lines->first_size_constraint, nullptr);
  ZRV2_star_node* star = lines->star;
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->is_ert_star(), 1);
  EXPECT_EQ(star->source_constraint(), lines);
  EXPECT_EQ(lines->status, REDUNDANT);
  EXPECT_TRUE(links_inactive(lines));
  EXPECT_EQ(star->first_spoke->kind, EQUAL_RELATIVE_TRANSFORM_END);
  EXPECT_EQ(star->second_spoke->kind, EQUAL_RELATIVE_TRANSFORM_END);
  EXPECT_EQ(star->third_spoke->kind, EQUAL_RELATIVE_TRANSFORM_CEN);
  EXPECT_EQ(star->third_end(), h);
  EXPECT_EQ(lines->star_forward_3(), star);
  EXPECT_EQ(lines->star_end_forward_3(), h);
  ZRV2_d_node* spoke = star->first_spoke;
  // The answer carries the direction: 1 for the pair as the constraint has it, -1 for the same
  // pair with its ends swapped.
  EXPECT_EQ(spoke->is_same_transform_pair(l1, l2), 1);
  EXPECT_EQ(spoke->is_same_transform_pair(l2, l1), -1);
  EXPECT_EQ(spoke->get_dimension_data_6(), lines->dimension_data());
  int kind = -1;
  double value = 3.0;
  EXPECT_EQ(star->third_spoke->target_value(&kind, &value), 1);
  EXPECT_EQ(kind, EQUAL_RELATIVE_TRANSFORM_CEN);
  EXPECT_EQ(value, 0.0);
  // Prepared again: the same star.
  lines->prepare_for_resolution();
  // The preparation keeps the star it built before, so calling it again does not add a second set
  // of spokes to the hub.
  EXPECT_EQ(lines->star, star);
  // A pruned star leaves the constraint's own status standing.
  lines->public_status = D_SOLVED;
  star->status = PRUNED;
  EXPECT_EQ(lines->combined_public_status(D_UNKNOWN), D_SOLVED);
  star->status = OVER_DEF;
  EXPECT_EQ(lines->combined_public_status(D_UNKNOWN), D_OVER_DEFINED);
}

// Two ellipses keep both radii; the constraint's public status follows its star's internal status
// through the table of the decomposition (a star status of the lowest precedence leaves the
// constraint's own status standing).
TEST_F(StarTest, EqualRelativeTransformOfEllipsesAndItsStatusFromTheStar) {
  ZRV2_relative_transform_node* h = hub();
  // The nodes have the kind of an ellipse but only a plain point behind them. The kind is enough,
  // as the constraint picks its size constraints by it.
  auto ellipse_node = [&](double x) {
    return new ZRV2_g_node(app.add_point(x, 0), &list, kGKindEllipse, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  };
  ZRV2_equal_relative_transform* ellipses = ert(ellipse_node(0), ellipse_node(5), h);
  ASSERT_NE(ellipses->first_size_constraint, nullptr);
  ASSERT_NE(ellipses->second_size_constraint, nullptr);
  EXPECT_EQ(ellipses->first_size_constraint->kind, EQUAL_MAJOR_RADIUS);
  EXPECT_EQ(ellipses->second_size_constraint->kind, EQUAL_MINOR_RADIUS);

  struct Case {
    int star_status, public_status;
  };
  const Case cases[] = {
      {NON_ALGEBRAIC, D_NON_ALGEBRAIC},
      {UNRESOLVED, D_OVER_DEFINED},
      {NOT_RESOLVABLE, D_OVER_DEFINED},
      {OVER_DEF, D_OVER_DEFINED},
      {BETWEEN_FIXED, D_BETWEEN_FIXED},
      {BETWEEN_SET_MEMBERS, D_BETWEEN_SET_MEMBERS},
      {NOT_CONSISTENT_DIMENSIONS, D_NOT_CONSISTENT_DIMENSIONS},
      {NOT_CONSISTENT_OTHER, D_NOT_CONSISTENT_OTHER},
      {NOT_CONSISTENT_UNKNOWN, D_NOT_CONSISTENT_UNKNOWN},
      {NOT_CHANGED, D_NOT_SOLVED},
      {RESOLVED, D_SOLVED},
      {WELL_DEF, D_SOLVED},
      {UNDER_DEF, D_SOLVED},
      {PRUNED, D_UNKNOWN},
      {REDUNDANT, D_UNKNOWN},
      {UNKNOWN, D_UNKNOWN},
  };
  // The constraint's own status is made known first, because the last three rows (PRUNED,
  // REDUNDANT, UNKNOWN) hand back exactly this value.
  ellipses->public_status = D_UNKNOWN;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.star_status);
    ellipses->star->status = c.star_status;
    EXPECT_EQ(ellipses->combined_public_status(D_UNKNOWN), c.public_status);
  }
  // After the evaluation the constraint forgets its star and size constraints (the list reset then
  // erases the star, spokes first).
  ZRV2_equal_relative_transform_star* const star = ellipses->star;
  ellipses->reattach_ends();
  EXPECT_EQ(ellipses->star, nullptr);
  EXPECT_EQ(ellipses->first_size_constraint, nullptr);
  EXPECT_EQ(ellipses->second_size_constraint, nullptr);
  // Without a star only the constraint's own status is left to answer, and a value other than
  // D_UNKNOWN shows that it is really read.
  ellipses->public_status = D_NOT_SOLVED;
  EXPECT_EQ(ellipses->combined_public_status(D_UNKNOWN), D_NOT_SOLVED);
  // No list reset runs in this test, so the pieces are erased by hand, in the same order: the
  // spokes have to leave the star's list before the star goes.
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke}) spoke->erase();
  star->erase();
}

TEST_F(StarTest, ErasingTheStarOrTheConstraintUnlinksTheOther) {
  ZRV2_relative_transform_node* h = hub();
  ZRV2_equal_relative_transform* d = ert(point(0, 0), point(1, 0), h);
  ZRV2_equal_relative_transform_star* star = d->star;
  // Spokes first: they hold links in the star's list.
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke}) spoke->erase();
  star->erase();
  // The star clears the constraint's pointer on its way out; otherwise the constraint would keep
  // the address of an erased node.
  EXPECT_EQ(d->star, nullptr);
  ZRV2_equal_relative_transform* e = ert(point(0, 0), point(1, 0), h);
  ZRV2_equal_relative_transform_star* star2 = e->star;
  e->erase();
  // The other direction: the star outlives the constraint and only loses its source. The fixture's
  // destructor removes it with its spokes.
  EXPECT_EQ(star2->source_constraint(), nullptr);
}

TEST_F(StarTest, RelativeTransformNodeWithoutPinsResolvesAtOnce) {
  ZRV2_relative_transform_node* h = hub();
  ZRV2_g_node* out = nullptr;
  // A hub without spokes has no active link to wait for, so it is its own method 4 at once, as a
  // star is after its spokes are released. Its level is 0, where the star's is 3.
  EXPECT_EQ(h->find_resolution_method(&out), 4);
  EXPECT_EQ(out, h);
  EXPECT_EQ(h->mark_resolved(), 0);
  // Marking also stores the weight and sets weight_valid to 1.
  EXPECT_EQ(h->cached_method_weight, 2.0);
  EXPECT_EQ(h->weight_valid, 1);
  EXPECT_EQ(h->resolve(), 1);
  EXPECT_EQ(h->status, RESOLVED);
}

TEST_F(StarTest, FixedRelativeTransformWithPinsWaits) {
  ZRV2_relative_transform_node* h = hub();
  ert(point(0, 0), point(1, 0), h);
  // Being fixed does not resolve the hub while a pin is still open: it finds no method, gets no
  // level, and resolve refuses.
  h->fixity = kFixityFixed;
  EXPECT_EQ(h->find_resolution_method(), 0);
  EXPECT_EQ(h->mark_resolved(), -1);
  EXPECT_EQ(h->resolve(), 0);
}

TEST_F(StarTest, ResolutionCheckClassifiesOpenPins) {
  ZRV2_relative_transform_node* h = hub();
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l3 = line(0, 5, 1, 1e-12);  // nearly parallel to l1
  ert(l1, line(0, 3, 1, 0), h);
  {
    ZRV2_rt_resolution_check one(h);
    // One open pin gives method 21 with the weight 2.0; there is no second pin to compare it with.
    EXPECT_EQ(one.method, 21);
    EXPECT_EQ(one.choice, 0);
    EXPECT_EQ(one.weight, 2.0);
  }
  ert(l3, line(0, 8, 0, 1), h);
  {
    ZRV2_rt_resolution_check two(h);
    EXPECT_EQ(two.method, 22);
    EXPECT_EQ(two.choice, 1);
    // The first ends have the directions (1, 0) and (1, 1e-12), whose cross product is 1e-12. The
    // weight follows this nearly parallel pair, although the second ends are square to each other.
    EXPECT_NEAR(two.weight, 1e-12, 1e-15);
  }
  ert(point(0, 0), point(1, 1), h);
  ZRV2_rt_resolution_check three(h);
  // A third open pin fits neither the one-pin nor the two-pin method, so the hub has to wait.
  EXPECT_EQ(three.method, 0);
}

TEST_F(StarTest, RelativeTransformSplitsAtItsOpenPins) {
  // Counts the resolved markers with the given number of points. The list is a ring, so the step
  // that would return to the head becomes null. Other geometry is in the list too, hence the
  // dynamic_cast.
  auto markers = [&](int points) {
    int n = 0;
    for (ZRV2_node* x = dimension_system.resolved_list.head; x != nullptr;
         x = x->next == dimension_system.resolved_list.head ? nullptr : x->next) {
      auto* m = dynamic_cast<ZRV2_instance_marker*>(static_cast<ZRV2_g_node*>(x));
      if (m != nullptr && m->point_count() == points) ++n;
    }
    return n;
  };
  // One open pin: a one-point marker and the node resolved.
  ZRV2_relative_transform_node* one = hub();
  ert(point(0, 0), point(1, 0), one);
  // Makes sure that the hub is in the one-pin situation before resolving, so that a failure below
  // points at the split and not at the classification.
  ASSERT_EQ(ZRV2_rt_resolution_check(one).method, 21);
  ASSERT_EQ(one->resolve(), 1);
  EXPECT_EQ(one->status, RESOLVED);
  EXPECT_EQ(markers(1), 1);
  // Two point pins: the implied equal distance is recorded, already redundant, and counted.
  ZRV2_relative_transform_node* two = hub();
  ert(point(0, 0), point(3, 0), two);
  // The points (0, 0) and (0, 1) are 1 apart, and so are their images (3, 0) and (3, 1): this is
  // the equal distance that the two pins imply.
  ert(point(0, 1), point(3, 1), two);
  ASSERT_EQ(ZRV2_rt_resolution_check(two).method, 22);
  // Read just before the split, so the check below sees only what the split itself adds.
  const int counted = dimension_system.counts.equal_distances;
  ASSERT_EQ(two->resolve(), 1);
  EXPECT_EQ(two->status, RESOLVED);
  EXPECT_EQ(markers(2), 1);
  EXPECT_EQ(count_internal(EQUAL_DISTANCE), 1);
  EXPECT_EQ(dimension_system.counts.equal_distances, counted + 1);
}

TEST_F(StarTest, TwoPinSplitRefusesPointsOnOppositeSidesOfTheirLines) {
  ZRV2_relative_transform_node* h = hub();
  // Pairs (first line, first point) and (second line, second point): -1 and +1 from their lines.
  ert(line(0, 0, 1, 0), line(0, 5, 1, 0), h);
  // The first point lies 1 above its line y = 0, the second 1 below its line y = 5. No single
  // transform that keeps the lines' directions can carry one pair onto the other without a mirror.
  ert(point(0, 1), point(0, 4), h);
  // The classification still offers the two-pin method; it is resolve that looks at the sides and
  // refuses.
  ASSERT_EQ(ZRV2_rt_resolution_check(h).method, 22);
  EXPECT_EQ(h->resolve(), 0);
  EXPECT_NE(h->status, RESOLVED);
  // The refusal leaves no half-finished split: no equal distance was recorded.
  EXPECT_EQ(count_internal(EQUAL_DISTANCE), 0);
}

TEST_F(StarTest, PairOfLinesWithSecondEndsInOneDirectionClassIsNotPaired) {
  ZRV2_relative_transform_node* h = hub();
  ZRV2_g_node* h1 = line(0, 3, 1, 0);
  ZRV2_g_node* h2 = line(0, 9, 1, 0);
  ert(line(0, 0, 1, 0), h1, h);
  // The first ends are perpendicular, while h1 and h2, both drawn along x, will share a class. One
  // transform cannot turn a perpendicular pair into a parallel one.
  ert(line(0, 5, 0, 1), h2, h);
  h1->direction_class = 4;
  h2->direction_class = 4;
  EXPECT_EQ(ZRV2_rt_resolution_check(h).method, 0);
  // The drawn directions have not changed. Different classes are enough for the pair to be
  // accepted, so the class decides here and not the drawing.
  h2->direction_class = 5;
  EXPECT_EQ(ZRV2_rt_resolution_check(h).method, 22);
}

TEST_F(StarTest, OnePinSplitDependsOnTheFirstEndKind) {
  ZRV2_relative_transform_node* h = hub();
  ZRV2_equal_relative_transform* d = ert(point(0, 0), point(1, 0), h);
  EXPECT_EQ(ZRV2_rt_resolution_check(h).method, 21);
  // A spoke given up as not resolvable no longer counts as an open pin, and without one there is
  // no method.
  d->star->third_spoke->status = NOT_RESOLVABLE;
  EXPECT_EQ(ZRV2_rt_resolution_check(h).method, 0);
}

TEST_F(StarTest, PointsOnOppositeSidesOfTheirLines) {
  struct Case {
    const char* name;
    double y1;
    double y2;
    int expected;
  };
  // Line pairs along the x axis; the points above (positive cross) or below.
  const Case cases[] = {
      {"same side above", 1.0, 2.0, 0},
      {"same side below", -1.0, -2.0, 0},
      {"opposite", 1.0, -2.0, 1},
      {"one on its line", 0.0, -2.0, 0},
  };
  // y1 is measured from the line y = 0 and y2 from the line y = 10. Heights of 1 and -2 have
  // opposite signs and count as opposite; a height of 0 is on neither side and never does.
  for (const Case& c : cases) {
    ZRV2_g_node* g1 = line(0, 0, 1, 0);
    ZRV2_g_node* h1 = line(0, 10, 1, 0);
    ZRV2_g_node* g2 = point(3, c.y1);
    ZRV2_g_node* h2 = point(3, 10 + c.y2);
    EXPECT_EQ(zrv2_points_on_opposite_sides(g1, g2, h1, h2), c.expected) << c.name;
    // The point may come first and the line second in both pairs; the answer must not depend on
    // that order.
    EXPECT_EQ(zrv2_points_on_opposite_sides(g2, g1, h2, h1), c.expected) << c.name << " (reversed pairs)";
  }
  // Without a line in the pairs there are no sides to compare.
  EXPECT_EQ(zrv2_points_on_opposite_sides(point(0, 0), point(1, 1), point(2, 2), point(3, 3)), 0);
}

TEST_F(StarTest, PairRelationOfTwoFreeLinesByDirectionClass) {
  ZRV2_g_node* a = line(0, 0, 1, 0);
  ZRV2_g_node* b = line(0, 0, 0, 1);
  // The lines are drawn perpendicular, but they are free and belong to no direction class, so
  // nothing guarantees the right angle and the relation is only an angle.
  EXPECT_EQ(zrv2_rt_pair_relation(a, b), ANGLE);
  a->direction_class = 3;
  // Classes of the same number and opposite sign stand for perpendicular directions.
  b->direction_class = -3;
  EXPECT_EQ(zrv2_rt_pair_relation(a, b), PERPENDICULAR);
  EXPECT_EQ(zrv2_rt_pair_relation(point(0, 0), b), 0);
}

// Two held geometries: a held constraint between them names the relation; two held lines without
// one are perpendicular when their directions are, else at an angle; held points without one have none.
TEST_F(StarTest, PairRelationOfHeldGeometry) {
  // Fixes a geometry and passes it on, so that it can be held where it is created.
  auto held = [](ZRV2_g_node* g) {
    g->fixity = kFixityFixed;
    return g;
  };
  ZRV2_g_node* const floor = held(line(0, 0, 1, 0));
  ZRV2_g_node* const wall = held(line(0, 0, 0, 1));
  ZRV2_g_node* const slope = held(line(0, 0, 1, 1));
  ZRV2_g_node* const post = held(line(3, 0, 1, 2));  // drawn off square, held perpendicular to the floor
  ZRV2_g_node* const rail = held(line(0, 2, 1, 0.5));
  kit(floor, post, PERPENDICULAR)->d_flags |= ZRV2_d_node::kHeld;
  kit(floor, rail, PARALLEL)->d_flags |= ZRV2_d_node::kHeld;  // merging: it does not name the relation
  struct Case {
    const char* name;
    ZRV2_g_node *a, *b;
    int relation;
  } const cases[] = {
      {"perpendicular directions", floor, wall, PERPENDICULAR},
      {"an angle", floor, slope, ANGLE},
      {"a held perpendicular between them", floor, post, PERPENDICULAR},
      {"a held merging constraint between them", floor, rail, ANGLE},
      {"held points", held(point(0, 0)), held(point(1, 0)), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zrv2_rt_pair_relation(c.a, c.b), c.relation) << c.name;
}

TEST_F(StarTest, TransformImageConstraintThroughARelativeTransformNode) {
  ZRV2_relative_transform_node* h = hub();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  // The last argument gives the direction: 1 makes b the image of a, and -1 below swaps the ends
  // so that a is the image of b.
  ZRV2_d_node* forward = zrv2_add_transform_image_constraint(a, b, h, 1);
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(forward->kind, EQUAL_RELATIVE_TRANSFORM);
  EXPECT_EQ(forward->first_end, a);
  EXPECT_EQ(forward->second_end, b);
  ZRV2_d_node* backward = zrv2_add_transform_image_constraint(a, b, h, -1);
  ASSERT_NE(backward, nullptr);
  EXPECT_EQ(backward->first_end, b);
  EXPECT_EQ(zrv2_add_transform_image_constraint(a, b, point(5, 5), 1), nullptr);  // no transform owner
  EXPECT_EQ(zrv2_add_transform_image_constraint(nullptr, b, h, 1), nullptr);
}

// ---- pre-resolution predicates ----

TEST_F(StarTest, SkeletonConstraintsByKindAndEnds) {
  struct Case {
    const char* name;
    int kind;
    int first;  // 0 point, 1 line, 2 circle
    int second;
    int expected;
  };
  // The kind alone does not decide: a coincidence of a point with a line belongs to the skeleton,
  // one between two points does not.
  const Case cases[] = {
      {"parallel lines", PARALLEL, 1, 1, 1},      {"concentric circles", CONCENTRIC, 2, 2, 1},
      {"tangent line circle", TANGENT, 1, 2, 1},  {"coincident point line", COINCIDENT, 0, 1, 1},
      {"coincident points", COINCIDENT, 0, 0, 0}, {"distance points", DISTANCE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto make = [&](int k, double x) -> ZRV2_g_node* {
      return k == 0 ? point(x, 0) : (k == 1 ? line(x, 0, 0, 1) : circle(x, 0, 1));
    };
    ZRV2_d_node* d = kit(make(c.first, 0), make(c.second, 5), c.kind);
    EXPECT_EQ(d->is_skeleton_constraint(), c.expected) << c.name;
  }
}

TEST_F(StarTest, PreResolveOrderPutsSkeletonReachedNodesLast) {
  ZRV2_g_node* q = point(0, 0);
  ZRV2_g_node* s = point(5, 0);
  // The word that walk_skeleton writes into each node it reaches, set by hand here to stand for an
  // earlier walk.
  s->order_number = kSkeletonOrderWord;
  EXPECT_TRUE(zrv2_pre_resolve_order(q, s));
  EXPECT_FALSE(zrv2_pre_resolve_order(s, q));
  // Cleared again, because the skeleton mark would otherwise keep deciding and hide the effect of
  // the constraint count.
  s->order_number = 0;
  // Fewer constraints first.
  kit(s, point(9, 9), DISTANCE);
  EXPECT_TRUE(zrv2_pre_resolve_order(q, s));
  EXPECT_FALSE(zrv2_pre_resolve_order(s, q));
}

// With the walk mark and the other constraints alike: one PATTERN constraint goes after two, other
// PATTERN counts fewer first; then the larger x first, then the larger y (equal places keep q first).
TEST_F(StarTest, PreResolveOrderByPatternCountThenPlace) {
  struct Case {
    const char* name;
    int q_patterns, s_patterns;
    double qx, qy, sx, sy;
    bool q_first;
  } const cases[] = {
      {"one pattern after two", 1, 2, 0, 0, 0, 0, false},
      {"two patterns before one", 2, 1, 0, 0, 0, 0, true},
      {"no pattern before three", 0, 3, 0, 0, 0, 0, true},
      {"larger x first", 0, 0, 5, 0, 0, 0, true},
      {"smaller x later", 0, 0, 0, 0, 5, 0, false},
      {"larger y first", 0, 0, 0, 5, 0, 0, true},
      {"smaller y later", 0, 0, 0, 0, 0, 5, false},
      {"one place", 0, 0, 1, 1, 1, 1, true},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* const q = point(c.qx, c.qy);
    ZRV2_g_node* const s = point(c.sx, c.sy);
    // The partner points only serve to raise the number of PATTERN constraints. In the rows that
    // compare places both numbers are 0, so that criterion cannot interfere.
    for (int i = 0; i < c.q_patterns; ++i) kit(q, point(50 + i, 50), PATTERN);
    for (int i = 0; i < c.s_patterns; ++i) kit(s, point(60 + i, 60), PATTERN);
    EXPECT_EQ(zrv2_pre_resolve_order(q, s), c.q_first) << c.name;
  }
}

TEST_F(StarTest, PreResolutionExcludesHeldAndInternalNodes) {
  ZRV2_g_node* free_point = point(0, 0);
  ZRV2_g_node* fixed_point = point(1, 0);
  fixed_point->fixity = kFixityFixed;
  EXPECT_EQ(free_point->is_pre_resolve_excluded(), 0);
  EXPECT_EQ(fixed_point->is_pre_resolve_excluded(), 1);
  // The star is left out although it is not fixed: it is an internal node and not geometry of the
  // application.
  ZRV2_star_node* star = star_of(symmetric(point(-1, 0), point(1, 0), line(0, 0, 0, 1)));
  EXPECT_EQ(star->is_pre_resolve_excluded(), 1);
  // Level 1 with only symmetries: the pass leaves everything alone.
  dimension_system.counts.symmetrics = 1;
  ctx()->pre_resolve = 1;
  const int before = dimension_system.resolution_counter;
  dimension_system.pre_resolve_stars();
  EXPECT_EQ(dimension_system.resolution_counter, before);
  // An unchanged counter alone would not show that the spokes were left alone, so one is checked
  // as well.
  EXPECT_EQ(star->first_spoke->status, UNRESOLVED);
}

// A tangency between a free circle and a free line, each the mirror image of a fixed geometry about
// one axis, repeats the contact of the fixed pair when those two touch: no constraint need say so.
TEST_F(StarTest, TangencyIsAStarImageExactlyWhenTheFixedImagesTouch) {
  struct Case {
    const char* name;
    double image_line_x;  // the fixed line x = ..., beside the fixed circle about (3, 0) of radius 1
    bool expected;
  };
  // The circle about (3, 0) with radius 1 reaches x = 4, so the line x = 4 touches it, while x =
  // 4.5 is 1.5 from the centre and misses it.
  const Case cases[] = {{"fixed images touch", 4.0, true}, {"fixed images apart", 4.5, false}};
  for (const Case& c : cases) {
    ZRV2_g_node* axis = line(0, 0, 0, 1);
    ZRV2_g_node* fixed_circle = circle(3, 0, 1);
    ZRV2_g_node* fixed_line = line(c.image_line_x, 0, 0, 1);
    for (ZRV2_g_node* g : {axis, fixed_circle, fixed_line}) g->fixity = kFixityFixed;
    ZRV2_g_node* free_circle = circle(-3, 0, 1);
    // Mirrored about x = 0 like the circle, so the free pair has the same gap as the fixed pair.
    ZRV2_g_node* free_line = line(-c.image_line_x, 0, 0, 1);
    symmetric(free_circle, fixed_circle, axis);
    symmetric(free_line, fixed_line, axis);
    ZRV2_d_node* tangency = kit(free_line, free_circle, TANGENT);
    // The image can be traced starting from either end of the tangency, and both starts must
    // agree.
    EXPECT_EQ(zrv2_is_star_image(tangency->first_link()), c.expected) << c.name << " (from the line)";
    EXPECT_EQ(zrv2_is_star_image(tangency->second_link()), c.expected) << c.name << " (from the circle)";
  }
}

TEST_F(StarTest, SkeletonWalkCostsBudgetAndFailsWhenExhausted) {
  ZRV2_g_node* a = line(0, 0, 1, 0);
  ZRV2_g_node* b = line(0, 1, 1, 0);
  kit(a, b, PARALLEL);
  // Kept to show that a finished walk gives back all the budget it used, and to restore the budget
  // after the failing walk below.
  const int budget = dimension_system.recursion_budget;
  EXPECT_EQ(dimension_system.walk_skeleton(a, nullptr), 1);
  EXPECT_EQ(a->order_number, kSkeletonOrderWord);
  EXPECT_EQ(b->order_number, kSkeletonOrderWord);
  EXPECT_EQ(dimension_system.recursion_budget, budget);
  // The marks of the first walk are removed, so that the second one starts from nodes that have
  // not been reached.
  a->order_number = 0;
  b->order_number = 0;
  // One unit less than a walk step costs, so the walk fails at its first step and raises the
  // overflow flag.
  dimension_system.recursion_budget = kSkeletonWalkCost - 1;
  EXPECT_EQ(dimension_system.walk_skeleton(a, nullptr), 0);
  EXPECT_EQ(dimension_system.recursion_overflow, 1);
  dimension_system.recursion_budget = budget;
  dimension_system.recursion_overflow = 0;
}

}  // namespace

namespace {

// The third geometry (axis, transform node) takes part in the solving class of the three-geometry
// constraints and of their spokes.
TEST_F(StarTest, SolvingClassTakesTheThirdGeometry) {
  struct Case {
    const char* name;
    int third_fixity;
    int expected;
  };
  // The two partners are fixed in both cases, so only the third geometry can move the class: 3
  // while it is free, 1 once it is held too.
  const Case cases[] = {{"third free", kFixityFree, 3}, {"all fixed", kFixityFixed, 1}};
  for (const Case& c : cases) {
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(1, 0);
    ZRV2_g_node* axis = line(0, 0, 0, 1);
    a->fixity = kFixityFixed;
    b->fixity = kFixityFixed;
    axis->fixity = c.third_fixity;
    ZRV2_symmetric_d_node* s = symmetric(a, b, axis);
    EXPECT_EQ(s->solving_class(), c.expected) << c.name << " (symmetric)";
    // The spoke must report the same class as the constraint it came from, although the axis is
    // not the partner it is attached to.
    EXPECT_EQ(star_of(s)->first_spoke->solving_class(), c.expected) << c.name << " (spoke)";
    ZRV2_relative_transform_node* h = hub();
    h->fixity = c.third_fixity;
    ZRV2_g_node* p = point(0, 1);
    ZRV2_g_node* q = point(1, 1);
    p->fixity = kFixityFixed;
    q->fixity = kFixityFixed;
    EXPECT_EQ(ert(p, q, h)->solving_class(), c.expected) << c.name << " (equal relative transform)";
  }
}

}  // namespace

namespace {

TEST_F(StarTest, PreResolvePlacesAPointFromItsSingleSpokeOnly) {
  ZRV2_g_node* a = point(-1, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_star_node* star = star_of(symmetric(a, b, axis));
  ZRV2_g_node* first = nullptr;
  ZRV2_g_node* second = nullptr;
  // Level 1 does not use symmetry spokes.
  EXPECT_EQ(dimension_system.pre_resolve(a, &first, &second, 0), 0);
  EXPECT_NE(a->status, RESOLVED);
  // The last argument of 1 admits symmetry spokes. The point is placed from its mirror image
  // alone, so b comes back as the first reference and the second stays null.
  EXPECT_EQ(dimension_system.pre_resolve(a, &first, &second, 1), 1);
  EXPECT_EQ(first, b);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(a->status, RESOLVED);
  // Placing a through its spoke resolves the star as well.
  EXPECT_EQ(star->status, RESOLVED);
  // A point at two usable spokes is not determined by either.
  ZRV2_g_node* c = point(-3, 0);
  symmetric(c, point(3, 0), axis);
  symmetric(c, point(-3, 4), line(0, 2, 1, 0));
  // Both mirrors agree with c at (-3, 0): about x = 0 its image is (3, 0), about y = 2 it is (-3,
  // 4). The refusal therefore comes from the number of spokes and not from a conflict.
  EXPECT_EQ(dimension_system.pre_resolve(c, &first, &second, 1), 0);
  EXPECT_NE(c->status, RESOLVED);
}

}  // namespace

namespace {

// A pattern spoke answers a variable link when the pattern's step is a directed value dimension
// whose dimension is driven by a variable; plain value dimensions and a pattern without any leave
// the spokes without one.
TEST_F(StarTest, PatternSpokesCarryTheVariableOfADirectedStep) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(2, 0);
  a->fixity = kFixityFixed;
  b->fixity = kFixityFixed;
  auto* pattern =
      new ZRV2_linear_pattern_node(new ZRV2_linear_pattern(nullptr, ZRV2_vector_2d(1.0, 0.0), nullptr, ctx()), nullptr,
                                   &dimension_system.unknown_list);
  // The pattern node is built by hand here, so it is given its global data before the constraint
  // is prepared.
  pattern->global_data = &dimension_system.counts;
  auto* p = new ZRV2_patterned_d_node(nullptr, a, b, pattern, &dims, nullptr, 0);
  p->prepare_for_resolution();
  ZRV2_star_node* star = p->star;
  ASSERT_NE(star, nullptr);
  // Asks all three spokes anew at each call, so the steps below can change the pattern and look
  // again without rebuilding the star.
  auto spokes_carried = [&] {
    std::vector<int> out;
    for (ZRV2_d_node* s : {star->first_spoke, star->second_spoke, star->third_spoke})
      out.push_back(s->has_variable_link());
    return out;
  };
  const std::vector<int> none{0, 0, 0};
  const std::vector<int> all{1, 1, 1};
  EXPECT_EQ(spokes_carried(), none) << "no value dimension on the pattern";

  // A plain step whose own variable link is set is no directed step.
  ZRV2_g_node* variable = point(5, 5);
  auto* plain =
      new ZRV2_r_node(ZRV2_dimension::construct_with_value(PATTERN_VALUE, 2.0), pattern, &dims, PATTERN_VALUE, nullptr);
  auto* plain_link = new ZRV2_h_node(plain, variable);
  plain->variable_link = plain_link;
  EXPECT_EQ(spokes_carried(), none);

  // A directed step whose dimension is not driven: no variable either.
  auto* step = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 2.0), point(0, 3), point(2, 3), &dims,
                               DISTANCE, nullptr, 0);
  // Makes the distance constraint the pattern's directed step. From here on the spokes' answer
  // depends on the variable link of that constraint.
  ZRV2_r_node* directed = pattern->new_pattern_value_node(&dims, step);
  ASSERT_NE(directed, nullptr);
  EXPECT_EQ(spokes_carried(), none);

  // Driven by a variable: every spoke of the pattern's stars carries it.
  auto* step_link = new ZRV2_h_node(step, variable);
  step->variable_link = step_link;
  EXPECT_EQ(spokes_carried(), all);

  // The pointers are cleared before the links are erased, so that neither node still refers to an
  // erased link when the fixture takes it down.
  step->variable_link = nullptr;
  plain->variable_link = nullptr;
  step_link->erase();
  plain_link->erase();
}

}  // namespace
