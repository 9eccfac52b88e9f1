// Placement of one geometry from one or two constraints to fixed geometry, checked by position.

#include "sets/closed_form_placement.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/copy_geometry.h"
#include "resolve/compute_fixture.h"

namespace {

constexpr double kTol = 1e-9;

class ClosedFormPlacementTest : public compute_test::ComputeFixture {
 protected:
  // A valued constraint from `moved` to `far`; answers the end link at `moved`.
  ZRV2_h_node* valued(ZRV2_g_node* moved, ZRV2_g_node* far, int kind, double value) {
    auto* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, value), moved, far, &dims, kind, nullptr, 0);
    d->equation_count_ = 1;
    return d->first_link();
  }
  // Where `g`'s reference point lands under `t`, without moving `g`.
  static ZRV2_vector_2d moved_position(ZRV2_g_node* g, const ZRV2_transform_2d& t) {
    ZRV2_copy_geometry copy(*g->geometry_object());
    copy.apply_transform(t, 0);
    ZRV2_vector_2d p;
    copy.reference_point(p, 1);
    return p;
  }
};

TEST_F(ClosedFormPlacementTest, PointByOneDistanceMovesAlongTheJoiningLine) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(10, 0);
  ZRV2_h_node* l = valued(p, q, DISTANCE, 4.0);
  ASSERT_NE(l, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_resolve_by_one_link(l, 0, 0, 0, t, nullptr), 2);
  const ZRV2_vector_2d m = moved_position(p, t);
  EXPECT_NEAR(m.x, 6.0, kTol);
  EXPECT_NEAR(m.y, 0.0, kTol);
}

}  // namespace
