#pragma once
// A straight kit-made curve along the x axis (the point at parameter t is (t, 0)), enough for a
// geometry node of the parametric kind in tests and benchmarks that need curves without an
// application behind them.

#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace numeric_test {

class StraightCurve : public ZRV2_geometry {
 public:
  StraightCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0) {}
  void evaluate(double t, ZRV2_vector_2d* p, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (p != nullptr) *p = ZRV2_vector_2d(t, 0.0);
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0, 0.0);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, 0.0);
  }
};

}  // namespace numeric_test
