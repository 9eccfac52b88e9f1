// The constraint balance of one dimension system, and moving geometry into and out of sets.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/freedom_summary.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A geometry node that turns the application's abort answer on when it reloads its geometry (the
// first step of the balance analysis), or that is a set with a member list of its own.
class ScriptedNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  void reload_geometry(int dependants, int limits) override {
    if (abort_on_reload != nullptr) *abort_on_reload = 1;
    ZRV2_g_node::reload_geometry(dependants, limits);
  }
  ZRV2_node_list* member_list() override { return has_members ? &members : nullptr; }

  int* abort_on_reload = nullptr;
  bool has_members = false;
  ZRV2_set_g_node_list members{this};
};

class ConstraintBalanceTest : public ::testing::Test {
 protected:
  ConstraintBalanceTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~ConstraintBalanceTest() override {
    // Set members go back to the system before it is deleted with its nodes.
    for (ScriptedNode* set : sets) set->members.transfer_all(&root()->unknown_list);
    ZRV_delete_dimension_system(system);
  }
  ZRV2_manager* m() const { return system->manager; }
  ZRV2_idimension_system* root() const { return m()->root_system; }
  ZRV2_g_node* point(double x, double y) { return m()->add_g(app.add_point(x, y), 0); }
  ZRV2_d_node* distance(ZRV2_g_node* a, ZRV2_g_node* b, double value) {
    auto* ga = static_cast<zrv_test::FakeGeometry*>(a->application_pointer());
    auto* gb = static_cast<zrv_test::FakeGeometry*>(b->application_pointer());
    return m()->add_d(app.add_dimension(ZRV_DISTANCE, value, ga, gb), a, b, 0);
  }
  ScriptedNode* scripted(int kind, zrv_test::FakeGeometry* geometry) {
    return new ScriptedNode(geometry, &root()->unknown_list, kind, &root()->counts, m()->context, 0, 0, 0, 0);
  }
  ScriptedNode* set_of(int kind) {
    ScriptedNode* set = scripted(kind, app.add_point(9, 9));
    set->has_members = true;
    sets.push_back(set);
    return set;
  }
  struct Figures {
    int result, freedoms, constraints;
  };
  Figures balance() {
    Figures f{0, -1, -1};
    f.result = root()->constraint_balance(&f.freedoms, &f.constraints, &summary);
    return f;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  ZRV2_dof_summary summary;
  std::vector<ScriptedNode*> sets;
};

TEST_F(ConstraintBalanceTest, ValidFiguresAreReportedWithTheCorrection) {
  root()->balance_valid = 1;
  root()->balance_freedoms = 9;
  root()->balance_constraints = 7;
  root()->balance_correction = 2;
  root()->dof_summary = ZRV2_dof_summary(1, 0, 2, 0, 0, 0, 1, 3, 0, 1, 0, 0);
  const Figures f = balance();
  EXPECT_EQ(f.result, 1);
  EXPECT_EQ(f.freedoms, 9);
  EXPECT_EQ(f.constraints, 5);
  EXPECT_EQ(summary.rigid_freedoms, 3);
  EXPECT_EQ(summary.equation_total, 2);
  EXPECT_EQ(root()->balance_valid, 1);
}

TEST_F(ConstraintBalanceTest, FreedomsOfFreeGeometryAndEquationsOfActingConstraints) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_g_node* fixed = point(1, 1);
  m()->fix(fixed);
  distance(a, b, 5.0);
  distance(a, fixed, 1.5);
  const Figures f = balance();
  EXPECT_EQ(f.result, 1);
  EXPECT_EQ(f.freedoms, 4);  // the fixed point has none
  EXPECT_EQ(f.constraints, 2);
  EXPECT_EQ(summary.constraint_item_count, 2);
  EXPECT_EQ(summary.equation_total, 2);
  EXPECT_EQ(summary.geometry_count, 3);
  EXPECT_EQ(root()->balance_valid, 1);
  EXPECT_EQ(root()->solve_phase(), 0);
  EXPECT_EQ(m()->context->flag_pool, 0u);
}

TEST_F(ConstraintBalanceTest, HeldAndInactiveConstraintsAreNotCounted) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  distance(a, b, 5.0);
  ZRV2_d_node* held = new ZRV2_d_node(nullptr, a, b, &root()->d_list, DISTANCE, nullptr, 0);
  ZRV2_d_node* inactive = new ZRV2_d_node(nullptr, a, b, &root()->d_list, DISTANCE, nullptr, 0);
  root()->prepare_resolution_lists();
  held->d_flags |= ZRV2_d_node::kHeld;
  inactive->first_link()->deactivate();
  inactive->second_link()->deactivate();
  root()->compute_balance();
  EXPECT_EQ(root()->balance_constraints, 1);
  EXPECT_EQ(root()->dof_summary.constraint_item_count, 1);
}

TEST_F(ConstraintBalanceTest, SimpleDependencesOnUnknownGeometryAreReplacedBeforeCounting) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* simple = new ZRV2_d_node(nullptr, a, b, &root()->d_list, SIMPLE_DEPENDENCE, nullptr, 0);
  root()->balance_valid = 0;
  const Figures f = balance();
  EXPECT_EQ(f.result, 1);
  // Released in favour of an internal dependence, it no longer acts.
  EXPECT_EQ(simple->status, PRUNED);
  EXPECT_FALSE(simple->first_link()->is_active());
}

TEST_F(ConstraintBalanceTest, FiguresAreKeptUntilTheModelChanges) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  distance(a, b, 5.0);
  const Figures first = balance();
  // A constraint slipped in behind the system's back is not seen: the figures are cached.
  new ZRV2_d_node(nullptr, a, b, &root()->d_list, DISTANCE, nullptr, 0);
  const Figures cached = balance();
  EXPECT_EQ(cached.freedoms, first.freedoms);
  EXPECT_EQ(cached.constraints, first.constraints);
  // Adding a free point: two more freedoms, the same constraints.
  ZRV2_g_node* c = point(7, 7);
  const Figures more = balance();
  EXPECT_EQ(more.freedoms, first.freedoms + 2);
  // Adding a constraint through the system recomputes (not a second a b of 5, which would only
  // repeat the first).
  distance(b, c, 5.0);
  const Figures constrained = balance();
  EXPECT_GT(constrained.constraints, more.constraints);
}

TEST_F(ConstraintBalanceTest, AnAbortBeforeAnyWorkWritesNothing) {
  point(0, 0);
  ZRV_set_option(system, ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  const Figures f = balance();
  EXPECT_EQ(f.result, 0);
  EXPECT_EQ(f.freedoms, -1);
  EXPECT_EQ(f.constraints, -1);
}

TEST_F(ConstraintBalanceTest, AnAbortDuringTheAnalysisReportsNothingFreeAndNothingTaken) {
  ScriptedNode* a = scripted(kGKindPoint, app.add_point(0, 0));
  a->abort_on_reload = &app.abort_answer;
  ZRV_set_option(system, ZRV_OP_ABORT_ON);
  const Figures f = balance();
  EXPECT_EQ(f.result, 0);
  EXPECT_EQ(f.freedoms, 0);
  EXPECT_EQ(f.constraints, 0);
  EXPECT_EQ(root()->balance_valid, 0);
}

// ---- Move to set ----

TEST_F(ConstraintBalanceTest, MoveToSetRefusals) {
  ScriptedNode* uni = set_of(kGKindUniScalableSet);
  ScriptedNode* rigid = set_of(kGKindSet);
  ZRV2_g_node* circle = m()->add_g(app.add_circle(0, 0, 1), 0);
  ZRV2_g_node* not_a_set = point(5, 5);
  ZRV2_g_node* p = point(0, 0);
  EXPECT_FALSE(root()->move_to_set(circle, uni));   // only points and lines join a uni-scalable set
  EXPECT_FALSE(root()->move_to_set(rigid, uni));    // no set inside a set
  EXPECT_FALSE(root()->move_to_set(p, not_a_set));  // the target must be a set
  EXPECT_FALSE(root()->move_to_set(nullptr, rigid));
  EXPECT_EQ(circle->owner_list, &root()->unknown_list);
  EXPECT_EQ(p->holding_set(), nullptr);
  // A set kind without a member list cannot take the geometry.
  ScriptedNode* bare = scripted(kGKindSet, app.add_point(8, 8));
  EXPECT_FALSE(root()->move_to_set(p, bare));
}

TEST_F(ConstraintBalanceTest, MoveIntoASetAndOutAgain) {
  ScriptedNode* uni = set_of(kGKindUniScalableSet);
  ScriptedNode* rigid = set_of(kGKindSet);
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* line = m()->add_g(app.add_line(0, 0, 1, 0), 0);
  root()->balance_valid = 1;
  EXPECT_TRUE(root()->move_to_set(p, uni));
  EXPECT_TRUE(root()->move_to_set(line, uni));
  EXPECT_EQ(p->owner_list, &uni->members);
  EXPECT_EQ(uni->members.head, p);  // members arrive at the end
  EXPECT_EQ(p->holding_set(), uni);
  EXPECT_EQ(root()->balance_valid, 0);  // the evaluation was forgotten

  // The set that holds it already: nothing changes, the evaluation is kept.
  root()->balance_valid = 1;
  EXPECT_TRUE(root()->move_to_set(p, uni));
  EXPECT_EQ(root()->balance_valid, 1);

  // From one set to another.
  EXPECT_TRUE(root()->move_to_set(p, rigid));
  EXPECT_EQ(p->owner_list, &rigid->members);
  EXPECT_EQ(p->holding_set(), rigid);

  // Out of its set: back to the unknown list.
  EXPECT_TRUE(root()->move_to_set(p, nullptr));
  EXPECT_EQ(p->owner_list, &root()->unknown_list);
  EXPECT_EQ(p->holding_set(), nullptr);
  root()->balance_valid = 1;
  EXPECT_TRUE(root()->move_to_set(p, nullptr));  // not in a set: nothing to do
  EXPECT_EQ(root()->balance_valid, 1);
}

}  // namespace

// ---- Equal distances within one set ----

// Four points of one set, two of their distances members of one equal-distance group: each member
// lies within the set and counts one equation while both its ends act; a member with an inactive end
// counts nothing.
TEST_F(ConstraintBalanceTest, EqualDistanceMembersWithinOneSetCountOneEquationEach) {
  ScriptedNode* set = set_of(kGKindSet);
  ZRV2_g_node* const p[6] = {point(0, 0), point(2, 0), point(0, 1), point(0, 3), point(5, 0), point(5, 4)};
  for (ZRV2_g_node* g : p) ASSERT_TRUE(root()->move_to_set(g, set));
  auto* group = new ZRV2_equal_dist(&root()->unknown_list, 1, &root()->counts, m()->context);
  ZRV2_d_node* const first = zrv2_new_equal_dist_member(p[0], p[1], group, &root()->internal_d_list, nullptr);
  ZRV2_d_node* const second = zrv2_new_equal_dist_member(p[2], p[3], group, &root()->internal_d_list, nullptr);
  ZRV2_d_node* const third = zrv2_new_equal_dist_member(p[4], p[5], group, &root()->internal_d_list, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  root()->prepare_resolution_lists();
  for (ZRV2_d_node* d : {first, second, third}) {
    ASSERT_NE(d->is_within_one_set_2(), 0);
    d->first_link()->activate();
    d->second_link()->activate();
  }
  third->second_link()->deactivate();
  root()->compute_balance();
  EXPECT_EQ(root()->balance_constraints, 2);
  EXPECT_EQ(root()->dof_summary.constraint_item_count, 2);
  EXPECT_EQ(root()->dof_summary.equation_total, 2) << root()->balance_freedoms;
}

// The members of an equality group that lie with both ends inside one rigid SET are released as
// between set members; a member outside it, and members inside a scalable set, stay.
TEST_F(ConstraintBalanceTest, GroupMembersInsideOneRigidSetAreReleased) {
  for (const int kind : {kGKindSet, kGKindScalableSet}) {
    SCOPED_TRACE(kind);
    ScriptedNode* set = set_of(kind);
    ZRV2_g_node* const p[8] = {point(0, 0), point(2, 0), point(0, 1), point(0, 3),
                               point(5, 0), point(5, 4), point(7, 0), point(7, 4)};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(root()->move_to_set(p[i], set));
    auto* group = new ZRV2_equal_dist(&root()->unknown_list, 1, &root()->counts, m()->context);
    ZRV2_d_node* const inside_1 = zrv2_new_equal_dist_member(p[0], p[1], group, &root()->internal_d_list, nullptr);
    ZRV2_d_node* const inside_2 = zrv2_new_equal_dist_member(p[2], p[3], group, &root()->internal_d_list, nullptr);
    ZRV2_d_node* const outside_1 = zrv2_new_equal_dist_member(p[4], p[5], group, &root()->internal_d_list, nullptr);
    ZRV2_d_node* const outside_2 = zrv2_new_equal_dist_member(p[6], p[7], group, &root()->internal_d_list, nullptr);
    for (ZRV2_d_node* d : {inside_1, inside_2, outside_1, outside_2}) {
      ASSERT_NE(d, nullptr);
      d->status = UNKNOWN;
    }
    root()->release_group_members_in_sets(&root()->internal_d_list);
    const int released = kind == kGKindSet ? BETWEEN_SET_MEMBERS : UNKNOWN;
    EXPECT_EQ(inside_1->status, released);
    EXPECT_EQ(inside_2->status, released);
    EXPECT_EQ(outside_1->status, UNKNOWN);
    EXPECT_EQ(outside_2->status, UNKNOWN);
    root()->discard_evaluation();
  }
}
