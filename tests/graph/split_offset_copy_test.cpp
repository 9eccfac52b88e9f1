// The split copy of an offset curve: an offset over a split copy of its root that carries the
// offset's side and distance, and that merges back leaving the original family as it was.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "graph/split_offset_copy.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"

namespace {

class SplitOffsetCopyTest : public ::testing::Test {
 protected:
  SplitOffsetCopyTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
    zrv_test::install_offset_callbacks(app);
    app.register_with(h);
  }
  ~SplitOffsetCopyTest() override {
    ZRV_delete_dimension_system(h);
    zrv_test::ellipse_minor_radii().clear();
  }

  ZRV2_g_node* ellipse() {
    zrv_test::FakeGeometry* const fake = app.add_line(1.0, 2.0, 0.6, 0.8);
    fake->type = ZRV_ELLIPSE;
    fake->radius = 3.0;
    zrv_test::ellipse_minor_radii()[fake] = 2.0;
    ZRV2_g_node* const node = ZRV_add_g(h, fake);
    EXPECT_NE(node, nullptr);
    return node;
  }
  ZRV2_g_node* parametric() {
    zrv_test::FakeGeometry* const fake = app.add_point(0, 0, "curve");
    fake->type = ZRV_PARAMETRIC;
    ZRV2_g_node* const node = ZRV_add_g(h, fake);
    EXPECT_NE(node, nullptr);
    return node;
  }
  ZRV2_g_node* offset_of(ZRV2_g_node* base, double distance) {
    ZRV2_g_node* const node = ZRV_add_offset_g(h, zrv_test::add_offset_geometry(app, distance), base);
    EXPECT_NE(node, nullptr);
    return node;
  }
  static bool empty(const ZRV2_node_list& list) { return list.head == nullptr; }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  ZRV2_node_list radii;
  ZRV2_node_list copies;
};

// The copy of an offset of a parametric curve (directly, or an offset of that offset) is an offset
// node of the same kind over a fresh split copy of the root, with the original's distance; merged
// back as a discarded marker does (the offset copy, then the root copy), it leaves the family as it
// was: one offset reference per base and no copies.
TEST_F(SplitOffsetCopyTest, OffsetCopyLiesOverACopyOfTheRootAndMergesBack) {
  for (const bool chained : {false, true}) {
    SCOPED_TRACE(chained ? "offset of an offset" : "offset of the curve");
    ZRV2_g_node* const root = parametric();
    ZRV2_g_node* const first = offset_of(root, 0.5);
    ZRV2_g_node* const offset = chained ? offset_of(first, 0.25) : first;
    ASSERT_NE(offset, nullptr);
    ASSERT_EQ(offset->kind(), kGKindOffsetParametric);
    ASSERT_EQ(offset->get_offset_root(), root);

    ZRV2_g_node* const copy = zrv2_create_split_copy(offset, &radii, &copies);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->is_offset_g_node(), 1);
    EXPECT_EQ(copy->kind(), offset->kind());
    EXPECT_EQ(copy->get_split_original(), offset);
    EXPECT_EQ(copy->get_original(), offset);
    EXPECT_TRUE(copy->is_internal());
    EXPECT_EQ(zrv2_newest_split_copy(offset), copy);
    ZRV2_g_node* const root_copy = copy->get_offset_root();
    ASSERT_NE(root_copy, nullptr);
    EXPECT_NE(root_copy, root);
    EXPECT_EQ(copy->get_offset_base(), root_copy);
    EXPECT_EQ(root_copy->get_split_original(), root);
    EXPECT_EQ(zrv2_newest_split_copy(root), root_copy);
    EXPECT_EQ(zrv2_offset_count(root_copy), 1);
    ASSERT_NE(copy->geometry_object(), nullptr);
    ASSERT_NE(copy->geometry_object(), offset->geometry_object());
    EXPECT_DOUBLE_EQ(copy->geometry_object()->offset_distance(1), offset->geometry_object()->offset_distance(1));
    EXPECT_NE(offset->geometry_object()->offset_distance(1), 0.0);

    copy->finish_split(offset);
    root_copy->finish_split(root);
    EXPECT_TRUE(empty(copies));
    EXPECT_EQ(zrv2_newest_split_copy(offset), nullptr);
    EXPECT_EQ(zrv2_newest_split_copy(root), nullptr);
    EXPECT_EQ(zrv2_offset_count(root), 1);
    EXPECT_EQ(first->get_offset_base(), root);
    EXPECT_EQ(offset->get_offset_root(), root);
    ZRV_erase_g(h, root);
  }
}

// An offset of an ellipse is never copied by the split: no copy is made, of it or of its root (a
// copy of that kind would read its side and distance from the application through the original's
// geometry).
TEST_F(SplitOffsetCopyTest, OffsetOfAnEllipseGetsNoCopy) {
  ZRV2_g_node* const root = ellipse();
  ZRV2_g_node* const offset = offset_of(root, 0.5);
  ASSERT_EQ(offset->kind(), kGKindOffsetEllipse);
  EXPECT_EQ(zrv2_create_split_copy(offset, &radii, &copies), nullptr);
  EXPECT_TRUE(empty(copies));
  EXPECT_TRUE(empty(radii));
  EXPECT_EQ(zrv2_newest_split_copy(root), nullptr);
  EXPECT_EQ(zrv2_newest_split_copy(offset), nullptr);
}

// Nothing to copy: no node, a node that is no offset, no copies list.
TEST_F(SplitOffsetCopyTest, RefusesWhatIsNoOffset) {
  ZRV2_g_node* const root = ellipse();
  EXPECT_EQ(zrv2_create_split_offset_copy(nullptr, &radii, &copies), nullptr);
  EXPECT_EQ(zrv2_create_split_offset_copy(root, &radii, &copies), nullptr);
  EXPECT_EQ(zrv2_create_split_offset_copy(offset_of(root, 0.5), &radii, nullptr), nullptr);
  EXPECT_TRUE(empty(copies));
  EXPECT_TRUE(empty(radii));
}

}  // namespace
