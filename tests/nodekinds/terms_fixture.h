/*
 * Builds a solver system and a dimension system sharing one manager, so tests can create nodes
 * without a real application. The helpers put geometry into the unknown list, while equations and
 * dimensions go into lists owned by the fixture. Teardown empties those lists before the system
 * itself is deleted.
 */
#pragma once
// A dimension system over the fake application with the lists the variable, equation and term
// tests use; everything made in them is erased at the end.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/constraints/inequality_e_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/node_factories.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace terms_test {

class TermsFixture : public ::testing::Test {
 protected:
  // Redirects the dimension system to the fixture's own equation list, which is the one the
  // destructor drains.
  TermsFixture() {
    app.register_with(system);
    dimension_system.equation_list = &equations;
  }
  // Equations go first, then dimensions and internal constraints, and geometry last, so no
  // constraint is erased after the geometry it refers to. Each loop rereads the head, so it ends
  // only because erase() unlinks the node.
  ~TermsFixture() override {
    while (equations.head != nullptr) static_cast<ZRV2_v_node*>(equations.head)->erase();
    for (ZRV2_node_list* list : {&dims, static_cast<ZRV2_node_list*>(&dimension_system.internal_d_list),
                                 static_cast<ZRV2_node_list*>(&dimension_system.internal_r_list)})
      while (list->head != nullptr) static_cast<ZRV2_v_node*>(list->head)->erase();
    for (ZRV2_node_list* list :
         {static_cast<ZRV2_node_list*>(&unknowns), static_cast<ZRV2_node_list*>(&dimension_system.resolved_list)})
      while (list->head != nullptr) static_cast<ZRV2_g_node*>(list->head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* context() { return system->manager->context; }
  std::uint32_t* pool() { return &context()->flag_pool; }
  ZRV2_variable_g_node* variable(double value = 0.0) {
    auto* v = static_cast<ZRV2_variable_g_node*>(dimension_system.new_variable(nullptr));
    v->value = value;
    return v;
  }
  // A geometry node over the application's object, its position read.
  ZRV2_g_node* loaded(ZRV2_g_node* g) {
    // The reset comes before the load; a node without a geometry object is returned merely reset.
    g->reset_for_evaluation(0);
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    return g;
  }
  ZRV2_g_node* point(double x, double y) {
    return loaded(
        new ZRV2_g_node(app.add_point(x, y), &unknowns, kGKindPoint, &dimension_system.counts, context(), 0, 0, 0, 0));
  }
  ZRV2_g_node* circle(double x, double y, double r) {
    return loaded(new ZRV2_g_node(app.add_circle(x, y, r), &unknowns, kGKindCircle, &dimension_system.counts, context(),
                                  0, 0, 0, 0));
  }
  // A linear equation with the constant term in the equation list.
  ZRV2_e_node* linear(double constant) {
    ZRV2_e_node* e = dimension_system.new_equation(constant);
    e->set_kit_context(context());
    return e;
  }

  // Raw bytes have no alignment of their own, hence the alignas. Members initialise in declaration
  // order, so this buffer must precede system, and system must precede dimension_system, which
  // reads its manager.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_node_list equations;
  // An alias, not a second list: draining it empties the dimension system's own unknown list.
  ZRV2_ds_g_node_list& unknowns = dimension_system.unknown_list;
  ZRV2_node_list dims;
};

}  // namespace terms_test
