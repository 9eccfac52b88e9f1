// The level-1 heap of a dimension system: the ordering function with its tie-breaks, insertion and
// re-keying, taking the best node, clearing, and the bias a node takes into the heap.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/level_1_heap.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class Level1HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = new (memory_) ZRV_dimension_system(nullptr);
    app_.register_with(system_);
    m_ = system_->manager;
    s_ = m_->root_system;
    linear_ = s_->context()->linear_resolution;
    angular_ = s_->context()->angular_resolution;
  }
  void TearDown() override {
    // Every geometry goes back to the unknown list, which the system's end erases.
    s_->delete_level_1_heap();
    s_->level_1_list.move_all_to(&s_->unknown_list);
    s_->unresolved_list.move_all_to(&s_->unknown_list);
    ZRV_delete_dimension_system(system_);
  }
  ZRV2_g_node* point(double x, double solve_value) {
    ZRV2_g_node* g = m_->add_g(app_.add_point(x, 0.0), 0);
    g->set_solve_value(solve_value);
    return g;
  }
  // Pops every node, in order.
  std::vector<ZRV2_g_node*> pop_all() {
    std::vector<ZRV2_g_node*> order;
    while (ZRV2_g_node* g = s_->level_1_pop_best()) order.push_back(g);
    return order;
  }

  zrv_test::FakeApplication app_;
  alignas(ZRV_dimension_system) unsigned char memory_[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system_ = nullptr;
  ZRV2_manager* m_ = nullptr;
  ZRV2_idimension_system* s_ = nullptr;
  double linear_ = 0.0;
  double angular_ = 0.0;
};

// One comparison: the entries' stored key and bias, the nodes' solve values and evaluation levels.
struct Side {
  double key;
  int bias_state;
  double bias_value;
  double solve_value;
  int level;
};
struct CompareCase {
  const char* what;
  int mode;
  int valued;
  Side a;
  Side b;
  bool b_first;
};

}  // namespace

TEST_F(Level1HeapTest, ComparatorTieBreaks) {
  const double lin = linear_;
  const double ang = angular_;
  const CompareCase cases[] = {
      // Bias (standard solving, valued geometries present).
      {"lower bias state of b first", 1, 1, {1, 1, 0, 1, -1}, {1, 0, 0, 1, -1}, true},
      {"lower bias state of a first", 1, 1, {1, 0, 0, 1, -1}, {2, 1, 0, 1, -1}, false},
      {"state 0: larger value first", 1, 1, {1, 0, 1.0, 1, -1}, {1, 0, 2.0, 1, -1}, true},
      {"state 0: values within the linear resolution fall to the keys",
       1,
       1,
       {2, 0, 1.0, 1, -1},
       {1, 0, 1.0 + lin / 2, 1, -1},
       false},
      {"state 2: smaller value first", 1, 1, {1, 2, 2.0, 1, -1}, {1, 2, 1.0, 1, -1}, true},
      {"state 2: larger value last", 1, 1, {1, 2, 1.0, 1, -1}, {1, 2, 2.0, 1, -1}, false},
      {"equal unknown states: a first", 1, 1, {1, 3, 0, 1, -1}, {5, 3, 0, 1, -1}, false},
      {"no valued geometries: bias ignored", 1, 0, {2, 1, 0, 1, -1}, {1, 0, 0, 1, -1}, false},
      {"solve values of different sign: bias ignored", 1, 1, {2, 1, 0, -1, -1}, {1, 0, 0, 1, -1}, false},
      // Keys in standard solving: larger first; within the angular resolution the kind order decides.
      {"standard: larger key first", 1, 0, {1, 1, 0, 1, -1}, {2, 1, 0, 1, -1}, true},
      {"standard: smaller key last", 1, 0, {2, 1, 0, 1, -1}, {1, 1, 0, 1, -1}, false},
      {"standard: keys within the angular resolution are equal",
       1,
       0,
       {1, 1, 0, 1, -1},
       {1 + ang / 2, 1, 0, 1, -1},
       false},
      // Minimum-move solving: geometry with a level depth first, then nearer its level root first.
      {"minimum move: a with a level depth first", 0, 0, {1, 1, 0, 1, 0}, {9, 1, 0, 1, -1}, false},
      {"minimum move: b with a level depth first", 0, 0, {9, 1, 0, 1, -1}, {1, 1, 0, 1, 0}, true},
      {"minimum move: b nearer its root", 0, 0, {5, 1, 0, 1, 1}, {1, 1, 0, 1, 1}, true},
      {"minimum move: a nearer its root", 0, 0, {1, 1, 0, 1, 1}, {5, 1, 0, 1, 1}, false},
      {"minimum move: distances within the linear resolution are equal",
       0,
       0,
       {1 + lin / 2, 1, 0, 1, 1},
       {1, 1, 0, 1, 1},
       false},
      {"minimum move: the smaller level depth first", 0, 0, {5, 1, 0, 1, 1}, {1, 1, 0, 1, 2}, false},
      // Weighted standard solving: geometry without a level depth first, then the smaller depth.
      {"weighted: b without a level depth first", 3, 0, {9, 1, 0, 1, 0}, {1, 1, 0, 1, -1}, true},
      {"weighted: a without a level depth first", 3, 0, {1, 1, 0, 1, -1}, {9, 1, 0, 1, 0}, false},
      {"weighted: smaller depth of b first", 3, 0, {9, 1, 0, 1, 2}, {1, 1, 0, 1, 1}, true},
      {"weighted: a negligible solve value of b bumps its depth", 3, 0, {1, 1, 0, 1, 0}, {9, 1, 0, 0, 0}, false},
  };
  ZRV2_g_node* na = point(0, 0);
  ZRV2_g_node* nb = point(1, 0);
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.what);
    s_->solving_mode = c.mode;
    s_->statistics.valued_geometries = c.valued;
    na->set_solve_value(c.a.solve_value);
    nb->set_solve_value(c.b.solve_value);
    na->level = c.a.level;
    nb->level = c.b.level;
    ZRV2_level_1_heap_object ea(na, c.a.key, 0, 0, c.a.bias_state, c.a.bias_value);
    ZRV2_level_1_heap_object eb(nb, c.b.key, 0, 0, c.b.bias_state, c.b.bias_value);
    EXPECT_EQ(zrv2_level_1_compare(&ea, &eb, &eb, nullptr), c.b_first);
  }
  na->level = nb->level = -1;
}

TEST_F(Level1HeapTest, PopsLargestSolveValueFirstAndKeepsTheMapInStep) {
  ZRV2_level_1_heap* heap = s_->make_level_1_heap();
  std::vector<ZRV2_g_node*> nodes;
  // Sixty nodes with distinct solve values in a scrambled order.
  for (int i = 0; i < 60; ++i) nodes.push_back(point(i, ((i * 37) % 60) * 0.25));
  // The second round reuses the entries the first round gave back, with other keys: the order must
  // come from the new keys alone.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1)
      for (int i = 0; i < 60; ++i) nodes[i]->set_solve_value(((i * 23) % 60) * -0.5);
    for (ZRV2_g_node* g : nodes) s_->level_1_insert(g, heap);
    EXPECT_EQ(heap->size(), 60);
    EXPECT_EQ(s_->heap_entries.size(), 60);
    EXPECT_GT(s_->heap_entries.bucket_count(), 23);
    EXPECT_EQ(s_->level_1_list.count(), 60);
    EXPECT_EQ(s_->unknown_list.count(), 0);

    ZRV2_g_node* previous = nullptr;
    int popped = 0;
    while (ZRV2_g_node* g = s_->level_1_pop_best()) {
      EXPECT_EQ(s_->level_1_list.head, g);  // the node taken goes to the list's front
      if (previous != nullptr) {
        EXPECT_GT(previous->cached_method_weight, g->cached_method_weight);
      }
      previous = g;
      ++popped;
    }
    EXPECT_EQ(popped, 60);
    EXPECT_EQ(s_->heap_entries.size(), 0);
    EXPECT_EQ(s_->heap_entries.bucket_count(), 23);
    EXPECT_EQ(s_->level_1_pop_best(), nullptr);
    s_->level_1_list.move_all_to(&s_->unknown_list);
  }
}

TEST_F(Level1HeapTest, ReinsertionRekeysTheExistingEntry) {
  ZRV2_level_1_heap* heap = s_->make_level_1_heap();
  ZRV2_g_node* a = point(0, 0.3);
  ZRV2_g_node* b = point(1, 0.5);
  s_->level_1_insert(a, heap);
  s_->level_1_insert(b, heap);
  a->set_solve_value(0.9);
  s_->level_1_insert(a, heap);
  EXPECT_EQ(heap->size(), 2);
  EXPECT_EQ(s_->heap_entries.size(), 2);
  EXPECT_EQ(pop_all(), (std::vector<ZRV2_g_node*>{a, b}));
  // And downwards.
  s_->level_1_insert(a, heap);
  s_->level_1_insert(b, heap);
  a->set_solve_value(0.1);
  s_->level_1_insert(a, heap);
  EXPECT_EQ(pop_all(), (std::vector<ZRV2_g_node*>{b, a}));
}

TEST_F(Level1HeapTest, MinimumMoveKeysByDistanceFromTheLevelRoot) {
  ZRV2_level_1_heap* heap = s_->make_level_1_heap();
  s_->solving_mode = 0;
  ZRV2_g_node* far = point(0, 5.0);
  ZRV2_g_node* near = point(1, 1.0);
  far->level = near->level = 1;
  far->weight_2 = 1.0;  // the distances order the other way round from the solve values
  near->weight_2 = 0.5;
  s_->level_1_insert(far, heap);
  s_->level_1_insert(near, heap);
  EXPECT_EQ(pop_all(), (std::vector<ZRV2_g_node*>{near, far}));
  far->level = near->level = -1;
}

TEST_F(Level1HeapTest, PopSkipsAndDropsNodesThatLeftTheList) {
  EXPECT_EQ(s_->level_1_pop_best(), nullptr);  // no heap yet
  ZRV2_level_1_heap* heap = s_->make_level_1_heap();
  EXPECT_EQ(s_->level_1_pop_best(), nullptr);  // empty heap
  ZRV2_g_node* a = point(0, 0.9);
  ZRV2_g_node* b = point(1, 0.5);
  s_->level_1_insert(a, heap);
  s_->level_1_insert(b, heap);
  a->move_to_list(&s_->unresolved_list, nullptr);
  EXPECT_EQ(s_->level_1_pop_best(), b);
  EXPECT_EQ(s_->level_1_pop_best(), nullptr);
  EXPECT_EQ(heap->size(), 0);
  EXPECT_EQ(s_->heap_entries.size(), 0);
  EXPECT_EQ(a->owner_list, &s_->unresolved_list);
}

TEST_F(Level1HeapTest, ClearingEmptiesHeapAndMapButLeavesTheNodes) {
  ZRV2_level_1_heap* heap = s_->make_level_1_heap();
  ZRV2_g_node* a = point(0, 0.9);
  ZRV2_g_node* b = point(1, 0.5);
  s_->level_1_insert(a, heap);
  s_->level_1_insert(b, heap);
  s_->clear_level_1_heap();
  EXPECT_EQ(heap->size(), 0);
  EXPECT_EQ(s_->heap_entries.size(), 0);
  EXPECT_EQ(s_->level_1_list.count(), 2);
  EXPECT_EQ(s_->level_1_pop_best(), nullptr);
  // A node inserted later gets a fresh entry.
  s_->level_1_insert(b, heap);
  EXPECT_EQ(s_->level_1_pop_best(), b);
  // Replacing the heap also empties the map.
  s_->level_1_insert(a, s_->level_1_heap);
  ZRV2_level_1_heap* fresh = s_->make_level_1_heap();
  EXPECT_EQ(s_->heap_entries.size(), 0);
  EXPECT_EQ(fresh->size(), 0);
}

TEST_F(Level1HeapTest, BiasOrdersInsertedNodesOnlyWithValuedGeometries) {
  ZRV2_g_node* a = point(0, 0.9);
  ZRV2_g_node* b = point(1, 0.1);
  b->set_value_state(0, 3.0);  // b is to change: taken first while biases count
  int state = -1;
  double value = -1;
  a->support_bias(&state, &value);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(value, 0.0);
  b->support_bias(&state, &value);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(value, 3.0);

  ZRV2_level_1_heap* heap = s_->make_level_1_heap();
  s_->level_1_insert(a, heap);
  s_->level_1_insert(b, heap);
  EXPECT_EQ(pop_all(), (std::vector<ZRV2_g_node*>{a, b}));
  s_->statistics.valued_geometries = 1;
  s_->level_1_insert(a, heap);
  s_->level_1_insert(b, heap);
  EXPECT_EQ(pop_all(), (std::vector<ZRV2_g_node*>{b, a}));
}
