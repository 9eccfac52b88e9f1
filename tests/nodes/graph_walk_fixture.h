#pragma once
// Small constraint graphs of geometry nodes on the fake application for the collector and walk
// tests: points, lines and circles joined by internal constraints, with helpers to read stacks and
// to check that a walk left no visit mark behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace graph_test {

// A DISTANCE that belongs to an equal-distance group whose group node is given.
class GroupMemberDNode : public ZRV2_d_node {
 public:
  GroupMemberDNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, ZRV2_g_node* group_)
      : ZRV2_d_node(nullptr, a, b, list, DISTANCE, nullptr, 0), group(group_) {}
  ZRV2_g_node* get_equal_group_node() override { return group; }
  ZRV2_g_node* group;
};

class GraphTest : public ::testing::Test {
 protected:
  GraphTest() { app.register_with(system); }
  ~GraphTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    // Kit-made geometry (centre points) lands in the system's own list; it goes while the manager lives.
    while (ZRV2_node* n = dimension_system.unknown_list.head) static_cast<ZRV2_g_node*>(n)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* point(double x = 0.0, double y = 0.0) { return add(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double angle_x = 1.0, double angle_y = 0.0) {
    return add(app.add_line(0, 0, angle_x, angle_y), kGKindLine);
  }
  ZRV2_g_node* circle() { return add(app.add_circle(0, 0, 1), kGKindCircle); }
  ZRV2_g_node* add(void* pointer, int kind) {
    return new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }
  // An identity COINCIDENT between two geometries of one reference kind.
  ZRV2_d_node* identify(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* d = join(a, b, COINCIDENT);
    EXPECT_TRUE(d->test_flag(ZRV2_d_node::kIdentity));
    return d;
  }

  // No node carries a mark and every mark bit is back in the pool.
  void expect_no_marks() {
    EXPECT_EQ(ctx()->flag_pool, 0u);
    if (list.head == nullptr) return;
    ZRV2_node* n = list.head;
    do {
      EXPECT_EQ(n->mark_word, 0u);
      n = n->next;
    } while (n != list.head);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
};

// The constraints behind the links of a stack, newest first.
inline std::vector<ZRV2_d_node*> constraints_of(const ZRV2_stack<ZRV2_h_node>& stack) {
  std::vector<ZRV2_d_node*> out;
  for (std::size_t i = 0; i < stack.count(); ++i) out.push_back(stack.at(i)->node()->as_d_node());
  return out;
}

template <class T>
std::vector<T*> entries(const ZRV2_stack<T>& stack) {
  std::vector<T*> out;
  for (std::size_t i = 0; i < stack.count(); ++i) out.push_back(stack.at(i));
  return out;
}

// The same members in any order.
template <class T>
std::vector<T*> sorted(std::vector<T*> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace graph_test
