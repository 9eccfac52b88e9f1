#include <cmath>
#include <numbers>
#include <deque>
#include <vector>
#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/p_node.h"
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

  // A geometry node of the application's geometry, loaded.
  ZRV2_g_node* node(void* geometry, int kind) {
    auto* const g = new ZRV2_g_node(geometry, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->geometry_object()->load_from_owner();
    return g;
  }
  // A first-derivative direction condition of `s` held by `direction`.
  void add_direction_condition(ConditionSplineNode* s, ZRV2_g_node* direction, int duration) {
    ZRV2_ic_node& dir = s->conditions.emplace_back();
    dir.type_ = ZRV_BS_ITYPE_DERIV1_DIR;
    dir.duration_ = duration;
    dir.auxiliary_link = (new ZRV2_d_node(nullptr, s, direction, &dims, DEPENDENCE, nullptr, 0))->first_link();
  }
  // The spline resolved set of `s` governed by the constraint of `governing`, its help point made.
  ZRV2_spline_resolved_set* resolved_set_of(ConditionSplineNode* s, ZRV2_h_node* governing) {
    EXPECT_NE(zrv2_find_or_make_p_node(&dimension_system, governing), nullptr);
    ZRV2_stack<ZRV2_h_node> governing_links;
    governing_links.push(governing);
    return new ZRV2_spline_resolved_set(s, governing_links, &resolved);
  }

  // Resolves the set: when it is to drive `direction`, checks that it did and answers true; else
  // checks that it refused and left `direction` alone, erases it and answers false.
  bool resolves_driving(ZRV2_spline_resolved_set* set, ZRV2_g_node* direction, bool drives) {
    int counter = 0;
    const int resolved_set = set->resolve(&resolved, &counter);
    if (!drives) {
      EXPECT_EQ(resolved_set, 0);
      EXPECT_NE(direction->status, RESOLVED);
      set->erase();
      return false;
    }
    EXPECT_EQ(resolved_set, 1);
    EXPECT_EQ(direction->status, RESOLVED);
    EXPECT_EQ(direction->resolving_owner, set);
    return resolved_set == 1;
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

// One condition per case, each with the auxiliary nodes its type drives (a direction node, one or two
// variables, each tied to the spline by its one open constraint, the spline at its first end so
// that the set still finds the spline as the first end of its newest constraint): resolution takes exactly those nodes
// with the spline, and the compute pass turns the direction node onto the target's direction and
// gives the length variable the target's length, answering changed (0) once and then unchanged (1).
// A second derivative held by two variables only refreshes them and answers unchanged at once.
TEST_F(SplineResolvedSetTest, EachConditionTypeResolvesAndSetsItsOwnNodes) {
  struct Case {
    const char* name;
    int type;
    int governing_kind;
    bool direction;
    int variables;
    ZRV2_vector_2d target;
    int first_compute;
  };
  const Case cases[] = {
      {"length", ZRV_BS_ITYPE_DERIV1_LEN, DERIV1_LEN, false, 1, ZRV2_vector_2d(0.75, 0.0), 0},
      {"direction", ZRV_BS_ITYPE_DERIV1_DIR, DERIV1_DIR, true, 0, ZRV2_vector_2d(0.0, 2.0), 0},
      {"first derivative", ZRV_BS_ITYPE_DERIV1, DERIVATIVE1, true, 1, ZRV2_vector_2d(0.0, 2.0), 0},
      {"second derivative, direction and length", ZRV_BS_ITYPE_DERIV2, DERIVATIVE2, true, 1,
       ZRV2_vector_2d(-3.0, 0.0), 0},
      {"second derivative, two variables", ZRV_BS_ITYPE_DERIV2, DERIVATIVE2, false, 2, ZRV2_vector_2d(1.0, 1.0), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto* const s =
        new ConditionSplineNode(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ZRV2_g_node* const other =
        new ZRV2_g_node(app.add_line(5, 0, 1, 0), &list, kGKindLine, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ZRV2_ic_node& c = s->conditions.emplace_back();
    c.type_ = k.type;
    c.duration_ = ZRV_BS_IDURATION_ALWAYS;
    c.vector = k.target;
    ZRV2_d_node* const d = new ZRV2_d_node(nullptr, s, other, &dims, k.governing_kind, nullptr, 0);
    c.constraint_link = d->first_link();
    ZRV2_g_node* direction = nullptr;
    if (k.direction) {
      direction = new ZRV2_g_node(app.add_line(1, 1, 1, 0), &list, kGKindLine, &dimension_system.counts, ctx(), 0, 0,
                                  0, 0);
      c.auxiliary_link = (new ZRV2_d_node(nullptr, s, direction, &dims, DISTANCE, nullptr, 0))->first_link();
    }
    std::vector<ZRV2_g_node*> variables;
    for (int i = 0; i < k.variables; ++i) {
      auto* const v = new ZRV2_interp_var_g_node(&list, &c, &dimension_system.counts, ctx());
      v->value = 0.5 + i;
      variables.push_back(v);
      ZRV2_ap_node* const link = (new ZRV2_d_node(nullptr, s, v, &dims, DISTANCE, nullptr, 0))->first_link();
      (i == 0 ? c.first_variable_link : c.second_variable_link) = link;
    }
    ZRV2_stack<ZRV2_h_node> governing_links;
    governing_links.push(d->first_link());
    auto* set = new ZRV2_spline_resolved_set(s, governing_links, &resolved);
    ASSERT_NE(set->objects[0], nullptr);
    int counter = 0;
    ASSERT_EQ(set->resolve(&resolved, &counter), 1);
    EXPECT_EQ(s->status, RESOLVED);
    EXPECT_EQ(d->status, RESOLVED);
    std::vector<ZRV2_g_node*> driven = variables;
    if (direction != nullptr) driven.push_back(direction);
    for (ZRV2_g_node* n : driven) {
      EXPECT_EQ(n->status, RESOLVED);
      EXPECT_EQ(n->resolving_owner, set);
      EXPECT_EQ(set->objects[0]->involves(n), 1);
    }
    EXPECT_EQ(counter, static_cast<int>(driven.size()) + 1);  // the driven nodes, then the spline
    EXPECT_EQ(set->objects[0]->involves(other), 0);
    EXPECT_EQ(ctx()->flag_pool, 0u);

    EXPECT_EQ(set->objects[0]->compute(), k.first_compute);
    if (direction != nullptr) {
      ZRV2_vector_2d along;
      direction->geometry_object()->line_direction(along, 1);
      const double length = std::hypot(k.target.x, k.target.y);
      EXPECT_NEAR(along.x, k.target.x / length, 1e-9);
      EXPECT_NEAR(along.y, k.target.y / length, 1e-9);
    }
    if (k.variables == 1) {
      EXPECT_NEAR(zrv2_variable_value(variables[0]), k.type == ZRV_BS_ITYPE_DERIV1_LEN ? k.target.x
                                                                                     : std::hypot(k.target.x, k.target.y),
                  1e-12);
    } else {
      for (int i = 0; i < k.variables; ++i) EXPECT_DOUBLE_EQ(zrv2_variable_value(variables[i]), 0.5 + i);
    }
    EXPECT_EQ(set->objects[0]->compute(), 1);
  }
}

// Placement of the set: a set that was never resolved only reports itself under-defined; with the
// check flag a modified direction node counts as a change though every object answers unchanged.
TEST_F(SplineResolvedSetTest, PlacementOfAnUnresolvedSetAndAChangeSeenOnALinkedNode) {
  build(CURVATURE);
  auto* idle = new ZRV2_spline_resolved_set(spline, links, &resolved);
  ZRV2_g_node::evaluate_record request;
  EXPECT_EQ(idle->evaluate_constraints(request), 1);
  EXPECT_EQ(idle->status, UNDER_DEF);
  EXPECT_NE(variable->status, RESOLVED);  // nothing was computed
  EXPECT_DOUBLE_EQ(zrv2_variable_value(variable), 0.0);
  idle->erase();

  ZRV2_g_node* const direction =
      new ZRV2_g_node(app.add_line(1, 1, 1, 0), &list, kGKindLine, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_ic_node& c = spline->conditions.front();
  c.auxiliary_link = (new ZRV2_d_node(nullptr, spline, direction, &dims, DISTANCE, nullptr, 0))->first_link();
  auto* set = new ZRV2_spline_resolved_set(spline, links, &resolved);
  int counter = 0;
  ASSERT_EQ(set->resolve(&resolved, &counter), 1);
  ASSERT_EQ(set->objects[0]->compute(), 0);  // the variable takes the target now
  ZRV2_g_node::evaluate_record check;
  check.argument = 1;
  set->flags &= ~ZRV2_g_node::kModifiedFlag;
  set->evaluate_constraints(check);
  EXPECT_EQ(set->flags & ZRV2_g_node::kModifiedFlag, 0u);  // nothing changed
  EXPECT_EQ(set->status, UNDER_DEF);
  set->set_status(RESOLVED, 0);  // as the next evaluation's resolution leaves it
  direction->flags |= ZRV2_g_node::kModifiedFlag;
  set->evaluate_constraints(check);
  EXPECT_NE(set->flags & ZRV2_g_node::kModifiedFlag, 0u);
}

}  // namespace
}  // namespace resolve_test

namespace resolve_test {
namespace {

// A tangency from a spline at a position condition with a free direction condition beside it: with a
// line partner the set drives the direction node, adds a coincidence of the position node with the
// line (none when both are fixed and the position already lies on the line), and turns the direction
// node onto the line; a point partner takes no tangent object.
TEST_F(SplineResolvedSetTest, TangentObjectDrivesTheDirectionAtTheTangency) {
  struct Case {
    const char* name;
    bool to_line;
    bool fixed_on_line;
  } cases[] = {
      {"line partner", true, false}, {"fixed position on a fixed line", true, true}, {"point partner", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const bool to_line = k.to_line;
    auto* const s =
        new ConditionSplineNode(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ZRV2_g_node* const other =
        to_line ? node(app.add_line(0, 3, 1, 1), kGKindLine) : node(app.add_point(4, 4), kGKindPoint);
    ZRV2_g_node* const position = node(k.fixed_on_line ? app.add_point(1, 4) : app.add_point(1, 1), kGKindPoint);
    if (k.fixed_on_line) {
      position->fixity = kFixityFixed;
      other->fixity = kFixityFixed;
    }
    ZRV2_g_node* const direction = node(app.add_line(1, 1, 1, 0), kGKindLine);
    ZRV2_d_node* const tangent = new ZRV2_d_node(nullptr, s, other, &dims, TANGENT, nullptr, 0);
    ZRV2_ic_node& at = s->conditions.emplace_back();
    at.type_ = ZRV_BS_ITYPE_COI;
    at.auxiliary_link = (new ZRV2_d_node(nullptr, s, position, &dims, DEPENDENCE, nullptr, 0))->first_link();
    add_direction_condition(s, direction, ZRV_BS_IDURATION_CREATION_ONLY);
    auto* set = resolved_set_of(s, tangent->first_link());
    ASSERT_NE(set->objects[0], nullptr);
    if (!resolves_driving(set, direction, to_line)) continue;
    int coincident = 0;
    zrv2_walk::for_active_links(position->end_links, [&](ZRV2_h_node* l) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
      if (d != nullptr && d->kind == COINCIDENT && zrv2_walk::far_node(l) == other) ++coincident;
    });
    EXPECT_EQ(coincident, k.fixed_on_line ? 0 : 1);
    EXPECT_EQ(set->objects[0]->compute(), 0);
    ZRV2_vector_2d along;
    direction->geometry_object()->line_direction(along, 1);
    EXPECT_NEAR(along.x - along.y, 0.0, 1e-9);  // along the line, either way
    EXPECT_NEAR(std::hypot(along.x, along.y), 1.0, 1e-9);
    EXPECT_EQ(set->objects[0]->compute(), 1);
  }
}

// A direction member of an equal-derivative group on a spline, with a free first-derivative direction
// condition beside its help point: with a line partner the set drives the condition's direction node,
// turns it onto the line in the sense the member's alignment asks and stores the new angle as the
// member's value; a point partner, or a condition that holds for ever, gives no driven node.
TEST_F(SplineResolvedSetTest, EqualDirectionMemberTurnsTheConditionsDirectionOntoTheLine) {
  struct Case {
    const char* name;
    bool line_partner;
    int duration;
    bool same_sense;
    bool driven;
  } cases[] = {
      {"line, same sense", true, ZRV_BS_IDURATION_CREATION_ONLY, true, true},
      {"line, opposite sense", true, ZRV_BS_IDURATION_CREATION_ONLY, false, true},
      {"point partner", false, ZRV_BS_IDURATION_CREATION_ONLY, true, false},
      {"condition held always", true, ZRV_BS_IDURATION_ALWAYS, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto* const s =
        new ConditionSplineNode(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    // The line runs along (1, 1) / sqrt 2 at 45 degrees; the direction node starts along x.
    ZRV2_g_node* const other =
        k.line_partner ? node(app.add_line(0, 3, 1, 1), kGKindLine) : node(app.add_point(4, 4), kGKindPoint);
    ZRV2_g_node* const direction = node(app.add_line(1, 1, 1, 0), kGKindLine);
    auto* const member = new ZRV2_equal_der_d_node(DERIV1_DIR, new ZRV2_help_point_dimension(DERIV1_DIR), s, other,
                                                   nullptr, nullptr, &dims, nullptr);
    ASSERT_NE(member->dimension_data(), nullptr);
    if (!k.same_sense) member->dimension_data()->clear_flag(ZRV2_dimension_data::kDirectionsAgree);
    add_direction_condition(s, direction, k.duration);
    auto* set = resolved_set_of(s, member->first_link());
    ASSERT_NE(set->objects[0], nullptr);
    if (!resolves_driving(set, direction, k.driven)) continue;
    EXPECT_EQ(set->objects[0]->compute(), 0);  // turned by 45 degrees
    ZRV2_vector_2d along;
    direction->geometry_object()->line_direction(along, 1);
    const double r = std::sqrt(0.5);
    const double sense = k.same_sense ? 1.0 : -1.0;
    EXPECT_NEAR(along.x, sense * r, 1e-9);
    EXPECT_NEAR(along.y, sense * r, 1e-9);
    // The stored angle is the direction's, less a half turn for opposite senses: the line's angle.
    EXPECT_NEAR(member->dimension_data()->cached_value(), std::numbers::pi / 4.0, 1e-9);
    EXPECT_EQ(set->objects[0]->compute(), 1);  // already there
  }
}

}  // namespace
}  // namespace resolve_test
