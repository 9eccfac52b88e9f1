// Placement of one geometry from one or two constraints to fixed geometry, checked by position.

#include "sets/closed_form_placement.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/curves/ellipse.h"
#include "geometry/objects/copy_geometry.h"
#include "interface/solve_state.h"
#include "interface/tolerances.h"
#include "resolve/compute_fixture.h"
#include "resolve/star_fixture.h"

namespace {

constexpr double kTol = 1e-9;

class ClosedFormPlacementTest : public compute_test::ComputeFixture {
 protected:
  // A valued constraint from `moved` to `far`; answers the end link at `moved`.
  ZRV2_h_node* valued(ZRV2_g_node* moved, ZRV2_g_node* far, int kind, double value) {
    auto* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, value), moved, far, &dims, kind, nullptr, 0);
    d->equation_count_ = 1;
    return d->first_link();
  }
  // Where `g`'s reference point lands under `t`, without moving `g`.
  static ZRV2_vector_2d moved_position(ZRV2_g_node* g, const ZRV2_transform_2d& t) {
    ZRV2_copy_geometry copy(*g->geometry_object());
    copy.apply_transform(t, 0);
    ZRV2_vector_2d p;
    copy.reference_point(p, 1);
    return p;
  }
};

TEST_F(ClosedFormPlacementTest, PointByOneDistanceMovesAlongTheJoiningLine) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(10, 0);
  ZRV2_h_node* l = valued(p, q, DISTANCE, 4.0);
  ASSERT_NE(l, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_resolve_by_one_link(l, 0, 0, 0, t, nullptr), 2);
  const ZRV2_vector_2d m = moved_position(p, t);
  EXPECT_NEAR(m.x, 6.0, kTol);
  EXPECT_NEAR(m.y, 0.0, kTol);
}

}  // namespace

namespace {

TEST_F(ClosedFormPlacementTest, PointByTwoDistancesLandsOnACircleIntersection) {
  ZRV2_g_node* p = point(1, 1);
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(8, 0);
  ZRV2_h_node* l1 = valued(p, a, DISTANCE, 5.0);
  ZRV2_h_node* l2 = valued(p, b, DISTANCE, 5.0);
  for (int solution : {0, 1, 2}) {
    ZRV2_transform_2d t;
    ASSERT_GT(zrv2_resolve_by_two_links(l1, l2, solution, 0, 0, t, nullptr), 0) << solution;
    const ZRV2_vector_2d m = moved_position(p, t);
    EXPECT_NEAR(std::hypot(m.x, m.y), 5.0, 1e-7) << solution;
    EXPECT_NEAR(std::hypot(m.x - 8.0, m.y), 5.0, 1e-7) << solution;
    EXPECT_NEAR(m.x, 4.0, 1e-7) << solution;
    EXPECT_NEAR(std::fabs(m.y), 3.0, 1e-7) << solution;
  }
}

TEST_F(ClosedFormPlacementTest, PointByTooShortDistancesIsNotPlaced) {
  ZRV2_g_node* p = point(1, 1);
  ZRV2_h_node* l1 = valued(p, point(0, 0), DISTANCE, 1.0);
  ZRV2_h_node* l2 = valued(p, point(8, 0), DISTANCE, 1.0);
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_resolve_by_two_links(l1, l2, 0, 0, 0, t, nullptr), 0);
}

TEST_F(ClosedFormPlacementTest, PointByDistanceToALineKeepsItsSide) {
  ZRV2_g_node* p = point(3, 7);
  ZRV2_g_node* x = line(0, 0, 1, 0);
  ZRV2_h_node* l = valued(p, x, DISTANCE, 2.0);
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_resolve_by_one_link(l, 0, 0, 0, t, nullptr), 2);
  const ZRV2_vector_2d m = moved_position(p, t);
  EXPECT_NEAR(std::fabs(m.y), 2.0, kTol);
}

TEST_F(ClosedFormPlacementTest, LineByAngleTurnsToTheAngle) {
  ZRV2_g_node* l = line(2, 2, 1, 0);
  ZRV2_g_node* x = line(0, 0, 1, 0);
  ZRV2_h_node* link = valued(l, x, ANGLE, M_PI / 3);
  ZRV2_transform_2d t;
  ASSERT_GT(zrv2_resolve_by_one_link(link, 0, 0, 0, t, nullptr), 0);
  ZRV2_copy_geometry copy(*l->geometry_object());
  copy.apply_transform(t, 0);
  ZRV2_vector_2d d;
  copy.reference_direction(d, 1);
  EXPECT_NEAR(std::fabs(d.x * 0.0 + d.y * 1.0), std::sin(M_PI / 3), 1e-9);
  EXPECT_NEAR(std::fabs(d.x), 0.5, 1e-9);
}

TEST_F(ClosedFormPlacementTest, LineByAngleAndDistanceIsPlacedInEitherOrder) {
  ZRV2_g_node* x = line(0, 0, 1, 0);
  ZRV2_g_node* p = point(0, 0);
  for (int angle_first : {0, 1}) {
    ZRV2_g_node* l = line(5, 5, 1, 1);
    ZRV2_h_node* angle = valued(l, x, ANGLE, 0.0);
    ZRV2_h_node* distance = valued(l, p, DISTANCE, 3.0);
    ZRV2_transform_2d t;
    const int result = angle_first != 0 ? zrv2_resolve_by_two_links(angle, distance, 0, 0, 0, t, nullptr)
                                        : zrv2_resolve_by_two_links(distance, angle, 0, 0, 0, t, nullptr);
    ASSERT_GT(result, 0) << angle_first;
    ZRV2_copy_geometry copy(*l->geometry_object());
    copy.apply_transform(t, 0);
    ZRV2_vector_2d d;
    ZRV2_vector_2d q;
    copy.reference_direction(d, 1);
    copy.reference_point(q, 1);
    EXPECT_NEAR(std::fabs(d.y), 0.0, 1e-9) << angle_first;  // parallel to x
    EXPECT_NEAR(std::fabs(q.y), 3.0, 1e-9) << angle_first;  // 3 from the origin
  }
}

TEST_F(ClosedFormPlacementTest, MissingOrUnsupportedLinksAreNotPlaced) {
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_resolve_by_one_link(nullptr, 0, 0, 0, t, nullptr), 0);
  EXPECT_EQ(zrv2_resolve_by_two_links(nullptr, nullptr, 0, 0, 0, t, nullptr), 0);
  EXPECT_EQ(zrv2_resolve_ellipse_by_two_links(nullptr, nullptr, nullptr, 0, t), 0);
  EXPECT_EQ(zrv2_resolve_free_circle_by_two_links(nullptr, nullptr, nullptr, 0, 0, t, nullptr), 0);
  EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
}

TEST_F(ClosedFormPlacementTest, MirrorAndPatternClasses) {
  for (int c = 0; c <= 10; ++c) EXPECT_EQ(zrv2_is_mirror_or_pattern_class(c), c == 2 || c == 5 || c == 6 ? 1 : 0) << c;
}

}  // namespace

namespace {

double radius_after(ZRV2_g_node* g, const ZRV2_transform_2d& t) {
  ZRV2_copy_geometry copy(*g->geometry_object());
  copy.apply_transform(t, 0);
  return copy.circle_radius(1);
}

TEST_F(ClosedFormPlacementTest, FreeCircleTangentToTwoParallelLinesTakesTheirHalfGap) {
  ZRV2_g_node* c = circle(3, 5, 1);
  ZRV2_h_node* l1 = valued(c, line(0, 0, 1, 0), DISTANCE, 0.0);
  ZRV2_h_node* l2 = valued(c, line(0, 4, 1, 0), DISTANCE, 0.0);
  // Tangent with each line on the circle's rim (implicit alignment code 1).
  static_cast<ZRV2_d_node*>(l1->node())->alignment = 1;
  static_cast<ZRV2_d_node*>(l2->node())->alignment = 1;
  ASSERT_EQ(l1->acts_on_circle_centre(), 0);
  ZRV2_transform_2d t;
  ASSERT_GT(zrv2_resolve_free_circle_by_two_links(c, l1, l2, 1, 0, t, nullptr), 0);
  const ZRV2_vector_2d m = moved_position(c, t);
  EXPECT_NEAR(m.y, 2.0, 1e-9);
  EXPECT_NEAR(radius_after(c, t), 2.0, 1e-9);
}

TEST_F(ClosedFormPlacementTest, FreeCircleWithItsCentreHeldTakesTheRadiusFromTheOtherLink) {
  ZRV2_g_node* c = circle(1, 1, 1);
  ZRV2_g_node* centre = point(2, 3);
  auto* coincident = new ZRV2_d_node(nullptr, c, centre, &dims, CONCENTRIC, nullptr, 0);
  coincident->equation_count_ = 2;
  ZRV2_h_node* tangent = valued(c, line(0, 0, 1, 0), DISTANCE, 0.0);
  ZRV2_h_node* held = coincident->first_link();
  // Tangent with the line on the circle's rim (implicit alignment code 1).
  static_cast<ZRV2_d_node*>(tangent->node())->alignment = 1;
  ASSERT_NE(held->acts_on_circle_centre(), 0);
  ASSERT_EQ(tangent->acts_on_circle_centre(), 0);
  ZRV2_transform_2d t;
  const int result = zrv2_resolve_free_circle_by_two_links(c, held, tangent, 1, 0, t, nullptr);
  ASSERT_GT(result, 0);
  const ZRV2_vector_2d m = moved_position(c, t);
  EXPECT_NEAR(m.x, 2.0, 1e-9);
  EXPECT_NEAR(m.y, 3.0, 1e-9);
  EXPECT_NEAR(radius_after(c, t), 3.0, 1e-9);
}

}  // namespace

namespace {

TEST_F(ClosedFormPlacementTest, EqualRadiusLinkSizesTheCircleAndTheOtherLinkPlacesIt) {
  for (int equal_first : {1, 0}) {
    ZRV2_g_node* c = circle(0, 0, 1);
    ZRV2_g_node* big = circle(20, 20, 4);
    auto* equal = new ZRV2_d_node(nullptr, c, big, &dims, EQUAL_RADIUS, nullptr, 0);
    equal->equation_count_ = 1;
    ZRV2_h_node* distance = valued(c, point(10, 0), DISTANCE, 2.0);
    ZRV2_transform_2d t;
    const int result = equal_first != 0 ? zrv2_resolve_links_2(2, equal->first_link(), distance, 1, 0, 0, c, t)
                                        : zrv2_resolve_links_2(2, distance, equal->first_link(), 1, 0, 0, c, t);
    ASSERT_GT(result, 0) << equal_first;
    const ZRV2_vector_2d m = moved_position(c, t);
    EXPECT_NEAR(m.x, 8.0, 1e-9) << equal_first;
    EXPECT_NEAR(m.y, 0.0, 1e-9) << equal_first;
    EXPECT_NEAR(radius_after(c, t), 4.0, 1e-9) << equal_first;
  }
}

TEST_F(ClosedFormPlacementTest, AdaptersRefuseOtherClasses) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_h_node* l = valued(p, point(10, 0), DISTANCE, 4.0);
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_resolve_links_1(0, l, 0, 0, 0, t), 0);
  EXPECT_EQ(zrv2_resolve_links_1(3, l, 0, 0, 0, t), 0);
  EXPECT_EQ(zrv2_resolve_links_2(3, l, l, 0, 0, 0, nullptr, t), 0);
  EXPECT_EQ(zrv2_resolve_links_3(1, nullptr, nullptr, nullptr, 0, 0, nullptr, t), 0);
  EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
  EXPECT_EQ(zrv2_resolve_links_1(1, l, 0, 0, 0, t), 2);
  EXPECT_NEAR(moved_position(p, t).x, 6.0, 1e-9);
}

}  // namespace

namespace {

TEST_F(ClosedFormPlacementTest, SymmetrySpokePlacesThePointAsTheMirrorImageOfItsPartner) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(3, 2);
  ZRV2_g_node* axis = line(1, 0, 0, 1);  // x = 1
  auto* spoke = new star_test::SpokeNode(p, q, &dims, SYMMETRY, axis, nullptr);
  ASSERT_EQ(spoke->first_link()->star_partner(), q);
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_resolve_by_one_link(spoke->first_link(), 0, 0, 0, t, nullptr), 2);
  const ZRV2_vector_2d m = moved_position(p, t);
  EXPECT_NEAR(m.x, -1.0, 1e-9);
  EXPECT_NEAR(m.y, 2.0, 1e-9);
}

}  // namespace

namespace {

TEST_F(ClosedFormPlacementTest, ModeWordsCarryTheHalfSpaceCodesOfALineByDistanceAndAngle) {
  ZRV2_g_node* l = line(2, 2, 1, 1);
  ZRV2_g_node* x = line(0, 0, 1, 0);
  ZRV2_g_node* y = line(0, 0, 0, 1);
  ZRV2_h_node* distance = valued(l, x, DISTANCE, 3.0);
  ZRV2_h_node* angle = valued(l, y, ANGLE, 0.5);
  static_cast<ZRV2_d_node*>(distance->node())->set_half_spaces(3, 4);
  static_cast<ZRV2_d_node*>(angle->node())->set_half_spaces(5, 6);
  ZRV2_g_node* p = point(1, 1);
  ZRV2_h_node* point_distance = valued(p, x, DISTANCE, 3.0);
  ZRV2_h_node* point_angle = valued(p, y, ANGLE, 0.5);
  struct Case {
    ZRV2_h_node* l1;
    ZRV2_h_node* l2;
    int w1, w2;
  };
  const Case cases[] = {
      {distance, angle, 3, 6},              // the distance's first code, the angle's second
      {angle, distance, 3, 4},              // both codes of the distance
      {distance, distance, 0, 0},           // no angle
      {point_distance, point_angle, 0, 0},  // not a line
  };
  for (const Case& k : cases) {
    int w1 = -1;
    int w2 = -1;
    zrv2_two_link_mode_words(k.l1, k.l2, &w1, &w2);
    EXPECT_EQ(w1, k.w1);
    EXPECT_EQ(w2, k.w2);
  }
}

}  // namespace

namespace {

// A free circle by two curve links is checked on the moved circle before it is reported placed:
// what it answers placed touches both partners as the links ask, measured here.
TEST_F(ClosedFormPlacementTest, FreeCirclePlacementIsReportedOnlyWhenBothLinksHold) {
  ZRV2_g_node* c = circle(3, 2, 1);
  ZRV2_g_node* a = circle(0, 0, 1);
  ZRV2_g_node* b = circle(6, 0, 1);
  ZRV2_h_node* l1 = valued(c, a, DISTANCE, 0.0);
  ZRV2_h_node* l2 = valued(c, b, DISTANCE, 0.0);
  static_cast<ZRV2_d_node*>(l1->node())->alignment = 1;
  static_cast<ZRV2_d_node*>(l2->node())->alignment = 1;
  ZRV2_transform_2d t;
  const int result = zrv2_resolve_free_circle_by_two_links(c, l1, l2, 1, 0, t, nullptr);
  EXPECT_GT(result, 0);
  if (result > 0) {
    const ZRV2_vector_2d m = moved_position(c, t);
    const double r = radius_after(c, t);
    EXPECT_NEAR(std::hypot(m.x, m.y), r + 1.0, 1e-9);
    EXPECT_NEAR(std::hypot(m.x - 6.0, m.y), r + 1.0, 1e-9);
  }
}

}  // namespace

namespace {

// An ellipse with a symmetry spoke and an angle or a concentric link: turned first (by the angle, or
// as the mirror of its partner), then carried (onto the mirror position of its partner, or onto the
// concentric partner's centre).
TEST_F(ClosedFormPlacementTest, EllipseBySymmetryWithAnAngleOrAConcentricLink) {
  const auto ellipse = [&](double x, double y, double angle) {
    auto* geometry = new ZRV2_ellipse(nullptr, ZRV2_vector_2d(x, y), ZRV2_vector_2d(std::cos(angle), std::sin(angle)),
                                      2.0, 1.0, dimension_system.counts.state(), ctx());
    return new ZRV2_g_node(geometry, &list, kGKindEllipse, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  };
  const auto direction_after = [](ZRV2_g_node* g, const ZRV2_transform_2d& t) {
    ZRV2_copy_geometry copy(*g->geometry_object());
    copy.apply_transform(t, 0);
    ZRV2_vector_2d d;
    copy.ellipse_direction(d, 1);
    const double n = std::hypot(d.x, d.y);
    return ZRV2_vector_2d(d.x / n, d.y / n);
  };
  for (int mirror_first : {1, 0}) {
    SCOPED_TRACE(mirror_first);
    // Partner at (-2, 1) turned by 0.3, axis x = 0: the mirror position is (2, 1).
    ZRV2_g_node* e = ellipse(5, 5, 0.0);
    ZRV2_g_node* q = ellipse(-2, 1, 0.3);
    ZRV2_g_node* axis = line(0, 0, 0, 1);
    auto* spoke = new star_test::SpokeNode(e, q, &dims, SYMMETRY, axis, axis);
    ZRV2_h_node* angle = valued(e, line(0, 0, 1, 0), ANGLE, 0.7);
    ZRV2_transform_2d t;
    const int result = mirror_first != 0 ? zrv2_resolve_ellipse_by_two_links(e, spoke->first_link(), angle, 0, t)
                                         : zrv2_resolve_ellipse_by_two_links(e, angle, spoke->first_link(), 0, t);
    ASSERT_GT(result, 0);
    const ZRV2_vector_2d c = moved_position(e, t);
    EXPECT_NEAR(c.x, 2.0, 1e-9);
    EXPECT_NEAR(c.y, 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(direction_after(e, t).y), std::sin(0.7), 1e-9);

    // With a concentric circle instead of the angle: the mirror orientation, the circle's centre.
    ZRV2_g_node* f = ellipse(5, 5, 0.0);
    auto* mirror = new star_test::SpokeNode(f, q, &dims, SYMMETRY, axis, axis);
    auto* concentric = new ZRV2_d_node(nullptr, f, circle(7, -3, 1), &dims, CONCENTRIC, nullptr, 0);
    concentric->equation_count_ = 2;
    ZRV2_transform_2d u;
    const int placed = mirror_first != 0
                           ? zrv2_resolve_ellipse_by_two_links(f, mirror->first_link(), concentric->first_link(), 0, u)
                           : zrv2_resolve_ellipse_by_two_links(f, concentric->first_link(), mirror->first_link(), 0, u);
    ASSERT_GT(placed, 0);
    const ZRV2_vector_2d m = moved_position(f, u);
    EXPECT_NEAR(m.x, 7.0, 1e-9);
    EXPECT_NEAR(m.y, -3.0, 1e-9);
    // The mirror of the direction (cos 0.3, sin 0.3) in x = 0, either sense of the axis.
    const ZRV2_vector_2d d = direction_after(f, u);
    EXPECT_NEAR(std::fabs(d.x), std::cos(0.3), 1e-9);
    EXPECT_NEAR(std::fabs(d.y), std::sin(0.3), 1e-9);
    EXPECT_LT(d.x * d.y, 0.0);
  }
}

}  // namespace

namespace {

// The follow step's prior motion: what the far geometry did since the start, as one link sees it
// and as two links share it. Each case moves the far geometries (recorded as a move), then reads
// where the prior motion would carry the moved point.
TEST_F(ClosedFormPlacementTest, PriorMotionIsTheFarGeometrysMotionSinceTheStart) {
  const auto ellipse = [&](double x, double y) {
    auto* geometry = new ZRV2_ellipse(nullptr, ZRV2_vector_2d(x, y), ZRV2_vector_2d(1, 0), 2.0, 1.0,
                                      dimension_system.counts.state(), ctx());
    return new ZRV2_g_node(geometry, &list, kGKindEllipse, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  };
  const double turn = 0.5;
  struct Case {
    const char* name;
    int far_kind;     // 0 point, 1 ellipse, 2 line under an ANGLE
    int moved_far;    // 0: the far geometry stays
    int degree;       // passed to the one-link prior motion
    int found;        // expected answer
    int whole;        // 1: the moved point lands where the far geometry's own move takes (1, 0);
                      // 0: it is only shifted by (3, 1)
  };
  // The far geometry is at the origin; a move turns it by `turn` about the origin, then shifts it
  // by (3, 1).
  const double c = std::cos(turn);
  const double s = std::sin(turn);
  const Case cases[] = {
      {"a far point that stayed gives no motion", 0, 0, 1, 0, 1},
      {"a far point's whole motion", 0, 1, 1, 1, 1},
      {"an ellipse's whole motion at degree 1", 1, 1, 1, 1, 1},
      {"an ellipse's translation only at degree 2", 1, 1, 2, 1, 0},
      {"an angle never follows", 2, 1, 1, 0, 1},
  };
  const auto move = [&](ZRV2_g_node* g) {
    g->geometry_object()->rotate_about(ZRV2_vector_2d(0, 0), s, c, 1);
    g->geometry_object()->translate(ZRV2_vector_2d(3, 1), 1);
  };
  ZRV2_g_node* witness = point(1, 0);
  move(witness);
  const ZRV2_vector_2d carried = position(witness);
  ASSERT_GT(std::hypot(carried.x - 4.0, carried.y - 1.0), 0.1);  // the turn shows
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZRV2_g_node* moved = k.far_kind == 2 ? line(1, 0, 1, 0) : point(1, 0);
    ZRV2_g_node* far = k.far_kind == 0 ? point(0, 0) : k.far_kind == 1 ? ellipse(0, 0) : line(0, 0, 1, 0);
    ZRV2_h_node* l = valued(moved, far, k.far_kind == 2 ? ANGLE : DISTANCE, k.far_kind == 2 ? 0.0 : 1.0);
    if (k.moved_far != 0) move(far);
    ZRV2_transform_2d t;
    EXPECT_EQ(zrv2_prior_motion_of_link(l, t, k.degree), k.found);
    if (k.found == 0 || k.far_kind == 2) continue;
    ZRV2_g_node* probe = point(1, 0);
    const ZRV2_vector_2d p = moved_position(probe, t);
    EXPECT_NEAR(p.x, k.whole != 0 ? carried.x : 4.0, kTol);
    EXPECT_NEAR(p.y, k.whole != 0 ? carried.y : 1.0, kTol);
  }

  // Two links: both far points moved, the motion halfway between theirs; one moved, its motion.
  ZRV2_g_node* p = point(1, 0);
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(5, 0);
  ZRV2_h_node* la = valued(p, a, DISTANCE, 1.0);
  ZRV2_h_node* lb = valued(p, b, DISTANCE, 4.0);
  ZRV2_transform_2d none;
  EXPECT_EQ(zrv2_prior_motion_of_two_links(none, la, lb), 0);
  b->geometry_object()->translate(ZRV2_vector_2d(0, 2), 1);
  ZRV2_transform_2d one;
  ASSERT_EQ(zrv2_prior_motion_of_two_links(one, la, lb), 1);
  ZRV2_vector_2d q = moved_position(point(1, 0), one);
  EXPECT_NEAR(q.x, 1.0, kTol);
  EXPECT_NEAR(q.y, 2.0, kTol);
  a->geometry_object()->translate(ZRV2_vector_2d(4, 0), 1);
  ZRV2_transform_2d both;
  ASSERT_EQ(zrv2_prior_motion_of_two_links(both, la, lb), 1);
  q = moved_position(point(1, 0), both);
  EXPECT_NEAR(q.x, 3.0, kTol);
  EXPECT_NEAR(q.y, 1.0, kTol);
}

}  // namespace

namespace {

// A point held on a line that turned about the point's foot: the line's motion leaves the foot
// where it was at the start, so in the solve phases that follow it the point is nudged ten linear
// resolutions along the line (so that it does move); before them it keeps the plain motion.
TEST_F(ClosedFormPlacementTest, PriorMotionNudgesAPointWhoseFootOnItsLineStays) {
  const double lin = zrv2_linear_resolution(ctx());
  const double turn = 0.4;
  for (int phase : {1, 2, 5, 6}) {
    SCOPED_TRACE(phase);
    ZRV2_g_node* p = point(1, 0);
    ZRV2_g_node* l = line(0, 0, 1, 0);
    ZRV2_h_node* link = valued(p, l, COINCIDENT, 0.0);
    ZRV2_solve_state* const state = p->geometry_object()->solve_state;
    ASSERT_NE(state, nullptr);
    ZRV2_scoped_phase in_phase(phase, state, 1);
    l->geometry_object()->rotate_about(ZRV2_vector_2d(1, 0), std::sin(turn), std::cos(turn), 1);
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_prior_motion_of_link(link, t, 1), 1);
    const ZRV2_vector_2d q = moved_position(p, t);
    const double shift = std::hypot(q.x - 1.0, q.y);
    if (phase == 1) {
      EXPECT_NEAR(shift, 0.0, kTol);
      continue;
    }
    EXPECT_NEAR(shift, 10.0 * lin, 1e-3 * lin);
    // Along the turned line.
    EXPECT_NEAR(std::fabs(std::atan2(q.y, q.x - 1.0)), turn, 1e-6);
  }
}

}  // namespace

namespace {

// A point held at 5 from the centres of two circles of its own rigid body: the two intersections
// are told apart against the line that joins the circles' centre points, so turning that line
// round chooses the other intersection for the same solution word; without such a line (or with
// the circles outside the point's body) the help geometry is absent.
TEST_F(ClosedFormPlacementTest, TwoDistancesToCirclesOfTheBodyChooseByTheLineOfCentres) {
  struct Case {
    const char* what;
    double line_dx;  // direction of the line of centres; 0: no line
    bool same_body;
    bool help;
  };
  const Case cases[] = {
      {"line along +x", 1.0, true, true},
      {"line along -x", -1.0, true, true},
      {"no line through both centres", 0.0, true, false},
      {"circles of another body", 1.0, false, false},
  };
  double y_with[2] = {0.0, 0.0};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* p = point(1, 1);
    ZRV2_g_node* a = circle(0, 0, 1);
    ZRV2_g_node* b = circle(8, 0, 1);
    p->identity_class = 7;
    a->identity_class = k.same_body ? 7 : 8;
    b->identity_class = k.same_body ? 7 : 8;
    ZRV2_g_node* ca = point(0, 0);
    ZRV2_g_node* cb = point(8, 0);
    for (ZRV2_d_node* d : {constraint(ca, a, CONCENTRIC), constraint(cb, b, CONCENTRIC)}) d->compute_relation_bits();
    ZRV2_g_node* x = nullptr;
    if (k.line_dx != 0.0) {
      x = line(0, 0, k.line_dx, 0);
      constraint(ca, x, COINCIDENT);
      constraint(cb, x, COINCIDENT);
    }
    ZRV2_geometry* help = zrv2_two_distance_help_geometry(p, p, a, b);
    EXPECT_EQ(help, k.help ? x->geometry_object() : nullptr);
    EXPECT_EQ(zrv2_two_distance_help_geometry(p, point(1, 1), a, b), nullptr);  // two moved nodes
    ZRV2_h_node* l1 = valued(p, a, DISTANCE, 5.0);
    ZRV2_h_node* l2 = valued(p, b, DISTANCE, 5.0);
    ZRV2_transform_2d t;
    ASSERT_GT(zrv2_resolve_by_two_links(l1, l2, 1, 0, 0, t, nullptr), 0);
    const ZRV2_vector_2d m = moved_position(p, t);
    EXPECT_NEAR(m.x, 4.0, 1e-7);
    EXPECT_NEAR(std::fabs(m.y), 3.0, 1e-7);
    if (k.help) y_with[k.line_dx > 0.0 ? 0 : 1] = m.y;
  }
  EXPECT_NEAR(y_with[0], -y_with[1], 1e-7);
}

}  // namespace
