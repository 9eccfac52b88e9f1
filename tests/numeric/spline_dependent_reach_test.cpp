// Which control points of a spline move its curve at a help parameter: those of the knot span that
// holds the parameter, by node or by identity class.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "numeric/spline_dependent_reach.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_add.h"
#include "zrv/zrv_curves.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

// Five control-point nodes and one flexible spline are built afresh for each test; the tests then
// ask about nodes from `cps` or about stray points that the spline does not use.
class SplineDependentReachTest : public RowsFixture {
 protected:
  // A quadratic over five control points with knots 0 0 0 1 2 3 3 3: the span [0, 1) is moved by
  // points 0-2, [1, 2) by 1-3 and [2, 3] by 2-4.
  void SetUp() override {
    // Node j takes the same coordinate pair that `cp` gives the spline, so node 3 sits at (3, 2).
    for (int j = 0; j < 5; ++j) cps[j] = ZRV_add_g(system, app.add_point(cp[2 * j], cp[2 * j + 1]));
    ZRV_spline_data data{};
    data.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
                ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_G_NODES;
    data.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    data.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    data.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    data.degree = 2;
    data.cp_n = 5;
    data.cp_vectors = cp;
    data.knots = knots;
    data.cp_g_nodes = cps;
    int status = -1;
    spline = zrv2_as_spline_node(ZRV_add_spline_g(system, app.add_point(0, 0, "spline"), &data, &status));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use `spline`
    // without a null check.
    ASSERT_NE(spline, nullptr);
  }

  double cp[10] = {0, 0, 1, 2, 2, 0, 3, 2, 4, 0};
  // The length must be cp_n + degree + 1 = 5 + 2 + 1 = 8.
  double knots[8] = {0, 0, 0, 1, 2, 3, 3, 3};
  ZRV2_g_node* cps[5] = {};
  ZRV2_spline_g_node* spline = nullptr;
};

TEST_F(SplineDependentReachTest, OnlyTheControlPointsOfTheParametersSpanMoveTheCurveThere) {
  const struct {
    int driver;
    double t;
    bool moved;
  } cases[] = {
      {4, 0.5, false}, {4, 1.5, false}, {4, 2.5, true}, {0, 0.5, true},
      {0, 1.5, false}, {2, 0.5, true},  {2, 2.5, true}, {3, 3.0, true},
  };
  // At 2.5 the span starts at knot index 4, so points 4 - 2 = 2 to 4 count. The end parameter 3.0
  // belongs to the last span, and point 3 counts there although its basis value is zero: the
  // answer goes by span, not by weight.
  for (const auto& c : cases)
    EXPECT_EQ(zrv2_spline_parameter_moved_by(spline, c.t, cps[c.driver]), c.moved)
        << "control point " << c.driver << " at " << c.t;
}

TEST_F(SplineDependentReachTest, ANodeOfTheDriversIdentityClassCountsAsTheDriver) {
  ZRV2_g_node* tied = point(9.0, 9.0);
  EXPECT_FALSE(zrv2_spline_parameter_moved_by(spline, 2.5, tied));
  // The point at (9, 9) is not one of the spline's nodes, so the shared class alone makes it stand
  // for control point 4. It takes on that point's reach and no more: 2.5 is moved, 0.5 is not.
  tied->identity_class = 7;
  cps[4]->identity_class = 7;
  EXPECT_TRUE(zrv2_spline_parameter_moved_by(spline, 2.5, tied));
  EXPECT_FALSE(zrv2_spline_parameter_moved_by(spline, 0.5, tied));
  // Without a class nothing is tied.
  tied->identity_class = 0;
  // The two classes are equal again, but at 0, so comparing them for equality is not enough: 0 has
  // to mean no class.
  cps[4]->identity_class = 0;
  EXPECT_FALSE(zrv2_spline_parameter_moved_by(spline, 2.5, tied));
}

TEST_F(SplineDependentReachTest, OnlyAControlPointOrItsIdentityDrivesTheSplineLocally) {
  ZRV2_g_node* other = point(9.0, 9.0);
  EXPECT_TRUE(zrv2_spline_driven_by_control_point(spline, cps[2]));
  EXPECT_FALSE(zrv2_spline_driven_by_control_point(spline, other));
  other->identity_class = 5;
  cps[1]->identity_class = 5;
  EXPECT_TRUE(zrv2_spline_driven_by_control_point(spline, other));
  // With a first argument that is no spline the answer is false, the opposite of what
  // `zrv2_spline_parameter_moved_by` gives.
  EXPECT_FALSE(zrv2_spline_driven_by_control_point(point(0.0, 0.0), cps[1]));
}

TEST_F(SplineDependentReachTest, ANodeThatIsNoSplineExcludesNothing) {
  // On the real spline point 4 does not reach 0.5, so true here can only come from the first
  // argument being no spline.
  EXPECT_TRUE(zrv2_spline_parameter_moved_by(point(0.0, 0.0), 0.5, cps[4]));
  EXPECT_TRUE(zrv2_spline_parameter_moved_by(nullptr, 0.5, cps[4]));
}

}  // namespace
}  // namespace rows_test
