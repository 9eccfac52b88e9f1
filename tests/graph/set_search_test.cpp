// The set search of a stuck resolve loop over small unresolved lists: which groups become scalable
// or affine compound nodes, what they absorb, where the absorbed constraints' ends go, and that the
// read-only form builds nothing.

#include <gtest/gtest.h>

#include <vector>

#include "graph/affine_visitors.h"
#include "graph/scale_visitors.h"
#include "graph/set_search.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/geometry/affine_g_node.h"
#include "nodes/geometry/scalable_g_node.h"
#include "nodes/graph_walk_fixture.h"

namespace {

using graph_test::GraphTest;

class SetSearchTest : public GraphTest {
 protected:
  ~SetSearchTest() override {
    while (ZRV2_node* n = resolved.head) static_cast<ZRV2_g_node*>(n)->erase();
    while (ZRV2_node* n = unknown.head) n->move_to_list(&list, nullptr);
  }

  // A node of the unresolved list.
  static ZRV2_g_node* waiting(ZRV2_g_node* g) {
    g->reload_geometry(0, 0);
    g->status = UNRESOLVED;
    return g;
  }

  // A triangle of three points on three lines, its shape fixed by two angles between the lines.
  struct Triangle {
    ZRV2_g_node* p[3];
    ZRV2_g_node* l[3];
  };
  Triangle triangle() {
    Triangle t{};
    for (int i = 0; i < 3; ++i) t.p[i] = waiting(point(i, i * i));
    for (int i = 0; i < 3; ++i) t.l[i] = waiting(line(1.0, 0.5 * i));
    for (int i = 0; i < 3; ++i) {
      join(t.p[i], t.l[i], COINCIDENT);
      join(t.p[(i + 1) % 3], t.l[i], COINCIDENT);
    }
    join(t.l[0], t.l[1], ANGLE);
    join(t.l[1], t.l[2], ANGLE);
    return t;
  }

  std::vector<ZRV2_g_node*> compound_nodes() {
    std::vector<ZRV2_g_node*> out;
    if (resolved.head == nullptr) return out;
    ZRV2_node* n = resolved.head;
    do {
      out.push_back(n->as_g_node());
      n = n->next;
    } while (n != resolved.head);
    return out;
  }

  bool waits_or_queued(ZRV2_g_node* g) { return g->owner_list == &list || g->owner_list == &unknown; }

  ZRV2_ds_g_node_list unknown{&dimension_system};
  ZRV2_ds_g_node_list resolved{&dimension_system};
};

TEST_F(SetSearchTest, EmptyListFindsNothing) {
  EXPECT_EQ(list.search_scalable_groups(&unknown, &resolved), 0);
  EXPECT_EQ(resolved.head, nullptr);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(SetSearchTest, GroupWithOneDistanceBecomesAScalableNodeThatAbsorbsTheDistance) {
  const Triangle t = triangle();
  ZRV2_d_node* const size = join(t.p[0], t.p[1], DISTANCE);
  EXPECT_EQ(list.search_scalable_groups(&unknown, &resolved), 1);
  const std::vector<ZRV2_g_node*> built = compound_nodes();
  ASSERT_EQ(built.size(), 1u);
  auto* const node = dynamic_cast<ZRV2_d_scalable_g_node*>(built[0]);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->defining_constraint, size);
  EXPECT_EQ(size->status, RESOLVED);
  for (ZRV2_g_node* g : {t.p[0], t.p[1], t.p[2], t.l[0], t.l[1], t.l[2]}) EXPECT_EQ(g->resolving_owner, node);
  // The absorbed distance's ends were queued again: each found a method or waits again.
  EXPECT_TRUE(waits_or_queued(t.p[0]));
  EXPECT_TRUE(waits_or_queued(t.p[1]));
  expect_no_marks();
}

// Every group of the list is searched, also after a set built from an earlier one moved nodes off
// the list; each group is searched once.
TEST_F(SetSearchTest, EveryScalableGroupOfTheListIsBuilt) {
  const Triangle a = triangle();
  const Triangle b = triangle();
  join(a.p[0], a.p[1], DISTANCE);
  join(b.p[1], b.p[2], DISTANCE);
  EXPECT_EQ(list.search_scalable_groups(&unknown, &resolved), 1);
  const std::vector<ZRV2_g_node*> built = compound_nodes();
  ASSERT_EQ(built.size(), 2u);
  EXPECT_NE(a.l[2]->resolving_owner, nullptr);
  EXPECT_NE(b.l[2]->resolving_owner, nullptr);
  EXPECT_NE(a.l[2]->resolving_owner, b.l[2]->resolving_owner);
  expect_no_marks();
}

TEST_F(SetSearchTest, GroupsThatAreNotScalableOrAffine) {
  enum Extra { kSameTwoPoints, kFixedMember, kNoSize, kTwoSizes, kZeroSize };
  for (const Extra extra : {kSameTwoPoints, kFixedMember, kNoSize, kTwoSizes, kZeroSize}) {
    SCOPED_TRACE(extra);
    const Triangle t = triangle();
    switch (extra) {
      case kSameTwoPoints:  // two distances between the same two identity classes, either order
        t.p[0]->identity_class = 1;
        t.p[1]->identity_class = 2;
        join(t.p[0], t.p[1], DISTANCE);
        join(t.p[1], t.p[0], DISTANCE);
        break;
      case kFixedMember:
        join(t.p[0], t.p[1], DISTANCE);
        t.p[2]->fixity = kFixityFixed;
        break;
      case kNoSize:
        break;
      case kTwoSizes:  // and no angle left for an affine map: the angles are both taken
        join(t.p[0], t.p[1], DISTANCE);
        join(t.p[1], t.p[2], DISTANCE);
        join(t.l[2], t.l[0], ANGLE);
        break;
      case kZeroSize: {  // the size measures nothing: a third point on top of another
        ZRV2_g_node* const q = waiting(point(0.0, 0.0));
        join(q, t.l[0], COINCIDENT);
        join(q, t.p[0], DISTANCE);
        break;
      }
    }
    EXPECT_EQ(list.search_scalable_groups(&unknown, &resolved), 0);
    EXPECT_TRUE(compound_nodes().empty());
    EXPECT_EQ(t.l[1]->resolving_owner, nullptr);
    expect_no_marks();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

// Two distances and the angle of a parallelogram of points on parallel lines: no size alone, but
// the affine pass maps the group. The distances are absorbed; the angle too (no shared right angle).
TEST_F(SetSearchTest, ParallelogramWithTwoSidesAndAnAngleBecomesAnAffineNode) {
  ZRV2_g_node* p[4];
  ZRV2_g_node* l[4];
  for (int i = 0; i < 4; ++i) p[i] = waiting(point(i, 1 - i));
  for (int i = 0; i < 4; ++i) l[i] = waiting(line(1.0, 0.3 * i));
  for (int i = 0; i < 4; ++i) {
    join(p[i], l[i], COINCIDENT);
    join(p[(i + 1) % 4], l[i], COINCIDENT);
  }
  join(l[0], l[2], PARALLEL);
  join(l[1], l[3], PARALLEL);
  ZRV2_d_node* const angle = join(l[0], l[1], ANGLE);
  ZRV2_d_node* const side_1 = join(p[0], p[1], DISTANCE);
  ZRV2_d_node* const side_2 = join(p[1], p[2], DISTANCE);
  EXPECT_EQ(list.search_scalable_groups(&unknown, &resolved), 1);
  const std::vector<ZRV2_g_node*> built = compound_nodes();
  ASSERT_EQ(built.size(), 1u);
  auto* const node = dynamic_cast<ZRV2_affine_g_node*>(built[0]);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->affine_code, 16);  // two point-point distances and an angle
  for (ZRV2_d_node* d : {angle, side_1, side_2}) EXPECT_EQ(d->status, RESOLVED);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l[i]->resolving_owner, node);
  expect_no_marks();
}

TEST_F(SetSearchTest, MembershipTestBuildsNothing) {
  const Triangle t = triangle();
  ZRV2_d_node* const size = join(t.p[0], t.p[1], DISTANCE);
  const int before = size->status;
  EXPECT_EQ(zrv2_in_scalable_or_affine_set(t.l[2], nullptr, t.p[0], nullptr), 1);
  EXPECT_EQ(size->status, before);
  EXPECT_TRUE(compound_nodes().empty());
  EXPECT_EQ(t.p[0]->resolving_owner, nullptr);
  expect_no_marks();
  ZRV2_g_node* const alone = waiting(point(5, 5));
  EXPECT_EQ(zrv2_in_scalable_or_affine_set(alone, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(zrv2_in_scalable_or_affine_set(nullptr, alone, nullptr, nullptr), 0);
}

}  // namespace
