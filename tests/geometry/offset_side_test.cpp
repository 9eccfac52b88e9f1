// The side on which a dimension's other geometry lies relative to a curve, at the dimension's help
// parameter on the curve: the offset geometry node chooses its solution by it.

#include "geometry/curves/offset_side.h"

#include <gtest/gtest.h>

#include <memory>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

namespace {

// The parabola (t, t^2 + lift) run left to right, or a curve standing still at the origin.
class Parabola : public ZRV2_geometry {
 public:
  Parabola(void* handle, ZRV2_solve_state* state, ZRV2_manager_globals* context, double lift, bool still = false)
      : ZRV2_geometry(PARAMETRIC, handle, state, context, 0), lift_(lift), still_(still) {}
  bool limits(double& maximum, double& minimum) override {
    maximum = 10.0;
    minimum = -10.0;
    return true;
  }
  bool has_bounds() override { return true; }
  double parameter_tolerance() override { return 1e-9; }
  void evaluate(double t, ZRV2_vector_2d* p, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    const double k = still_ ? 0.0 : 1.0;
    if (p != nullptr) p->assign(k * t, k * (t * t + lift_));
    if (d1 != nullptr) d1->assign(k, k * 2.0 * t);
    if (d2 != nullptr) d2->assign(0.0, k * 2.0);
  }
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int) override {
    out.assign(0.0, lift_);
    return out;
  }

 private:
  double lift_;
  bool still_;
};

class OffsetSideTest : public geometry_test::GeometryFixture {
 protected:
  void SetUp() override {
    app.enable_dimension_parameters();
    app.register_with(system);
  }
  // A DISTANCE from `curve` to `other` whose help point on the curve stands at t.
  std::unique_ptr<ZRV2_one_dimension_point> distance(ZRV2_geometry* curve, zrv_test::FakeGeometry* handle,
                                                     ZRV2_geometry* other, zrv_test::FakeGeometry* other_handle,
                                                     double t) {
    zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, handle, other_handle, "d");
    d->has_parameters = true;
    d->parameters[0] = t;
    auto data = std::make_unique<ZRV2_one_dimension_point>(d, nullptr, DISTANCE, ctx(), curve, 0, other);
    data->reload_help_points();
    data->first_end().placed = 1;
    return data;
  }
};

TEST_F(OffsetSideTest, OtherGeometryToTheLeftOfTheCurveIsSideTwo) {
  zrv_test::FakeGeometry* const fa = app.add_point(0.0, 0.0, "a");
  Parabola a(fa, &state, ctx(), 0.0);
  struct LineCase {
    double y;
    int side;
  };
  // The parabola's tangent parallel to a horizontal line is at its vertex, heading +x: above is left.
  for (const LineCase& k : {LineCase{3.0, 2}, LineCase{-3.0, 1}}) {
    zrv_test::FakeGeometry* const fl = app.add_line(0.0, k.y, 1.0, 0.0, "l");
    ZRV2_line line(fl, &state, ctx());
    line.load_from_owner();
    auto data = distance(&a, fa, &line, fl, 0.4);
    EXPECT_EQ(zrv2_offset_help_point_side(ZRV2_resolve_record(&a, &line, data.get())), k.side) << k.y;
  }
  // Against a curve, B's point at its own help parameter: the lifted parabola touches A's normal at
  // the vertices, above A; the lowered one below it.
  for (const LineCase& k : {LineCase{3.0, 2}, LineCase{-3.0, 1}}) {
    zrv_test::FakeGeometry* const fb = app.add_point(0.0, 0.0, "b");
    Parabola b(fb, &state, ctx(), k.y);
    auto data = distance(&a, fa, &b, fb, 0.1);
    EXPECT_EQ(zrv2_offset_help_point_side(ZRV2_resolve_record(&a, &b, data.get())), k.side) << k.y;
  }
}

TEST_F(OffsetSideTest, NoSideForOtherKindsMissingGeometryOrAStandingCurve) {
  zrv_test::FakeGeometry* const fa = app.add_point(0.0, 0.0, "a");
  zrv_test::FakeGeometry* const fl = app.add_line(0.0, 3.0, 1.0, 0.0, "l");
  Parabola a(fa, &state, ctx(), 0.0);
  ZRV2_line line(fl, &state, ctx());
  line.load_from_owner();
  auto data = distance(&a, fa, &line, fl, 0.0);
  ZRV2_point p(ZRV2_vector_2d(0.0, 3.0), &state, ctx());
  EXPECT_EQ(zrv2_offset_help_point_side(ZRV2_resolve_record(&a, &p, data.get())), -1);
  EXPECT_EQ(zrv2_offset_help_point_side(ZRV2_resolve_record(&a, nullptr, data.get())), -1);
  EXPECT_EQ(zrv2_offset_help_point_side(ZRV2_resolve_record(nullptr, &line, data.get())), -1);
  EXPECT_EQ(zrv2_offset_help_point_side(ZRV2_resolve_record(&a, &line, nullptr)), -1);
  // A curve without a direction at its help parameter tells no side.
  Parabola still(fa, &state, ctx(), 0.0, true);
  auto on_still = distance(&still, fa, &line, fl, 0.0);
  EXPECT_EQ(zrv2_offset_help_point_side(ZRV2_resolve_record(&still, &line, on_still.get())), -1);
}

}  // namespace
