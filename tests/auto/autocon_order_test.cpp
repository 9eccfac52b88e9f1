// The two orders of automatic constraining: the measure order of the bulk trial (smallest deviation
// first, deviations within the linear resolution equal) and the deferred order (priority, weight,
// deviation, lines, fixed geometry, kind order, the later proposal first). Each case is one pair of
// candidates that differ at the rule being shown and agree at every rule before it.

#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "auto/autoconstrain.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

constexpr double kResolution = 1e-6;  // the resolution handed to both comparisons

class AutoconOrderTest : public ::testing::Test {
 protected:
  AutoconOrderTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    p = ZRV_add_g(h, app.add_point(0, 0));
    q = ZRV_add_g(h, app.add_point(1, 0));
    l = ZRV_add_g(h, app.add_line(0, 1, 1, 0));
    k = ZRV_add_g(h, app.add_line(0, 2, 0, 1));
    c = ZRV_add_g(h, app.add_circle(3, 3, 1));
    fixed = ZRV_add_g(h, app.add_point(5, 5));
    ZRV_fix(h, fixed);
  }
  ~AutoconOrderTest() override { ZRV_delete_dimension_system(h); }

  static ZRV2_autocon_candidate candidate(ZRV2_g_node* a, ZRV2_g_node* b, int sequence) {
    ZRV2_autocon_candidate x;
    x.a = a;
    x.b = b;
    x.sequence = sequence;
    return x;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  ZRV2_g_node *p = nullptr, *q = nullptr, *l = nullptr, *k = nullptr, *c = nullptr, *fixed = nullptr;
};

}  // namespace

TEST_F(AutoconOrderTest, MeasureOrderTakesTheSmallestDeviationFirst) {
  struct Case {
    const char* name;
    double vx, vy;  // measured values
    double kx, ky;  // pop indices
    bool x_after_y;
  } const cases[] = {
      {"larger deviation ranks after", 0.3, 0.1, 0, 1, true},
      {"smaller deviation ranks before", 0.1, 0.3, 1, 0, false},
      {"within the resolution: the larger pop index ranks after", 0.1 + kResolution / 2, 0.1, 0, 1, false},
      {"within the resolution, the other way", 0.1, 0.1 + kResolution / 2, 1, 0, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    ZRV2_autocon_candidate x = candidate(p, q, 1);
    ZRV2_autocon_candidate y = candidate(p, q, 2);
    x.measured = y.measured = 1;
    x.measured_value = t.vx;
    y.measured_value = t.vy;
    x.key = t.kx;
    y.key = t.ky;
    EXPECT_EQ(zrv2_autocon_measure_compare(x, y, kResolution), t.x_after_y);
  }
}

TEST_F(AutoconOrderTest, DeferredOrderDecidesAtTheFirstRuleThatTellsThemApart) {
  struct Case {
    const char* name;
    std::function<void(ZRV2_autocon_candidate&, ZRV2_autocon_candidate&)> set;
    bool x_after_y;
  } const cases[] = {
      {"lower priority ranks after, whatever the weights",
       [](auto& x, auto& y) {
         x.priority = 1.0;
         y.priority = 2.0;
         x.weight = 9.0;
       },
       true},
      {"higher weight ranks before",
       [](auto& x, auto& y) {
         x.weight = 2.0;
         y.weight = 1.0;
       },
       false},
      {"both measured: the larger deviation ranks after",
       [](auto& x, auto& y) {
         x.measured = y.measured = 1;
         x.measured_value = 0.2;
         y.measured_value = 0.1;
       },
       true},
      {"one measured only: the deviation does not decide, the later proposal ranks before",
       [](auto& x, auto& y) {
         x.measured = 1;
         x.measured_value = 0.2;
         (void)y;
       },
       true},
      {"more lines rank before",
       [this](auto& x, auto& y) {
         x.a = l;
         x.b = k;
         y.a = p;
         y.b = l;
       },
       false},
      {"a fixed first geometry ranks before",
       [this](auto& x, auto& y) {
         x.a = q;
         y.a = fixed;
       },
       true},
      {"a fixed second geometry ranks before",
       [this](auto& x, auto& y) {
         x.b = fixed;
         y.b = q;
       },
       false},
      {"first geometries of one identity class, second ones not: the second ones decide by kind, "
       "against the sequence",
       [this](auto& x, auto& y) {
         p->identity_class = q->identity_class = 7;
         x.a = p;
         y.a = q;
         // The second geometries in the order in which the kind order puts x first.
         const bool circle_first = c->compare_kind_order(l) == 1;
         x.b = circle_first ? c : l;
         y.b = circle_first ? l : c;
       },
       false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    p->identity_class = q->identity_class = 0;
    // x is the earlier proposal: with nothing else to tell them apart, x ranks after y.
    ZRV2_autocon_candidate x = candidate(p, q, 1);
    ZRV2_autocon_candidate y = candidate(p, q, 2);
    t.set(x, y);
    EXPECT_EQ(zrv2_autocon_deferred_compare(x, y, kResolution), t.x_after_y);
    // The order is strict: swapping the two answers the other way.
    EXPECT_NE(zrv2_autocon_deferred_compare(y, x, kResolution), t.x_after_y);
  }
}

// Equal in every rule: the later proposal first; geometries of different kinds: the kind order
// decides one way only.
TEST_F(AutoconOrderTest, DeferredOrderFallsBackOnKindOrderThenSequence) {
  const ZRV2_autocon_candidate early = candidate(p, q, 1);
  const ZRV2_autocon_candidate late = candidate(p, q, 2);
  EXPECT_TRUE(zrv2_autocon_deferred_compare(early, late, kResolution));
  EXPECT_FALSE(zrv2_autocon_deferred_compare(late, early, kResolution));
  const ZRV2_autocon_candidate on_point = candidate(p, nullptr, 1);
  const ZRV2_autocon_candidate on_circle = candidate(c, nullptr, 2);
  ASSERT_NE(p->compare_kind_order(c), 0);
  EXPECT_NE(zrv2_autocon_deferred_compare(on_point, on_circle, kResolution),
            zrv2_autocon_deferred_compare(on_circle, on_point, kResolution));
  // The kind order, not the sequence, decided: the later proposal does not always come first.
  const ZRV2_autocon_candidate on_point_late = candidate(p, nullptr, 3);
  EXPECT_EQ(zrv2_autocon_deferred_compare(on_point_late, on_circle, kResolution),
            zrv2_autocon_deferred_compare(on_point, on_circle, kResolution));
}
