#pragma once
// Models for the re-partitioning and call-partition tests: a manager on the fake application whose
// systems are filled with points and lines joined by plain constraints, with helpers that read back
// which system holds what.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/call_partitions.h"
#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "evaluate/repartition.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace partition_test {

class PartitionTest : public ::testing::Test {
 protected:
  PartitionTest() { app.register_with(handle); }
  ~PartitionTest() override { ZRV_delete_dimension_system(handle); }

  ZRV2_manager* manager() const { return handle->manager; }
  ZRV2_manager_globals* ctx() const { return manager()->context; }
  ZRV2_idimension_system* root() const { return manager()->root_system; }

  ZRV2_g_node* point(ZRV2_idimension_system* system, double x = 0.0, double y = 0.0, bool fixed = false) {
    return add(system, app.add_point(x, y), kGKindPoint, fixed);
  }
  ZRV2_g_node* line(ZRV2_idimension_system* system, double px, double py, double dx, double dy, bool fixed = false) {
    return add(system, app.add_line(px, py, dx, dy), kGKindLine, fixed);
  }
  ZRV2_g_node* circle(ZRV2_idimension_system* system, double r = 1.0) {
    return add(system, app.add_circle(0, 0, r), kGKindCircle, false);
  }
  ZRV2_g_node* add(ZRV2_idimension_system* system, void* pointer, int kind, bool fixed) {
    auto* g = new ZRV2_g_node(pointer, &system->unknown_list, kind, &system->counts, ctx(), 0, 0, 0, 0);
    if (fixed) g->fixity = kFixityFixed;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    // Made in place, not by an add function: handed out here, as the add function would.
    return manager()->handles.hand_out(g);
  }
  // A constraint on the application list of the first end's system.
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind = DISTANCE) {
    return new ZRV2_d_node(nullptr, a, b, &a->dimension_system()->d_list, kind, nullptr, 0);
  }
  // n free points in a chain of DISTANCE constraints.
  std::vector<ZRV2_g_node*> group(ZRV2_idimension_system* system, int n) {
    std::vector<ZRV2_g_node*> nodes;
    for (int i = 0; i < n; ++i) {
      nodes.push_back(point(system, i, 0));
      if (i > 0) join(nodes[i - 1], nodes[i]);
    }
    return nodes;
  }

  // The systems of the manager in list order.
  std::vector<ZRV2_idimension_system*> systems() const {
    std::vector<ZRV2_idimension_system*> out;
    ZRV2_node* n = manager()->systems->head;
    if (n == nullptr) return out;
    do {
      out.push_back(static_cast<ZRV2_idimension_system*>(n));
      n = n->next;
    } while (n != manager()->systems->head);
    return out;
  }
  // The systems other than the root, in list order.
  std::vector<ZRV2_idimension_system*> partitions() const {
    std::vector<ZRV2_idimension_system*> out;
    for (ZRV2_idimension_system* s : systems())
      if (s != root()) out.push_back(s);
    return out;
  }
  static int geometry_count(ZRV2_idimension_system* s) { return s->unknown_list.count(); }
  static ZRV2_idimension_system* system_of(ZRV2_g_node* g) { return g->dimension_system(); }

  // No node of any system carries a mark or an order number, and the pool is free.
  void expect_clean() {
    EXPECT_EQ(ctx()->flag_pool, 0u);
    for (ZRV2_idimension_system* s : systems()) {
      ZRV2_node_list* lists[] = {&s->unknown_list, &s->d_list, &s->r_list, &s->e_list, &s->internal_d_list};
      for (ZRV2_node_list* list : lists) {
        ZRV2_node* n = list->head;
        if (n == nullptr) continue;
        do {
          EXPECT_EQ(n->mark_word, 0u);
          EXPECT_EQ(n->order_number, 0);
          n = n->next;
        } while (n != list->head);
      }
      EXPECT_EQ(s->mark_word, 0u);
      EXPECT_EQ(s->partition_index, 0);
    }
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
};

}  // namespace partition_test
