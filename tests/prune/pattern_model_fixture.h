#pragma once
// A model of points and patterns built through the ZRV_ interface (pattern multipliers answered by the
// fake application) and made ready for the over-definition rules by hand: constraints reset for an
// evaluation, stars built, identity classes numbered. No evaluation runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "prune/pattern_rule_helpers.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

class PatternModelTest : public ::testing::Test {
 protected:
  PatternModelTest() {
    app.enable_dimension_details();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~PatternModelTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  struct Node {
    zrv_test::FakeGeometry* owner;
    ZRV2_g_node* node;
  };
  Node point(double x, double y) {
    zrv_test::FakeGeometry* const g = app.add_point(x, y);
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return {g, n};
  }
  Node line(double px, double py, double dx, double dy) {
    zrv_test::FakeGeometry* const g = app.add_line(px, py, dx, dy);
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return {g, n};
  }
  Node circle(double x, double y, double r) {
    zrv_test::FakeGeometry* const g = app.add_circle(x, y, r);
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return {g, n};
  }
  // An empty set node (the application's geometry a point of type SET).
  ZRV2_g_node* add_set() {
    zrv_test::FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    ZRV2_g_node* const set = ZRV_add_g(h, g);
    EXPECT_NE(set, nullptr);
    return set;
  }
  // A constraint of `type` (value 0) between a and b.
  ZRV2_d_node* join(int type, Node a, Node b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // A circle with a centre point held concentric with it: {circle, centre}.
  std::pair<Node, Node> circle_with_centre(double cx, double cy, double r) {
    const Node c = circle(cx, cy, r), m = point(cx, cy);
    join(ZRV_CONCENTRIC, m, c);
    return {c, m};
  }
  // The symmetry star between a and b, found from a's SYMMETRY spokes (take it before a rule runs:
  // a released star's links are no longer found); null when none.
  static ZRV2_star_node* symmetry_star(ZRV2_g_node* a, ZRV2_g_node* b) {
    for (const auto& sp : zrv2_pattern_rules::partners_of_kind(a, SYMMETRY))
      if (sp.node == b) return zrv2_pattern_rules::star_of(sp.constraint);
    return nullptr;
  }
  // A tangency of `curve` and `other` with its help parameter on the curve at `help`.
  ZRV2_d_node* touching(Node curve, Node other, double help) {
    zrv_test::FakeDimension* const fd = app.add_dimension(ZRV_TANGENT, 0.0, curve.owner, other.owner);
    fd->has_parameters = true;
    fd->parameters[0] = help;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, curve.node, other.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_d_node* distance(Node a, Node b, double value) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, value, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  void instance(Node a, Node b, ZRV2_g_node* pattern, int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.owner, b.owner);
    d->multiplier = steps;
    EXPECT_NE(ZRV_add_d3(h, d, a.node, b.node, pattern), nullptr);
  }
  // An empty rigid set (give its members with ZRV_move_to_set).
  ZRV2_g_node* rigid_set() {
    zrv_test::FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return n;
  }
  // A pattern along a fixed line through the origin in direction (1, 0), or about a fixed point at
  // the origin when `circular`.
  ZRV2_g_node* pattern(bool circular = false) {
    zrv_test::FakeGeometry* const reference = circular ? app.add_point(0, 0) : app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const node = ZRV_add_g(h, reference);
    ZRV_fix(h, node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, node);
    EXPECT_NE(p, nullptr);
    return p;
  }
  // Two constraints in the order the application's list meets them (both null when neither is on it).
  std::pair<ZRV2_d_node*, ZRV2_d_node*> in_list_order(ZRV2_d_node* a, ZRV2_d_node* b) {
    ZRV2_d_node* first = nullptr;
    root()->d_list.for_each_flat([&](ZRV2_v_node* v) {
      if (first == nullptr && (v == a || v == b)) first = static_cast<ZRV2_d_node*>(v);
    });
    if (first == nullptr) return {nullptr, nullptr};
    return {first, first == a ? b : a};
  }
  // Every geometry of the system erased, for the next case of a table.
  void erase_all() {
    std::vector<ZRV2_g_node*> nodes(256);
    const int n = ZRV_list_g_nodes(h, static_cast<int>(nodes.size()), nodes.data(), nullptr);
    for (int i = 0; i < n && i < static_cast<int>(nodes.size()); ++i)
      if (nodes[i] != nullptr && nodes[i]->as_pattern_node() != nullptr) ZRV_erase_g(h, nodes[i]);
    nodes.assign(256, nullptr);
    const int m = ZRV_list_g_nodes(h, static_cast<int>(nodes.size()), nodes.data(), nullptr);
    for (int i = 0; i < m && i < static_cast<int>(nodes.size()); ++i)
      if (nodes[i] != nullptr) ZRV_erase_g(h, nodes[i]);
  }
  // The class numbering of the over-definition loop (identity, direction, location, radius classes).
  void number_classes() {
    int first = 0, second = 0, third = 0;
    root()->number_geometry_classes(0, &first, &second, &third);
  }
  void prepare() {
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    root()->prepare_resolution_lists();
    root()->set_next_identity_class(root()->renumber_identity_classes());
  }
  // Prepared and numbered, as the over-definition loop finds the model.
  void ready() {
    prepare();
    number_classes();
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace zrv_test
