// Side and direction tests of constraints: flagged direction constraints, like geometries, half
// spaces at current positions, and the stack helpers.

#include <gtest/gtest.h>

#include <vector>

#include "geometry/objects/geometry.h"
#include "nodes/graph_walk_fixture.h"
#include "sets/constraint_side_tests.h"

namespace {

// Exercises the side, direction and status predicates of constraint nodes on small graphs built
// per test, plus free helpers for side codes and stacks. The fixture hides the base builders with
// versions that also load each geometry's application position, because the half-space checks work
// on current coordinates. Tests then write flags, codes or kinds straight into the nodes and read
// the predicates back, so no solve is run. Side codes share one meaning throughout: 0 asks for
// nothing, while 1 and 2 name the two sides of a line.
class ConstraintSideTest : public graph_test::GraphTest {
 protected:
  // Fixture geometry with its application position loaded.
  ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->reload_geometry(0, 0);
    return g;
  }
  // The qualified call reaches the hidden base builder; an unqualified one would call this method
  // again without end.
  ZRV2_g_node* point(double x = 0.0, double y = 0.0) { return loaded(graph_test::GraphTest::point(x, y)); }
  ZRV2_g_node* line(double ax = 1.0, double ay = 0.0) { return loaded(graph_test::GraphTest::line(ax, ay)); }
  ZRV2_g_node* add(void* pointer, int kind) {
    ZRV2_g_node* const g = graph_test::GraphTest::add(pointer, kind);
    // A node added without an application object has no position to load, so it is returned as
    // built. The ellipse cases of LikeGeometries come through here.
    return pointer != nullptr ? loaded(g) : g;
  }
  ZRV2_g_node* line_through(double px, double py, double dx, double dy) {
    return add(app.add_line(px, py, dx, dy), kGKindLine);
  }
};

TEST_F(ConstraintSideTest, FlaggedDirectionConstraints) {
  ZRV2_g_node* const a = line();
  ZRV2_g_node* const b = line(0, 1);
  ZRV2_d_node* const perpendicular = join(a, b, PERPENDICULAR);
  EXPECT_TRUE(perpendicular->is_parallel_or_perpendicular());
  EXPECT_FALSE(perpendicular->is_direction_constraint_flagged());
  EXPECT_FALSE(perpendicular->is_flagged_direction_constraint());
  // Bit 0x2 is the flag the predicate reads. The combined test needs both the kind and the bit:
  // the perpendicular fails before this line, and the flagged distance below fails on its kind.
  perpendicular->d_flags |= 0x2u;
  EXPECT_TRUE(perpendicular->is_flagged_direction_constraint());
  ZRV2_d_node* const distance = join(a, b, DISTANCE);
  distance->d_flags |= 0x2u;
  EXPECT_TRUE(distance->is_direction_constraint_flagged());
  EXPECT_FALSE(distance->is_flagged_direction_constraint());
}

TEST_F(ConstraintSideTest, LikeGeometries) {
  struct like_case {
    int first_kind;
    int second_kind;
    int constraint_kind;
    bool expected;
  };
  // Equal kinds alone do not decide the result. Two lines count under COINCIDENT and DISTANCE but
  // not TANGENT, and two circles fail under COINCIDENT where two ellipses pass.
  const like_case cases[] = {
      {kGKindCircle, kGKindCircle, COINCIDENT, false}, {kGKindEllipse, kGKindEllipse, COINCIDENT, true},
      {kGKindLine, kGKindLine, COINCIDENT, true},      {kGKindLine, kGKindLine, DISTANCE, true},
      {kGKindPoint, kGKindLine, DISTANCE, false},      {kGKindLine, kGKindLine, TANGENT, false},
  };
  for (const like_case& c : cases) {
    // Each call builds a fresh node, so a case joins two distinct geometries even when both kinds
    // match.
    auto make = [&](int kind) -> ZRV2_g_node* {
      switch (kind) {
        case kGKindCircle:
          return circle();
        case kGKindLine:
          return line();
        case kGKindPoint:
          return point();
        default:
          return add(nullptr, kind);
      }
    };
    ZRV2_d_node* const d = join(make(c.first_kind), make(c.second_kind), c.constraint_kind);
    EXPECT_EQ(d->relates_like_geometries(), c.expected)
        << c.first_kind << " " << c.second_kind << " " << c.constraint_kind;
  }
}

TEST_F(ConstraintSideTest, PointSideOfALine) {
  ZRV2_g_node* const axis = line_through(0, 0, 1, 0);
  ZRV2_geometry* const g = axis->geometry_object();
  const ZRV2_vector_2d above(0.0, 1.0);
  const ZRV2_vector_2d below(0.0, -1.0);
  // A point on the line satisfies both codes, so the side test is not strict. With direction (1,
  // 0), side 1 is the left: the cross product with (0, 1) is 1, and with (0, -1) it is -1.
  const ZRV2_vector_2d on(5.0, 0.0);
  EXPECT_TRUE(above.on_side_of_line(g, 1));
  EXPECT_FALSE(above.on_side_of_line(g, 2));
  EXPECT_TRUE(below.on_side_of_line(g, 2));
  EXPECT_FALSE(below.on_side_of_line(g, 1));
  EXPECT_TRUE(on.on_side_of_line(g, 1));
  EXPECT_TRUE(on.on_side_of_line(g, 2));
}

TEST_F(ConstraintSideTest, HalfSpacesBetweenNodes) {
  ZRV2_g_node* const axis = line_through(0, 0, 1, 0);
  ZRV2_g_node* const above = point(0, 1);
  ZRV2_g_node* const high_line = line_through(0, 2, 1, 0);
  EXPECT_TRUE(ZRV2_g_node::half_spaces_hold_between(axis, above, 0, 0));
  EXPECT_TRUE(ZRV2_g_node::half_spaces_hold_between(axis, above, 1, 0));
  EXPECT_FALSE(ZRV2_g_node::half_spaces_hold_between(axis, above, 2, 0));
  // The point's code on the line is the second code when the point comes first.
  EXPECT_FALSE(ZRV2_g_node::half_spaces_hold_between(above, axis, 0, 2));
  // Only the second code is tested here, since the line comes second: the point at (0, 1) is on
  // side 1 of the axis. The first code, 2, belongs to the point and has no effect.
  EXPECT_TRUE(ZRV2_g_node::half_spaces_hold_between(above, axis, 2, 1));
  // Two lines: each code tests the other line's point.
  EXPECT_TRUE(ZRV2_g_node::half_spaces_hold_between(axis, high_line, 1, 2));
  // The first code still holds, as the high line's point at y = 2 is on side 1 of the axis. The
  // second fails, because the axis lies on side 2 of the high line.
  EXPECT_FALSE(ZRV2_g_node::half_spaces_hold_between(axis, high_line, 1, 1));
}

TEST_F(ConstraintSideTest, DistanceHalfSpacesFollowItsSides) {
  ZRV2_g_node* const axis = line_through(0, 0, 1, 0);
  ZRV2_g_node* const below = point(0, -1);
  ZRV2_d_node* const d = join(axis, below, DISTANCE);
  // The first code goes with the first joined end, the axis, and asks for the point on side 2,
  // where (0, -1) lies.
  d->half_space_1 = 2;
  EXPECT_EQ(d->half_space_of(axis), 2);
  EXPECT_EQ(d->half_space_of(below), 0);
  // A geometry that is neither end of the constraint reads as code 0.
  EXPECT_EQ(d->half_space_of(point()), 0);
  EXPECT_EQ(d->half_space_pair_code(), 0);
  EXPECT_TRUE(d->half_spaces_hold());
  d->half_space_1 = 1;
  EXPECT_FALSE(d->half_spaces_hold());
  d->half_space_2 = 1;
  // The pair code stays 0 while either side is unset, as with (2, 0) above. Equal codes (1, 1)
  // give 3 and the mixed pair (1, 2) gives 2.
  EXPECT_EQ(d->half_space_pair_code(), 3);
  d->half_space_2 = 2;
  EXPECT_EQ(d->half_space_pair_code(), 2);
  // Other kinds always hold.
  ZRV2_d_node* const parallel = join(axis, line(), PARALLEL);
  parallel->half_space_1 = 1;
  EXPECT_TRUE(parallel->half_spaces_hold());
}

TEST_F(ConstraintSideTest, ChoiceCodes) {
  ZRV2_d_node* const a = join(point(), point(1, 0), DISTANCE);
  ZRV2_d_node* const b = join(point(), point(1, 0), DISTANCE);
  for (int code : {0, 1}) {
    a->choice_code = code;
    b->choice_code = code;
    EXPECT_TRUE(a->choice_codes_compatible(b));
  }
  // Matching codes are not enough by themselves: a shared 2 is refused where a shared 0 or 1 is
  // accepted.
  a->choice_code = 2;
  b->choice_code = 2;
  EXPECT_FALSE(a->choice_codes_compatible(b));
  EXPECT_FALSE(a->choice_codes_compatible(nullptr));
  // Different codes agree when the other constraint has no configuration to choose from.
  b->choice_code = 3;
  // The next expectation rests on this class being 0, so the test stops here if the setup gives
  // another one.
  ASSERT_EQ(b->configuration_class(), 0);
  EXPECT_TRUE(a->choice_codes_compatible(b));
}

TEST_F(ConstraintSideTest, NotResolvableMarksTheEnds) {
  ZRV2_g_node* const a = point();
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_d_node* const d = join(a, b, DISTANCE);
  d->mark_not_resolvable();
  EXPECT_EQ(d->status, NOT_RESOLVABLE);
  EXPECT_EQ(a->status, NOT_RESOLVABLE);
  EXPECT_EQ(b->status, NOT_RESOLVABLE);
}

TEST_F(ConstraintSideTest, NotResolvableBetweenMembersMarksTheirSet) {
  zrv_test::FakeGeometry* const holder = app.add_point(0, 0);
  // The type is changed before the holder is added to the system, so that its node is created from
  // a set and not from a point.
  holder->type = ZRV_SET;
  ZRV2_g_node* const set = ZRV_add_g(system, holder);
  ZRV2_g_node* const a = ZRV_add_g(system, app.add_point(0, 0));
  ZRV2_g_node* const b = ZRV_add_g(system, app.add_point(1, 0));
  ZRV2_g_node* const outside = ZRV_add_g(system, app.add_point(2, 0));
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(ZRV_move_to_set(system, a, set), 1);
  ASSERT_EQ(ZRV_move_to_set(system, b, set), 1);
  ASSERT_EQ(a->containing_set(0), set);
  const int before = set->status;
  // The mixed pair must go first: once the inner pair has marked the set, its status could no
  // longer match the saved one.
  join(a, outside, DISTANCE)->mark_not_resolvable();
  EXPECT_EQ(set->status, before);  // one end outside: the set is left alone
  join(a, b, DISTANCE)->mark_not_resolvable();
  EXPECT_EQ(set->status, NOT_RESOLVABLE);
}

TEST(ConstraintSideCodes, FlipSideCode) {
  // Codes 1 and 2 swap and 0 stays 0, while 3 and 4 both give 1, so flipping twice does not
  // restore those two.
  const int expected[] = {0, 2, 1, 1, 1};
  for (int code = 0; code < 5; ++code) EXPECT_EQ(zrv2_flip_side_code(code), expected[code]);
}

TEST_F(ConstraintSideTest, StackHelpersKeepTheirOrder) {
  ZRV2_g_node* const a = point();
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_d_node* const d1 = join(a, b, DISTANCE);
  ZRV2_d_node* const d2 = join(a, b, PARALLEL);
  ZRV2_d_node* const d3 = join(a, b, ANGLE);
  ZRV2_stack<ZRV2_node> source;
  source.push(d1);
  source.push(a);  // not a constraint
  source.push(d2);
  ZRV2_stack<ZRV2_d_node> mapped;
  zrv2_push_mapped_reversed(source, mapped);
  // The non-constraint is dropped and the constraints keep their relative order. The source must
  // also survive this call, since the next helper reads all three entries from it.
  EXPECT_EQ(graph_test::entries(mapped), (std::vector<ZRV2_d_node*>{d1, d2}));
  ZRV2_stack<ZRV2_node> copied;
  zrv2_push_stack_reversed(source, copied);
  EXPECT_EQ(graph_test::entries(copied), (std::vector<ZRV2_node*>{d1, a, d2}));

  // Sorted by kind: the smallest kind ends newest on the target.
  ZRV2_stack<ZRV2_node> unsorted;
  unsorted.push(d3);
  unsorted.push(d1);
  unsorted.push(d2);
  ZRV2_stack<ZRV2_d_node> sorted;
  // The comparator dereferences as_d_node() unchecked, so only constraints may be on this stack.
  // It is negative when x has the smaller kind.
  zrv2_sort_and_collect(unsorted, sorted,
                        [](ZRV2_node* x, ZRV2_node* y) { return x->as_d_node()->kind - y->as_d_node()->kind; });
  std::vector<int> kinds;
  for (ZRV2_d_node* d : graph_test::entries(sorted)) kinds.push_back(d->kind);
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
  ZRV2_stack<ZRV2_node> empty;
  // With nothing to sort, no comparator is needed, and the target keeps its three earlier entries:
  // the helper adds to the target without clearing it.
  zrv2_sort_and_collect(empty, sorted, nullptr);
  EXPECT_EQ(sorted.count(), 3u);
}

}  // namespace
