/*
 * Sets up nodes and constraints for one evaluation at a time: a test creates geometry, links it
 * with constraint(), puts the node into a placeable state with make_resolved(), calls evaluate()
 * and reads the outcome from the node's status or position(). Constraints live on the fixture's
 * own `dims` list, which teardown empties before the geometry list.
 */
#pragma once
// A small model for the compute-phase tests: geometry nodes on the fake application's geometry,
// plain constraints between them, and a few scripted node kinds.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/compute_placement.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace compute_test {

class ComputeFixture : public ::testing::Test {
 protected:
  ComputeFixture() { app.register_with(system); }
  ~ComputeFixture() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* point(double x, double y) { return add(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return add(app.add_line(px, py, dx, dy), kGKindLine);
  }
  ZRV2_g_node* circle(double cx, double cy, double r) { return add(app.add_circle(cx, cy, r), kGKindCircle); }
  ZRV2_g_node* add(void* pointer, int kind) {
    auto* g = new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    return adopt(g);
  }
  // Templated so that a test's own node subclass comes back with its type kept and its scripted
  // fields within reach.
  template <class Node>
  Node* adopt(Node* g) {
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }
  // A node ready to be placed: RESOLVED with a chosen solution, free.
  static void make_resolved(ZRV2_g_node* g) {
    // All three settings are needed: with another status, a solution of -1 or a fixed or frozen
    // node, evaluate() answers 1 without placing anything.
    g->set_status(RESOLVED, 0);
    g->solution_choice = 0;
    g->fixity = kFixityFree;
  }
  static int evaluate(ZRV2_g_node* g, int may_move = 0, int follow_up = 0, int trial = 0) {
    // The defaults request a real placement with no follow-up marking; `trial` set to 1 only asks
    // whether the node can be placed and leaves its status alone.
    zrv2_evaluation_request request = zrv2_make_evaluation_request(0, may_move, follow_up, trial, 1);
    return g->evaluate_constraints(request);
  }
  static ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->reference_point(p, 1);
    return p;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  // Radius nodes made by tests share this list with the constraints, so teardown erases through
  // the common base ZRV2_v_node.
  ZRV2_node_list dims;
};

}  // namespace compute_test
