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
  EXPECT_EQ(list.resolve_by_set_search(&unknown, &resolved), 0);
  EXPECT_EQ(resolved.head, nullptr);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(SetSearchTest, GroupWithOneDistanceBecomesAScalableNodeThatAbsorbsTheDistance) {
  const Triangle t = triangle();
  ZRV2_d_node* const size = join(t.p[0], t.p[1], DISTANCE);
  EXPECT_EQ(list.resolve_by_set_search(&unknown, &resolved), 1);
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
  EXPECT_EQ(list.resolve_by_set_search(&unknown, &resolved), 1);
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
    EXPECT_EQ(list.resolve_by_set_search(&unknown, &resolved), 0);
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
  EXPECT_EQ(list.resolve_by_set_search(&unknown, &resolved), 1);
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

// The membership test leaves a rejected group at its second size, before it has walked it all: later
// nodes of that group are still rejected, and a group given after it is still judged on its own.
TEST_F(SetSearchTest, MembershipTestJudgesEveryGivenGroupWhicheverComesFirst) {
  const Triangle sized = triangle();
  join(sized.p[0], sized.p[1], DISTANCE);
  const Triangle over = triangle();
  join(over.p[0], over.p[1], DISTANCE);
  join(over.p[1], over.p[2], DISTANCE);
  struct Case {
    const char* name;
    ZRV2_g_node* nodes[4];
    int expected;
  };
  const Case cases[] = {
      {"one size", {sized.l[2], nullptr, nullptr, nullptr}, 1},
      {"two sizes", {over.p[0], nullptr, nullptr, nullptr}, 0},
      {"two sizes from every node", {over.p[0], over.p[2], over.l[1], over.l[2]}, 0},
      {"a rejected group first", {over.p[1], over.l[0], sized.p[2], nullptr}, 1},
      {"an accepted group first", {sized.p[1], over.p[0], nullptr, nullptr}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zrv2_in_scalable_or_affine_set(c.nodes[0], c.nodes[1], c.nodes[2], c.nodes[3]), c.expected);
    expect_no_marks();
  }
  EXPECT_TRUE(compound_nodes().empty());
}

// The configuration codes of the affine classification over hand-filled search results: accepted
// codes (each pair of distance kinds, with and without an angle, and two angles), the rejections by
// known parallels and by shared points, and the same answer whichever of two
// distances the search met first.
TEST_F(SetSearchTest, AffineClassificationByConfiguration) {
  ZRV2_g_node* const p = waiting(point(0, 0));
  ZRV2_g_node* const q = waiting(point(4, 0));
  ZRV2_g_node* const r = waiting(point(1, 3));
  ZRV2_g_node* const s = waiting(point(6, 2));
  ZRV2_g_node* const h1 = waiting(line(1, 0));
  ZRV2_g_node* const h2 = waiting(line(1, 0));
  ZRV2_g_node* const v1 = waiting(line(0.3, 1));
  ZRV2_g_node* const v2 = waiting(line(0.3, 1));
  h1->direction_class = h2->direction_class = 1;
  v1->direction_class = v2->direction_class = 2;
  ZRV2_d_node* const pq = join(p, q, DISTANCE);
  ZRV2_d_node* const rs = join(r, s, DISTANCE);
  ZRV2_d_node* const qp = join(q, p, DISTANCE);
  ZRV2_d_node* const p_h = join(p, h1, DISTANCE);
  ZRV2_d_node* const r_h = join(r, h2, DISTANCE);
  ZRV2_d_node* const r_v = join(r, v1, DISTANCE);
  ZRV2_d_node* const hh = join(h1, h2, DISTANCE);
  ZRV2_d_node* const hv = join(h1, v1, ANGLE);
  ZRV2_d_node* const hh_angle = join(h2, h1, ANGLE);
  ZRV2_d_node* const vh = join(v2, h2, ANGLE);
  ZRV2_g_node* const w = waiting(line(1, 1));
  w->direction_class = 3;
  ZRV2_d_node* const p_w = join(p, w, DISTANCE);
  ZRV2_d_node* const hv_right = join(h1, v1, PERPENDICULAR);
  ZRV2_d_node* const hw = join(h2, w, ANGLE);
  ZRV2_d_node* const vw = join(v1, w, ANGLE);
  p->identity_class = 1;
  q->identity_class = 2;
  struct Case {
    const char* what;
    std::vector<ZRV2_d_node*> metric, angular;
    int code;
  };
  const Case cases[] = {
      {"two point-point distances", {pq, rs}, {}, 0},
      {"the same two points twice", {pq, qp}, {}, -1},
      {"two point-line distances to different directions", {p_h, r_v}, {}, 5},
      {"two point-line distances to parallel lines", {p_h, r_h}, {}, -1},
      {"line-line distance first, angle between the two lines", {hh, r_v}, {hv}, 22},
      {"line-line distance second, same configuration", {r_v, hh}, {hv}, 25},
      {"line-line distance, angle between parallel lines", {hh, r_v}, {hh_angle}, -1},
      {"one distance", {pq}, {}, -1},
      {"one angle", {}, {hv}, 48},
      {"one angle between parallel lines", {}, {hh_angle}, -1},
      {"two angles, neither a right angle", {}, {hv, vh}, -1},
      {"point-line distance, then point-point", {p_h, rs}, {}, 1},
      {"point-point distance, then point-line", {rs, p_h}, {}, 4},
      {"line-line distance, then point-point", {hh, rs}, {}, 2},
      {"point-point distance, then line-line", {rs, hh}, {}, 8},
      {"two point-point distances and an angle", {pq, rs}, {hv}, 16},
      {"point-line distance along one end of the angle", {p_h, rs}, {hv}, 17},
      {"the same, distances met the other way", {rs, p_h}, {hv}, 20},
      {"point-line distance to a line the angle does not hold", {p_w, rs}, {hv}, -1},
      {"line-line distance along one end of the angle", {hh, rs}, {hv}, 18},
      {"the same, distances met the other way", {rs, hh}, {hv}, 24},
      {"line-line distance along neither end of the angle", {hh, rs}, {vw}, -1},
      {"two point-line distances, one along each end of the angle", {p_h, r_v}, {hv}, 21},
      {"two point-line distances to parallel lines and an angle", {p_h, r_h}, {hv}, -1},
      {"a right angle and an angle between other directions", {}, {hv_right, hw}, 64},
      {"a right angle and an angle between the same directions", {}, {hv_right, hv}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_affine_search search(mark);
    search.metric_count = static_cast<int>(c.metric.size());
    search.angular_count = static_cast<int>(c.angular.size());
    for (std::size_t i = 0; i < c.metric.size(); ++i) search.metric[i] = c.metric[i];
    for (std::size_t i = 0; i < c.angular.size(); ++i) search.angular[i] = c.angular[i];
    int variant = -1;
    EXPECT_EQ(zrv2_affine_classify(search, &variant), c.code);
    EXPECT_EQ(variant, 0);
  }
}

}  // namespace

namespace {

// A set whose setting-aside puts nothing back to closed form is taken back: here the distance's ends
// wait on no list the search requeues from, so nothing reaches the unknown list. The distance keeps
// its status and active ends, the members lose the compound node, and no node is left behind.
TEST_F(SetSearchTest, SetThatUnlocksNothingIsTakenBack) {
  const Triangle t = triangle();
  ZRV2_d_node* const size = join(t.p[0], t.p[1], DISTANCE);
  const int status_before = size->status;
  ZRV2_ds_g_node_list elsewhere{&dimension_system};
  t.p[0]->move_to_list(&elsewhere, nullptr);
  t.p[1]->move_to_list(&elsewhere, nullptr);
  EXPECT_EQ(list.resolve_by_set_search(&unknown, &resolved), 0);
  EXPECT_TRUE(compound_nodes().empty());
  EXPECT_EQ(unknown.head, nullptr);
  EXPECT_EQ(size->status, status_before);
  EXPECT_TRUE(size->first_link()->is_active());
  EXPECT_TRUE(size->second_link()->is_active());
  for (ZRV2_g_node* g : {t.p[0], t.p[1], t.p[2], t.l[0], t.l[1], t.l[2]}) EXPECT_EQ(g->resolving_owner, nullptr);
  expect_no_marks();
  while (ZRV2_node* n = elsewhere.head) n->move_to_list(&list, nullptr);
}

}  // namespace
