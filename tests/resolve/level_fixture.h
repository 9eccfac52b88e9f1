#pragma once
// Small sketches of geometry nodes on the fake application for the resolution-level tests: points,
// lines and circles at given positions joined by constraints, with helpers to build input stacks.

#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace level_test {

// A geometry node whose neighbours' method choice the tests decide: `method` is what it answers
// when asked (0: not pending).
class ScriptedNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* /*inputs*/, int /*look_ahead*/) override {
    if (node_out != nullptr) *node_out = this;
    return method;
  }
  int method = 0;
};

class LevelTest : public ::testing::Test {
 protected:
  LevelTest() { app.register_with(system); }
  ~LevelTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (kit.head != nullptr) static_cast<ZRV2_v_node*>(kit.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    while (ZRV2_node* n = dimension_system.unknown_list.head) static_cast<ZRV2_g_node*>(n)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* point(double x, double y) { return add(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return add(app.add_line(px, py, dx, dy), kGKindLine);
  }
  ZRV2_g_node* circle(double cx, double cy, double r) { return add(app.add_circle(cx, cy, r), kGKindCircle); }
  ZRV2_g_node* add(void* pointer, int kind) {
    auto* const g = new ScriptedNode(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->load_from_owner();
    return g;
  }
  // A node that still finds a resolution method.
  ZRV2_g_node* pending(ZRV2_g_node* g) {
    static_cast<ScriptedNode*>(g)->method = 4;
    return g;
  }
  ZRV2_g_node* fixed(ZRV2_g_node* g) {
    g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    auto* const d = new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
    d->equation_count_ = d->compute_equation_count();
    return d;
  }
  // The end link of d at g.
  static ZRV2_h_node* link_at(ZRV2_d_node* d, ZRV2_g_node* g) {
    ZRV2_h_node* const first = d->first_link();
    return first != nullptr && first->owner_node() == g ? first : d->second_link();
  }
  // An input stack whose top is the first link given.
  static void inputs_of(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_g_node* g, std::initializer_list<ZRV2_d_node*> ds) {
    std::vector<ZRV2_h_node*> links;
    for (ZRV2_d_node* d : ds) links.push_back(link_at(d, g));
    for (auto it = links.rbegin(); it != links.rend(); ++it) stack.push(*it);
  }
  int level(ZRV2_g_node* g, std::initializer_list<ZRV2_d_node*> ds, int look_ahead = 1) {
    ZRV2_stack<ZRV2_h_node> stack;
    inputs_of(stack, g, ds);
    return g->constructive_resolution_level(stack, look_ahead);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
  ZRV2_node_list kit;
};

}  // namespace level_test
