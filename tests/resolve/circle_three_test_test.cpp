// The three-constraint circle test and its degeneracy predicates.

#include <gtest/gtest.h>

#include "resolve/circle_three_test.h"
#include "resolve/level_fixture.h"
#include "support/fake_ellipses.h"

namespace level_test {
namespace {

class CircleThreeTest : public LevelTest {
 protected:
  int blocked(ZRV2_g_node* c, ZRV2_d_node* d1, ZRV2_d_node* d2, ZRV2_d_node* d3) {
    return c->three_constraint_circle_blocked(link_at(d1, c), link_at(d2, c), link_at(d3, c));
  }
};

TEST_F(CircleThreeTest, AnEqualRadiusAmongTheThreeIsNeverBlocked) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const a = point(1.0, 0.0);
  ZRV2_g_node* const b = point(1.0, 0.0);
  a->location_class = b->location_class = 3;
  EXPECT_EQ(blocked(c, join(c, a, COINCIDENT), join(c, b, COINCIDENT), join(c, circle(5.0, 0.0, 1.0), EQUAL_RADIUS)),
            0);
}

TEST_F(CircleThreeTest, ThroughThreePointsTwoOfWhichCoincide) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const a = point(1.0, 0.0);
  ZRV2_g_node* const b = point(1.0, 0.0);
  ZRV2_g_node* const d = point(0.0, 1.0);
  a->location_class = b->location_class = 3;
  d->location_class = 4;
  EXPECT_NE(blocked(c, join(c, a, COINCIDENT), join(c, d, COINCIDENT), join(c, b, COINCIDENT)), 0);
}

TEST_F(CircleThreeTest, CentredOnAPointNeedsTwoCoincidencesForTheOthers) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_d_node* const centre = join(c, point(0.0, 0.0), CONCENTRIC);
  ASSERT_EQ(link_at(centre, c)->is_centre_link(c), 1);
  EXPECT_NE(blocked(c, centre, join(c, point(1.0, 0.0), COINCIDENT), join(c, point(0.0, 1.0), DISTANCE)), 0);
}

TEST_F(CircleThreeTest, TwoMidpointStarLinksAreBlocked) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  EXPECT_EQ(blocked(c, join(c, point(1.0, 0.0), MIDSTAR_END), join(c, point(0.0, 1.0), MIDSTAR_CEN),
                    join(c, point(2.0, 2.0), COINCIDENT)),
            1);
  EXPECT_EQ(blocked(c, join(c, point(1.0, 0.0), COINCIDENT), join(c, point(0.0, 1.0), MIDSTAR_CEN),
                    join(c, point(2.0, 2.0), MIDSTAR_CEN)),
            1);
}

// A circle with a curve among its three partners. With one partner that is not point-like and no link
// on its centre the circle is never blocked, even by a free curve; with two, a free curve (its value
// still open) blocks it.
TEST_F(CircleThreeTest, CurvePartnersBlockTheCircleWhileTheirValueIsOpen) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  struct Case {
    const char* what;
    bool line_partner;  // the second partner is a line (else a point)
    int expected;
  };
  const Case cases[] = {
      {"a free ellipse and two points", false, 0},
      {"a free ellipse, a line and a point", true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* const c = circle(0.0, 3.5, 1.5);
    ZRV2_g_node* const e = add(zrv_test::add_ellipse(app, 0.0, 0.0, 1.0, 0.0, 3.0, 2.0), kGKindEllipse);
    ZRV2_g_node* const second = k.line_partner ? fixed(line(0.0, 5.0, 1.0, 0.0)) : fixed(point(-1.0, 4.9));
    ZRV2_d_node* const d1 = join(c, e, TANGENT);
    ZRV2_d_node* const d2 = join(c, second, k.line_partner ? TANGENT : COINCIDENT);
    ZRV2_d_node* const d3 = join(c, fixed(point(1.5, 3.5)), COINCIDENT);
    EXPECT_EQ(blocked(c, d1, d2, d3), k.expected);
  }
  zrv_test::ellipse_minor_radii().clear();
}

// A midpoint-star spoke (MIDSTAR_CEN by default) from a circle to the star node, with the star's two
// ends and its centre.
class CentreSpoke : public ZRV2_d_node {
 public:
  CentreSpoke(ZRV2_g_node* own, ZRV2_g_node* star, ZRV2_node_list* list, ZRV2_g_node* first, ZRV2_g_node* second,
              int kind = MIDSTAR_CEN, ZRV2_g_node* centre = nullptr)
      : ZRV2_d_node(nullptr, own, star, list, kind, nullptr, 0), first_(first), second_(second), centre_(centre) {}
  ZRV2_g_node* get_star_first_end() override { return first_; }
  ZRV2_g_node* get_star_second_end() override { return second_; }
  ZRV2_g_node* get_star_third_end() override { return centre_; }
  int is_star_spoke() override { return 1; }

 private:
  ZRV2_g_node* first_;
  ZRV2_g_node* second_;
  ZRV2_g_node* centre_;
};

// A circle at one end of a midpoint star, held by two more contacts: only a coincidence with each of
// two points, or a coincidence with a point and a tangency to a line, get past the kinds; any other
// pair is blocked at once. The pairs that pass here are not blocked: the circle's code with the
// star's centre has an answer for them.
TEST_F(CircleThreeTest, CircleAtAMidpointStarsEndNeedsCoincidencesOrAPointAndATangency) {
  struct Case {
    const char* what;
    bool line_y;
    int kx;
    int ky;
    bool passes;
  };
  const Case cases[] = {
      {"through two points", false, COINCIDENT, COINCIDENT, true},
      {"through a point, touching a line", true, COINCIDENT, TANGENT, true},
      {"touching a point", false, TANGENT, COINCIDENT, false},
      {"through a point and on a line", true, COINCIDENT, COINCIDENT, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
    ZRV2_g_node* const m = point(3.0, 0.0);
    auto* const star = new CentreSpoke(c, point(9.0, 9.0), &dims, c, circle(6.0, 0.0, 1.0), MIDSTAR_END, m);
    ZRV2_d_node* const x = join(c, point(1.0, 0.0), k.kx);
    ZRV2_d_node* const y = join(c, k.line_y ? line(0.0, 1.0, 1.0, 0.0) : point(0.0, -1.0), k.ky);
    EXPECT_EQ(blocked(c, x, star, y), k.passes ? 0 : 1);
    if (k.passes) {
      // Past the kinds the circle's code with the star's centre decides: here it has an answer.
      int valid = 1;
      EXPECT_NE(c->solution_code_three_with_midstar_end(link_at(star, c), link_at(x, c), link_at(y, c), 0, &valid), -1);
    }
  }
}

// A circle centred at the midpoint of two ends and held to those very ends (through both points, or
// touching both lines) meets one condition twice by the mirror symmetry about the centre: blocked. So
// are two tangencies when a partner is no circle, and a point and a tangency whose point already lies
// on the tangent partner. Held to geometry elsewhere the pair is no degeneracy.
TEST_F(CircleThreeTest, CentreOfAMidpointStarHeldAtTheStarsOwnEndsIsDegenerate) {
  enum Ends { kPoints, kLines };
  enum Partner { kFirstEnd, kSecondEnd, kElsewhere, kLine, kCircle, kPointOnTheLine, kPointOffTheLine };
  struct Case {
    const char* what;
    Ends ends;
    int kx;
    Partner px;
    int ky;
    Partner py;
    int expected;
  };
  const Case cases[] = {
      {"through both end points", kPoints, COINCIDENT, kFirstEnd, COINCIDENT, kSecondEnd, 1},
      {"through both end points, the other way round", kPoints, COINCIDENT, kSecondEnd, COINCIDENT, kFirstEnd, 1},
      {"through one end point and a point elsewhere", kPoints, COINCIDENT, kFirstEnd, COINCIDENT, kElsewhere, 0},
      {"touching a line and a circle", kPoints, TANGENT, kLine, TANGENT, kCircle, 1},
      {"touching two circles", kPoints, TANGENT, kCircle, TANGENT, kCircle, 0},
      {"through a point on the line it touches", kPoints, COINCIDENT, kPointOnTheLine, TANGENT, kLine, 1},
      {"touching the line a point on it lies on", kPoints, TANGENT, kLine, COINCIDENT, kPointOnTheLine, 1},
      {"through a point off the line it touches", kPoints, COINCIDENT, kPointOffTheLine, TANGENT, kLine, 0},
      {"touching both end lines", kLines, TANGENT, kFirstEnd, TANGENT, kSecondEnd, 1},
      {"touching both end lines, the other way round", kLines, TANGENT, kSecondEnd, TANGENT, kFirstEnd, 1},
      {"touching one end line and a line elsewhere", kLines, TANGENT, kFirstEnd, TANGENT, kElsewhere, 0},
      {"on one end line, touching the other", kLines, COINCIDENT, kFirstEnd, TANGENT, kSecondEnd, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* const c = circle(0.0, 0.0, 2.0);
    ZRV2_g_node* const first = k.ends == kPoints ? point(-2.0, 0.0) : line(0.0, -2.0, 1.0, 0.0);
    ZRV2_g_node* const second = k.ends == kPoints ? point(2.0, 0.0) : line(0.0, 2.0, 1.0, 0.0);
    first->identity_class = 31;
    second->identity_class = 32;
    ZRV2_g_node* const rail = line(0.0, 2.0, 1.0, 0.0);
    rail->identity_class = 33;
    const auto partner = [&](Partner p) {
      ZRV2_g_node* g = nullptr;
      switch (p) {
        case kFirstEnd:
        case kSecondEnd:
          g = k.ends == kPoints ? point(p == kFirstEnd ? -2.0 : 2.0, 0.0) : line(0.0, p == kFirstEnd ? -2.0 : 2.0, 1, 0);
          g->identity_class = p == kFirstEnd ? 31 : 32;
          return g;
        case kElsewhere:
          g = k.ends == kPoints ? point(0.0, 2.0) : line(2.0, 0.0, 0.0, 1.0);
          g->identity_class = 34;
          return g;
        case kLine:
          return rail;
        case kCircle:
          return circle(0.0, 5.0, 3.0);
        case kPointOnTheLine:
        case kPointOffTheLine:
          g = point(0.0, 2.0);
          if (p == kPointOnTheLine) join(g, rail, COINCIDENT);
          return g;
      }
      return g;
    };
    ZRV2_d_node* const x = join(c, partner(k.px), k.kx);
    ZRV2_d_node* const y = join(c, partner(k.py), k.ky);
    auto* const star = new CentreSpoke(c, point(9.0, 9.0), &dims, first, second);
    ZRV2_h_node* const s = link_at(star, c);
    const int found = k.ends == kPoints ? zrv2_coincident_with_star_ends(s, link_at(x, c), link_at(y, c))
                                        : zrv2_tangent_to_star_end_lines(s, link_at(x, c), link_at(y, c));
    EXPECT_EQ(found, k.expected);
    if (k.expected == 1) {
      // The triple test with the star link in the middle blocks the circle on this finding.
      EXPECT_EQ(blocked(c, x, star, y), 1);
    }
  }
}

TEST_F(CircleThreeTest, CoincidentPairOnALineAcrossTheCentreLine) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const pa = point(1.0, 0.0);
  ZRV2_g_node* const pb = point(-1.0, 0.0);
  ZRV2_g_node* const carrier = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const pc = line(0.0, 0.0, 0.0, 1.0);
  join(pa, carrier, COINCIDENT);
  join(pb, carrier, COINCIDENT);
  carrier->direction_class = 6;
  carrier->identity_class = 21;
  pc->direction_class = -6;
  ZRV2_d_node* const a = join(c, pa, COINCIDENT);
  ZRV2_d_node* const b = join(c, pb, COINCIDENT);
  ZRV2_d_node* const on_c = join(c, pc, COINCIDENT);
  EXPECT_EQ(zrv2_coincident_pair_degenerate(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 1);
  // Not across: the centre partner is parallel to the carrier.
  pc->direction_class = 6;
  EXPECT_EQ(zrv2_coincident_pair_degenerate(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 0);
  // Only a COINCIDENT centre partner counts.
  ZRV2_d_node* const tangent = join(c, pc, TANGENT);
  EXPECT_EQ(zrv2_coincident_pair_degenerate(c, link_at(a, c), link_at(b, c), link_at(tangent, c)), 0);
}

TEST_F(CircleThreeTest, ContactAcrossOppositeLines) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const pa = point(1.0, 1.0);
  ZRV2_g_node* const pb = line(0.0, 1.0, 1.0, 0.0);
  ZRV2_g_node* const pc = line(1.0, 0.0, 0.0, 1.0);
  pb->direction_class = 2;
  pc->direction_class = -2;
  pb->identity_class = 11;
  pc->identity_class = 12;
  ZRV2_d_node* const a = join(c, pa, COINCIDENT);
  ZRV2_d_node* const b = join(c, pb, TANGENT);
  ZRV2_d_node* const on_c = join(c, pc, COINCIDENT);
  EXPECT_EQ(zrv2_contact_across_opposite_lines(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 0);
  join(pa, pb, COINCIDENT);
  join(pa, pc, COINCIDENT);
  EXPECT_EQ(zrv2_contact_across_opposite_lines(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 1);
}

TEST_F(CircleThreeTest, TangentPairThroughPointNeedsTwoTangents) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_d_node* const a = join(c, line(0.0, 1.0, 1.0, 0.0), TANGENT);
  ZRV2_d_node* const b = join(c, line(1.0, 0.0, 0.0, 1.0), COINCIDENT);
  ZRV2_d_node* const on_c = join(c, line(0.0, -1.0, 1.0, 0.0), COINCIDENT);
  EXPECT_EQ(zrv2_tangent_pair_through_point_degenerate(c, link_at(a, c), link_at(b, c), link_at(on_c, c)), 0);
}

}  // namespace
}  // namespace level_test
