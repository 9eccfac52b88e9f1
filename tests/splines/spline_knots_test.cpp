/*
 * Exercises the helpers that choose knots and starting control points for a spline from its
 * conditions. Conditions are first reduced to parameter entries; averaging those gives the inner
 * knots of an open spline, while a periodic one repeats its knots a period apart on either side.
 * Starting control points are read off the polyline through the given positions at abscissae taken
 * from the knots, with fallbacks for too few positions or for a curve that already has the right
 * number of points. Expected values are worked out by hand, without a solve.
 */
#include <gtest/gtest.h>

#include <vector>

#include "spline_fixture.h"
#include "splines/spline_knots.h"
#include "zrv/zrv_enums.h"

namespace spline_test {
namespace {

constexpr double kTau = 2.220446049250313e-15;

using Conditions = std::vector<ZRV2_spline_condition_view>;

// Derivative conditions can leave the position out, since the polyline takes its corners from the
// position types.
ZRV2_spline_condition_view condition(int type, double t, V position = V()) {
  ZRV2_spline_condition_view c;
  c.type = type;
  c.parameter = t;
  c.position = position;
  return c;
}

std::vector<double> values(const Tarnis::zrv2::matrix::v1::vector& v) {
  return std::vector<double>(v.data(), v.data() + v.size());
}

void expect_values(const std::vector<double>& got, const std::vector<double>& want) {
  // A failed ASSERT leaves this helper but not the calling test; it keeps the loop from reading
  // past the shorter vector.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-14) << i;
}

constexpr int COI = ZRV_BS_ITYPE_COI;
constexpr int G_COI = ZRV_BS_ITYPE_G_COI;
constexpr int D1 = ZRV_BS_ITYPE_DERIV1;
constexpr int D2 = ZRV_BS_ITYPE_DERIV2;
constexpr int CURV = ZRV_BS_ITYPE_CURVATURE;
constexpr int DIR = ZRV_BS_ITYPE_DERIV1_DIR;
constexpr int LEN = ZRV_BS_ITYPE_DERIV1_LEN;

TEST(SplineKnotsTest, ParameterEntriesCountEquations) {
  struct Case {
    const char* name;
    Conditions conditions;
    std::vector<double> entries;
  };
  // Conditions at one parameter are counted together, and their equations are halved and rounded
  // up. Position and curvature make 3 equations and so 2 entries; a lone direction makes 1 and
  // still gets an entry; direction and length together make 2 and share one.
  const Case cases[] = {
      {"positions", {condition(COI, 0), condition(G_COI, 1), condition(COI, 2)}, {0, 1, 2}},
      {"position and derivative", {condition(COI, 0), condition(D1, 0), condition(COI, 1)}, {0, 0, 1}},
      {"position, direction and length", {condition(COI, 0), condition(DIR, 0), condition(LEN, 0)}, {0, 0}},
      {"position and curvature", {condition(COI, 1), condition(CURV, 1)}, {1, 1}},
      {"lone direction", {condition(DIR, 2)}, {2}},
      {"lone direction and length", {condition(COI, 0), condition(DIR, 1), condition(LEN, 1)}, {0, 1}},
      {"unknown types emit nothing", {condition(9, 0), condition(-1, 1), condition(COI, 2)}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tarnis::zrv2::matrix::v1::vector entries;
    const int n =
        zrv2_spline_parameter_entries(c.conditions.data(), static_cast<int>(c.conditions.size()), kTau, entries);
    EXPECT_EQ(n, static_cast<int>(c.entries.size()));
    expect_values(values(entries), c.entries);
  }
}

TEST(SplineKnotsTest, OpenKnotsByAveraging) {
  Tarnis::zrv2::matrix::v1::vector knots;
  const Conditions four = {condition(COI, 0), condition(COI, 1), condition(COI, 2), condition(COI, 3)};
  EXPECT_EQ(zrv2_knots_from_conditions(four.data(), 4, 0, 4, 0.0, kTau, knots), 8);
  // Four entries with order 4 give four control points and 8 knots, which the two clamped ends use
  // up, so the parameters 1 and 2 leave no trace.
  expect_values(values(knots), {0, 0, 0, 0, 3, 3, 3, 3});

  const Conditions hermite = {condition(COI, 0), condition(D1, 0),  condition(COI, 1),
                              condition(D1, 1),  condition(COI, 2), condition(D1, 2)};
  // The entries are 0, 0, 1, 1, 2, 2. An inner knot is the mean of three successive entries,
  // starting from the second: (0 + 1 + 1) / 3 = 2/3, then (1 + 1 + 2) / 3 = 4/3.
  EXPECT_EQ(zrv2_knots_from_conditions(hermite.data(), 6, 0, 4, 0.0, kTau, knots), 10);
  expect_values(values(knots), {0, 0, 0, 0, 2.0 / 3.0, 4.0 / 3.0, 2, 2, 2, 2});
}

TEST(SplineKnotsTest, PeriodicKnotsKeepParametersForEvenOrderAndMidpointsForOdd) {
  Tarnis::zrv2::matrix::v1::vector knots;
  const double t[] = {0, 1, 2, 3};
  // The count is entries plus twice the order less one: 4 + 7 = 11, and 3 + 5 = 8 for the odd
  // order below. The period itself starts at index order - 1, here the knot 0 at index 3.
  EXPECT_EQ(zrv2_knots_from_parameter_entries(1, 4, t, 4, 4.0, 0, kTau, knots), 11);
  expect_values(values(knots), {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7});

  const double u[] = {0, 1, 3};
  EXPECT_EQ(zrv2_knots_from_parameter_entries(1, 3, u, 3, 4.0, 0, kTau, knots), 8);
  // Within the period the knots are the start 0, the midpoint 2 of 1 and 3, and the midpoint 3.5
  // of 3 and the period end 4. The others are these shifted by 4, such as -0.5 = 3.5 - 4 and 6 = 2
  // + 4.
  expect_values(values(knots), {-2, -0.5, 0, 2, 3.5, 4, 6, 7.5});
}

TEST(SplineKnotsTest, PeriodicCoincidingKnotsArePulledApart) {
  // Hermite pairs at 0 and 1 closed at 2: entries 0, 0, 1, 1; the doubles are pulled by 0.75.
  const Conditions c = {condition(COI, 0), condition(D1, 0), condition(COI, 1), condition(D1, 1)};
  ASSERT_EQ(zrv2_conditions_are_hermite(c.data(), 4, kTau), 1);
  Tarnis::zrv2::matrix::v1::vector knots;
  ASSERT_EQ(zrv2_knots_from_conditions(c.data(), 4, 1, 4, 2.0, kTau, knots), 11);
  const std::vector<double> k = values(knots);
  // Indices 3 to 7 span one period. The second of two equal knots moves a quarter of the way to
  // the next value: 0.75 * 0 + 0.25 * 1 = 0.25, and 0.75 * 1 + 0.25 * 2 = 1.25.
  expect_values(std::vector<double>(k.begin() + 3, k.begin() + 8), {0, 0.25, 1, 1.25, 2});
  // The pulled knots are what repeats outside the period: 1.25 - 2 = -0.75 here and 0.25 + 2 =
  // 2.25 below.
  EXPECT_NEAR(k[2], -0.75, 1e-14);
  EXPECT_NEAR(k[8], 2.25, 1e-14);
}

TEST(SplineKnotsTest, HermiteTest) {
  struct Case {
    const char* name;
    Conditions conditions;
    int expected;
  };
  // A group is the conditions at one parameter. It needs a single position with a first
  // derivative, given whole or as direction and length, and the last group may still lack the
  // derivative. A second derivative or a negative type rules the set out, while an empty set
  // passes.
  const Case cases[] = {
      {"pairs, last group open",
       {condition(COI, 0), condition(D1, 0), condition(G_COI, 1), condition(DIR, 1), condition(LEN, 1),
        condition(COI, 2)},
       1},
      {"closed group without derivative", {condition(COI, 0), condition(COI, 1), condition(D1, 1)}, 0},
      {"second derivative", {condition(COI, 0), condition(D1, 0), condition(D2, 0), condition(COI, 1)}, 0},
      {"two positions in a group", {condition(COI, 0), condition(COI, 0), condition(D1, 0)}, 0},
      {"negative type", {condition(-1, 0)}, 0},
      {"empty", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zrv2_conditions_are_hermite(c.conditions.data(), static_cast<int>(c.conditions.size()), kTau),
              c.expected);
  }
}

TEST(SplineKnotsTest, InitialControlPointsAlongThePolyline) {
  const Conditions c = {condition(COI, 0, V(0, 0)), condition(COI, 1, V(1, 0)), condition(DIR, 1),
                        condition(COI, 2, V(1, 1)), condition(G_COI, 3, V(2, 1))};
  // With order 3 the abscissa of a control point is the mean of two successive knots, from the
  // second knot on: 0, 0.75, 2.25 and 3. The direction at 1 adds no corner, so 2.25 lies a quarter
  // of the way from (1, 1) to (2, 1).
  const double knots[] = {0, 0, 0, 1.5, 3, 3, 3};
  ZRV2_small_point_array cps;
  zrv2_initial_control_points(4, 3, 0, knots, c.data(), static_cast<int>(c.size()), 0.0, nullptr, 0.0, kTau, cps);
  ASSERT_EQ(cps.count(), 4);
  expect_point(cps[0], 0, 0);
  expect_point(cps[1], 0.75, 0);  // abscissa 0.75 on the first leg
  expect_point(cps[2], 1.25, 1);  // abscissa 2.25 on the last leg
  expect_point(cps[3], 2, 1);
}

TEST(SplineKnotsTest, InitialControlPointsFromOnePositionFollowAFixedLine) {
  const Conditions c = {condition(COI, 0, V(1, 2)), condition(D1, 0)};
  ZRV2_small_point_array cps;
  // A single position gives no leg to walk along, so the knots may be null here. The points leave
  // (1, 2) in steps of 0.125 times the fixed direction.
  zrv2_initial_control_points(4, 4, 0, nullptr, c.data(), 2, 0.0, nullptr, 0.0, kTau, cps);
  for (int i = 0; i < 4; ++i) expect_point(cps[i], 1 + i * 0.125 * 0.345983492394, 2 - i * 0.125 * 0.489654856);
  // With a valid box the step is its extent over twice the count; no position starts at the origin.
  zrv2_initial_control_points(4, 4, 0, nullptr, nullptr, 0, 0.0, nullptr, 8.0, kTau, cps);
  // The step is 8 / (2 * 4) = 1, so the last point lies three whole steps from the origin.
  expect_point(cps[3], 3 * 0.345983492394, -3 * 0.489654856);
}

// A closed curve: abscissae outside the period move in by one period, and the last leg runs from the
// last position back to the first.
TEST(SplineKnotsTest, InitialControlPointsOfAClosedCurveWrapAround) {
  const Conditions c = {condition(COI, 0, V(0, 0)), condition(COI, 1, V(1, 0)), condition(COI, 2, V(1, 1)),
                        condition(COI, 3, V(0, 1))};
  const double t[] = {0, 1, 2, 3};
  Tarnis::zrv2::matrix::v1::vector knots;
  ASSERT_EQ(zrv2_knots_from_parameter_entries(1, 4, t, 4, 4.0, 0, kTau, knots), 11);
  const std::vector<double> k = values(knots);
  ZRV2_small_point_array cps;
  // Seven points are four distinct ones and three repeats. The first abscissa is the mean of -2,
  // -1 and 0, which is -1 and moves in to 3, hence (0, 1); the sixth is 4 and moves in to 0, hence
  // (0, 0).
  zrv2_initial_control_points(7, 4, 1, k.data(), c.data(), 4, 4.0, nullptr, 0.0, kTau, cps);
  ASSERT_EQ(cps.count(), 7);
  const V expected[7] = {V(0, 1), V(0, 0), V(1, 0), V(1, 1), V(0, 1), V(0, 0), V(1, 0)};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    expect_point(cps[i], expected[i].x, expected[i].y);
  }
  // A box of no extent (a model of one point) gives no step of its own: the points still spread.
  zrv2_initial_control_points(4, 4, 0, nullptr, nullptr, 0, 0.0, nullptr, 0.0, kTau, cps);
  expect_point(cps[2], 2 * 0.125 * 0.345983492394, -2 * 0.125 * 0.489654856);
}

class SplineStartTest : public SplineFixture {};

TEST_F(SplineStartTest, CurvesWithTheRightCountGiveTheirOwnPoints) {
  auto s = make(3, {V(0, 0), V(1, 2), V(2, 0)}, {0, 0, 0, 1, 1, 1});
  ZRV2_small_point_array cps;
  // The curve has the three points asked for, so they are taken over and neither knots nor
  // conditions are needed.
  zrv2_initial_control_points(3, 3, 0, nullptr, nullptr, 0, 0.0, s.get(), 0.0, kTau, cps);
  expect_point(cps[1], 1, 2);
  ZRV2_small_point_array filled(3);
  // Nothing is marked known, yet the points come from the curve; without a curve such an array
  // stays as it is, as the last case of the next test shows.
  const int known[] = {0, 0, 0};
  zrv2_fill_missing_control_points(filled, known, 3, s.get());
  expect_point(filled[1], 1, 2);
}

TEST(SplineKnotsTest, MissingControlPointsAreInterpolatedAndExtrapolated) {
  struct Case {
    const char* name;
    std::vector<int> known;
    std::vector<V> given;
    std::vector<V> expected;
  };
  // Between two known points the gap is divided evenly by index: from (1, 1) at 1 to (4, 7) at 4
  // the step is (1, 2). Ends continue with the step of the known points beside them, so index 0
  // becomes (1, 1) - (1, 2) = (0, -1).
  const Case cases[] = {
      {"gap and leading end",
       {0, 1, 0, 0, 1},
       {V(), V(1, 1), V(), V(), V(4, 7)},
       {V(0, -1), V(1, 1), V(2, 3), V(3, 5), V(4, 7)}},
      {"trailing end", {1, 1, 0, 0}, {V(0, 0), V(1, 2), V(), V()}, {V(0, 0), V(1, 2), V(2, 4), V(3, 6)}},
      {"all known", {1, 1}, {V(5, 5), V(6, 6)}, {V(5, 5), V(6, 6)}},
      {"none known", {0, 0, 0}, {V(), V(), V()}, {V(), V(), V()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.known.size());
    ZRV2_small_point_array p(n);
    for (int i = 0; i < n; ++i) p[i] = c.given[static_cast<std::size_t>(i)];
    zrv2_fill_missing_control_points(p, c.known.data(), n, nullptr);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      expect_point(p[i], c.expected[static_cast<std::size_t>(i)].x, c.expected[static_cast<std::size_t>(i)].y);
    }
  }
}

}  // namespace
}  // namespace spline_test
