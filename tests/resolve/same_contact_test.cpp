/*
 * Checks when a tangency stopped at the end of a bounded curve can supply help points, and when
 * two resolve records describe the same contact. The first half drives an arc with limits 0.5 and
 * 2.0 through hand-built bound statuses and reads the result back from the help points. The second
 * half compares records of circle and line pairs, where a far circle separates the distance query
 * from the tangent one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "config_fixture.h"
#include "foundation/newton/bound_status.h"
#include "geometry/dimensions/help_point.h"
#include "resolve/resolve_record.h"

namespace config_test {
namespace {

class SameContactTest : public ConfigFixture {};

TEST_F(SameContactTest, BoundedCurveKinds) {
  ArcCurve arc(&state, ctx(), 1.0);
  auto e = ellipse(0.0, 0.0, 1.0, 0.0, 2.0, 1.0);  // no end extensions
  auto c = circle(0.0, 0.0, 1.0);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(arc.is_bounded_curve(), 1);
  EXPECT_EQ(e->is_bounded_curve(), 0);
  EXPECT_EQ(c->is_bounded_curve(), 0);
  EXPECT_EQ(l->is_bounded_curve(), 0);
}

TEST_F(SameContactTest, TangencyStoppedAtABoundPutsTheHelpPointsThere) {
  ArcCurve arc(&state, ctx(), 2.0);
  auto p = point(5.0, 5.0);
  // Both help points are reused by every case, so each call has to overwrite what the previous one
  // left.
  auto on_arc = ZRV2_help_point::construct_on_geometry(&arc, 0, ctx());
  auto on_p = ZRV2_help_point::construct_on_geometry(p.get(), 0, ctx());
  ASSERT_NE(on_arc, nullptr);
  ASSERT_NE(on_p, nullptr);
  struct Case {
    int code;
    double t;  // code 7: the second output of the limits (lower); code 8: the first (upper)
  } cases[] = {{ZRV2_NR_LOWER_1, 0.5}, {ZRV2_NR_UPPER_1, 2.0}};
  for (const Case& k : cases) {
    ZRV2_bound_status status(nullptr, 1, &arc, nullptr);
    status.set_code(k.code);
    ASSERT_EQ(arc.tangent_help_points_at_bound(p.get(), &status, on_arc.get(), on_p.get()), 1);
    EXPECT_NEAR(on_arc->parameter(&state, 1), k.t, 1e-12);
    V at;
    on_p->position(at, &state, 1);
    // The point starts at (5, 5), yet its help point must land on the arc's end: for t = 0.5 and
    // radius 2 that is about (1.755, 0.959).
    EXPECT_NEAR(at.x, 2.0 * std::cos(k.t), 1e-12);
    EXPECT_NEAR(at.y, 2.0 * std::sin(k.t), 1e-12);
    // Asked from the other geometry, the roles are exchanged.
    on_arc->set_parameter(1.0);
    // The parameter 1.0 set just before equals neither limit, so the check below passes only if
    // this call wrote the bound itself.
    ASSERT_EQ(p->tangent_help_points_at_bound(&arc, &status, on_p.get(), on_arc.get()), 1);
    EXPECT_NEAR(on_arc->parameter(&state, 1), k.t, 1e-12);
  }
  // A curve without a bound code is refused here; the next status has a bound code but no curve.
  ZRV2_bound_status other_code(nullptr, 1, &arc, nullptr);
  other_code.set_code(ZRV2_NR_CONVERGED);
  EXPECT_EQ(arc.tangent_help_points_at_bound(p.get(), &other_code, on_arc.get(), on_p.get()), 0);
  ZRV2_bound_status no_curve(nullptr, 0, nullptr, nullptr);
  no_curve.set_code(ZRV2_NR_LOWER_1);
  EXPECT_EQ(arc.tangent_help_points_at_bound(p.get(), &no_curve, on_arc.get(), on_p.get()), 0);
  auto c = circle(0.0, 0.0, 1.0);
  EXPECT_EQ(c->tangent_help_points_at_bound(p.get(), &other_code, on_p.get(), on_p.get()), 0);
}

TEST_F(SameContactTest, DistanceContactsOfOneCircleAndLine) {
  // Both circles leave the same gap of 2 to the line, so only the contact's position, 10 further
  // along, tells them apart.
  auto c = circle(0.0, 3.0, 1.0), c_far = circle(10.0, 3.0, 1.0);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_resolve_record r1(c.get(), l.get(), nullptr), r2(c.get(), l.get(), nullptr);
  ZRV2_resolve_record r_far(c_far.get(), l.get(), nullptr);
  EXPECT_EQ(r1.distance_contacts_coincide(r2), 1);
  EXPECT_EQ(r1.distance_contacts_coincide(r_far), 0);
}

TEST_F(SameContactTest, TangentContactsOfCircleAndLine) {
  auto c = circle(0.0, 1.0, 1.0), c_far = circle(10.0, 1.0, 1.0);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_resolve_record r1(c.get(), l.get(), nullptr), r2(c.get(), l.get(), nullptr);
  ZRV2_resolve_record r_far(c_far.get(), l.get(), nullptr);
  EXPECT_EQ(r1.tangent_contacts_coincide(r2), 1);
  // A circle tangent to a line always meets the table's CIRCLE-LINE answer once the contacts differ.
  EXPECT_EQ(r1.tangent_contacts_coincide(r_far), 1);
  // The circle is still present as first geometry, but the missing second one makes even the query
  // on a answer 0.
  ZRV2_resolve_record bad(c.get(), nullptr, nullptr);
  EXPECT_EQ(r1.tangent_contacts_coincide(bad), 0);
  EXPECT_EQ(r1.tangent_contacts_coincide_on_a(bad), 0);
  EXPECT_EQ(r1.tangent_contacts_coincide_on_b(bad), 0);
}

}  // namespace
}  // namespace config_test
