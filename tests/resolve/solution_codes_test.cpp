// Solution codes of nodes governed by one to four links: routing by link class, the code-valid flag,
// star spoke pairs and sides.
#include <gtest/gtest.h>

#include <cstdint>

#include "code_node_fixture.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/end_link_walk.h"
#include "prune/pattern_model_fixture.h"
#include "resolve/circle_codes.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_code_links.h"
#include "resolve/solution_codes.h"
#include "sets/star_set_base.h"
#include "zrv/zrv_enums.h"

namespace codes_test {
namespace {

class SolutionCodeTest : public CodeNodeFixture {};

TEST_F(SolutionCodeTest, LinkSolutionClassByMeasuredKind) {
  ZRV2_g_node* a = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* b = line(0.0, 1.0, 1.0, 0.0);
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* p = point(0.0, 0.0);
  struct Case {
    ZRV2_g_node* from;
    ZRV2_g_node* to;
    int kind;
    int expected;
  } cases[] = {
      {a, b, DISTANCE, 0}, {p, c, TANGENT, 0},    {p, a, COINCIDENT, 0},    {a, b, PARALLEL, 1},
      {a, b, ANGLE, 1},    {c, p, CONCENTRIC, 4}, {c, c, EQUAL_RADIUS, 10},
  };
  for (const Case& k : cases) {
    ZRV2_d_node* d = kit(k.from, k.to, k.kind);
    EXPECT_EQ(zrv2_link_solution_class(d->first_link()), k.expected) << k.kind;
  }
  EXPECT_EQ(zrv2_link_solution_class(nullptr), 10);
}

TEST_F(SolutionCodeTest, OneLinkAngularLineAndStarSetAnswers) {
  ZRV2_g_node* a = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* b = line(0.0, 1.0, 1.0, 0.0);
  ZRV2_d_node* parallel = kit(a, b, PARALLEL);
  ZRV2_d_node* distance = kit(a, b, DISTANCE);
  int valid = 1;
  EXPECT_EQ(zrv2_solution_code_one_link(parallel->first_link(), 0, nullptr, &valid), 0);
  EXPECT_EQ(zrv2_solution_code_one_link(distance->first_link(), 0, nullptr, &valid), -1);
  EXPECT_EQ(valid, 1);
  // Inside a star set every kind outside the star kinds answers 0.
  // Outside state 2 a POINT member takes the point's three-link code: three distances to three
  // points, none of them an equal-distance pair, have no closed-form placement, so the point is left
  // to the numerical solve (-1) rather than taken as placed without a choice; a line member has none
  // (-1).
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_h_node* d1 = link_at(kit(p, point(1.0, 0.0), DISTANCE), p);
  ZRV2_h_node* d2 = link_at(kit(p, point(0.0, 1.0), DISTANCE), p);
  ZRV2_h_node* d3 = link_at(kit(p, point(1.0, 1.0), DISTANCE), p);
  EXPECT_EQ(zrv2_solution_code_three_for_set(1, d1, d2, d3, a, &valid), d1->three_link_solution_code(d2, d3, &valid));
  EXPECT_EQ(zrv2_solution_code_three_for_set(1, d1, d2, d3, a, &valid), -1);
  EXPECT_EQ(zrv2_solution_code_three_for_set(1, d1, d2, nullptr, a, &valid), -1);
  auto* star_set = new ZRV2_star_set_base();
  EXPECT_EQ(zrv2_solution_code_one_link(distance->first_link(), 0, star_set, &valid), 0);
  ZRV2_d_node* on_point = kit(point(1.0, 1.0), point(3.0, 3.0), DISTANCE);
  EXPECT_EQ(zrv2_solution_code_one_link(on_point->first_link(), 0, star_set, &valid), 0);
  star_set->erase();
  EXPECT_EQ(zrv2_solution_code_one_link(nullptr, 0, nullptr, &valid), -1);
}

TEST_F(SolutionCodeTest, TwoLinksRoutedByClassPair) {
  ZRV2_g_node* own = point(0.0, 0.0);
  ZRV2_g_node* axis = line(0.0, 0.0, 0.0, 1.0);
  ZRV2_g_node* e1 = point(-1.0, 0.0);
  ZRV2_g_node* e2 = point(1.0, 0.0);
  ZRV2_g_node* star = point(0.0, 5.0);
  const auto make_spoke = [&](int kind, int state) {
    FakeSpoke* s = spoke(own, star, kind);
    s->first = own;
    s->second = e2;
    s->third = axis;
    s->state = state;
    return s;
  };
  FakeSpoke* sym = make_spoke(SYMMETRY, 0);
  FakeSpoke* sym2 = make_spoke(SYMMETRY, 0);
  FakeSpoke* sym_state1 = make_spoke(SYMMETRY, 1);
  FakeSpoke* axis_sym = make_spoke(AXIS_SYMMETRY, 0);
  axis_sym->first = e1;
  ZRV2_d_node* angle = kit(own, axis, ANGLE);
  ZRV2_d_node* distance = kit(own, e1, DISTANCE);
  FakeSpoke* relative_end = make_spoke(EQUAL_RELATIVE_TRANSFORM_END, 0);
  FakeSpoke* axis_sym2 = make_spoke(AXIS_SYMMETRY, 0);
  axis_sym2->first = e1;
  // A circular pattern node centred by a CONCENTRIC and carried by its own spoke between two instances.
  ZRV2_g_node* pattern = circular_pattern(0.0, 0.0, 0.5);
  ZRV2_d_node* centred = kit(pattern, circle(0.0, 0.0, 1.0), CONCENTRIC);
  FakeSpoke* instances = spoke(pattern, star, PATTERN);
  instances->first = e1;
  instances->second = e2;
  ASSERT_EQ(zrv2_link_solution_class(link_at(instances, pattern)), 6);
  struct Case {
    ZRV2_d_node* d1;
    ZRV2_d_node* d2;
    int expected;
    ZRV2_g_node* at = nullptr;  // the node both links end at (null: own)
  } cases[] = {
      {sym, axis_sym, -1},                         // SYMMETRY with AXIS_SYMMETRY, both orders
      {axis_sym, sym, -1},    {sym, sym2, 0},      // two symmetries on a point, first star not in state 1 or 3
      {sym_state1, sym2, -1}, {angle, angle, -1},  // no ANGLE pair entry
      {axis_sym, axis_sym2, -1},                   // two axis symmetries
      // Pairs without a code of their own answer 0 in both orders.
      {distance, angle, 0},   {angle, distance, 0}, {angle, relative_end, 0}, {relative_end, angle, 0},
      {centred, instances, 0, pattern}, {instances, centred, 0, pattern},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* const at = c.at != nullptr ? c.at : own;
    int valid = 1;
    EXPECT_EQ(zrv2_solution_code_two_links(link_at(c.d1, at), link_at(c.d2, at), 0, nullptr, &valid), c.expected)
        << c.d1->kind << " " << c.d2->kind;
  }
  EXPECT_EQ(zrv2_solution_code_two_links(nullptr, link_at(sym, own), 0, nullptr, nullptr), -1);
}

TEST_F(SolutionCodeTest, EllipseLinkPairs) {
  ZRV2_g_node* own = point(0.0, 0.0);
  ZRV2_g_node* p = point(3.0, 0.0);
  ZRV2_g_node* l = line(0.0, 2.0, 1.0, 0.0);
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  ZRV2_d_node* distance = kit(own, p, DISTANCE);
  ZRV2_d_node* angle = kit(own, l, ANGLE);
  ZRV2_d_node* concentric = kit(own, c, CONCENTRIC);
  struct Case {
    ZRV2_d_node* d1;
    ZRV2_d_node* d2;
    int expected;
    int valid;
  } cases[] = {
      {distance, angle, 0, 1},      {angle, distance, 0, 1},
      {distance, concentric, 0, 1}, {concentric, distance, 0, 0},  // the flag is always cleared for this order
      {distance, distance, -1, 1},  {angle, concentric, 0, 1},
  };
  for (const Case& k : cases) {
    int valid = 1;
    EXPECT_EQ(zrv2_solution_code_ellipse_two_links(link_at(k.d1, own), link_at(k.d2, own), &valid), k.expected);
    EXPECT_EQ(valid, k.valid);
  }
}

TEST_F(SolutionCodeTest, EllipseThreeLinksNeedDistanceAngleAndConcentric) {
  ZRV2_g_node* own = point(0.0, 0.0);
  ZRV2_h_node* d = link_at(kit(own, point(3.0, 0.0), DISTANCE), own);
  ZRV2_h_node* a = link_at(kit(own, line(0.0, 2.0, 1.0, 0.0), ANGLE), own);
  ZRV2_h_node* c = link_at(kit(own, circle(0.0, 0.0, 1.0), CONCENTRIC), own);
  ZRV2_h_node* d2 = link_at(kit(own, point(0.0, 3.0), DISTANCE), own);
  int valid = 1;
  EXPECT_EQ(zrv2_solution_code_ellipse_three_links(own, d, a, c, &valid), 0);
  EXPECT_EQ(zrv2_solution_code_ellipse_three_links(own, c, d, a, &valid), 0);
  EXPECT_EQ(zrv2_solution_code_ellipse_three_links(own, a, c, d, &valid), 0);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(zrv2_solution_code_ellipse_three_links(own, d, d2, a, &valid), -1);
  EXPECT_EQ(zrv2_solution_code_ellipse_three_links(own, d, nullptr, a, &valid), -1);
}

TEST_F(SolutionCodeTest, PointWithFourSpokeLinks) {
  ZRV2_g_node* own = point(0.0, 0.0);
  ZRV2_g_node* star1 = point(0.0, 5.0);
  ZRV2_g_node* star2 = point(5.0, 0.0);
  struct Case {
    int h1, h2, h3, h4;
    int expected;
  } cases[] = {
      {1, 1, 2, 2, 17},
      {1, 2, 2, 2, 18},
      {1, 1, 1, 2, 33},
      {2, 1, 1, 2, 34},
  };
  for (const Case& c : cases) {
    FakeSpoke* s1 = spoke(own, star1, SYMMETRY);
    FakeSpoke* s2 = spoke(own, star2, SYMMETRY);
    FakeSpoke* s3 = spoke(own, star1, SYMMETRY);
    FakeSpoke* s4 = spoke(own, star2, SYMMETRY);
    set_half_space(s1, c.h1);
    set_half_space(s3, c.h2);
    set_half_space(s2, c.h3);
    set_half_space(s4, c.h4);
    // Links in the order s1, s2, s3, s4: the pairs are (s1, s3) and (s2, s4).
    EXPECT_EQ(
        zrv2_solution_code_point_four_links(link_at(s1, own), link_at(s2, own), link_at(s3, own), link_at(s4, own)),
        c.expected);
  }
  ZRV2_d_node* plain = kit(own, point(1.0, 1.0), DISTANCE);
  FakeSpoke* s = spoke(own, star1, SYMMETRY);
  EXPECT_EQ(zrv2_solution_code_point_four_links(link_at(plain, own), link_at(s, own), link_at(s, own), link_at(s, own)),
            0);
}

TEST_F(SolutionCodeTest, HalfSpaceRelationAndCoincidentSense) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = line(0.0, 1.0, 1.0, 0.0);
  ZRV2_d_node* d = kit(a, b, COINCIDENT);
  ZRV2_d_node* e = kit(a, b, COINCIDENT);
  set_half_space(d, ZRV_HALF_SPACE_LEFT);
  set_half_space(e, ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(zrv2_half_space_relation(d, e), 1);
  set_half_space(e, ZRV_HALF_SPACE_RIGHT);
  EXPECT_EQ(zrv2_half_space_relation(d, e), 2);

  ZRV2_resolve_record r1(nullptr, nullptr, nullptr), r2(nullptr, nullptr, nullptr);
  r1.help_point_flags = 77;
  r2.help_point_flags = 77;
  EXPECT_EQ(zrv2_take_coincident_sense(d, e, &r1, &r2), 0);  // no stored sense
  e->dimension_data()->set_flag(0x80000u);
  EXPECT_EQ(zrv2_take_coincident_sense(d, e, &r1, &r2), 1);
  EXPECT_EQ(r1.help_point_flags, 77u);
  EXPECT_EQ(r2.help_point_flags, static_cast<std::uint32_t>(zrv2_d_node_sense(e, 0)));
  ZRV2_d_node* distance = kit(a, b, DISTANCE);
  EXPECT_EQ(zrv2_take_coincident_sense(distance, e, &r1, &r2), 0);
}

TEST_F(SolutionCodeTest, StarSpokeSidesRecordEqualOrDifferentHalfSpaces) {
  ZRV2_g_node* star = point(0.0, 5.0);
  ZRV2_g_node* e1 = point(-1.0, 0.0);
  ZRV2_g_node* e2 = point(1.0, 0.0);
  FakeSpoke* s1 = spoke(e1, star, SYMMETRY);
  FakeSpoke* s2 = spoke(e2, star, SYMMETRY);
  for (FakeSpoke* s : {s1, s2}) {
    s->first = e1;
    s->second = e2;
  }
  set_half_space(s1, ZRV_HALF_SPACE_RIGHT);
  set_half_space(s2, ZRV_HALF_SPACE_RIGHT);
  zrv2_record_star_spoke_sides(star);
  EXPECT_EQ(s1->dimension_data()->alignment_attribute(2), ZRV_HALF_SPACE_LEFT);
  set_half_space(s2, ZRV_HALF_SPACE_RIGHT);
  zrv2_record_star_spoke_sides(star);
  EXPECT_EQ(s1->dimension_data()->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);
  zrv2_record_star_spoke_sides(nullptr);
}

// A circle whose centre is the centre of a midpoint star, and one more link: a contact with a point
// or a line off its centre leaves nothing to choose (0); two star links have no code (-1); a link on
// its centre goes with the star's axis to the midpoint-star code.
TEST_F(SolutionCodeTest, CircleAtAMidpointStarsCentreRoutesByItsOtherLink) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* star = point(0.0, 9.0);
  const auto centre_spoke = [&]() {
    FakeSpoke* s = spoke(c, star, MIDSTAR_CEN);
    s->first = point(-3.0, 1.0);
    s->second = point(3.0, 1.0);
    return s;
  };
  FakeSpoke* at_centre = centre_spoke();
  ZRV2_h_node* s = link_at(at_centre, c);
  int valid = 1;
  EXPECT_EQ(c->solution_code_circle_two_links(s, link_at(kit(c, point(1.0, 0.0), COINCIDENT), c), nullptr, &valid), 0);
  EXPECT_EQ(c->solution_code_circle_two_links(link_at(kit(c, line(0.0, 1.0, 1.0, 0.0), TANGENT), c), s, nullptr, &valid),
            0);
  EXPECT_EQ(c->solution_code_circle_two_links(s, link_at(centre_spoke(), c), nullptr, &valid), -1);
  ZRV2_h_node* on_centre = link_at(kit(c, point(-0.5, 2.0), CONCENTRIC), c);
  const int routed = c->solution_code_circle_two_links(s, on_centre, nullptr, &valid);
  EXPECT_EQ(routed, zrv2_solution_code_with_midstar_centre(s, on_centre, 0, &valid));
  EXPECT_NE(routed, 0);
}

// A circle at one end of a midpoint star, and one more link: a contact off its centre only records
// the circle's side against the star's centre (0); a link on its centre goes to the midpoint-star code.
TEST_F(SolutionCodeTest, CircleAtAMidpointStarsEndRoutesByItsOtherLink) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  FakeSpoke* at_end = spoke(c, point(0.0, 9.0), MIDSTAR_END);
  at_end->first = c;
  at_end->second = circle(6.0, 0.0, 1.0);
  at_end->third = point(3.0, 0.0);
  ZRV2_h_node* s = link_at(at_end, c);
  int valid = 1;
  EXPECT_EQ(c->solution_code_circle_two_links(s, link_at(kit(c, point(1.0, 0.0), COINCIDENT), c), nullptr, &valid), 0);
  EXPECT_EQ(c->solution_code_circle_two_links(link_at(kit(c, line(0.0, 1.0, 1.0, 0.0), TANGENT), c), s, nullptr, &valid),
            0);
  ZRV2_h_node* on_centre = link_at(kit(c, point(0.0, 0.0), CONCENTRIC), c);
  const int routed = c->solution_code_circle_two_links(s, on_centre, nullptr, &valid);
  EXPECT_EQ(routed, zrv2_solution_code_with_midstar_end(s, on_centre, 0, &valid));
  EXPECT_NE(routed, 0);
}

TEST_F(SolutionCodeTest, CircleWhoseThreeLinksAllFixItsCentre) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  ZRV2_h_node* l1 = link_at(kit(c, point(0.0, 0.0), CONCENTRIC), c);
  ZRV2_h_node* l2 = link_at(kit(c, point(0.0, 0.0), CONCENTRIC), c);
  ZRV2_h_node* l3 = link_at(kit(c, point(0.0, 0.0), CONCENTRIC), c);
  int valid = 1;
  EXPECT_EQ(c->solution_code_circle_three_links(l1, l2, l3, nullptr, 1, &valid), -1);
  EXPECT_EQ(c->solution_code_circle_three_links(l1, nullptr, l3, nullptr, 1, &valid), -1);
}

// The circle's three-link code is asked of the routine its partner classes and its centre link name,
// with the contact records in link order wherever the link that positions the centre stands. Every
// order of the same three links is a case: a centre link at a distance from Q with two contact
// points answers by the side of O - Q on which the earlier contact lies (1 or 2), so a centre offset
// read at the wrong place or contacts taken out of link order change the answer.
TEST_F(SolutionCodeTest, CircleThreeLinksRouteByTheCentreLinkAndKeepLinkOrder) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* p1 = point(1.0, 0.0);
  ZRV2_g_node* p2 = point(0.0, 1.0);
  ZRV2_g_node* centre = point(0.0, 0.0);  // the circle's centre point: its link positions the centre
  ZRV2_g_node* q = point(3.0, 1.0);
  ZRV2_h_node* at_p1 = link_at(kit(c, p1, COINCIDENT), c);
  ZRV2_h_node* at_p2 = link_at(kit(c, p2, COINCIDENT), c);
  ZRV2_h_node* at_q = link_at(kit(centre, q, DISTANCE), centre);
  // cross(O - Q, P1 - P2) = cross((-3, -1), (1, -1)) = 4 > 0: code 1 with P1 first, 2 with P2 first.
  struct Case {
    ZRV2_h_node* l1;
    ZRV2_h_node* l2;
    ZRV2_h_node* l3;
    int code;
  };
  const Case cases[] = {
      {at_q, at_p1, at_p2, 1}, {at_q, at_p2, at_p1, 2}, {at_p1, at_q, at_p2, 1},
      {at_p2, at_q, at_p1, 2}, {at_p1, at_p2, at_q, 1}, {at_p2, at_p1, at_q, 2},
  };
  for (const Case& k : cases) {
    int valid = 1;
    EXPECT_EQ(c->solution_code_circle_three_links(k.l1, k.l2, k.l3, nullptr, 1, &valid), k.code)
        << (k.l1 == at_q ? 1 : k.l2 == at_q ? 2 : 3);
  }
  // Two links that position the centre leave the two-link code of that pair, whatever the third.
  ZRV2_h_node* at_q2 = link_at(kit(centre, point(-2.0, 0.0), DISTANCE), centre);
  int valid = 1;
  for (ZRV2_h_node* third : {at_p1, at_p2}) {
    EXPECT_EQ(c->solution_code_circle_three_links(at_q, at_q2, third, nullptr, 1, &valid),
              zrv2_solution_code_two_links(at_q, at_q2, 0, nullptr, &valid));
    EXPECT_EQ(c->solution_code_circle_three_links(at_q, third, at_q2, nullptr, 1, &valid),
              zrv2_solution_code_two_links(at_q, at_q2, 0, nullptr, &valid));
    EXPECT_EQ(c->solution_code_circle_three_links(third, at_q, at_q2, nullptr, 1, &valid),
              zrv2_solution_code_two_links(at_q, at_q2, 0, nullptr, &valid));
  }
  // No centre link: two points and a tangent line go to the two-points-and-line routine with the
  // points in link order and the line last, wherever the line's link stands; three lines answer 0.
  ZRV2_g_node* bottom = line(0.0, -1.0, 1.0, 0.0);
  ZRV2_h_node* at_line = link_at(kit(c, bottom, TANGENT), c);
  auto record = [&](ZRV2_h_node* link, ZRV2_g_node* partner) {
    ZRV2_d_node* const d = zrv2_link_constraint(link);
    ZRV2_resolve_record r(c->geometry_object(), partner->geometry_object(), d->dimension_data(),
                          zrv2_link_a_first(link), 0.0, nullptr);
    r.help_point_flags = static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2));
    return r;
  };
  ZRV2_resolve_record r1 = record(at_p1, p1), r2 = record(at_p2, p2), rl = record(at_line, bottom);
  const int p1_first = zrv2_circle_code_two_points_line(&r1, &r2, &rl, 0);
  ASSERT_GT(p1_first, 0);
  ASSERT_NE(zrv2_circle_code_two_points_line(&r2, &r1, &rl, 0), p1_first);  // the point order shows
  const Case lines[] = {
      {at_p1, at_p2, at_line, p1_first}, {at_p1, at_line, at_p2, p1_first}, {at_line, at_p1, at_p2, p1_first},
  };
  for (const Case& k : lines) EXPECT_EQ(c->solution_code_circle_three_links(k.l1, k.l2, k.l3, nullptr, 1, &valid), k.code);
  ZRV2_h_node* at_side = link_at(kit(c, line(1.0, 0.0, 0.0, 1.0), TANGENT), c);
  ZRV2_h_node* at_top = link_at(kit(c, line(0.0, 1.0, 1.0, 0.0), TANGENT), c);
  EXPECT_EQ(c->solution_code_circle_three_links(at_line, at_side, at_top, nullptr, 1, &valid), 0);
}

TEST_F(SolutionCodeTest, SetEntriesAnswerOnlyInTheirStates) {
  ZRV2_g_node* a = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* b = line(0.0, 1.0, 1.0, 0.0);
  ZRV2_h_node* parallel = link_at(kit(a, b, PARALLEL), a);
  ZRV2_h_node* equal = link_at(kit(a, b, EQUAL_RADIUS), a);
  int valid = 1;
  EXPECT_EQ(zrv2_solution_code_one_for_set(1, parallel, 0, &valid), 0);
  EXPECT_EQ(zrv2_solution_code_one_for_set(3, parallel, 0, &valid), -1);
  // State 2 without translation: an EQUAL_RADIUS link leaves the one-link code of the other.
  EXPECT_EQ(zrv2_solution_code_two_for_set(2, equal, parallel, 0, a, &valid), 0);
  EXPECT_EQ(zrv2_solution_code_two_for_set(0, equal, parallel, 0, a, &valid), -1);
  EXPECT_EQ(zrv2_solution_code_three_for_set(1, parallel, parallel, parallel, a, &valid), -1);
  // Outside state 2 a POINT member takes the point's three-link code: three distances to three
  // points, none of them an equal-distance pair, have no closed-form placement, so the point is left
  // to the numerical solve (-1) rather than taken as placed without a choice; a line member has none
  // (-1).
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_h_node* d1 = link_at(kit(p, point(1.0, 0.0), DISTANCE), p);
  ZRV2_h_node* d2 = link_at(kit(p, point(0.0, 1.0), DISTANCE), p);
  ZRV2_h_node* d3 = link_at(kit(p, point(1.0, 1.0), DISTANCE), p);
  EXPECT_EQ(zrv2_solution_code_three_for_set(1, d1, d2, d3, a, &valid), d1->three_link_solution_code(d2, d3, &valid));
  EXPECT_EQ(zrv2_solution_code_three_for_set(1, d1, d2, d3, a, &valid), -1);
  EXPECT_EQ(zrv2_solution_code_three_for_set(1, d1, d2, nullptr, a, &valid), -1);
  auto* star_set = new ZRV2_star_set_base();
  EXPECT_EQ(zrv2_star_set_solution_code_two(star_set, a, equal, parallel, 1, &valid), 0);
  star_set->erase();
}


// A circular pattern about a free centre, built through the interface: the pattern node is tied to its
// centre by the CONCENTRIC that the evaluation adds and carries the spoke of its two instances. That pair
// has no code of its own and answers 0 in either order; the spoke with itself goes to the pair of
// pattern-node spokes, which has none for instances that are points.
class PatternNodeCodeTest : public zrv_test::PatternModelTest {};

TEST_F(PatternNodeCodeTest, CentredCircularPatternNodeAnswersZeroForItsConcentricAndSpoke) {
  const Node centre = point(0.3, -0.2);
  ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, centre.node);
  ASSERT_NE(pattern, nullptr);
  instance(point(2, 0), point(0, 2), pattern, 1);
  prepare();
  ZRV2_h_node* concentric = nullptr;
  ZRV2_h_node* spoke = nullptr;
  zrv2_walk::for_active_links(pattern->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == CONCENTRIC) concentric = link;
    if (d != nullptr && d->kind == PATTERN) spoke = link;
  });
  ASSERT_NE(concentric, nullptr);
  ASSERT_NE(spoke, nullptr);
  ASSERT_EQ(zrv2_link_solution_class(concentric), kClassConcentric);
  ASSERT_EQ(zrv2_link_solution_class(spoke), kClassPatternNode);
  for (const bool valid_set : {true, false}) {
    int valid = 1;
    int* const flag = valid_set ? &valid : nullptr;
    EXPECT_EQ(zrv2_solution_code_two_links(concentric, spoke, 0, nullptr, flag), 0);
    EXPECT_EQ(zrv2_solution_code_two_links(spoke, concentric, 0, nullptr, flag), 0);
    EXPECT_EQ(valid, 1) << "the pair leaves the code-valid flag alone";
  }
  EXPECT_EQ(zrv2_solution_code_two_links(spoke, spoke, 0, nullptr, nullptr), -1);
}

}  // namespace
}  // namespace codes_test
