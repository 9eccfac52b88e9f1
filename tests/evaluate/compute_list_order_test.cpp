// The order of the resolved list before a compute pass: the pass places every node from the geometry
// placed before it, so the list must run in falling resolution number whatever order it was left in.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/compute_list_order.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "partition_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_evaluate.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

// The list is a ring, so the walk is bounded by the count and not by a null link. The null check
// covers a list without a head.
std::vector<int> numbers_from_head(const ZRV2_g_node_list& list) {
  std::vector<int> out;
  const ZRV2_node* n = list.head;
  for (int remaining = list.count(); remaining > 0 && n != nullptr; --remaining, n = n->next)
    out.push_back(static_cast<const ZRV2_g_node*>(n)->resolve_index);
  return out;
}

class ComputeListOrderTest : public PartitionTest {
 protected:
  // Points on the resolved list, head first, with the given resolution numbers (-1: none).
  void fill(const std::vector<int>& numbers) {
    for (int number : numbers) {
      ZRV2_g_node* const g = point(root());
      g->resolve_index = number;
      // In a ring the place before the head is the tail, so passing the current head keeps the
      // nodes in the order of the numbers given.
      g->move_to_list(&root()->resolved_list, root()->resolved_list.head);  // appended at the tail
    }
  }
};

// The full way sorts the numbered nodes among the places they already hold and returns how many of
// those places got another node. In 3, -1, 5, 1, 9, -1 the numbered places hold 3, 5, 1, 9 and
// receive 9, 5, 3, 1. The 5 stays put, so the result is 3. The cheaper way moves nothing and
// returns 0, even for a list in rising order.
TEST_F(ComputeListOrderTest, FullWayRestoresFallingNumbersAroundUnnumberedNodes) {
  struct Case {
    const char* name;
    std::vector<int> before;
    int cheaper;
    std::vector<int> after;
    int moved;
  };
  const Case cases[] = {
      {"in order already", {9, 5, -1, 2}, 0, {9, 5, -1, 2}, 0},
      {"reversed", {1, 2, 3, 4}, 0, {4, 3, 2, 1}, 4},
      {"unnumbered nodes keep their places", {3, -1, 5, 1, 9, -1}, 0, {9, -1, 5, 3, 1, -1}, 3},
      {"cheaper way keeps the cached order", {1, 2, 3}, 1, {1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill(c.before);
    std::vector<ZRV2_node*> members;
    // Bounded by the number of nodes filled in, since following next in a ring never reaches an
    // end.
    for (ZRV2_node* n = root()->resolved_list.head; members.size() < c.before.size(); n = n->next) members.push_back(n);
    EXPECT_EQ(zrv2_reinitialise_compute_list(&root()->resolved_list, c.cheaper), c.moved);
    EXPECT_EQ(numbers_from_head(root()->resolved_list), c.after);
    // The cheaper case leaves 1, 2, 3 rising, so the order check must fail there and hold in the
    // others.
    EXPECT_EQ(zrv2_compute_order_holds(&root()->resolved_list), c.cheaper == 0);
    // The ring is whole both ways round and still holds every member.
    const ZRV2_node* n = root()->resolved_list.head;
    for (std::size_t i = 0; i < c.before.size(); ++i, n = n->next) EXPECT_EQ(n->next->prev, n);
    // As many steps as there are members lead back to the head, so no node was lost from the ring
    // or linked in twice.
    EXPECT_EQ(n, root()->resolved_list.head);
    for (ZRV2_node* m : members) {
      EXPECT_EQ(m->owner_list, &root()->resolved_list);
      // The nodes are taken out because fill appends to whatever the list holds, and the next case
      // needs an empty one.
      m->erase();
    }
  }
}

TEST_F(ComputeListOrderTest, FinishingClearsOrderWords) {
  fill({2, 1});
  // Set by hand to nonzero values, so that the zeros below can only come from the finishing step.
  root()->resolved_list.head->order_number = 7;
  root()->resolved_list.head->next->order_number = 3;
  zrv2_finish_compute_list(&root()->resolved_list);
  EXPECT_EQ(root()->resolved_list.head->order_number, 0);
  EXPECT_EQ(root()->resolved_list.head->next->order_number, 0);
  // A null list is accepted by all three functions: nothing to finish, no node moved, and an order
  // that holds trivially.
  zrv2_finish_compute_list(nullptr);
  EXPECT_EQ(zrv2_reinitialise_compute_list(nullptr, 0), 0);
  EXPECT_TRUE(zrv2_compute_order_holds(nullptr));
}

// A ladder of points, solved through the interface: Q1 is 2 from the fixed P and 3 from the fixed F1,
// each further Qi is 2 from Q(i-1) and 3 from the fixed Fi. Every Qi is placed from Q(i-1), so a
// compute pass that meets Qi before Q(i-1) places it from a stale point.
struct Ladder {
  static constexpr int kRungs = 5;
  // The lengths can be met: with P at (0, 0) and Fi at (2i, 3), placing each Qi at (2i, 0)
  // satisfies them. The starts lie well away from that, Q1 at (6, 1.3) for example, so the solver
  // has real work to do.
  Ladder() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    zrv_test::FakeGeometry* previous = app.add_point(0.0, 0.0, "P");
    add(previous, true);
    for (int i = 1; i <= kRungs; ++i) {
      zrv_test::FakeGeometry* const f = app.add_point(2.0 * i, 3.0, "F");
      add(f, true);
      zrv_test::FakeGeometry* const q = app.add_point(5.0 + i, i + 0.3, "Q");
      // The node has to exist before the constraints, which look it up by its geometry.
      ZRV2_g_node* const node = add(q, false);
      constrain(previous, q, 2.0);
      constrain(f, q, 3.0);
      anchors.push_back(f);
      rungs.push_back(node);
      previous = q;
    }
    first = nodes.front();
  }
  ~Ladder() { ZRV_delete_dimension_system(h); }
  // Fills geometry and nodes in step. The lookup in node_of relies on equal indices in the two
  // vectors, so nothing else may append to either of them.
  ZRV2_g_node* add(zrv_test::FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, node);
    geometry.push_back(g);
    nodes.push_back(node);
    return node;
  }
  ZRV2_g_node* node_of(const zrv_test::FakeGeometry* g) const {
    for (std::size_t i = 0; i < geometry.size(); ++i)
      if (geometry[i] == g) return nodes[i];
    return nullptr;
  }
  // A function of its own returning void, because a fatal assertion returns from the function it
  // stands in and cannot be used in a constructor. A failure here ends only this call; the
  // constructor carries on.
  void constrain(zrv_test::FakeGeometry* a, zrv_test::FakeGeometry* b, double value) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, value, a, b), node_of(a), node_of(b)), nullptr);
  }
  static ZRV2_vector_2d where(ZRV2_g_node* g) {
    ZRV2_vector_2d p{};
    return g->geometry_object()->point_position(p, 1);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<zrv_test::FakeGeometry*> geometry;
  std::vector<zrv_test::FakeGeometry*> anchors;
  std::vector<ZRV2_g_node*> rungs;
  ZRV2_g_node* first = nullptr;
};

TEST(ComputeListOrderSketch, ComputePassPlacesEachRungAfterThePreviousOneWhateverTheListOrder) {
  Ladder ladder;
  ASSERT_EQ(ZRV_evaluate(ladder.h, static_cast<int>(ladder.nodes.size()), ladder.nodes.data(), ZRV_STANDARD_SOLVE), 0);
  ZRV2_idimension_system* const system = ladder.first->dimension_system();
  ASSERT_NE(system, nullptr);
  ASSERT_TRUE(zrv2_compute_order_holds(&system->resolved_list));
  // Measures each rung from the position just read for the one before it. A rung placed from a
  // stale predecessor therefore shows up as a distance other than 2, even if it lies correctly on
  // its own anchor.
  const auto check = [&ladder](const char* when) {
    SCOPED_TRACE(when);
    ZRV2_vector_2d previous = Ladder::where(ladder.first);
    for (int i = 0; i < Ladder::kRungs; ++i) {
      const ZRV2_vector_2d q = Ladder::where(ladder.rungs[i]);
      const ZRV2_vector_2d f = Ladder::where(ladder.node_of(ladder.anchors[i]));
      EXPECT_NEAR(std::hypot(q.x - previous.x, q.y - previous.y), 2.0, 1e-7) << "rung " << i + 1;
      EXPECT_NEAR(std::hypot(q.x - f.x, q.y - f.y), 3.0, 1e-7) << "rung " << i + 1;
      previous = q;
    }
  };
  check("after the evaluation");
  // The list is turned round (the last placed first) and every rung starts far from its place.
  std::vector<ZRV2_node*> members;
  ZRV2_node* n = system->resolved_list.head;
  // The members are collected before any is moved, as moving changes the links being followed.
  // Bringing them to the front one by one, from the old head to the old tail, reverses the list: A
  // B C becomes B A C and then C B A.
  for (int remaining = system->resolved_list.count(); remaining > 0; --remaining, n = n->next) members.push_back(n);
  for (ZRV2_node* m : members) m->move_to_front();
  ASSERT_FALSE(zrv2_compute_order_holds(&system->resolved_list));
  for (int i = 0; i < Ladder::kRungs; ++i) {
    // The transforms left by the evaluation are dropped first, so that the new point data alone
    // gives the start.
    ladder.rungs[i]->reset_geometry_transforms();
    ladder.rungs[i]->geometry_object()->set_point_data(ZRV2_vector_2d{20.0 + i, -4.0 - i});
  }
  // The evaluation is over, so its kind and phase are set by hand for the direct calls below. The
  // phase goes back to 0 before the ladder is torn down.
  system->evaluation_kind = kEvaluationEvaluate;
  system->set_solve_phase(5);
  EXPECT_EQ(system->sort_lists_for_compute(0), 1);
  EXPECT_TRUE(zrv2_compute_order_holds(&system->resolved_list));
  // A single pass must be enough: in the restored order each rung finds the previous one already
  // in place.
  ASSERT_TRUE(system->compute_plain_pass(1, 0));
  check("after one compute pass from moved starts");
  system->set_solve_phase(0);
}

TEST(ComputeListOrderSketch, CheaperReinitialisationKeepsTheCachedOrder) {
  Ladder ladder;
  ASSERT_EQ(ZRV_evaluate(ladder.h, static_cast<int>(ladder.nodes.size()), ladder.nodes.data(), ZRV_STANDARD_SOLVE), 0);
  ZRV2_idimension_system* const system = ladder.first->dimension_system();
  ASSERT_NE(system, nullptr);
  ZRV2_node* const tail = system->resolved_list.tail();
  // Moving one node is enough to break the falling order, since the tail carries the lowest
  // number.
  tail->move_to_front();  // the first placed node now leads
  ASSERT_FALSE(zrv2_compute_order_holds(&system->resolved_list));
  system->evaluation_kind = kEvaluationEvaluate;
  system->set_solve_phase(5);
  // Together with the setting on the next line this lets the cheap way be taken, which is asserted
  // before the sort so that the test cannot pass by another route.
  system->cache_state = 1;
  system->context()->resort_cheaply = 1;
  ASSERT_TRUE(system->cheap_reinitialisation_allowed());
  system->sort_lists_for_compute(0);
  // The misplaced node still leads, so the cached order was kept even though it is not a falling
  // one.
  EXPECT_EQ(system->resolved_list.head, tail);
  // Only this setting changes between the two calls, so it alone decides that the second one sorts
  // in full.
  system->context()->resort_cheaply = 0;
  system->sort_lists_for_compute(0);
  EXPECT_TRUE(zrv2_compute_order_holds(&system->resolved_list));
  system->set_solve_phase(0);
}

}  // namespace
