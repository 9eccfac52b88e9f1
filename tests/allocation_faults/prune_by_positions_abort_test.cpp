// Prune by positions interrupted by exhausted memory at every allocation it makes: whichever
// allocation fails, the rule leaves no moved geometry, no order word, no taken mark and the pass
// switch off behind it.
//
// This executable replaces the global allocation functions (the plain, array and nothrow forms,
// with their deletes) by ones on malloc and free that can be told to fail the n-th allocation from
// now; nothing fails unless a test arms the countdown.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "prune/equal_distance_fixture.h"
#include "prune/prune_by_positions.h"

namespace {

// Allocations left before the failing one; negative: none fails.
thread_local long allocations_before_failure = -1;

void* allocate(std::size_t size) {
  if (allocations_before_failure == 0) {
    allocations_before_failure = -1;
    throw std::bad_alloc();
  }
  if (allocations_before_failure > 0) --allocations_before_failure;
  void* const p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using zrv_test::EqualDistanceSketch;
using V = ZRV2_vector_2d;

class PruneByPositionsAbortTest : public EqualDistanceSketch {
 protected:
  std::vector<V> directions() {
    std::vector<V> out;
    root()->unknown_list.for_each_deep([&](ZRV2_g_node* g) {
      V d;
      if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_direction(d, 1);
      out.push_back(d);
    });
    return out;
  }
  bool order_words_clear() {
    bool clear = true;
    root()->unknown_list.for_each_deep([&](ZRV2_g_node* g) { clear = clear && g->order_number == 0; });
    root()->d_list.for_each_flat([&](ZRV2_v_node* v) { clear = clear && v->order_number == 0; });
    return clear;
  }
};

// More lines than the work stacks hold inline, each turned by the seeding flood from the fixed line
// before the engine's own stacks grow.
TEST_F(PruneByPositionsAbortTest, EveryInterruptedRunLeavesTheModelAsFound) {
  constexpr int kLines = 300;
  Node previous = line(0, 0, 1, 0, true);
  for (int i = 1; i <= kLines; ++i) {
    const Node next = line(0, i, 1, 0.01 * (1 + i % 5));
    join(ZRV_PARALLEL, previous, next);
    previous = next;
  }
  set_up();
  ZRV2_manager_globals* const context = all.front()->context;
  const std::vector<V> before = directions();
  const std::uint32_t pool_before = context->flag_pool;
  int interrupted = 0;
  bool completed = false;
  for (long n = 0; n < 100000 && !completed; ++n) {
    allocations_before_failure = n;
    try {
      zrv2_prune_by_positions(&root()->unknown_list, &root()->d_list, &root()->internal_d_list);
      completed = true;
    } catch (const std::bad_alloc&) {
      ++interrupted;
    }
    allocations_before_failure = -1;
    ASSERT_TRUE(order_words_clear()) << "after failing allocation " << n;
    ASSERT_EQ(context->pass_switch, 0) << "after failing allocation " << n;
    ASSERT_EQ(context->flag_pool, pool_before) << "after failing allocation " << n;
    const std::vector<V> after = directions();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      ASSERT_NEAR(after[i].x, before[i].x, 1e-12) << "node " << i << " after failing allocation " << n;
      ASSERT_NEAR(after[i].y, before[i].y, 1e-12) << "node " << i << " after failing allocation " << n;
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(interrupted, 0);
}

}  // namespace
