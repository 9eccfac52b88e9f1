#pragma once
// A context record and a solve state for spline geometry tests, and a builder of splines from plain
// arrays.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/curves/spline.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"

namespace spline_test {

using V = ZRV2_vector_2d;

class SplineFixture : public ::testing::Test {
 protected:
  SplineFixture() {
    state.phase = 0;
    state.size_tolerance = 1e-9;
  }

  // An application-owned spline of the given order over the points, weights (empty: all 1) and knots.
  std::unique_ptr<ZRV2_spline> make(int order, const std::vector<V>& points, const std::vector<double>& knots,
                                    const std::vector<double>& weights = {}, int periodic = 0, int internal = 0) {
    auto spline = std::make_unique<ZRV2_spline>(&owner_tag, &state, &context, internal);
    const int rational = weights.empty() ? 0 : 1;
    spline->set_data(periodic, rational, order, static_cast<int>(points.size()), points.data(),
                     weights.empty() ? nullptr : weights.data(), knots.data(), 1);
    return spline;
  }

  int owner_tag = 0;
  ZRV2_manager_globals context{nullptr, 1e-4, 1e-9};
  ZRV2_solve_state state;
};

inline void expect_point(const V& got, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
}

}  // namespace spline_test
