// Lifetimes across the node model: a constraint takes the parameter nodes of its end links with it,
// a fixing PARAMETER_VALUE constraint leaves the node it fixes unhooked, and a geometry node takes
// its help-point list and whatever is left on it.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class NodeLifetimeTest : public ::testing::Test {
 protected:
  NodeLifetimeTest() {
    app.register_with(system);
    dimension_system.kit_made_list = &kit;
  }
  ~NodeLifetimeTest() override {
    for (ZRV2_node_list* l : {&kit, &dims})
      while (l->head != nullptr) static_cast<ZRV2_v_node*>(l->head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* add(void* pointer, int kind) {
    return new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }
  ZRV2_d_node* internal(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }
  // A constraint with both ends on the geometry of `g` and help points kept by end.
  ZRV2_d_node* by_end(ZRV2_g_node* g) {
    ZRV2_d_node* d = internal(g, g, CURVE_LENGTH);
    delete d->dimension_data_;
    d->dimension_data_ =
        new ZRV2_single_geometry_dimension_data(nullptr, nullptr, CURVE_LENGTH, ctx(), g->geometry_object());
    return d;
  }
  static bool empty(const ZRV2_p_node_list* l) { return l == nullptr || l->head == nullptr; }
  std::vector<int> erased_kinds() const {
    std::vector<int> kinds;
    for (const auto& e : app.erased) kinds.push_back(e.kind);
    return kinds;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
  ZRV2_node_list kit;
};

TEST_F(NodeLifetimeTest, ErasingAConstraintErasesTheParameterNodesOfBothEnds) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* p = add(app.add_point(2, 0), kGKindPoint);

  // Nodes on both ends of one g_node (kept by end) and on the first end of a two-node constraint.
  ZRV2_d_node* d = by_end(c);
  int first_handle = 0, second_handle = 0;
  ASSERT_NE(zrv2_parameter_node_at_end(d, &first_handle, 0, 0), nullptr);
  ASSERT_NE(zrv2_parameter_node_at_end(d, &second_handle, 1, 0), nullptr);
  ZRV2_d_node* distance = internal(c, p, DISTANCE);
  ZRV2_p_node* staying = zrv2_find_or_make_p_node(&dimension_system, distance->first_link());
  ZRV2_p_node* going_too = zrv2_find_or_make_p_node(&dimension_system, distance->second_link());
  ASSERT_NE(going_too, nullptr);

  d->erase();
  // Only the other constraint's node is left on the curve, and the application heard of both.
  ASSERT_NE(c->help_points, nullptr);
  EXPECT_EQ(c->help_points->head, staying);
  EXPECT_EQ(staying->next, staying);
  ASSERT_EQ(app.erased.size(), 2u);
  EXPECT_EQ(erased_kinds(), (std::vector<int>{ZRV_P_NODE, ZRV_P_NODE}));

  distance->erase();
  EXPECT_TRUE(empty(c->help_points));
  EXPECT_TRUE(empty(p->help_points));
}

TEST_F(NodeLifetimeTest, FixedNodeTakesItsFixingConstraintWhenItsConstraintGoes) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* node = zrv2_parameter_node_at_end(d, nullptr, 0, 1);
  ASSERT_NE(node, nullptr);
  zrv2_fix_p(node);
  node->prepare_help_parameter(&dimension_system, ctx());
  ASSERT_NE(node->fixing_link, nullptr);
  ASSERT_NE(kit.head, nullptr);

  d->erase();
  EXPECT_EQ(kit.head, nullptr);
  EXPECT_TRUE(empty(c->help_points));
}

TEST_F(NodeLifetimeTest, ErasingTheFixingConstraintUnhooksTheNodeItFixes) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* node = zrv2_parameter_node_at_end(d, nullptr, 0, 1);
  ASSERT_NE(node, nullptr);
  zrv2_fix_p(node);
  node->prepare_help_parameter(&dimension_system, ctx());
  ZRV2_v_node* fixing = node->fixing_constraint();
  ASSERT_NE(fixing, nullptr);
  ZRV2_help_point* h = node->help_point();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->lasting_mark(), 1);

  fixing->erase();
  // The node stays, still fixed, but no longer reaches the freed constraint nor holds its help point.
  EXPECT_EQ(kit.head, nullptr);
  EXPECT_EQ(node->fixing_link, nullptr);
  EXPECT_EQ(node->fixing_constraint(), nullptr);
  EXPECT_EQ(h->lasting_mark(), 0);
  EXPECT_TRUE(node->is_fixed());
  ASSERT_NE(c->help_points, nullptr);
  EXPECT_EQ(c->help_points->head, node);

  // A later preparation makes a new fixing constraint.
  node->prepare_help_parameter(&dimension_system, ctx());
  EXPECT_NE(node->fixing_link, nullptr);
  EXPECT_NE(kit.head, nullptr);
}

TEST_F(NodeLifetimeTest, ErasingAGeometryNodeTakesItsParameterNodesAndTheirList) {
  void* const circle_app = app.add_circle(0, 0, 1);
  ZRV2_g_node* c = add(circle_app, kGKindCircle);
  ZRV2_g_node* p = add(app.add_point(2, 0), kGKindPoint);
  ZRV2_g_node* q = add(app.add_point(3, 0), kGKindPoint);
  ZRV2_d_node* d = by_end(c);
  int handle = 0;
  ASSERT_NE(zrv2_parameter_node_at_end(d, &handle, 0, 0), nullptr);
  ZRV2_p_node* fixed = zrv2_parameter_node_at_end(d, nullptr, 1, 1);
  ASSERT_NE(fixed, nullptr);
  zrv2_fix_p(fixed);
  fixed->prepare_help_parameter(&dimension_system, ctx());
  ASSERT_NE(kit.head, nullptr);
  internal(c, p, DISTANCE);

  // A node on the curve's list for a constraint whose links lie elsewhere (as for linked nodes).
  ZRV2_d_node* elsewhere = internal(p, q, DISTANCE);
  int left_handle = 0;
  auto* left = new ZRV2_p_node(c->help_points, elsewhere->first_link(), ctx());
  left->flags |= ZRV2_p_node::kApplicationMade;
  left->application_pointer = &left_handle;

  c->erase();
  // Parameter nodes and the fixing constraint go with the constraints, the left node with the
  // list, and the geometry is reported last. ASan reports the list if it leaks.
  EXPECT_EQ(kit.head, nullptr);
  EXPECT_EQ(dims.head, elsewhere);
  EXPECT_EQ(elsewhere->next, elsewhere);
  EXPECT_EQ(erased_kinds(), (std::vector<int>{ZRV_P_NODE, ZRV_P_NODE, ZRV_G_NODE}));
  ASSERT_EQ(app.erased.size(), 3u);
  EXPECT_EQ(app.erased[0].application_pointer, &handle);
  EXPECT_EQ(app.erased[1].application_pointer, &left_handle);
  EXPECT_EQ(app.erased[2].application_pointer, circle_app);
}

}  // namespace
