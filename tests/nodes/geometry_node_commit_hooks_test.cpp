// The geometry node's commit hook (baking a geometry's transform into its data) and the notice that
// asks the profile provider about a regenerated curve; the variable node's commit hook.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/recording_provider.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// A geometry of any kind that counts its bakes and answers the underlying-geometry and
// regeneration questions as told.
class ProbeGeometry : public ZRV2_geometry {
 public:
  ProbeGeometry(int kind, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(kind, nullptr, state, context, 1) {}
  // Counts the call and still runs the real bake, so a probe behaves like an ordinary geometry
  // while the test can tell one bake from none.
  void bake_transform() override {
    ++bakes;
    ZRV2_geometry::bake_transform();
  }
  // Returning the object itself by default makes the probe count as its own underlying geometry.
  // Only a test that sets `underlying` turns it into a copy.
  ZRV2_geometry* underlying_geometry() override { return underlying != nullptr ? underlying : this; }
  bool needs_regeneration() override { return regenerate; }
  using ZRV2_geometry::set_profile_handle;

  int bakes = 0;
  ZRV2_geometry* underlying = nullptr;
  bool regenerate = false;
};

// A variable object whose profile handle the test sets.
class ProfileVariable : public ZRV2_variable {
 public:
  using ZRV2_variable::ZRV2_variable;
  // Writes the inherited member directly. The tests pass the address of a plain int and use it
  // purely as a non-null token.
  void set_handle(void* handle) { profile_handle_ = handle; }
};

// Records the curve notices and answers them as told.
class CurveNoticeProvider : public zrv_test::RecordingProvider {
 public:
  // The handle is recorded before the answer is returned, so a refused notice still leaves a
  // trace. Without the list, "asked and refused" and "not asked" would look the same, since both
  // end in false.
  bool notify_curve_geometry(void* handle) override {
    handles.push_back(handle);
    return answer;
  }
  std::vector<void*> handles;
  bool answer = true;
};

// Fixture owning one dimension system, its application and a node list. Members are initialised in
// declaration order and each builds on an earlier one, so `memory`, `system`, `dimension_system`
// and `list` must keep their relative order.
class CommitHooksTest : public ::testing::Test {
 protected:
  CommitHooksTest() { app.register_with(system); }
  // Also cleans up after a failed ASSERT, which leaves a test early: the provider may then point
  // at a dead local object and the phase may still be 2. Nodes go before the system because they
  // were built on its context, and the loop ends only because erase() takes each node off the
  // list.
  ~CommitHooksTest() override {
    ctx()->provider = nullptr;
    state()->set_phase(0);
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  // The same solve state sits inside the counts given to the nodes and is passed to the probes, so
  // one set_phase() call reaches both.
  ZRV2_solve_state* state() { return &dimension_system.counts.solve_state; }

  // A node whose geometry is a probe of the given kind (the node owns it).
  ProbeGeometry* probe_node(int kind, ZRV2_g_node** out = nullptr) {
    // The node is built as a point whatever `kind` is. Only the probe carries the requested kind,
    // so results that differ by kind come from the geometry and not from the node.
    auto* node =
        new ZRV2_g_node(app.add_point(0.0, 0.0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    auto* probe = new ProbeGeometry(kind, state(), ctx());
    // The node owns its geometry, so the one it was built with is deleted before the probe takes
    // its place. Erasing the node later disposes of the probe, and tests must not delete it
    // themselves.
    delete node->geometry;
    node->geometry = probe;
    if (out != nullptr) *out = node;
    return probe;
  }

  // Raw storage for the placement new below. It needs the alignment of the system type and must be
  // declared before `system`, whose initialiser constructs into it.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ProbeGeometry other{kGKindPoint, nullptr, nullptr};
  int handle = 0;
};

// The rows amount to one rule: a bake needs `copy` and `sources` to differ, a handle if
// `only_profile` is set, and a kind that is not excluded. An own point with sources true bakes,
// while a copy with sources true does not. The last six rows have a handle, own geometry and
// sources true, so their kind alone stops the bake.
TEST_F(CommitHooksTest, CommitBakesByOwnershipProfileHandleAndKind) {
  struct Case {
    int kind;
    bool copy;        // the geometry stands on another underlying geometry
    bool has_handle;  // the geometry has a profile handle
    bool only_profile;
    bool sources;
    bool bakes;
  } cases[] = {
      {kGKindPoint, false, false, false, true, true},
      {kGKindPoint, false, false, false, false, false},
      {kGKindPoint, true, false, false, false, true},
      {kGKindPoint, true, false, false, true, false},
      {kGKindPoint, false, false, true, true, false},
      {kGKindPoint, false, true, true, true, true},
      {kGKindPoint, true, true, true, true, false},
      {kGKindParametric, false, false, false, true, true},
      {kGKindLinearPattern, false, false, false, true, true},
      {kGKindRelativeTransform, true, false, false, false, true},
      {kGKindNumber, false, true, false, true, false},
      {kGKindVector, false, true, false, true, false},
      {kGKindStarNode, false, true, false, true, false},
      {kGKindChain, false, true, false, true, false},
      {kGKindNotGeometry, false, true, false, true, false},
      {kGKindHxbLoopHubNode, false, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " copy " << c.copy << " handle " << c.has_handle
                                    << " only_profile " << c.only_profile << " sources " << c.sources);
    ZRV2_g_node* node = nullptr;
    ProbeGeometry* probe = probe_node(c.kind, &node);
    if (c.copy) probe->underlying = &other;
    if (c.has_handle) probe->set_profile_handle(&handle);
    // The hook returns true even when it bakes nothing, so the bake count is the real evidence.
    EXPECT_TRUE(node->update_pattern_geometry(c.only_profile, c.sources));
    EXPECT_EQ(probe->bakes, c.bakes ? 1 : 0);
    node->erase();
  }
}

TEST_F(CommitHooksTest, CommitWritesTheSolvedMotionIntoAPointsData) {
  ctx()->options->words[ZRV2_option_table::CACHE_FRUSTUM] = ZRV_OP_CACHE_FRUSTUM_ON;
  ZRV2_g_node* node =
      new ZRV2_g_node(app.add_point(1.0, 2.0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_geometry* g = node->geometry_object();
  auto* point = dynamic_cast<ZRV2_point*>(g);
  ASSERT_NE(point, nullptr);
  // Taken by value, so it keeps the position from before the bake for the comparison at the end.
  const ZRV2_vector_2d before = point->position();
  state()->set_phase(2);
  g->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(2.0, 0.0)), 0);
  // Makes sure a motion is pending. Otherwise the later checks could not tell a skipped bake from
  // one that had nothing to do.
  ASSERT_FALSE(g->all_records_identity());

  // Derived geometry only: the point is its own, so nothing moves into its data.
  EXPECT_TRUE(node->update_pattern_geometry(false, false));
  EXPECT_FALSE(g->all_records_identity());
  // Profile geometry only: the application's point has no profile handle.
  EXPECT_TRUE(node->update_pattern_geometry(true, true));
  EXPECT_FALSE(g->all_records_identity());

  EXPECT_TRUE(node->update_pattern_geometry(false, true));
  // The bake moves the motion into the data and resets the records to identity, so it is not
  // applied twice. With a shift of (2, 0), a point read as (1, 2) ends at (3, 2).
  EXPECT_TRUE(g->all_records_identity());
  EXPECT_NEAR(point->position().x, before.x + 2.0, 1e-12);
  EXPECT_NEAR(point->position().y, before.y, 1e-12);
}

// The provider is asked only if it is installed, the kind is parametric and regeneration is
// needed. The result is then its answer, and false otherwise.
TEST_F(CommitHooksTest, ProfileNoticeAsksTheProviderOnlyForARegeneratedParametricCurve) {
  CurveNoticeProvider provider;
  struct Case {
    bool installed;
    int kind;
    bool regenerate;
    bool answer;
    bool asked;
    bool result;
  } cases[] = {
      {true, kGKindParametric, true, true, true, true},    {true, kGKindParametric, true, false, true, false},
      {true, kGKindParametric, false, true, false, false}, {false, kGKindParametric, true, true, false, false},
      {true, kGKindSpline, true, true, false, false},      {true, kGKindOffsetParametric, true, true, false, false},
      {true, kGKindPoint, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "installed " << c.installed << " kind " << c.kind << " regenerate "
                                    << c.regenerate << " answer " << c.answer);
    ctx()->provider = c.installed ? &provider : nullptr;
    provider.handles.clear();
    provider.answer = c.answer;
    ZRV2_g_node* node = nullptr;
    ProbeGeometry* probe = probe_node(c.kind, &node);
    probe->regenerate = c.regenerate;
    // Set in every case, so a missing handle can never be the reason the provider was not asked.
    probe->set_profile_handle(&handle);
    EXPECT_EQ(node->notify_profile_geometry(), c.result);
    if (c.asked) {
      ASSERT_EQ(provider.handles.size(), 1u);
      EXPECT_EQ(provider.handles[0], &handle);
    } else {
      EXPECT_TRUE(provider.handles.empty());
    }
    ctx()->provider = nullptr;
    node->erase();
  }
}

TEST_F(CommitHooksTest, ProviderWithoutACurveNoticeAnswersFalse) {
  zrv_test::RecordingProvider plain;
  ctx()->provider = &plain;
  ZRV2_g_node* node = nullptr;
  ProbeGeometry* probe = probe_node(kGKindParametric, &node);
  probe->regenerate = true;
  EXPECT_FALSE(node->notify_profile_geometry());
  // A node that lost its geometry answers false and commits nothing.
  delete node->geometry;
  // Must be nulled after the delete, because the calls below and the erase in the fixture's
  // destructor still look at this pointer.
  node->geometry = nullptr;
  EXPECT_FALSE(node->notify_profile_geometry());
  EXPECT_TRUE(node->update_pattern_geometry(false, true));
}

// A variable is baked unless `only_profile` is set and it has no handle. The second argument stays
// true throughout.
TEST_F(CommitHooksTest, VariableCommitBakesTheVariableObject) {
  struct Case {
    bool has_handle;
    bool only_profile;
    bool bakes;
  } cases[] = {{false, false, true}, {true, true, true}, {false, true, false}, {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "handle " << c.has_handle << " only_profile " << c.only_profile);
    auto* node = new ZRV2_variable_g_node(nullptr, &list, nullptr, &dimension_system.counts, ctx());
    auto* variable = new ProfileVariable(nullptr, state(), ctx(), 1);
    delete node->geometry;
    node->geometry = variable;
    if (c.has_handle) variable->set_handle(&handle);
    variable->set_stored_value(1.0);
    // The stored value is set in phase 0 and the new one in phase 2, so 4.0 is held as an offset
    // beside the stored 1.0. A bake makes the stored value 4.0 and clears the offset; without one
    // it stays 1.0.
    state()->set_phase(2);
    variable->set_value(4.0, 0);
    ASSERT_DOUBLE_EQ(variable->value(1), 4.0);

    EXPECT_TRUE(node->update_pattern_geometry(c.only_profile, true));
    EXPECT_DOUBLE_EQ(variable->stored_value(), c.bakes ? 4.0 : 1.0);
    EXPECT_EQ(variable->offsets_negligible(), c.bakes);
    EXPECT_DOUBLE_EQ(variable->value(1), 4.0);  // baking never changes the current value
    // Back to phase 0 before the next case, which sets its stored value first.
    state()->set_phase(0);
    node->erase();
  }
}

// The node's own variable object: a value solved in phase 2 is an offset; the commit folds it into
// the stored value, unless only profile variables are asked for.
TEST_F(CommitHooksTest, VariableNodeBakesItsOwnVariableObject) {
  auto* node = new ZRV2_variable_g_node(nullptr, &list, nullptr, &dimension_system.counts, ctx());
  ZRV2_variable* const variable = node->variable_object();
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(static_cast<ZRV2_geometry_base*>(variable), node->geometry);
  state()->set_phase(0);
  // Assigning through the node in phase 0 reaches the stored value. The same assignment in phase 2
  // leaves it at 1.0 while the node already reads 2.5.
  node->value = 1.0;
  state()->set_phase(2);
  node->value = 2.5;
  EXPECT_DOUBLE_EQ(variable->stored_value(), 1.0);
  EXPECT_TRUE(node->update_pattern_geometry(true, false));  // no profile handle: nothing baked
  EXPECT_DOUBLE_EQ(variable->stored_value(), 1.0);
  EXPECT_TRUE(node->update_pattern_geometry(false, true));
  EXPECT_DOUBLE_EQ(variable->stored_value(), 2.5);
  EXPECT_TRUE(variable->offsets_negligible());
  EXPECT_DOUBLE_EQ(node->value, 2.5);
  state()->set_phase(0);
  node->erase();
}

}  // namespace
