#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "evaluate/partition_fixture.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/recording_provider.h"
#include "nodes/dependency_record.h"
#include "nodes/e_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

namespace partition_test {
namespace {

using RepartitionTest = PartitionTest;

TEST_F(RepartitionTest, EmptyModelWithEmptyQueueDoesNothing) {
  EXPECT_EQ(manager()->repartition(), 0);
  EXPECT_EQ(systems().size(), 1u);
  EXPECT_FALSE(manager()->needs_repartition());
}

TEST_F(RepartitionTest, GeometryAddedToTheRootIsSplitIntoConnectedGroups) {
  std::vector<ZRV2_g_node*> a = group(root(), 2);
  ZRV2_g_node* lone = point(root(), 5, 5);
  EXPECT_TRUE(manager()->needs_repartition());
  EXPECT_EQ(manager()->repartition(), 1);
  EXPECT_TRUE(root()->is_empty());
  ASSERT_EQ(partitions().size(), 2u);
  EXPECT_EQ(system_of(a[0]), system_of(a[1]));
  EXPECT_NE(system_of(a[0]), system_of(lone));
  EXPECT_NE(system_of(lone), root());
  // The constraint followed its geometry.
  EXPECT_EQ(system_of(a[0])->d_list.count(), 1);
  expect_clean();
  // A second call finds nothing to do.
  EXPECT_EQ(manager()->repartition(), 0);
  EXPECT_EQ(partitions().size(), 2u);
}

TEST_F(RepartitionTest, ConstraintAcrossTwoPartitionsMergesThemIntoOne) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* q = point(root(), 1, 0);
  ASSERT_EQ(manager()->repartition(), 1);
  ZRV2_idimension_system* sp = system_of(p);
  ZRV2_idimension_system* sq = system_of(q);
  ASSERT_NE(sp, sq);
  int merged = -1;
  ZRV2_idimension_system* target = manager()->merge_systems(sp, sq, nullptr, nullptr, &merged);
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(target, sp);
  EXPECT_EQ(system_of(q), sp);
  EXPECT_EQ(partitions().size(), 1u);
  EXPECT_TRUE(manager()->is_queued(sp));
  join(p, q);
  EXPECT_EQ(manager()->repartition(), 1);
  EXPECT_EQ(system_of(p), system_of(q));
  EXPECT_EQ(partitions().size(), 1u);
  EXPECT_EQ(system_of(p)->d_list.count(), 1);
  expect_clean();
}

TEST_F(RepartitionTest, ErasingTheOnlyLinkSplitsTheSystem) {
  std::vector<ZRV2_g_node*> g = group(root(), 2);
  ASSERT_EQ(manager()->repartition(), 1);
  ZRV2_idimension_system* s = system_of(g[0]);
  ASSERT_EQ(partitions().size(), 1u);
  static_cast<ZRV2_v_node*>(s->d_list.head)->erase();
  manager()->queue_for_repartition(s);
  EXPECT_EQ(manager()->repartition(), 1);
  EXPECT_NE(system_of(g[0]), system_of(g[1]));
  EXPECT_EQ(partitions().size(), 2u);
  expect_clean();
}

TEST_F(RepartitionTest, QueueTakesNeitherTheRootNorASystemTwice) {
  point(root());
  point(root());
  ASSERT_EQ(manager()->repartition(), 1);
  ZRV2_idimension_system* s = partitions()[0];
  manager()->queue_for_repartition(root());
  manager()->queue_for_repartition(s);
  manager()->queue_for_repartition(s);
  EXPECT_EQ(manager()->repartition_queue.count(), 1u);
}

TEST_F(RepartitionTest, GroupsSharingAFixedLineGetACopyEachAndTheLineGoesLast) {
  ZRV2_g_node* axis = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* p = point(root(), 0, 1);
  ZRV2_g_node* q = point(root(), 5, 1);
  join(p, axis);
  join(q, axis);
  ASSERT_EQ(manager()->repartition(), 1);
  ASSERT_EQ(zrv2_partition_copy_count(axis), 2);
  ZRV2_g_node* copy_p = zrv2_copy_in_system(axis, system_of(p));
  ZRV2_g_node* copy_q = zrv2_copy_in_system(axis, system_of(q));
  ASSERT_NE(copy_p, nullptr);
  ASSERT_NE(copy_q, nullptr);
  EXPECT_NE(system_of(p), system_of(q));
  EXPECT_NE(copy_p, axis);
  EXPECT_EQ(copy_p->get_representative(), axis);
  EXPECT_EQ(copy_p->fixity, kFixityFixed);
  EXPECT_EQ(copy_p->identity_class, axis->identity_class);
  // Each group's constraint now ends on its own copy.
  auto* dp = static_cast<ZRV2_v_node*>(system_of(p)->d_list.head)->to_d_node();
  EXPECT_EQ(dp->second_end_node(), copy_p);
  EXPECT_EQ(dp->second_end, copy_p);
  // The line itself is in the fixed-only system, the last one made.
  std::vector<ZRV2_idimension_system*> parts = partitions();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(system_of(axis), parts.back());
  EXPECT_EQ(axis->end_links == nullptr ? 0 : axis->end_links->total_count, 0);
  expect_clean();
  // Merging everything back collapses the copies into the line.
  int merged = 0;
  manager()->merge_partitions(&merged);
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(zrv2_partition_copy_count(axis), 0);
  EXPECT_EQ(root()->unknown_list.count(), 3);
  EXPECT_EQ(axis->end_links->total_count, 2);
  EXPECT_EQ(dp->second_end_node(), axis);
  EXPECT_EQ(dp->second_end, axis);
}

// Two groups that hold a copy each of a shared fixed line merge into one system with one copy; a
// system with plain geometry merged in after that leaves the copy and its links as they are.
TEST_F(RepartitionTest, MergingGroupsWithCopiesKeepsOneAndAPlainGroupLeavesItAlone) {
  ZRV2_g_node* axis = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* p = point(root(), 0, 1);
  ZRV2_g_node* q = point(root(), 5, 1);
  ZRV2_g_node* r = point(root(), 9, 9);
  join(p, axis);
  join(q, axis);
  ASSERT_EQ(manager()->repartition(), 1);
  ASSERT_EQ(zrv2_partition_copy_count(axis), 2);
  ASSERT_NE(system_of(r), system_of(p));
  auto copies_in = [&](ZRV2_idimension_system* s) {
    int n = 0;
    ZRV2_node* node = s->unknown_list.head;
    if (node != nullptr) do {
        if (node != axis && static_cast<ZRV2_g_node*>(node)->get_representative() == axis) ++n;
        node = node->next;
      } while (node != s->unknown_list.head);
    return n;
  };
  int merged = 0;
  ZRV2_idimension_system* const both = manager()->merge_systems(system_of(p), system_of(q), nullptr, nullptr, &merged);
  ASSERT_EQ(merged, 1);
  EXPECT_EQ(copies_in(both), 1);
  EXPECT_EQ(zrv2_partition_copy_count(axis), 1);
  ZRV2_g_node* const kept = zrv2_copy_in_system(axis, both);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->end_links->total_count, 2);
  ZRV2_idimension_system* const all = manager()->merge_systems(both, system_of(r), nullptr, nullptr, &merged);
  ASSERT_EQ(merged, 1);
  EXPECT_EQ(all, both);
  EXPECT_EQ(copies_in(all), 1);
  EXPECT_EQ(zrv2_copy_in_system(axis, all), kept);
  EXPECT_EQ(kept->end_links->total_count, 2);
  EXPECT_EQ(geometry_count(all), 4);
  // Re-partitioned, the groups part again with a copy each.
  ASSERT_EQ(manager()->repartition(), 1);
  EXPECT_EQ(zrv2_partition_copy_count(axis), 2);
  EXPECT_NE(system_of(p), system_of(q));
  expect_clean();
}

TEST_F(RepartitionTest, RepartitioningOneGroupAgainKeepsOneCopyPerGroup) {
  ZRV2_g_node* axis = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* p = point(root(), 0, 1);
  ZRV2_g_node* q = point(root(), 5, 1);
  join(p, axis);
  join(q, axis);
  ASSERT_EQ(manager()->repartition(), 1);
  ASSERT_EQ(partitions().size(), 3u);
  manager()->queue_for_repartition(system_of(p));
  ASSERT_EQ(manager()->repartition(), 1);
  // The old copy gave its link to the new one and went; no system holds a copy without links.
  EXPECT_EQ(partitions().size(), 3u);
  EXPECT_EQ(zrv2_partition_copy_count(axis), 2);
  EXPECT_EQ(geometry_count(system_of(p)), 2);
  ZRV2_g_node* copy_p = zrv2_copy_in_system(axis, system_of(p));
  ASSERT_NE(copy_p, nullptr);
  EXPECT_EQ(copy_p->end_links->total_count, 1);
  expect_clean();
}

// Two hundred points on one fixed axis: as many groups with a copy each, packed (past the first
// systems) many to a system, where their copies merge into one; the axis's copy array then names one copy
// per system, in the order of the systems, with nothing missing or left over.
class SharedAxisPackingTest : public PartitionTest {
 protected:
  void SetUp() override {
    axis = line(root(), 0, 0, 1, 0, true);
    for (int i = 0; i < 200; ++i) {
      points.push_back(point(root(), i, 1));
      join(points.back(), axis);
    }
    ASSERT_EQ(manager()->repartition(), 1);
  }
  // The systems holding a point, in list order.
  std::vector<ZRV2_idimension_system*> point_systems() const {
    std::vector<ZRV2_idimension_system*> out;
    for (ZRV2_idimension_system* s : partitions())
      for (ZRV2_g_node* p : points)
        if (system_of(p) == s) {
          out.push_back(s);
          break;
        }
    return out;
  }
  ZRV2_g_node* axis = nullptr;
  std::vector<ZRV2_g_node*> points;
};

TEST_F(SharedAxisPackingTest, EachSystemKeepsOneCopyAndTheArrayFollowsTheSystems) {
  const std::vector<ZRV2_idimension_system*> holding = point_systems();
  ASSERT_GT(holding.size(), 1u);
  ASSERT_LT(holding.size(), points.size());  // some systems took several groups
  ASSERT_EQ(zrv2_partition_copy_count(axis), static_cast<int>(holding.size()));
  for (std::size_t i = 0; i < holding.size(); ++i) {
    ZRV2_g_node* const copy = zrv2_partition_copy_at(axis, static_cast<int>(i));
    ASSERT_NE(copy, nullptr) << i;
    EXPECT_EQ(system_of(copy), holding[i]) << i;
    EXPECT_EQ(copy->get_representative(), axis);
  }
  // Every point's constraint ends on the one copy of its system.
  for (ZRV2_g_node* p : points) {
    auto* const d = static_cast<ZRV2_ap_node*>(p->end_links->head)->node()->to_d_node();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->second_end_node(), zrv2_copy_in_system(axis, system_of(p)));
  }
  expect_clean();
  int merged = 0;
  manager()->merge_partitions(&merged);
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(zrv2_partition_copy_count(axis), 0);
  EXPECT_EQ(axis->end_links->total_count, static_cast<int>(points.size()));
}

// The model check refreshes each system from the application in turn: the axis is still read once
// for each copy and once for itself, and every copy ends where the application has moved the axis.
TEST_F(SharedAxisPackingTest, ModelCheckReadsTheAxisPerCopyAndLeavesEveryCopyOnIt) {
  const int copies = zrv2_partition_copy_count(axis);
  ASSERT_GE(copies, 16);
  auto* const owner = static_cast<zrv_test::FakeGeometry*>(axis->geometry_object()->application_handle());
  ASSERT_NE(owner, nullptr);
  owner->x = 3.0;
  owner->y = 2.0;
  owner->dx = 0.6;
  owner->dy = 0.8;
  const int reads = owner->queries;
  manager()->model_satisfied(1, ctx()->linear_resolution, 1000.0);
  EXPECT_EQ(owner->queries - reads, 2 * (copies + 1));
  for (int i = 0; i < copies; ++i) {
    ZRV2_geometry* const g = zrv2_partition_copy_at(axis, i)->geometry_object();
    ZRV2_vector_2d p, d;
    g->line_point(p, 0);
    g->line_direction(d, 0);
    EXPECT_DOUBLE_EQ(p.x, 3.0) << i;
    EXPECT_DOUBLE_EQ(p.y, 2.0) << i;
    EXPECT_DOUBLE_EQ(d.x, 0.6) << i;
    EXPECT_DOUBLE_EQ(d.y, 0.8) << i;
  }
}

// Deleting the system with the application listening: every constraint of every partition is
// reported before any geometry, as from the one merged system (the copies are never reported).
TEST_F(SharedAxisPackingTest, TeardownReportsEveryConstraintBeforeAnyGeometry) {
  ASSERT_GT(partitions().size(), 2u);
  app.erased.clear();
  ZRV_delete_dimension_system(handle);
  ASSERT_EQ(app.erased.size(), 2 * points.size() + 1);
  for (std::size_t i = 0; i < app.erased.size(); ++i)
    EXPECT_EQ(app.erased[i].kind, i < points.size() ? ZRV_D_NODE : ZRV_G_NODE) << i;
  EXPECT_EQ(app.erased.back().node, axis);  // the axis stands in the last partition
}

// With no application function left in the callback table (as the host entry leaves it before it
// deletes its system) nothing hears the teardown, which releases every partition and its copies
// on its own; nothing is reported and nothing is left behind.
TEST_F(SharedAxisPackingTest, TeardownWithNobodyListeningReleasesEveryPartition) {
  ASSERT_GT(partitions().size(), 2u);
  const ZRV_frustum_function_table empty{};
  ASSERT_EQ(ZRV_register_frustum_functions(handle, &empty), 1);
  app.erased.clear();
  ZRV_delete_dimension_system(handle);
  EXPECT_EQ(handle->manager, nullptr);
  EXPECT_TRUE(app.erased.empty());
}

TEST_F(RepartitionTest, UnshareableFixedGeometryJoinsTheGroupsOfItsConstraints) {
  struct Case {
    const char* name;
    int kind;  // the shared geometry's kind
    int link;  // the constraint kind of the first group
  };
  const Case cases[] = {{"fixed point", kGKindPoint, DISTANCE}, {"line with a dependence", kGKindLine, DEPENDENCE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* shared = c.kind == kGKindPoint ? point(root(), 0, 0, true) : line(root(), 0, 0, 1, 0, true);
    ZRV2_g_node* p = point(root(), 0, 1);
    ZRV2_g_node* q = point(root(), 5, 1);
    join(shared, p, c.link);
    join(q, shared);
    ASSERT_EQ(manager()->repartition(), 1);
    EXPECT_EQ(system_of(p), system_of(q));
    EXPECT_EQ(system_of(shared), system_of(p));
    EXPECT_EQ(zrv2_partition_copy_count(shared), 0);
    manager()->merge_partitions(nullptr);
    for (ZRV2_g_node* g : {p, q, shared}) g->erase();
  }
}

TEST_F(RepartitionTest, FixedOnlyModelEndsInOneSystem) {
  ZRV2_g_node* a = point(root(), 0, 0, true);
  ZRV2_g_node* b = point(root(), 1, 0, true);
  ZRV2_g_node* l = line(root(), 0, 0, 1, 0, true);
  join(a, b);
  ASSERT_EQ(manager()->repartition(), 1);
  ASSERT_EQ(partitions().size(), 1u);
  EXPECT_EQ(system_of(a), partitions()[0]);
  EXPECT_EQ(system_of(b), partitions()[0]);
  EXPECT_EQ(system_of(l), partitions()[0]);
  EXPECT_EQ(zrv2_partition_copy_count(l), 0);
  expect_clean();
}

TEST_F(RepartitionTest, PackingGivesEachOfTheFirstGroupsASystem) {
  // Groups of 3, 4 and 2 in a model held only in the root get numbers 1, 2 and 3.
  std::vector<ZRV2_g_node*> g3 = group(root(), 3);
  std::vector<ZRV2_g_node*> g4 = group(root(), 4);
  std::vector<ZRV2_g_node*> g2 = group(root(), 2);
  // The unknown list holds the newest geometry first, so the group of 2 is met first.
  ASSERT_EQ(manager()->repartition(), 1);
  std::vector<ZRV2_idimension_system*> parts = partitions();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(system_of(g2[0]), parts[0]);
  EXPECT_EQ(system_of(g4[0]), parts[1]);
  EXPECT_EQ(system_of(g3[0]), parts[2]);
  EXPECT_EQ(geometry_count(parts[0]), 2);
  EXPECT_EQ(geometry_count(parts[1]), 4);
  EXPECT_EQ(geometry_count(parts[2]), 3);
}

TEST_F(RepartitionTest, PackingBeyondElevenSystemsFillsUpToTheMaximumSize) {
  // Twelve single points: the first ten get a system each, the eleventh and twelfth join the tenth.
  for (int i = 0; i < 12; ++i) point(root(), i, i);
  ASSERT_EQ(manager()->repartition(), 1);
  std::vector<ZRV2_idimension_system*> parts = partitions();
  ASSERT_EQ(parts.size(), 10u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(geometry_count(parts[i]), 1);
  EXPECT_EQ(geometry_count(parts[9]), 3);
}

TEST_F(RepartitionTest, PackingIntoThePreviousSystemWithElevenSystemsInPlace) {
  // Eleven systems: the root and ten partitions, the last of them holding 20 nodes.
  for (int i = 0; i < 10; ++i) manager()->new_system();
  ASSERT_EQ(systems().size(), 11u);
  ZRV2_idimension_system* previous = partitions().back();
  ASSERT_EQ(previous, static_cast<ZRV2_idimension_system*>(root()->prev));
  for (int i = 0; i < 20; ++i) point(previous, i, 0);
  EXPECT_EQ(manager()->partition_capacity(2), 50);
  EXPECT_EQ(manager()->partition_capacity(0), 1);
  std::vector<ZRV2_g_node*> g40 = group(root(), 40);
  std::vector<ZRV2_g_node*> g10 = group(root(), 10);
  std::vector<ZRV2_g_node*> g25 = group(root(), 25);
  // Met in the order 25, 10, 40: fills 45 (previous), then 10 and 50 in one new system.
  ASSERT_EQ(manager()->repartition(), 1);
  EXPECT_EQ(system_of(g25[0]), previous);
  EXPECT_EQ(geometry_count(previous), 45);
  ZRV2_idimension_system* next = system_of(g10[0]);
  EXPECT_NE(next, previous);
  EXPECT_EQ(system_of(g40[0]), next);
  EXPECT_EQ(geometry_count(next), 50);
  EXPECT_EQ(partitions().size(), 11u);
}

TEST_F(RepartitionTest, PartitionCapacityFollowsTheCountOfSystems) {
  ctx()->max_partition_size = 7;
  EXPECT_EQ(manager()->partition_capacity(10), 1);  // 1 + 10 = 11
  EXPECT_EQ(manager()->partition_capacity(11), 7);  // 1 + 11 > 11
  EXPECT_EQ(manager()->partition_capacity(12), 7);
}

TEST_F(RepartitionTest, SwitchingPartitioningOffMergesEverythingUntilItIsOnAgain) {
  group(root(), 2);
  point(root());
  ASSERT_EQ(manager()->repartition(), 1);
  ASSERT_EQ(partitions().size(), 2u);
  ctx()->partitioning = 0;
  EXPECT_EQ(manager()->repartition(), 0);
  EXPECT_EQ(manager()->partitioning, 0);
  EXPECT_TRUE(partitions().empty());
  EXPECT_EQ(root()->unknown_list.count(), 3);
  EXPECT_FALSE(manager()->needs_repartition());
  EXPECT_EQ(manager()->new_system(), root());
  int merged = -1;
  EXPECT_EQ(manager()->merge_systems(root(), nullptr, nullptr, nullptr, &merged), root());
  EXPECT_EQ(merged, 0);
  EXPECT_EQ(manager()->repartition(), 0);
  ctx()->partitioning = 1;
  EXPECT_EQ(manager()->repartition(), 1);
  EXPECT_EQ(manager()->partitioning, 1);
  EXPECT_EQ(partitions().size(), 2u);
}

class TakingOverProvider : public zrv_test::RecordingProvider {
 public:
  bool takes_over_evaluation() override { return take_over; }
  bool take_over = true;
};

TEST_F(RepartitionTest, ProviderThatTakesOverEvaluationSuppressesPartitioning) {
  group(root(), 2);
  point(root());
  ASSERT_EQ(manager()->repartition(), 1);
  TakingOverProvider provider;
  ctx()->provider = &provider;
  EXPECT_EQ(manager()->repartition(), 0);
  EXPECT_TRUE(partitions().empty());
  provider.take_over = false;  // a provider that does not take over leaves partitioning in force
  EXPECT_EQ(manager()->repartition(), 1);
  EXPECT_EQ(partitions().size(), 2u);
  ctx()->provider = nullptr;
}

TEST_F(RepartitionTest, MergeSystemsWithThreeSystemsMergesIntoTheFirst) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root());
  ZRV2_g_node* c = point(root());
  ASSERT_EQ(manager()->repartition(), 1);
  ZRV2_idimension_system* sa = system_of(a);
  ZRV2_idimension_system* sb = system_of(b);
  ZRV2_idimension_system* sc = system_of(c);
  int merged = 0;
  EXPECT_EQ(manager()->merge_systems(sa, sb, sc, nullptr, &merged), sa);
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(system_of(b), sa);
  EXPECT_EQ(system_of(c), sa);
  EXPECT_EQ(partitions().size(), 1u);
  EXPECT_TRUE(manager()->is_queued(sa));
  EXPECT_EQ(sa->change_state, 4);
}

TEST_F(RepartitionTest, MergeSystemsIntoTheRootWhenTheRootIsNamedSecond) {
  ZRV2_g_node* a = point(root());
  ASSERT_EQ(manager()->repartition(), 1);
  ZRV2_idimension_system* s1 = system_of(a);
  int merged = 0;
  EXPECT_EQ(manager()->merge_systems(s1, root(), nullptr, nullptr, &merged), root());
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(system_of(a), root());
  EXPECT_TRUE(partitions().empty());
  EXPECT_EQ(manager()->repartition_queue.count(), 0u);
}

TEST_F(RepartitionTest, AbortAfterTheMergeLeavesTheContentInTheRoot) {
  point(root());
  point(root());
  ctx()->options->set(ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  EXPECT_EQ(manager()->repartition(), 1);
  EXPECT_TRUE(partitions().empty());
  EXPECT_EQ(root()->unknown_list.count(), 2);
  EXPECT_EQ(ctx()->flag_pool, 0u);
  app.abort_answer = 0;
  ctx()->abort_flag = 0;
  EXPECT_EQ(manager()->repartition(), 1);
  EXPECT_EQ(partitions().size(), 2u);
}

TEST_F(RepartitionTest, EquationWithoutGeometryPacksIntoTheCurrentSystem) {
  // An equation group brings no geometry, so it adds nothing to the fill and takes the number of the
  // group before it.
  ZRV2_g_node* p = point(root());
  auto* e = new ZRV2_e_node(&root()->e_list, 1.0);
  ASSERT_EQ(manager()->repartition(), 1);
  EXPECT_EQ(partitions().size(), 1u);
  EXPECT_TRUE(root()->is_empty());
  EXPECT_EQ(e->owner_list, &system_of(p)->e_list);
  expect_clean();
}

TEST_F(RepartitionTest, StatisticsCountNonEmptySystemsAndTheirSizes) {
  group(root(), 3);
  point(root());
  ctx()->reset_statistics();  // statistics take updates only inside a solving operation
  ASSERT_EQ(manager()->repartition(), 1);
  EXPECT_EQ(ctx()->statistic(13), 2.0);
  EXPECT_EQ(ctx()->statistic(14), 2.0);
  EXPECT_EQ(ctx()->statistic(15), 3.0);
}

// ---- Collectors ----

TEST_F(RepartitionTest, FloodCollectsTheGroupAndStopsAtAShareableLine) {
  ZRV2_g_node* axis = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* p = point(root(), 0, 1);
  ZRV2_g_node* q = point(root(), 1, 1);
  ZRV2_g_node* far = point(root(), 2, 2);
  join(p, q);
  join(q, axis);
  join(axis, far);
  {
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    ZRV2_part_associated part(mark);
    part.start_from_geometry(p);
    EXPECT_EQ(part.geometry.count(), 3u);  // p, q and the line, not beyond it
    EXPECT_EQ(part.value_nodes.count(), 2u);
    EXPECT_EQ(part.all_fixed, 0);
    EXPECT_FALSE(mark.is_marked(far));
    root()->unknown_list.clear_flag(&mark);
    root()->d_list.clear_flag(&mark);
    ZRV2_all_associated all(mark);
    all.start_from_geometry(p);
    EXPECT_EQ(all.geometry.count(), 4u);
    EXPECT_EQ(all.value_nodes.count(), 3u);
    root()->unknown_list.clear_flag(&mark);
    root()->d_list.clear_flag(&mark);
  }
  EXPECT_TRUE(zrv2_is_partition_shareable(axis));
  axis->fixity = kFixityFree;
  EXPECT_FALSE(zrv2_is_partition_shareable(axis));
  EXPECT_FALSE(zrv2_is_partition_shareable(p));
}

// A rigid set of two points held apart by a distance, one of them tied to a fixed anchor outside:
// one connected group, whichever of the set and the anchor a flood enters first.
class SetPartitionTest : public PartitionTest {
 protected:
  void SetUp() override {
    zrv_test::FakeGeometry* const s = app.add_point(0, 0);
    s->type = ZRV_SET;
    set = ZRV_add_g(handle, s);
    ASSERT_NE(set, nullptr);
    zrv_test::FakeGeometry* const ga = app.add_point(0, 0);
    zrv_test::FakeGeometry* const gb = app.add_point(2, 0);
    zrv_test::FakeGeometry* const gc = app.add_point(-3, 0);
    a = ZRV_add_g(handle, ga);
    b = ZRV_add_g(handle, gb);
    anchor = ZRV_add_g(handle, gc);
    ASSERT_EQ(ZRV_move_to_set(handle, a, set), 1);
    ASSERT_EQ(ZRV_move_to_set(handle, b, set), 1);
    ZRV_fix(handle, anchor);
    inside = ZRV_add_d(handle, app.add_dimension(ZRV_DISTANCE, 2.0, ga, gb), a, b);
    outside = ZRV_add_d(handle, app.add_dimension(ZRV_DISTANCE, 3.0, gc, ga), anchor, a);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
  }
  ZRV2_g_node *set = nullptr, *a = nullptr, *b = nullptr, *anchor = nullptr;
  ZRV2_d_node *inside = nullptr, *outside = nullptr;
};

TEST_F(SetPartitionTest, FloodEnteringTheSetFirstTakesItsMembersAndTheirConstraints) {
  ZRV2_auto_flag mark(&ctx()->flag_pool);
  ZRV2_part_associated part(mark);
  part.start_from_geometry(set);
  std::set<ZRV2_node*> geometry, values;
  for (std::size_t i = 0; i < part.geometry.count(); ++i) geometry.insert(part.geometry.at(i));
  for (std::size_t i = 0; i < part.value_nodes.count(); ++i) values.insert(part.value_nodes.at(i));
  EXPECT_EQ(geometry, (std::set<ZRV2_node*>{set, a, b, anchor}));
  EXPECT_EQ(values, (std::set<ZRV2_node*>{inside, outside}));
  EXPECT_EQ(part.all_fixed, 0);
  for (ZRV2_node* n : geometry) mark.clear_mark(n);
  for (ZRV2_node* n : values) mark.clear_mark(n);
}

// Re-partitioning starts its floods from the head of the root's list, where the preparation of
// implied constraints leaves the sets ahead of fixed geometry: the set's members and their
// constraints must still land in the set's system, with the anchor they are tied to.
TEST_F(SetPartitionTest, ASetAtTheHeadOfTheRootKeepsOneSystemWithItsConstraints) {
  manager()->merge_partitions(nullptr);
  set->move_to_front();
  ASSERT_EQ(manager()->repartition(), 1);
  ZRV2_idimension_system* const home = system_of(set);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(system_of(anchor), home);
  EXPECT_EQ(inside->owner_list, &home->d_list);
  EXPECT_EQ(outside->owner_list, &home->d_list);
  EXPECT_EQ(partitions().size(), 1u);
  expect_clean();
}

TEST_F(RepartitionTest, RadiusDimensionFollowsItsCircle) {
  ZRV2_g_node* c = circle(root(), 2.0);
  ZRV2_g_node* p = point(root());
  join(p, c, COINCIDENT);
  new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 2.0), c, &root()->r_list, RADIUS, nullptr);
  point(root(), 9, 9);
  ASSERT_EQ(manager()->repartition(), 1);
  EXPECT_EQ(system_of(c)->r_list.count(), 1);
  EXPECT_EQ(root()->r_list.count(), 0);
  expect_clean();
}

TEST_F(RepartitionTest, FixedPointsOnTheirBisectorLineAreLinked) {
  ZRV2_g_node* a = point(root(), -1, 0, true);
  ZRV2_g_node* b = point(root(), 1, 0, true);
  ZRV2_g_node* bisector = line(root(), 0, 5, 0, 1, true);
  ZRV2_g_node* other = line(root(), 0.5, 0, 0, 1, true);
  new ZRV2_d_node(nullptr, a, b, &root()->d_list, MIDPOINT, nullptr, 0);
  EXPECT_EQ(zrv2_link_fixed_bisector_lines(root()), 1);
  ASSERT_EQ(root()->kit_made_list->count(), 1);
  auto* link = static_cast<ZRV2_v_node*>(root()->kit_made_list->head)->to_d_node();
  EXPECT_EQ(link->kind, COINCIDENT);
  EXPECT_EQ(link->first_end_node(), a);
  EXPECT_EQ(link->second_end_node(), bisector);
  EXPECT_NE(link->d_flags & 0x4u, 0u);
  (void)other;
  // Points closer than the linear resolution give no bisector.
  ZRV2_g_node* c = point(root(), 3, 3, true);
  ZRV2_g_node* d = point(root(), 3, 3, true);
  new ZRV2_d_node(nullptr, c, d, &root()->d_list, MIDPOINT, nullptr, 0);
  EXPECT_EQ(zrv2_link_fixed_bisector_lines(root()), 1);
}

}  // namespace
}  // namespace partition_test

namespace partition_test {
namespace {

// A model built through the public functions on a fake application: one fixed axis and parts that
// each hold a line and points on it, tied to the axis by several constraints made part by part in
// turn, so that the axis's links and dependants of one part lie apart, in no simple order.
struct SharedAxisModel {
  SharedAxisModel() {
    app.register_with(handle);
    zrv_test::FakeGeometry* const a = app.add_line(0, 0, 1, 0);
    axis = ZRV_add_g(handle, a);
    ZRV_fix(handle, axis);
    // Links to the axis per part: one, two, three, the most the ring walk orders, more than that.
    const int ties[] = {1, 2, 3, 8, 11, 2};
    const int parts = static_cast<int>(sizeof(ties) / sizeof(ties[0]));
    std::vector<zrv_test::FakeGeometry*> lines, points;
    std::vector<ZRV2_g_node*> line_nodes, point_nodes;
    for (int k = 0; k < parts; ++k) {
      zrv_test::FakeGeometry* const l = app.add_line(0, 1.0 + k, 1, 0.01 * k);
      lines.push_back(l);
      line_nodes.push_back(ZRV_add_g(handle, l));
      for (int j = 0; j < ties[k]; ++j) {
        zrv_test::FakeGeometry* const p = app.add_point(j, 1.0 + k);
        points.push_back(p);
        point_nodes.push_back(ZRV_add_g(handle, p));
        made.push_back(
            ZRV_add_d(handle, app.add_dimension(ZRV_COINCIDENT, 0.0, p, l), point_nodes.back(), line_nodes.back()));
      }
    }
    // A fixed point at a distance from the axis: a group of fixed geometry only.
    zrv_test::FakeGeometry* const fixed = app.add_point(3, -2);
    ZRV2_g_node* const fixed_node = ZRV_add_g(handle, fixed);
    ZRV_fix(handle, fixed_node);
    made.push_back(ZRV_add_d(handle, app.add_dimension(ZRV_DISTANCE, 2.0, fixed, a), fixed_node, axis));
    // Round r ties the r-th point of every part that has one; the first tie of a part is its line's
    // parallel, and the axis comes first in every third.
    std::size_t first_point = 0;
    std::vector<std::size_t> first_points;
    for (int k = 0; k < parts; ++k) {
      first_points.push_back(first_point);
      first_point += static_cast<std::size_t>(ties[k]);
    }
    int n = 0;
    for (int r = 0; r < 11; ++r) {
      for (int k = 0; k < parts; ++k) {
        if (r >= ties[k]) continue;
        const bool axis_first = ++n % 3 == 0;
        zrv_test::FakeGeometry* const g = r == 0 ? lines[k] : points[first_points[k] + r];
        ZRV2_g_node* const node = r == 0 ? line_nodes[k] : point_nodes[first_points[k] + r];
        const int kind = r == 0 ? ZRV_PARALLEL : ZRV_DISTANCE;
        made.push_back(axis_first ? ZRV_add_d(handle, app.add_dimension(kind, 1.0 + r, a, g), axis, node)
                                  : ZRV_add_d(handle, app.add_dimension(kind, 1.0 + r, g, a), node, axis));
      }
    }
  }
  ~SharedAxisModel() { ZRV_delete_dimension_system(handle); }

  ZRV2_manager* manager() const { return handle->manager; }
  ZRV2_idimension_system* root() const { return manager()->root_system; }

  int index_of(ZRV2_v_node* c) const {
    for (std::size_t i = 0; i < made.size(); ++i)
      if (made[i] == c) return static_cast<int>(i);
    return -1;
  }
  // The constraints of a geometry's end links in ring order, then a separator, then its dependants
  // in record order.
  std::vector<int> holdings(ZRV2_g_node* g) const {
    std::vector<int> out;
    if (g->end_links != nullptr && g->end_links->head != nullptr) {
      ZRV2_node* n = g->end_links->head;
      do {
        auto* link = static_cast<ZRV2_h_node*>(n);
        out.push_back(index_of(link->node()) * 2 + (link->node()->to_d_node()->first_link() == link ? 0 : 1));
        n = n->next;
      } while (n != g->end_links->head);
    }
    out.push_back(-1);
    if (g->dependencies != nullptr)
      for (int i = 0; i < g->dependencies->constraint_count; ++i)
        out.push_back(index_of(g->dependencies->constraint_at(i)));
    return out;
  }

  // The first re-partitioning pass run by hand over the root with the given collector: each group
  // gets its copy of the axis. Answers the holdings of every copy in the order they were made, then
  // of the axis.
  template <class Collector>
  std::vector<std::vector<int>> first_pass() {
    std::vector<std::vector<int>> out;
    ZRV2_auto_flag mark(&manager()->context->flag_pool);
    {
      Collector first(mark);
      ZRV2_node* node = root()->unknown_list.head;
      do {
        auto* g = static_cast<ZRV2_g_node*>(node);
        if (!mark.is_marked(g) && !zrv2_is_partition_shareable(g)) {
          first.start_from_geometry(g);
          zrv2_assign_partition(manager(), first, first.all_fixed != 0 ? -1 : 1, first.all_fixed == 0 ? 1 : 0, 0);
        }
        node = node->next;
      } while (node != root()->unknown_list.head);
    }
    copies = axis->partition_copies != nullptr ? axis->partition_copies->count() : 0;
    for (int i = 0; i < copies; ++i) out.push_back(holdings(axis->partition_copies->at(i)));
    out.push_back(holdings(axis));
    root()->unknown_list.clear_flag(&mark);
    root()->d_list.clear_flag(&mark);
    return out;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_g_node* axis = nullptr;
  std::vector<ZRV2_v_node*> made;
  int copies = 0;
};

// The first pass's collector with the copies gathered by walking the whole shared line.
class WholeLineCollector : public ZRV2_part_associated {
 public:
  using ZRV2_part_associated::ZRV2_part_associated;
  bool copies_from_group(ZRV2_g_node*) override { return false; }
};

TEST(PartitionCopyFromGroup, CopiesHoldTheSameLinksAndDependantsInTheSameOrderAsFromTheWholeLine) {
  SharedAxisModel from_group, from_line;
  ASSERT_EQ(from_group.made.size(), 55u);
  ASSERT_EQ(std::count(from_group.made.begin(), from_group.made.end(), nullptr), 0);
  const std::vector<std::vector<int>> group_copies = from_group.first_pass<ZRV2_part_associated>();
  const std::vector<std::vector<int>> line_copies = from_line.first_pass<WholeLineCollector>();
  // Six parts, each with its own copy; the fixed-only group leaves its distance on the axis.
  ASSERT_EQ(from_group.copies, 6);
  EXPECT_EQ(group_copies, line_copies);
  for (int i = 0; i < from_group.copies; ++i) EXPECT_GT(group_copies[static_cast<std::size_t>(i)].size(), 2u) << i;
  const std::vector<int>& axis_left = group_copies.back();
  EXPECT_EQ(std::count(axis_left.begin(), axis_left.end(), -1), 1);
  EXPECT_EQ(axis_left.size(), 3u);  // the fixed point's distance: its link, the separator, its entry
}

TEST(PartitionCopyFromGroup, LineEntriesFollowCollectionUnlessADependantDoesNotNameTheLine) {
  SharedAxisModel model;
  EXPECT_TRUE(zrv2_line_entries_follow_collection(model.axis, nullptr));
  // A dependant that names the axis nowhere (entered by hand) makes the axis fall back to the walk.
  ZRV2_g_node* const other = static_cast<ZRV2_g_node*>(model.root()->unknown_list.head->next);
  ASSERT_NE(other, model.axis);
  ZRV2_v_node* stranger = nullptr;
  for (ZRV2_v_node* c : model.made)
    if (c->to_d_node()->first_end_node() != model.axis && c->to_d_node()->second_end_node() != model.axis) {
      stranger = c;
      break;
    }
  ASSERT_NE(stranger, nullptr);
  model.axis->ensure_dependencies().add_constraint(stranger);
  EXPECT_FALSE(zrv2_line_entries_follow_collection(model.axis, nullptr));
  model.axis->dependencies->remove_constraint(stranger);
  EXPECT_TRUE(zrv2_line_entries_follow_collection(model.axis, nullptr));
}

}  // namespace
}  // namespace partition_test
