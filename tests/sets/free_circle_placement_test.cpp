// A circle whose radius is still free, placed by two constraints: the centre slid across its line in
// minimum-move solving, and the one retry after inverting the circle. Checked by measuring the moved
// circle.

#include "sets/free_circle_placement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/copy_geometry.h"
#include "resolve/compute_fixture.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_code_links.h"
#include "sets/closed_form_placement.h"

namespace {

constexpr double kTol = 1e-9;

class FreeCirclePlacementTest : public compute_test::ComputeFixture {
 protected:
  ZRV2_d_node* valued(ZRV2_g_node* moved, ZRV2_g_node* far, int kind, double value) {
    auto* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, value), moved, far, &dims, kind, nullptr, 0);
    d->equation_count_ = 1;
    return d;
  }
  static void shift(ZRV2_g_node* g, double x, double y) {
    ZRV2_transform_2d t;
    t.translate(ZRV2_vector_2d(x, y));
    g->geometry_object()->apply_transform(t, 0);
  }
  // Centre and radius of `g` moved by `t`, without moving `g`.
  static void moved_circle(ZRV2_g_node* g, const ZRV2_transform_2d& t, ZRV2_vector_2d& centre, double& radius) {
    ZRV2_copy_geometry copy(*g->geometry_object());
    copy.apply_transform(t, 0);
    copy.reference_point(centre, 1);
    radius = copy.circle_radius(1);
  }
  void allow_inversion(bool on) {
    ctx()->options->words[ZRV2_option_table::ALLOW_CIRCLE_INVERSION] =
        on ? ZRV_OP_ALLOW_CIRCLE_INVERSION_ON : ZRV_OP_ALLOW_CIRCLE_INVERSION_OFF;
  }
};

// The projected placement takes the foot of the centre where it stood, not of where a follow motion
// carried the copy, and keeps the distance placement's offset.
TEST_F(FreeCirclePlacementTest, ProjectedCentreSlidesAcrossTheLineFromWhereItStood) {
  ZRV2_g_node* c = circle(3, 2, 1);
  ZRV2_g_node* ground = line(0, 0, 1, 0);
  ZRV2_d_node* d = valued(c, ground, DIRECTED_DISTANCE, 3.0);
  ZRV2_copy_geometry own(*c->geometry_object());
  ZRV2_copy_geometry followed(*c->geometry_object());
  ZRV2_transform_2d along;
  along.translate(ZRV2_vector_2d(4.0, 0.5));
  followed.apply_transform(along, 0);
  ZRV2_resolve_record record(&own, ground->geometry_object(), d->dimension_data());
  record.value = 3.0;
  ZRV2_transform_2d step;
  ASSERT_EQ(zrv2_place_point_line_projected(&followed, record, step), 2);
  followed.apply_transform(step, 0);
  ZRV2_vector_2d p;
  followed.reference_point(p, 1);
  EXPECT_NEAR(p.x, 3.0, kTol);
  EXPECT_NEAR(std::fabs(p.y), 3.0, kTol);
  // Its side is the one the distance placement takes from the same record.
  ZRV2_copy_geometry plain(*c->geometry_object());
  ZRV2_resolve_record same(&plain, ground->geometry_object(), d->dimension_data());
  same.value = 3.0;
  ZRV2_transform_2d t;
  same.place_point_line_distance(t);
  plain.apply_transform(t, 0);
  ZRV2_vector_2d q;
  plain.reference_point(q, 1);
  EXPECT_NEAR(p.y, q.y, kTol);
}

TEST_F(FreeCirclePlacementTest, ProjectedCentreRefusesWhatIsNotALine) {
  ZRV2_g_node* c = circle(3, 2, 1);
  ZRV2_g_node* q = point(0, 0);
  ZRV2_copy_geometry copy(*c->geometry_object());
  ZRV2_resolve_record to_point(&copy, q->geometry_object(), nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_place_point_line_projected(&copy, to_point, t), 0);
  ZRV2_resolve_record missing(nullptr, line(0, 0, 1, 0)->geometry_object(), nullptr);
  EXPECT_EQ(zrv2_place_point_line_projected(&copy, missing, t), 0);
  EXPECT_EQ(zrv2_place_point_line_projected(nullptr, to_point, t), 0);
  ZRV2_resolve_record nan_value(&copy, line(0, 0, 1, 0)->geometry_object(), nullptr);
  nan_value.value = std::nan("");
  EXPECT_EQ(zrv2_place_point_line_projected(&copy, nan_value, t), 0);
  EXPECT_TRUE(t.is_identity(kTol, kTol));
}

// A circle whose centre (a point of its class) is held 3 from a line and whose rim passes through a
// point: both partners have moved 4 along the line since the start. Standard solving lets the circle follow them;
// minimum-move solving slides its centre straight across to the line's offset and sizes it through the point.
TEST_F(FreeCirclePlacementTest, CentreOnALineFollowsOnlyOutsideMinimumMoveSolving) {
  struct Case {
    int mode;
    double x;  // where the centre lands along the line
  };
  for (const Case k : {Case{ZRV_STANDARD_SOLVE, 7.0}, Case{ZRV_MINIMUM_MOVE_SOLVE, 3.0}}) {
    SCOPED_TRACE(k.mode);
    dimension_system.solving_mode = k.mode;
    ZRV2_g_node* c = circle(3, 2, 1);
    ZRV2_g_node* centre_point = point(3, 2);
    c->identity_class = centre_point->identity_class = 7;
    ZRV2_g_node* ground = line(0, 0, 1, 0);
    ZRV2_g_node* p = point(0, 5);
    ZRV2_d_node* held = valued(centre_point, ground, DISTANCE, 3.0);
    ZRV2_d_node* through = valued(c, p, DISTANCE, 0.0);
    through->alignment = 1;
    ASSERT_NE(held->first_link()->acts_on_circle_centre(), 0);
    shift(ground, 4.0, 0.0);
    shift(p, 4.0, 0.0);
    ZRV2_transform_2d t;
    ASSERT_GT(zrv2_resolve_free_circle_by_two_links(c, held->first_link(), through->first_link(), 1, 1, t, nullptr), 0);
    ZRV2_vector_2d centre;
    double radius = 0.0;
    moved_circle(c, t, centre, radius);
    EXPECT_NEAR(centre.x, k.x, kTol);
    EXPECT_NEAR(std::fabs(centre.y), 3.0, kTol);
    EXPECT_NEAR(radius, std::hypot(centre.x - 4.0, centre.y - 5.0), kTol);
  }
}

// A circle centred on a point whose rim must stay 3 from a point lying 1 from the centre, outside
// the start circle: outside, the radius would be 1 - 3 < 0, so the first pass finds no placement.
// Whether or not the circle may be inverted for the retry, a circle that ends unplaced is left as it
// was: not inverted.
TEST_F(FreeCirclePlacementTest, CircleLeftUnplacedAfterTheRetryIsNotLeftInverted) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    allow_inversion(allowed);
    ZRV2_g_node* c = circle(0.5, 0, 0.2);
    ZRV2_g_node* centre = point(0, 0);
    ZRV2_g_node* p = point(1, 0);
    auto* concentric = new ZRV2_d_node(nullptr, c, centre, &dims, CONCENTRIC, nullptr, 0);
    concentric->equation_count_ = 2;
    ZRV2_d_node* rim = valued(c, p, DISTANCE, 3.0);
    rim->alignment = 1;  // the point outside the circle
    ZRV2_transform_2d t;
    EXPECT_EQ(zrv2_resolve_free_circle_by_two_links(c, concentric->first_link(), rim->first_link(), 1, 0, t, nullptr),
              0);
    EXPECT_FALSE(c->geometry_object()->is_inverted());
  }
}

// The check of a placement: a circle of radius 2 about the origin through (2, 0). Moved off the
// point, or shrunk through zero, it no longer holds; a link on the centre is not checked, nor, for a
// star set, a link of another owner than the circle.
TEST_F(FreeCirclePlacementTest, PlacementHoldsOnlyWhileItsCurveLinksAreSatisfied) {
  ZRV2_g_node* c = circle(0, 0, 2);
  ZRV2_g_node* p = point(2, 0);
  ZRV2_d_node* through = valued(c, p, DISTANCE, 0.0);
  through->alignment = 1;
  auto check_of = [&](ZRV2_h_node* link, ZRV2_g_node* far, bool on_centre) {
    return zrv2_circle_link_check{link,
                                  far->geometry_object(),
                                  through->dimension_data(),
                                  zrv2_d_node_sense(through, 2),
                                  zrv2_link_a_first(link),
                                  on_centre};
  };
  ZRV2_transform_2d stay;
  ZRV2_transform_2d off;
  off.translate(ZRV2_vector_2d(1.0, 0.0));
  ZRV2_transform_2d shrunk;
  shrunk.add_radius_change(-3.0, kTol);
  ZRV2_g_node* const star_set = p;  // any node: only whether a star set places the circle is read
  struct Case {
    const char* what;
    const ZRV2_transform_2d* out;
    bool on_centre;
    bool other_owner;
    ZRV2_g_node* star_set;
    bool holds;
  } const cases[] = {
      {"placed", &stay, false, false, nullptr, true},
      {"moved off the point", &off, false, false, nullptr, false},
      {"radius through zero, even for a centre link", &shrunk, true, false, nullptr, false},
      {"a centre link is not checked", &off, true, false, nullptr, true},
      {"the point's own link, moved", &off, false, true, nullptr, false},
      {"for a star set, another owner's link", &off, false, true, star_set, true},
      {"for a star set, the circle's own link", &off, false, false, star_set, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const zrv2_circle_link_check check = k.other_owner ? check_of(through->second_link(), c, k.on_centre)
                                                       : check_of(through->first_link(), p, k.on_centre);
    EXPECT_EQ(zrv2_circle_placement_holds(c, &check, 1, *k.out, k.star_set), k.holds);
  }
}

TEST_F(FreeCirclePlacementTest, OnlyCirclesAreInverted) {
  allow_inversion(true);
  EXPECT_EQ(zrv2_invert_circle_if_allowed(nullptr), 0);
  ZRV2_g_node* q = point(0, 0);
  EXPECT_EQ(zrv2_invert_circle_if_allowed(q), 0);
  ZRV2_g_node* c = circle(0, 0, 1);
  EXPECT_EQ(zrv2_invert_circle_if_allowed(c), 1);
  EXPECT_TRUE(c->geometry_object()->is_inverted());
  EXPECT_EQ(zrv2_invert_circle_if_allowed(c), 1);
  EXPECT_FALSE(c->geometry_object()->is_inverted());
}

}  // namespace
