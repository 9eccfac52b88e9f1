#include "geometry/queries/curve_help_parameters.h"

#include <gtest/gtest.h>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_status.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace {

// A curve whose parameter tolerance the test sets.
class ToleranceCurve : public ZRV2_geometry {
 public:
  explicit ToleranceCurve(double tolerance) : ZRV2_geometry(PARAMETRIC, nullptr, nullptr, nullptr, 1), t_(tolerance) {}
  double parameter_tolerance() override { return t_; }

 private:
  double t_;
};

TEST(CheckParaTest, RecordsTheBoundAParameterLiesOnWithinTheCurveTolerance) {
  ToleranceCurve curve(1e-6);
  ZRV2_function_bound bound(2.0);
  struct Case {
    double x;
    bool on;
  } cases[] = {{2.0, true}, {2.0 + 5e-7, true}, {2.0 - 5e-7, true}, {2.0 + 2e-6, false}, {1.999, false}};
  for (const Case& c : cases) {
    ZRV2_bound_status status;
    ZRV2_check_para check(c.x, &curve, &status);
    EXPECT_DOUBLE_EQ(check.tolerance(), 1e-6);
    bound.accept(check, 1e-10, 2.220446049250313e-15);
    EXPECT_EQ(status.bound1 == &bound, c.on) << c.x;
  }
  // Strict tests: with no tolerance not even the bound's own parameter lies on it.
  ZRV2_bound_status status;
  ZRV2_check_para exact(2.0, nullptr, &status);
  bound.accept(exact, 1e-10, 2.220446049250313e-15);
  EXPECT_EQ(status.bound1, nullptr);
}

}  // namespace
