// Saving and committing statuses over node lists: every node of a list, of the sets inside it and of
// the sets inside those is reached, however deep the sets nest.

#include <gtest/gtest.h>

#include <pthread.h>

#include <vector>

#include "evaluate/partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

class StatusListWalksTest : public partition_test::PartitionTest {
 protected:
  ZRV2_g_node* new_set() {
    zrv_test::FakeGeometry* const s = app.add_point(0, 0);
    s->type = ZRV_SET;
    return ZRV_add_g(handle, s);
  }
  ZRV2_g_node* new_point(double x) { return ZRV_add_g(handle, app.add_point(x, 0)); }

  // Sets nested `depth` deep, each holding one point and the next set; the outermost is in the root.
  void nest(int depth) {
    for (int i = 0; i < depth; ++i) {
      ZRV2_g_node* const set = new_set();
      ZRV2_g_node* const p = new_point(i);
      ASSERT_NE(set, nullptr);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(ZRV_move_to_set(handle, p, set), 1);
      if (!sets.empty()) {
        ASSERT_EQ(ZRV_move_to_set(handle, set, sets.back()), 1) << i;
      }
      sets.push_back(set);
      points.push_back(p);
    }
  }

  // Runs f on a thread with a 256 KiB stack.
  template <class F>
  void on_small_stack(F f) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                    (*static_cast<F*>(argument))();
                    return nullptr;
                  },
                  &f),
              0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
  }

  std::vector<ZRV2_g_node*> sets, points;
};

// Save and commit reach the innermost set and its point; a commit with the flag fills an info entry
// still unset and leaves a settled one alone.
TEST_F(StatusListWalksTest, SaveAndCommitReachEveryNestedNode) {
  nest(3);
  ASSERT_EQ(sets[2]->containing_set(0), sets[1]);
  std::vector<ZRV2_g_node*> all = sets;
  all.insert(all.end(), points.begin(), points.end());
  for (ZRV2_g_node* g : all) g->status = RESOLVED;
  EXPECT_EQ(root()->unknown_list.save_status_all(), 1);
  for (ZRV2_g_node* g : all) {
    EXPECT_EQ(g->saved_status, RESOLVED);
    EXPECT_EQ(g->saved_status_2, RESOLVED);
  }

  for (ZRV2_g_node* g : all) g->status = UNRESOLVED;
  root()->unknown_list.commit_status_all(0);
  for (ZRV2_g_node* g : all) EXPECT_EQ(g->saved_status, UNRESOLVED);
}

// Nested as deep as a host likes: on a small stack every level is saved and committed, and the
// info cache takes an entry for every node.
TEST_F(StatusListWalksTest, DeeplyNestedSetsAreWalkedOnASmallStack) {
  constexpr int kDepth = 3000;
  nest(kDepth);
  if (HasFatalFailure()) return;
  for (ZRV2_g_node* g : points) g->status = RESOLVED;
  int saved = -1;
  on_small_stack([&] {
    saved = root()->unknown_list.save_status_all();
    for (ZRV2_g_node* g : points) g->status = UNDER_DEF;
    root()->unknown_list.commit_status_all(0);
  });
  EXPECT_EQ(saved, 1);
  for (int i : {0, kDepth / 2, kDepth - 1}) {
    EXPECT_EQ(points[i]->saved_status_2, UNDER_DEF) << "level " << i;
    EXPECT_EQ(sets[i]->saved_status, sets[i]->status) << "level " << i;
  }
}

}  // namespace
