// Placements in which a midpoint star takes part, and the local numerical fallback.

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "resolve/resolve_record.h"
#include "sets/closed_form_placement.h"
#include "sets/midpoint_axes.h"
#include "sets/resolved_sets_fixture.h"

namespace {

using resolved_test::MidSpoke;
using resolved_test::ResolvedFixture;

constexpr double kTol = 1e-9;

class MidpointPlacementTest : public ResolvedFixture {};

TEST_F(MidpointPlacementTest, CentreGoesOntoTheBisectorOfItsEnds) {
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  ZRV2_g_node* c = point(1, 3);
  MidSpoke* spoke = midspoke(MIDSTAR_CEN, c, e1, e1, e2, c);
  ZRV2_transform_2d t;
  ASSERT_EQ(zrv2_resolve_by_one_link(spoke->first_link(), 0, 0, 0, t, nullptr), 2);
  const ZRV2_vector_2d m = moved_position(c, t);
  EXPECT_NEAR(m.x, 2.0, kTol);
  EXPECT_NEAR(m.y, 3.0, kTol);
}

TEST_F(MidpointPlacementTest, EndKeepsTheDistanceOfTheOtherEndFromTheCentre) {
  ZRV2_g_node* e = point(0, 0);
  ZRV2_g_node* n = point(2, 0);
  ZRV2_g_node* moved = point(5, 4);
  MidSpoke* spoke = midspoke(MIDSTAR_END, moved, n, e, moved, n);
  ZRV2_transform_2d t;
  ASSERT_GT(zrv2_resolve_midpoint_end(spoke->first_link(), 0, 0, t), 0);
  const ZRV2_vector_2d m = moved_position(moved, t);
  EXPECT_NEAR(std::hypot(m.x - 2.0, m.y), 2.0, 1e-9);
}

TEST_F(MidpointPlacementTest, CentreWithADistanceLandsOnTheAxisAtThatDistance) {
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  ZRV2_g_node* c = point(1, 3);
  ZRV2_g_node* p = point(5, 0);
  MidSpoke* spoke = midspoke(MIDSTAR_CEN, c, e1, e1, e2, c);
  ZRV2_h_node* d = valued(c, p, DISTANCE, 5.0);
  // Crossings of x = 2 with the circle of radius 5 about (5, 0): (2, 4) and (2, -4); (2, 4) is nearer.
  for (int order : {0, 1}) {
    ZRV2_transform_2d t;
    const int result = order == 0 ? zrv2_resolve_by_two_links(spoke->first_link(), d, 0, 0, 0, t, nullptr)
                                  : zrv2_resolve_by_two_links(d, spoke->first_link(), 0, 0, 0, t, nullptr);
    ASSERT_EQ(result, 2) << order;
    const ZRV2_vector_2d m = moved_position(c, t);
    EXPECT_NEAR(m.x, 2.0, kTol) << order;
    EXPECT_NEAR(m.y, 4.0, kTol) << order;
  }
}

TEST_F(MidpointPlacementTest, AxisDistanceWorkedValues) {
  // Axis x = 2 (ends (0,0) and (4,0)); g at (2, 1).
  struct Case {
    bool to_line;
    double value;
    int solution;
    double y;
  };
  const Case cases[] = {
      {false, 5.0, 0, 4.0},                        // from (5, 0): the nearer of y = +-4
      {false, 5.0, 1, -4.0},                       // first crossing along the axis direction
      {false, 5.0, 2, 4.0},  {true, 3.0, 0, 3.0},  // from the line y = 0: y = +-3, nearer +3
      {true, 3.0, 1, 3.0},   {true, 3.0, 2, -3.0},
  };
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  ZRV2_g_node* p = point(5, 0);
  ZRV2_g_node* x = line(0, 0, 1, 0);
  ZRV2_g_node* g = point(2, 1);
  for (const Case& c : cases) {
    ZRV2_resolve_record r(g->geometry_object(), (c.to_line ? x : p)->geometry_object(), nullptr);
    r.value = c.value;
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_place_on_symmetry_axis_at_distance(g->geometry_object(), e1->geometry_object(),
                                                      e2->geometry_object(), 0, r, c.solution, t, 0),
              2);
    const ZRV2_vector_2d m = moved_position(g, t);
    EXPECT_NEAR(m.x, 2.0, kTol);
    EXPECT_NEAR(std::fabs(m.y), std::fabs(c.y), kTol);
    if (c.solution == 0) {
      EXPECT_NEAR(m.y, c.y, kTol);
    }
  }
  // A line parallel to the axis has no crossing.
  ZRV2_resolve_record r(g->geometry_object(), line(0, 0, 0, 1)->geometry_object(), nullptr);
  r.value = 1.0;
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_place_on_symmetry_axis_at_distance(g->geometry_object(), e1->geometry_object(), e2->geometry_object(),
                                                    0, r, 0, t, 0),
            0);
}

TEST_F(MidpointPlacementTest, EndOnTheLineOfTheOtherEndIsMirroredThroughTheCentresFoot) {
  ZRV2_g_node* e = point(0, 0);
  ZRV2_g_node* n = point(3, 1);
  ZRV2_g_node* moved = point(9, 7);
  ZRV2_g_node* x = line(0, 0, 1, 0);
  MidSpoke* spoke = midspoke(MIDSTAR_END, moved, n, e, moved, n);
  ZRV2_h_node* on_line = valued(moved, x, DISTANCE, 0.0);
  ZRV2_transform_2d t;
  ASSERT_EQ(zrv2_resolve_by_two_links(spoke->first_link(), on_line, 0, 0, 0, t, nullptr), 2);
  const ZRV2_vector_2d m = moved_position(moved, t);
  EXPECT_NEAR(m.x, 6.0, kTol);
  EXPECT_NEAR(m.y, 0.0, kTol);
}

// A COINCIDENT with a line measures a distance of 0 from it, so it places a midpoint-star member
// like a DISTANCE of 0: an end on the line of the other end goes to the mirror image through the
// centre's foot, a centre on a line goes where the line crosses the bisector of the ends.
TEST_F(MidpointPlacementTest, CoincidenceWithALinePlacesLikeADistanceOfZero) {
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    ZRV2_g_node* e = point(0, 0);
    ZRV2_g_node* n = point(3, 1);
    ZRV2_g_node* end = point(9, 7);
    ZRV2_g_node* x = line(0, 0, 1, 0);
    MidSpoke* end_spoke = midspoke(MIDSTAR_END, end, n, e, end, n);
    ZRV2_h_node* end_on_line = valued(end, x, COINCIDENT, 0.0);
    ZRV2_transform_2d t;
    ASSERT_EQ(order == 0 ? zrv2_resolve_by_two_links(end_spoke->first_link(), end_on_line, 0, 0, 0, t, nullptr)
                         : zrv2_resolve_by_two_links(end_on_line, end_spoke->first_link(), 0, 0, 0, t, nullptr),
              2);
    const ZRV2_vector_2d b = moved_position(end, t);
    EXPECT_NEAR(b.x, 6.0, kTol);
    EXPECT_NEAR(b.y, 0.0, kTol);

    // Ends (0, 0) and (4, 0): the bisector x = 2 crosses the line y = x - 1 at (2, 1).
    ZRV2_g_node* e1 = point(0, 0);
    ZRV2_g_node* e2 = point(4, 0);
    ZRV2_g_node* c = point(-1, 5);
    ZRV2_g_node* slant = line(1, 0, std::sqrt(0.5), std::sqrt(0.5));
    MidSpoke* centre_spoke = midspoke(MIDSTAR_CEN, c, e1, e1, e2, c);
    ZRV2_h_node* centre_on_line = valued(c, slant, COINCIDENT, 0.0);
    ZRV2_transform_2d u;
    ASSERT_EQ(order == 0 ? zrv2_resolve_by_two_links(centre_spoke->first_link(), centre_on_line, 0, 0, 0, u, nullptr)
                         : zrv2_resolve_by_two_links(centre_on_line, centre_spoke->first_link(), 0, 0, 0, u, nullptr),
              2);
    const ZRV2_vector_2d m = moved_position(c, u);
    EXPECT_NEAR(m.x, 2.0, kTol);
    EXPECT_NEAR(m.y, 1.0, kTol);
  }
}

TEST_F(MidpointPlacementTest, AlignmentOfAnEndFollowsTheOtherEnd) {
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  ZRV2_g_node* c = point(2, 0);
  MidSpoke* s1 = midspoke(MIDSTAR_END, e1, c, e1, e2, c);
  MidSpoke* s2 = midspoke(MIDSTAR_END, e2, c, e1, e2, c);
  ZRV2_dimension_data* d1 = s1->dimension_data();
  ZRV2_dimension_data* d2 = s2->dimension_data();
  if (d1 == nullptr || d2 == nullptr) GTEST_SKIP() << "spokes without dimension data";
  for (int mine : {1, 2}) {
    for (int theirs : {1, 2}) {
      d1->set_alignment_attribute(mine, 1, 2);
      d2->set_alignment_attribute(theirs, 1, 2);
      EXPECT_EQ(zrv2_midstar_alignment(s1), mine == 1 ? theirs : 3 - theirs) << mine << theirs;
    }
  }
}

TEST_F(MidpointPlacementTest, LocalFallbackRestoresTheLinksItActivated) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_h_node* l1 = valued(c, point(5, 0), DISTANCE, 1.0);
  ZRV2_h_node* l2 = valued(c, point(0, 5), DISTANCE, 1.0);
  ZRV2_h_node* l3 = valued(c, point(5, 5), DISTANCE, 1.0);
  l2->deactivate();
  const int result = zrv2_resolve_by_local_subdiagram(c, l1, l2, l3, 0);
  EXPECT_GE(result, 0);
  EXPECT_LE(result, 2);
  EXPECT_TRUE(l1->is_active());
  EXPECT_FALSE(l2->is_active());
  EXPECT_TRUE(l3->is_active());
  EXPECT_EQ(zrv2_resolve_by_local_subdiagram(nullptr, l1, l2, l3, 0), 0);
}

TEST_F(MidpointPlacementTest, ThreeCentreLinksHaveNoClosedFormPlacement) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_h_node* l1 = valued(point(5, 0), c, DISTANCE, 1.0)->partner;
  ZRV2_h_node* l2 = valued(point(0, 5), c, DISTANCE, 1.0)->partner;
  ZRV2_h_node* l3 = valued(point(5, 5), c, DISTANCE, 1.0)->partner;
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_resolve_circle_by_three_links(c, l1, l2, l3, 0, 0, t, nullptr), 0);
}

}  // namespace

namespace {

// A DISTANCE that asks for the smallest distance it can get (a minimum-distance node).
class MinimumDistance : public ZRV2_d_node {
 public:
  MinimumDistance(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list)
      : ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 0.0), a, b, list, DISTANCE, nullptr, 0) {
    equation_count_ = 1;
  }
  int is_minimum_d_node() override { return 1; }
};

TEST_F(MidpointPlacementTest, MinimumDistanceBringsTheCentreOnTheAxisNearestThePartner) {
  // Axis x = 2 (ends (0,0) and (4,0)).
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  struct Case {
    bool second;  // the second partner
    double y;     // where the centre lands on the axis: the foot of the partner
  };
  ZRV2_g_node* p = point(5, 3);
  ZRV2_g_node* q = point(-7, -2);
  for (const Case& k : {Case{false, 3.0}, Case{true, -2.0}}) {
    ZRV2_g_node* g = point(2.5, 6);
    ZRV2_resolve_record r(g->geometry_object(), (k.second ? q : p)->geometry_object(), nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_place_on_symmetry_axis_minimum(g->geometry_object(), e1->geometry_object(), e2->geometry_object(), 0,
                                                  r, 0, t),
              2)
        << k.second;
    const ZRV2_vector_2d m = moved_position(g, t);
    EXPECT_NEAR(m.x, 2.0, kTol) << k.second;
    EXPECT_NEAR(m.y, k.y, kTol) << k.second;
  }
  // Through the two-link entry, with the centre's MIDSTAR_CEN spoke.
  ZRV2_g_node* c = point(1, 3);
  MidSpoke* spoke = midspoke(MIDSTAR_CEN, c, e1, e1, e2, c);
  auto* nearest = new MinimumDistance(c, p, &dims);
  ASSERT_EQ(zrv2_classify_link(nearest->first_link()), 9);
  ZRV2_transform_2d t;
  ASSERT_EQ(zrv2_resolve_by_two_links(spoke->first_link(), nearest->first_link(), 0, 0, 0, t, nullptr), 2);
  const ZRV2_vector_2d m = moved_position(c, t);
  EXPECT_NEAR(m.x, 2.0, kTol);
  EXPECT_NEAR(m.y, 3.0, kTol);
}

// An end spoke whose target value is the distance of the other end from the centre.
class ValuedEndSpoke : public MidSpoke {
 public:
  using MidSpoke::MidSpoke;
  int target_value(int* kind, double* value) override {
    *kind = DISTANCE;
    *value = 2.0;
    return 1;
  }
};

TEST_F(MidpointPlacementTest, EndWithAMinimumDistanceKeepsItsDistanceFromTheCentre) {
  // Centre (2, 0), other end (0, 0): the end stays 2 from the centre, as near (9, 0) as it can be.
  ZRV2_g_node* e = point(0, 0);
  ZRV2_g_node* n = point(2, 0);
  ZRV2_g_node* moved = point(2, 5);
  ZRV2_g_node* target = point(9, 0);
  auto* spoke = new ValuedEndSpoke(MIDSTAR_END, moved, n, &dims, e, moved, n);
  auto* nearest = new MinimumDistance(moved, target, &dims);
  ZRV2_transform_2d t;
  ASSERT_EQ(zrv2_resolve_by_two_links(spoke->first_link(), nearest->first_link(), 0, 0, 0, t, nullptr), 2);
  const ZRV2_vector_2d m = moved_position(moved, t);
  EXPECT_NEAR(m.x, 4.0, kTol);
  EXPECT_NEAR(m.y, 0.0, kTol);
}

}  // namespace

namespace {

// A circle whose centre is the centre of a midpoint star (on the axis x = 1 of its ends), through a
// point and tangent to a line: centre (1, r) with 1 + (r - 2)^2 = r^2, r = 5/4; links in either order.
TEST_F(MidpointPlacementTest, CircleCentredOnTheAxisThroughAPointAndTangentToALine) {
  for (int point_first : {1, 0}) {
    SCOPED_TRACE(point_first);
    ZRV2_g_node* e1 = point(0, 0);
    ZRV2_g_node* e2 = point(2, 0);
    ZRV2_g_node* c = circle(1.3, 0.8, 0.5);
    c->identity_class = 7;  // links owned by the circle itself act on its curve
    MidSpoke* spoke = midspoke(MIDSTAR_CEN, c, e1, e1, e2, c);
    ZRV2_h_node* through = valued(c, point(0, 2), DISTANCE, 0.0);
    ZRV2_h_node* tangent = valued(c, line(0, 0, 1, 0), DISTANCE, 0.0);
    static_cast<ZRV2_d_node*>(tangent->node())->alignment = 1;
    ASSERT_EQ(through->acts_on_circle_centre(), 0);
    ASSERT_EQ(tangent->acts_on_circle_centre(), 0);
    ZRV2_transform_2d t;
    const int result = point_first != 0
                           ? zrv2_resolve_circle_by_midpoint_centre(c, spoke->first_link(), through, tangent, 0, t)
                           : zrv2_resolve_circle_by_midpoint_centre(c, spoke->first_link(), tangent, through, 0, t);
    ASSERT_GT(result, 0);
    const ZRV2_vector_2d m = moved_position(c, t);
    ZRV2_copy_geometry copy(*c->geometry_object());
    copy.apply_transform(t, 0);
    EXPECT_NEAR(m.x, 1.0, kTol);
    EXPECT_NEAR(m.y, 1.25, kTol);
    EXPECT_NEAR(copy.circle_radius(1), 1.25, kTol);
  }
}

}  // namespace
