/*
 * Exercises the pairwise tests between geometries: ordering, identity, coincidence, direction,
 * distance, symmetry, kind classes and pattern images. The fixture builds points, lines and
 * circles that share one solve state and one context, and most cases come in pairs, one just
 * inside a tolerance or rule and one outside it. The geometries stay where they were built except
 * in the solve phase test, which moves a point through its transform. Many calls use temporaries,
 * which live until the end of the full expression, so the raw pointers passed from get() remain
 * valid during the call.
 */
#include "geometry/objects/relations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

class RelationsTest : public GeometryFixture {
 protected:
  // Sets the resolutions explicitly so that calls taking no tolerance do not depend on the
  // fixture's defaults, and so that the pattern test's radius difference of 1e-3 is clearly above
  // the linear one.
  RelationsTest() {
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-8;
  }
  std::unique_ptr<ZRV2_point> point(double x, double y) { return ZRV2_point::construct_at(V(x, y), &state, ctx()); }
  // Normalises the direction first, so the tests can write (1, 1) or (0, 2) directly. The
  // direction must not be zero.
  std::unique_ptr<ZRV2_line> line(double px, double py, double dx, double dy) {
    V d(dx, dy);
    d.normalise();
    return ZRV2_line::construct_from_point_direction(V(px, py), d, &state, ctx());
  }
  std::unique_ptr<ZRV2_circle> circle(double x, double y, double r) {
    return ZRV2_circle::construct_from_centre_radius(V(x, y), r, &state, ctx());
  }
};

// The result is a sign: 1 puts the receiver first, -1 puts the argument first and 0 is a tie.
TEST_F(RelationsTest, CompareOrderIsAStrictWeakOrder) {
  auto p = point(5.0, 5.0);
  auto c = circle(-5.0, -5.0, 1.0);
  EXPECT_EQ(p->compare_order(c.get()), 1);  // rank 0 before rank 1 whatever the positions
  EXPECT_EQ(c->compare_order(p.get()), -1);

  // Equal points with equal sequence numbers: neither comes first (both -1 would break sorting).
  auto a = point(1.0, 2.0);
  auto b = point(1.0, 2.0);
  EXPECT_EQ(a->compare_order(b.get()), 0);
  EXPECT_EQ(b->compare_order(a.get()), 0);
  // With positions equal, the sequence number decides: b's 7 places it after a, whose number was
  // left alone.
  b->set_sequence_number(7);
  EXPECT_EQ(a->compare_order(b.get()), 1);
  EXPECT_EQ(b->compare_order(a.get()), -1);

  // The larger x comes first, then the larger y; a circle of equal centre then by radius.
  EXPECT_EQ(point(2.0, 0.0)->compare_order(point(1.0, 9.0).get()), 1);
  EXPECT_EQ(point(1.0, 0.0)->compare_order(point(1.0, 3.0).get()), -1);
  EXPECT_EQ(circle(0.0, 0.0, 2.0)->compare_order(circle(0.0, 0.0, 1.0).get()), 1);

  // A fixed-radius circle against a circle answers the same from either side.
  auto fixed = ZRV2_geometry::construct_internal(FIXED_RADIUS_CIRCLE, &state, ctx());
  fixed->set_sequence_number(3);
  auto plain = circle(4.0, 0.0, 1.0);
  plain->set_sequence_number(5);
  // Checks that the two answers are opposite without fixing which circle comes first; two equal
  // nonzero signs would contradict each other in a sort.
  EXPECT_EQ(fixed->compare_order(plain.get()), -plain->compare_order(fixed.get()));

  // Sorting a mixed list with ties stays well defined and puts the ranks in order.
  std::vector<std::unique_ptr<ZRV2_geometry>> owned;
  // The indices 0, 3, 6 and 9 become circles and the other eight points. Taking x as i % 2 leaves
  // many equal positions, so the sort meets real ties.
  for (int i = 0; i < 12; ++i) {
    if (i % 3 == 0) owned.push_back(circle(i % 2, 0.0, 1.0));
    else owned.push_back(point(i % 2, 0.0));
  }
  std::vector<ZRV2_geometry*> list;
  for (auto& g : owned) list.push_back(g.get());
  // The comparison must be > 0 and not >= 0: std::sort requires that an element is never before
  // itself, and a tie answers 0.
  std::sort(list.begin(), list.end(), [](ZRV2_geometry* x, ZRV2_geometry* y) { return x->compare_order(y) > 0; });
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i]->kind(), POINT);
  EXPECT_EQ(list[8]->kind(), CIRCLE);
}

TEST_F(RelationsTest, IdentityAndCoincidence) {
  const double l = 1e-3, w = 1e-3;
  // Opposite directions on the same carrier are parallel and identical.
  EXPECT_TRUE(line(0, 0, 1, 1)->is_identical_to(line(2, 2, -1, -1).get(), l, w));
  // The point (2, 2.1) lies 0.1 / sqrt(2), about 0.07, off the line y = x, far more than l.
  EXPECT_FALSE(line(0, 0, 1, 1)->is_identical_to(line(2, 2.1, -1, -1).get(), l, w));
  // Radii differing by exactly l are not within l.
  EXPECT_TRUE(circle(1, 1, 2.0)->is_identical_to(circle(1, 1, 2.0005).get(), l, w));
  // 2.0, 2.5 and 0.5 are exact in binary, so the difference equals the tolerance with no rounding,
  // and the case really tests the boundary.
  EXPECT_FALSE(circle(0, 0, 2.0)->is_identical_to(circle(0, 0, 2.5).get(), 0.5, w));
  // Different kinds are never identical.
  EXPECT_FALSE(point(0, 0)->is_identical_to(circle(0, 0, 0.0).get(), l, w));

  // A point on a circle is coincident with it in either order, and the distance is written.
  auto p = point(3.0, 4.0 + 1e-4);
  auto c = circle(0.0, 0.0, 5.0);
  // The negative start value shows that the call wrote the distance, which cannot be negative
  // here.
  double d = -1.0;
  EXPECT_TRUE(p->is_coincident_with(c.get(), &d, l, w));
  // Raising y by 1e-4 at (3, 4) lengthens the radius by 4/5 of that, 8e-5.
  EXPECT_NEAR(d, 8e-5, 1e-6);
  d = -1.0;
  EXPECT_TRUE(c->is_coincident_with(p.get(), &d, l, w));
  EXPECT_NEAR(d, 8e-5, 1e-6);
  // The centre is 5 away from the circle. The answer is false, yet the distance is still written.
  EXPECT_FALSE(point(0, 0)->is_coincident_with(c.get(), &d, l, w));
  EXPECT_NEAR(d, 5.0, 1e-12);
  // Neither of a line and a circle is a point.
  EXPECT_FALSE(line(0, 5, 1, 0)->is_coincident_with(c.get(), nullptr, l, w));
  EXPECT_FALSE(p->is_coincident_with(nullptr, &d, l, w));
}

TEST_F(RelationsTest, DirectionTests) {
  EXPECT_TRUE(line(0, 0, 1, 0)->is_parallel_to(line(5, 5, -1, 0).get(), 1e-9));
  EXPECT_TRUE(line(0, 0, 1, 0)->is_perpendicular_to(line(5, 5, 0, 2).get(), 1e-9));
  // The directions are 45 degrees apart, so they are neither parallel nor perpendicular.
  EXPECT_FALSE(line(0, 0, 1, 0)->is_perpendicular_to(line(5, 5, 1, 1).get(), 1e-3));
  auto l = line(0, 0, 0, 1);
  EXPECT_TRUE(zrv2_is_parallel_to_direction(V(0, -3), l.get()));
  EXPECT_TRUE(zrv2_is_perpendicular_to_direction(V(4, 0), l.get()));
  EXPECT_TRUE(zrv2_same_sense_as_direction(V(0, 7), l.get()));
  EXPECT_FALSE(zrv2_same_sense_as_direction(V(0, -7), l.get()));
  // The line is x = 0 and unbounded, so y = 42 does not matter, while an offset of 1e-3 in x is
  // over the linear resolution of 1e-6.
  EXPECT_TRUE(l->line_contains_point(V(0.0, 42.0)));
  EXPECT_FALSE(l->line_contains_point(V(1e-3, 42.0)));

  struct Case {
    V u, v;
    double l, w;
    // 0 means not parallel or too short to have a direction, 1 the same sense and 2 the opposite
    // sense. A length of 1e-7 is under l = 1e-6 and gives 0, while (1e-7, -1) is only about 1e-7
    // radians off (0, -1) and still gives 2 against (0, 1).
    int expected;
  } cases[] = {
      {V(1, 0), V(-2, 0), 1e-6, 1e-6, 2},   {V(1, 0), V(3, 0), 1e-6, 1e-6, 1},     {V(1, 0), V(1, 1), 1e-6, 1e-6, 0},
      {V(0, 0), V(1, 0), 0.0, 1e-6, 0},  // zero vector even with a zero length tolerance
      {V(1e-7, 0), V(1, 0), 1e-6, 1e-6, 0}, {V(0, 1), V(1e-7, -1), 1e-6, 1e-6, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(zrv2_parallel_sense(c.u, c.v, c.l, c.w), c.expected) << c.u.x << "," << c.v.x;
}

TEST_F(RelationsTest, DistancesBetweenPairs) {
  double d = -1.0;
  EXPECT_TRUE(line(0, 0, 1, 0)->parallel_line_distance(line(3, 2, -1, 0).get(), d));
  EXPECT_NEAR(d, 2.0, 1e-12);
  EXPECT_FALSE(line(0, 0, 1, 0)->parallel_line_distance(line(0, 2, 1, 1).get(), d));
  // A failed call resets the distance to 0 instead of leaving the 2.0 of the previous one.
  EXPECT_EQ(d, 0.0);
  EXPECT_FALSE(point(0, 0)->parallel_line_distance(line(0, 2, 1, 0).get(), d));

  auto t = point(0, 0);
  // (3, 4) and (-5, 0) are both 5 from the origin; (-6, 0) is 6 from it.
  EXPECT_TRUE(point(3, 4)->equidistant_from(point(-5, 0).get(), t.get(), 1e-6));
  EXPECT_FALSE(point(3, 4)->equidistant_from(point(-6, 0).get(), t.get(), 1e-6));
  EXPECT_TRUE(line(0, 2, 1, 0)->equidistant_from(line(0, -2, 1, 1e-12).get(), t.get(), 1e-6));
  // Both are 5 from the origin, but a point paired with a line is refused.
  EXPECT_FALSE(point(3, 4)->equidistant_from(line(0, 5, 1, 0).get(), t.get(), 1e-6));

  // Two lines 2 apart against a circle 2 away from a point.
  auto a = line(0, 0, 1, 0), b = line(0, 2, 1, 0);
  auto c = circle(0, 0, 1);
  auto p = point(0, 3);
  // The point (0, 3) is 3 from the centre and so 2 from the circle of radius 1, matching the gap
  // between the lines. At y = 3.5 it is 2.5 away.
  EXPECT_TRUE(a->equal_pair_distances(b.get(), c.get(), p.get(), 1e-9, 1e-9));
  auto q = point(0, 3.5);
  EXPECT_FALSE(a->equal_pair_distances(b.get(), c.get(), q.get(), 1e-9, 1e-9));

  auto o = point(0, 0);
  EXPECT_TRUE(o->same_side_collinear(point(1, 1).get(), point(3, 3).get()));
  EXPECT_FALSE(o->same_side_collinear(point(1, 1).get(), point(-3, -3).get()));
  // A point that coincides with the reference has no direction, so it is on neither side.
  EXPECT_FALSE(o->same_side_collinear(point(0, 0).get(), point(3, 3).get()));
  double lp, lq, lpq, cr = 9, dt = 9;
  // Legs of 3 and 4 at a right angle give a third side of 5. The value 1 for cr, not 12, shows
  // that it is taken between unit directions; dt is then 0.
  EXPECT_TRUE(o->reference_triangle(point(3, 0).get(), point(0, 4).get(), lp, lq, lpq, cr, dt));
  EXPECT_NEAR(lpq, 5.0, 1e-12);
  EXPECT_NEAR(cr, 1.0, 1e-12);
  EXPECT_NEAR(dt, 0.0, 1e-12);
  EXPECT_FALSE(o->reference_triangle(point(0, 0).get(), point(0, 4).get(), lp, lq, lpq, cr, dt));
  // Even when one leg has no length and the call fails, the length of the other leg is written.
  EXPECT_NEAR(lq, 4.0, 1e-12);

  // The centres are 3 apart, which is the sum of the radii 1 and 2; at 3.1 a gap of 0.1 remains.
  EXPECT_TRUE(zrv2_geometries_touch(circle(0, 0, 1).get(), circle(3, 0, 2).get(), 1e-9));
  EXPECT_FALSE(zrv2_geometries_touch(circle(0, 0, 1).get(), circle(3.1, 0, 2).get(), 1e-9));
}

TEST_F(RelationsTest, Symmetry) {
  const double l = 1e-6, w = 1e-6;
  // Mirroring in this axis takes x to 2 - x and keeps y, so (0, 3) goes to (2, 3).
  auto axis = line(1, 0, 0, 1);  // x = 1
  EXPECT_TRUE(point(0, 3)->is_symmetric_to(point(2, 3).get(), axis.get(), l, w));
  EXPECT_FALSE(point(0, 3)->is_symmetric_to(point(2, 3.1).get(), axis.get(), l, w));
  EXPECT_TRUE(circle(-1, 0, 2)->is_symmetric_to(circle(3, 0, 2).get(), axis.get(), l, w));
  EXPECT_FALSE(circle(-1, 0, 2)->is_symmetric_to(circle(3, 0, 2.5).get(), axis.get(), l, w));
  // Lines: y = x mirrored in x = 1 is y = 2 - x.
  EXPECT_TRUE(line(0, 0, 1, 1)->is_symmetric_to(line(2, 0, -1, 1).get(), axis.get(), l, w));
  EXPECT_FALSE(line(0, 0, 1, 1)->is_symmetric_to(line(2, 0, 1, 1).get(), axis.get(), l, w));
  EXPECT_FALSE(point(0, 0)->is_symmetric_to(circle(2, 0, 1).get(), axis.get(), l, w));

  // The midpoint (1, 4) is on the axis, which satisfies the position test, but the joining vector
  // (2, 2) is not perpendicular to it, so the direction test fails. Full symmetry needs both.
  EXPECT_TRUE(point(0, 3)->is_symmetric_position(point(2, 5).get(), axis.get(), l));
  EXPECT_FALSE(point(0, 3)->is_symmetric_direction(point(2, 5).get(), axis.get(), w));
  EXPECT_TRUE(point(0, 3)->is_symmetric_direction(point(2, 3).get(), axis.get(), w));
  // For lines the directions are compared, (1, 1) mirroring to (-1, 1); the point (9, 9) plays no
  // part.
  EXPECT_TRUE(line(0, 0, 1, 1)->is_symmetric_direction(line(9, 9, -1, 1).get(), axis.get(), w));
}

TEST_F(RelationsTest, TestsReadTheCurrentSolvePhase) {
  auto a = point(0, 0);
  auto b = point(1, 0);
  EXPECT_FALSE(a->reference_points_coincide(b.get(), 1e-6));
  state.set_phase(2);
  // Carries a from (0, 0) onto b. Going back to phase 0 below ignores this move, and the points
  // are 1 apart again.
  a->set_current_transform(translation(1.0, 0.0), 0);
  EXPECT_TRUE(a->reference_points_coincide(b.get(), 1e-6));
  EXPECT_TRUE(a->matches_by_reference_kind(b.get()));
  state.set_phase(0);
  EXPECT_FALSE(a->matches_by_reference_kind(b.get()));
}

TEST_F(RelationsTest, KindClasses) {
  // The classes are written as plain numbers, so renumbering a kind fails here. Kind 14 has a
  // direction but is missing from the direction-or-curve class, which takes in the offset kinds 16
  // and 17 instead.
  for (int k = 0; k < 23; ++k) {
    EXPECT_EQ(zrv2_is_circle_kind(k), k == 2 || k == 10) << k;
    EXPECT_EQ(zrv2_has_direction_kind(k), k == 1 || (k >= 3 && k <= 6) || k == 14) << k;
    EXPECT_EQ(zrv2_is_offset_kind(k), k == 16 || k == 17) << k;
    EXPECT_EQ(ZRV2_geometry::has_direction_or_curve_kind(k), k == 1 || (k >= 3 && k <= 6) || k == 16 || k == 17) << k;
    EXPECT_EQ(ZRV2_geometry::is_free_form_curve_kind(k), k == 4 || k == 5 || k == 16 || k == 17) << k;
  }
  // Freedoms of each kind code 0-22 as a whole and as a rigid body.
  const int freedoms[23] = {2, 2, 3, 5, 3, 3, 3, 4, 4, 3, 2, 1, 2, 0, 2, 3, 1, 1, 0, 0, 0, 4, 3};
  // The tables differ where a kind can change shape: circle kind 2 has 3 freedoms but 2 as a rigid
  // body, while circle kind 10 has 2 either way.
  const int rigid[23] = {2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 2, 1, 2, 0, 1, 2, 0, 0, 0, 0, 0, 2, 3};
  for (int k = 0; k < 23; ++k) {
    EXPECT_EQ(zrv2_geometry_freedom_count(k), freedoms[k]) << k;
    EXPECT_EQ(zrv2_rigid_freedom_count(k), rigid[k]) << k;
  }
  // Codes outside the table must give 0 and not index past it.
  EXPECT_EQ(zrv2_geometry_freedom_count(-1), 0);
  EXPECT_EQ(zrv2_rigid_freedom_count(99), 0);
}

// A pattern member pair is tested with the tolerances the caller gives, and circles must also keep
// their radius (within the linear resolution, whatever the tolerances).
TEST_F(RelationsTest, PatternMemberImageUsesTheGivenTolerances) {
  ZRV2_linear_pattern pattern(nullptr, V(1.0, 0.0), &state, ctx(), 1);
  // One step is 2 along x, so two steps take (0, 0) to (4, 0).
  pattern.set_pattern_value_data(2.0);
  struct Case {
    const char* what;
    std::unique_ptr<ZRV2_geometry> a, b;
    int n;
    double l;
    bool expected;
  };
  // The target (4, 0.01) is 0.01 off the image, between the tolerances 0.1 and 1e-6. Zero steps is
  // refused even for coinciding points, and a radius of 1.001 fails although 0.1 would have
  // allowed it.
  Case cases[] = {
      {"two steps on, within a coarse tolerance", point(0, 0), point(4.0, 0.01), 2, 0.1, true},
      {"two steps on, outside a fine tolerance", point(0, 0), point(4.0, 0.01), 2, 1e-6, false},
      {"no step", point(0, 0), point(0, 0), 0, 0.1, false},
      {"one step short", point(0, 0), point(2.0, 0.0), 2, 0.1, false},
      {"circles of one radius", circle(0, 0, 1), circle(4.0, 0.01, 1), 2, 0.1, true},
      {"circles of another radius", circle(0, 0, 1), circle(4.0, 0.01, 1.001), 2, 0.1, false},
      {"a point and a circle", point(0, 0), circle(4.0, 0, 1), 2, 0.1, false},
  };
  for (Case& c : cases)
    EXPECT_EQ(c.a->is_pattern_member_image(c.b.get(), &pattern, c.n, c.l, 1e-6), c.expected) << c.what;
}

}  // namespace
}  // namespace geometry_test
