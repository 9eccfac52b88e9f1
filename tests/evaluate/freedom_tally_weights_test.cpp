// The freedom tally of a list counts the weights of the curves in it: one per control point of a
// rational spline, the shape weight of a conic, none for a polynomial spline.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "evaluate/post_solve.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

// Adds a polynomial spline, a rational spline and a conic to one dimension system and reads the
// weight total of its unknown list after each. The constructor builds the system in the member
// buffer and registers it with the fake application, so h is ready before a curve builder uses it.
// Nothing is removed between the steps, so the totals accumulate: 0, then 4, then 5.
class FreedomTallyWeightsTest : public ::testing::Test {
 protected:
  FreedomTallyWeightsTest() {
    // Placement new puts the system in the fixture's own buffer, so it must be ended through
    // ZRV_delete_dimension_system and not by a delete expression.
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~FreedomTallyWeightsTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* spline(bool rational) {
    double points[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    double weights[4] = {1.0, 2.0, 0.5, 1.0};
    // Eight knots are four control points plus degree 3 plus 1; with both ends repeated four times
    // the curve is a single cubic span.
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    // The weights bit is set for a rational spline alone, although cp_weights is filled in either
    // way.
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | (rational ? ZRV_BS_CP_WEIGHTS : 0);
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = rational ? ZRV_BS_RATIONALITY_RAT : ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = points;
    r.cp_weights = weights;
    r.knots = knots;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, app.add_point(0, 0), &r, &status);
    EXPECT_NE(node, nullptr) << status;
    return node;
  }
  ZRV2_g_node* conic() {
    // The three control points join the system as nodes of their own, yet they add nothing to the
    // weight total.
    ZRV2_g_node* points[3] = {ZRV_add_g(h, app.add_point(0, 0)), ZRV_add_g(h, app.add_point(1, 2)),
                              ZRV_add_g(h, app.add_point(2, 0))};
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_G_NODES;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = 0.5;
    r.cp_n = 3;
    r.cp_g_nodes = points;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_conic_g(h, app.add_point(0, 0), &r, &status);
    EXPECT_NE(node, nullptr) << status;
    return node;
  }
  int weights_in_unknown_list() {
    int weights = 0;
    zrv2_tally_list_freedoms(&h->manager->root_system->unknown_list, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, &weights, nullptr);
    return weights;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

TEST_F(FreedomTallyWeightsTest, CurveWeightsByKind) {
  ASSERT_NE(spline(false), nullptr);
  EXPECT_EQ(weights_in_unknown_list(), 0);
  ASSERT_NE(spline(true), nullptr);
  EXPECT_EQ(weights_in_unknown_list(), 4);
  ASSERT_NE(conic(), nullptr);
  // The conic adds 1 for its shape and not 3 for its control points: 4 + 1 = 5.
  EXPECT_EQ(weights_in_unknown_list(), 5);
}

}  // namespace
