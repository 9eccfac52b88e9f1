// Chains of every kind a host can make as long as it likes, evaluated on a thread with a 256 KiB
// stack: every walk along a chain keeps its state on the heap, so the chain's length is bounded by
// memory, not by the thread's stack. Each solved chain is measured with the test's own arithmetic.
// Under the sanitiser a call per link overflowed such a stack at 300 links of every kind; the
// lengths here are well past that and keep the suite's time down (a few seconds a kind under the
// sanitisers; the time of the mirror chain still grows faster than its length, and the benchmark
// runs every kind to 100,000 links on the same small stack). The concentric chain took time that
// grew faster than the square of its length while every circle's centre-point search walked the
// whole group. The mirror chain overflowed it at 1,500
// links in the coincidence search through the concentric relation. The pattern chain's loop search
// ran out of budget at about 300 links and a second walk from the next instance read the seam as a
// contradiction, leaving the chain unsolved under a full evaluation. The offset chain (offsets of
// offsets outside a parabola) costs more per link than the others under the sanitisers, so it runs
// 1,000 links here. The benchmark takes the kinds further.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/chain_kinds.h"

namespace {

using zrv_test::ChainKind;
using zrv_test::ChainSketch;

constexpr std::size_t kSmallStack = 256 * 1024;

struct ChainRun {
  ChainKind kind;
  int links = 0;
  int evaluation = -1;
  double worst_error = -1.0;
};

void* run_chain(void* argument) {
  ChainRun& run = *static_cast<ChainRun*>(argument);
  ChainSketch sketch(run.kind, run.links);
  run.evaluation = sketch.evaluate();
  run.worst_error = sketch.worst_error();
  return nullptr;
}

// Runs `body` (argument) on a thread of its own with the small stack, and waits for it.
void on_small_stack(void* (*body)(void*), void* argument) {
  pthread_attr_t attributes;
  EXPECT_EQ(pthread_attr_init(&attributes), 0);
  EXPECT_EQ(pthread_attr_setstacksize(&attributes, kSmallStack), 0);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attributes, body, argument), 0);
  EXPECT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
}

ChainRun run_on_small_stack(ChainKind kind, int links) {
  ChainRun run{kind, links};
  on_small_stack(run_chain, &run);
  return run;
}

struct ChainCase {
  ChainKind kind;
  int links;
};

class DeepChainSketchTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(DeepChainSketchTest, LongChainSolvesOnASmallStack) {
  const ChainRun run = run_on_small_stack(GetParam().kind, GetParam().links);
  EXPECT_EQ(run.evaluation, ZRV_FULL_EVAL);
  EXPECT_LT(run.worst_error, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeepChainSketchTest,
                         ::testing::Values(ChainCase{ChainKind::kCoincident, 10000},
                                           ChainCase{ChainKind::kParallel, 10000},
                                           ChainCase{ChainKind::kStaircase, 3000},
                                           ChainCase{ChainKind::kConcentric, 3000}, ChainCase{ChainKind::kPattern, 3000},
                                           ChainCase{ChainKind::kMirror, 800}, ChainCase{ChainKind::kOffset, 1000}),
                         [](const ::testing::TestParamInfo<ChainCase>& info) {
                           return std::string(zrv_test::chain_kind_name(info.param.kind));
                         });

// Erasing the parabola under an offset chain erases every offset built on it, offsets of offsets
// down to the last, on the small stack (a call per offset overflowed it at 1,000 links under the
// sanitisers); the application hears of each erased offset, deepest first, and of the parabola
// last, and the pins stay. Unevaluated, so the chain costs only its building.
struct OffsetErase {
  int links = 0;
  std::size_t erased_chain = 0;  // reports of chain elements, parabola included
  bool deepest_first = false;
  bool pins_kept = false;
};

void* erase_offset_chain(void* argument) {
  OffsetErase& run = *static_cast<OffsetErase*>(argument);
  ChainSketch sketch(ChainKind::kOffset, run.links);
  sketch.app.erased.clear();
  ZRV_erase_g(sketch.h, sketch.nodes[0]);  // the parabola
  std::vector<void*> order;
  for (const zrv_test::ErasedReport& report : sketch.app.erased)
    if (report.kind == ZRV_G_NODE) order.push_back(report.application_pointer);
  for (void* pointer : order)
    if (std::find(sketch.chain.begin(), sketch.chain.end(), pointer) != sketch.chain.end()) ++run.erased_chain;
  run.deepest_first = order.size() >= sketch.chain.size() && order.front() == sketch.chain.back() &&
                      order[sketch.chain.size() - 1] == sketch.chain.front();
  run.pins_kept = std::none_of(order.begin(), order.end(), [&](void* pointer) {
    return std::find(sketch.pins.begin(), sketch.pins.end(), pointer) != sketch.pins.end();
  });
  return nullptr;
}

TEST(DeepOffsetChainTest, ErasingTheBaseErasesTheWholeChainOnASmallStack) {
  OffsetErase run;
  run.links = 1000;
  on_small_stack(erase_offset_chain, &run);
  EXPECT_EQ(run.erased_chain, static_cast<std::size_t>(run.links) + 1);
  EXPECT_TRUE(run.deepest_first);
  EXPECT_TRUE(run.pins_kept);
}

// Points on a circle joined in a chain of equal chords (one equality group), as long as a host
// likes: the search for a closed cycle of chords follows the chain point by point. On the small
// stack (a 128-slot list per point of that search overflowed it at 250 points under the
// sanitisers) the chain evaluates, every point on the circle and every chord equal.
struct ChordChain {
  int points = 0;
  int evaluation = -1;
  double worst_error = -1.0;
};

void* run_chord_chain(void* argument) {
  ChordChain& run = *static_cast<ChordChain*>(argument);
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  app.register_with(h);
  const double radius = 50.0;
  const double step = 0.01;  // radians between neighbours: the chain stays short of a full turn
  zrv_test::FakeGeometry* const circle = app.add_circle(0.0, 0.0, radius);
  ZRV2_g_node* const nc = ZRV_add_g(h, circle);
  ZRV_fix(h, nc);
  std::vector<ZRV2_g_node*> nodes{nc};
  std::vector<zrv_test::FakeGeometry*> points;
  for (int i = 0; i < run.points; ++i) {
    points.push_back(app.add_point(radius * std::cos(step * i), radius * std::sin(step * i)));
    nodes.push_back(ZRV_add_g(h, points.back()));
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, points.back(), circle), nodes.back(), nc);
  }
  for (int i = 0; i + 2 < run.points; ++i)
    ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, points[i], points[i + 1]), nodes[i + 1], nodes[i + 2],
               nodes[i + 2], nodes[i + 3]);
  run.evaluation = ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE);
  double worst = 0.0;
  const double chord = std::hypot(points[1]->x - points[0]->x, points[1]->y - points[0]->y);
  for (int i = 0; i < run.points; ++i) {
    worst = std::max(worst, std::fabs(std::hypot(points[i]->x, points[i]->y) - radius));
    if (i + 1 < run.points)
      worst = std::max(worst, std::fabs(std::hypot(points[i + 1]->x - points[i]->x, points[i + 1]->y - points[i]->y) -
                                        chord));
  }
  run.worst_error = worst;
  ZRV_delete_dimension_system(h);
  return nullptr;
}

TEST(DeepChordChainTest, EqualChordsAlongACircleFitASmallStack) {
  ChordChain run;
  run.points = 250;
  on_small_stack(run_chord_chain, &run);
  EXPECT_EQ(run.evaluation, ZRV_FULL_EVAL);
  EXPECT_LT(run.worst_error, 1e-8);
}

}  // namespace
