// Run reshaping: planning the runs and meeting a loop value by refitting the free arcs.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "loop_hub_fixture.h"
#include "manager/auto_flag.h"

namespace loop_test {
namespace {

constexpr double kPi = std::numbers::pi;

class ReshapingTest : public LoopHubTest {
 protected:
  // A closed D: a free half-disc arc below the fixed chord (0, 0)-(2, 0), closed by a fixed line.
  ZRV2_hxb_loop_hub_g_node* d_shape(bool area, double target) {
    a = fixed(point(0.0, 0.0));
    b = fixed(point(2.0, 0.0));
    arc = circle(1.0, 0.0, 1.0);
    chord = fixed(line(2.0, 0.0, -1.0, 0.0));
    return make_loop(area, true, 1, {{a, arc, b}, {b, chord, a}}, target);
  }
  // The open free tent (0, 0)-(1, h)-(2, 0), one arc run over both its edges and no end runs.
  ZRV2_hxb_loop_hub_g_node* tent(bool area, double h) {
    tent_points[0] = point(0.0, 0.0);
    tent_points[1] = point(1.0, h);
    tent_points[2] = point(2.0, 0.0);
    ZRV2_hxb_loop_hub_g_node* const hub =
        make_loop(area, false, 1,
                  {{tent_points[0], line(0.0, 0.0, 1.0, h), tent_points[1]},
                   {tent_points[1], line(1.0, h, 1.0, -h), tent_points[2]}});
    hub->arc_runs = {{hub->edge_at(1, 0), hub->edge_at(1, 1)}};
    hub->end_runs.clear();
    return hub;
  }
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  ZRV2_g_node* arc = nullptr;
  ZRV2_g_node* chord = nullptr;
  ZRV2_g_node* tent_points[3] = {};
};

TEST_F(ReshapingTest, OneFreeArcBetweenFixedPointsFormsOneArcRun) {
  ZRV2_hxb_loop_hub_g_node* const hub = d_shape(true, 1.0);
  EXPECT_NEAR(hub->sum_edge_values(1), kPi / 2.0, 1e-12);
  ASSERT_EQ(hub->find_resolution_method(), ZRV2_hxb_loop_hub_g_node::kHubMethod);
  EXPECT_EQ(hub->mode, ZRV2_hxb_loop_hub_g_node::kModeReshaping);
  ASSERT_EQ(hub->arc_runs.size(), 1u);
  EXPECT_EQ(hub->arc_runs[0].first, hub->edge_at(1, 0));
  EXPECT_EQ(hub->arc_runs[0].last, hub->edge_at(1, 0));
  EXPECT_TRUE(hub->end_runs.empty());
  ASSERT_EQ(hub->chain_runs.size(), 1u);
  EXPECT_EQ(hub->movable.count(), 1u);
}

TEST_F(ReshapingTest, TheArcMeetsAnAreaOrALength) {
  struct Case {
    bool area;
    double target;
  } cases[] = {{true, 1.0}, {true, 3.0}, {false, 5.0}, {false, 2.0 + kPi + 1.0}};
  for (const Case& c : cases) {
    ZRV2_hxb_loop_hub_g_node* const hub = d_shape(c.area, c.target);
    ASSERT_EQ(hub->find_resolution_method(), ZRV2_hxb_loop_hub_g_node::kHubMethod);
    EXPECT_EQ(hub->evaluate_constraints(), 1) << c.area << " " << c.target;
    EXPECT_NEAR(hub->sum_edge_values(1), c.target, 1e-8) << c.area << " " << c.target;
    // The fixed chord ends stay.
    EXPECT_NEAR(position(b).x, 2.0, 1e-12);
    EXPECT_NEAR(position(a).x, 0.0, 1e-12);
    hub->erase();
    loop->erase();
  }
}

TEST_F(ReshapingTest, ALengthBelowTheChordCannotBeMet) {
  ZRV2_hxb_loop_hub_g_node* const hub = d_shape(false, 3.5);
  ASSERT_EQ(hub->find_resolution_method(), ZRV2_hxb_loop_hub_g_node::kHubMethod);
  EXPECT_EQ(hub->evaluate_constraints(), 0);
}

TEST_F(ReshapingTest, NothingFreeGivesNoMethod) {
  ZRV2_hxb_loop_hub_g_node* const hub = d_shape(true, 1.0);
  fixed(arc);
  EXPECT_EQ(hub->find_resolution_method(), 0);
  EXPECT_EQ(hub->mode, ZRV2_hxb_loop_hub_g_node::kModeNone);
}

TEST_F(ReshapingTest, RunFrameOfADegenerateChord) {
  ZRV2_hxb_loop_hub_g_node* const hub = d_shape(true, 1.0);
  // Both ends at one place and no curve direction (circles have none): the frame takes (1, 0).
  b->geometry_object()->move_point_to(ZRV2_vector_2d(0.0, 0.0), 0);
  const ZRV2_hxb_loop_run run{hub->edge_at(1, 0), hub->edge_at(1, 0)};
  const zrv2_run_frame frame = hub->run_frame(run);
  EXPECT_DOUBLE_EQ(frame.direction.x, 1.0);
  EXPECT_DOUBLE_EQ(frame.direction.y, 0.0);
}

TEST_F(ReshapingTest, SquashingMovesAcrossTheFrameLineOnly) {
  ZRV2_hxb_loop_hub_g_node* const hub = d_shape(true, 1.0);
  ZRV2_g_node* const p = point(3.0, 2.0);
  const zrv2_run_frame frame{ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(1.0, 0.0)};
  EXPECT_TRUE(hub->squash_point(p->geometry_object(), frame, 3.0));
  EXPECT_NEAR(position(p).x, 3.0, 1e-12);
  EXPECT_NEAR(position(p).y, 4.0, 1e-12);
  ZRV2_g_node* const l = line(0.0, 3.0, 1.0, 1.0);
  EXPECT_TRUE(hub->squash_line(l->geometry_object(), frame, 0.5));
  ZRV2_vector_2d q, d;
  l->geometry_object()->line_point(q, 1);
  l->geometry_object()->line_direction(d, 1);
  EXPECT_NEAR(q.y, 2.0, 1e-12);
  EXPECT_NEAR(d.y / d.x, 0.5, 1e-12);
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

TEST_F(ReshapingTest, CoincidentEndsGiveHelpLinksAndCopiesAndTheArcStillMeetsTheArea) {
  a = fixed(point(0.0, 0.0));
  b = fixed(point(2.0, 0.0));
  arc = circle(1.0, 0.0, 1.0);
  chord = fixed(line(2.0, 0.0, -1.0, 0.0));
  ZRV2_d_node* const a_on_arc = join(a, arc, COINCIDENT);
  ZRV2_d_node* const b_on_arc = join(b, arc, COINCIDENT);
  join(b, chord, COINCIDENT);
  join(a, chord, COINCIDENT);
  ZRV2_hxb_loop_hub_g_node* const hub = make_loop(true, true, 1, {{a, arc, b}, {b, chord, a}}, 1.0);
  EXPECT_EQ(hub->edge_at(1, 0)->start_link(), a_on_arc);
  EXPECT_EQ(hub->edge_at(1, 0)->end_link(), b_on_arc);
  ASSERT_EQ(hub->find_resolution_method(), ZRV2_hxb_loop_hub_g_node::kHubMethod);
  EXPECT_NE(hub->loop_copy_builder, nullptr);  // the loop's edges were copied
  ASSERT_EQ(hub->constraints.count(), 2u);     // the arc's two COINCIDENT constraints must still hold
  // The fixture's constraints carry no dimension data, so their satisfaction test cannot pass and
  // the solve's answer is not looked at; the geometry is.
  double reached = 0.0;
  hub->solve_by_reshaping(1, &reached);
  EXPECT_NEAR(hub->sum_edge_values(1), 1.0, 1e-8);
  ZRV2_vector_2d c;
  arc->geometry_object()->circle_center(c, 1);
  const double r = arc->geometry_object()->circle_radius(1);
  EXPECT_NEAR(std::hypot(c.x, c.y), r, 1e-9);
  EXPECT_NEAR(std::hypot(c.x - 2.0, c.y), r, 1e-9);
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

TEST_F(ReshapingTest, EdgeExcessIsTheLengthRateOfTheBulge) {
  // A tent (0, 0)-(1, h)-(2, 0): its length 2 sqrt(1 + h^2) grows at 2 h^2 / sqrt(1 + h^2) per unit
  // of bulge factor at factor 1.
  const double h = 1.5;
  ZRV2_g_node* const p0 = point(0.0, 0.0);
  ZRV2_g_node* const p1 = point(1.0, h);
  ZRV2_g_node* const p2 = point(2.0, 0.0);
  ZRV2_hxb_loop_hub_g_node* const hub =
      make_loop(false, false, 1, {{p0, line(0.0, 0.0, 1.0, h), p1}, {p1, line(1.0, h, 1.0, -h), p2}});
  const std::vector<ZRV2_hxb_loop_run> runs{{hub->edge_at(1, 0), hub->edge_at(1, 1)}};
  EXPECT_NEAR(hub->sum_runs_edge_excess(runs), 2.0 * h * h / std::sqrt(1.0 + h * h), 1e-12);
  EXPECT_NEAR(hub->sum_runs_chord_lengths(runs), 2.0, 1e-12);
  EXPECT_NEAR(hub->sum_runs_values(runs), 2.0 * std::sqrt(1.0 + h * h), 1e-12);
  // Squashing the tent by 2 about its chord doubles its height.
  EXPECT_TRUE(hub->reshape_runs(runs, 2.0));
  EXPECT_NEAR(position(p1).y, 2.0 * h, 1e-12);
  EXPECT_NEAR(position(p0).y, 0.0, 1e-12);
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

// An open loop: its free start on a fixed line forms an end run of that one edge, and the free
// arc after it (between fixed points) an arc run; the last edge, whose end is fixed, gives no end
// run. With the start point fixed as well there is no end run and only the arc run is planned.
TEST_F(ReshapingTest, AnOpenLoopPlansEndRunsFromItsFreeEndsAndArcRunsInBetween) {
  for (bool free_start : {true, false}) {
    SCOPED_TRACE(free_start);
    ZRV2_g_node* s = point(-1.0, 0.0);
    if (!free_start) fixed(s);
    ZRV2_g_node* guide = fixed(line(0.0, 0.0, -1.0, 0.0));
    ZRV2_g_node* p = fixed(point(0.0, 0.0));
    ZRV2_g_node* bow = circle(1.0, 0.0, 1.0);
    ZRV2_g_node* e = fixed(point(2.0, 0.0));
    ZRV2_hxb_loop_hub_g_node* const hub = make_loop(false, false, 1, {{s, guide, p}, {p, bow, e}}, 5.0);
    ASSERT_EQ(hub->find_resolution_method(), ZRV2_hxb_loop_hub_g_node::kHubMethod);
    EXPECT_EQ(hub->mode, ZRV2_hxb_loop_hub_g_node::kModeReshaping);
    if (free_start) {
      ASSERT_EQ(hub->end_runs.size(), 1u);
      EXPECT_EQ(hub->end_runs[0].first, hub->edge_at(1, 0));
      EXPECT_EQ(hub->end_runs[0].last, hub->edge_at(1, 0));
    } else {
      EXPECT_TRUE(hub->end_runs.empty());
    }
    ASSERT_EQ(hub->arc_runs.size(), 1u);
    EXPECT_EQ(hub->arc_runs[0].first, hub->edge_at(1, 1));
    EXPECT_EQ(hub->arc_runs[0].last, hub->edge_at(1, 1));
    hub->erase();
    loop->erase();
  }
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

// Meeting a length by reshaping the free tent (0, 0)-(1, h)-(2, 0) about its chord, whose height
// grows with the factor of each step: a length at the chord straightens the tent, one below it is
// refused, a reachable one is met, and one beyond what nine steps of at most ten-fold can reach is
// given up with the tent 10^9 times as high as it started.
TEST_F(ReshapingTest, LengthStepsStraightenRefuseMeetOrStopAtTheirLimits) {
  const double h = 1.5;
  const auto tent_length = [](double height) { return 2.0 * std::hypot(1.0, height); };
  struct Case {
    const char* name;
    double wanted;
    bool met;
    double height;  // the apex height afterwards; negative: the one that meets `wanted`
  } cases[] = {
      {"at the chord the tent is straightened", 2.0, true, 0.0},
      {"below the chord nothing moves", 1.5, false, h},
      {"the length it has", tent_length(h), true, h},
      {"a reachable length", tent_length(4.0), true, -1.0},
      {"beyond nine ten-fold steps", 1e12, false, h * 1e9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_hxb_loop_hub_g_node* const hub = tent(false, h);
    ZRV2_g_node* const p0 = tent_points[0];
    ZRV2_g_node* const p1 = tent_points[1];
    ZRV2_g_node* const p2 = tent_points[2];
    EXPECT_EQ(hub->reshape_to_length(tent_length(h), c.wanted), c.met);
    const ZRV2_vector_2d apex = position(p1);
    EXPECT_NEAR(apex.x, 1.0, 1e-9);
    if (c.height >= 0.0) EXPECT_NEAR(apex.y, c.height, 1e-9 * std::max(1.0, c.height));
    else EXPECT_NEAR(tent_length(apex.y), c.wanted, 1e-6);
    EXPECT_NEAR(position(p0).y, 0.0, 1e-12);
    EXPECT_NEAR(position(p2).y, 0.0, 1e-12);
  }
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

// Meeting an area by reshaping the free tent (0, 0)-(1, h)-(2, 0) about its chord: the area over
// the chord scales with the apex height. A reachable area is met, a small one through factors held
// at a tenth per step, and one beyond nineteen ten-fold steps is given up with the tent 10^19 times
// as high as it started (each step held at ten).
TEST_F(ReshapingTest, AreaStepsMeetOrStopAtTheirFactorAndStepLimits) {
  const double h = 1.5;
  struct Case {
    const char* name;
    double scale;  // wanted area over the chord, as a multiple of the tent's own
    bool met;
    double height;  // the apex height afterwards
  } cases[] = {
      {"a reachable area", 4.0 / 1.5, true, 4.0},
      {"a thousandth, three steps held at a tenth", 1e-3, true, 1.5e-3},
      {"beyond nineteen ten-fold steps", 1e25, false, 1.5e19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_hxb_loop_hub_g_node* const hub = tent(true, h);
    ZRV2_g_node* const p0 = tent_points[0];
    ZRV2_g_node* const p1 = tent_points[1];
    ZRV2_g_node* const p2 = tent_points[2];
    const double chord = hub->sum_runs_chord_areas(hub->arc_runs);
    const double over_chord = hub->sum_runs_segment_areas(hub->arc_runs);
    ASSERT_NEAR(std::fabs(over_chord), h, 1e-9);
    EXPECT_EQ(hub->reshape_to_area(chord + over_chord, chord + c.scale * over_chord), c.met);
    const ZRV2_vector_2d apex = position(p1);
    EXPECT_NEAR(apex.x, 1.0, 1e-9);
    EXPECT_NEAR(apex.y, c.height, 1e-9 * std::max(1.0, c.height));
    EXPECT_NEAR(position(p0).y, 0.0, 1e-12);
    EXPECT_NEAR(position(p2).y, 0.0, 1e-12);
  }
}

}  // namespace
}  // namespace loop_test
