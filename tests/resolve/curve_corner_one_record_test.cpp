// One-record placements against the corner of a curve: the moved geometry takes its distance from
// the corner point along the direction the corner's normal fan allows.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/queries/help_point_placement.h"
#include "resolve/compute_fixture.h"
#include "resolve/resolve_record.h"
#include "support/fake_curves.h"

namespace {

using V = ZRV2_vector_2d;

class CurveCornerOneRecordTest : public compute_test::ComputeFixture {};

// A point held 1 from the V (u, |u|) by a help point kept on its corner, its sign made + by an explicit
// alignment whose directions are opposed. Below the corner, inside the fan of the two pieces' normals,
// it moves along its own direction from the corner; beyond either piece's normal it moves along that
// piece's normal (the normals turned below the V, the side of the corner's mean normal). The V moved
// against the point takes the same direction.
TEST_F(CurveCornerOneRecordTest, PointOffACornerMovesAlongTheNormalItsFootAllows) {
  zrv_test::install_v_curve_callbacks(app);
  app.register_with(system);
  const double h = std::sqrt(0.5);
  const double s = std::hypot(0.3, 1.0);
  struct Case {
    const char* what;
    V start;
    V placed;
  };
  const Case cases[] = {
      {"inside the fan", V(0.3, -1.0), V(0.3 / s, -1.0 / s)},
      {"beyond the upper piece's normal", V(2.0, -0.5), V(h, -h)},
      {"beyond the lower piece's normal", V(-2.0, -0.5), V(-h, -h)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zrv_test::FakeGeometry* const owner = app.add_point(0, 0);
    owner->type = ZRV_PARAMETRIC;
    ZRV2_geometry* const vg = add(owner, kGKindParametric)->geometry_object();
    ZRV2_geometry* const pg = point(c.start.x, c.start.y)->geometry_object();
    zrv_test::FakeDimension* fd = app.add_dimension(ZRV_DISTANCE, 1.0, nullptr, nullptr);
    ZRV2_one_dimension_point data(fd, nullptr, DISTANCE, ctx(), vg, 0, pg);
    zrv2_set_help_parameter(vg, &data, 0.0);
    data.first_end().placed = 1;
    data.first_end().help_point->set_lasting_mark(1);
    data.set_flag(ZRV2_dimension_data::kAlignmentSpecified);
    ZRV2_resolve_record r(pg, vg, &data);
    r.value = 1.0;
    r.a_first = 1;
    ZRV2_transform_2d out;
    ASSERT_EQ(r.translate_point_to_curve(out), 2);
    V p = c.start;
    out.apply_exact(p);
    EXPECT_NEAR(p.x, c.placed.x, 1e-9);
    EXPECT_NEAR(p.y, c.placed.y, 1e-9);
    double t = -9.0;
    data.help_parameter_on(vg, &t);
    EXPECT_NEAR(t, 0.0, 1e-12);
    // The V moved against the point instead takes the same direction: its corner lands 1 behind the
    // point along it.
    ZRV2_resolve_record back(vg, pg, &data);
    back.value = 1.0;
    back.a_first = 1;
    ZRV2_transform_2d moved;
    ASSERT_EQ(back.place_curve_against_point(moved), 2);
    V corner(0.0, 0.0);
    moved.apply_exact(corner);
    EXPECT_NEAR(corner.x, c.start.x - c.placed.x, 1e-9);
    EXPECT_NEAR(corner.y, c.start.y - c.placed.y, 1e-9);
  }
}

}  // namespace
