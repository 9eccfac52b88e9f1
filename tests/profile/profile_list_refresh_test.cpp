// The profile interface's refresh of every system's lists: statuses are derived again from the
// present positions, so a solved constraint that the application moved out of true is
// reported not consistent, and one that still holds stays solved. Nothing moves.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

namespace {

class ProfileListRefreshTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
};

// A point at distance 5 from a fixed point, solved from (1, 1), then moved by the application to `x`
// on the axis and reloaded.
TEST_F(ProfileListRefreshTest, StatusesFollowThePresentPositions) {
  struct Case {
    const char* name;
    double x;
    int status;
  } const cases[] = {{"still at distance 5", 5.0, D_SOLVED}, {"moved to distance 6", 6.0, D_NOT_CONSISTENT_UNKNOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const a = point(0, 0);
    zrv_test::FakeGeometry* const pg = app.add_point(1, 1);
    ZRV2_g_node* const p = ZRV_add_g(h, pg);
    ZRV_fix(h, a);
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, nullptr, nullptr), a, p);
    ASSERT_NE(d, nullptr);
    ZRV2_g_node* const all[] = {a, p};
    ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    double out[2];
    itf()->current_point_position(out, p);
    ASSERT_NEAR(std::hypot(out[0], out[1]), 5.0, 1e-9);
    ASSERT_EQ(ZRV_status_d(h, d), D_SOLVED);

    pg->x = c.x;
    pg->y = 0.0;
    ASSERT_EQ(itf()->reload_geometries(), 0);
    EXPECT_EQ(itf()->refresh_system_lists(), 0);
    EXPECT_EQ(ZRV_status_d(h, d), c.status);
    itf()->current_point_position(out, p);
    EXPECT_NEAR(out[0], c.x, 1e-9);
    EXPECT_NEAR(out[1], 0.0, 1e-9);
    // The scope of the call is closed again.
    EXPECT_EQ(m()->context->cache_in_use, 0);
    ZRV_erase_g(h, a);
    ZRV_erase_g(h, p);
  }
}

}  // namespace
