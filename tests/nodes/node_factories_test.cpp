// Equation factories of the dimension system: nodes land in the equation list with the context's
// mark pool, keep the constant and the application's pointer, and the application's equation type
// decides the node made.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/e_node.h"
#include "nodes/constraints/inequality_e_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/node_factories.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// The callback below ignores its argument, so a test picks the reported equation type through this
// global. It outlives the fixture, so a test that changes it has to put 0 back.
int g_equation_type = 0;
int equation_type(void*) { return g_equation_type; }

class NodeFactoriesTest : public ::testing::Test {
 protected:
  // The members are built in declaration order before this body runs, so the system, the fake
  // application and the inner dimension system already exist here.
  NodeFactoriesTest() {
    // Set before the registration, so the callback is in the table by the time the system is told
    // of the application.
    app.table().equation_type = equation_type;
    app.register_with(system);
    // The equation factories link their nodes into this list and make nothing while the pointer is
    // null.
    dimension_system.equation_list = &equations;
  }
  // Each loop rereads the head because an erase can take further nodes with it, as a constraint
  // does with the variable it drives. The lists are emptied before the system goes, since the
  // nodes were made with its context.
  ~NodeFactoriesTest() override {
    while (help_points.head != nullptr) help_points.head->erase();
    while (equations.head != nullptr) static_cast<ZRV2_v_node*>(equations.head)->erase();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (unknowns.head != nullptr) static_cast<ZRV2_g_node*>(unknowns.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  // Raw storage for the placement new below: the system never came from the heap, so it is ended
  // through ZRV_delete_dimension_system and not by a delete expression. The alignas is needed
  // because a plain byte array guarantees no more than byte alignment.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_node_list equations;
  // An alias of the system's own list, so variables from the factory and points that a test links
  // in by hand end up in one ring and are torn down together.
  ZRV2_ds_g_node_list& unknowns = dimension_system.unknown_list;
  ZRV2_node_list dims;
  ZRV2_p_node_list help_points;
};

TEST_F(NodeFactoriesTest, EquationsKeepConstantPointerAndMarkPool) {
  int token = 0;
  ZRV2_e_node* plain = dimension_system.new_equation(2.5);
  ZRV2_e_node* owned = dimension_system.new_equation_for(-1.0, &token);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(plain->owner_list, &equations);
  EXPECT_EQ(owned->owner_list, &equations);
  // The address is compared, not the contents: the equation has to share the context's pool.
  EXPECT_EQ(plain->mark_pool, &system->manager->context->flag_pool);
  EXPECT_DOUBLE_EQ(plain->equation->constant, 2.5);
  EXPECT_DOUBLE_EQ(owned->equation->constant, -1.0);
  EXPECT_EQ(owned->equation->handle, &token);
  EXPECT_EQ(plain->equation->handle, nullptr);
}

TEST_F(NodeFactoriesTest, ApplicationEquationTypeChoosesTheNode) {
  int token = 0;
  g_equation_type = 1;
  ZRV2_e_node* e = dimension_system.new_application_equation(&token, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->equation->type, 1);
  EXPECT_EQ(e->equation->handle, &token);
  // The type is asked for on each call, so the same token now yields another class of node. The
  // earlier node keeps its kind, which the last check on it confirms.
  g_equation_type = 2;
  ZRV2_e_node* inequality = dimension_system.new_application_equation(&token, 0);
  ASSERT_NE(inequality, nullptr);
  EXPECT_EQ(inequality->is_inequality(), 1);
  EXPECT_NE(dynamic_cast<ZRV2_inequality_e_node*>(inequality), nullptr);
  EXPECT_EQ(inequality->equation->handle, &token);
  EXPECT_EQ(inequality->owner_list, &equations);
  EXPECT_EQ(e->is_inequality(), 0);
  g_equation_type = 0;
}

TEST_F(NodeFactoriesTest, NoEquationListMakesNothing) {
  // Only the system's pointer is cleared. The fixture's own list stays usable, which lets the test
  // check that nothing was linked into it.
  dimension_system.equation_list = nullptr;
  EXPECT_EQ(dimension_system.new_equation(1.0), nullptr);
  EXPECT_EQ(equations.head, nullptr);
}

TEST_F(NodeFactoriesTest, VariableTermToggles) {
  void* var = app.add_point(0, 0);  // the application variable
  ZRV2_g_node* v = dimension_system.new_variable(var);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->owner_list, &unknowns);
  EXPECT_EQ(v->kind(), kGKindNumber);
  EXPECT_EQ(v->as_variable(), v);
  ZRV2_e_node* e = dimension_system.new_equation(-6.0);
  // Added, then removed by the same call; the term reads the variable's value.
  EXPECT_EQ(dimension_system.toggle_variable_term(2.0, e, v), 1);
  // One term with factor 2 on a variable of value 3 and a constant of -6 gives 2 * 3 - 6 = 0 as
  // the residual below.
  ASSERT_EQ(e->term_count(), 1u);
  static_cast<ZRV2_variable_g_node*>(v)->value = 3.0;
  EXPECT_DOUBLE_EQ(e->residual_value(), 0.0);
  // The result is 1 when a term was added and 0 when it was removed. A refusal also answers 0, so
  // the term counts are needed to tell the two apart.
  EXPECT_EQ(dimension_system.toggle_variable_term(2.0, e, v), 0);
  EXPECT_EQ(e->term_count(), 0u);
  // A term hangs on both the equation and the variable, so its removal has to show on both sides.
  EXPECT_EQ(v->cf_links->total_count, 0);
  // Refusals change nothing.
  EXPECT_EQ(dimension_system.toggle_variable_term(1.0, nullptr, v), 0);
  EXPECT_EQ(dimension_system.toggle_variable_term(1.0, e, nullptr), 0);
  EXPECT_EQ(e->term_count(), 0u);
  // Erasing the variable takes its terms off the equation; erasing the equation frees the links.
  EXPECT_EQ(dimension_system.toggle_variable_term(1.5, e, v), 1);
  v->erase();
  EXPECT_EQ(e->term_count(), 0u);
  ZRV2_g_node* w = dimension_system.new_variable(var);
  EXPECT_EQ(dimension_system.toggle_variable_term(1.5, e, w), 1);
  e->erase();
  EXPECT_EQ(w->cf_links->total_count, 0);
}

TEST_F(NodeFactoriesTest, VariableForValueNodeIsMadeOnceAndGoesWithItsDriver) {
  ZRV2_g_node* a = new ZRV2_g_node(app.add_point(0, 0), &unknowns, kGKindPoint, &dimension_system.counts,
                                   system->manager->context, 0, 0, 0, 0);
  ZRV2_g_node* b = new ZRV2_g_node(app.add_point(1, 0), &unknowns, kGKindPoint, &dimension_system.counts,
                                   system->manager->context, 0, 0, 0, 0);
  auto* d = new ZRV2_d_node(nullptr, a, b, &dims, DISTANCE, nullptr, 0);
  void* var = app.add_point(0, 0);  // the application variable
  ZRV2_g_node* v = dimension_system.variable_for_value_node(var, d);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(d->variable_g_node(), v);
  // The second call finds the variable through the constraint and makes no other. The count of 3
  // below is the two points and this one variable.
  EXPECT_EQ(dimension_system.variable_for_value_node(var, d), v);
  EXPECT_EQ(static_cast<ZRV2_variable_g_node*>(v)->is_driven_by_dimension(), 1);
  EXPECT_EQ(dimension_system.variable_for_value_node(var, nullptr), nullptr);
  auto count = [&] {
    int n = 0;
    // The list is a ring, so the walk ends when the next node is the head again. An empty list
    // gives 0.
    for (ZRV2_node* x = unknowns.head; x != nullptr; x = x->next == unknowns.head ? nullptr : x->next) ++n;
    return n;
  };
  EXPECT_EQ(count(), 3);
  // The variable is freed here too, so v must not be used afterwards; the two points remain.
  d->erase();  // a constraint takes the variable it drives with it
  EXPECT_EQ(count(), 2);
}

TEST_F(NodeFactoriesTest, VariablesCompareByValue) {
  void* var = app.add_point(0, 0);  // the application variable
  auto* big = static_cast<ZRV2_variable_g_node*>(dimension_system.new_variable(var));
  auto* small = static_cast<ZRV2_variable_g_node*>(dimension_system.new_variable(var));
  big->value = 4.0;
  small->value = 1.0;
  // The larger value answers 1, the smaller -1, and equal values 0.
  EXPECT_EQ(big->compare(small), 1);
  EXPECT_EQ(small->compare(big), -1);
  small->value = 4.0;
  EXPECT_EQ(small->compare(big), 0);
}

TEST_F(NodeFactoriesTest, ParameterTermToggles) {
  auto* p = new ZRV2_p_node(&help_points, nullptr, system->manager->context);
  ZRV2_e_node* e1 = dimension_system.new_equation(0.0);
  ZRV2_e_node* e2 = dimension_system.new_equation(0.0);
  int term = 0;
  EXPECT_EQ(dimension_system.toggle_parameter_term(&term, e1, p), 1);
  ASSERT_NE(p->pncf_list, nullptr);
  EXPECT_EQ(p->pncf_list->owner, p);
  // The same term pointer on a second equation is a new term and does not toggle the first one
  // off, so the equation is part of what identifies a term.
  EXPECT_EQ(dimension_system.toggle_parameter_term(&term, e2, p), 1);
  ASSERT_EQ(e1->parameter_links.size(), 1u);
  EXPECT_EQ(e1->parameter_links[0]->application_pointer, &term);
  EXPECT_EQ(e1->parameter_links[0]->equation_node(), e1);
  EXPECT_EQ(dimension_system.toggle_parameter_term(&term, e1, p), 0);  // removed again
  EXPECT_TRUE(e1->parameter_links.empty());
  // Two links less the one just removed: the term on the second equation is untouched.
  EXPECT_EQ(p->pncf_list->total_count, 1);
  EXPECT_EQ(dimension_system.toggle_parameter_term(&term, e1, nullptr), 0);
  // Erasing the equation drops its term from the help point; erasing the help point drops the rest.
  EXPECT_EQ(dimension_system.toggle_parameter_term(&term, e1, p), 1);
  // The help point held two links again, one for each equation, and keeps the one to the second.
  e1->erase();
  EXPECT_EQ(p->pncf_list->total_count, 1);
  p->erase();
  EXPECT_TRUE(e2->parameter_links.empty());
}

// A node whose destruction is under way takes no new terms, and a term toggle drops the cached
// evaluation of the system.
TEST_F(NodeFactoriesTest, TermTogglesRefuseErasingNodesAndDropTheCache) {
  ZRV2_g_node* v = dimension_system.new_variable(app.add_point(0, 0));
  auto* p = new ZRV2_p_node(&help_points, nullptr, system->manager->context);
  ZRV2_e_node* e = dimension_system.new_equation(0.0);
  int term = 0;
  // Marks both nodes as being erased without destroying them, so the refusals can be seen on nodes
  // that are still intact.
  system->manager->push_erasing_node(v);
  system->manager->push_erasing_node(p);
  EXPECT_EQ(dimension_system.toggle_variable_term(1.0, e, v), 0);
  EXPECT_EQ(dimension_system.toggle_geometry_term(&term, e, v), 0);
  EXPECT_EQ(dimension_system.toggle_parameter_term(&term, e, p), 0);
  EXPECT_EQ(e->term_count(), 0u);
  EXPECT_TRUE(e->parameter_links.empty());
  system->manager->pop_erasing_nodes(v);
  EXPECT_FALSE(system->manager->is_erasing_node(v));
  // Set by hand to stand for a cached evaluation. The accepted toggle has to clear both fields,
  // since a new term makes the earlier results stale.
  dimension_system.cache_state = 1;
  dimension_system.balance_valid = 1;
  EXPECT_EQ(dimension_system.toggle_variable_term(1.0, e, v), 1);
  EXPECT_EQ(dimension_system.cache_state, 0);
  EXPECT_EQ(dimension_system.balance_valid, 0);
}

}  // namespace
