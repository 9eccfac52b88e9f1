// The support searches of the under-defined freedom enquiry on small evaluated sketches built through
// the ZRV_ interface: what each search walks into its cluster, where it stops, how the raw supports
// are reduced, and what the per-system caches keep.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "auto/dof_cache.h"
#include "auto/freedom_supports.h"
#include "auto/underdefined_dof_search.h"
#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using nodes = std::vector<ZRV2_g_node*>;
using zrv_test::FakeGeometry;

class FreedomSupportsTest : public ::testing::Test {
 protected:
  FreedomSupportsTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_details();
    app.register_with(h);
  }
  ~FreedomSupportsTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, n);
    all.push_back(n);
    return n;
  }
  ZRV2_g_node* point(double x, double y, bool fixed = false) { return add(app.add_point(x, y), fixed); }
  ZRV2_g_node* line(double x, double y, double dx, double dy, bool fixed = false) {
    return add(app.add_line(x, y, dx, dy), fixed);
  }
  ZRV2_g_node* circle(double x, double y, double r, bool fixed = false) { return add(app.add_circle(x, y, r), fixed); }
  static FakeGeometry* geometry_of(ZRV2_g_node* n) { return static_cast<FakeGeometry*>(n->application_pointer()); }
  void relate(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, geometry_of(a), geometry_of(b)), a, b), nullptr);
  }
  // `b` is `a` shifted by `multiplier` steps of the linear pattern.
  void patterned(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, int multiplier) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, geometry_of(a), geometry_of(b));
    d->multiplier = multiplier;
    ASSERT_NE(ZRV_add_d3(h, d, a, b, pattern), nullptr);
  }
  void evaluate() { ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE); }
  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  // The results cache `number` of the system that evaluated `n` holds.
  static int cached_results(ZRV2_g_node* n, int number) {
    return zrv2_dof_cache_of_system(n->dimension_system(), number)->size();
  }
  // The application geometries a chain stands for, in pointer order: a support may be the copy of a
  // fixed geometry that the evaluation shares between its partitions.
  static std::vector<void*> owners(const nodes& chain) {
    std::vector<void*> out;
    for (ZRV2_g_node* n : chain) out.push_back(n->application_pointer());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The star of the first PATTERN spoke on `g` (kit-made, internal).
  static ZRV2_g_node* star_of(ZRV2_g_node* g) {
    ZRV2_g_node* star = nullptr;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (star == nullptr && d != nullptr && d->kind == PATTERN) star = zrv2_walk::far_node(link);
    });
    return star;
  }
  static bool holds(const nodes& chain, ZRV2_g_node* n) { return std::find(chain.begin(), chain.end(), n) != chain.end(); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  nodes all;
};

}  // namespace

// The single search walks the free geometry around the node, the node itself first, and stops at the
// first fixed geometry on every path. Asked with a cluster chain it neither reads nor writes the
// result cache; asked plainly it files one result under every geometry of the cluster, so a member
// of the cluster is answered from the cache.
TEST_F(FreedomSupportsTest, SingleSearchClusterHoldsItsStartAndIsCachedForEveryMember) {
  ZRV2_g_node* const anchor = point(0, 0, true);
  ZRV2_g_node* const rail = line(0.1, 0.2, 1, 0.3);
  ZRV2_g_node* const bead = point(2, 1);
  relate(ZRV_COINCIDENT, anchor, rail);
  relate(ZRV_COINCIDENT, bead, rail);
  evaluate();
  ASSERT_TRUE(zrv2_has_open_freedom(bead));
  ASSERT_TRUE(zrv2_has_open_freedom(rail));

  nodes supports, cluster;
  zrv2_collect_freedom_supports(bead, kFreedomSingle, supports, &cluster);
  EXPECT_EQ(supports, nodes{anchor});
  EXPECT_EQ(cluster, (nodes{bead, rail}));
  EXPECT_EQ(cached_results(bead, 0), 0);

  nodes plain;
  zrv2_collect_freedom_supports(bead, kFreedomSingle, plain);
  EXPECT_EQ(plain, nodes{anchor});
  ASSERT_EQ(cached_results(bead, 0), 1);
  nodes from_rail;
  zrv2_collect_freedom_supports(rail, kFreedomSingle, from_rail);
  EXPECT_EQ(from_rail, nodes{anchor});
  EXPECT_EQ(cached_results(bead, 0), 1);  // answered from the cache, not searched again
}

// The searches follow what the graph search follows besides constraints: a pattern hangs on its axis
// as an attached node, so a free axis is held by the fixed source of the pattern's relation, which
// only the pattern reaches. The single search walks axis -> pattern -> star -> source; the pairwise
// searches take the pattern into the axis's cluster and meet the source beside it.
TEST_F(FreedomSupportsTest, SearchesFollowAttachedPatternNodes) {
  ZRV2_g_node* const axis = line(0, 0, 1, 0.2);
  ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, axis);
  ASSERT_NE(pattern, nullptr);
  ZRV2_g_node* const source = point(0, 1, true);
  ZRV2_g_node* const instance = point(3, 1.4);
  patterned(source, instance, pattern, 1);
  evaluate();
  ASSERT_TRUE(zrv2_has_open_freedom(axis));

  for (int type : {kFreedomSingle, kFreedomPairwiseFull, kFreedomPairwiseAngle}) {
    SCOPED_TRACE(type);
    nodes supports, cluster;
    zrv2_collect_freedom_supports(axis, type, supports, &cluster);
    EXPECT_EQ(owners(supports), owners({source}));
    EXPECT_TRUE(holds(cluster, axis));
    EXPECT_TRUE(holds(cluster, pattern));
  }
}

// A pairwise search crosses CONCENTRIC and PARALLEL constraints into the cluster and stops at every
// other constraint, whose far end becomes a neighbour: a support neighbour when it is held, else a
// free neighbour whose own cluster's supports count too. A start that is itself a support is a
// cluster of itself.
TEST_F(FreedomSupportsTest, PairwiseClustersCrossOnlyConcentricAndParallel) {
  ZRV2_g_node* const floor = line(0, 0, 1, 0, true);
  ZRV2_g_node* const wall = line(9, 0, 0, 1, true);
  ZRV2_g_node* const outer = circle(3, 2.2, 2);
  ZRV2_g_node* const inner = circle(3.1, 2, 1);
  ZRV2_g_node* const beam = line(0, 5, 1, 0.1);
  ZRV2_g_node* const rider = point(4, 5.5);
  relate(ZRV_CONCENTRIC, inner, outer);
  relate(ZRV_TANGENT, outer, floor);
  relate(ZRV_PARALLEL, beam, floor);
  relate(ZRV_COINCIDENT, rider, beam);
  relate(ZRV_DISTANCE, rider, wall, 4.0);
  evaluate();
  ASSERT_TRUE(zrv2_has_open_freedom(inner));
  ASSERT_TRUE(zrv2_has_open_freedom(rider));

  struct Case {
    const char* what;
    ZRV2_g_node* start;
    int type;
    nodes cluster;
    nodes supports;
  };
  const Case cases[] = {
      // Over the concentric constraint into the cluster; the tangency stops at the floor.
      {"circles", inner, kFreedomPairwiseFull, {inner, outer}, {floor}},
      // The parallel is crossed and reaches the fixed floor inside the cluster; the free rider beside
      // it adds the wall that holds it.
      {"beam", beam, kFreedomPairwiseFull, {beam}, {floor, wall}},
      // The rider's cluster is itself; the beam beside it is free, so the beam's own supports count,
      // and the wall is a support neighbour across the distance.
      {"rider", rider, kFreedomPairwiseFull, {rider}, {floor, wall}},
      // For the angle type the beam's angle is fixed: it holds the rider like a fixed line.
      {"rider by angle", rider, kFreedomPairwiseAngle, {rider}, {wall, beam}},
      // A held start is its own cluster and its own support.
      {"held start", floor, kFreedomPairwiseFull, {floor}, {floor}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nodes supports, cluster;
    zrv2_collect_freedom_supports(c.start, c.type, supports, &cluster);
    EXPECT_EQ(owners(supports), owners(c.supports));
    EXPECT_EQ(cluster, c.cluster);
    for (std::size_t i = 1; i < supports.size(); ++i) EXPECT_LT(supports[i - 1]->get_id(), supports[i]->get_id());
  }
}

// A cluster deeper than the recursion budget is walked to its end with the explicit stack: the fixed
// centre at the far end of a concentric chain still holds the first circle.
TEST_F(FreedomSupportsTest, PairwiseClusterWalksPastTheRecursionBudget) {
  ZRV2_g_node* const centre = point(5, 5, true);
  nodes ring;
  for (int i = 0; i < 8; ++i) ring.push_back(circle(5 + 0.1 * i, 5 - 0.05 * i, 1.0 + i));
  for (int i = 0; i + 1 < 8; ++i) relate(ZRV_CONCENTRIC, ring[i], ring[i + 1]);
  relate(ZRV_CONCENTRIC, ring.back(), centre);
  evaluate();
  ASSERT_TRUE(zrv2_has_open_freedom(ring.front()));

  root()->recursion_budget = 3 * 112;  // three levels of recursion, then the stack
  nodes supports, cluster;
  zrv2_collect_freedom_supports(ring.front(), kFreedomPairwiseFull, supports, &cluster);
  EXPECT_EQ(owners(supports), owners({centre}));
  EXPECT_EQ(cluster.size(), ring.size());
  EXPECT_EQ(root()->recursion_budget, 3 * 112);  // every level gave its budget back
}

// The reductions: the node a copy stands for, one support per coincident point and per parallel line
// (the first met), internal geometry dropped, and lines that are instances of one linear pattern
// counted once while the instances of a circular pattern each count.
TEST_F(FreedomSupportsTest, ReductionsKeepOneSupportPerPlaceAndDirection) {
  ZRV2_g_node* const p1 = point(1, 1, true);
  ZRV2_g_node* const p2 = point(1, 1, true);
  ZRV2_g_node* const p3 = point(4, 1, true);
  ZRV2_g_node* const l1 = line(0, 2, 1, 1, true);
  ZRV2_g_node* const l2 = line(3, 0, 2, 2, true);
  ZRV2_g_node* const l3 = line(0, 0, 1, 0, true);
  ZRV2_g_node* const hoop = circle(8, 8, 1, true);
  ZRV2_g_node* const axis = line(0, 6, 1, 0, true);
  ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, axis);
  ZRV2_g_node* const post1 = line(0, 7, 0, 1);
  ZRV2_g_node* const post2 = line(2, 7, 0, 1);
  ZRV2_g_node* const hub = point(20, 20, true);
  ZRV2_g_node* const wheel = ZRV_add_pattern(h, nullptr, hub);
  ZRV2_g_node* const spoke1 = line(21, 20, 1, 0.2);
  ZRV2_g_node* const spoke2 = line(19, 20, 0.2, 1);
  ASSERT_NE(pattern, nullptr);
  ASSERT_NE(wheel, nullptr);
  patterned(post1, post2, pattern, 1);
  patterned(spoke1, spoke2, wheel, 1);
  evaluate();
  ZRV2_g_node* const star = star_of(post1);
  ASSERT_NE(star, nullptr);
  ASSERT_TRUE(star->is_internal());

  nodes filtered;
  zrv2_filter_freedom_supports({p1, p2, star, p3, l1, l2, hoop, l3, hoop, p1}, filtered);
  EXPECT_EQ(filtered, (nodes{p1, p3, l1, hoop, l3}));

  nodes kept;
  zrv2_drop_line_pattern_instances({post1, p1, post2, spoke1, spoke2}, kept);
  EXPECT_EQ(kept, (nodes{post1, p1, spoke1, spoke2}));
}

// The small chain helpers and the cluster-constraint test.
TEST_F(FreedomSupportsTest, ChainHelpers) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_g_node* const c = point(2, 0);
  ZRV2_g_node* const axis = line(0, 3, 1, 0, true);
  ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, axis);
  patterned(b, c, pattern, 1);
  evaluate();
  ZRV2_g_node* const kit = star_of(b);
  ASSERT_NE(kit, nullptr);
  ASSERT_LT(a->get_id(), b->get_id());
  ASSERT_LT(b->get_id(), c->get_id());
  nodes out{a};
  zrv2_sort_chain_by_id({c, a, b}, out);
  EXPECT_EQ(out, (nodes{a, a, b, c}));
  nodes own;
  zrv2_append_own_nodes({b, kit, c}, own);
  EXPECT_EQ(own, (nodes{b, c}));
  nodes rest;
  zrv2_chain_difference({a, b, c, b}, rest, {b});
  EXPECT_EQ(rest, (nodes{a, c}));

  EXPECT_FALSE(zrv2_is_cluster_constraint(nullptr));
  ZRV2_g_node* const c1 = circle(5, 5, 1);
  ZRV2_g_node* const c2 = circle(5, 5, 2);
  ZRV2_g_node* const l1 = line(0, 0, 1, 0);
  ZRV2_g_node* const l2 = line(0, 1, 1, 0);
  const struct {
    int kind;
    ZRV2_g_node* first;
    ZRV2_g_node* second;
    bool cluster;
  } kinds[] = {{ZRV_CONCENTRIC, c1, c2, true},
               {ZRV_PARALLEL, l1, l2, true},
               {ZRV_TANGENT, c1, l1, false},
               {ZRV_DISTANCE, a, b, false}};
  for (const auto& k : kinds) {
    ZRV2_d_node* const d =
        ZRV_add_d(h, app.add_dimension(k.kind, 1.0, geometry_of(k.first), geometry_of(k.second)), k.first, k.second);
    ASSERT_NE(d, nullptr) << k.kind;
    EXPECT_EQ(zrv2_is_cluster_constraint(d), k.cluster) << k.kind;
  }
}

// A concentric constraint whose two end links are both inactive is not followed, nor is its far end
// sorted into the neighbours: of two like pairs of circles held by a fixed floor, the pair whose tie
// is switched off leaves the inner circle a cluster of its own with no support.
TEST_F(FreedomSupportsTest, PairwiseSearchSkipsAConstraintWhoseEndLinksAreBothInactive) {
  ZRV2_g_node* const floor = line(0, 0, 1, 0, true);
  struct Pair {
    ZRV2_g_node* inner;
    ZRV2_g_node* outer;
  };
  Pair pairs[2];
  for (int i = 0; i < 2; ++i) {
    pairs[i].outer = circle(3 + 10 * i, 2.1, 2);
    pairs[i].inner = circle(3.1 + 10 * i, 2, 1);
    relate(ZRV_CONCENTRIC, pairs[i].inner, pairs[i].outer);
    relate(ZRV_TANGENT, pairs[i].outer, floor);
  }
  evaluate();
  ZRV2_d_node* tie = nullptr;
  zrv2_walk::for_all_links(pairs[1].inner->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == CONCENTRIC) tie = d;
  });
  ASSERT_NE(tie, nullptr);
  ZRV2_h_node* const ends[2] = {tie->first_link(), tie->second_link()};
  for (ZRV2_h_node* end : ends) {
    ASSERT_NE(end, nullptr);
    end->deactivate();
  }
  struct Case {
    ZRV2_g_node* start;
    nodes cluster;
    nodes supports;
  };
  const Case cases[] = {{pairs[0].inner, {pairs[0].inner, pairs[0].outer}, {floor}},
                        {pairs[1].inner, {pairs[1].inner}, {}}};
  for (const Case& c : cases) {
    nodes supports, cluster;
    zrv2_collect_freedom_supports(c.start, kFreedomPairwiseFull, supports, &cluster);
    EXPECT_EQ(cluster, c.cluster);
    EXPECT_EQ(owners(supports), owners(c.supports));
  }
  for (ZRV2_h_node* end : ends) end->activate();
}

// An internal geometry is dropped from the supports, except a relative transform the kit made that
// is still joined to a constraint: it stands for the motion the host set up.
TEST_F(FreedomSupportsTest, FilterKeepsAKitRelativeTransformThatIsStillJoined) {
  ZRV2_g_node* const joined = ZRV_add_relative_transform(h, app.add_point(0, 0));
  ZRV2_g_node* const loose = ZRV_add_relative_transform(h, app.add_point(0, 0));
  ASSERT_NE(joined, nullptr);
  ASSERT_NE(loose, nullptr);
  ZRV2_g_node* const a = line(0, 0, 1, 0);
  ZRV2_g_node* const b = line(3, 1, 0.6, 0.8);
  ASSERT_NE(
      ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, geometry_of(a), geometry_of(b)), a, b, joined),
      nullptr);
  ZRV2_g_node* const axis = line(0, 6, 1, 0, true);
  ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, axis);
  ASSERT_NE(pattern, nullptr);
  ZRV2_g_node* const post = line(0, 7, 0, 1);
  patterned(post, line(2, 7, 0, 1), pattern, 1);
  evaluate();
  ZRV2_g_node* const star = star_of(post);
  ASSERT_NE(star, nullptr);
  ASSERT_TRUE(star->is_internal());
  // Both transforms taken as kit-made: their geometry loses its application owner for the test.
  for (ZRV2_g_node* rt : {joined, loose}) {
    rt->geometry_object()->set_application_owned(0);
    ASSERT_TRUE(rt->is_internal());
  }
  nodes filtered;
  zrv2_filter_freedom_supports({star, loose, joined, axis}, filtered);
  for (ZRV2_g_node* rt : {joined, loose}) rt->geometry_object()->set_application_owned(1);
  EXPECT_EQ(filtered, (nodes{joined, axis}));
}

// An offset hangs on its base through the offset family, not through a constraint: a point on a free
// offset of a fixed curve is held by the curve, which only the family reaches.
TEST_F(FreedomSupportsTest, SearchesFollowOffsetFamilies) {
  zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
  zrv_test::install_offset_callbacks(app);
  app.register_with(h);
  FakeGeometry* const base_geometry = app.add_point(0, 0);
  base_geometry->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const base = add(base_geometry, true);
  FakeGeometry* const offset_geometry = zrv_test::add_offset_geometry(app, 1.0);
  ZRV2_g_node* const offset = ZRV_add_offset_g(h, offset_geometry, base);
  ASSERT_NE(offset, nullptr);
  all.push_back(offset);
  ZRV2_g_node* const bead = point(0.3, 1.2);
  relate(ZRV_COINCIDENT, bead, offset);
  evaluate();
  ASSERT_TRUE(zrv2_has_open_freedom(bead));
  for (int type : {kFreedomSingle, kFreedomPairwiseFull}) {
    SCOPED_TRACE(type);
    nodes supports, cluster;
    zrv2_collect_freedom_supports(bead, type, supports, &cluster);
    EXPECT_EQ(owners(supports), owners({base}));
  }
}
