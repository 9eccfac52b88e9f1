// The pass that lets a dependent parametric curve follow its drivers before the position
// propagation: with every driver known the curve's relations are flooded and its dependences count
// as used; a driver that has moved makes the curve be read again from the application at once and
// queued to be read again later. A driver that is not known gives the curve up.

#include <gtest/gtest.h>

#include "evaluate/model_statistics.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "prune/position_point_line_rules.h"
#include "prune/position_propagation.h"
#include "prune/prune_by_positions.h"
#include "prune/prune_fixture.h"
#include "resolve/support_record.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

int regenerations = 0;
void count_regeneration(void*) { ++regenerations; }

class DependentCurveRefreshTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    zrv_test::install_parabola_callbacks(app, 0.0, 1.0);
    app.table().parametric_regenerate = count_regeneration;
    make_system();
    regenerations = 0;
  }
  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  ZRV2_g_node_list* unknown() { return &root()->unknown_list; }

  // A parametric curve that depends on one point driver, or two.
  void build(int drivers) {
    curve = app.add_point(0, 0, "curve");
    curve->type = ZRV_PARAMETRIC;
    curve_node = add(curve);
    for (int i = 0; i < drivers; ++i) {
      FakeGeometry* const d = app.add_point(1.0 + i, 2.0);
      driver_nodes[i] = add(d);
      dependences[i] = constrain(ZRV_DEPENDENCE, 0.0, curve, curve_node, d, driver_nodes[i]);
    }
    unknown()->count_by_kind_all();
    regenerations = 0;
  }
  int run() {
    ZRV2_stack<ZRV2_g_node> refresh;
    zrv2_refresh_dependent_curves(unknown(), refresh, curve_node->context, curve_node->global_data);
    const int count = static_cast<int>(refresh.count());
    if (count > 0) {
      EXPECT_EQ(refresh.at(0), curve_node);
    }
    return count;
  }
  static bool used(const ZRV2_d_node* d) { return (d->order_number & kConstraintUsed) != 0; }

  FakeGeometry* curve = nullptr;
  ZRV2_g_node* curve_node = nullptr;
  ZRV2_g_node* driver_nodes[2] = {nullptr, nullptr};
  ZRV2_d_node* dependences[2] = {nullptr, nullptr};
};

TEST_F(DependentCurveRefreshTest, CurveFollowsKnownDriversAndIsReadAgainOnlyWhenOneMoved) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "driver moved" : "driver in place");
    build(1);
    ASSERT_NE(curve_node->global_data, nullptr);
    ASSERT_GT(curve_node->global_data->parametrics, 0);
    driver_nodes[0]->order_number = KNOWN_ALL;
    if (moved) {
      ZRV2_transform_2d t;
      t.set_translation_xy(0.5, -0.25);
      driver_nodes[0]->geometry_object()->apply_transform(t, 0);
    }
    EXPECT_EQ(run(), moved ? 1 : 0);
    EXPECT_EQ(regenerations, moved ? 1 : 0);
    // What the curve determines is flooded, and its dependence counts as used.
    EXPECT_NE(zrv2_known_mask(curve_node) & KNOWN_ALL, 0u);
    EXPECT_TRUE(used(dependences[0]));
    zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);
    clear();
  }
}

// A driver that is not known, or one that a drag holds (a support record with a nonzero mode),
// gives the curve up even though another driver has moved: the curve is not read again, nothing is
// flooded from it and no dependence counts as used.
TEST_F(DependentCurveRefreshTest, DriverNotKnownOrHeldGivesTheCurveUp) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "second driver known but held" : "second driver not known");
    build(2);
    driver_nodes[0]->order_number = KNOWN_ALL;
    if (held) {
      driver_nodes[1]->order_number = KNOWN_ALL;
      driver_nodes[1]->make_support_record();
      driver_nodes[1]->set_support_mode(kSupportModeHeld);
      ASSERT_NE(driver_nodes[1]->support_mode(), 0);
    }
    ZRV2_transform_2d t;
    t.set_translation_xy(0.5, 0.0);
    driver_nodes[0]->geometry_object()->apply_transform(t, 0);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(regenerations, 0);
    EXPECT_EQ(zrv2_known_mask(curve_node), 0u);
    EXPECT_FALSE(used(dependences[0]));
    EXPECT_FALSE(used(dependences[1]));
    zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);
    clear();
  }
}

TEST_F(DependentCurveRefreshTest, NothingWithoutParametricGeometryInTheCounts) {
  build(1);
  driver_nodes[0]->order_number = KNOWN_ALL;
  curve_node->global_data->parametrics = 0;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(zrv2_known_mask(curve_node), 0u);
  EXPECT_FALSE(used(dependences[0]));
  zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);
}

}  // namespace
