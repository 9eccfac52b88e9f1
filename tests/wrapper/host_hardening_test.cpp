// Host sequences found by driving the container with unexpected orders of requests: each one once
// told the host of an erased node it still owned, or handed a node the solver had freed back to the
// solver. Everything runs through the host entry on the fake host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "fake_host.h"
#include "wrapper/constraint_container.h"
#include "zrv/host.h"

namespace {

using host_test::FakeHost;
using host_test::HostConstraint;
using host_test::HostGeometry;

constexpr int kPoint = 1, kLine = 2;
constexpr int kDistance = 1, kAngle = 2;

class HostHardeningTest : public ::testing::Test {
 protected:
  HostHardeningTest() {
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
    impl = dynamic_cast<constraint::Constraint2DContainer_ci*>(container.get());
  }

  int add_line(int id, double x1, double y1, double x2, double y2) {
    HostGeometry g;
    g.kind = kLine;
    g.first = {x1, y1, 0};
    g.second = {x2, y2, 0};
    geometries[{id, 0}] = g;
    return container->AddGeometry(id, 0, kLine);
  }

  int add_point(int id, double x, double y) {
    HostGeometry g;
    g.kind = kPoint;
    g.first = {x, y, 0};
    geometries[{id, 0}] = g;
    return container->AddGeometry(id, 0, kPoint);
  }

  int add_between(int id, int kind, int first_id, int second_id, double value) {
    HostConstraint c;
    c.first_id = first_id;
    c.second_id = second_id;
    c.value = value;
    constraints[id] = c;
    return container->AddConstraint(id, kind, 0);
  }

  bool erased(int id, int type) const {
    return std::find(log.erased.begin(), log.erased.end(), std::make_pair(id, type)) != log.erased.end();
  }

  std::map<std::pair<int, int>, HostGeometry> geometries;
  std::map<int, HostConstraint> constraints;
  FakeHost::Log log;
  std::unique_ptr<constraint::ConstraintContainer_c> container;
  constraint::Constraint2DContainer_ci* impl = nullptr;
};

}  // namespace

// A fixed line shared by the partitions of an automatic constraining gets a copy per partition; the
// copies are collapsed again afterwards. The host still owns the line: it is never told that the
// line's node was erased, and the line still takes part in what follows.
TEST_F(HostHardeningTest, CollapsedCopiesOfAFixedLineAreNotReportedErased) {
  ASSERT_EQ(add_line(4, 0, 0, 1, 0), 1);
  ASSERT_EQ(container->FixGeometry(4, 0, kLine), 1);
  ASSERT_EQ(add_line(5, 0, 1, 3, 2), 1);
  ASSERT_EQ(add_between(10, kAngle, 5, 4, M_PI / 6), 1);
  EXPECT_EQ(container->Evaluate(), 1);
  EXPECT_EQ(container->AutoConstrain(5, 0, 4, 0, 0x3ff), 1);
  EXPECT_TRUE(log.erased.empty()) << log.erased.front().first << ", " << log.erased.front().second;

  // The line is still the solver's: the angle still holds against it after a move of the other line.
  const HostGeometry& moved = geometries[{5, 0}];
  geometries[{5, 0}].second = {moved.first.x + 2.0, moved.first.y + 2.0, 0};
  ASSERT_EQ(container->GeometryChanged(5, 0), 1);
  EXPECT_EQ(container->Evaluate(), 1);
  const HostGeometry& l = geometries[{5, 0}];
  const double angle = std::atan2(l.second.y - l.first.y, l.second.x - l.first.x);
  EXPECT_NEAR(std::fabs(std::remainder(angle, M_PI)), M_PI / 6, 1e-6);
  const HostGeometry& fixed = geometries[{4, 0}];
  EXPECT_EQ(fixed.first.y, 0.0);
  EXPECT_EQ(fixed.second.y, 0.0);
  // Removing it reports it once.
  EXPECT_EQ(container->RemoveGeometry(4, 0), 1);
  EXPECT_EQ(std::count(log.erased.begin(), log.erased.end(), std::make_pair(4, 0)), 1);
}

// Nodes the solver erased while no removal was under way (here through the container's own erase
// step, as the solver's own erasure would): the objects forget them, so no later request hands a
// freed node back to the solver; adding the same id again makes a new node.
TEST_F(HostHardeningTest, NodesErasedOutsideARemovalAreNeverHandedBack) {
  ASSERT_EQ(add_point(1, 0, 0), 1);
  ASSERT_EQ(add_point(2, 4, 0), 1);
  ASSERT_EQ(add_point(3, 0, 3), 1);
  ASSERT_EQ(add_between(10, kDistance, 1, 2, 5.0), 1);
  ASSERT_EQ(add_between(11, kDistance, 1, 3, 5.0), 1);

  // A constraint's node goes: change and removal neither reach the solver with it.
  ASSERT_EQ(impl->EraseNode(1, impl->GetConstraintNode(10)), 1);
  EXPECT_TRUE(erased(10, 0));
  EXPECT_EQ(impl->GetConstraintNode(10), nullptr);
  EXPECT_EQ(container->ConstraintChanged(10), 0);
  EXPECT_EQ(container->RemoveConstraint(10), 1);
  EXPECT_EQ(container->RemoveConstraint(10), 2);

  // Added again under its id, it is a constraint of the solver again.
  ASSERT_EQ(impl->EraseNode(1, impl->GetConstraintNode(11)), 1);
  EXPECT_EQ(add_between(11, kDistance, 1, 3, 5.0), 1);
  EXPECT_NE(impl->GetConstraintNode(11), nullptr);
  EXPECT_EQ(container->ConstraintChanged(11), 1);

  // A geometry's node goes (its constraint 11 with it): fixing, changing and dragging it answer 0,
  // removing it only drops the object.
  ASSERT_EQ(impl->EraseNode(0, impl->GetGeometryNode(3, 0)), 1);
  EXPECT_TRUE(erased(3, 0));
  EXPECT_EQ(impl->GetGeometryNode(3, 0), nullptr);
  EXPECT_EQ(container->FixGeometry(3, 0, kPoint), 0);
  EXPECT_EQ(container->GeometryChanged(3, 0), 0);
  constraint::Transform3D shift{};
  shift.m[0][0] = shift.m[1][1] = shift.m[3][3] = 1.0;
  shift.m[0][3] = 1.0;
  EXPECT_EQ(container->Drag({3}, {0}, shift), 0);
  EXPECT_EQ(container->RemoveGeometry(3, 0), 1);
  EXPECT_EQ(container->ConstraintChanged(11), 0);
  EXPECT_EQ(container->RemoveConstraint(11), 2) << "flushed with the geometry";

  // A geometry whose node went is made anew when the host adds it again.
  ASSERT_EQ(impl->EraseNode(0, impl->GetGeometryNode(2, 0)), 1);
  EXPECT_EQ(add_point(2, 4, 0), 1);
  EXPECT_NE(impl->GetGeometryNode(2, 0), nullptr);
  EXPECT_EQ(add_between(12, kDistance, 1, 2, 6.0), 1);
  EXPECT_EQ(container->Evaluate(), 1);
  const HostGeometry& a = geometries[{1, 0}];
  const HostGeometry& b = geometries[{2, 0}];
  EXPECT_NEAR(std::hypot(b.first.x - a.first.x, b.first.y - a.first.y), 6.0, 1e-6);
}
