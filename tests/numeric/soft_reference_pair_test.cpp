// The soft-reference pair: which offered geometries it keeps, and the rigid transform that puts its
// references back where they were recorded.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/soft_reference_pair.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// Members initialise in declaration order, and the order matters: the system is built first, then
// the application, then the dimension system from the system's manager, then the list that points
// to that dimension system. The destructor body runs before any of them is destroyed, so nodes are
// erased while their list still exists.
class SoftReferencePairTest : public ::testing::Test {
 protected:
  SoftReferencePairTest() { app.register_with(system); }
  // Erasing the head until the list is empty relies on each erase unlinking its node. The nodes go
  // before the system because they were created with its manager's context.
  ~SoftReferencePairTest() override {
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }
  // The kind must match the application object behind the pointer. Coordinates are read from that
  // object only after the node is reset, and a node without a geometry object skips the load.
  ZRV2_g_node* loaded(void* pointer, int kind) {
    auto* g = new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, system->manager->context, 0, 0, 0, 0);
    g->reset_for_evaluation(0);
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    return g;
  }
  ZRV2_g_node* point(double x, double y) { return loaded(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return loaded(app.add_line(px, py, dx, dy), kGKindLine);
  }
  static ZRV2_transform_2d translation(double x, double y) {
    return ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(x, y));
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  // Placement new builds the system inside the fixture's own bytes, so an ordinary delete must not
  // be used on it.
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
};

TEST_F(SoftReferencePairTest, APointThenTheSamePointThenALineCompletesWithTheLine) {
  ZRV2_g_node* p = point(1.0, 2.0);
  ZRV2_g_node* twin = point(1.0, 2.0);
  ZRV2_g_node* l = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_soft_reference_pair pair;
  EXPECT_FALSE(pair.is_complete());
  // The radius change of 0.5 is set only so that its loss in the stored transform can be seen.
  ZRV2_transform_2d moved = translation(3.0, 0.0);
  moved.rc1 = 0.5;
  pair.add(p, &moved);
  EXPECT_EQ(pair.first, p);
  EXPECT_EQ(pair.started, 1);
  EXPECT_FALSE(pair.is_complete());
  EXPECT_EQ(pair.first_transform.tx, 3.0);
  EXPECT_EQ(pair.first_transform.rc1, 0.0);  // a recorded placement keeps no radius change
  pair.add(twin, nullptr);                   // coincides with the first reference
  EXPECT_EQ(pair.second, nullptr);
  EXPECT_FALSE(pair.is_complete());
  pair.add(l, nullptr);
  EXPECT_EQ(pair.second, l);
  EXPECT_TRUE(pair.is_complete());
  EXPECT_TRUE(pair.contains(p));
  EXPECT_TRUE(pair.contains(l));
  EXPECT_FALSE(pair.contains(twin));
  EXPECT_FALSE(pair.contains(nullptr));
  // A complete pair takes no further reference.
  pair.add(point(7.0, 7.0), nullptr);
  EXPECT_EQ(pair.second, l);

  // Copies keep both nodes, flags and transforms.
  ZRV2_soft_reference_pair copy(pair);
  EXPECT_EQ(copy.first, p);
  EXPECT_EQ(copy.second, l);
  EXPECT_TRUE(copy.is_complete());
  EXPECT_EQ(copy.first_transform.tx, 3.0);
}

// The points lie 5 apart, (1, 2) against (5, 5), so position cannot make them coincide. Being
// resolved with equal location and identity classes is what makes the pair refuse the second.
TEST_F(SoftReferencePairTest, ResolvedNodesOfOneDefiningClassCoincide) {
  ZRV2_g_node* p = point(1.0, 2.0);
  ZRV2_g_node* elsewhere = point(5.0, 5.0);
  p->status = elsewhere->status = RESOLVED;
  p->location_class = elsewhere->location_class = 4;
  p->identity_class = elsewhere->identity_class = 4;
  ZRV2_soft_reference_pair pair;
  pair.add(p, nullptr);
  pair.add(elsewhere, nullptr);
  EXPECT_EQ(pair.second, nullptr);
  EXPECT_FALSE(pair.is_complete());
}

TEST_F(SoftReferencePairTest, EmptyPairAnswersNothingAndCloseCompletesIt) {
  ZRV2_soft_reference_pair pair;
  // The 9s mark the output, so the checks can tell that a zero return leaves it untouched.
  ZRV2_transform_2d out = translation(9.0, 9.0);
  EXPECT_EQ(pair.transform(out, 0), 0);
  EXPECT_EQ(out.tx, 9.0);
  EXPECT_EQ(out.ty, 9.0);
  pair.add(nullptr, nullptr);
  EXPECT_EQ(pair.started, 0);
  // Closing completes the pair even with no references, after which an offered point is ignored
  // and first stays null.
  pair.close();
  EXPECT_TRUE(pair.is_complete());
  pair.add(point(0.0, 0.0), nullptr);
  EXPECT_EQ(pair.first, nullptr);
  EXPECT_FALSE(zrv2_has_full_rigid_freedom(nullptr));
  EXPECT_FALSE(zrv2_has_full_rigid_freedom(point(0.0, 0.0)));
}

TEST_F(SoftReferencePairTest, UpdateTransformsTakesTheTransformAtTheReferencesIndex) {
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_g_node* q = point(4.0, 0.0);
  ZRV2_g_node* other = point(9.0, 9.0);
  ZRV2_soft_reference_pair pair;
  pair.add(p, nullptr);
  pair.add(q, nullptr);
  ASSERT_TRUE(pair.is_complete());
  // The order differs from the pair's own, so matching must go by node: p at index 2 gives the
  // first transform (0, 3), q at index 1 gives the second (2, 0), and the unrelated node is
  // skipped.
  ZRV2_g_node* const nodes[] = {other, q, p};
  ZRV2_transform_2d transforms[] = {translation(1.0, 1.0), translation(2.0, 0.0), translation(0.0, 3.0)};
  transforms[1].rc1 = 0.25;  // kept as given
  pair.update_transforms(3, nodes, transforms);
  EXPECT_EQ(pair.first_transform.ty, 3.0);
  EXPECT_EQ(pair.second_transform.tx, 2.0);
  EXPECT_EQ(pair.second_transform.rc1, 0.25);
  // A zero count or a null node array leaves the stored transforms as they were.
  pair.update_transforms(0, nodes, transforms);
  pair.update_transforms(3, nullptr, transforms);
  EXPECT_EQ(pair.first_transform.ty, 3.0);
}

TEST_F(SoftReferencePairTest, TransformPutsTheReferencesBackWhereTheyWereRecorded) {
  // This point serves only to reach the solve state that the phase needs.
  ZRV2_solve_state* const state = point(0.0, 0.0)->solve_state();
  ASSERT_NE(state, nullptr);
  ZRV2_scoped_phase phase(1, state, 1);
  struct Case {
    const char* name;
    bool two_points;
  };
  // Both references carry the same shift, so one point or two must give the same move: (1, 1) plus
  // (2, -1) is (3, 0).
  for (const Case& c : {Case{"one point", false}, Case{"two points", true}}) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* p = point(1.0, 1.0);
    ZRV2_g_node* q = point(4.0, 1.0);
    ZRV2_soft_reference_pair pair;
    const ZRV2_transform_2d shift = translation(2.0, -1.0);
    pair.add(p, &shift);
    if (c.two_points) pair.add(q, &shift);
    ZRV2_transform_2d out;
    EXPECT_EQ(pair.transform(out, 0), 1);
    ZRV2_vector_2d moved(1.0, 1.0);
    out.apply_exact(moved);
    EXPECT_NEAR(moved.x, 3.0, 1e-9);
    EXPECT_NEAR(moved.y, 0.0, 1e-9);
  }
}

// The lines are y = 0, recorded 2 up, and x = 0, recorded 5 to the right. A shift of (5, 2) would
// satisfy both, yet the result must equal that of the first line alone.
TEST_F(SoftReferencePairTest, TwoLineReferencesMoveByTheFirstLineOnly) {
  ZRV2_solve_state* const state = point(0.0, 0.0)->solve_state();
  ZRV2_scoped_phase phase(1, state, 1);
  ZRV2_g_node* l1 = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* l2 = line(0.0, 3.0, 0.0, 1.0);
  const ZRV2_transform_2d up = translation(0.0, 2.0);
  const ZRV2_transform_2d across = translation(5.0, 0.0);
  ZRV2_soft_reference_pair both;
  both.add(l1, &up);
  both.add(l2, &across);
  // Without this check the comparison could pass merely because the second line had been refused.
  ASSERT_EQ(both.second, l2);
  ZRV2_soft_reference_pair alone;
  alone.add(l1, &up);
  ZRV2_transform_2d by_both, by_first;
  EXPECT_EQ(both.transform(by_both, 0), alone.transform(by_first, 0));
  EXPECT_DOUBLE_EQ(by_both.c, by_first.c);
  EXPECT_DOUBLE_EQ(by_both.s, by_first.s);
  EXPECT_DOUBLE_EQ(by_both.tx, by_first.tx);
  EXPECT_DOUBLE_EQ(by_both.ty, by_first.ty);
  // The first line goes back onto its recorded place two units up.
  ZRV2_vector_2d on_line(7.0, 0.0);
  by_both.apply_exact(on_line);
  EXPECT_NEAR(on_line.y, 2.0, 1e-9);
}

}  // namespace
