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

}  // namespace
}  // namespace config_test
