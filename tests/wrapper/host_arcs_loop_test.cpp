// A closed loop of rigid arcs through the host entry: a regular N-gon held by its side lengths, every
// corner but three held by the turn between its two sides, the three free corners spread around the
// loop. It is three rigid arcs pinned at those corners into a triangle of bodies: only 2-connected
// at every pair of pins, so node-by-node placement stalls and the model goes to the split (or to the
// numerical solver). Every length, incidence and turn is measured on the host's own model.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_host.h"
#include "zrv/host.h"

namespace {

using host_test::FakeHost;
using host_test::HostConstraint;
using host_test::HostGeometry;

constexpr double kPi = 3.14159265358979323846;
constexpr int kPoint = 1, kLine = 2;
constexpr int kDistance = 1, kAngle = 2, kParallel = 5, kCoincident = 7;
constexpr double kTolerance = 1e-6;

double heading_of(const HostGeometry& line) {
  return std::atan2(line.second.y - line.first.y, line.second.x - line.first.x);
}

// Turn from line a to line b, folded into [0, pi) as the host reports angles.
double turn(double from, double to) {
  double t = std::fmod(to - from, kPi);
  return t < 0.0 ? t + kPi : t;
}

double off_line(const HostGeometry& line, const constraint::Vector3D& p) {
  const double dx = line.second.x - line.first.x, dy = line.second.y - line.first.y;
  return std::fabs(dx * (p.y - line.first.y) - dy * (p.x - line.first.x)) / std::hypot(dx, dy);
}

class HostArcsLoopTest : public ::testing::Test {
 protected:
  struct Side {
    int start, end, line;
    double length;
  };
  struct Corner {
    int before, after;  // lines
    double turn;
  };

  int add(int kind, constraint::Vector3D first, constraint::Vector3D second, bool fixed) {
    const int id = next_id++;
    HostGeometry g;
    g.kind = kind;
    g.first = first;
    g.second = second;
    geometries[{id, 0}] = g;
    EXPECT_EQ(container->AddGeometry(id, 0, kind), 1) << id;
    if (fixed) {
      EXPECT_EQ(container->FixGeometry(id, 0, kind), 1) << id;
    }
    return id;
  }
  void constrain(int kind, int first, int second, double value = 0.0) {
    const int id = next_rule++;
    HostConstraint c;
    c.first_id = first;
    c.second_id = second;
    c.value = value;
    constraints[id] = c;
    EXPECT_EQ(container->AddConstraint(id, kind, 0), 1) << id;
  }
  const HostGeometry& at(int id) { return geometries[{id, 0}]; }

  // The loop drawn off its solution: every free point moved by up to `amount`, every line turned a
  // little and shifted, differently per geometry.
  void build_loop(int n, double amount, double phase) {
    geometries.clear();
    constraints.clear();
    sides.clear();
    corners.clear();
    next_id = next_rule = 1;
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
    axis = add(kLine, {0, 0, 0}, {1, 0, 0}, true);
    const double radius = 10.0 * n / (2.0 * kPi);
    std::vector<std::pair<double, double>> corner(n);
    for (int i = 0; i < n; ++i) {
      const double a = -kPi / 2.0 - kPi / n + 2.0 * kPi * i / n;
      corner[i] = {radius * std::cos(a), radius * std::sin(a)};
    }
    std::vector<int> p(n), s(n);
    for (int i = 0; i < n; ++i) {
      const double dx = i == 0 ? 0.0 : amount * std::sin(1.7 * i + phase),
                   dy = i == 0 ? 0.0 : amount * std::cos(2.3 * i + phase);
      p[i] = add(kPoint, {corner[i].first + dx, corner[i].second + dy, 0}, {0, 0, 0}, i == 0);
    }
    std::vector<double> headings(n);
    for (int i = 0; i < n; ++i) {
      const auto [ax, ay] = corner[i];
      const auto [bx, by] = corner[(i + 1) % n];
      headings[i] = std::atan2(by - ay, bx - ax);
      const double t = headings[i] + 0.02 * std::sin(0.9 * i + phase), shift = amount * std::cos(1.1 * i + phase);
      s[i] = add(kLine, {ax + shift, ay - shift, 0}, {ax + shift + std::cos(t), ay - shift + std::sin(t), 0}, false);
    }
    constrain(kParallel, s[0], axis);
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      const double length = std::hypot(corner[j].first - corner[i].first, corner[j].second - corner[i].second);
      constrain(kCoincident, p[i], s[i]);
      constrain(kCoincident, p[j], s[i]);
      constrain(kDistance, p[i], p[j], length);
      sides.push_back({p[i], p[j], s[i], length});
      const bool free_corner = i == n / 3 || i == (2 * n) / 3 || i == n - 1;
      if (free_corner) continue;
      const double t = turn(headings[i], headings[j]);
      constrain(kAngle, s[i], s[j], t);
      corners.push_back({s[i], s[j], t});
    }
  }

  void expect_loop_holds() {
    for (const Side& side : sides) {
      SCOPED_TRACE(::testing::Message() << "side on line " << side.line);
      const HostGeometry& a = at(side.start);
      const HostGeometry& b = at(side.end);
      EXPECT_NEAR(std::hypot(b.first.x - a.first.x, b.first.y - a.first.y), side.length, kTolerance);
      EXPECT_NEAR(off_line(at(side.line), a.first), 0.0, kTolerance);
      EXPECT_NEAR(off_line(at(side.line), b.first), 0.0, kTolerance);
    }
    for (const Corner& c : corners) {
      SCOPED_TRACE(::testing::Message() << "turn from line " << c.before << " to " << c.after);
      EXPECT_NEAR(std::sin(turn(heading_of(at(c.before)), heading_of(at(c.after))) - c.turn), 0.0, kTolerance);
    }
    EXPECT_NEAR(std::sin(heading_of(at(sides.front().line))), 0.0, kTolerance);
  }

  std::map<std::pair<int, int>, HostGeometry> geometries;
  std::map<int, HostConstraint> constraints;
  FakeHost::Log log;
  std::unique_ptr<constraint::ConstraintContainer_c> container;
  std::vector<Side> sides;
  std::vector<Corner> corners;
  int next_id = 1, next_rule = 1, axis = 0;
};

TEST_F(HostArcsLoopTest, ThreeRigidArcsPinnedIntoATriangleSolveFromMovedStarts) {
  struct Case {
    int n;
    double amount, phase;
  };
  for (const Case& c : {Case{6, 0.3, 0.3}, Case{10, 0.3, 0.3}, Case{10, 0.6, 2.1}, Case{11, 0.4, 1.0},
                        Case{30, 0.3, 0.3}, Case{60, 0.3, 4.0}}) {
    SCOPED_TRACE(std::to_string(c.n) + " corners, start moved by " + std::to_string(c.amount) + " phase " +
                 std::to_string(c.phase));
    build_loop(c.n, c.amount, c.phase);
    EXPECT_EQ(container->Evaluate(), 1);
    expect_loop_holds();
  }
}

}  // namespace
