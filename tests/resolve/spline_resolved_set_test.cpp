#include <deque>
#include <new>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/interp_var_g_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/spline_computing_object.h"
#include "resolve/spline_resolved_set.h"
#include "splines/ic_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

#include <gtest/gtest.h>

namespace resolve_test {
namespace {

// A point node standing for a spline with interpolation conditions of its own.
class ConditionSplineNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int is_spline() override { return 1; }
  int interp_condition_count() override { return static_cast<int>(conditions.size()); }
  ZRV2_ic_node* interp_condition_2(int index) override {
    return index >= 0 && index < interp_condition_count() ? &conditions[static_cast<std::size_t>(index)] : nullptr;
  }
  std::deque<ZRV2_ic_node> conditions;
};

class SplineResolvedSetTest : public ::testing::Test {
 protected:
  SplineResolvedSetTest() { app.register_with(system); }
  ~SplineResolvedSetTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    // A resolution re-queues the neighbours of what it resolved onto the system's unknown list.
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&list), static_cast<ZRV2_node_list*>(&resolved),
                              static_cast<ZRV2_node_list*>(&dimension_system.unknown_list)})
      while (l->head != nullptr) static_cast<ZRV2_g_node*>(l->head)->erase();
    ZRV_delete_dimension_system(system);
  }
  ZRV2_manager_globals* ctx() const { return system->manager->context; }

  // Spline S, partner circle P, the governing CURVATURE constraint between them, and the curvature
  // variable V of the condition with the one constraint that ties it to S.
  void build(int governing_kind) {
    spline =
        new ConditionSplineNode(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    partner =
        new ZRV2_g_node(app.add_circle(5, 0, 1), &list, kGKindCircle, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ZRV2_ic_node& c = spline->conditions.emplace_back();
    c.type_ = ZRV_BS_ITYPE_CURVATURE;
    c.duration_ = ZRV_BS_IDURATION_ALWAYS;
    c.vector = ZRV2_vector_2d(0.25, 0.0);
    auto* const interp_variable = new ZRV2_interp_var_g_node(&list, &c, &dimension_system.counts, ctx());
    interp_variable->value = 0.0;  // away from the target: the compute pass must move it
    variable = interp_variable;
    // The governing constraint is the spline's first: the set finds the spline as its first end.
    ZRV2_d_node* const tie = new ZRV2_d_node(nullptr, variable, spline, &dims, DISTANCE, nullptr, 0);
    governing = new ZRV2_d_node(nullptr, spline, partner, &dims, governing_kind, nullptr, 0);
    c.constraint_link = governing->first_link();
    c.first_variable_link = tie->second_link();
    links.push(governing->first_link());
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_ds_g_node_list resolved{&dimension_system};
  ZRV2_node_list dims;
  ZRV2_stack<ZRV2_h_node> links;
  ConditionSplineNode* spline = nullptr;
  ZRV2_g_node* partner = nullptr;
  ZRV2_g_node* variable = nullptr;
  ZRV2_d_node* governing = nullptr;
};

TEST_F(SplineResolvedSetTest, CurvatureConditionResolvesItsVariableWithTheSpline) {
  build(CURVATURE);
  auto* set = new ZRV2_spline_resolved_set(spline, links, &resolved);
  ASSERT_EQ(set->link_count, 1);
  ASSERT_NE(set->objects[0], nullptr);
  int counter = 7;
  EXPECT_EQ(set->resolve(&resolved, &counter), 1);
  EXPECT_EQ(set->status, RESOLVED);
  EXPECT_EQ(variable->status, RESOLVED);
  EXPECT_EQ(variable->resolving_owner, set);
  EXPECT_EQ(variable->resolve_index, 7);
  EXPECT_EQ(variable->solution_choice, -1);
  EXPECT_EQ(spline->status, RESOLVED);
  EXPECT_EQ(spline->resolve_index, 8);
  EXPECT_EQ(counter, 9);
  EXPECT_EQ(governing->status, RESOLVED);
  EXPECT_FALSE(governing->second_link()->is_active());  // the partner's link
  EXPECT_EQ(ctx()->flag_pool, 0u);
  EXPECT_EQ(set->objects[0]->involves(variable), 1);
  EXPECT_EQ(set->objects[0]->involves(partner), 0);

  // The compute pass sets the variable from the condition's target.
  EXPECT_EQ(set->objects[0]->compute(), 0);
  EXPECT_DOUBLE_EQ(zrv2_variable_value(variable), 0.25);
  EXPECT_EQ(set->objects[0]->compute(), 1);
  ZRV2_g_node::evaluate_record request;
  set->evaluate_constraints(request);
  EXPECT_EQ(set->status, UNDER_DEF);
}

TEST_F(SplineResolvedSetTest, VariableWithASecondConstraintIsNotUsable) {
  build(CURVATURE);
  new ZRV2_d_node(nullptr, variable, partner, &dims, DISTANCE, nullptr, 0);
  auto* set = new ZRV2_spline_resolved_set(spline, links, &resolved);
  int counter = 0;
  EXPECT_EQ(set->resolve(&resolved, &counter), 0);
  EXPECT_NE(variable->status, RESOLVED);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(SplineResolvedSetTest, GoverningConstraintOfAnotherKindGetsNoComputingObject) {
  build(DISTANCE);
  auto* set = new ZRV2_spline_resolved_set(spline, links, &resolved);
  EXPECT_EQ(set->objects[0], nullptr);
  int counter = 0;
  EXPECT_EQ(set->resolve(&resolved, &counter), 0);
}

}  // namespace
}  // namespace resolve_test
