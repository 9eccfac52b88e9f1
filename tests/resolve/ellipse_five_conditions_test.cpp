// The closed-form placement of an ellipse by five conditions: the transform carries the ellipse onto
// the one conic through five points, the help parameters land on the points, and refused inputs leave
// everything as it was.

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/help_point_ends.h"
#include "resolve/ellipse_five_conditions.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

using V = ZRV2_vector_2d;

class EllipseFiveConditionsTest : public ResolveFixture {
 protected:
  EllipseFiveConditionsTest() : ellipse(nullptr, V(0.3, 0.2), V(1.0, 0.0), 2.5, 1.2, &state, ctx()) {}

  // Five COINCIDENT records from the ellipse to points at the given angles on the circle of radius 2
  // about (1, 1).
  void through_circle_points(const double angles[5]) {
    for (int i = 0; i < 5; ++i) {
      points.push_back(point(1.0 + 2.0 * std::cos(angles[i]), 1.0 + 2.0 * std::sin(angles[i])));
      data.push_back(std::make_unique<ZRV2_one_dimension_point>(nullptr, nullptr, COINCIDENT, ctx(), &ellipse, 0,
                                                                points.back().get()));
      data.back()->set_help_parameter_on(&ellipse, 0.5 * i);
      records[i].ellipse = &ellipse;
      records[i].other = points.back().get();
      records[i].data = data.back().get();
    }
  }

  ZRV2_ellipse ellipse;
  std::vector<std::unique_ptr<ZRV2_point>> points;
  std::vector<std::unique_ptr<ZRV2_one_dimension_point>> data;
  ZRV2_ellipse_condition_record records[5];
};

TEST_F(EllipseFiveConditionsTest, FivePointsOnACircleGiveThatCircle) {
  const double angles[5] = {0.1, 1.3, 2.2, 3.9, 5.0};
  through_circle_points(angles);
  ZRV2_transform_2d out;
  double parameters[5] = {-1.0, -1.0, -1.0, -1.0, -1.0};
  ASSERT_EQ(zrv2_place_ellipse_by_five_conditions(records, out, parameters, 0), 2);
  ellipse.apply_transform(out, 0);
  V centre;
  ellipse.ellipse_center(centre, 1);
  EXPECT_NEAR(centre.x, 1.0, 1e-9);
  EXPECT_NEAR(centre.y, 1.0, 1e-9);
  EXPECT_NEAR(ellipse.ellipse_major_radius(1), 2.0, 1e-9);
  EXPECT_NEAR(ellipse.ellipse_minor_radius(1), 2.0, 1e-9);
  for (int i = 0; i < 5; ++i) {
    // Each parameter is where its point lies on the placed ellipse, and it became the help parameter.
    V p;
    zrv2_ellipse_point_at(p, &ellipse, parameters[i]);
    EXPECT_NEAR(p.x, 1.0 + 2.0 * std::cos(angles[i]), 1e-9) << i;
    EXPECT_NEAR(p.y, 1.0 + 2.0 * std::sin(angles[i]), 1e-9) << i;
    double t = -1.0;
    data[static_cast<size_t>(i)]->help_parameter_on(&ellipse, &t);
    EXPECT_NEAR(std::remainder(t - parameters[i], 6.283185307179586), 0.0, 1e-12) << i;
  }
}

TEST_F(EllipseFiveConditionsTest, RefusedInputsLeaveEverythingAlone) {
  const double angles[5] = {0.1, 1.3, 2.2, 3.9, 5.0};
  through_circle_points(angles);
  double parameters[5] = {-1.0, -1.0, -1.0, -1.0, -1.0};
  ZRV2_transform_2d out;
  EXPECT_EQ(zrv2_place_ellipse_by_five_conditions(nullptr, out, parameters, 0), 0);
  EXPECT_EQ(zrv2_place_ellipse_by_five_conditions(records, out, nullptr, 0), 0);
  // Another kind of geometry as a condition.
  ZRV2_ellipse other(nullptr, V(5.0, 5.0), V(1.0, 0.0), 1.0, 0.5, &state, ctx());
  ZRV2_geometry* const kept = records[2].other;
  records[2].other = &other;
  EXPECT_EQ(zrv2_place_ellipse_by_five_conditions(records, out, parameters, 0), 0);
  records[2].other = kept;
  // Two coincident points.
  records[3].other = records[1].other;
  EXPECT_EQ(zrv2_place_ellipse_by_five_conditions(records, out, parameters, 0), 0);
  EXPECT_TRUE(out.is_identity(1e-15, 1e-15));
  EXPECT_EQ(out.rc1, 0.0);
  EXPECT_EQ(out.rc2, 0.0);
  for (double p : parameters) EXPECT_EQ(p, -1.0);
}

}  // namespace
}  // namespace resolve_test
