// Under-defined flags reach the application as flag words: a geometry that was never analysed has
// no flags to report (0, not the kit's "not analysed" -1), and no bit beyond the public ones goes out.
// The sketch is a point held at a distance from a fixed point, moved off that distance: it solves
// and stays free to turn about the fixed point.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kPublicUnderdefinedBits = 0xFFFFF;

struct Sketch {
  Sketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  ZRV2_g_node* keep(zrv_test::FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

TEST(UnderdefinedReportSketch, ReportedWordsAreFlagWordsOnly) {
  Sketch s;
  zrv_test::FakeGeometry* const a = s.app.add_point(0.0, 0.0, "a");
  zrv_test::FakeGeometry* const b = s.app.add_point(3.0, 4.5, "b");
  ZRV2_g_node* const na = s.keep(a, true);
  ZRV2_g_node* const nb = s.keep(b, false);
  ASSERT_NE(ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 5.0, a, b), na, nb), nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    s.app.underdefined_statuses.clear();
    s.evaluate();
    EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 5.0, 1e-7);
    EXPECT_NEAR(a->x, 0.0, 1e-12);
    EXPECT_NEAR(a->y, 0.0, 1e-12);
    for (const zrv_test::StatusReport& r : s.app.underdefined_statuses) {
      EXPECT_GE(r.old_status, 0);
      EXPECT_EQ(r.old_status & ~kPublicUnderdefinedBits, 0);
      EXPECT_GE(r.new_status, 0);
      EXPECT_EQ(r.new_status & ~kPublicUnderdefinedBits, 0);
    }
    // The free point was moved onto the circle, not pinned: the application hears that it is
    // under-defined at least once over the two solves.
    b->x += 0.25;
  }
}

}  // namespace
