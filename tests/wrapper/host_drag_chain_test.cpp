// Drags of a long well-defined chain through the host entry: its group is large enough for the rank
// test to be decided within the Jacobian's band, and every length, turn and incidence must still
// hold on the host's own model after each drag.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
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

struct Segment {
  int start, end, line;
  double length, turn;  // turn from the segment before (radians, in [0, pi)); unused for the first
};

double heading_of(const HostGeometry& line) {
  return std::atan2(line.second.y - line.first.y, line.second.x - line.first.x);
}

// Turn from line a to line b, folded into [0, pi) as the host reports angles.
double turn(const HostGeometry& a, const HostGeometry& b) {
  double t = std::fmod(heading_of(b) - heading_of(a), kPi);
  return t < 0.0 ? t + kPi : t;
}

double off_line(const HostGeometry& line, const constraint::Vector3D& p) {
  const double dx = line.second.x - line.first.x, dy = line.second.y - line.first.y;
  return std::fabs(dx * (p.y - line.first.y) - dy * (p.x - line.first.x)) / std::hypot(dx, dy);
}

class HostChainDragTest : public ::testing::Test {
 protected:
  HostChainDragTest() {
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
  }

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

  // n segments from a fixed point, drawn off their solution; the first parallel to a fixed axis.
  // Without angles only the lengths and the first direction hold the chain (under-defined).
  void build_chain(int n, bool with_angles = true) {
    axis = add(kLine, {0, 0, 0}, {1, 0, 0}, true);
    int previous = add(kPoint, {0, 0, 0}, {0, 0, 0}, true);
    double x = 0.0, y = 0.0, heading = 0.0, previous_heading = 0.0;
    for (int i = 0; i < n; ++i) {
      if (i > 0) heading += 0.35 * std::sin(0.7 * i) + 0.1;
      const double length = 10.0 + 3.0 * std::sin(1.3 * i);
      const double nx = x + length * std::cos(heading), ny = y + length * std::sin(heading);
      const int p = add(kPoint, {nx + 0.3 * std::sin(1.7 * i), ny + 0.3 * std::cos(2.3 * i), 0}, {0, 0, 0}, false);
      const int s = add(kLine, {x, y, 0}, {nx + 0.01 * i, ny, 0}, false);
      double t = std::fmod(heading - previous_heading, kPi);
      if (t < 0.0) t += kPi;
      constrain(kCoincident, previous, s);
      constrain(kCoincident, p, s);
      constrain(kDistance, previous, p, length);
      if (i == 0) {
        constrain(kParallel, s, axis);
      } else if (with_angles) {
        constrain(kAngle, segments.back().line, s, t);
        last_angle = next_rule - 1;
      }
      segments.push_back({previous, p, s, length, t});
      previous = p;
      previous_heading = heading;
      x = nx;
      y = ny;
    }
  }

  void expect_chain_holds(bool with_angles = true) {
    for (std::size_t i = 0; i < segments.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "segment " << i);
      const Segment& s = segments[i];
      const HostGeometry& line = at(s.line);
      EXPECT_NEAR(std::hypot(at(s.end).first.x - at(s.start).first.x, at(s.end).first.y - at(s.start).first.y),
                  s.length, kTolerance);
      EXPECT_NEAR(off_line(line, at(s.start).first), 0.0, kTolerance);
      EXPECT_NEAR(off_line(line, at(s.end).first), 0.0, kTolerance);
      if (i == 0) {
        EXPECT_NEAR(std::sin(heading_of(line)), 0.0, kTolerance);
      } else if (with_angles && !(angles_removed != 0 && i + 1 == segments.size())) {
        const double d = turn(at(segments[i - 1].line), line) - s.turn;
        EXPECT_NEAR(std::sin(d), 0.0, kTolerance);
      }
    }
  }

  std::map<std::pair<int, int>, HostGeometry> geometries;
  std::map<int, HostConstraint> constraints;
  FakeHost::Log log;
  std::unique_ptr<constraint::ConstraintContainer_c> container;
  std::vector<Segment> segments;
  int next_id = 1, next_rule = 1, axis = 0;
  int last_angle = 0;      // the id of the angle at the start of the last segment
  int angles_removed = 0;  // 1 once that angle is gone: the last turn is then free
};

constraint::Transform3D shift_by(double dx, double dy) {
  constraint::Transform3D t{};
  t.m[0][0] = t.m[1][1] = t.m[2][2] = t.m[3][3] = 1.0;
  t.m[0][3] = dx;
  t.m[1][3] = dy;
  return t;
}

double distance(const constraint::Vector3D& a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

TEST_F(HostChainDragTest, DraggedLongChainKeepsEveryConstraint) {
  build_chain(40);
  ASSERT_EQ(container->Evaluate(), 1);
  expect_chain_holds();
  const int last = segments.back().end;
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(::testing::Message() << "drag " << step);
    constraint::Transform3D shift{};
    shift.m[0][0] = shift.m[1][1] = shift.m[2][2] = shift.m[3][3] = 1.0;
    shift.m[0][3] = step % 2 == 0 ? 0.05 : -0.05;
    shift.m[1][3] = 0.5 * shift.m[0][3];
    EXPECT_EQ(container->Drag({last}, {0}, shift), 1);
    expect_chain_holds();
  }
}

// The last point of a well-defined chain cannot move: a drag leaves it where it was, and every
// constraint holds.
TEST_F(HostChainDragTest, WellDefinedChainEndStaysPut) {
  build_chain(12);
  ASSERT_EQ(container->Evaluate(), 1);
  const int last = segments.back().end;
  const constraint::Vector3D before = at(last).first;
  EXPECT_EQ(container->Drag({last}, {0}, shift_by(0.4, -0.3)), 1);
  expect_chain_holds();
  EXPECT_LT(distance(at(last).first, before.x, before.y), kTolerance);
}

// Drags of under-defined geometry follow the pointer: the end of a chain held by lengths only goes
// where it is dragged, and so does the end of a well-defined chain once the angle at the start of
// its last segment is erased (the last solve found that end well-defined; the erasure frees it).
TEST_F(HostChainDragTest, UnderDefinedChainEndFollowsThePointer) {
  struct Case {
    const char* name;
    bool with_angles;
    bool erase_last_angle;
  };
  const Case cases[] = {{"lengths only", false, false}, {"last angle erased", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    geometries.clear();
    constraints.clear();
    segments.clear();
    next_id = next_rule = 1;
    angles_removed = 0;
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
    build_chain(8, c.with_angles);
    ASSERT_EQ(container->Evaluate(), 1);
    if (c.erase_last_angle) {
      ASSERT_EQ(container->RemoveConstraint(last_angle), 1);
      angles_removed = 1;
    }
    const int last = segments.back().end;
    // Across the last segment, so that only a turn (not a stretch) can follow.
    const HostGeometry& line = at(segments.back().line);
    const double h = heading_of(line);
    const double dx = -0.2 * std::sin(h), dy = 0.2 * std::cos(h);
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(::testing::Message() << "drag " << step);
      const constraint::Vector3D before = at(last).first;
      EXPECT_EQ(container->Drag({last}, {0}, shift_by(dx, dy)), 1);
      expect_chain_holds(c.with_angles);
      EXPECT_LT(distance(at(last).first, before.x + dx, before.y + dy), 0.02);
    }
  }
}

// A middle point of a chain held by lengths only follows the pointer too: dragged across the
// segment that ends at it, the chain turns at its joints and every length holds.
TEST_F(HostChainDragTest, UnderDefinedChainMiddlePointFollowsThePointer) {
  build_chain(8, false);
  ASSERT_EQ(container->Evaluate(), 1);
  const int middle = segments[3].end;
  const double h = heading_of(at(segments[3].line));
  const double dx = -0.2 * std::sin(h), dy = 0.2 * std::cos(h);
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(::testing::Message() << "drag " << step);
    const constraint::Vector3D before = at(middle).first;
    EXPECT_EQ(container->Drag({middle}, {0}, shift_by(dx, dy)), 1);
    expect_chain_holds(false);
    EXPECT_LT(distance(at(middle).first, before.x + dx, before.y + dy), 0.02);
  }
}

// Drags that the chain cannot follow all the way (the fixed first point, the first joint that the
// axis and its length hold, a middle point pulled beyond the chain's reach) still end with every
// length and incidence kept, and the drag answers success: the solve goes as near as it can.
TEST_F(HostChainDragTest, DragsOfLengthOnlyChainKeepEveryLength) {
  struct Case {
    const char* name;
    int segment;  // the dragged point ends this segment; -1 the fixed first point
    double dx, dy;
  };
  const Case cases[] = {{"fixed first point", -1, 0.5, 0.3}, {"first joint", 0, 0.5, 0.3}, {"middle, far", 3, 60, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    geometries.clear();
    constraints.clear();
    segments.clear();
    next_id = next_rule = 1;
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
    build_chain(8, false);
    ASSERT_EQ(container->Evaluate(), 1);
    const int id = c.segment < 0 ? segments.front().start : segments[c.segment].end;
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(::testing::Message() << "drag " << step);
      EXPECT_EQ(container->Drag({id}, {0}, shift_by(c.dx, c.dy)), 1);
      expect_chain_holds(false);
    }
  }
}

}  // namespace
