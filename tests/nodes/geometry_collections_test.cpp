// Geometry collections: membership, deletion with sink notices, the erase hook, the iterator and
// the fit read-out.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "nodes/geometry_collections.h"
#include "nodes/geometry_node.h"

namespace {

class RecordingSink : public ZRV2_g_node_collection_sink {
 public:
  void collection_destroyed(ZRV2_g_node_collection_listnode*, void* key) override { keys.push_back(key); }
  std::vector<void*> keys;
};

// Stand-ins for geometry nodes: only their addresses are used.
ZRV2_g_node* fake_node(int i) { return reinterpret_cast<ZRV2_g_node*>(static_cast<std::uintptr_t>(0x1000 + 16 * i)); }

TEST(GeometryCollectionTest, MembersKeepTheirOrderWhenOneIsRemoved) {
  RecordingSink sink;
  ZRV2_g_node_collection_holder holder(&sink, nullptr);
  EXPECT_EQ(ZRV2_g_node_collection_holder::from_handle(holder.handle()), &holder);
  int key = 0;
  ZRV2_g_node_collection_listnode* c = holder.add_collection(&key);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(holder.add_node(fake_node(i), c));
  EXPECT_FALSE(holder.add_node(nullptr, c));
  EXPECT_FALSE(holder.add_node(fake_node(9), nullptr));
  EXPECT_TRUE(holder.remove_node(fake_node(1), c));
  EXPECT_TRUE(holder.remove_node(fake_node(7), c));  // not a member: nothing changes
  ASSERT_EQ(c->member_count(), 3);
  EXPECT_EQ(c->member(0), fake_node(0));
  EXPECT_EQ(c->member(1), fake_node(2));
  EXPECT_EQ(c->member(2), fake_node(3));
  EXPECT_FALSE(c->contains(fake_node(1)));
  EXPECT_EQ(c->fit_status, kFitNotComputed);
}

TEST(GeometryCollectionTest, ForgettingANodeDestroysEveryCollectionHoldingIt) {
  RecordingSink sink;
  int keys[3] = {};
  {
    ZRV2_g_node_collection_holder holder(&sink, nullptr);
    ZRV2_g_node_collection_listnode* c[3];
    for (int i = 0; i < 3; ++i) c[i] = holder.add_collection(&keys[i]);
    holder.add_node(fake_node(1), c[0]);
    holder.add_node(fake_node(2), c[1]);
    holder.add_node(fake_node(1), c[2]);
    holder.forget_node(fake_node(1));
    EXPECT_EQ(sink.keys, (std::vector<void*>{&keys[0], &keys[2]}));
    EXPECT_EQ(holder.collection_count(), 1);
    EXPECT_EQ(holder.delete_collection(nullptr), 0);
    EXPECT_EQ(holder.delete_collection(c[1]), 1);
    EXPECT_EQ(holder.collection_count(), 0);
    holder.add_collection(&keys[0]);
  }
  // The holder's end destroys the last collection and tells the sink.
  EXPECT_EQ(sink.keys, (std::vector<void*>{&keys[0], &keys[2], &keys[1], &keys[0]}));
}

TEST(GeometryCollectionTest, IteratorWalksBothWaysAndStopsAtTheEnds) {
  ZRV2_g_node_collection_holder holder(nullptr, nullptr);
  int keys[3] = {};
  for (int& k : keys) holder.add_collection(&k);
  ZRV2_g_node_collection_iter it = holder.iterate();
  std::vector<void*> forward, backward;
  for (auto* c = it.first(); c != nullptr; c = it.next()) forward.push_back(c->key);
  for (auto* c = it.last(); c != nullptr; c = it.previous()) backward.push_back(c->key);
  EXPECT_EQ(forward, (std::vector<void*>{&keys[0], &keys[1], &keys[2]}));
  EXPECT_EQ(backward, (std::vector<void*>{&keys[2], &keys[1], &keys[0]}));
  EXPECT_EQ(it.next(), nullptr);
}

TEST(GeometryCollectionTest, FitReadOutGivesTheIdentityUntilFitted) {
  ZRV2_g_node_collection_holder holder(nullptr, nullptr);
  ZRV2_g_node_collection_listnode* c = holder.add_collection(nullptr);
  holder.fit_all();
  EXPECT_EQ(c->fit_status, kFitNothingToFit);  // no members
  double m[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(holder.read_fit(c, m, nullptr), kFitNothingToFit);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], identity[i], 1e-15);
  c->fit_status = 7;
  m[0] = 5;
  EXPECT_EQ(holder.read_fit(c, m, nullptr), 7);
  EXPECT_EQ(m[0], 5);  // nothing written
  EXPECT_EQ(holder.read_fit(nullptr, m, nullptr), -1);
}

}  // namespace

// ---- the fit over real geometry ----

#include "foundation/values/transform_2d.h"
#include "nodes/d_node_geometry_fixture.h"

namespace {

class CollectionFitTest : public nodes_test::DNodeGeometryTest {
 protected:
  // The point moved by (dx, dy) in the solve that the fit reads (transform record 0).
  ZRV2_g_node* moved_point(double x, double y, double dx, double dy) {
    ZRV2_g_node* g = point(x, y);
    ZRV2_transform_2d t;
    t.set_translation_xy(dx, dy);
    g->geometry_object()->set_transform_record(t, 0);
    return g;
  }
  // The collection was fitted by the translation (dx, dy).
  static void expect_fitted_translation(const ZRV2_g_node_collection_listnode* c, double dx, double dy) {
    ASSERT_EQ(c->fit_status, kFitDone);
    EXPECT_NEAR(c->fit_transform.tx, dx, 1e-9);
    EXPECT_NEAR(c->fit_transform.ty, dy, 1e-9);
  }
  void read(ZRV2_g_node_collection_listnode* c, double m[9]) {
    EXPECT_EQ(holder.read_fit(c, m, nullptr), c->fit_status);
  }

  ZRV2_g_node_collection_holder holder{nullptr, system->manager};
};

TEST_F(CollectionFitTest, PointsMovedTogetherGiveTheirCommonTranslation) {
  ZRV2_g_node_collection_listnode* c = holder.add_collection(nullptr);
  holder.add_node(moved_point(0.0, 0.0, 1.0, 2.0), c);
  holder.add_node(moved_point(3.0, 1.0, 1.0, 2.0), c);
  holder.fit_all();
  ASSERT_EQ(c->fit_status, kFitDone);
  double m[9];
  read(c, m);
  const double expected[9] = {1, 0, 1, 0, 1, 2, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 1e-9) << i;
}

TEST_F(CollectionFitTest, UnmovedPointsFitTheIdentity) {
  ZRV2_g_node_collection_listnode* c = holder.add_collection(nullptr);
  holder.add_node(point(0.0, 0.0), c);
  holder.add_node(point(3.0, 1.0), c);
  holder.fit_all();
  ASSERT_EQ(c->fit_status, kFitDone);
  double m[9];
  read(c, m);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], identity[i], 1e-12) << i;
}

TEST_F(CollectionFitTest, RepeatedAndInternalMembersAddNoGeometryAndLeaveNoMarks) {
  // A member listed twice is fitted once; a collection of internal kinds only has nothing to fit.
  ZRV2_g_node* a = moved_point(0.0, 0.0, 1.0, 2.0);
  ZRV2_g_node* b = moved_point(3.0, 1.0, 1.0, 2.0);
  auto* star = new ZRV2_g_node(nullptr, &list, kGKindStarNode, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_g_node_collection_listnode* twice = holder.add_collection(nullptr);
  for (ZRV2_g_node* g : {a, b, a, star, b}) holder.add_node(g, twice);
  ZRV2_g_node_collection_listnode* internal = holder.add_collection(nullptr);
  holder.add_node(star, internal);
  holder.fit_all();
  expect_fitted_translation(twice, 1.0, 2.0);
  EXPECT_EQ(internal->fit_status, kFitNothingToFit);
  EXPECT_EQ(ctx()->flag_pool, 0u);
  for (ZRV2_g_node* g : {a, b, star}) EXPECT_EQ(g->mark_word, 0u);
}

TEST_F(CollectionFitTest, TwoPointsMovedApartFitWithAReportedScale) {
  // Two points always fit a similarity: here one that scales, which the status reports.
  ZRV2_g_node_collection_listnode* c = holder.add_collection(nullptr);
  holder.add_node(moved_point(0.0, 0.0, 1.0, 0.0), c);
  holder.add_node(moved_point(3.0, 0.0, 4.0, 0.0), c);
  holder.fit_all();
  ASSERT_EQ(c->fit_status, kFitDoneWithDeviation);
  double m[9];
  double factor = 0.0;
  EXPECT_EQ(holder.read_fit(c, m, &factor), kFitDoneWithDeviation);
  EXPECT_NEAR(factor, 2.0, 1e-9);  // (0, 0) -> (1, 0) and (3, 0) -> (7, 0)
  EXPECT_NEAR(m[2], 1.0, 1e-9);
}

TEST_F(CollectionFitTest, PointsThatNoTransformCarriesFailAndKeepTheTransform) {
  ZRV2_g_node_collection_listnode* c = holder.add_collection(nullptr);
  holder.add_node(moved_point(0.0, 0.0, 1.0, 0.0), c);
  holder.add_node(moved_point(3.0, 1.0, 1.0, 0.0), c);
  holder.add_node(moved_point(0.0, 4.0, 0.0, 5.0), c);
  c->fit_transform.set_translation_xy(7.0, 0.0);
  holder.fit_all();
  EXPECT_EQ(c->fit_status, kFitFailed);
  double m[9];
  read(c, m);  // a failed fit reads as the identity
  EXPECT_NEAR(m[2], 0.0, 1e-12);
  EXPECT_EQ(c->fit_transform.tx, 7.0);  // the stored transform is left as it was
}

// A member whose shape depends on other geometry stands for its dependence group in the fit: a
// curve held by a point that moved by (1, 2) is fitted by that translation, not by the curve's own
// (identity) motion.
TEST_F(CollectionFitTest, ADependentShapeIsFittedThroughItsDependenceGroup) {
  ZRV2_g_node* curve = add(app.add_circle(0, 0, 1), kGKindSpline);
  ZRV2_g_node* holder_point = moved_point(2.0, 0.0, 1.0, 2.0);
  kit(curve, holder_point, DEPENDENCE)->compute_equation_count();
  ASSERT_TRUE(curve->has_dependent_shape());
  ZRV2_g_node_collection_listnode* c = holder.add_collection(nullptr);
  holder.add_node(curve, c);
  holder.fit_all();
  expect_fitted_translation(c, 1.0, 2.0);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

}  // namespace
