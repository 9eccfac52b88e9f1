// The feet of the normals through a point, over a bounded curve's whole range, and the projection that
// falls back on them when the search from its start parameter runs off an end. The curve is the
// parabola (t, t^2) on [-1, 2], whose feet the tests know in closed form: through (0, 2) the normals
// meet it at t = 0 (distance 2) and t = sqrt(1.5) (distance sqrt(1.75)); t = -sqrt(1.5) lies outside.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/newton/bound_handler.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/normal_foot_search.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/normal_contact.h"
#include "test_curve_newton_fixture.h"

namespace {

using curve_newton_test::ClosedCurve;
using curve_newton_test::CurveFixture;
using V = ZRV2_vector_2d;

class NormalFootSearch : public CurveFixture {
 protected:
  NormalFootSearch() { parabola->set_handler(&limits); }
  std::unique_ptr<ClosedCurve> parabola_ = ClosedCurve::parabola(&state, ctx());
  ClosedCurve* parabola = parabola_->bounded(-1.0, 2.0);
  ZRV2_para_limits limits{parabola, 2.0, -1.0};
};

}  // namespace

TEST_F(NormalFootSearch, NearestFootOverTheWholeRange) {
  struct Case {
    const char* what;
    V q;
    bool found;
    double t;
  };
  const Case cases[] = {
      // Two feet inside the range: the nearer one wins over the one at the vertex.
      {"two feet", V(0.0, 2.0), true, std::sqrt(1.5)},
      // 2 t^3 + t + 3 vanishes at t = -1: the radius to the lower end is normal there.
      {"foot at the end", V(-3.0, 0.0), true, -1.0},
      // 2 t^3 + t + 4 vanishes only below the range: no normal meets the curve.
      {"no foot", V(-4.0, 0.0), false, 7.0},
      {"not finite", V(std::numeric_limits<double>::quiet_NaN(), 0.0), false, 7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double t = 7.0;
    EXPECT_EQ(zrv2_nearest_normal_foot(parabola, c.q, 0.0, &t), c.found);
    EXPECT_NEAR(t, c.t, 1e-9);
  }
}

// From the lower end the distance to (0, 2) grows, so the local projection stops at the end and
// finds nothing; the fallback answers the nearest foot, to the precision of the projection. From a
// start near the vertex the local answer is kept, though another foot is nearer.
TEST_F(NormalFootSearch, ProjectionFallsBackOnTheNearestFoot) {
  const V q(0.0, 2.0);
  double t = 0.0;
  V foot;
  ASSERT_FALSE(zrv2_project_point_to_curve(q, -1.0, parabola, &foot, &t, nullptr));
  ASSERT_TRUE(zrv2_normal_foot_from(q, -1.0, parabola, &foot, &t, nullptr));
  EXPECT_NEAR(t, std::sqrt(1.5), 1e-8);
  EXPECT_NEAR(foot.x, std::sqrt(1.5), 1e-8);
  EXPECT_NEAR(foot.y, 1.5, 1e-8);

  ASSERT_TRUE(zrv2_normal_foot_from(q, 0.1, parabola, &foot, &t, nullptr));
  EXPECT_NEAR(t, 0.0, 1e-8);

  t = 5.0;
  EXPECT_FALSE(zrv2_normal_foot_from(V(-4.0, 0.0), 0.0, parabola, &foot, &t, nullptr));
}

TEST_F(NormalFootSearch, RadiusIsNormalOnlyAtAFoot) {
  const V q(0.0, 2.0);
  EXPECT_TRUE(zrv2_radius_is_normal_to_curve(parabola, std::sqrt(1.5), q));
  EXPECT_TRUE(zrv2_radius_is_normal_to_curve(parabola, 0.0, q));
  EXPECT_FALSE(zrv2_radius_is_normal_to_curve(parabola, 1.0, q));
  // Within the linear resolution of the centre no direction can be judged.
  EXPECT_TRUE(zrv2_radius_is_normal_to_curve(parabola, 1.0, V(1.0, 1.0)));
  // A contact a hundredth of the linear resolution along the curve from the foot still counts.
  const double lin = ctx()->linear_resolution;
  EXPECT_TRUE(zrv2_radius_is_normal_to_curve(parabola, std::sqrt(1.5) + 0.01 * lin, q));
  EXPECT_FALSE(zrv2_radius_is_normal_to_curve(parabola, std::sqrt(1.5) + 100.0 * lin, q));
}

// A TANGENT between a circle about (0, 2) and the parabola, its contact parameter stored in the data
// and taken as it stands: at the foot sqrt(1.5) the circle touches the parabola; at t = 1 a circle
// through (1, 1) has the right distance to the help point but crosses the curve there. Either order
// of the pair is judged alike.
TEST_F(NormalFootSearch, StoredContactHoldsOnlyAlongANormal) {
  struct Case {
    double t;
    bool normal;
  };
  for (const Case c : {Case{std::sqrt(1.5), true}, Case{1.0, false}}) {
    SCOPED_TRACE("contact at " + std::to_string(c.t));
    V at;
    parabola->evaluate(c.t, &at, nullptr, nullptr, 1, 2);
    zrv_test::FakeGeometry* const fc = app.add_circle(0.0, 2.0, std::hypot(at.x, at.y - 2.0), "c");
    ZRV2_circle circle(fc, &state, ctx());
    circle.load_from_owner();
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_TANGENT, 0.0, fc, fc, "t");
    ZRV2_one_dimension_point data(d, nullptr, TANGENT, ctx(), parabola, 0, &circle);
    data.help_point_on(parabola)->set_parameter(c.t);
    data.set_help_parameter_on(parabola, c.t);
    EXPECT_EQ(zrv2_circle_curve_contact_is_normal(&circle, parabola, &data, 0), c.normal);
    EXPECT_EQ(zrv2_circle_curve_contact_is_normal(parabola, &circle, &data, 0), c.normal);
  }
}
