// Whether a split copy has landed on its original: the test that decides if a placed piece fits.
// A circle is compared by its centre and its size, a point by its position.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "geometry/objects/geometry.h"
#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "evaluate/dimension_system.h"
#include "nodes/ap_node.h"
#include "nodes/r_node.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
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

// The number of nodes on a list.
int count(ZRV2_node_list& list) {
  int n = 0;
  if (list.head == nullptr) return 0;
  ZRV2_node* node = list.head;
  do {
    ++n;
    node = node->next;
  } while (node != nullptr && node != list.head);
  return n;
}

// A circle copy on its original's centre fits only when its radius is the original's too: a copy
// of another size leaves every point held on it off the original. Merged back, it leaves neither its
// size node nor the size freedom it shared with the original behind.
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
    ZRV2_idimension_system* const system = circle->dimension_system();
    ASSERT_NE(system, nullptr);
    const int unknown_before = count(system->unknown_list);
    ZRV2_g_node* const copy = zrv2_create_split_copy(circle, &radii, &copies);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count(radii), 2);  // the copy's and the original's, on one freedom
    ZRV2_geometry* const g = copy->geometry_object();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g, circle->geometry_object());
    ZRV2_transform_2d shift;
    shift.set_translation_xy(c.dx, c.dy);
    if (c.dx != 0.0 || c.dy != 0.0) g->apply_transform(shift, 1);
    if (c.dr != 0.0) g->set_radius(3.0 + c.dr, 1);
    EXPECT_EQ(zrv2_copies_coincide(copy, circle, nullptr), c.fits);
    copy->finish_split(circle);
    EXPECT_EQ(count(radii), 0);
    EXPECT_EQ(count(system->unknown_list), unknown_before);
    ZRV_erase_g(h, circle);
  }
}

// An ellipse copy carries both radii as sizes of its own: it gets one renormalise radius node per
// radius on the radius list, fits its original only with the same centre, axis and both radii, and
// merging it back leaves no radius node or size freedom behind.
TEST_F(SplitCopiesFitTest, EllipseCopyHasBothRadiiOfItsOwnAndLeavesNothingWhenMergedBack) {
  struct Case {
    const char* name;
    double dx, turn, d_major, d_minor;
    int fits;
  };
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  for (const Case& c :
       {Case{"same place and size", 0.0, 0.0, 0.0, 0.0, 1}, Case{"centre moved", 0.02, 0.0, 0.0, 0.0, 0},
        Case{"axis turned", 0.0, 0.01, 0.0, 0.0, 0}, Case{"major radius off", 0.0, 0.0, 0.01, 0.0, 0},
        Case{"minor radius off", 0.0, 0.0, 0.0, -0.02, 0}}) {
    SCOPED_TRACE(c.name);
    zrv_test::FakeGeometry* const fake = app.add_line(1.0, 2.0, 0.6, 0.8);
    fake->type = ZRV_ELLIPSE;
    fake->radius = 3.0;
    zrv_test::ellipse_minor_radii()[fake] = 2.0;
    ZRV2_g_node* const ellipse = ZRV_add_g(h, fake);
    ASSERT_NE(ellipse, nullptr);
    ASSERT_EQ(ellipse->kind(), kGKindEllipse);
    ZRV2_idimension_system* const system = ellipse->dimension_system();
    ASSERT_NE(system, nullptr);
    const int unknown_before = count(system->unknown_list);
    ZRV2_g_node* const copy = zrv2_create_split_copy(ellipse, &radii, &copies);
    ASSERT_NE(copy, nullptr);
    // One renormalise node for each radius of the copy, and one for each of the original.
    int copy_sizes[2] = {0, 0};
    for (ZRV2_node* n = radii.head; n != nullptr;) {
      auto* const r = static_cast<ZRV2_r_node*>(n);
      if (r->is_renormalise() != 0 && r->kind == MAJOR_RADIUS) ++copy_sizes[0];
      if (r->is_renormalise() != 0 && r->kind == MINOR_RADIUS) ++copy_sizes[1];
      n = n->next;
      if (n == radii.head) break;
    }
    EXPECT_EQ(copy_sizes[0], 2);
    EXPECT_EQ(copy_sizes[1], 2);
    ZRV2_geometry* const g = copy->geometry_object();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g, ellipse->geometry_object());
    ZRV2_transform_2d move;
    if (c.turn != 0.0) move.set_rotation(c.turn);
    if (c.dx != 0.0) move.set_translation_xy(c.dx, 0.0);
    if (c.dx != 0.0 || c.turn != 0.0) g->apply_transform(move, 1);
    if (c.d_major != 0.0) g->set_radius(3.0 + c.d_major, 1);
    if (c.d_minor != 0.0) g->set_minor_radius(2.0 + c.d_minor, 1);
    EXPECT_EQ(zrv2_copies_coincide(copy, ellipse, nullptr), c.fits);
    copy->finish_split(ellipse);
    EXPECT_EQ(count(radii), 0);
    EXPECT_EQ(count(system->unknown_list), unknown_before);
    EXPECT_EQ(ellipse->r_links == nullptr ? 0 : ellipse->r_links->total_count, 0);
    ZRV_erase_g(h, ellipse);
  }
  zrv_test::ellipse_minor_radii().clear();
}

}  // namespace
