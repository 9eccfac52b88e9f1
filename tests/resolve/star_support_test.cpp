// Star supports: a geometry mirrored back through a symmetry star or stepped back along a linear or
// circular pattern, and the partner placed across the star.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "resolve/support_record.h"
#include "star_fixture.h"

namespace {

using star_test::StarTest;
using StarSupportTest = StarTest;

constexpr double kTol = 1e-9;

// The end link of `spoke` at `node`.
ZRV2_h_node* link_at(ZRV2_d_node* spoke, ZRV2_g_node* node) {
  // The second link is returned without checking its owner, so the node must be one of the two
  // ends of the spoke. With any other node the caller would silently get the second link.
  ZRV2_h_node* const first = spoke->first_link();
  return first != nullptr && first->owner_node() == node ? first : spoke->second_link();
}

TEST_F(StarSupportTest, SymmetrySupportMirrorsInAxisAndPlacesPartner) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);  // the y axis
  ZRV2_g_node* const a = point(2, 1);
  ZRV2_g_node* const b = point(5, 5);
  auto* const spoke = mirror(a, b, axis);
  // The test takes ownership of the support, which is made from the link at a and therefore treats
  // b as the partner.
  std::unique_ptr<ZRV2_star_support> support(zrv2_make_star_support(link_at(spoke, a)));
  ASSERT_NE(support, nullptr);
  EXPECT_NE(dynamic_cast<ZRV2_symmetry_support*>(support.get()), nullptr);

  // map_back moves the geometry it is given, so it works on a copy and a stays at (2, 1) for the
  // placement below. Mirroring in x = 0 negates x and keeps y, giving (-2, 1).
  ZRV2_copy_geometry copy(*a->geometry_object());
  support->map_back(&copy);
  ZRV2_vector_2d p;
  copy.reference_point(p, 1);
  EXPECT_NEAR(p.x, -2.0, kTol);
  EXPECT_NEAR(p.y, 1.0, kTol);

  // place_partner only names the partner and fills t, and b moves when t is applied. Since b
  // starts at (5, 5), away from the mirror image, a transform that did nothing would fail the
  // checks.
  ZRV2_transform_2d t;
  EXPECT_EQ(support->place_partner(t), b);
  b->geometry_object()->apply_transform(t, 0);
  EXPECT_NEAR(where(b).x, -2.0, kTol);
  EXPECT_NEAR(where(b).y, 1.0, kTol);
}

TEST_F(StarSupportTest, LinearPatternSupportStepsBackByPatternValue) {
  ZRV2_g_node* const pattern_node = linear_pattern(1, 0, 3.0);
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(6, 0);
  // A pattern value of 2 with a spacing of 3 puts the partner 2 * 3 = 6 along +x from a, which is
  // where b already stands.
  auto* const spoke = pattern(a, b, pattern_node, 2.0);
  std::unique_ptr<ZRV2_star_support> support(zrv2_make_star_support(link_at(spoke, a)));
  ASSERT_NE(dynamic_cast<ZRV2_lpattern_support*>(support.get()), nullptr);

  // Here the copy is taken from the partner b, because stepping back leads from b to a. A mirror
  // is its own inverse, so the symmetry test could start from a instead.
  ZRV2_copy_geometry copy(*b->geometry_object());
  support->map_back(&copy);  // two steps of 3 back along +x
  ZRV2_vector_2d p;
  copy.reference_point(p, 1);
  EXPECT_NEAR(p.x, 0.0, kTol);
  EXPECT_NEAR(p.y, 0.0, kTol);

  // c starts off the pattern, so placing it must correct both coordinates: x from 1 to 0 + 2 * 3 =
  // 6 and y from 1 to 0.
  ZRV2_g_node* const c = point(1, 1);
  auto* const spoke_2 = pattern(a, c, pattern_node, 2.0);
  std::unique_ptr<ZRV2_star_support> placer(zrv2_make_star_support(link_at(spoke_2, a)));
  ZRV2_transform_2d t;
  EXPECT_EQ(placer->place_partner(t), c);
  c->geometry_object()->apply_transform(t, 0);
  EXPECT_NEAR(where(c).x, 6.0, kTol);
  EXPECT_NEAR(where(c).y, 0.0, kTol);
}

TEST_F(StarSupportTest, PatternValueZeroLeavesGeometryUnchanged) {
  ZRV2_g_node* const pattern_node = linear_pattern(1, 0, 3.0);
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(4, 7);
  // Zero steps must leave b at (4, 7), although a lies elsewhere: the mapping follows the pattern
  // value and does not snap the copy onto a.
  auto* const spoke = pattern(a, b, pattern_node, 0.0);
  std::unique_ptr<ZRV2_star_support> support(zrv2_make_star_support(link_at(spoke, a)));
  ZRV2_copy_geometry copy(*b->geometry_object());
  support->map_back(&copy);
  ZRV2_vector_2d p;
  copy.reference_point(p, 1);
  EXPECT_NEAR(p.x, 4.0, kTol);
  EXPECT_NEAR(p.y, 7.0, kTol);
}

TEST_F(StarSupportTest, CircularPatternSupportTurnsBackAboutCentre) {
  ZRV2_g_node* const pattern_node = circular_pattern(1, 1, 4);  // quarter turns about (1, 1)
  ZRV2_g_node* const a = point(2, 1);
  ZRV2_g_node* const b = point(1, 2);
  // Seen from the centre, a is at (1, 0) and b at (0, 1), so one counterclockwise quarter turn
  // leads from a to b.
  auto* const spoke = pattern(a, b, pattern_node, 1.0);
  std::unique_ptr<ZRV2_star_support> support(zrv2_make_star_support(link_at(spoke, a)));
  ASSERT_NE(dynamic_cast<ZRV2_cpattern_support*>(support.get()), nullptr);
  // One step back from b must land where a is.
  ZRV2_copy_geometry copy(*b->geometry_object());
  support->map_back(&copy);
  ZRV2_vector_2d p;
  copy.reference_point(p, 1);
  EXPECT_NEAR(p.x, 2.0, 1e-9);
  EXPECT_NEAR(p.y, 1.0, 1e-9);
}

TEST_F(StarSupportTest, NoSupportForOtherConstraints) {
  ZRV2_g_node* const a = point();
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_d_node* const d = join(a, b);
  // A join is neither a symmetry nor a pattern, so the factory answers null, as it does for a null
  // link. Callers have to test the result before using it.
  EXPECT_EQ(zrv2_make_star_support(link_at(d, a)), nullptr);
  EXPECT_EQ(zrv2_make_star_support(nullptr), nullptr);
}

}  // namespace
