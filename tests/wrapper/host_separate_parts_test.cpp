// Many separate rectangles through the host entry, each held to one fixed horizontal line: the line
// is copied into every part, several parts share a partition, and their copies merge there. Every
// size, incidence and angle is measured on the host's own model.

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

// These codes go to AddGeometry, FixGeometry and AddConstraint as the kind; the id says which
// entry of the host's model is meant.
constexpr int kPoint = 1, kLine = 2;
constexpr int kDistance = 1, kParallel = 5, kPerpendicular = 6, kCoincident = 7;
// One bound serves both lengths and the sines from cross_of_directions, so it is absolute and does
// not scale with the rectangle.
constexpr double kTolerance = 1e-6;

// The cross product of the line's direction with the offset to p, divided by the direction's
// length, is the distance to the unbounded line. For (0,0)-(2,0) and p = (5,3) it is |2*3 - 0*5| /
// 2 = 3. The line's two points must differ.
double off_line(const HostGeometry& line, const constraint::Vector3D& p) {
  const double dx = line.second.x - line.first.x, dy = line.second.y - line.first.y;
  return std::fabs(dx * (p.y - line.first.y) - dy * (p.x - line.first.x)) / std::hypot(dx, dy);
}

// The sine of the angle from a to b: 0 when parallel in either sense, +1 or -1 when perpendicular.
// Directions (1,0) and (0,2) give 2 / (1*2) = 1.
double cross_of_directions(const HostGeometry& a, const HostGeometry& b) {
  const double ax = a.second.x - a.first.x, ay = a.second.y - a.first.y;
  const double bx = b.second.x - b.first.x, by = b.second.y - b.first.y;
  return (ax * by - ay * bx) / (std::hypot(ax, ay) * std::hypot(bx, by));
}

// The container is declared after the maps and the log its host works on, so it is destroyed
// before them. It stays null until the test body makes it.
class HostSeparatePartsTest : public ::testing::Test {
 protected:
  // The model entry is filed first because AddGeometry passes only id, type and kind, no
  // coordinates. EXPECT is used since ASSERT cannot return from a non-void function.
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

  // Both arrays hold geometry ids; side[s] joins p[s] to p[(s + 1) % 4]. The doubles are the
  // wanted corner and size, not the displaced start.
  struct Rect {
    int p[4], side[4];  // corners counter-clockwise from the fixed one; bottom, right, top, left
    double x, y, w, h;
  };

  std::map<std::pair<int, int>, HostGeometry> geometries;
  std::map<int, HostConstraint> constraints;
  FakeHost::Log log;
  std::unique_ptr<constraint::ConstraintContainer_c> container;
  int next_id = 1, next_rule = 1;
};

TEST_F(HostSeparatePartsTest, RectanglesSharingAFixedLineSolveFromMovedStarts) {
  for (const int k : {40, 150}) {
    SCOPED_TRACE(std::to_string(k) + " rectangles");
    geometries.clear();
    constraints.clear();
    next_id = next_rule = 1;
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
    const int axis = add(kLine, {0, 0, 0}, {1, 0, 0}, true);
    std::vector<Rect> rects;
    for (int i = 0; i < k; ++i) {
      Rect r{};
      // Twenty to a row: i = 45 starts at (200, 60). Widths stay within 15 to 25 and heights
      // within 8 to 16, so the wanted rectangles never overlap.
      r.x = 40.0 * (i % 20);
      r.y = 30.0 * (i / 20);
      r.w = 20.0 + 5.0 * std::sin(1.3 * i);
      r.h = 12.0 + 4.0 * std::cos(0.7 * i);
      const double cx[4] = {r.x, r.x + r.w, r.x + r.w, r.x}, cy[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
      for (int c = 0; c < 4; ++c) {
        // The fixed corner cannot be moved by the solve, so it starts exactly in place; the others
        // start up to 0.3 off in each coordinate.
        const double d = c == 0 ? 0.0 : 0.3;
        r.p[c] =
            add(kPoint, {cx[c] + d * std::sin(1.7 * i + c), cy[c] + d * std::cos(2.3 * i + c), 0}, {0, 0, 0}, c == 0);
      }
      for (int s = 0; s < 4; ++s) {
        // Each side starts as a unit piece of its line, shifted by (0.2, -0.2) and turned by at
        // most 0.01 radians. For i = 0, s = 0 that is (0.2, -0.2) to (1.2, -0.2).
        const int a = s, b = (s + 1) % 4;
        const double t = 0.01 * std::sin(0.9 * i + s);
        const double dx = cx[b] - cx[a], dy = cy[b] - cy[a], n = std::hypot(dx, dy);
        const double ux = (dx * std::cos(t) - dy * std::sin(t)) / n, uy = (dx * std::sin(t) + dy * std::cos(t)) / n;
        r.side[s] = add(kLine, {cx[a] + 0.2, cy[a] - 0.2, 0}, {cx[a] + 0.2 + ux, cy[a] - 0.2 + uy, 0}, false);
      }
      for (int s = 0; s < 4; ++s) {
        constrain(kCoincident, r.p[s], r.side[s]);
        constrain(kCoincident, r.p[(s + 1) % 4], r.side[s]);
      }
      // Three free corners and four lines leave 14 unknowns. The eight incidences, four direction
      // rules and two distances give 14 equations, so dropping one leaves the rectangle loose.
      constrain(kParallel, r.side[0], axis);
      constrain(kPerpendicular, r.side[0], r.side[3]);
      constrain(kParallel, r.side[0], r.side[2]);
      constrain(kParallel, r.side[3], r.side[1]);
      constrain(kDistance, r.p[0], r.p[1], r.w);
      constrain(kDistance, r.p[1], r.p[2], r.h);
      rects.push_back(r);
    }
    ASSERT_EQ(container->Evaluate(), 1);
    for (const Rect& r : rects) {
      SCOPED_TRACE(::testing::Message() << "rectangle at " << r.x << " " << r.y);
      const HostGeometry& p0 = at(r.p[0]);
      EXPECT_NEAR(p0.first.x, r.x, kTolerance);
      EXPECT_NEAR(p0.first.y, r.y, kTolerance);
      for (int s = 0; s < 4; ++s) {
        EXPECT_NEAR(off_line(at(r.side[s]), at(r.p[s]).first), 0.0, kTolerance);
        EXPECT_NEAR(off_line(at(r.side[s]), at(r.p[(s + 1) % 4]).first), 0.0, kTolerance);
      }
      EXPECT_NEAR(cross_of_directions(at(r.side[0]), at(axis)), 0.0, kTolerance);
      // The sign depends on which way each line's two points run, so only the magnitude is
      // compared.
      EXPECT_NEAR(std::fabs(cross_of_directions(at(r.side[0]), at(r.side[3]))), 1.0, kTolerance);
      const HostGeometry& p1 = at(r.p[1]);
      const HostGeometry& p2 = at(r.p[2]);
      EXPECT_NEAR(std::hypot(p1.first.x - p0.first.x, p1.first.y - p0.first.y), r.w, kTolerance);
      EXPECT_NEAR(std::hypot(p2.first.x - p1.first.x, p2.first.y - p1.first.y), r.h, kTolerance);
    }
    // Released here, while the maps still hold this round's model; the next round clears them
    // before it makes a new container.
    container.reset();
  }
}

}  // namespace
