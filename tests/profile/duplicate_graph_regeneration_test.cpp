// Regeneration of a node that keeps a duplicate graph: the graph stands in for the model while the
// owner regenerates and is taken out again afterwards; where it must not be used (a graph already
// active, the manager's dependant update, the system's own update of dependants) the owner is asked
// directly.

#include <gtest/gtest.h>

#include <memory>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "profile/ds_builder.h"
#include "profile/ds_system.h"
#include "profile_fixture.h"

namespace {

// What the owner saw at each regeneration request: the graph active on the observed system.
struct Seen {
  int calls = 0;
  ZRV2_ds_builder* active = nullptr;
};
Seen seen;
ZRV2_ds_system* observed_holder = nullptr;
ZRV2_idimension_system* observed_system = nullptr;

void on_regenerate(void*) {
  ++seen.calls;
  seen.active = observed_holder != nullptr ? observed_holder->active_builder(observed_system) : nullptr;
}
int on_undo_regenerate(void* g) {
  on_regenerate(g);
  return 7;
}

class DuplicateGraphRegenerationTest : public ProfileFixture {
 protected:
  DuplicateGraphRegenerationTest() {
    seen = Seen();
    app.table().parametric_regenerate = on_regenerate;
    app.table().parametric_undo_regenerate = on_undo_regenerate;
    app.register_with(h);
    // A line with its two vertices; the copy set of the edge is kept with the line.
    l = line(1, 1, 1, 0);
    ZRV2_g_node* const a = point(0, 0);
    ZRV2_g_node* const b = point(4, 0);
    coincident(l, a);
    coincident(l, b);
    auto builder = std::make_unique<ZRV2_ds_builder>(l);
    ZRV2_g_node* const edges[] = {l};
    ZRV2_g_node* const vertices[] = {a, b};
    built = builder->build_for_edges(edges, 1, vertices, 2);
    graph = builder.release();
    m()->ds_system->keep_builder(l, graph);
    observed_holder = m()->ds_system;
    observed_system = l->dimension_system();
  }
  ~DuplicateGraphRegenerationTest() override {
    observed_holder = nullptr;
    observed_system = nullptr;
  }
  ZRV2_ds_builder* active() const { return m()->ds_system->active_builder(l->dimension_system()); }

  ZRV2_g_node* l = nullptr;
  ZRV2_ds_builder* graph = nullptr;
  bool built = false;
};

}  // namespace

TEST_F(DuplicateGraphRegenerationTest, GraphStandsInWhileTheOwnerRegenerates) {
  ASSERT_TRUE(built);
  ASSERT_EQ(zrv2_ds_builder_of(l), graph);
  EXPECT_EQ(l->regenerate(0, 0), 1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.active, graph);
  EXPECT_EQ(active(), nullptr);  // finished: taken out again

  // The owner's answer to an undo is the result.
  seen = Seen();
  EXPECT_EQ(l->regenerate(1, 1), 7);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.active, graph);
  EXPECT_EQ(active(), nullptr);
}

TEST_F(DuplicateGraphRegenerationTest, OwnerIsAskedDirectlyWhereTheGraphMustNotBeUsed) {
  ASSERT_TRUE(built);
  ZRV2_manager_globals* const context = m()->context;
  ZRV2_idimension_system* const system = l->dimension_system();
  ASSERT_NE(system, nullptr);

  // The manager brings parametric dependants up to date.
  context->dependant_update = 1;
  EXPECT_EQ(l->regenerate(0, 1), 7);
  EXPECT_EQ(seen.active, nullptr);
  context->dependant_update = 0;

  // The system updates its dependants itself.
  seen = Seen();
  system->regeneration_routing = 0;
  EXPECT_EQ(l->regenerate(0, 0), 1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.active, nullptr);
  system->regeneration_routing = 1;

  // A graph is already active: a nested regeneration leaves it installed.
  seen = Seen();
  ASSERT_TRUE(graph->activate());
  EXPECT_EQ(l->regenerate(0, 0), 1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.active, graph);
  EXPECT_EQ(active(), graph);
  graph->deactivate(0);
  EXPECT_EQ(active(), nullptr);
}

TEST_F(DuplicateGraphRegenerationTest, NodeWithoutGraphForwardsToTheOwner) {
  ZRV2_g_node* const other = line(0, 3, 1, 0);
  ASSERT_EQ(zrv2_ds_builder_of(other), nullptr);
  EXPECT_EQ(other->regenerate(0, 1), 7);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.active, nullptr);
}
