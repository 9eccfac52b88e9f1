// Contact configuration tests over constraint records: contacts are the points of A nearest B when
// the records carry no dimension data.

#include <gtest/gtest.h>

#include <cmath>

#include "config_fixture.h"
#include "resolve/contact_configuration.h"
#include "resolve/resolve_record.h"

namespace config_test {
namespace {

class ContactRecordsTest : public ConfigFixture {
 protected:
  static ZRV2_resolve_record rec(ZRV2_geometry* a, ZRV2_geometry* b) { return ZRV2_resolve_record(a, b, nullptr); }
};

TEST_F(ContactRecordsTest, ContactPointsWithoutHelpPointsAreTheNearestPoints) {
  auto c = circle(0.0, 0.0, 1.0);
  auto l = line(0.0, -3.0, 1.0, 0.0);
  ZRV2_resolve_record r = rec(c.get(), l.get());
  V on_a, on_b;
  zrv2_record_contact_on_a(r, on_a);
  zrv2_record_contact_on_b(r, on_b);
  EXPECT_NEAR(on_a.x, 0.0, 1e-12);
  EXPECT_NEAR(on_a.y, -1.0, 1e-12);
  EXPECT_NEAR(on_b.x, 0.0, 1e-12);
  EXPECT_NEAR(on_b.y, -3.0, 1e-12);
}

TEST_F(ContactRecordsTest, SharesContactDirectionWithinFortyFiveDegrees) {
  // Two concentric circles touching lines below them at (0, -1) and (0, -2); the third record's
  // contact is a point at angle theta from straight down.
  auto c0 = circle(0.0, 0.0, 1.0), c1 = circle(0.0, 0.0, 2.0);
  auto l0 = line(0.0, -1.0, 1.0, 0.0), l1 = line(0.0, -2.0, 1.0, 0.0);
  ZRV2_resolve_record r0 = rec(c0.get(), l0.get()), r1 = rec(c1.get(), l1.get());
  struct Case {
    double degrees;
    int answer;
  } cases[] = {{30.0, 1}, {44.0, 1}, {46.0, 0}, {90.0, 0}};
  for (const Case& k : cases) {
    const double a = k.degrees * 3.141592653589793 / 180.0;
    auto p = point(3.0 * std::sin(a), -3.0 * std::cos(a));
    ZRV2_resolve_record r2 = rec(p.get(), c0.get());
    EXPECT_EQ(r0.shares_contact_direction_45(r1, r2), k.answer) << k.degrees;
  }
}

TEST_F(ContactRecordsTest, ContactDirectionsAboutOneCentre) {
  auto c = circle(0.0, 0.0, 1.0);
  auto below = line(0.0, -1.0, 1.0, 0.0), above = line(0.0, 1.0, 1.0, 0.0), right = line(1.0, 0.0, 0.0, 1.0);
  ZRV2_resolve_record rb = rec(c.get(), below.get()), ra = rec(c.get(), above.get()), rr = rec(c.get(), right.get());
  EXPECT_EQ(rb.contacts_opposite_about_centre(ra), 1);
  EXPECT_EQ(rb.contacts_opposite_about_centre(rr), 0);
  EXPECT_EQ(rb.contacts_opposed(ra), 1);
  EXPECT_EQ(rb.contacts_opposed(rr), 0);  // 90 degrees: dot 0 is not below -ang
  EXPECT_EQ(rb.contact_directions_agree(rr), 1);
  EXPECT_EQ(rb.contact_directions_agree(ra), 0);
}

TEST_F(ContactRecordsTest, SidesOfTheLineOfCentres) {
  // Centres (0, 0) and (10, 0); contacts above or below the line of centres, or on it.
  auto c0 = circle(0.0, 0.0, 1.0), c1 = circle(10.0, 0.0, 1.0);
  auto top0 = line(0.0, 1.0, 1.0, 0.0), top1 = line(10.0, 1.0, 1.0, 0.0), bottom1 = line(10.0, -1.0, 1.0, 0.0);
  auto side0 = line(-1.0, 0.0, 0.0, 1.0);  // contact (-1, 0) on the line of centres
  ZRV2_resolve_record r_top0 = rec(c0.get(), top0.get()), r_top1 = rec(c1.get(), top1.get());
  ZRV2_resolve_record r_bottom1 = rec(c1.get(), bottom1.get()), r_side0 = rec(c0.get(), side0.get());
  EXPECT_EQ(r_top0.contacts_same_side_of_centres(r_top1), 1);
  EXPECT_EQ(r_top0.contacts_opposite_sides_of_centres(r_top1), 0);
  EXPECT_EQ(r_top0.contacts_same_side_strict(r_top1), 1);
  EXPECT_EQ(r_top0.contacts_same_side_of_centres(r_bottom1), 0);
  EXPECT_EQ(r_top0.contacts_opposite_sides_of_centres(r_bottom1), 1);
  // A contact on the line of centres: both side tests answer 0.
  EXPECT_EQ(r_side0.contacts_same_side_of_centres(r_top1), 0);
  EXPECT_EQ(r_side0.contacts_opposite_sides_of_centres(r_top1), 0);
  // Coincident centres answer 0.
  auto c0_again = circle(0.0, 0.0, 2.0);
  auto top_again = line(0.0, 2.0, 1.0, 0.0);
  ZRV2_resolve_record r_again = rec(c0_again.get(), top_again.get());
  EXPECT_EQ(r_top0.contacts_same_side_of_centres(r_again), 0);
}

TEST_F(ContactRecordsTest, ContactsNotSameSideOfALine) {
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto c_up = circle(0.0, 3.0, 1.0), c_up2 = circle(5.0, 4.0, 1.0), c_down = circle(0.0, -3.0, 1.0);
  auto p_up = point(0.0, 9.0), p_on = point(7.0, 0.0);
  ZRV2_resolve_record r_up = rec(c_up.get(), p_up.get());    // contact (0, 4)
  ZRV2_resolve_record r_up2 = rec(c_up2.get(), p_up.get());  // contact above the line
  ZRV2_resolve_record r_down = rec(c_down.get(), p_up.get());
  ZRV2_resolve_record r_on = rec(p_on.get(), c_up.get());  // a point's contact is itself, on L
  EXPECT_EQ(l->contacts_not_same_side(r_up, r_up2), 0);
  EXPECT_EQ(l->contacts_not_same_side(r_up, r_down), 1);
  EXPECT_EQ(l->contacts_not_same_side(r_up, r_on), 1);
}

TEST_F(ContactRecordsTest, ThreePairSpacingOfEqualCirclesOnCongruentTriangles) {
  // Six equal circles: pairs (0, 1), (2, 3), (4, 5) one unit apart; B points at the corners of two
  // congruent triangles of side s. Fits when s >= mean centre distance + mean radius difference.
  auto run = [&](double side) {
    auto b0 = point(0.0, 0.0), b2 = point(side, 0.0), b4 = point(side / 2.0, side * std::sqrt(3.0) / 2.0);
    auto b1 = point(0.0, 50.0), b3 = point(side, 50.0), b5 = point(side / 2.0, 50.0 + side * std::sqrt(3.0) / 2.0);
    auto c0 = circle(0.0, 10.0, 1.0), c1 = circle(1.0, 10.0, 1.0);
    auto c2 = circle(0.0, 20.0, 1.0), c3 = circle(1.0, 20.0, 1.0);
    auto c4 = circle(0.0, 30.0, 1.0), c5 = circle(1.0, 30.0, 1.0);
    ZRV2_resolve_record r0 = rec(c0.get(), b0.get()), r1 = rec(c1.get(), b1.get()), r2 = rec(c2.get(), b2.get());
    ZRV2_resolve_record r3 = rec(c3.get(), b3.get()), r4 = rec(c4.get(), b4.get()), r5 = rec(c5.get(), b5.get());
    return r0.three_pair_spacing_fits(r1, r2, r3, r4, r5);
  };
  EXPECT_EQ(run(3.0), 1);
  EXPECT_EQ(run(1.0), 1);         // exactly the mean centre distance
  EXPECT_EQ(run(1.0 - 1e-7), 1);  // within lin
  EXPECT_EQ(run(0.9), 0);
}

TEST_F(ContactRecordsTest, ContactPairsAgreeAndDisagreeByRadiusDirections) {
  auto c = circle(0.0, 0.0, 1.0), d = circle(10.0, 0.0, 1.0);
  auto up = point(0.0, 5.0), up_d = point(10.0, 5.0), down_d = point(10.0, -5.0);
  ZRV2_resolve_record r_c_up = rec(c.get(), up.get()), r_d_up = rec(d.get(), up_d.get());
  ZRV2_resolve_record r_d_down = rec(d.get(), down_d.get());
  EXPECT_EQ(r_c_up.contact_pairs_agree(r_d_up, r_c_up, r_d_up), 1);
  EXPECT_EQ(r_c_up.contact_pairs_agree(r_d_down, r_c_up, r_d_up), 0);
  EXPECT_EQ(r_c_up.contact_pairs_agree(r_d_up, r_c_up, r_d_down), 0);
  EXPECT_EQ(r_c_up.contact_pairs_disagree(r_d_down, r_c_up, r_d_down), 1);
  EXPECT_EQ(r_c_up.contact_pairs_disagree(r_d_up, r_c_up, r_d_down), 0);
  EXPECT_EQ(r_c_up.contact_pairs_disagree(r_d_down, r_c_up, r_d_up), 0);
}

TEST_F(ContactRecordsTest, CentresSameSideOfTheContactChord) {
  auto c0 = circle(0.0, 2.0, 1.0), c1 = circle(5.0, 2.0, 1.0), c_below = circle(5.0, -2.0, 1.0);
  auto l = line(-10.0, 0.0, 1.0, 0.0);
  ZRV2_resolve_record r0 = rec(c0.get(), l.get()), r1 = rec(c1.get(), l.get()), rb = rec(c_below.get(), l.get());
  EXPECT_EQ(r0.centres_same_side_of_contacts(r1), 1);
  EXPECT_EQ(r0.centres_same_side_of_contacts(rb), 0);
}

TEST_F(ContactRecordsTest, CircleContactSidesCode) {
  // Circles at (0, 0), (0, 5), (10, 5), (10, 0) with horizontal lines below or above them.
  auto c0 = circle(0.0, 0.0, 1.0), c1 = circle(0.0, 5.0, 1.0), c2 = circle(10.0, 5.0, 1.0);
  auto c3 = circle(10.0, 0.0, 1.0);
  auto low = line(-20.0, -1.0, 1.0, 0.0), high = line(-20.0, 7.0, 1.0, 0.0), mid = line(-20.0, 3.0, 1.0, 0.0);
  ZRV2_resolve_record r0 = rec(c0.get(), low.get()), r3 = rec(c3.get(), low.get());
  ZRV2_resolve_record r1_high = rec(c1.get(), high.get()), r2_high = rec(c2.get(), high.get());
  ZRV2_resolve_record r1_mid = rec(c1.get(), mid.get()), r2_mid = rec(c2.get(), mid.get());
  EXPECT_EQ(r0.circle_contact_sides(r1_high, r2_high, r3), 2);
  EXPECT_EQ(r0.circle_contact_sides(r1_mid, r2_high, r3), 0);
  EXPECT_EQ(r0.circle_contact_sides(r1_mid, r2_mid, r3), 1);
  // Perpendicular reference lines answer 0; no circle at either end answers 1.
  auto vertical = line(20.0, 0.0, 0.0, 1.0);
  ZRV2_resolve_record r1_vertical = rec(c1.get(), vertical.get());
  EXPECT_EQ(r0.circle_contact_sides(r1_vertical, r2_high, r3), 0);
  auto p0 = point(0.0, 0.0), p3 = point(10.0, 0.0);
  ZRV2_resolve_record rp0 = rec(p0.get(), low.get()), rp3 = rec(p3.get(), low.get());
  EXPECT_EQ(rp0.circle_contact_sides(r1_vertical, r2_high, rp3), 1);
}

TEST_F(ContactRecordsTest, ContactParityFollowsTheFifthRecordWhenThePairsDisagree) {
  // Circles q at (0, 0) and r at (10, 0). Pairs (R0, R1) and (R2, R3) compare contact directions on
  // the two circles; R4 compares its contact on q with its contact on r.
  auto q = circle(0.0, 0.0, 1.0), r = circle(10.0, 0.0, 1.0);
  auto up = point(0.0, 5.0), up_r = point(10.0, 5.0), down_r = point(10.0, -5.0);
  ZRV2_resolve_record q_up = rec(q.get(), up.get()), r_up = rec(r.get(), up_r.get());
  ZRV2_resolve_record r_down = rec(r.get(), down_r.get());
  ZRV2_resolve_record g_same = rec(q.get(), r.get());  // contacts (1, 0) and (9, 0): opposed directions
  // Both pairs agree: the answer is g.
  EXPECT_EQ(q_up.contact_parity_consistent(r_up, q_up, r_up, g_same), 0);
  // Neither pair agrees: 0.
  EXPECT_EQ(q_up.contact_parity_consistent(r_down, q_up, r_down, g_same), 0);
  // Exactly one agrees: 1 when g fails.
  EXPECT_EQ(q_up.contact_parity_consistent(r_up, q_up, r_down, g_same), 1);
}

}  // namespace
}  // namespace config_test
