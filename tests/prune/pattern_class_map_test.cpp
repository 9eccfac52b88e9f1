// The class and offset map of pattern instances, the loop stopper of the symmetry tests and the
// fixed-representative cache, on models built through the ZRV_ interface and made ready for the
// over-definition rules by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interface/manager_globals.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "prune/fixed_representative_cache.h"
#include "prune/loop_stopper_three.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_model_fixture.h"
#include "sets/patterned_d_node.h"

namespace {

using zrv_test::PatternModelTest;

class PatternClassMapTest : public PatternModelTest {
 protected:
  void ready() {
    prepare();
    number_classes();
  }
  std::uint32_t* pool() { return &h->manager->root_system->context()->flag_pool; }
};

TEST_F(PatternClassMapTest, ChainOfStarsGivesOffsetsFromTheRoot) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(2, 0.1), c = point(4.2, -0.1), d = point(6, 0);
  instance(a, b, p, 1);
  instance(b, c, p, 1);
  instance(a, d, p, 3);
  ready();
  zrv2_pattern_class_map map(p, pool());
  EXPECT_EQ(map.count(), 4);
  std::int32_t k = 99;
  ASSERT_EQ(map.relative_offset(a.node, c.node, &k), 1);
  EXPECT_EQ(k, 2);
  ASSERT_EQ(map.relative_offset(c.node, a.node, &k), 1);
  EXPECT_EQ(k, -2);
  ASSERT_EQ(map.relative_offset(c.node, d.node, &k), 1);
  EXPECT_EQ(k, 1);
  // One class: every record shares the root.
  for (zrv2_pattern_class_record* r = map.head(); r != nullptr; r = r->next) EXPECT_EQ(r->root, map.head()->root);
}

// The stars disagree (a to c is 5 steps directly, 2 through b): c is collected, with the step of the
// direct star, while a's neighbours are gathered, before b is visited; the path that pushed c first
// decides, and the later path through b leaves c alone.
TEST_F(PatternClassMapTest, FirstPushedPathDecidesTheOffset) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(2, 0), c = point(4, 0);
  instance(a, b, p, 1);
  instance(b, c, p, 1);
  instance(a, c, p, 5);
  ready();
  zrv2_pattern_class_map map(p, pool());
  ASSERT_EQ(map.count(), 3);
  std::int32_t k = 0;
  ASSERT_EQ(map.relative_offset(a.node, c.node, &k), 1);
  EXPECT_EQ(k, 5);
  ASSERT_EQ(map.relative_offset(a.node, b.node, &k), 1);
  EXPECT_EQ(k, 1);
  // The seed is the root, with offset 0.
  ASSERT_NE(map.record_of(a.node), nullptr);
  EXPECT_EQ(map.record_of(a.node)->root, a.node);
  EXPECT_EQ(map.record_of(a.node)->offset, 0);
}

// One point with 300 copies: the neighbour stacks pass their 128 inner slots, the record pool its
// first block of 256 and the index several growths; every copy keeps its own step.
TEST_F(PatternClassMapTest, ManyCopiesOfOnePointAreAllMappedWithTheirSteps) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0);
  std::vector<Node> copies;
  for (int i = 1; i <= 300; ++i) {
    copies.push_back(point(i, 0.01 * i));
    instance(a, copies.back(), p, i);
  }
  ready();
  zrv2_pattern_class_map map(p, pool());
  EXPECT_EQ(map.count(), 301);
  EXPECT_GE(map.index().bucket_count(), 301);
  for (int i = 1; i <= 300; ++i) {
    std::int32_t k = 0;
    ASSERT_EQ(map.relative_offset(a.node, copies[static_cast<std::size_t>(i - 1)].node, &k), 1) << i;
    EXPECT_EQ(k, i);
  }
  std::int32_t k = 0;
  ASSERT_EQ(map.relative_offset(copies[9].node, copies[99].node, &k), 1);
  EXPECT_EQ(k, 90);
}

// A PARALLEL is a step-0 link only at a node whose direction alone is known (an angular copy): the
// copy's PARALLEL partner joins its class, a PARALLEL at an ordinary instance leads nowhere.
TEST_F(PatternClassMapTest, ParallelLeadsOnOnlyFromAnAngularCopy) {
  ZRV2_g_node* const p = pattern();
  const Node a = line(0, 0, 1, 1), b = line(2, 0, 1, 1), l = line(0, 3, 1, 1.01), l2 = line(2, 3, 1, 0.99);
  ready();
  auto* const copy = new ZRV2_angular_g_node(a.node, &root()->unknown_list);
  ASSERT_GT(copy->identity_class, 0);
  ASSERT_NE(copy->identity_class, a.node->identity_class);
  ASSERT_NE(copy->new_constraint(l.node, PARALLEL, &root()->internal_d_list, nullptr, 1, nullptr), nullptr);
  ASSERT_NE(b.node->new_constraint(l2.node, PARALLEL, &root()->internal_d_list, nullptr, 1, nullptr), nullptr);
  ASSERT_NE(zrv2_add_patterned_d_node(copy, b.node, p, 1, &root()->internal_d_list, nullptr), nullptr);
  zrv2_pattern_class_map map(p, pool());
  std::int32_t k = 7;
  ASSERT_EQ(map.relative_offset(copy, l.node, &k), 1);
  EXPECT_EQ(k, 0);
  ASSERT_EQ(map.relative_offset(l.node, b.node, &k), 1);
  EXPECT_EQ(k, 1);
  EXPECT_FALSE(map.is_mapped(l2.node));
  EXPECT_EQ(map.count(), 3);
}

TEST_F(PatternClassMapTest, EmptyPatternAndIdentityGroups) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(1, 1), q = point(5, 5), r = point(5, 5.1);
  ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, q.owner, r.owner), q.node, r.node);
  ready();
  zrv2_pattern_class_map map(p, pool());
  EXPECT_EQ(map.count(), 0);
  EXPECT_EQ(map.relative_offset(a.node, b.node, nullptr), 0);
  // One identity class: related with offset 0 though the map holds neither.
  std::int32_t k = 7;
  ASSERT_GT(q.node->identity_class, 0);
  EXPECT_EQ(map.relative_offset(q.node, r.node, &k), 1);
  EXPECT_EQ(k, 0);
}

TEST_F(PatternClassMapTest, IdentityLinkedGeometryJoinsTheClassWithTheSameOffset) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(2, 0), e = point(2, 0.05), f = point(9, 9);
  instance(a, b, p, 1);
  ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, b.owner, e.owner), b.node, e.node);
  ready();
  zrv2_pattern_class_map map(p, pool());
  std::int32_t k = 0;
  ASSERT_EQ(map.relative_offset(a.node, e.node, &k), 1);
  EXPECT_EQ(k, 1);
  EXPECT_TRUE(map.is_mapped(e.node));
  EXPECT_FALSE(map.is_mapped(f.node));
}

TEST_F(PatternClassMapTest, JoinMovesTheWholeSecondClassAndKeepsAJoinedClass) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(2, 0), c = point(10, 0), d = point(12, 0), e = point(14, 0);
  instance(a, b, p, 1);
  instance(c, d, p, 1);
  instance(d, e, p, 1);
  ready();
  zrv2_pattern_class_map map(p, pool());
  EXPECT_EQ(map.relative_offset(a.node, c.node, nullptr), 0);
  EXPECT_EQ(map.join(b.node, c.node, 4), 1);
  std::int32_t k = 0;
  ASSERT_EQ(map.relative_offset(a.node, e.node, &k), 1);
  EXPECT_EQ(k, 1 + 4 + 2);
  ASSERT_EQ(map.relative_offset(d.node, b.node, &k), 1);
  EXPECT_EQ(k, -5);
  // The records of one class stand together.
  int runs = 0;
  for (zrv2_pattern_class_record* r = map.head(); r != nullptr; r = r->next)
    if (r->prev == nullptr || r->prev->root != r->root) ++runs;
  EXPECT_EQ(runs, 1);
  // Joining within one class changes nothing, whatever the step.
  EXPECT_EQ(map.join(a.node, e.node, 100), 1);
  ASSERT_EQ(map.relative_offset(a.node, e.node, &k), 1);
  EXPECT_EQ(k, 7);
}

TEST_F(PatternClassMapTest, JoinOfUnmappedGeometriesMakesANewClass) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(2, 0), x = point(5, 5), y = point(6, 6), z = point(7, 7);
  instance(a, b, p, 1);
  ready();
  zrv2_pattern_class_map map(p, pool());
  EXPECT_EQ(map.join(x.node, y.node, -2), 1);
  EXPECT_EQ(map.join(z.node, y.node, 1), 1);  // only b found: z goes in front of y's class
  std::int32_t k = 0;
  ASSERT_EQ(map.relative_offset(x.node, z.node, &k), 1);
  EXPECT_EQ(k, -3);
  EXPECT_EQ(map.count(), 5);
  EXPECT_EQ(map.relative_offset(a.node, x.node, nullptr), 0);
}

// Geometries without an identity class number share the key 0: they are never mapped, so two of
// them are never taken for copies of each other, and the fill still ends.
TEST_F(PatternClassMapTest, GeometriesWithoutIdentityClassAreNeverMapped) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(2, 0), c = point(10, 0), d = point(12, 0);
  instance(a, b, p, 1);
  instance(c, d, p, 1);
  ready();
  for (ZRV2_g_node* g : {a.node, b.node, c.node, d.node}) g->identity_class = 0;
  zrv2_pattern_class_map map(p, pool());
  EXPECT_EQ(map.count(), 0);
  EXPECT_EQ(map.relative_offset(a.node, c.node, nullptr), 0);
  EXPECT_EQ(map.relative_offset(a.node, b.node, nullptr), 0);
  EXPECT_EQ(map.join(a.node, c.node, 1), 0);
}

TEST_F(PatternClassMapTest, MarksAreGoneWhenTheMapEnds) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(2, 0);
  instance(a, b, p, 1);
  ready();
  const std::uint32_t before = *pool();
  {
    zrv2_pattern_class_map map(p, pool());
    EXPECT_NE(*pool(), before);
  }
  EXPECT_EQ(*pool(), before);
  EXPECT_EQ(a.node->mark_word, 0u);
  EXPECT_EQ(b.node->mark_word, 0u);
}

TEST(PatternIndexTest, GrowsFrom23To53AndFindsEveryEntry) {
  zrv2_int_hash_map index;
  std::vector<zrv2_pattern_class_record> records(40);
  EXPECT_EQ(index.bucket_count(), 23);
  for (int i = 0; i < 24; ++i) {
    index.reserve();
    index.insert(i * 23 - 200, &records[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(index.bucket_count(), 53);
  for (int i = 0; i < 24; ++i) {
    bool found = false;
    EXPECT_EQ(index.find(i * 23 - 200, &found), &records[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(found);
  }
  bool found = true;
  EXPECT_EQ(index.find(8, &found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(zrv2_int_hash_map::prime_at_least(5000000000LL), 2147483647);
}

TEST(LoopStopperTest, FindsTheNewestTripleWithItsCode) {
  alignas(8) unsigned char storage[8 * 300];
  const auto node = [&](int i) { return reinterpret_cast<ZRV2_g_node*>(storage + 8 * i); };
  ZRV2_loop_stopper_three stopper;
  std::int32_t code = 42;
  EXPECT_EQ(stopper.find(node(0), node(1), node(2), &code), 0);
  EXPECT_EQ(code, 42);
  stopper.push(node(0), node(1), node(2));
  ASSERT_EQ(stopper.find(node(0), node(1), node(2), &code), 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(stopper.find(node(1), node(0), node(2), &code), 0);  // order inside a triple counts
  stopper.set_last_result(2);
  ASSERT_EQ(stopper.find(node(0), node(1), node(2), &code), 1);
  EXPECT_EQ(code, 2);
  stopper.push(node(0), node(1), node(2));
  stopper.set_last_result(7);  // any other kind stores 0
  ASSERT_EQ(stopper.find(node(0), node(1), node(2), &code), 1);
  EXPECT_EQ(code, 0);
  // Past 128 triples the stacks move to the heap; every triple is still found with its code.
  for (int i = 3; i < 140; ++i) {
    stopper.push(node(i), node(i + 1), node(i + 2));
    stopper.set_last_result(i % 3);
  }
  EXPECT_TRUE(stopper.on_heap());
  for (int i = 3; i < 140; ++i) {
    ASSERT_EQ(stopper.find(node(i), node(i + 1), node(i + 2), &code), 1);
    EXPECT_EQ(code, i % 3);
  }
  stopper.reset();
  EXPECT_EQ(stopper.find(node(0), node(1), node(2), &code), 0);
}

class FixedRepresentativeTest : public PatternModelTest {};

TEST_F(FixedRepresentativeTest, ParallelAndPerpendicularChainReachesTheFixedLineOnce) {
  const Node l1 = line(0, 0, 1, 0.1), l2 = line(0, 1, 1, -0.1), l3 = line(0, 2, 0, 1), l4 = line(5, 5, 1, 1);
  const Node l5 = line(3, 0, 0, 1);
  ZRV_fix(h, l3.node);
  ZRV_fix(h, l5.node);
  ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, l1.owner, l2.owner), l1.node, l2.node);
  ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, l2.owner, l3.owner), l2.node, l3.node);
  // A DISTANCE carries no direction relation: l5 beyond it is not reached.
  ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 3.0, l4.owner, l5.owner), l4.node, l5.node);
  prepare();
  zrv2_fixed_representative_cache cache(3);
  EXPECT_EQ(cache.find(l1.node), l3.node);
  EXPECT_EQ(cache.fill_count(), 1);
  EXPECT_EQ(cache.find(l2.node), l3.node);
  EXPECT_EQ(cache.fill_count(), 1);
  EXPECT_EQ(cache.find(l3.node), l3.node);
  EXPECT_EQ(cache.find(l4.node), nullptr);
  const int fills = cache.fill_count();
  EXPECT_EQ(cache.find(l4.node), nullptr);  // a class without a fixed member is remembered
  EXPECT_EQ(cache.fill_count(), fills);
  EXPECT_EQ(cache.find(nullptr), nullptr);
}

TEST_F(FixedRepresentativeTest, InternalKindsNeverQualify) {
  ZRV2_g_node* const p = pattern();  // its reference line is fixed; the pattern node itself is not
  EXPECT_FALSE(zrv2_fixed_representative_cache::qualifies(nullptr));
  const Node l = line(0, 0, 1, 0);
  ZRV_fix(h, l.node);
  EXPECT_TRUE(zrv2_fixed_representative_cache::qualifies(l.node));
  EXPECT_FALSE(zrv2_fixed_representative_cache::qualifies(p));
}

}  // namespace
