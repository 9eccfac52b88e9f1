// Change regions and inconsistency marking: the NOT_CONSISTENT codes, the not-changed region, the
// transform reset and the crossing rule.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "graph/change_regions.h"
#include "interface/solve_state.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/graph_walk_fixture.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/resolved_set.h"

namespace {

using graph_test::GraphTest;

constexpr std::uint32_t kRefinable = 0x4u;

class ChangeRegionTest : public GraphTest {
 protected:
  // Geometry at the application's position (nodes are made without reading it).
  static ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->reload_geometry(0, 0);
    return g;
  }
  void translate_record(ZRV2_g_node* g, double x, double y, int record) {
    ZRV2_transform_2d t;
    t.tx = x;
    t.ty = y;
    g->geometry_object()->set_transform_record(t, record);
  }
  double current_tx(ZRV2_g_node* g) {
    ZRV2_transform_2d t;
    g->geometry_object()->current_transform_record(t);
    return t.tx;
  }
  // n joined by DISTANCE to two WELL_DEF points a and b, all refinable.
  void component(ZRV2_g_node*& n, ZRV2_g_node*& a, ZRV2_g_node*& b) {
    n = loaded(point(0, 0));
    a = loaded(point(1, 0));
    b = loaded(point(0, 1));
    n->status = UNRESOLVED;
    for (ZRV2_g_node* g : {n, a, b}) g->flags |= kRefinable;
    a->status = b->status = WELL_DEF;
    join(n, a, DISTANCE);
    join(n, b, DISTANCE);
  }
};

TEST_F(ChangeRegionTest, GeometryNodeIgnoresTheStatusesOnlyConstraintsCarry) {
  ZRV2_g_node* g = point();
  g->status = UNRESOLVED;
  for (int code : {BETWEEN_FIXED, BETWEEN_SET_MEMBERS, PRUNED, REDUNDANT}) {
    g->set_status(code, 0);
    EXPECT_EQ(g->status, UNRESOLVED) << code;
  }
  g->set_status(NOT_CHANGED, 0);
  EXPECT_EQ(g->status, NOT_CHANGED);
}

TEST_F(ChangeRegionTest, UnknownCodeIsRefinedFromTheRigidMotionOfTheComponent) {
  ZRV2_g_node *n, *a, *b;
  component(n, a, b);
  translate_record(a, 2, 3, 2);
  translate_record(b, 2, 3, 2);
  EXPECT_EQ(zrv2_set_not_consistent_status(n, UNKNOWN), NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(n->status, NOT_CONSISTENT_DIMENSIONS);

  translate_record(b, 2, 4, 2);  // the two neighbours no longer keep their distance
  EXPECT_EQ(zrv2_set_not_consistent_status(n, UNKNOWN), NOT_CONSISTENT_OTHER);
  expect_no_marks();
}

TEST_F(ChangeRegionTest, UnknownCodeStaysUnknownWhereItCannotBeRefined) {
  ZRV2_g_node *n, *a, *b;
  component(n, a, b);
  struct Case {
    const char* what;
    int phase;
    std::uint32_t clear_on_b;
    std::uint32_t clear_on_n;
  };
  const Case cases[] = {
      {"composite phase", 2, 0, 0},
      {"composite phase 5", 5, 0, 0},
      {"node not refinable", 0, 0, kRefinable},
      {"component member not refinable", 0, kRefinable, 0},
  };
  for (const Case& c : cases) {
    ZRV2_solve_state* state = n->solve_state();
    const int saved = state->phase;
    state->phase = c.phase;
    b->flags &= ~c.clear_on_b;
    n->flags &= ~c.clear_on_n;
    EXPECT_EQ(zrv2_set_not_consistent_status(n, UNKNOWN), NOT_CONSISTENT_UNKNOWN) << c.what;
    state->phase = saved;
    b->flags |= kRefinable;
    n->flags |= kRefinable;
  }
}

TEST_F(ChangeRegionTest, VariableNodeTakesDimensionsCodeForUnknown) {
  auto* variable = new ZRV2_variable_g_node(nullptr, &list, nullptr, &dimension_system.counts, ctx());
  variable->status = UNRESOLVED;
  EXPECT_EQ(zrv2_set_not_consistent_status(variable, UNKNOWN), NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(variable->status, NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(zrv2_set_not_consistent_status(variable, NOT_CONSISTENT_OTHER), NOT_CONSISTENT_OTHER);
}

TEST_F(ChangeRegionTest, UnresolvedNodeMarksItsRegionNotChangedWithoutSpreadingItsCode) {
  ZRV2_g_node* n = loaded(point(0, 0));
  ZRV2_g_node* m = loaded(point(4, 0));
  n->status = UNRESOLVED;
  m->status = RESOLVED;
  ZRV2_d_node* d = join(n, m, DISTANCE);
  d->status = UNKNOWN;
  translate_record(m, 5, 0, 0);
  n->mark_not_consistent();
  EXPECT_EQ(n->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(m->status, NOT_CHANGED);
  EXPECT_EQ(d->status, NOT_CHANGED);
  EXPECT_DOUBLE_EQ(current_tx(m), 0.0);  // the failed attempt's transform is gone
  expect_no_marks();
}

TEST_F(ChangeRegionTest, ResolvedNodeSpreadsItsCodeOverItsConstraints) {
  ZRV2_g_node* n = loaded(point(0, 0));
  ZRV2_g_node* m = loaded(point(4, 0));
  n->status = RESOLVED;
  m->status = RESOLVED;
  ZRV2_d_node* d = join(n, m, DISTANCE);
  d->status = UNKNOWN;
  n->mark_not_consistent();
  EXPECT_EQ(n->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(d->status, NOT_CONSISTENT_UNKNOWN);
  expect_no_marks();
}

TEST_F(ChangeRegionTest, RegionStopsAtFixedGeometry) {
  ZRV2_g_node* a = loaded(point(0, 0));
  ZRV2_g_node* f = loaded(point(1, 0));
  ZRV2_g_node* b = loaded(point(2, 0));
  f->fixity = kFixityFixed;
  for (ZRV2_g_node* g : {a, f, b}) g->status = RESOLVED;
  join(a, f, DISTANCE);
  ZRV2_d_node* beyond = join(f, b, DISTANCE);
  beyond->status = UNKNOWN;
  translate_record(f, 1, 0, 0);
  ZRV2_stack<ZRV2_g_node> none;
  a->collect_not_changed_region(none);
  EXPECT_EQ(a->status, NOT_CHANGED);
  EXPECT_EQ(f->status, NOT_CHANGED);     // marked changed itself ...
  EXPECT_DOUBLE_EQ(current_tx(f), 1.0);  // ... but a fixed node keeps its transform
  EXPECT_EQ(b->status, RESOLVED);        // and its neighbours are not entered
  EXPECT_EQ(beyond->status, UNKNOWN);
  expect_no_marks();
}

TEST_F(ChangeRegionTest, SecondStartOnTheStackExtendsTheRegion) {
  ZRV2_g_node* a = loaded(point(0, 0));
  ZRV2_g_node* b = loaded(point(5, 0));
  a->status = b->status = RESOLVED;
  ZRV2_stack<ZRV2_g_node> second;
  second.push(b);
  a->collect_not_changed_region(second);
  EXPECT_EQ(a->status, NOT_CHANGED);
  EXPECT_EQ(b->status, NOT_CHANGED);
  EXPECT_EQ(second.count(), 1u);
  expect_no_marks();
}

TEST_F(ChangeRegionTest, RegionCrossesInactiveLinksOnlyWhereTheRuleAllows) {
  ZRV2_g_node* a = loaded(point(0, 0));
  ZRV2_g_node* b = loaded(point(1, 0));
  ZRV2_d_node* distance = join(a, b, DISTANCE);
  ZRV2_d_node* equal = join(a, b, EQUAL_DISTANCE);
  ZRV2_h_node* link = distance->first_link();
  EXPECT_EQ(zrv2_change_crosses(link, 0), 1);  // active
  link->deactivate();
  EXPECT_EQ(zrv2_change_crosses(link, 0), 1);  // partner still active
  link->partner->deactivate();
  EXPECT_EQ(zrv2_change_crosses(link, 0), 0);
  EXPECT_EQ(zrv2_change_crosses(link, 1), 1);  // all links
  equal->first_link()->deactivate();
  equal->first_link()->partner->deactivate();
  EXPECT_EQ(zrv2_change_crosses(equal->first_link(), 0), 1);
}

}  // namespace

namespace {

// A radius freedom that stands for a split marker, as the freedom of a cut through a sized geometry.
class MarkerFreedom : public ZRV2_radius_freedom {
 public:
  using ZRV2_radius_freedom::ZRV2_radius_freedom;
  const ZRV2_g_node* as_split_marker_const() const override { return this; }
};

// The region searches follow a radius node, and a renormalise radius node whose freedom is an
// ordinary one, but stop at one whose freedom stands for a split marker.
TEST_F(ChangeRegionTest, RegionsStopAtARenormaliseRadiusNodeOfASplitMarker) {
  ZRV2_g_node* const c = circle();
  ZRV2_r_node_list radii;
  auto* const plain = new ZRV2_radius_freedom(c, &list, &dimension_system.counts, ctx(), RADIUS, 0);
  auto* const marker = new MarkerFreedom(c, &list, &dimension_system.counts, ctx(), RADIUS, 0);
  auto* const through_plain = new ZRV2_renormalise_r_node(c, plain, &radii);
  auto* const through_marker = new ZRV2_renormalise_r_node(c, marker, &radii);
  ZRV2_not_changed_data not_changed(&ctx()->flag_pool, 0, 0, nullptr);
  ZRV2_reset_transforms_data reset(nullptr, &ctx()->flag_pool);
  EXPECT_EQ(not_changed.follow_renormalise_r_node(through_plain), 1);
  EXPECT_EQ(reset.follow_renormalise_r_node(through_plain), 1);
  EXPECT_EQ(not_changed.follow_renormalise_r_node(through_marker), 0);
  EXPECT_EQ(reset.follow_renormalise_r_node(through_marker), 0);
  plain->erase();
  marker->erase();
  EXPECT_EQ(radii.head, nullptr);
}

}  // namespace

namespace {

// A resolved set handed a NOT_CONSISTENT code by a region search passes it to the constraints that
// tie its consecutive members together and keeps its own status; with code 15 it is refined like any
// node.
TEST_F(ChangeRegionTest, ResolvedSetPassesTheCodeToTheTiesOfItsMembers) {
  ZRV2_g_node* const a = loaded(point(0, 0));
  ZRV2_g_node* const b = loaded(point(0, 0));
  ZRV2_g_node* const c = loaded(point(0, 0));
  ZRV2_g_node* const outside = loaded(point(3, 0));
  ZRV2_d_node* const ab = join(a, b, COINCIDENT);
  ZRV2_d_node* const bc = join(b, c, COINCIDENT);
  ZRV2_d_node* const free_tie = join(a, outside, DISTANCE);
  ZRV2_d_node* const da = join(a, loaded(point(5, 0)), DISTANCE);
  ZRV2_d_node* const dc = join(c, loaded(point(0, 5)), DISTANCE);
  for (ZRV2_d_node* d : {ab, bc, free_tie}) d->status = WELL_DEF;
  ZRV2_stack<ZRV2_h_node> links;
  links.push(dc->first_link());
  links.push(da->first_link());
  auto* const set = new ZRV2_resolved_set(links, &list, 1, &dimension_system, ctx());
  set->status = RESOLVED;
  ASSERT_EQ(set->link_count(), 2);
  EXPECT_EQ(zrv2_set_not_consistent_status(set, NOT_CONSISTENT_OTHER), NOT_CONSISTENT_OTHER);
  EXPECT_EQ(set->status, RESOLVED);
  EXPECT_EQ(ab->status, NOT_CONSISTENT_OTHER);
  EXPECT_EQ(bc->status, NOT_CONSISTENT_OTHER);
  EXPECT_EQ(free_tie->status, WELL_DEF);  // not on the path between members
  expect_no_marks();
}

// The members lie in a dense cluster of coincident points with no common-location path to the second
// member (a line): the search for a path between them visits each point once and ends, lowering
// nothing.
TEST_F(ChangeRegionTest, ResolvedSetPathSearchEndsThroughADenseCluster) {
  std::vector<ZRV2_g_node*> cluster;
  for (int i = 0; i < 30; ++i) cluster.push_back(loaded(point(0, 0)));
  for (std::size_t i = 0; i < cluster.size(); ++i)
    for (std::size_t j = i + 1; j < cluster.size(); ++j) join(cluster[i], cluster[j], COINCIDENT)->status = WELL_DEF;
  ZRV2_g_node* const l = loaded(line(1, 0));
  ZRV2_d_node* const on_line = join(cluster[29], l, DISTANCE);
  on_line->status = WELL_DEF;
  ZRV2_d_node* const da = join(cluster[0], loaded(point(5, 0)), DISTANCE);
  ZRV2_d_node* const dl = join(l, loaded(point(0, 5)), DISTANCE);
  ZRV2_stack<ZRV2_h_node> links;
  links.push(dl->first_link());
  links.push(da->first_link());
  auto* const set = new ZRV2_resolved_set(links, &list, 1, &dimension_system, ctx());
  ASSERT_EQ(set->link(1)->owner_node(), l);
  EXPECT_EQ(zrv2_set_not_consistent_status(set, NOT_CONSISTENT_OTHER), NOT_CONSISTENT_OTHER);
  EXPECT_EQ(on_line->status, WELL_DEF);
  expect_no_marks();
}

}  // namespace
