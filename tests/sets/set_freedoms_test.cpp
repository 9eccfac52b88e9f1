// The freedoms that members take from a scalable or uni-scalable set: member classes and the two
// configuration rules.

#include <gtest/gtest.h>

#include <vector>

#include "sets/non_rigid_fixture.h"
#include "sets/set_freedoms.h"

namespace {

using non_rigid_test::NonRigidFixture;
using non_rigid_test::V;

// Both helpers start from empty member classes and feed the nodes in the order given, so a result
// depends only on the nodes passed in and not on others the fixture already holds.
class SetFreedomsTest : public NonRigidFixture {
 protected:
  ZRV2_set_freedom_record scalable(const std::vector<ZRV2_g_node*>& nodes) {
    ZRV2_set_member_classes classes;
    for (ZRV2_g_node* g : nodes) zrv2_classify_member(classes, g, ctx()->linear_resolution);
    return zrv2_scalable_freedoms(classes);
  }
  // The direction goes to the rule alone; classification is the same as for a scalable set.
  ZRV2_set_freedom_record uni(const std::vector<ZRV2_g_node*>& nodes, V direction) {
    ZRV2_set_member_classes classes;
    for (ZRV2_g_node* g : nodes) zrv2_classify_member(classes, g, ctx()->linear_resolution);
    return zrv2_uni_scalable_freedoms(classes, direction);
  }
};

TEST(SetFreedomRecord, CodesAndSubtraction) {
  // Row code - 1 holds the scale, rotation and translations taken by that code. Some codes share
  // amounts (4 and 5, 6 and 8), so only the configuration tells them apart.
  const int expected[9][3] = {{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {0, 1, 1}, {0, 1, 1},
                              {0, 1, 2}, {1, 1, 1}, {0, 1, 2}, {1, 1, 2}};
  for (int code = 1; code <= 9; ++code) {
    const ZRV2_set_freedom_record r = zrv2_set_freedom_record_for(code);
    EXPECT_EQ(expected[code - 1][0], r.scale);
    EXPECT_EQ(expected[code - 1][1], r.rotation);
    EXPECT_EQ(expected[code - 1][2], r.translations);
    EXPECT_EQ(code, r.configuration);
  }
  // Codes outside 1 to 9 do not all act alike: 0 gives record 1, while 42 gives an empty record.
  EXPECT_EQ(1, zrv2_set_freedom_record_for(0).configuration);
  EXPECT_TRUE(zrv2_set_freedom_record_for(42).is_empty());
  // Code 9 holds (1, 1, 2) and code 4 holds (0, 1, 1), so the subtraction leaves (1, 0, 1).
  ZRV2_set_freedom_record open = zrv2_set_freedom_record_for(9);
  zrv2_set_freedom_subtract(open, zrv2_set_freedom_record_for(4));
  EXPECT_EQ(1, open.scale);
  EXPECT_EQ(0, open.rotation);
  EXPECT_EQ(1, open.translations);
  EXPECT_EQ(9, open.configuration);  // the configuration stays
}

TEST_F(SetFreedomsTest, ClassesByShapeReadFromTheTop) {
  ZRV2_set_member_classes classes;
  ZRV2_g_node* const p = point(0, 0);
  // A circle with this tiny radius is classed as a point, so it must turn up in points and not in
  // circles.
  ZRV2_g_node* const tiny = circle(1, 1, 1e-9);
  ZRV2_g_node* const c = circle(1, 1, 2);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  for (ZRV2_g_node* g : {p, tiny, c, l}) zrv2_classify_member(classes, g, ctx()->linear_resolution);
  // A null member is passed over; the counts below would show it otherwise.
  zrv2_classify_member(classes, nullptr, 1.0);
  ASSERT_EQ(2u, classes.points.count());
  EXPECT_EQ(tiny, classes.points.at(0));  // the member pushed last is read first
  EXPECT_EQ(p, classes.points.at(1));
  ASSERT_EQ(1u, classes.circles.count());
  EXPECT_EQ(c, classes.circles.at(0));
  EXPECT_EQ(1u, classes.lines.count());
  EXPECT_TRUE(classes.others.empty());
}

TEST_F(SetFreedomsTest, ScalableRule) {
  struct Case {
    const char* what;
    // These members are not marked fixed: the rule counts whatever was classified as held, without
    // reading fixity here.
    std::vector<ZRV2_g_node*> fixed;
    int code;
  };
  // The codes read through the table in CodesAndSubtraction. One line gives 4, taking rotation and
  // one translation; a parallel line at another offset also takes the scale, giving 7; a crossing
  // line takes the second translation instead, giving 8. The reversed direction (-1, 0) still
  // counts as parallel. The three lines meeting at (1, 1) include one based at (0, 0), so the
  // common point must be found from the lines and not from their base points.
  const Case cases[] = {
      {"nothing", {}, 1},
      {"one point", {point(1, 2)}, 2},
      {"coincident points", {point(1, 2), point(1, 2)}, 2},
      {"point and zero-radius circle", {point(1, 2), circle(1, 2, 1e-9)}, 2},
      {"point and concentric circle", {point(1, 2), circle(1, 2, 3)}, 3},
      {"circles not concentric", {circle(0, 0, 1), circle(5, 0, 1)}, 9},
      {"points apart", {point(0, 0), point(1, 0)}, 9},
      {"one line", {line(0, 0, 1, 1)}, 4},
      {"parallel lines", {line(0, 0, 1, 0), line(0, 3, -1, 0)}, 7},
      {"crossing lines", {line(0, 0, 1, 0), line(0, 0, 0, 1)}, 8},
      {"three lines through a point", {line(1, 1, 1, 0), line(1, 1, 0, 1), line(0, 0, 1, 1)}, 8},
      {"three lines, no common point", {line(0, 0, 1, 0), line(0, 0, 0, 1), line(0, 1, 1, 1)}, 9},
      {"line through the point", {point(2, 0), line(0, 0, 1, 0)}, 8},
      {"line missing the point", {point(2, 1), line(0, 0, 1, 0)}, 9},
      {"circle and line", {circle(0, 0, 1), line(0, 0, 1, 0)}, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, scalable(c.fixed).configuration) << c.what;
}

TEST_F(SetFreedomsTest, UniScalableRule) {
  const V d(1, 0);  // scaling direction; its normal is vertical
  struct Case {
    const char* what;
    std::vector<ZRV2_g_node*> fixed;
    int code;
  };
  // Stretching along d leaves distances along the normal unchanged. Points at (3, 4) and (3, -2)
  // therefore leave the scale open (8), while (3, 4) and (5, 4) take it (9). Likewise lines along
  // d at y = 0 and y = 5 take no more than one line (4), but normal lines at x = 2 and x = 7 fix
  // the scale through their gap (7).
  const Case cases[] = {
      {"nothing", {}, 1},
      {"one point", {point(3, 4)}, 2},
      {"points along the normal", {point(3, 4), point(3, -2)}, 8},
      {"points apart along d", {point(3, 4), point(5, 4)}, 9},
      {"one line along the normal", {line(2, 0, 0, 1)}, 4},
      {"lines along d", {line(0, 0, 1, 0), line(0, 5, 1, 0)}, 4},
      {"one oblique line", {line(0, 0, 1, 1)}, 5},
      {"normal line and d line", {line(2, 0, 0, 1), line(0, 5, 1, 0)}, 8},
      {"parallel normal lines apart", {line(2, 0, 0, 1), line(7, 0, 0, 1)}, 7},
      {"point on an oblique line", {point(1, 1), line(0, 0, 1, 1)}, 6},
      {"point on a normal line", {point(2, 9), line(2, 0, 0, 1)}, 8},
      {"point off the line", {point(3, 1), line(0, 0, 1, 1)}, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, uni(c.fixed, d).configuration) << c.what;
  // A zero direction must still give an answer: two points apart take everything, as they do along
  // d.
  EXPECT_EQ(9, uni({point(0, 0), point(1, 0)}, V(0, 0)).configuration);
}

TEST_F(SetFreedomsTest, HelpersOnKindsAndFixity) {
  // The third argument makes the point fixed, which is why it is not free below while the line is.
  ZRV2_g_node* const p = point(0, 0, true);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  EXPECT_FALSE(zrv2_is_free(p));
  EXPECT_TRUE(zrv2_is_free(l));
  EXPECT_FALSE(zrv2_is_free(nullptr));
  EXPECT_TRUE(zrv2_is_point_or_line(p));
  EXPECT_FALSE(zrv2_is_point_or_line(circle(0, 0, 1)));
  EXPECT_DOUBLE_EQ(1e-6, zrv2_scale_lower_bound(1e-8));
  EXPECT_FALSE(zrv2_has_other_kind(&sys()->unknown_list));
  // A null list is accepted and holds no other kind.
  EXPECT_FALSE(zrv2_has_other_kind(nullptr));
}

}  // namespace
