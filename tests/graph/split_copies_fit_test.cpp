// Whether a split copy has landed on its original: the test that decides if a placed piece fits.
// A circle is compared by its centre and its size, a point by its position.

#include <gtest/gtest.h>

#include <new>

#include "geometry/objects/geometry.h"
#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

class SplitCopiesFitTest : public ::testing::Test {
 protected:
  SplitCopiesFitTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~SplitCopiesFitTest() override { ZRV_delete_dimension_system(h); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  ZRV2_node_list radii;
  ZRV2_node_list copies;
};

// A circle copy on its original's centre fits only when its radius is the original's too: a copy
// of another size leaves every point held on it off the original.
TEST_F(SplitCopiesFitTest, CircleCopyMustMatchCentreAndRadius) {
  struct Case {
    const char* name;
    double dx, dy, dr;
    int fits;
  };
  for (const Case& c : {Case{"same place and size", 0.0, 0.0, 0.0, 1}, Case{"radius off by 0.01", 0.0, 0.0, 0.01, 0},
                        Case{"radius off by -0.3", 0.0, 0.0, -0.3, 0}, Case{"centre moved", 0.02, -0.01, 0.0, 0}}) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const circle = ZRV_add_g(h, app.add_circle(1.0, 2.0, 3.0));
    ASSERT_NE(circle, nullptr);
    ZRV2_g_node* const copy = zrv2_create_split_copy(circle, &radii, &copies);
    ASSERT_NE(copy, nullptr);
    ZRV2_geometry* const g = copy->geometry_object();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g, circle->geometry_object());
    ZRV2_transform_2d shift;
    shift.set_translation_xy(c.dx, c.dy);
    if (c.dx != 0.0 || c.dy != 0.0) g->apply_transform(shift, 1);
    if (c.dr != 0.0) g->set_radius(3.0 + c.dr, 1);
    EXPECT_EQ(zrv2_copies_coincide(copy, circle, nullptr), c.fits);
    copy->finish_split(circle);
    ZRV_erase_g(h, circle);
  }
}

}  // namespace
