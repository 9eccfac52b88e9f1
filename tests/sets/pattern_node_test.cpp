// Pattern nodes: creation from the reference geometry, instance arithmetic, resolution rules, the
// reference bookkeeping, the internal ties of the reset and the merge's sense check.

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "nodekinds/queries_fixture.h"
#include "nodes/dependency_record.h"
#include "sets/pattern_node.h"
#include "support/pattern_nodes.h"

namespace {

// Each test builds a small diagram from fixture geometry, hangs a pattern node on a point, circle
// or line, then calls one pattern method directly and reads the outcome from its return value, the
// pattern's state or the system's internal constraint list. Circular patterns are reached by a
// static_cast of what pattern_on answers, so such a test must pass a reference that yields a
// circular pattern, such as a point or a circle.
class PatternNodeTest : public queries_test::QueriesTest {
 protected:
  // Fixture geometry with its application position loaded.
  ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->reload_geometry(0, 0);
    return g;
  }
  // These helpers hide the base fixture's helpers of the same name, so the nodes made through them
  // have their position loaded before a pattern or a resolution rule reads it. Calling the base
  // version directly would skip that step.
  ZRV2_g_node* point(double x = 0.0, double y = 0.0) { return loaded(queries_test::QueriesTest::point(x, y)); }
  ZRV2_g_node* line(double ax = 1.0, double ay = 0.0) { return loaded(queries_test::QueriesTest::line(ax, ay)); }
  ZRV2_g_node* add(void* pointer, int kind) {
    ZRV2_g_node* const g = queries_test::QueriesTest::add(pointer, kind);
    // A node added without an application object is returned unloaded, as there is no geometry to
    // read a position from. The ellipse cases rely on this, since only the node's kind matters to
    // them.
    return pointer != nullptr ? loaded(g) : g;
  }
  // A pattern on `reference`, attached to it as the interface's addition does.
  ZRV2_pattern_node* pattern_on(ZRV2_g_node* reference) {
    ZRV2_pattern_node* const p = zrv2_new_pattern_node(nullptr, reference, &list);
    // The creation itself does not record the pattern at its reference, so that is done here. The
    // call is also reached with a null pattern when the reference's kind takes none, as with the
    // ellipse.
    if (reference != nullptr) reference->add_attached_node(p);
    return p;
  }

  // The kit-made constraints of `kind` between a and b in the system's kit list.
  int kit_constraints_between(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    // The ends are compared in both orders, so callers need not know which node the constraint was
    // built from. Entries that are not constraints answer null from to_d_node and are skipped.
    int n = 0;
    dimension_system.internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d == nullptr || d->kind != kind) return;
      if ((d->first_end_node() == a && d->second_end_node() == b) ||
          (d->first_end_node() == b && d->second_end_node() == a))
        ++n;
    });
    return n;
  }
};

TEST_F(PatternNodeTest, ReferenceKindChoosesThePattern) {
  ZRV2_g_node* const c = add(app.add_circle(3, 4, 2), kGKindCircle);
  ZRV2_pattern_node* const circular = pattern_on(c);
  ASSERT_NE(circular, nullptr);
  EXPECT_EQ(circular->kind(), kGKindCircularPattern);
  EXPECT_EQ(circular->as_circular_pattern_node(), circular);
  EXPECT_EQ(circular->as_linear_pattern_node(), nullptr);
  EXPECT_EQ(circular->reference_node(), c);
  ZRV2_vector_2d centre;
  // The centre has to come from the circle's own position (3, 4); its radius of 2 plays no part in
  // the pattern.
  circular->geometry_object()->pattern_centre(centre, 1);
  EXPECT_NEAR(centre.x, 3.0, 1e-12);
  EXPECT_NEAR(centre.y, 4.0, 1e-12);

  ZRV2_g_node* const l = add(app.add_line(1, 1, 0, 1), kGKindLine);
  ZRV2_pattern_node* const linear = pattern_on(l);
  ASSERT_NE(linear, nullptr);
  EXPECT_EQ(linear->kind(), kGKindLinearPattern);
  EXPECT_EQ(linear->as_linear_pattern_node(), linear);
  ZRV2_vector_2d direction;
  linear->geometry_object()->pattern_direction(direction, 1);
  // The direction is compared by magnitude, so the test accepts either sense along the vertical
  // reference line.
  EXPECT_NEAR(std::fabs(direction.y), 1.0, 1e-12);
  EXPECT_NEAR(direction.x, 0.0, 1e-12);

  // An ellipse gives neither a centre nor a direction pattern, and a null reference gives nothing
  // to build on; both are answered with null rather than a half-made node.
  EXPECT_EQ(pattern_on(add(nullptr, kGKindEllipse)), nullptr);
  EXPECT_EQ(pattern_on(nullptr), nullptr);
}

TEST_F(PatternNodeTest, AddPatternAttachesToTheReferenceOrRefuses) {
  EXPECT_EQ(dimension_system.add_pattern(nullptr, nullptr), nullptr);
  ZRV2_g_node* const ellipse = add(nullptr, kGKindEllipse);
  EXPECT_EQ(dimension_system.add_pattern(nullptr, ellipse), nullptr);
  // A refused addition must also leave the reference untouched, with no attachment behind.
  EXPECT_EQ(ellipse->attached_node(0), nullptr);

  ZRV2_g_node* const p = point(1, 2);
  ZRV2_g_node* const pattern = dimension_system.add_pattern(nullptr, p);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->owner_list, &dimension_system.unknown_list);
  EXPECT_EQ(p->attached_node(0), pattern);
}

// With a count of 6, instance numbers wrap: -1 + 6 is 5, so both name the same instance, and 1 - 5
// = -4 becomes 2, the difference brought into the range from 0 up to the count. A count of 0 means
// unknown, so numbers are then compared as they stand and the difference stays -4, as it does for
// the linear pattern here.
TEST_F(PatternNodeTest, InstancesCompareModuloAKnownCount) {
  auto* const ring = static_cast<ZRV2_circular_pattern_node*>(pattern_on(point()));
  ring->set_instance_count(6);
  EXPECT_EQ(ring->same_instance(-1, 5), 1);
  EXPECT_EQ(ring->same_instance(1, 5), 0);
  EXPECT_EQ(ring->instance_difference(1, 5), 2);
  EXPECT_EQ(ring->instance_difference(5, 1), 4);
  ring->set_instance_count(0);
  EXPECT_EQ(ring->same_instance(-1, 5), 0);
  EXPECT_EQ(ring->instance_difference(1, 5), -4);
  ZRV2_pattern_node* const linear = pattern_on(line());
  EXPECT_EQ(linear->same_instance(7, 7), 1);
  EXPECT_EQ(linear->instance_difference(1, 5), -4);
}

TEST_F(PatternNodeTest, ErasingTheReferenceFirstLeavesNoDanglingReference) {
  ZRV2_g_node* const p = point();
  ZRV2_g_node* const pattern = dimension_system.add_pattern(nullptr, p);
  ASSERT_NE(pattern, nullptr);
  // Erasing the reference has to clear the pattern's pointer to it, because the pattern's own
  // erase later works through that pointer.
  p->erase();
  EXPECT_EQ(static_cast<ZRV2_pattern_node*>(pattern)->reference_node(), nullptr);
  pattern->erase();  // skips the reference; the sanitizers catch a stale one
}

TEST_F(PatternNodeTest, ErasingThePatternLeavesTheReference) {
  ZRV2_g_node* const p = point();
  ZRV2_g_node* const pattern = dimension_system.add_pattern(nullptr, p);
  ASSERT_EQ(p->attached_node(0), pattern);
  pattern->erase();
  EXPECT_EQ(p->attached_node(0), nullptr);
}

TEST_F(PatternNodeTest, ReplacingTheReferenceIsFollowed) {
  ZRV2_g_node* const a = point();
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_pattern_node* const pattern = zrv2_new_pattern_node(nullptr, a, &list);
  // The first argument is the member being replaced and the second its replacement. Here b is not
  // the reference, so the call must change nothing; the next call names a and moves the reference
  // to b.
  pattern->replace_pattern_member(b, a);
  EXPECT_EQ(pattern->reference_node(), a);
  pattern->replace_pattern_member(a, b);
  EXPECT_EQ(pattern->reference_node(), b);
}

TEST_F(PatternNodeTest, ResetTiesThePatternToItsReference) {
  ZRV2_g_node* const c = add(app.add_circle(2, 0, 1), kGKindCircle);
  auto* const ring = static_cast<ZRV2_circular_pattern_node*>(pattern_on(c));
  // Count and collapse are set beforehand so that the checks show the reset clearing them, not
  // just their initial values.
  ring->set_instance_count(5);
  ring->collapsed = 1;
  ring->reset_for_evaluation(0);
  EXPECT_EQ(ring->instance_count(), 0);
  EXPECT_EQ(ring->collapsed, 0);
  EXPECT_EQ(ring->geometry_pattern_sense(), 1);
  // The tie depends on the pattern: a circular one is made concentric with its reference, a linear
  // one parallel to it. Exactly one constraint is expected from one reset.
  EXPECT_EQ(kit_constraints_between(ring, c, CONCENTRIC), 1);

  ZRV2_g_node* const l = line();
  ZRV2_pattern_node* const linear = pattern_on(l);
  linear->reset_for_evaluation(0);
  EXPECT_EQ(kit_constraints_between(linear, l, PARALLEL), 1);
}

TEST_F(PatternNodeTest, CircularMethodRefusesTooManyInputs) {
  auto* const ring = static_cast<ZRV2_circular_pattern_node*>(pattern_on(point()));
  ZRV2_g_node* out = nullptr;
  // A result of 4 means the pattern can be resolved and 0 that it cannot; the out parameter
  // receives the node to resolve, here the pattern itself.
  EXPECT_EQ(ring->find_resolution_method(&out), 4);
  EXPECT_EQ(out, ring);
  // Three constraints are more than a pattern node takes.
  ZRV2_g_node* star_at_pattern = star_node();
  for (int i = 0; i < 3; ++i)
    new queries_test::FakeSpoke(ring, star_at_pattern, &dims, PATTERN, point(), point(1, 1), ring);
  EXPECT_EQ(ring->find_resolution_method(&out), 0);
}

TEST_F(PatternNodeTest, CircularMethodCountsPositionAndValue) {
  auto* const ring = static_cast<ZRV2_circular_pattern_node*>(pattern_on(point()));
  // One relation between points fixes the centre's two positions: still resolvable.
  ZRV2_g_node* const s = star_node();
  new queries_test::FakeSpoke(ring, s, &dims, PATTERN, point(1, 0), point(0, 1), ring, 1.0);
  EXPECT_EQ(ring->find_resolution_method(), 4);
  // A second one between points over-fixes the position.
  ZRV2_g_node* const s2 = star_node();
  new queries_test::FakeSpoke(ring, s2, &dims, PATTERN, point(2, 0), point(0, 2), ring, 1.0);
  EXPECT_EQ(ring->find_resolution_method(), 0);
}

// The position and value count of a circular pattern node, one small pattern per case: what each
// constraint kind adds, and the value a pattern without an instance count or a value leaves free.
TEST_F(PatternNodeTest, CircularMethodTableOfInputs) {
  // The inputs are weighed against what the pattern has free: two positions for the centre and one
  // value, the latter only while no instance count is known. Two kLinePlace spokes use 1 + 1
  // positions and pass; two kLineBoth spokes use the same two positions but ask for two values
  // where one is free, so the answer is 0.
  enum Input { kConcentric, kPointSpoke, kLineTurn, kLinePlace, kLineBoth, kIdentity, kPlainDistance };
  struct Case {
    const char* name;
    std::vector<Input> inputs;
    int instance_count;
    int method;
  } cases[] = {
      {"a concentric fixes the centre", {kConcentric}, 0, 4},
      {"a concentric and a spoke between points over-fix it", {kConcentric, kPointSpoke}, 0, 0},
      {"a turning line spoke takes the free value", {kLineTurn}, 0, 4},
      {"with an instance count no value is free", {kLineTurn}, 6, 0},
      {"a placing line spoke adds one position", {kLinePlace, kLinePlace}, 0, 4},
      {"two turning and placing line spokes take two values", {kLineBoth, kLineBoth}, 0, 0},
      {"an identity constraint fixes centre and value", {kIdentity}, 0, 4},
      {"an identity constraint with an instance count", {kIdentity}, 6, 4},
      {"any other constraint", {kPlainDistance}, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case gets its own ring, since constraints left from an earlier case would add to the
    // count.
    auto* const ring = static_cast<ZRV2_circular_pattern_node*>(pattern_on(point()));
    ring->set_instance_count(c.instance_count);
    for (const Input in : c.inputs) {
      switch (in) {
        case kConcentric:
          new ZRV2_d_node(nullptr, ring, point(3, 3), &dims, CONCENTRIC, nullptr, 0);
          break;
        case kPointSpoke:
          new queries_test::FakeSpoke(ring, star_node(), &dims, PATTERN, point(1, 0), point(0, 1), ring, 1.0);
          break;
        case kLineTurn:
        case kLinePlace:
        case kLineBoth: {
          auto* const spoke =
              new queries_test::FakeSpoke(ring, star_node(), &dims, PATTERN, line(1, 0), line(0, 1), ring, 1.0);
          // The state works as two bits: 1 places, 2 turns, and 3 does both.
          spoke->state = in == kLineTurn ? 2 : in == kLinePlace ? 1 : 3;
          break;
        }
        // Only the identity flag separates this input from kPlainDistance: both are DISTANCE
        // constraints, yet the flagged one is accepted and the plain one makes the pattern
        // unresolvable.
        case kIdentity:
          (new ZRV2_d_node(nullptr, ring, point(3, 3), &dims, DISTANCE, nullptr, 0))->d_flags |= ZRV2_d_node::kIdentity;
          break;
        case kPlainDistance:
          new ZRV2_d_node(nullptr, ring, point(3, 3), &dims, DISTANCE, nullptr, 0);
          break;
      }
    }
    EXPECT_EQ(c.method, ring->find_resolution_method()) << c.name;
  }
}

TEST_F(PatternNodeTest, LinearPatternAlongParallelLinesIsNotResolvable) {
  ZRV2_g_node* const reference = line(1, 0);
  ZRV2_pattern_node* const linear = pattern_on(reference);
  // Two relations between lines parallel to the reference: no step can be read across them.
  auto* const first =
      new queries_test::FakeSpoke(linear, star_node(), &dims, PATTERN, line(1, 0), line(1, 0), linear, 1.0);
  // The spoke's lines run along the reference direction, so shifting one by a step moves it along
  // itself and leaves no trace of the step's size. This one relation is enough to make the answer
  // 0.
  first->state = 1;
  EXPECT_EQ(linear->find_resolution_method(), 0);
}

TEST_F(PatternNodeTest, LinearPatternAcrossLinesIsResolvable) {
  ZRV2_g_node* const reference = line(1, 0);
  ZRV2_pattern_node* const linear = pattern_on(reference);
  auto* const spoke =
      new queries_test::FakeSpoke(linear, star_node(), &dims, PATTERN, line(0, 1), line(0, 1), linear, 1.0);
  // Same state as in the parallel case, but the lines now stand at right angles to the reference,
  // so the distance between them shows the step and the pattern can be resolved.
  spoke->state = 1;
  EXPECT_EQ(linear->find_resolution_method(), 4);
}

TEST_F(PatternNodeTest, MergeWithTheWrongSenseChangesNothing) {
  ZRV2_pattern_node* const ring = pattern_on(point());
  ZRV2_pattern_node* const other = pattern_on(point(1, 0));
  // The second argument is the ratio between the two patterns' senses. Neither 0 nor -2 is
  // accepted for this pair, and a refusal is reported as 0.
  EXPECT_EQ(ring->merge_into(other, 0), 0);
  EXPECT_EQ(ring->merge_into(other, -2), 0);
  ZRV2_pattern_node* const along = pattern_on(line(1, 0));
  ZRV2_pattern_node* const against = pattern_on(line(-1, 0));
  // Opposite reference lines need a negative ratio.
  EXPECT_EQ(along->merge_into(against, 1), 0);
  // The refusal must come before any tie is made, so no constraint may be found between the two
  // patterns.
  EXPECT_EQ(kit_constraints_between(along, against, COINCIDENT), 0);
}

TEST_F(PatternNodeTest, MergeTiesTheTwoPatterns) {
  ZRV2_pattern_node* const along = pattern_on(line(1, 0));
  ZRV2_pattern_node* const again = pattern_on(line(1, 0));
  number({along, again, along->reference_node(), again->reference_node()});
  EXPECT_EQ(along->merge_into(again, 1), 1);
  // The tie runs crosswise, from the second pattern to the first one's reference line. At least
  // one is asked for, so further ties of the same kind do not fail the test.
  EXPECT_GE(kit_constraints_between(again, along->reference_node(), PARALLEL), 1);
}

TEST_F(PatternNodeTest, DeterminedValueSurvivesTheJiggle) {
  auto* const ring = static_cast<ZRV2_circular_pattern_node*>(pattern_on(point()));
  // The value is deliberately not the one a count of 4 gives, 2 pi / 4 or about 1.571. Finding 0.5
  // afterwards shows that the jiggle neither disturbs the value nor derives it anew from the
  // count.
  ring->set_pattern_value(0.5);
  ring->set_instance_count(4);
  ZRV2_cyclic_counter counter;
  counter.period = 7;
  EXPECT_EQ(ring->jiggle(counter, 1.0), 1);
  EXPECT_NEAR(ring->pattern_value(), 0.5, 1e-12);
}

TEST_F(PatternNodeTest, StandInHelperBuildsBothKinds) {
  // The last two arguments choose the kind and the instance count: 1 with 3 gives a circular
  // pattern whose known count determines its value, 0 with 0 a linear one whose value stays open.
  test_patterns::pattern_holder ring{test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 1, 3)};
  EXPECT_EQ(ring->instance_count(), 3);
  EXPECT_EQ(ring->value_is_determined(), 1);
  test_patterns::pattern_holder linear{test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 0, 0)};
  EXPECT_EQ(linear->value_is_determined(), 0);
}

}  // namespace
