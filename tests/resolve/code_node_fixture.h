/*
 * Builds small constraint models in memory: helpers turn points, lines and circles of the fake
 * application into geometry nodes, then join them with constraints that have no application
 * object. Geometry nodes go on `list` and constraints on the dimension system's internal list, and
 * teardown empties both. Nodes must exist before kit() or spoke() can join them.
 */
#pragma once
// Geometry nodes of the fake application joined by kit-made constraints, and spoke constraints of a
// stand-in star, for the solution-code tests.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace codes_test {

// A constraint that answers as a spoke of `star` with the given ends.
class FakeSpoke : public ZRV2_d_node {
 public:
  using ZRV2_d_node::ZRV2_d_node;
  int is_star_spoke() override { return 1; }
  ZRV2_g_node* get_star_node() override { return star; }
  ZRV2_g_node* get_star_first_end() override { return first; }
  ZRV2_g_node* get_star_second_end() override { return second; }
  ZRV2_g_node* get_star_third_end() override { return third; }
  // Only the first and second ends are partners of each other; the third end, unless it equals one
  // of them, answers null.
  ZRV2_g_node* get_star_other_end(ZRV2_g_node* g) override {
    return g == first ? second : g == second ? first : nullptr;
  }
  // The state acts as two bits: 1 turns on this answer, 2 the next one, 3 both and 0 neither.
  int star_in_state_1_or_3() override { return state == 1 || state == 3 ? 1 : 0; }
  int star_in_state_2_or_3() override { return state == 2 || state == 3 ? 1 : 0; }

  ZRV2_g_node* star = nullptr;
  ZRV2_g_node* first = nullptr;
  ZRV2_g_node* second = nullptr;
  ZRV2_g_node* third = nullptr;
  int state = 0;
};

class CodeNodeFixture : public ::testing::Test {
 protected:
  CodeNodeFixture() { app.register_with(system); }
  ~CodeNodeFixture() override {
    // Constraints go before the geometry nodes they join. Each loop ends only because erase()
    // takes the head off its list.
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }

  ZRV2_g_node* add(zrv_test::FakeGeometry* fake, int kind) {
    auto* g = new ZRV2_g_node(fake, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* point(double x, double y) { return add(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return add(app.add_line(px, py, dx, dy), kGKindLine);
  }
  ZRV2_g_node* circle(double cx, double cy, double r) { return add(app.add_circle(cx, cy, r), kGKindCircle); }

  // A circular pattern node about (cx, cy) stepping by `step`.
  ZRV2_g_node* circular_pattern(double cx, double cy, double step) {
    // The pattern has no application object, so the node is handed a ready geometry and, unlike in
    // add(), nothing is loaded from an owner.
    auto* geometry = new ZRV2_circular_pattern(nullptr, ZRV2_vector_2d(cx, cy), dimension_system.counts.state(), ctx());
    geometry->set_circular_pattern_data(ZRV2_vector_2d(cx, cy), step);
    return new ZRV2_g_node(geometry, &list, kGKindCircularPattern, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }

  ZRV2_d_node* kit(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dimension_system.internal_d_list, kind, nullptr, 0);
  }
  FakeSpoke* spoke(ZRV2_g_node* a, ZRV2_g_node* star, int kind) {
    auto* d = new FakeSpoke(nullptr, a, star, &dimension_system.internal_d_list, kind, nullptr, 0);
    d->star = star;
    return d;
  }
  static void set_half_space(ZRV2_d_node* d, int half_space) {
    // A failed ASSERT returns from this helper only, so the calling test runs on.
    ASSERT_NE(d->dimension_data(), nullptr);
    d->dimension_data()->set_alignment_attribute(half_space, 1, 0);
  }
  // The end link of `d` at `g`.
  static ZRV2_h_node* link_at(ZRV2_d_node* d, ZRV2_g_node* g) {
    // If `g` is not the first end, the second link is returned unchecked, so `g` must be an end of
    // `d`.
    if (d->first_link() != nullptr && d->first_link()->owner_node() == g) return d->first_link();
    return d->second_link();
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  // Members initialise in declaration order: the system must be built in `memory` first, because
  // `dimension_system` reads its manager and `list` takes the address of `dimension_system`.
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
};

}  // namespace codes_test
