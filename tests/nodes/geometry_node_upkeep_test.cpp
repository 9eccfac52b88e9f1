// Geometry node state upkeep: the definedness decision after a solve driven directly on nodes and the
// public statuses merged from it, change states per transform record, the transform bias and
// transforms passed to linked nodes.

#include "graph_walk_fixture.h"

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "interface/solve_state.h"

namespace {

using graph_test::GraphTest;

class UpkeepTest : public GraphTest {
 protected:
  ZRV2_solve_state& state() { return dimension_system.counts.solve_state; }
  // Moves g in the record of `phase` by (dx, dy).
  void move_in_phase(ZRV2_g_node* g, int phase, double dx, double dy) {
    ZRV2_scoped_phase guard(phase, &state(), 1);
    ZRV2_transform_2d t;
    t.translate(ZRV2_vector_2d(dx, dy));
    g->geometry_object()->set_current_transform_record(t);
  }
  ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d v;
    return g->geometry_object()->point_position(v, 1);
  }
};

TEST_F(UpkeepTest, SolveOnNodesDecidesDefinednessAndMergesPublicStatuses) {
  // Two compute passes: phase 2 (record 2) and phase 3 (record 1), read from phase 3.
  ZRV2_g_node* held = point(1, 1);
  ZRV2_g_node* loose = point(2, 2);
  ZRV2_g_node* fixed = point(3, 3);
  fixed->fixity = kFixityFixed;
  move_in_phase(loose, 2, 0.5, 0.0);
  state().phase = 3;
  for (ZRV2_g_node* g : {held, loose, fixed}) {
    g->set_status(RESOLVED, 0);
    g->update_after_solve(1);
  }
  EXPECT_EQ(held->status, WELL_DEF);
  EXPECT_EQ(held->underdefined_flags, 0);
  EXPECT_EQ(loose->status, UNDER_DEF);
  EXPECT_EQ(loose->underdefined_flags, 16);  // position
  // Public statuses: the reported code unless the node is fixed; a more significant code wins.
  for (ZRV2_g_node* g : {held, loose, fixed}) g->merge_public_status(g->derive_public_status());
  EXPECT_EQ(held->public_status, G_WELL_DEFINED);
  EXPECT_EQ(loose->public_status, G_UNDER_DEFINED);
  EXPECT_EQ(fixed->public_status, G_FIXED);
  fixed->merge_public_status(G_NOT_CONSISTENT);
  EXPECT_EQ(fixed->public_status, G_FIXED);
  loose->merge_public_status(G_NOT_CONSISTENT_DIMENSIONS);
  loose->merge_public_status(G_NOT_CONSISTENT_OTHER);  // one rank: the later report wins
  EXPECT_EQ(loose->public_status, G_NOT_CONSISTENT_OTHER);
  loose->merge_public_status(G_WELL_DEFINED);
  EXPECT_EQ(loose->public_status, G_NOT_CONSISTENT_OTHER);
}

TEST_F(UpkeepTest, MovementWithinTheSolveToleranceStaysWellDefined) {
  ZRV2_g_node* p = point();
  // Below the linear resolution: well defined with the final flag (tolerance raised to it).
  move_in_phase(p, 2, 0.1 * ctx()->linear_resolution, 0.0);
  state().phase = 3;
  p->update_after_solve(1);
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(p->underdefined_flags, 0);
}

TEST_F(UpkeepTest, LowerStatusOnlyLowers) {
  ZRV2_g_node* p = point();
  p->set_status(WELL_DEF, 0);
  EXPECT_EQ(p->lower_status(UNDER_DEF), 0);
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(p->lower_status(WELL_DEF), 0);
  EXPECT_EQ(p->lower_status(NOT_CHANGED), 1);
  EXPECT_EQ(p->status, NOT_CHANGED);
}

TEST_F(UpkeepTest, ChangeStatesFollowTheRecordOfThePhase) {
  ZRV2_g_node* p = point();
  struct Case {
    int phase;
    int record;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{4, 0}, Case{3, 1}, Case{2, 2}, Case{5, 2}, Case{6, 2},
                       Case{7, 3}, Case{8, 3}, Case{9, 3}}) {
    SCOPED_TRACE(c.phase);
    for (int& s : p->change_states) s = 2;
    state().phase = c.phase;
    p->set_change_state(1);
    EXPECT_EQ(zrv2_change_state_at(p, c.record), 1);
    EXPECT_EQ(zrv2_change_code_for_mode(p), 1);
    p->lower_change_state(2);  // not lower: kept
    EXPECT_EQ(zrv2_change_code_for_mode(p), 1);
    p->lower_change_state(0);
    EXPECT_EQ(zrv2_change_code_for_mode(p), 0);
    for (int r = 0; r < 4; ++r) {
      if (r != c.record) {
        EXPECT_EQ(zrv2_change_state_at(p, r), 2);
      }
    }
  }
  EXPECT_EQ(zrv2_change_state_at(p, 4), 2);
  EXPECT_EQ(zrv2_change_state_at(p, -1), 2);
  EXPECT_EQ(zrv2_change_state_at(nullptr, 0), 2);
}

TEST_F(UpkeepTest, ValueStateAnswersTheStoredPairUnlessFixed) {
  ZRV2_g_node* p = point();
  double value = 7.0;
  EXPECT_EQ(p->get_value_state(&value), 1);  // no pair: neutral
  EXPECT_EQ(value, 0.0);
  p->set_value_state(2, 0.25);
  EXPECT_EQ(p->get_value_state(&value), 2);
  EXPECT_EQ(value, 0.25);
  EXPECT_EQ(p->get_value_state(nullptr), 2);
  p->fixity = kFixityFixed;
  EXPECT_EQ(p->get_value_state(&value), 1);
  EXPECT_EQ(value, 0.0);
}

TEST_F(UpkeepTest, TransformGeometryPassesToLinkedNodesOfAFreeNodeOnly) {
  ZRV2_g_node* owner = point(1, 0);
  ZRV2_g_node* linked = point(2, 0);
  ZRV2_g_node* list_end[2] = {linked, nullptr};
  owner->linked_nodes = list_end;
  state().phase = 3;
  ZRV2_transform_2d shift;
  shift.translate(ZRV2_vector_2d(0.0, 3.0));
  owner->transform_geometry(shift);
  EXPECT_NEAR(position(owner).y, 3.0, 1e-12);
  EXPECT_NEAR(position(linked).y, 3.0, 1e-12);
  // A frozen node moves itself only.
  ZRV2_transform_2d more;
  more.translate(ZRV2_vector_2d(0.0, 5.0));
  owner->fixity = kFixityFrozen;
  owner->transform_geometry(more);
  EXPECT_NEAR(position(owner).y, 5.0, 1e-12);
  EXPECT_NEAR(position(linked).y, 3.0, 1e-12);
  owner->linked_nodes = nullptr;
}

TEST_F(UpkeepTest, RegenerationCodeAndUnknownPublicCodes) {
  ZRV2_g_node* p = point();
  const bool needs = p->geometry_object()->needs_regeneration();
  EXPECT_EQ(p->matches_regeneration_code(0), 1);
  EXPECT_EQ(p->matches_regeneration_code(1), needs ? 1 : 0);
  EXPECT_EQ(p->matches_regeneration_code(2), needs ? 0 : 1);
  EXPECT_EQ(p->matches_regeneration_code(3), 0);
  EXPECT_TRUE(p->public_codes_unknown());
  p->public_status_saved_2 = G_FIXED;
  EXPECT_FALSE(p->public_codes_unknown());
}

}  // namespace
