// The dependence snapshot of the over-definition pass: what it collects from a list without
// parametric curves, and its membership answers as the collection grows.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "prune/over_definition_work.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class DependenceSnapshotTest : public ::testing::Test {
 protected:
  DependenceSnapshotTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~DependenceSnapshotTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  ZRV2_d_node* distance(double x) {
    zrv_test::FakeGeometry* const a = app.add_point(x, 0);
    zrv_test::FakeGeometry* const b = app.add_point(x, 1);
    return ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 1.0, a, b), ZRV_add_g(h, a), ZRV_add_g(h, b));
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// Without parametric curves nothing is collected; the snapshot names exactly what it holds, also
// after it grew since the last question, and nothing after it is cleared.
TEST_F(DependenceSnapshotTest, NamesExactlyWhatItHolds) {
  ZRV2_d_node* const d1 = distance(0);
  ZRV2_d_node* const d2 = distance(2);
  ZRV2_d_node* const d3 = distance(4);
  zrv2_dependence_snapshot snapshot;
  EXPECT_EQ(snapshot.contains(d1), 0);
  snapshot.collect(&root()->unknown_list);
  EXPECT_TRUE(snapshot.collected());
  EXPECT_TRUE(snapshot.named.empty());
  EXPECT_EQ(snapshot.contains(d1), 0);

  snapshot.named.push(d2);
  EXPECT_EQ(snapshot.contains(d2), 1);
  EXPECT_EQ(snapshot.contains(d1), 0);
  snapshot.named.push(d3);
  EXPECT_EQ(snapshot.contains(d3), 1);
  EXPECT_EQ(snapshot.contains(d2), 1);
  EXPECT_EQ(snapshot.contains(d1), 0);
  EXPECT_EQ(snapshot.contains(nullptr), 0);

  snapshot.clear();
  EXPECT_EQ(snapshot.contains(d2), 0);
  EXPECT_FALSE(snapshot.collected());
  snapshot.collect(nullptr);
  EXPECT_TRUE(snapshot.named.empty());
}
