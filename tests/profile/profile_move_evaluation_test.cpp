// The move and the drag evaluation of the profile component's drag request: the model is re-solved
// about the moved geometry without an output step, sizes are measured against the positions the
// request was built on, and the drag evaluation reuses cached evaluations, visits only the systems
// of the dragged geometry on a repeated drag, and tells a line that slid along itself from a miss.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

namespace {

class ProfileMoveEvaluationTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  struct Pair {
    ZRV2_g_node* fixed;
    ZRV2_g_node* free;
  };
  // A fixed point at (fx, 0) and a point started at (sx, sy) held at `distance` from it.
  Pair pair(double fx, double sx, double sy, double distance) {
    Pair p{point(fx, 0), point(sx, sy)};
    ZRV_fix(h, p.fixed);
    EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, distance, nullptr, nullptr), p.fixed, p.free), nullptr);
    return p;
  }
  void at(ZRV2_g_node* p, double* out) { itf()->current_point_position(out, p); }
  double distance(const Pair& p) {
    double a[2], b[2];
    at(p.fixed, a);
    at(p.free, b);
    return std::hypot(b[0] - a[0], b[1] - a[1]);
  }
  void evaluate_all() {
    ASSERT_EQ(ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  }
  int move(int transform_only = 0) {
    int result = -1;
    EXPECT_EQ(itf()->moved_evaluate(ZRV_STANDARD_SOLVE, transform_only, &result, 0.0), 0);
    return result;
  }
  int drag(int* failed) {
    int result = -1;
    EXPECT_EQ(itf()->drag_evaluate(ZRV_STANDARD_SOLVE, &result, failed, 0.0), 0);
    return result;
  }
  void request(ZRV2_g_node* node, const double* matrix, int kind = ZRV_DRAG_SPECIFIC) {
    ZRV2_g_node* const nodes[] = {node};
    const double* const transforms[] = {matrix};
    ASSERT_EQ(itf()->drag_with_values(1, nodes, transforms, nullptr, nullptr, kind, 0), 0);
  }
};

}  // namespace

TEST_F(ProfileMoveEvaluationTest, MoveReSolvesAboutTheMovedPointWithoutAnOutputStep) {
  EXPECT_EQ(move(), ZRV_EVAL_ABORTED);  // no drag request
  const Pair p = pair(0, 3, 4, 5.0);
  evaluate_all();
  const double up[9] = {1, 0, 0, 0, 1, 5, 0, 0, 1};
  request(p.free, up);
  app.transforms.clear();
  EXPECT_EQ(move(), ZRV_FULL_EVAL);
  // The profile component reads the results through its interface: nothing was sent.
  EXPECT_TRUE(app.transforms.empty());
  EXPECT_NEAR(distance(p), 5.0, 10 * r());
  double q[2];
  at(p.free, q);
  EXPECT_GT(q[1], 4.0 + 1e-3);  // solved about the moved start, not put back
  ZRV2_idimension_system* const s = p.free->dimension_system();
  EXPECT_EQ(s->evaluation_kind, kEvaluationMove);
  EXPECT_EQ(s->cache_state, 1);
}

TEST_F(ProfileMoveEvaluationTest, TransformOnlyMovePlacesTheGeometryOnTheCachedResolution) {
  ZRV2_g_node* const f = point(1, 2);
  evaluate_all();
  const double shift[9] = {1, 0, 3, 0, 1, -1, 0, 0, 1};
  request(f, shift);
  ZRV2_idimension_system* const s = f->dimension_system();
  app.transforms.clear();
  EXPECT_EQ(move(1), ZRV_FULL_EVAL);
  EXPECT_TRUE(app.transforms.empty());
  EXPECT_EQ(s->evaluation_kind, kEvaluationMove);
  EXPECT_EQ(s->cache_state, 1);
  // The move is placed in the transform-only stage (solve phase 5) of the geometry, exactly: the
  // jiggle of the compute set-up passes the moved geometry by.
  ZRV2_vector_2d q;
  {
    ZRV2_scoped_phase phase(5, &s->statistics.solve_state, 1);
    f->geometry_object()->point_position(q, 1);
  }
  EXPECT_NEAR(q.x, 4.0, 1e-12);
  EXPECT_NEAR(q.y, 1.0, 1e-12);
}

TEST_F(ProfileMoveEvaluationTest, CircleSizeIsMeasuredAgainstTheRequestsPosition) {
  // Successive moves of one drag each ask for a size against the position the drag started from:
  // the size asked is the size reached, not added to what the last move left.
  ZRV2_g_node* const c = circle(20, 0, 2);
  evaluate_all();
  ZRV2_g_node* const nodes[] = {c};
  for (const double radius : {3.0, 4.0, 2.5}) {
    SCOPED_TRACE(radius);
    const double radii[] = {radius};
    ASSERT_EQ(itf()->drag_with_radii(1, nodes, nullptr, radii, ZRV_DRAG_POSSIBLE, 0), 0);
    EXPECT_EQ(move(), ZRV_FULL_EVAL);
    EXPECT_NEAR(itf()->current_circle_radius(c), radius, 10 * r());
    double centre[2];
    itf()->current_circle_center(centre, c);
    EXPECT_NEAR(centre[0], 20.0, 10 * r());
    EXPECT_NEAR(centre[1], 0.0, 10 * r());
  }
}

TEST_F(ProfileMoveEvaluationTest, DragReusesCachedEvaluationsAndCountsThem) {
  int failed = -1;
  EXPECT_EQ(drag(&failed), ZRV_EVAL_ABORTED);  // no drag request
  EXPECT_EQ(failed, 1);
  // Two independent systems; a new drag sets every system up afresh, the same drag again takes up
  // the cached evaluations, except in the `discarded` systems that lost theirs in between.
  struct Case {
    int discarded;
    int type;
  };
  const Case cases[] = {{0, ZRV_FULLY_INCREMENTAL_EVAL}, {1, ZRV_PARTIALLY_INCREMENTAL_EVAL}, {2, ZRV_FULL_EVAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.discarded);
    const Pair a = pair(0, 3, 4, 5.0);
    const Pair b = pair(100, 103, 4, 5.0);
    evaluate_all();
    ASSERT_NE(a.free->dimension_system(), b.free->dimension_system());
    const double turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // a quarter turn about the fixed point
    request(a.free, turn);
    failed = -1;
    EXPECT_EQ(drag(&failed), ZRV_FULL_EVAL);
    EXPECT_EQ(failed, 0);
    if (c.discarded >= 1) b.free->dimension_system()->discard_evaluation();
    if (c.discarded >= 2) a.free->dimension_system()->discard_evaluation();
    failed = -1;
    EXPECT_EQ(drag(&failed), c.type);
    EXPECT_EQ(failed, 0);
    double q[2];
    at(a.free, q);
    EXPECT_NEAR(q[0], 4.0, 1e-7);
    EXPECT_NEAR(q[1], -3.0, 1e-7);
    EXPECT_NEAR(distance(b), 5.0, 1e-7);
    for (ZRV2_g_node* g : {a.fixed, a.free, b.fixed, b.free}) ZRV_erase_g(h, g);
  }
}

TEST_F(ProfileMoveEvaluationTest, ThirdIdenticalDragVisitsOnlyTheDraggedSystem) {
  const Pair a = pair(0, 3, 4, 5.0);
  const Pair b = pair(100, 103, 4, 5.0);
  evaluate_all();
  ZRV2_idimension_system* const sa = a.free->dimension_system();
  ZRV2_idimension_system* const sb = b.free->dimension_system();
  const double turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  request(a.free, turn);
  // A system that is evaluated sets its output flag; the third call of the run leaves b alone.
  const int visited_b[] = {1, 1, 0, 0};
  app.transforms.clear();
  for (int call = 0; call < 4; ++call) {
    SCOPED_TRACE(call);
    sa->output_flag = sb->output_flag = 0;
    int failed = -1;
    EXPECT_NE(drag(&failed), ZRV_EVAL_ABORTED);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(sa->output_flag, 1);
    EXPECT_EQ(sb->output_flag, visited_b[call]);
  }
  // The profile component reads the dragged positions through its interface: nothing was sent.
  EXPECT_TRUE(app.transforms.empty());
  // A different mode starts the run again.
  sb->output_flag = 0;
  int result = -1, failed = -1;
  EXPECT_EQ(itf()->drag_evaluate(ZRV_MINIMUM_MOVE_SOLVE, &result, &failed, 0.0), 0);
  EXPECT_EQ(sb->output_flag, 1);
}

TEST_F(ProfileMoveEvaluationTest, LineThatSlidAlongItselfReachedItsPlace) {
  // A line held through a fixed point can turn about it but not leave it.
  struct Case {
    double tx, ty;
    int request;
    int failed;
  };
  const Case cases[] = {
      {5, 0, ZRV_DRAG_SPECIFIC, 0},   // along itself: the requested line is reached
      {0, 3, ZRV_DRAG_SPECIFIC, 1},   // off the fixed point: missed
      {0, 3, ZRV_DRAG_POSSIBLE, 0},   // as far as possible: a miss is no failure
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tx << " " << c.ty << " " << c.request);
    ZRV2_g_node* const pin = point(1, 0);
    ZRV_fix(h, pin);
    ZRV2_g_node* const l = line(0, 0, 1, 0);
    ASSERT_NE(coincident(pin, l), nullptr);
    evaluate_all();
    const double shift[9] = {1, 0, c.tx, 0, 1, c.ty, 0, 0, 1};
    request(l, shift, c.request);
    int failed = -1;
    EXPECT_NE(drag(&failed), ZRV_EVAL_ABORTED);
    EXPECT_EQ(failed, c.failed);
    double p[2], d[2];
    itf()->current_line_point(p, l);
    itf()->current_line_direction(d, l);
    // Wherever it went, the line still passes through the fixed point.
    EXPECT_NEAR((1 - p[0]) * d[1] - (0 - p[1]) * d[0], 0.0, 1e-7);
    ZRV_erase_g(h, l);
    ZRV_erase_g(h, pin);
  }
}
