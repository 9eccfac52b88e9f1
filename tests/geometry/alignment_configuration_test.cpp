#include "geometry/dimensions/alignment_configuration.h"

#include <gtest/gtest.h>

#include <memory>

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
using D = ZRV2_dimension_data;

class AlignmentConfigurationTest : public GeometryFixture {
 protected:
  AlignmentConfigurationTest()
      : point(V(5.0, 0.0), &state, ctx()),
        line(V(0.0, 5.0), V(1.0, 0.0), &state, ctx()),
        circle(V(0.0, 0.0), 2.0, &state, ctx()) {}
  // Data of `kind` with its one help point on the circle.
  std::unique_ptr<ZRV2_one_dimension_point> on_circle(int kind, ZRV2_geometry* other) {
    return std::make_unique<ZRV2_one_dimension_point>(nullptr, nullptr, kind, ctx(), &circle, 0, other);
  }
  ZRV2_point point;
  ZRV2_line line;
  ZRV2_circle circle;
};

TEST_F(AlignmentConfigurationTest, SignsOfTheHelpPointEndsDecide) {
  auto data = on_circle(DISTANCE, &point);
  struct Case {
    int code, expected;
  };
  // s1 belongs to the point (no help point, not read); s2 to the circle's help point.
  for (Case k : {Case{0, 0}, Case{0x47, 1}, Case{0x40, 1}, Case{0x47 | 0x8, 1}, Case{0x47 | 0x10, 0},
                 Case{0x47 | 0x20, 1}, Case{4, 1}, Case{8, 1}, Case{9, 0}, Case{-1, 0}}) {
    EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &point, &circle, k.code), k.expected) << k.code;
  }
  // The circle first: its side is s1.
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &circle, &point, 0x47 | 0x8), 0);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &circle, &point, 0x47 | 0x10), 1);
}

TEST_F(AlignmentConfigurationTest, CodeFromThePositionsFixesAPointOutsideACircle) {
  auto data = on_circle(DISTANCE, &point);
  const int code = point.circle_alignment_code(&circle, data.get());
  ASSERT_NE(code, 0);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &point, &circle, code), 1);
}

TEST_F(AlignmentConfigurationTest, ALineFacingACircleNeedsAGivenSide) {
  auto data = on_circle(DISTANCE, &line);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &line, &circle, 0x47), 0);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &circle, &line, 0x47), 0);
  data->set_alignment_attribute(ZRV_HALF_SPACE_LEFT, 1, 0);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &line, &circle, 0x47), 1);
  data->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 2);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &circle, &line, 0x47), 1);
  // Still nothing when the circle's own side is undetermined.
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &line, &circle, 0x47 | 0x10), 0);

  // A tangency: a given tangent alignment fixes the side; a free one does not.
  auto tangent = on_circle(TANGENT, &line);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(tangent.get(), &line, &circle, 0x47), 0);
  tangent->set_flag(D::kAlignmentSpecified);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(tangent.get(), &line, &circle, 0x47), 1);
  // The flag means nothing for a distance.
  data->set_alignment_attribute(0, 1, 0);
  data->set_flag(D::kAlignmentSpecified);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &line, &circle, 0x47), 0);
}

TEST_F(AlignmentConfigurationTest, MissingArgumentsFixNothing) {
  auto data = on_circle(DISTANCE, &point);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(nullptr, &point, &circle, 0x47), 0);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), nullptr, &circle, 0x47), 0);
  EXPECT_EQ(zrv2_alignment_fixes_configuration(data.get(), &point, nullptr, 0x47), 0);
}

// Toggling the ends of a distance between two non-circles swaps its half space only where the half
// space picks a side: a line against a point or a line; two points have no side, circles flip ends.
TEST_F(AlignmentConfigurationTest, PairCheckPassesWhereTheHalfSpacePicksASide) {
  ZRV2_point other_point(V(1.0, 1.0), &state, ctx());
  ZRV2_line other_line(V(0.0, -5.0), V(1.0, 0.0), &state, ctx());
  const struct {
    ZRV2_geometry* first;
    ZRV2_geometry* second;
    int expected;
  } cases[] = {
      {&point, &line, 1},   {&line, &point, 1},  {&line, &other_line, 1}, {&point, &other_point, 0},
      {&point, &circle, 0}, {&circle, &line, 0}, {&point, nullptr, 0},    {nullptr, &line, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(zrv2_geometry_pair_check(c.first, c.second), c.expected);
}

}  // namespace
}  // namespace geometry_test
