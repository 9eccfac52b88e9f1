// Resetting geometry to its cached positions, restoring the full state afterwards, and committing
// the present state into the geometry's own data.

#include "manager/position_reset_services.h"

#include <gtest/gtest.h>

#include "geometry/objects/geometry.h"
#include "profile/drag_to_position.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

namespace {

class PositionResetServicesTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  static ZRV2_vector_2d where(ZRV2_g_node* p, int transformed = 1) {
    ZRV2_vector_2d q;
    p->geometry_object()->point_position(q, transformed);
    return q;
  }
  static void shift(ZRV2_g_node* p, double dx, double dy) {
    p->geometry_object()->translate(ZRV2_vector_2d(dx, dy), 1);
  }
  void expect_at(ZRV2_g_node* p, double x, double y, int transformed = 1) const {
    EXPECT_NEAR(where(p, transformed).x, x, r());
    EXPECT_NEAR(where(p, transformed).y, y, r());
  }
};

}  // namespace

TEST_F(PositionResetServicesTest, ResetToInitialThenRestoreFullComesBackToTheMovedState) {
  ZRV2_g_node* const p = point(1, 2);
  ZRV2_g_node* const q = point(4, -1);
  ASSERT_EQ(itf()->capture_positions(1), 0);
  shift(p, 3.0, 0.5);
  shift(q, -1.0, 2.0);

  EXPECT_TRUE(zrv2_change_positions(m(), ZRV2_position_change::reset_to_initial));
  expect_at(p, 1, 2);
  expect_at(q, 4, -1);

  EXPECT_TRUE(zrv2_change_positions(m(), ZRV2_position_change::restore_full));
  expect_at(p, 4, 2.5);
  expect_at(q, 3, 1);
}

TEST_F(PositionResetServicesTest, WithoutCachesNothingMoves) {
  ZRV2_g_node* const p = point(1, 2);
  shift(p, 3.0, 0.0);
  for (ZRV2_position_change change : {ZRV2_position_change::reset_to_initial, ZRV2_position_change::reset_to_captured,
                                      ZRV2_position_change::restore_full}) {
    EXPECT_TRUE(zrv2_change_positions(m(), change));
    expect_at(p, 4, 2);
  }
  EXPECT_TRUE(zrv2_change_positions_of_list(nullptr, ZRV2_position_change::restore_full, 1));
  EXPECT_FALSE(zrv2_change_system_positions(nullptr, ZRV2_position_change::restore_full));
}

TEST_F(PositionResetServicesTest, CommitBakesTransformsUnlessOnlyProfileGeometryIsAsked) {
  ZRV2_g_node* const p = point(1, 2);
  shift(p, 3.0, 0.0);
  expect_at(p, 1, 2, 0);

  EXPECT_EQ(itf()->commit_positions(1), 0);  // the application's point has no profile handle
  expect_at(p, 1, 2, 0);

  EXPECT_EQ(itf()->commit_positions(0), 0);
  expect_at(p, 4, 2, 0);
  expect_at(p, 4, 2, 1);
}

// A drag request computes its targets against the reference positions (initial, or captured with
// form code 4) and leaves the geometry where it stood.
TEST_F(PositionResetServicesTest, DragRequestTakesTargetsFromTheReferencePositions) {
  ZRV2_g_node* p = point(1, 2);
  ASSERT_EQ(itf()->capture_positions(1), 0);
  shift(p, 3.0, 0.0);
  ASSERT_EQ(itf()->commit_positions(0), 0);
  ASSERT_EQ(itf()->capture_positions(0), 0);  // captured at (4, 2)
  shift(p, 2.0, 0.0);
  const double along_x[9] = {1, 0, 1, 0, 1, 0, 0, 0, 1};
  const double* const matrices[1] = {along_x};
  struct Case {
    int form_code;
    double target_x;
  };
  for (const Case& c : {Case{0, 2.0}, Case{4, 5.0}}) {
    ASSERT_EQ(itf()->drag_with_values(1, &p, matrices, nullptr, nullptr, 0, c.form_code), 0);
    ASSERT_NE(m()->drag_state, nullptr);
    auto* const target = dynamic_cast<ZRV2_drag_point_position*>(m()->drag_state->target(0));
    ASSERT_NE(target, nullptr);
    EXPECT_NEAR(target->position.x, c.target_x, r()) << c.form_code;
    EXPECT_NEAR(target->position.y, 2.0, r()) << c.form_code;
    expect_at(p, 6, 2);
  }
}
