// The list-wide curve passes on conic nodes: snapshots 0 (initial) and 1 (saved) through the list,
// and the free-curve test of a conic.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/curves/conic.h"
#include "manager/manager.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// Runs the curve passes of a node list on conics added through the public interface. The
// constructor registers the fake application before a conic is added, and add() builds each conic
// from the same three control points with rho 0.3. The system handle is constructed inside the
// fixture's own memory, and the destructor body deletes it while app is still alive, since members
// are destroyed only after that body.
class ConicListPassesTest : public ::testing::Test {
 protected:
  ConicListPassesTest() { app.register_with(handle); }
  ~ConicListPassesTest() override { ZRV_delete_dimension_system(handle); }

  ZRV2_conic_g_node* add(int rigidity) {
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_VECTORS | ZRV_CONIC_BEZIER_RHO;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = rigidity;
    r.rho = 0.3;
    r.cp_n = 3;
    r.cp_vectors = cps;
    int status = -1;
    return zrv2_as_conic_node(ZRV_add_conic_g(handle, app.add_point(0, 0, "conic"), &r, &status));
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  double cps[6] = {0, 0, 1, 2, 2, 0};
};

// Rho takes a different value at each step, so each restore shows which record it read: 0.25 goes
// to snapshot 0, 0.35 to snapshot 1, and 0.4 is live only. The last two checks show that a restore
// copies and does not swap, because both records still hold what was captured.
TEST_F(ConicListPassesTest, SnapshotsZeroAndOneServeAsInitialAndSaved) {
  ZRV2_conic_g_node* node = add(ZRV_CONIC_RIGIDITY_FLEXIBLE);
  ASSERT_NE(node, nullptr);
  ZRV2_conic* conic = node->conic_geometry();
  ASSERT_NE(conic, nullptr);
  ZRV2_g_node_list& list = node->dimension_system()->unknown_list;
  conic->capture_all_snapshots();  // binds the records, as the reset for an evaluation does

  conic->set_conic_rho(0.25);
  list.apply_curve_operation(kCurveCaptureInitial);
  conic->set_conic_rho(0.35);
  list.apply_curve_operation(kCurveCaptureSaved);
  conic->set_conic_rho(0.4);
  list.apply_curve_operation(kCurveRestoreSaved);
  EXPECT_DOUBLE_EQ(conic->conic_rho(), 0.35);
  list.apply_curve_operation(kCurveRestoreInitial);
  EXPECT_DOUBLE_EQ(conic->conic_rho(), 0.25);
  EXPECT_DOUBLE_EQ(conic->snapshot_record(0).rho, 0.25);
  EXPECT_DOUBLE_EQ(conic->snapshot_record(1).rho, 0.35);
}

// Both conics differ in rigidity alone, so the differing answers can come from nothing else.
TEST_F(ConicListPassesTest, ARigidConicIsNoFreeCurve) {
  ZRV2_conic_g_node* flexible = add(ZRV_CONIC_RIGIDITY_FLEXIBLE);
  ZRV2_conic_g_node* rigid = add(ZRV_CONIC_RIGIDITY_RIGID);
  ASSERT_NE(flexible, nullptr);
  ASSERT_NE(rigid, nullptr);
  EXPECT_TRUE(zrv2_is_free_curve(flexible));
  EXPECT_FALSE(zrv2_is_free_curve(rigid));
}

}  // namespace
