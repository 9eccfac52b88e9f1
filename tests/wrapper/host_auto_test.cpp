// Automatic constraining and dimensioning through the host entry: a rectangle drawn a hair off and an
// under-defined sketch, with the proposals the host receives checked against its own geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "wrapper/fake_host.h"
#include "zrv/host.h"

namespace {

using host_test::FakeHost;
using host_test::HostConstraint;
using host_test::HostGeometry;

constexpr int kPoint = 1, kLine = 2;
constexpr int kHostParallel = 5, kHostPerpendicular = 6, kHostCoincident = 7;

class HostAutoTest : public ::testing::Test {
 protected:
  HostAutoTest() {
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
  }

  int add_point(int id, double x, double y) {
    HostGeometry g;
    g.kind = kPoint;
    g.first = {x, y, 0};
    geometries[{id, 0}] = g;
    return container->AddGeometry(id, 0, kPoint);
  }
  int add_line(int id, double x1, double y1, double x2, double y2) {
    HostGeometry g;
    g.kind = kLine;
    g.first = {x1, y1, 0};
    g.second = {x2, y2, 0};
    geometries[{id, 0}] = g;
    return container->AddGeometry(id, 0, kLine);
  }

  // |sin| and |cos| of the angle between two host lines; distance of a host point to a host line.
  double sin_between(int a, int b) {
    const HostGeometry& p = geometries[{a, 0}];
    const HostGeometry& q = geometries[{b, 0}];
    const double ux = p.second.x - p.first.x, uy = p.second.y - p.first.y;
    const double vx = q.second.x - q.first.x, vy = q.second.y - q.first.y;
    return std::fabs(ux * vy - uy * vx) / (std::hypot(ux, uy) * std::hypot(vx, vy));
  }
  double cos_between(int a, int b) {
    const HostGeometry& p = geometries[{a, 0}];
    const HostGeometry& q = geometries[{b, 0}];
    const double ux = p.second.x - p.first.x, uy = p.second.y - p.first.y;
    const double vx = q.second.x - q.first.x, vy = q.second.y - q.first.y;
    return std::fabs(ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
  }
  double distance(int point, int line) {
    const HostGeometry& p = geometries[{point, 0}];
    const HostGeometry& l = geometries[{line, 0}];
    const double ux = l.second.x - l.first.x, uy = l.second.y - l.first.y;
    return std::fabs(ux * (p.first.y - l.first.y) - uy * (p.first.x - l.first.x)) / std::hypot(ux, uy);
  }

  std::map<std::pair<int, int>, HostGeometry> geometries;
  std::map<int, HostConstraint> constraints;
  FakeHost::Log log;
  std::unique_ptr<constraint::ConstraintContainer_c> container;
};

}  // namespace

// Corners 1-4 and sides 11-14 of a 10 x 5 rectangle, each a hair off (within the host's tolerances of
// 1e-4 and 1e-7 radians): every corner is proposed on its two sides, opposite sides as parallel and
// neighbouring sides as perpendicular, and nothing that does not hold.
TEST_F(HostAutoTest, RoughRectangleProposalsReachTheHost) {
  const double x[4] = {0.0, 10.00003, 10.00002, -0.00001};
  const double y[4] = {0.0, 0.0, 5.00002, 5.00001};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(add_point(1 + i, x[i], y[i]), 1);
  // Sides through the exact corners of the rectangle, turned by less than 1e-7.
  ASSERT_EQ(add_line(11, 0, 0, 10, 2e-7), 1);
  ASSERT_EQ(add_line(12, 10, 0, 10 - 1e-7, 5), 1);
  ASSERT_EQ(add_line(13, 10, 5, 0, 5 + 3e-7), 1);
  ASSERT_EQ(add_line(14, 0, 5, 0, 0), 1);
  ASSERT_EQ(container->AutoConstrain(0, 0, 0, 0, 0x3ff), 1);

  std::set<std::pair<int, int>> coincident, parallel, perpendicular;
  for (const auto& r : log.auto_constraints) {
    ASSERT_NE(r.id, 0);
    ASSERT_NE(r.other_id, 0);
    const std::pair<int, int> key{std::min(r.id, r.other_id), std::max(r.id, r.other_id)};
    switch (r.kind) {
      case kHostCoincident:
        ASSERT_LT(key.first, 10);
        ASSERT_GT(key.second, 10);
        EXPECT_LT(distance(key.first, key.second), 1e-4);
        coincident.insert(key);
        break;
      case kHostParallel:
        EXPECT_LT(sin_between(key.first, key.second), 1e-7);
        parallel.insert(key);
        break;
      case kHostPerpendicular:
        EXPECT_LT(cos_between(key.first, key.second), 1e-7);
        perpendicular.insert(key);
        break;
      default:
        ADD_FAILURE() << "unexpected host kind " << r.kind;
    }
  }
  const std::set<std::pair<int, int>> corners = {{1, 11}, {2, 11}, {2, 12}, {3, 12},
                                                 {3, 13}, {4, 13}, {4, 14}, {1, 14}};
  EXPECT_EQ(coincident, corners);
  EXPECT_EQ(parallel, (std::set<std::pair<int, int>>{{11, 13}, {12, 14}}));
  EXPECT_FALSE(perpendicular.empty());
}

// The host asks for dimensions of an evaluated, under-defined sketch: a point free beside a fixed
// point gets a distance whose value is the distance the host measures.
TEST_F(HostAutoTest, AutoDimensionProposesMeasuredDimensions) {
  EXPECT_EQ(container->AutoDimension(0, 0, 0, 0, 0), 0);  // nothing evaluated yet
  ASSERT_EQ(add_point(1, 0, 0), 1);
  ASSERT_EQ(container->FixGeometry(1, 0, kPoint), 1);
  ASSERT_EQ(add_point(2, 3, 4), 1);
  container->Evaluate();
  ASSERT_EQ(container->AutoDimension(0, 0, 0, 0, 0), 1);
  ASSERT_FALSE(log.auto_dimensions.empty());
  for (const auto& r : log.auto_dimensions) {
    EXPECT_EQ(std::min(r.id, r.other_id), 1);
    EXPECT_EQ(std::max(r.id, r.other_id), 2);
    EXPECT_EQ(r.kind, 1);  // host distance
  }
}

// A mask keeps the host's run to its kinds: corners only, then right angles only.
TEST_F(HostAutoTest, MaskLimitsTheKindsTheHostReceives) {
  const double x[4] = {0.0, 10.00003, 10.00002, -0.00001};
  const double y[4] = {0.0, 0.0, 5.00002, 5.00001};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(add_point(1 + i, x[i], y[i]), 1);
  ASSERT_EQ(add_line(11, 0, 0, 10, 2e-7), 1);
  ASSERT_EQ(add_line(12, 10, 0, 10 - 1e-7, 5), 1);
  ASSERT_EQ(add_line(13, 10, 5, 0, 5 + 3e-7), 1);
  ASSERT_EQ(add_line(14, 0, 5, 0, 0), 1);

  // The run's mask bits: 0x4 points on lines (coincident), 0x20 right angles.
  constexpr int kCoincidentBit = 0x4, kPerpendicularBit = 0x20;
  ASSERT_EQ(container->AutoConstrain(0, 0, 0, 0, kCoincidentBit), 1);
  EXPECT_EQ(log.auto_constraints.size(), 8u);
  for (const auto& r : log.auto_constraints) EXPECT_EQ(r.kind, kHostCoincident);

  log.auto_constraints.clear();
  ASSERT_EQ(container->AutoConstrain(0, 0, 0, 0, kPerpendicularBit), 1);
  ASSERT_FALSE(log.auto_constraints.empty());
  for (const auto& r : log.auto_constraints) {
    EXPECT_EQ(r.kind, kHostPerpendicular);
    EXPECT_LT(cos_between(r.id, r.other_id), 1e-7);
  }
}

// The host adds the dimensions proposed for a line free beside a fixed line and a fixed point:
// evaluated again, nothing moved, and nothing is left to propose.
TEST_F(HostAutoTest, ProposedDimensionsOnceAddedLeaveNothingFree) {
  ASSERT_EQ(add_line(11, 0, 0, 10, 0), 1);
  ASSERT_EQ(container->FixGeometry(11, 0, kLine), 1);
  ASSERT_EQ(add_point(1, 0, 3), 1);
  ASSERT_EQ(container->FixGeometry(1, 0, kPoint), 1);
  ASSERT_EQ(add_line(12, 2, 1, 2 + std::cos(0.5), 1 + std::sin(0.5)), 1);
  const double offset = distance(1, 12);
  ASSERT_EQ(container->Evaluate(), 1);

  ASSERT_EQ(container->AutoDimension(0, 0, 0, 0, 0), 1);
  ASSERT_FALSE(log.auto_dimensions.empty());
  ASSERT_EQ(log.auto_dimension_values.size(), log.auto_dimensions.size());
  for (std::size_t i = 0; i < log.auto_dimensions.size(); ++i) {
    const auto& r = log.auto_dimensions[i];
    const int id = 100 + static_cast<int>(i);
    constraints[id] =
        HostConstraint{r.id, r.type, r.other_id, r.other_type, log.auto_dimension_values[i], {0, 0, 0}, 1};
    ASSERT_EQ(container->AddConstraint(id, r.kind, 0), 1) << "proposal kind " << r.kind;
  }

  ASSERT_EQ(container->Evaluate(), 1);
  EXPECT_NEAR(distance(1, 12), offset, 1e-9);
  EXPECT_NEAR(sin_between(12, 11), std::sin(0.5), 1e-9);
  log.auto_dimensions.clear();
  ASSERT_EQ(container->AutoDimension(0, 0, 0, 0, 0), 1);
  EXPECT_TRUE(log.auto_dimensions.empty());
}

// A radius names one geometry: the host receives it with other id 0 and the circle's radius.
TEST_F(HostAutoTest, RadiusProposalsReachTheHost) {
  constexpr int kHostRadius = 4, kCircle = 6;
  HostGeometry wheel;
  wheel.kind = kCircle;
  wheel.centre = {8, 8, 0};
  wheel.radius = 2.5;
  geometries[{21, 0}] = wheel;
  ASSERT_EQ(container->AddGeometry(21, 0, kCircle), 1);
  container->Evaluate();
  ASSERT_EQ(container->AutoDimension(0, 0, 0, 0, 0), 1);
  bool radius = false;
  for (std::size_t i = 0; i < log.auto_dimensions.size(); ++i) {
    const auto& r = log.auto_dimensions[i];
    if (r.kind != kHostRadius) continue;
    EXPECT_EQ(r.id, 21);
    EXPECT_EQ(r.other_id, 0);
    EXPECT_EQ(r.other_type, 0);
    EXPECT_NEAR(log.auto_dimension_values[i], 2.5, 1e-9);
    radius = true;
  }
  EXPECT_TRUE(radius);
}
