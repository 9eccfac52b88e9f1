// Models as long as a host makes them: the walks over the graph keep their state on the heap, so a
// long chain evaluates on a thread with a small stack.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ChainRun {
  int segments = 0;
  int evaluation = -1;
  double worst_length_error = 0.0;
  double worst_angle_error = 0.0;
};

// A chain of segments from a fixed point: each a line through two points, with its length and its
// angle to the one before (the first parallel to a fixed axis), started a little away from the drawing.
void* run_chain(void* argument) {
  ChainRun& run = *static_cast<ChainRun*>(argument);
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  app.register_with(h);

  zrv_test::FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const axis_node = ZRV_add_g(h, axis);
  ZRV_fix(h, axis_node);
  zrv_test::FakeGeometry* previous_point = app.add_point(0, 0);
  ZRV2_g_node* previous_point_node = ZRV_add_g(h, previous_point);
  ZRV_fix(h, previous_point_node);
  zrv_test::FakeGeometry* previous_line = nullptr;
  ZRV2_g_node* previous_line_node = nullptr;
  std::vector<zrv_test::FakeGeometry*> points = {previous_point};
  std::vector<double> lengths, turns;
  double x = 0.0, y = 0.0, heading = 0.0;
  for (int i = 0; i < run.segments; ++i) {
    const double turn = i == 0 ? 0.0 : 0.3 * std::sin(0.7 * i) + 0.05;
    heading += turn;
    const double length = 10.0 + 3.0 * std::sin(1.3 * i);
    const double nx = x + length * std::cos(heading), ny = y + length * std::sin(heading);
    // Drawn a little off: the solve has to move every point.
    zrv_test::FakeGeometry* const p = app.add_point(nx + 0.05 * std::cos(3.0 * i), ny + 0.05 * std::sin(2.0 * i));
    zrv_test::FakeGeometry* const s = app.add_line(x, y, std::cos(heading + 0.01), std::sin(heading + 0.01));
    ZRV2_g_node* const pn = ZRV_add_g(h, p);
    ZRV2_g_node* const sn = ZRV_add_g(h, s);
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, previous_point, s), previous_point_node, sn);
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, p, s), pn, sn);
    ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, length, previous_point, p), previous_point_node, pn);
    if (i == 0) ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, s, axis), sn, axis_node);
    else ZRV_add_d(h, app.add_dimension(ZRV_ANGLE, turn, previous_line, s), previous_line_node, sn);
    points.push_back(p);
    lengths.push_back(length);
    turns.push_back(turn);
    previous_point = p;
    previous_point_node = pn;
    previous_line = s;
    previous_line_node = sn;
    x = nx;
    y = ny;
  }
  run.evaluation = ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE);
  double previous_heading = 0.0;
  for (int i = 0; i < run.segments; ++i) {
    const double dx = points[i + 1]->x - points[i]->x, dy = points[i + 1]->y - points[i]->y;
    run.worst_length_error = std::fmax(run.worst_length_error, std::fabs(std::hypot(dx, dy) - lengths[i]));
    const double segment_heading = std::atan2(dy, dx);
    if (i > 0) {
      double error = std::remainder(segment_heading - previous_heading - turns[i], 2.0 * kPi);
      run.worst_angle_error = std::fmax(run.worst_angle_error, std::fabs(error));
    }
    previous_heading = segment_heading;
  }
  ZRV_delete_dimension_system(h);
  return nullptr;
}

}  // namespace

// The under-definition analysis after the solve spreads along the whole chain; with a call per
// chain link it ran out of a thread's stack long before the chain's memory ran out.
TEST(LongChainTest, EvaluatesOnASmallStack) {
  ChainRun run;
  run.segments = 1500;
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1u << 20), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, run_chain, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(run.evaluation, ZRV_FULL_EVAL);
  EXPECT_LT(run.worst_length_error, 1e-9);
  EXPECT_LT(run.worst_angle_error, 1e-9);
}
