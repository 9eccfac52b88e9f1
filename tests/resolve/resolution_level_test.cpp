// Queue levels of geometry nodes from two or three constraints, and the predicates behind them.

#include <gtest/gtest.h>

#include "resolve/level_fixture.h"
#include "resolve/resolution_level.h"

namespace level_test {
namespace {

// Builds small systems of points, lines and circles and checks the queue level a node gets from a
// list of its own constraints, where -1 means it cannot be resolved from them. The tests join the
// node to its partners, set by hand the classes or resolution method that matter, and only then
// ask for the level, because the answer depends on that state. With two inputs, look-ahead decides
// whether a pending partner raises the level. The last four tests skip the constraint list and
// call the underlying predicates directly on nodes and links.
class ResolutionLevelTest : public LevelTest {
 protected:
  ZRV2_g_node* pending_point(double x, double y) { return pending(point(x, y)); }
};

TEST_F(ResolutionLevelTest, PointBetweenTwoFixedPointsIsLevelZeroAndOneWithAPendingPartner) {
  ZRV2_g_node* const p = point(1.0, 1.0);
  ZRV2_g_node* const a = fixed(point(0.0, 0.0));
  ZRV2_g_node* const b = fixed(point(2.0, 0.0));
  ZRV2_d_node* const da = join(p, a, DISTANCE);
  ZRV2_d_node* const db = join(p, b, DISTANCE);
  EXPECT_EQ(level(p, {da, db}), 0);

  // Swapping the fixed partner b for a pending one is the only change in the list, so the step
  // from 0 to 1 comes from the partner's state and not from the number of constraints.
  ZRV2_g_node* const c = pending_point(2.0, 2.0);
  ZRV2_d_node* const dc = join(p, c, DISTANCE);
  EXPECT_EQ(level(p, {da, dc}), 1);
  // Without look-ahead the neighbours are not asked.
  EXPECT_EQ(level(p, {da, dc}, 0), 0);
}

TEST_F(ResolutionLevelTest, PointBetweenTwoLinesByCrossing) {
  struct Case {
    double dx, dy;
    int expected;
  };
  // The first line runs along (1, 0), so the cross product with (dx, dy) is just dy. It is 0 for
  // the first case, which is parallel and gives 1; it is 1 for the other two, which cross and give
  // 2.
  const Case cases[] = {{1.0, 0.0, 1}, {0.0, 1.0, 2}, {1.0, 1.0, 2}};
  for (const Case& c : cases) {
    ZRV2_g_node* const p = point(0.5, 0.5);
    ZRV2_g_node* const l = line(0.0, 0.0, 1.0, 0.0);
    ZRV2_g_node* const m = line(0.0, 1.0, c.dx, c.dy);
    EXPECT_EQ(level(p, {join(p, l, DISTANCE), join(p, m, DISTANCE)}), c.expected) << c.dx << "," << c.dy;
  }
}

TEST_F(ResolutionLevelTest, LineBetweenTwoLinesOfOneDirectionClass) {
  ZRV2_g_node* const n = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const a = line(0.0, 1.0, 1.0, 0.0);
  ZRV2_g_node* const b = line(0.0, 2.0, 1.0, 0.0);
  // The shared class marks both partners as having one direction, so two angular constraints to
  // them repeat the same demand on n.
  a->direction_class = b->direction_class = 7;
  // The method must be set before the level is asked: the direction test is skipped for a line
  // resolved by method 1, as the last case shows.
  n->resolution_method = 4;
  EXPECT_EQ(level(n, {join(n, a, PARALLEL), join(n, b, ANGLE)}), -1);
  EXPECT_EQ(level(n, {join(n, a, DISTANCE), join(n, b, DISTANCE)}), -1);
  // One angular and one not: no rejection.
  EXPECT_NE(level(n, {join(n, a, PARALLEL), join(n, b, DISTANCE)}), -1);
  // A line resolved by method 1 is not tested.
  n->resolution_method = 1;
  EXPECT_EQ(level(n, {join(n, a, PARALLEL), join(n, b, ANGLE)}), 0);
}

TEST_F(ResolutionLevelTest, OneInput) {
  ZRV2_g_node* const n = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const m = line(0.0, 1.0, 1.0, 0.0);
  // A single distance to another line is refused, whereas the point below gets level 0 from a
  // single distance.
  EXPECT_EQ(level(n, {join(n, m, DISTANCE)}), -1);
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const q = fixed(point(1.0, 0.0));
  EXPECT_EQ(level(p, {join(p, q, CP_DEPENDENCE)}), 0);
  EXPECT_EQ(level(p, {join(p, q, DISTANCE)}, 0), 0);
  // A COINCIDENT settles both freedoms of the point: resolve at once.
  EXPECT_EQ(level(p, {join(p, q, COINCIDENT)}), 3);
  // A DISTANCE leaves a freedom.
  EXPECT_EQ(level(p, {join(p, q, DISTANCE)}), 0);
}

// A line with three or more inputs may carry one positional equation; the angular ones only turn it.
TEST_F(ResolutionLevelTest, LineWithThreeInputsTakesOnePositionalEquation) {
  // A row lists up to four constraint kinds, and -1 ends a shorter row.
  struct Case {
    const char* model;
    int kinds[4];
    int look_ahead;
    int expected;
  } cases[] = {
      {"parallel and two distances", {PARALLEL, DISTANCE, DISTANCE, -1}, 1, -1},
      {"parallel, perpendicular and a distance", {PARALLEL, PERPENDICULAR, DISTANCE, -1}, 1, 0},
      {"the same without look-ahead", {PARALLEL, PERPENDICULAR, DISTANCE, -1}, 0, 0},
      {"three angles and a distance", {PARALLEL, PERPENDICULAR, ANGLE, DISTANCE}, 1, 0},
      {"two distances among four", {PARALLEL, PERPENDICULAR, DISTANCE, DISTANCE}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ZRV2_g_node* const n = line(0.0, 0.0, 1.0, 0.0);
    n->resolution_method = 4;
    std::vector<ZRV2_d_node*> ds;
    for (int i = 0; i < 4 && c.kinds[i] >= 0; ++i) {
      // Distances go to fixed points and angular constraints to fixed lines with direction (1, i),
      // so the angular partners differ in direction: (1, 0), then (1, 1), then (1, 2). With every
      // partner fixed, no pending neighbour can influence the result.
      ZRV2_g_node* const partner = c.kinds[i] == DISTANCE ? fixed(point(i, 2.0)) : fixed(line(0.0, i + 1.0, 1.0, i));
      ds.push_back(join(n, partner, c.kinds[i]));
    }
    ZRV2_stack<ZRV2_h_node> stack;
    // Pushing in reverse leaves the first listed constraint on top of the stack.
    for (auto it = ds.rbegin(); it != ds.rend(); ++it) stack.push(link_at(*it, n));
    EXPECT_EQ(n->constructive_resolution_level(stack, c.look_ahead), c.expected);
  }
}

TEST_F(ResolutionLevelTest, NoInputIsLevelZeroAndFiveAreNotResolvable) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  EXPECT_EQ(level(p, {}), 0);
  std::vector<ZRV2_d_node*> ds;
  // All five partners are fixed, so the -1 does not come from a pending neighbour; four such
  // distances give level 0 in the next test.
  for (int i = 0; i < 5; ++i) ds.push_back(join(p, fixed(point(i + 1.0, 0.0)), DISTANCE));
  EXPECT_EQ(level(p, {ds[0], ds[1], ds[2], ds[3], ds[4]}), -1);
}

TEST_F(ResolutionLevelTest, FourInputsAskTheNeighboursWhateverTheLookAhead) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_d_node* const d1 = join(p, fixed(point(1.0, 0.0)), DISTANCE);
  ZRV2_d_node* const d2 = join(p, fixed(point(0.0, 1.0)), DISTANCE);
  ZRV2_d_node* const d3 = join(p, fixed(point(-1.0, 0.0)), DISTANCE);
  ZRV2_d_node* const d4 = join(p, fixed(point(0.0, -1.0)), DISTANCE);
  EXPECT_EQ(level(p, {d1, d2, d3, d4}), 0);
  // The pending partner takes the place of the fourth fixed one. The level becomes 1 even with
  // look-ahead 0, unlike the two-input case, where look-ahead 0 hides a pending partner.
  ZRV2_d_node* const d5 = join(p, pending_point(2.0, 2.0), DISTANCE);
  EXPECT_EQ(level(p, {d1, d2, d3, d5}, 0), 1);
}

TEST_F(ResolutionLevelTest, KeptInputsReturnInTheirOrderWithoutDroppedOnes) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const a = fixed(point(1.0, 0.0));
  ZRV2_g_node* const b = fixed(point(0.0, 1.0));
  ZRV2_g_node* const c = fixed(point(2.0, 2.0));
  ZRV2_d_node* const da = join(p, a, DISTANCE);
  ZRV2_d_node* const dropped = join(p, c, RESOLVING_DEPENDENCE);
  ZRV2_d_node* const db = join(p, b, DISTANCE);
  ZRV2_stack<ZRV2_h_node> stack;
  inputs_of(stack, p, {da, dropped, db});
  // The level itself is ignored here. What matters is that the call edits the caller's stack in
  // place, so a caller must not expect to find its original inputs afterwards.
  p->constructive_resolution_level(stack, 1);
  ASSERT_EQ(stack.count(), 2u);
  EXPECT_EQ(stack.at(0), link_at(da, p));
  EXPECT_EQ(stack.at(1), link_at(db, p));
}

TEST_F(ResolutionLevelTest, CircleWhoseThreeConstraintsFixItsCentre) {
  ZRV2_g_node* const n = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const a = fixed(point(0.0, 0.0));
  ZRV2_g_node* const b = fixed(point(0.0, 0.0));
  ZRV2_g_node* const c = fixed(point(0.0, 0.0));
  // The three partners share coordinates, but distinct location classes keep them from counting as
  // one location.
  a->location_class = 1;
  b->location_class = 2;
  c->location_class = 3;
  EXPECT_EQ(level(n, {join(n, a, CONCENTRIC), join(n, b, CONCENTRIC), join(n, c, CONCENTRIC)}), -1);
}

TEST_F(ResolutionLevelTest, CircleWithPartnersOfOneLocationClass) {
  ZRV2_g_node* const n = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const a = fixed(point(1.0, 0.0));
  ZRV2_g_node* const b = fixed(point(1.0, 0.0));
  ZRV2_g_node* const c = fixed(point(0.0, 1.0));
  // c stands at (0, 1), away from a and b at (1, 0), so it is the class and not equal coordinates
  // that ties the three together.
  a->location_class = b->location_class = c->location_class = 4;
  EXPECT_EQ(level(n, {join(n, a, COINCIDENT), join(n, b, COINCIDENT), join(n, c, COINCIDENT)}), -1);
}

TEST_F(ResolutionLevelTest, TwoLinePointLevel) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const l = line(0.0, 0.0, 1.0, 0.0);
  // The direction (-2, 0) is opposite to l and twice as long, yet it still counts as parallel. The
  // next line is turned by only about 0.001 radians and already counts as crossing.
  ZRV2_g_node* const parallel = line(0.0, 3.0, -2.0, 0.0);
  ZRV2_g_node* const crossing = line(0.0, 3.0, 1.0, 1e-3);
  EXPECT_EQ(p->two_line_point_level(l, parallel), 1);
  EXPECT_EQ(p->two_line_point_level(l, crossing), 2);
}

TEST_F(ResolutionLevelTest, NodesAnchored) {
  ZRV2_g_node* const f1 = fixed(point(0.0, 0.0));
  ZRV2_g_node* const f2 = fixed(point(1.0, 0.0));
  ZRV2_g_node* const free_node = point(0.5, 1.0);
  EXPECT_EQ(zrv2_nodes_anchored(f1, f2, nullptr, nullptr), 1);
  // Null slots are skipped, so with no node at all the answer is 1.
  EXPECT_EQ(zrv2_nodes_anchored(nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(zrv2_nodes_anchored(f1, f2, free_node, nullptr), 0);
  // Tied to one fixed node is not enough.
  join(free_node, f1, DISTANCE);
  EXPECT_EQ(zrv2_nodes_anchored(f1, f2, free_node, nullptr), 0);
}

TEST_F(ResolutionLevelTest, TangencyPointNeedsTwoCoincidencesAndNoDistanceAtTheTangent) {
  // The origin is where the two unit circles around (-1, 0) and (1, 0) touch.
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const c1 = circle(-1.0, 0.0, 1.0);
  ZRV2_g_node* const c2 = circle(1.0, 0.0, 1.0);
  ZRV2_d_node* const t = join(c1, c2, TANGENT);
  ZRV2_d_node* const k1 = join(p, c1, COINCIDENT);
  ZRV2_d_node* const k2 = join(p, c2, COINCIDENT);
  EXPECT_TRUE(p->is_tangency_point(c1, c2, t, k1, k2));
  EXPECT_FALSE(p->is_tangency_point(c1, c2, t, k1, join(p, c2, DISTANCE)));
  // Same arguments as the first check, but asked of a circle instead of the point.
  EXPECT_FALSE(c1->is_tangency_point(c1, c2, t, k1, k2));
}

TEST_F(ResolutionLevelTest, CircleContactsDistinctBySide) {
  // Neither constraint fixes its signs: partners in one identity class coincide.
  ZRV2_g_node* const n = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const a = fixed(point(1.0, 0.0));
  ZRV2_g_node* const b = fixed(point(-1.0, 0.0));
  ZRV2_d_node* const da = join(n, a, COINCIDENT);
  ZRV2_d_node* const db = join(n, b, COINCIDENT);
  EXPECT_EQ(zrv2_circle_contacts_distinct(link_at(da, n), link_at(db, n)), 1);
  // Only the identity classes change between the two checks; the points stay on opposite sides of
  // the circle. Equal classes therefore override the different coordinates.
  a->identity_class = b->identity_class = 9;
  EXPECT_EQ(zrv2_circle_contacts_distinct(link_at(da, n), link_at(db, n)), 0);
  // With an EQUAL_RADIUS as one of the two constraints, the shared identity class no longer makes
  // the contacts coincide.
  EXPECT_EQ(zrv2_circle_contacts_distinct(link_at(da, n), link_at(join(n, b, EQUAL_RADIUS), n)), 1);
}

}  // namespace
}  // namespace level_test
