// The same sketch solved and dragged twice in one process must give the same answer to the last bit,
// whatever the heap looked like: the solver's nodes land at other addresses when the host has taken
// and freed blocks in between, and no order, choice or tie on the way to a position may follow
// them. The sketch takes the numerical minimisation (a two-bar linkage followed by its free end), the
// direction spreading of a square rectangle, and a point held on a circle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-6;

// Blocks the host holds while a sketch is built and dragged, so the solver's allocations move. With
// `descending`, a pool of blocks of every small size is taken first and one row of it goes back at
// each step from the top down: the allocator hands the last block freed out first, so nodes made
// later land below those made earlier and an order by address runs against the order of creation.
// (An allocator that keeps freed blocks back, as the address sanitiser does, hands out fresh ones
// instead: there only the addresses move, not their order.)
class HeapClutter {
 public:
  HeapClutter(int seed, bool holes, bool descending) : seed_(seed), holes_(holes) {
    if (!descending) return;
    for (int row = 0; row < kRows; ++row)
      for (std::size_t size = 16; size <= 1024; size += 16) pool_.push_back(std::malloc(size));
  }
  ~HeapClutter() {
    for (void* p : held_) std::free(p);
    for (void* p : pool_) std::free(p);
  }
  void take() {
    if (!pool_.empty() && rows_freed_ < kRows) {
      const std::size_t per_row = pool_.size() / kRows;
      const std::size_t row = static_cast<std::size_t>(kRows - 1 - rows_freed_++);
      for (std::size_t i = row * per_row; i < (row + 1) * per_row; ++i) {
        std::free(pool_[i]);
        pool_[i] = nullptr;
      }
    }
    if (seed_ == 0) return;
    for (int i = 0; i < 1 + seed_ % 5; ++i) {
      ++count_;
      held_.push_back(std::malloc(static_cast<std::size_t>(16 + (count_ * 37 + seed_ * 11) % 480)));
    }
    // Every other block so far goes back, leaving holes of assorted sizes.
    if (holes_)
      for (std::size_t i = freed_; i < held_.size(); i += 2) {
        std::free(held_[i]);
        held_[i] = nullptr;
        freed_ = i + 2;
      }
  }

 private:
  static constexpr int kRows = 48;  // more than the steps of a run
  int seed_;
  bool holes_;
  int count_ = 0;
  int rows_freed_ = 0;
  std::size_t freed_ = 0;
  std::vector<void*> held_;
  std::vector<void*> pool_;
};

// Everything a run reports: each geometry's numbers as bit patterns, each call's result, each status.
struct Trace {
  std::vector<std::uint64_t> bits;
  std::vector<int> results;
  std::vector<int> statuses;
};

std::uint64_t bits_of(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

Trace solve_and_drag(int seed, bool holes, bool descending) {
  HeapClutter clutter(seed, holes, descending);
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  app.register_with(h);
  std::vector<zrv_test::FakeGeometry*> geometry;
  std::vector<ZRV2_g_node*> nodes;
  Trace trace;
  auto add = [&](zrv_test::FakeGeometry* g, bool fixed) {
    clutter.take();
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, node);
    geometry.push_back(g);
    nodes.push_back(node);
    return node;
  };
  auto constrain = [&](int type, double value, std::size_t a, std::size_t b) {
    clutter.take();
    trace.results.push_back(
        ZRV_add_d(h, app.add_dimension(type, value, geometry[a], geometry[b]), nodes[a], nodes[b]) != nullptr);
  };

  // The linkage: bars of 30 from a fixed pivot, drawn off their lengths.
  add(app.add_point(0, 0), true);     // 0
  add(app.add_point(21, 20), false);  // 1
  add(app.add_point(47, 3), false);   // 2
  constrain(ZRV_DISTANCE, 30.0, 0, 1);
  constrain(ZRV_DISTANCE, 30.0, 1, 2);
  // The rectangle: one side parallel to a fixed axis, the others square to it.
  add(app.add_line(0, -50, 1, 0), true);  // 3
  add(app.add_point(0, -40), true);       // 4
  add(app.add_point(58, -41), false);     // 5
  add(app.add_point(61, -2), false);      // 6
  add(app.add_point(1, 1.5), false);      // 7
  const std::size_t corners[] = {4, 5, 6, 7};
  for (int i = 0; i < 4; ++i) {
    const zrv_test::FakeGeometry* const p = geometry[corners[i]];
    const zrv_test::FakeGeometry* const q = geometry[corners[(i + 1) % 4]];
    const std::size_t side = geometry.size();
    add(app.add_line(p->x, p->y, q->x - p->x, q->y - p->y), false);
    constrain(ZRV_COINCIDENT, 0.0, corners[i], side);
    constrain(ZRV_COINCIDENT, 0.0, corners[(i + 1) % 4], side);
    constrain(i % 2 == 0 ? ZRV_PARALLEL : ZRV_PERPENDICULAR, 0.0, side, 3);
  }
  // A point held on a circle of fixed radius about a fixed centre.
  add(app.add_point(-40, 0), true);        // 12
  add(app.add_circle(-40, 0, 18), false);  // 13
  add(app.add_point(-22, 6), false);       // 14
  constrain(ZRV_CONCENTRIC, 0.0, 12, 13);
  constrain(ZRV_COINCIDENT, 0.0, 14, 13);
  trace.results.push_back(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 18.0, geometry[13]), nodes[13]) != nullptr);

  auto record = [&] {
    for (const zrv_test::FakeGeometry* g : geometry)
      for (const double v : {g->x, g->y, g->dx, g->dy, g->radius}) trace.bits.push_back(bits_of(v));
    for (ZRV2_g_node* node : nodes) trace.statuses.push_back(ZRV_status_g(h, node));
  };
  clutter.take();
  trace.results.push_back(ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE));
  record();

  // The linkage's free end, the rectangle's free corner and the point on the circle dragged in turn.
  const std::size_t dragged[] = {2, 6, 14};
  for (int step = 0; step < 6; ++step) {
    clutter.take();
    const double a = 0.9 * step;
    const double matrix[9] = {1, 0, 4.0 * std::cos(a), 0, 1, 4.0 * std::sin(a), 0, 0, 1};
    const double* const transforms[] = {matrix};
    ZRV2_g_node* moved[] = {nodes[dragged[step % 3]]};
    const int mode = step < 3 ? ZRV_STANDARD_SOLVE : ZRV_MINIMUM_MOVE_SOLVE;
    trace.results.push_back(ZRV_move_and_evaluate(h, 1, moved, transforms, nullptr, nullptr, mode));
    record();
  }
  ZRV_delete_dimension_system(h);
  return trace;
}

TEST(RepeatableSolveSketch, SameSketchGivesTheSameBitsWhateverTheHeapHeld) {
  const Trace first = solve_and_drag(0, false, false);
  // The sketch did solve: the linkage's bars kept their length at its last drag.
  ASSERT_FALSE(first.bits.empty());
  {
    const std::size_t last = first.bits.size() - 15 * 5;
    auto at = [&](std::size_t g, int k) {
      double v = 0.0;
      std::memcpy(&v, &first.bits[last + 5 * g + static_cast<std::size_t>(k)], sizeof v);
      return v;
    };
    EXPECT_NEAR(std::hypot(at(1, 0) - at(0, 0), at(1, 1) - at(0, 1)), 30.0, kTolerance);
    EXPECT_NEAR(std::hypot(at(2, 0) - at(1, 0), at(2, 1) - at(1, 1)), 30.0, kTolerance);
    EXPECT_NEAR(std::hypot(at(14, 0) + 40.0, at(14, 1)), 18.0, kTolerance);
  }
  struct Heap {
    int seed;
    bool holes;
    bool descending;
  };
  const Heap heaps[] = {{1, false, false}, {3, true, false}, {12, true, false}, {0, false, true}, {7, true, true}};
  for (const Heap& heap : heaps) {
    SCOPED_TRACE(::testing::Message() << "clutter " << heap.seed << (heap.holes ? " with holes" : "")
                                      << (heap.descending ? ", descending" : ""));
    const Trace again = solve_and_drag(heap.seed, heap.holes, heap.descending);
    EXPECT_EQ(again.results, first.results);
    EXPECT_EQ(again.statuses, first.statuses);
    ASSERT_EQ(again.bits.size(), first.bits.size());
    for (std::size_t i = 0; i < first.bits.size(); ++i)
      ASSERT_EQ(again.bits[i], first.bits[i])
          << "geometry " << i / 5 % 15 << ", number " << i % 5 << ", record " << i / 75;
  }
}

}  // namespace
