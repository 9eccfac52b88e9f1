// The dependence snapshot of the over-definition pass: what it collects (nothing from a list without
// parametric curves), its membership answers as the collection grows, and the rule that reads it.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "prune/over_definition_work.h"
#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class DependenceSnapshotTest : public ::testing::Test {
 protected:
  DependenceSnapshotTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~DependenceSnapshotTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  ZRV2_d_node* distance(double x) {
    zrv_test::FakeGeometry* const a = app.add_point(x, 0);
    zrv_test::FakeGeometry* const b = app.add_point(x, 1);
    return ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 1.0, a, b), ZRV_add_g(h, a), ZRV_add_g(h, b));
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// Without parametric curves nothing is collected; the snapshot names exactly what it holds, also
// after it grew since the last question, and nothing after it is cleared.
TEST_F(DependenceSnapshotTest, NamesExactlyWhatItHolds) {
  ZRV2_d_node* const d1 = distance(0);
  ZRV2_d_node* const d2 = distance(2);
  ZRV2_d_node* const d3 = distance(4);
  zrv2_dependence_snapshot snapshot;
  EXPECT_EQ(snapshot.contains(d1), 0);
  snapshot.collect(&root()->unknown_list);
  EXPECT_TRUE(snapshot.collected());
  EXPECT_TRUE(snapshot.named.empty());
  EXPECT_EQ(snapshot.contains(d1), 0);

  snapshot.named.push(d2);
  EXPECT_EQ(snapshot.contains(d2), 1);
  EXPECT_EQ(snapshot.contains(d1), 0);
  snapshot.named.push(d3);
  EXPECT_EQ(snapshot.contains(d3), 1);
  EXPECT_EQ(snapshot.contains(d2), 1);
  EXPECT_EQ(snapshot.contains(d1), 0);
  EXPECT_EQ(snapshot.contains(nullptr), 0);

  snapshot.clear();
  EXPECT_EQ(snapshot.contains(d2), 0);
  EXPECT_FALSE(snapshot.collected());
  snapshot.collect(nullptr);
  EXPECT_TRUE(snapshot.named.empty());
}

namespace {

// A parabola through the interface with its vertex point on it, the curve following the point by a
// DEPENDENCE, and a COINCIDENT between them for the snapshot to look at.
class DependenceSnapshotCollectTest : public DependenceSnapshotTest {
 protected:
  DependenceSnapshotCollectTest() {
    zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
    app.register_with(h);
    zrv_test::FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_PARAMETRIC;
    curve = ZRV_add_g(h, g);
    vertex_fake = app.add_point(0, 0);
    vertex = ZRV_add_g(h, vertex_fake);
    dependence = ZRV_add_d(h, app.add_dimension(ZRV_DEPENDENCE, 0.0, nullptr, nullptr), curve, vertex);
    on = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, nullptr, nullptr), curve, vertex);
    // What the analysis set-up would have numbered and counted.
    curve->identity_class = 5;
    vertex->identity_class = 6;
    root()->counts.parametrics = 1;
  }
  void move_vertex_to(double y) {
    vertex_fake->y = y;
    vertex->geometry_object()->load_from_owner();
  }

  ZRV2_g_node* curve = nullptr;
  ZRV2_g_node* vertex = nullptr;
  zrv_test::FakeGeometry* vertex_fake = nullptr;
  ZRV2_d_node* dependence = nullptr;
  ZRV2_d_node* on = nullptr;
};

}  // namespace

// What the collection takes: a constraint under the dependence of a parametric curve that holds
// now; not one that does not hold, one with help-parameter links, one under a dependence whose first
// end has no positive class or is inactive, nor anything in a system that counts no parametric curve.
TEST_F(DependenceSnapshotCollectTest, CollectsTheHeldConstraintsUnderACurvesDependence) {
  ASSERT_NE(curve, nullptr);
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(dependence, nullptr);
  ASSERT_NE(on, nullptr);
  ASSERT_EQ(curve->kind(), kGKindParametric);
  ASSERT_GT(root()->counts.parametrics, 0);
  struct Case {
    const char* name;
    double vertex_y;
    bool help_links;
    int curve_class;
    bool dependence_active;
    bool counted;
    int expected;
  };
  const Case cases[] = {
      {"held now", 0.0, false, 5, true, true, 1},
      {"not held now", 3.0, false, 5, true, true, 0},
      {"help-parameter links", 0.0, true, 5, true, true, 0},
      {"curve without a class", 0.0, false, 0, true, true, 0},
      {"inactive dependence", 0.0, false, 5, false, true, 0},
      {"no parametric curve counted", 0.0, false, 5, true, false, 0},
  };
  const int parametrics = root()->counts.parametrics;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    move_vertex_to(c.vertex_y);
    if (c.help_links) on->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    curve->identity_class = c.curve_class;
    if (!c.dependence_active) dependence->first_link()->deactivate();
    root()->counts.parametrics = c.counted ? parametrics : 0;
    zrv2_dependence_snapshot snapshot;
    snapshot.collect(&root()->unknown_list);
    EXPECT_EQ(snapshot.contains(on), c.expected);
    EXPECT_EQ(snapshot.contains(dependence), 0);  // the dependence itself is never collected
    on->d_flags &= ~ZRV2_d_node::kHelpParameterLinks;
    curve->identity_class = 5;
    dependence->first_link()->activate();
    root()->counts.parametrics = parametrics;
  }
}

// A PARAMETER_VALUE member of an equality group under the dependence is never collected, where the
// same constraint outside a group is.
TEST_F(DependenceSnapshotCollectTest, EqualParameterValueMembersStayOut) {
  ZRV2_manager_globals* const context = h->manager->context;
  auto* const values = new ZRV2_equal_dist(&root()->unknown_list, 1, &root()->counts, context);
  for (bool grouped : {false, true}) {
    SCOPED_TRACE(grouped);
    ZRV2_d_node* const value =
        grouped ? new ZRV2_equal_d_node(curve, vertex, values, &root()->internal_d_list, PARAMETER_VALUE, nullptr)
                : new ZRV2_d_node(nullptr, curve, vertex, &root()->internal_d_list, PARAMETER_VALUE, nullptr, 0);
    value->reset_for_evaluation(0);
    zrv2_dependence_snapshot snapshot;
    snapshot.collect(&root()->unknown_list);
    EXPECT_EQ(snapshot.contains(on), 1);
    EXPECT_EQ(snapshot.contains(value), grouped ? 0 : 1);
    value->erase();
  }
}

class DependenceSnapshotRuleTest : public DependenceSnapshotCollectTest, public ::testing::WithParamInterface<bool> {};

// The rule that reads the snapshot keeps a named constraint as held by the dependence although it
// no longer holds; without the snapshot the same constraint is not resolvable.
TEST_P(DependenceSnapshotRuleTest, NamedConstraintIsHeldByTheDependenceAfterItMoved) {
  const bool with_snapshot = GetParam();
  ASSERT_NE(on, nullptr);
  ZRV2_pattern_axis_data data;
  data.collect(&root()->unknown_list);
  ASSERT_EQ(data.contains(on), 1);
  move_vertex_to(3.0);
  ASSERT_EQ(on->check_satisfied(on->kit_context(), 0), 0);
  zrv2_prune_axis_dependences(&root()->d_list, with_snapshot ? &data : nullptr);
  EXPECT_EQ(on->status, with_snapshot ? PRUNED : NOT_RESOLVABLE);
  EXPECT_EQ(on->test_flag(ZRV2_d_node::kHeld) != 0, with_snapshot);
}

INSTANTIATE_TEST_SUITE_P(Snapshot, DependenceSnapshotRuleTest, ::testing::Bool());
