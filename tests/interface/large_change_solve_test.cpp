// Large changes solved by continuation: a ring of equal chords on a circle, solved at one radius, has
// its radius dimension edited to a value hundreds of times larger. The plain strategies leave the
// group where it was; with large-change solving on, the group is walked from its solved state to the
// new radius in steps and closes on the regular polygon. Checked with distances the test measures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class LargeChangeRingTest : public ::testing::Test {
 protected:
  LargeChangeRingTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~LargeChangeRingTest() override { ZRV_delete_dimension_system(h); }

  // n points on a circle of radius r about a fixed centre, the first on a fixed axis, all chords equal;
  // drawn close to the regular polygon.
  void build(int n, double r) {
    const double pi = std::acos(-1.0);
    zrv_test::FakeGeometry* const axis = app.add_line(0, 0, 1, 0, "X");
    centre = app.add_point(0, 0, "O");
    zrv_test::FakeGeometry* const circle = app.add_circle(0, 0, r, "C");
    ZRV2_g_node* const n_axis = ZRV_add_g(h, axis);
    ZRV2_g_node* const n_centre = ZRV_add_g(h, centre);
    ZRV2_g_node* const n_circle = ZRV_add_g(h, circle);
    ZRV_fix(h, n_axis);
    ZRV_fix(h, n_centre);
    std::vector<ZRV2_g_node*> nodes;
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * pi * i / n;
      corners.push_back(app.add_point(r * std::cos(a) + 0.3 * std::sin(i + 1.0), r * std::sin(a)));
      nodes.push_back(ZRV_add_g(h, corners.back()));
    }
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, centre, circle), n_centre, n_circle), nullptr);
    radius = app.add_dimension(ZRV_RADIUS, r, circle);
    radius_node = ZRV_add_r(h, radius, n_circle);
    ASSERT_NE(radius_node, nullptr);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corners[0], axis), nodes[0], n_axis), nullptr);
    for (int i = 0; i < n; ++i)
      ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corners[i], circle), nodes[i], n_circle), nullptr);
    for (int i = 0; i + 1 < n; ++i)
      ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, corners[i], corners[i + 1]), nodes[i],
                           nodes[i + 1], nodes[i + 1], nodes[(i + 2) % n]),
                nullptr);
  }

  // The largest deviation from the ring about the centre with radius r and equal chords.
  double deviation(double r) const {
    const std::size_t n = corners.size();
    double e = std::fabs(corners[0]->y);
    for (std::size_t i = 0; i < n; ++i) {
      const auto* p = corners[i];
      const auto* q = corners[(i + 1) % n];
      const auto* o = corners[(i + 2) % n];
      e = std::max(e, std::fabs(std::hypot(p->x - centre->x, p->y - centre->y) - r));
      e = std::max(e, std::fabs(std::hypot(p->x - q->x, p->y - q->y) - std::hypot(q->x - o->x, q->y - o->y)));
    }
    return e;
  }

  // Solves at radius 30, then edits the radius and evaluates again; the deviation from the new ring.
  double edit_radius(double edited, bool large_change) {
    build(5, 30.0);
    ZRV_set_option(h, large_change ? ZRV_OP_LARGE_CHANGE_SOLVING_ON : ZRV_OP_LARGE_CHANGE_SOLVING_OFF);
    ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE);
    EXPECT_LT(deviation(30.0), 1e-9);
    radius->value = edited;
    ZRV_changed_r(h, radius_node, CHANGED_UNTIL_RE_EVALUATE);
    ZRV_re_evaluate(h, 0, nullptr, 1, ZRV_STANDARD_SOLVE);
    return deviation(edited);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::FakeGeometry* centre = nullptr;
  std::vector<zrv_test::FakeGeometry*> corners;
  zrv_test::FakeDimension* radius = nullptr;
  ZRV2_r_node* radius_node = nullptr;
};

TEST_F(LargeChangeRingTest, PlainStrategiesLeaveAHugeRadiusEditUnsolved) { EXPECT_GT(edit_radius(1e4, false), 1.0); }

TEST_F(LargeChangeRingTest, ContinuationWalksTheRingToAHugeRadius) {
  EXPECT_LT(edit_radius(1e4, true), 1e-8 * 1e4);
  EXPECT_EQ(ZRV_status_r(h, radius_node), D_SOLVED);
}

}  // namespace
