#include "resolve/symmetric_configuration.h"

#include <gtest/gtest.h>

#include "config_fixture.h"
#include "geometry/curves/ellipse_signed_offset.h"

namespace config_test {
namespace {

class SymmetricConfigurationTest : public ConfigFixture {};

TEST_F(SymmetricConfigurationTest, EllipseSignedOffsetIsNegativeInside) {
  auto e = ellipse(1.0, 1.0, 1.0, 0.0, 4.0, 2.0);
  struct Case {
    V p;
    double offset;
  } cases[] = {
      {V(1.0, 1.0), -2.0},  // centre: nearest on the minor axis
      {V(8.0, 1.0), 3.0},   // beyond the major vertex
      {V(1.0, 5.0), 2.0},   // beyond the minor vertex
      {V(5.0, 1.0), 0.0},   // on the curve
      {V(1.0, -2.0), 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(zrv2_ellipse_signed_offset(c.p, e.get()), c.offset, 1e-9);
  // A point off the axes: the nearest point is a foot of the normal, so the offset is below the
  // distance to either vertex and the sign says outside.
  const double off = zrv2_ellipse_signed_offset(V(5.0, 4.0), e.get());
  EXPECT_GT(off, 0.0);
  EXPECT_LT(off, 3.0);
  // Turned ellipse: the same answers in its own frame.
  auto turned = ellipse(0.0, 0.0, 0.0, 1.0, 4.0, 2.0);
  EXPECT_NEAR(zrv2_ellipse_signed_offset(V(0.0, 7.0), turned.get()), 3.0, 1e-9);
  EXPECT_NEAR(zrv2_ellipse_signed_offset(V(1.0, 0.0), turned.get()), -1.0, 1e-9);
  auto c = circle(0.0, 0.0, 1.0);
  EXPECT_EQ(zrv2_ellipse_signed_offset(V(3.0, 0.0), c.get()), 0.0);
}

TEST_F(SymmetricConfigurationTest, PairsSameSideOfCircle) {
  auto c = circle(0.0, 0.0, 5.0);
  auto in1 = circle(1.0, 0.0, 1.0), in2 = circle(0.0, 2.0, 1.0);
  auto out1 = circle(8.0, 0.0, 1.0), out2 = circle(0.0, -9.0, 1.0);
  auto p = point(0.0, 0.0);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  // G0 and G1 on one side, G2 and K on one side.
  EXPECT_EQ(in1->pairs_same_side_of_curve(in2.get(), out1.get(), out2.get(), c.get()), 1);
  EXPECT_EQ(in1->pairs_same_side_of_curve(out1.get(), out1.get(), out2.get(), c.get()), 0);
  EXPECT_EQ(in1->pairs_same_side_of_curve(in2.get(), out1.get(), in2.get(), c.get()), 0);
  // A POINT as G0 or G2 answers at once; a LINE answers 0.
  EXPECT_EQ(p->pairs_same_side_of_curve(out1.get(), in1.get(), out2.get(), c.get()), 1);
  EXPECT_EQ(in1->pairs_same_side_of_curve(out1.get(), p.get(), in2.get(), c.get()), 1);
  EXPECT_EQ(l->pairs_same_side_of_curve(in1.get(), in2.get(), in2.get(), c.get()), 0);
  // Not a circle or ellipse as C.
  EXPECT_EQ(p->pairs_same_side_of_curve(in1.get(), in2.get(), in2.get(), l.get()), 0);
}

TEST_F(SymmetricConfigurationTest, PairsSameSideOfEllipse) {
  auto e = ellipse(0.0, 0.0, 1.0, 0.0, 4.0, 2.0);
  auto in1 = circle(1.0, 0.0, 0.2), in2 = circle(0.0, 1.0, 0.2);
  auto out1 = circle(6.0, 0.0, 0.2), out2 = circle(0.0, -5.0, 0.2);
  EXPECT_EQ(in1->pairs_same_side_of_curve(in2.get(), out1.get(), out2.get(), e.get()), 1);
  EXPECT_EQ(in1->pairs_same_side_of_curve(out2.get(), out1.get(), out2.get(), e.get()), 0);
}

TEST_F(SymmetricConfigurationTest, MirrorPairSideAgainstACircle) {
  auto c = circle(0.0, 5.0, 2.0);
  auto g0 = circle(-1.0, 5.0, 0.5), g1 = circle(1.0, 5.0, 0.5);
  auto g1_outside = circle(4.0, 5.0, 0.5);
  auto axis_below = line(0.0, 0.0, 1.0, 0.0);
  auto axis_through = line(0.0, 5.0, 1.0, 0.0);
  auto p = point(0.0, 0.0);
  EXPECT_EQ(g0->mirror_pair_side_ok(g1.get(), axis_below.get(), c.get()), 1);
  EXPECT_EQ(g0->mirror_pair_side_ok(g1_outside.get(), axis_below.get(), c.get()), 0);
  EXPECT_EQ(g0->mirror_pair_side_ok(g1.get(), axis_through.get(), c.get()), 0);  // on the line: not strict
  EXPECT_EQ(g0->mirror_pair_side_ok(g1_outside.get(), p.get(), c.get()), 0);
  EXPECT_EQ(p->mirror_pair_side_ok(g1_outside.get(), p.get(), c.get()), 1);    // a point skips the circle test
  EXPECT_EQ(axis_below->mirror_pair_side_ok(g1.get(), p.get(), c.get()), 0);   // G0 a LINE
  EXPECT_EQ(g0->mirror_pair_side_ok(g1.get(), p.get(), axis_below.get()), 0);  // C not a circle
}

TEST_F(SymmetricConfigurationTest, SymmetricPartnerSide) {
  auto p = point(0.0, 0.0);
  auto h = line(0.0, 0.0, 1.0, 0.0), h2 = line(0.0, 3.0, 1.0, 0.0), v = line(0.0, 0.0, 0.0, 1.0);
  auto c_up = circle(0.0, 2.0, 1.0), c_up2 = circle(5.0, 1.0, 0.5), c_down = circle(5.0, -1.0, 0.5);
  // G2 a POINT: a LINE parallel to G1 and perpendicular to G3 fails.
  EXPECT_EQ(h->symmetric_partner_side_ok(h2.get(), p.get(), v.get()), 0);
  EXPECT_EQ(h->symmetric_partner_side_ok(h2.get(), p.get(), h.get()), 1);
  EXPECT_EQ(c_up->symmetric_partner_side_ok(h2.get(), p.get(), v.get()), 1);
  // G2 a LINE: circles' centres on one side of it.
  EXPECT_EQ(c_up->symmetric_partner_side_ok(c_up2.get(), h.get(), v.get()), 1);
  EXPECT_EQ(c_up->symmetric_partner_side_ok(c_down.get(), h.get(), v.get()), 0);
  EXPECT_EQ(p->symmetric_partner_side_ok(c_down.get(), h.get(), v.get()), 1);
  // G2 a CIRCLE between two parallel lines, and outside them.
  auto mid = circle(0.0, 1.5, 0.5), above = circle(0.0, 9.0, 0.5);
  EXPECT_EQ(h->symmetric_partner_side_ok(h2.get(), mid.get(), v.get()), 1);
  EXPECT_EQ(h->symmetric_partner_side_ok(h2.get(), above.get(), v.get()), 0);
  // Crossing lines G0, G1: the circle's centre against the line through their crossing with G3's
  // direction.
  auto d1 = line(0.0, 0.0, 1.0, 1.0), d2 = line(0.0, 0.0, 1.0, -1.0);
  auto on_bisector = circle(4.0, 0.0, 0.5), near_d1 = circle(4.0, 3.5, 0.5);
  EXPECT_EQ(d1->symmetric_partner_side_ok(d2.get(), on_bisector.get(), v.get()), 0);  // both nearer than x = 0
  EXPECT_EQ(d1->symmetric_partner_side_ok(d2.get(), on_bisector.get(), h.get()), 1);  // on y = 0 itself
  EXPECT_EQ(d1->symmetric_partner_side_ok(d2.get(), near_d1.get(), h.get()), 1);      // far from d2
}

TEST_F(SymmetricConfigurationTest, CirclesNestedAtContact) {
  auto big = circle(0.0, 0.0, 5.0);
  auto inside = circle(1.0, 0.0, 1.0);
  auto outside = circle(9.0, 0.0, 1.0);
  EXPECT_EQ(big->circles_nested_at_contact(inside.get()), 1);
  EXPECT_EQ(big->circles_nested_at_contact(outside.get()), 0);
  EXPECT_EQ(big->circles_nested_at_contact(nullptr), 0);
}

TEST_F(SymmetricConfigurationTest, CircleLineSidesMirrored) {
  auto axis = line(0.0, 0.0, 0.0, 1.0);
  auto l = line(2.0, 0.0, 0.0, 1.0), l_m = line(-2.0, 0.0, 0.0, 1.0);
  auto l_m_reversed = line(-2.0, 0.0, 0.0, -1.0);
  auto c = circle(3.0, 1.0, 1.0);         // right of l
  auto c_m = circle(-3.0, 1.0, 1.0);      // left of l_m: the mirror image
  auto c_wrong = circle(-1.0, 1.0, 1.0);  // right of l_m
  auto p = point(0.0, 0.0);
  EXPECT_EQ(zrv2_symmetric_circle_line_sides(l.get(), l_m.get(), c.get(), c_m.get(), axis.get()), 1);
  EXPECT_EQ(zrv2_symmetric_circle_line_sides(l.get(), l_m_reversed.get(), c.get(), c_m.get(), axis.get()), 1);
  EXPECT_EQ(zrv2_symmetric_circle_line_sides(l.get(), l_m.get(), c.get(), c_wrong.get(), axis.get()), 0);
  EXPECT_EQ(zrv2_symmetric_circle_line_sides(l.get(), l_m_reversed.get(), c.get(), c_wrong.get(), axis.get()), 0);
  EXPECT_EQ(zrv2_symmetric_circle_line_sides(l.get(), l_m.get(), p.get(), c_wrong.get(), axis.get()), 1);
  EXPECT_EQ(zrv2_symmetric_circle_line_sides(l.get(), l_m.get(), l.get(), c_wrong.get(), axis.get()), 0);
}

}  // namespace
}  // namespace config_test
