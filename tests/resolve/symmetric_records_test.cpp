// Symmetric configuration tests over mirror pairs of records, with the y axis as the mirror axis.

#include <gtest/gtest.h>

#include "config_fixture.h"
#include "geometry/dimensions/dimension_data.h"
#include "resolve/resolve_record.h"
#include "resolve/symmetric_configuration.h"

namespace config_test {
namespace {

class SymmetricRecordsTest : public ConfigFixture {
 protected:
  static ZRV2_resolve_record rec(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data = nullptr) {
    return ZRV2_resolve_record(a, b, data);
  }
  std::unique_ptr<ZRV2_line> axis = line(0.0, 0.0, 0.0, 1.0);
};

TEST_F(SymmetricRecordsTest, MirroredAngleOrientation) {
  // Apex P with partners Q, Q2 and the mirror images P', Q', Q2'.
  auto p = point(2.0, 0.0), q = point(4.0, 1.0), q2 = point(3.0, 3.0);
  auto pm = point(-2.0, 0.0), qm = point(-4.0, 1.0), q2m = point(-3.0, 3.0);
  ZRV2_resolve_record r0 = rec(p.get(), q.get()), r1 = rec(pm.get(), qm.get());
  ZRV2_resolve_record r2 = rec(p.get(), q2.get()), r3 = rec(pm.get(), q2m.get());
  EXPECT_EQ(r0.mirrored_angle_orientation(r1, r2, r3, axis.get()), 1);
  // Q2' moved so that both angles turn the same way.
  auto q2_turned = point(-5.0, -1.0);
  ZRV2_resolve_record r3_turned = rec(pm.get(), q2_turned.get());
  EXPECT_EQ(r0.mirrored_angle_orientation(r1, r2, r3_turned, axis.get()), 0);
  // Q' below the apex while Q is above: the component along the axis is not kept.
  auto qm_low = point(-4.0, -1.0);
  ZRV2_resolve_record r1_low = rec(pm.get(), qm_low.get());
  auto q2m_low = point(-3.0, -3.0);
  ZRV2_resolve_record r3_low = rec(pm.get(), q2m_low.get());
  EXPECT_EQ(r0.mirrored_angle_orientation(r1_low, r2, r3_low, axis.get()), 0);
  // Both partner pairs coincide: nothing to compare.
  ZRV2_resolve_record r2_same = rec(p.get(), q.get()), r3_same = rec(pm.get(), qm.get());
  EXPECT_EQ(r0.mirrored_angle_orientation(r1, r2_same, r3_same, axis.get()), 0);
}

TEST_F(SymmetricRecordsTest, MirroredLineSidesAllowEitherLineSense) {
  auto c = circle(3.0, 1.0, 1.0), cm = circle(-3.0, 1.0, 1.0), c_wrong = circle(-1.0, 1.0, 1.0);
  auto l = line(2.0, 0.0, 0.0, 1.0), lm = line(-2.0, 0.0, 0.0, 1.0), lm_rev = line(-2.0, 5.0, 0.0, -1.0);
  ZRV2_resolve_record r = rec(c.get(), l.get());
  EXPECT_EQ(r.mirrored_line_sides(rec(cm.get(), lm.get()), axis.get()), 1);
  EXPECT_EQ(r.mirrored_line_sides(rec(cm.get(), lm_rev.get()), axis.get()), 1);
  EXPECT_EQ(r.mirrored_line_sides(rec(c_wrong.get(), lm.get()), axis.get()), 0);
  EXPECT_EQ(r.mirrored_line_sides(rec(c_wrong.get(), lm_rev.get()), axis.get()), 0);
  EXPECT_EQ(r.mirrored_line_sides(rec(cm.get(), lm.get()), nullptr), 0);
}

TEST_F(SymmetricRecordsTest, SameInsideRelationAndAxisOffsets) {
  auto big = circle(0.0, 0.0, 5.0), inner = circle(1.0, 0.0, 1.0);
  auto big2 = circle(0.0, 10.0, 5.0), outer = circle(20.0, 10.0, 1.0), inner2 = circle(0.0, 11.0, 1.0);
  ZRV2_resolve_record r = rec(big.get(), inner.get());
  EXPECT_EQ(r.same_inside_relation(rec(big2.get(), inner2.get())), 1);
  EXPECT_EQ(r.same_inside_relation(rec(big2.get(), outer.get())), 0);
  auto p = point(0.0, 0.0);
  EXPECT_EQ(rec(p.get(), inner.get()).same_inside_relation(rec(big2.get(), outer.get())), 1);  // not circles

  auto c = circle(3.0, 2.0, 1.0), cm = circle(-3.0, 2.0, 1.0);
  auto b = point(5.0, 0.0), bm = point(-5.0, 0.0), bm_high = point(-5.0, 4.0);
  ZRV2_resolve_record rc = rec(c.get(), b.get());
  EXPECT_EQ(rc.axis_offsets_agree(rec(cm.get(), bm.get()), axis.get()), 1);
  EXPECT_EQ(rc.axis_offsets_agree(rec(cm.get(), bm_high.get()), axis.get()), 0);
}

TEST_F(SymmetricRecordsTest, PointPairWithTangentDataSkipsTheAngleTest) {
  // Two POINT records with point-like B (key -64) in a configuration the angle test rejects.
  auto p = point(2.0, 0.0), q = point(4.0, 1.0), q2 = point(3.0, 3.0);
  auto pm = point(-2.0, 0.0), qm = point(-4.0, 1.0), q2_turned = point(-5.0, -1.0);
  ZRV2_resolve_record r0 = rec(p.get(), q.get()), r1 = rec(pm.get(), qm.get());
  ZRV2_resolve_record r2 = rec(p.get(), q2.get()), r3 = rec(pm.get(), q2_turned.get());
  ZRV2_dimension_data tangent(nullptr, nullptr, TANGENT, ctx(), p.get(), q.get());
  ZRV2_dimension_data distance(nullptr, nullptr, DISTANCE, ctx(), p.get(), q.get());
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1, r2, r3, axis.get(), 0, &tangent), 1);
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1, r2, r3, axis.get(), 0, &distance), 0);
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1, r2, r3, axis.get(), 0, nullptr), 0);
}

TEST_F(SymmetricRecordsTest, PairsOfCirclesOnLinesAndUnknownKeys) {
  // Two CIRCLE records with line B on both (key -27): the flag refuses, else both line sides.
  auto c = circle(3.0, 1.0, 1.0), cm = circle(-3.0, 1.0, 1.0);
  auto l = line(2.0, 0.0, 0.0, 1.0), lm = line(-2.0, 0.0, 0.0, 1.0);
  auto h = line(0.0, -1.0, 1.0, 0.0);
  ZRV2_resolve_record r0 = rec(c.get(), l.get()), r1 = rec(cm.get(), lm.get());
  ZRV2_resolve_record r2 = rec(c.get(), h.get()), r3 = rec(cm.get(), h.get());
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1, r2, r3, axis.get(), 0, nullptr), 1);
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1, r2, r3, axis.get(), 1, nullptr), 0);
  auto c_wrong = circle(-1.0, 1.0, 1.0);
  ZRV2_resolve_record r1_wrong = rec(c_wrong.get(), lm.get());
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1_wrong, r2, r3, axis.get(), 0, nullptr), 0);
  // A POINT with a LINE as moved geometries (key below 32 with different kinds): 0.
  auto p = point(1.0, 1.0), pm = point(-1.0, 1.0);
  ZRV2_resolve_record rp = rec(p.get(), l.get()), rpm = rec(pm.get(), lm.get());
  ZRV2_resolve_record rl = rec(l.get(), p.get()), rlm = rec(lm.get(), pm.get());
  EXPECT_EQ(rp.symmetric_pairs_consistent(rpm, rl, rlm, axis.get(), 0, nullptr), 0);
}

TEST_F(SymmetricRecordsTest, ThreeCirclePairsAreCheckedOneByOne) {
  auto c = circle(3.0, 1.0, 1.0), cm = circle(-3.0, 1.0, 1.0), c_wrong = circle(-1.0, 1.0, 1.0);
  auto l = line(2.0, 0.0, 0.0, 1.0), lm = line(-2.0, 0.0, 0.0, 1.0);
  ZRV2_resolve_record r = rec(c.get(), l.get()), rm = rec(cm.get(), lm.get()), rw = rec(c_wrong.get(), lm.get());
  EXPECT_EQ(r.symmetric_triple_consistent(rm, r, rm, r, rm, axis.get(), 0, 0, 0), 1);
  EXPECT_EQ(r.symmetric_triple_consistent(rm, r, rm, r, rw, axis.get(), 0, 0, 0), 0);
  EXPECT_EQ(r.symmetric_triple_consistent(rw, r, rm, r, rm, axis.get(), 0, 0, 0), 0);
}

// Lines P and P' (the moved geometries) with partners Q and Q2 mirrored about the y axis: a circle
// partner must keep its side of the line, and the partners must lie the mirrored way round the feet.
TEST_F(SymmetricRecordsTest, MirroredFootSidesOfLinePairs) {
  auto l = line(2.0, 0.0, 0.0, 1.0), lm = line(-2.0, 0.0, 0.0, 1.0);
  auto q = point(4.0, 1.0), qm = point(-4.0, 1.0), q2 = point(5.0, 3.0), q2m = point(-5.0, 3.0);
  auto c = circle(4.0, 1.0, 0.5), cm = circle(-4.0, 1.0, 0.5), cm_crossed = circle(-1.0, 1.0, 0.5);
  auto c2 = circle(5.0, 3.0, 0.5), c2m = circle(-5.0, 3.0, 0.5);
  auto q2m_turned = point(-5.0, -1.0);
  auto c2m_turned = circle(-5.0, -1.0, 0.5);
  struct Case {
    const char* what;
    ZRV2_geometry *b0, *b1, *b2, *b3;
    int expected;
  };
  const Case cases[] = {
      {"two points: nothing to compare", q.get(), qm.get(), q2.get(), q2m_turned.get(), 1},
      {"circle and point, mirrored", c.get(), cm.get(), q2.get(), q2m.get(), 1},
      {"circle and point, partner turned", c.get(), cm.get(), q2.get(), q2m_turned.get(), 0},
      {"circle across its line", c.get(), cm_crossed.get(), q2.get(), q2m.get(), 0},
      {"point and circle, mirrored", q.get(), qm.get(), c2.get(), c2m.get(), 1},
      {"point and circle, partner turned", q.get(), qm.get(), c2.get(), c2m_turned.get(), 0},
  };
  for (const Case& k : cases) {
    ZRV2_resolve_record r0 = rec(l.get(), k.b0), r1 = rec(lm.get(), k.b1);
    ZRV2_resolve_record r2 = rec(l.get(), k.b2), r3 = rec(lm.get(), k.b3);
    EXPECT_EQ(r0.mirrored_foot_sides(r1, r2, r3, axis.get()), k.expected) << k.what;
  }
  // Two LINE records with point-like partners (key -48 and its kin) reach the same test.
  ZRV2_resolve_record r0 = rec(l.get(), c.get()), r1 = rec(lm.get(), cm.get());
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1, rec(l.get(), q2.get()), rec(lm.get(), q2m.get()), axis.get(), 0, nullptr),
            1);
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1, rec(l.get(), q2.get()), rec(lm.get(), q2m_turned.get()), axis.get(), 0,
                                          nullptr),
            0);
}

// A point P with a circle partner and a line partner, mirrored about the y axis: the circle must keep
// its side of the line, P its side of the line and its place along the line from the circle, and
// where that place is undecided the order of the line's crossings with the circle must be mirrored.
TEST_F(SymmetricRecordsTest, MirroredLineCircleOrder) {
  auto c = circle(3.0, 0.0, 1.0), cm = circle(-3.0, 0.0, 1.0), cm_below = circle(-3.0, -4.0, 1.0);
  auto l = line(0.0, -2.0, 1.0, 0.0), lm = line(0.0, -2.0, 1.0, 0.0);  // a horizontal line is its own image
  auto p = point(1.0, 0.0), pm = point(-1.0, 0.0), pm_beyond = point(-5.0, 0.0), pm_below = point(-1.0, -3.0);
  // P straight above the centre: its place along the line is undecided; the crossings decide.
  auto p_over = point(3.0, 0.5), pm_over_out = point(-3.2, 0.5), pm_over_in = point(-2.8, 0.5);
  struct Case {
    const char* what;
    ZRV2_geometry *a0, *a1, *circle_m;
    int expected;
  };
  const Case cases[] = {
      {"mirrored", p.get(), pm.get(), cm.get(), 1},
      {"circle across the line", p.get(), pm.get(), cm_below.get(), 0},
      {"point across the line", p.get(), pm_below.get(), cm.get(), 0},
      {"point beyond the circle along the line", p.get(), pm_beyond.get(), cm.get(), 0},
      {"crossings in mirrored order", p_over.get(), pm_over_out.get(), cm.get(), 1},
      {"crossings in the same order", p_over.get(), pm_over_in.get(), cm.get(), 0},
  };
  for (const Case& k : cases) {
    ZRV2_resolve_record r0 = rec(k.a0, c.get()), r1 = rec(k.a1, k.circle_m);
    ZRV2_resolve_record r2 = rec(k.a0, l.get()), r3 = rec(k.a1, lm.get());
    EXPECT_EQ(r0.mirrored_line_circle_order(r1, r2, r3, axis.get()), k.expected) << k.what;
  }
  // Two POINT records, point-like then line-like partner (key -63): TANGENT data answers at once.
  ZRV2_dimension_data tangent(nullptr, nullptr, TANGENT, ctx(), p.get(), c.get());
  ZRV2_resolve_record r0 = rec(p.get(), c.get()), r1 = rec(pm_beyond.get(), cm.get());
  ZRV2_resolve_record r2 = rec(p.get(), l.get()), r3 = rec(pm_beyond.get(), lm.get());
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1, r2, r3, axis.get(), 0, nullptr), 0);
  EXPECT_EQ(r0.symmetric_pairs_consistent(r1, r2, r3, axis.get(), 0, &tangent), 1);
}

// A line with a partner on it: only a circle or ellipse partner, or a distance, has a side to keep.
TEST_F(SymmetricRecordsTest, ReversedLineSidesOnlyForCurvesOrDistances) {
  auto l = line(2.0, 0.0, 0.0, 1.0), lm = line(-2.0, 0.0, 0.0, 1.0);
  auto c = circle(4.0, 1.0, 0.5), cm = circle(-4.0, 1.0, 0.5), cm_crossed = circle(-1.0, 1.0, 0.5);
  auto q = point(4.0, 1.0), qm_crossed = point(-1.0, 1.0);
  ZRV2_dimension_data distance(nullptr, nullptr, DISTANCE, ctx(), l.get(), q.get());
  ZRV2_dimension_data parallel(nullptr, nullptr, PARALLEL, ctx(), l.get(), q.get());
  struct Case {
    ZRV2_geometry *b, *b_m;
    ZRV2_dimension_data* data;
    int expected;
  };
  const Case cases[] = {
      {c.get(), cm.get(), &parallel, 1},
      {c.get(), cm_crossed.get(), &parallel, 0},
      {q.get(), qm_crossed.get(), &parallel, 1},  // a point partner without a distance: nothing to keep
      {q.get(), qm_crossed.get(), &distance, 0},
  };
  for (const Case& k : cases) {
    ZRV2_resolve_record r = rec(l.get(), k.b, k.data), r_m = rec(lm.get(), k.b_m, k.data);
    EXPECT_EQ(r.reversed_line_sides(r_m, axis.get()), k.expected) << (k.b == q.get() ? "point" : "circle");
  }
}

// Contacts of points on circles (no help points: the nearest points), as the pattern rules compare
// them between a group and its image.
TEST_F(SymmetricRecordsTest, ContactSidesAndOrders) {
  auto o = circle(0.0, 0.0, 1.0), shifted = circle(5.0, 0.0, 1.0), upper = circle(0.0, 4.0, 1.0);
  auto east = point(2.0, 0.0), north = point(0.0, 2.0), west = point(-2.0, 0.0);
  auto east2 = point(7.0, 0.0), north2 = point(5.0, 2.0);
  // The centre on the same side of the chord between two contacts as in the copy; not in a mirror image.
  ZRV2_resolve_record r0 = rec(east.get(), o.get()), r1 = rec(north.get(), o.get());
  EXPECT_EQ(r0.chord_sides_agree(r1, rec(east2.get(), shifted.get()), rec(north2.get(), shifted.get())), 1);
  EXPECT_EQ(r0.chord_sides_agree(r1, rec(west.get(), o.get()), rec(north.get(), o.get())), 0);

  // Each A is outside its circle, or one is near the centre: the distance order must agree for all.
  auto near_centre = point(0.1, 0.0);
  EXPECT_EQ(r0.contact_distance_order_agrees(r1, rec(west.get(), o.get())), 1);
  EXPECT_EQ(r0.contact_distance_order_agrees(r1, rec(near_centre.get(), o.get())), 0);
  EXPECT_EQ(rec(east.get(), north.get()).contact_distance_order_agrees(r1, r1), 1);  // point B: nothing to order
  auto l = line(0.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(rec(east.get(), l.get()).contact_distance_order_agrees(r1, r1), 0);

  // The two contacts on one side of the line through the two circle centres.
  auto ne_of_upper = point(2.0, 5.0), nw_of_upper = point(-2.0, 5.0), ne = point(2.0, 1.0);
  ZRV2_resolve_record s0 = rec(ne.get(), o.get());
  EXPECT_EQ(s0.contacts_same_side_of_b_line(rec(ne_of_upper.get(), upper.get())), 1);
  EXPECT_EQ(s0.contacts_same_side_of_b_line(rec(nw_of_upper.get(), upper.get())), 0);
  EXPECT_EQ(rec(ne.get(), north.get()).contacts_same_side_of_b_line(rec(nw_of_upper.get(), upper.get())), 1);
  EXPECT_EQ(rec(ne.get(), l.get()).contacts_same_side_of_b_line(rec(nw_of_upper.get(), upper.get())), 0);
}

}  // namespace
}  // namespace config_test
