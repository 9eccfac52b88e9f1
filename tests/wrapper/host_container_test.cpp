// The container driven end to end through the host interface with a fake host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "host_model_fixture.h"
#include "wrapper/constraint_container.h"
#include "zrv/host.h"
#include "zrv/zrv.h"

namespace {

using host_test::FakeHost;
using host_test::HostConstraint;
using host_test::HostGeometry;

constexpr int kPoint = 1, kLine = 2, kCircle = 6, kParametric = 8;
constexpr int kDistance = 1, kAngle = 2, kRadius = 4;

using host_test::circle;
using host_test::line;
using host_test::point;
using host_test::translation;

using HostContainerTest = host_test::HostModelTest;

TEST(HostEntryTest, EmptyCallbacksThrowOwnedException) {
  std::unique_ptr<constraint::ConstraintContainerCallbacks_i> none;
  try {
    constraint::GetManagerInstance(std::move(none));
    FAIL() << "no exception";
  } catch (std::exception* e) {
    EXPECT_STREQ(e->what(), "No callbacks instance set");
    delete e;
  }
}

TEST(HostEntryTest, TakesCallbacksOwnership) {
  std::map<std::pair<int, int>, HostGeometry> g;
  std::map<int, HostConstraint> c;
  FakeHost::Log log;
  std::unique_ptr<constraint::ConstraintContainerCallbacks_i> callbacks = std::make_unique<FakeHost>(g, c, log);
  auto container = constraint::GetManagerInstance(std::move(callbacks));
  EXPECT_EQ(callbacks, nullptr);
  EXPECT_EQ(container->IsInitialised(), 1);
  // Nothing was evaluated, so there is nothing to dimension: a failure, not "not supported".
  EXPECT_EQ(container->AutoDimension(1, 0, 2, 0, 0), 0);
}

// A point at distances 6 and 8 from two fixed points 10 apart lands at (3.6, 4.8); only it moves.
TEST_F(HostContainerTest, EvaluateMovesPointThroughHostTransform) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(10, 0)), 1);
  ASSERT_EQ(add(3, 0, point(4, 4)), 1);
  ASSERT_EQ(container->FixGeometry(1, 0, kPoint), 1);
  ASSERT_EQ(container->FixGeometry(2, 0, kPoint), 1);
  ASSERT_EQ(add_between(10, kDistance, 3, 0, 1, 0, 6.0), 1);
  ASSERT_EQ(add_between(11, kDistance, 3, 0, 2, 0, 8.0), 1);

  EXPECT_EQ(container->Evaluate(), 1);
  EXPECT_NEAR(at(3, 0).first.x, 3.6, 1e-6);
  EXPECT_NEAR(at(3, 0).first.y, 4.8, 1e-6);
  ASSERT_FALSE(log.transformed.empty());
  for (const auto& key : log.transformed) EXPECT_EQ(key, std::make_pair(3, 0));
  for (const auto& t : log.transforms) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t.m[2][c], 0.0) << "row 2 carries nothing";
  }
  EXPECT_EQ(at(1, 0).first.x, 0.0);
  EXPECT_EQ(at(2, 0).first.x, 10.0);
}

// A line held at 30 degrees to a fixed line: its direction reaches the solver as the difference of
// the host's two points.
TEST_F(HostContainerTest, AngleBetweenLinesSolves) {
  ASSERT_EQ(add(1, 0, line(0, 0, 1, 0)), 1);
  ASSERT_EQ(add(2, 0, line(0, 1, 3, 2)), 1);
  ASSERT_EQ(container->FixGeometry(1, 0, kLine), 1);
  ASSERT_EQ(add_between(10, kAngle, 2, 0, 1, 0, M_PI / 6), 1);
  EXPECT_EQ(container->Evaluate(), 1);
  const HostGeometry& l = at(2, 0);
  const double angle = std::atan2(l.second.y - l.first.y, l.second.x - l.first.x);
  EXPECT_NEAR(std::fabs(std::remainder(angle, M_PI)), M_PI / 6, 1e-6);
}

TEST_F(HostContainerTest, AddGeometryKindsAndRepeats) {
  EXPECT_EQ(add(1, 0, point(0, 0)), 1);
  EXPECT_EQ(add(2, 0, line(0, 0, 1, 0)), 1);
  EXPECT_EQ(add(3, 0, circle(0, 0, 2)), 1);
  // One id may carry several types.
  EXPECT_EQ(add(1, 7, circle(5, 5, 1)), 1);
  // Unknown kind: nothing filed, so the same key can be added afterwards.
  at(4, 0) = point(1, 1);
  EXPECT_EQ(container->AddGeometry(4, 0, 3), 0);
  EXPECT_EQ(impl->GetGeometryNode(4, 0), nullptr);
  // A filed key answers 1 and keeps its object, whatever the kind.
  ZRV2_g_node* const before = impl->GetGeometryNode(1, 0);
  EXPECT_EQ(container->AddGeometry(1, 0, kLine), 1);
  EXPECT_EQ(impl->GetGeometryNode(1, 0), before);
  constraint::consGeometry_c* object = nullptr;
  ASSERT_EQ(impl->FindGeometry(1, 0, &object), 1);
  EXPECT_EQ(object->GetKind(), kPoint);
}

TEST_F(HostContainerTest, ParametricCurveIsAddedButNeverFixed) {
  HostGeometry curve;
  curve.kind = kParametric;
  EXPECT_EQ(add(5, 0, curve), 1);
  EXPECT_EQ(container->FixGeometry(5, 0, kParametric), 0);
}

TEST_F(HostContainerTest, FixGeometryFixesOnceAndRefusesOtherKinds) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, circle(0, 0, 1)), 1);
  ZRV2_g_node* const node = impl->GetGeometryNode(1, 0);
  EXPECT_EQ(container->FixGeometry(1, 0, kPoint), 1);
  EXPECT_EQ(ZRV_status_g(impl->Handle(), node), G_FIXED);
  // The solver's fix toggles; a second request must leave the point fixed.
  EXPECT_EQ(container->FixGeometry(1, 0, kPoint), 1);
  EXPECT_EQ(ZRV_status_g(impl->Handle(), node), G_FIXED);
  EXPECT_EQ(container->FixGeometry(2, 0, kCircle), 0);
  EXPECT_EQ(container->FixGeometry(99, 0, kPoint), 0);
  // The host's kind is not compared with the filed one.
  EXPECT_EQ(container->FixGeometry(2, 0, kPoint), 1);
}

TEST_F(HostContainerTest, UnknownIdsAnswerResultCodes) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  EXPECT_EQ(container->RemoveGeometry(1, 5), 0);
  EXPECT_EQ(container->RemoveGeometry(2, 0), 0);
  EXPECT_EQ(container->GeometryChanged(2, 0), 0);
  EXPECT_EQ(container->GeometryChanged(1, 0), 1);
  EXPECT_EQ(container->RemoveConstraint(42), 2);
  EXPECT_EQ(container->ConstraintChanged(42), 0);
  EXPECT_EQ(container->FixGeometry(-1, -1, kPoint), 0);
}

TEST_F(HostContainerTest, AddConstraintAsksHostOnlyWhenNeeded) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(3, 0)), 1);
  ASSERT_EQ(add_between(10, kDistance, 1, 0, 2, 0, 4.0), 1);
  log.constraint_queries.clear();
  // Filed already: 1 without asking the host.
  EXPECT_EQ(container->AddConstraint(10, kAngle, 0), 1);
  EXPECT_TRUE(log.constraint_queries.empty());
  // Kind without a class: the host is asked, then 0.
  EXPECT_EQ(add_between(11, 3, 1, 0, 2, 0, 0.0), 0);
  EXPECT_EQ(log.constraint_queries, std::vector<int>{11});
  // The host cannot describe it.
  constraints[12] = HostConstraint{1, 0, 2, 0, 1.0, {0, 0, 0}, 0};
  EXPECT_EQ(container->AddConstraint(12, kDistance, 0), 0);
  // A geometry the container does not know.
  EXPECT_EQ(add_between(13, kDistance, 1, 0, 9, 0, 1.0), 0);
  EXPECT_EQ(add_between(14, kDistance, 1, 0, 2, 3, 1.0), 0);
  constraint::Dimension_c* object = nullptr;
  for (int id : {11, 12, 13, 14}) EXPECT_EQ(impl->FindConstraint(id, &object), 0) << id;
  // A refused id can be added once the host describes it properly.
  EXPECT_EQ(add_between(13, kDistance, 1, 0, 2, 0, 1.0), 1);
}

TEST_F(HostContainerTest, RadiusFindsItsCircleUnderTypeZero) {
  ASSERT_EQ(add(1, 5, circle(0, 0, 2)), 1);
  EXPECT_EQ(add_between(20, kRadius, 1, 5, 0, 0, 3.0), 0);
  ASSERT_EQ(add(2, 0, circle(4, 4, 2)), 1);
  // The host's first type is not used for a radius.
  EXPECT_EQ(add_between(21, kRadius, 2, 9, 0, 0, 3.0), 1);
  EXPECT_EQ(impl->GetConstraintNode(21), nullptr) << "a radius has no dimension node";
  EXPECT_EQ(container->ConstraintChanged(21), 0);
  EXPECT_EQ(container->Evaluate(), 1);
  EXPECT_EQ(container->RemoveConstraint(21), 1);
  EXPECT_EQ(log.erased.back(), std::make_pair(21, 0));
  EXPECT_EQ(container->RemoveConstraint(21), 2);
}

// The solver erases the constraints on a removed geometry; the host hears of each and the
// container destroys their objects.
TEST_F(HostContainerTest, RemoveGeometryFlushesErasedConstraints) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(5, 0)), 1);
  ASSERT_EQ(add(3, 0, point(0, 5)), 1);
  ASSERT_EQ(add_between(10, kDistance, 1, 0, 2, 0, 5.0), 1);
  ASSERT_EQ(add_between(11, kDistance, 1, 0, 3, 0, 5.0), 1);
  ASSERT_EQ(add_between(12, kDistance, 2, 0, 3, 0, 7.0), 1);

  EXPECT_EQ(container->RemoveGeometry(1, 0), 1);
  EXPECT_NE(std::find(log.erased.begin(), log.erased.end(), std::make_pair(1, 0)), log.erased.end());
  EXPECT_NE(std::find(log.erased.begin(), log.erased.end(), std::make_pair(10, 0)), log.erased.end());
  EXPECT_NE(std::find(log.erased.begin(), log.erased.end(), std::make_pair(11, 0)), log.erased.end());
  EXPECT_FALSE(impl->IsConstraintRemovalQueued(10));
  EXPECT_EQ(container->RemoveConstraint(10), 2);
  EXPECT_EQ(container->RemoveConstraint(11), 2);
  EXPECT_EQ(container->ConstraintChanged(12), 1);
  EXPECT_EQ(container->RemoveGeometry(1, 0), 0);
  EXPECT_EQ(container->Evaluate(), 1);
}

// A constraint whose solver node went while another constraint was removed must not stay filed
// with a node the solver no longer has.
TEST_F(HostContainerTest, RemoveConstraintDestroysOtherErasedConstraints) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(5, 0)), 1);
  ASSERT_EQ(add_between(10, kDistance, 1, 0, 2, 0, 5.0), 1);
  ASSERT_EQ(add_between(11, kDistance, 1, 0, 2, 0, 5.0), 1);
  ASSERT_EQ(impl->EraseNode(1, impl->GetConstraintNode(11)), 1);
  EXPECT_TRUE(impl->IsConstraintRemovalQueued(11));
  EXPECT_EQ(container->RemoveConstraint(10), 1);
  EXPECT_FALSE(impl->IsConstraintRemovalQueued(11));
  EXPECT_EQ(container->RemoveConstraint(11), 2);
  EXPECT_EQ(container->ConstraintChanged(11), 0);
}

TEST_F(HostContainerTest, RemovalQueueHoldsEachIdOnce) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(5, 0)), 1);
  ASSERT_EQ(add_between(10, kDistance, 1, 0, 2, 0, 5.0), 1);
  constraint::Dimension_c* object = nullptr;
  ASSERT_EQ(impl->FindConstraint(10, &object), 1);
  log.erased.clear();
  object->OnErased();
  object->OnErased();
  EXPECT_EQ(log.erased, (std::vector<std::pair<int, int>>{{10, 0}, {10, 0}}));
  EXPECT_TRUE(impl->IsConstraintRemovalQueued(10));
  EXPECT_EQ(impl->FlushConstraintRemovals(), 1);
  EXPECT_FALSE(impl->IsConstraintRemovalQueued(10));
  EXPECT_EQ(impl->FindConstraint(10, &object), 0);
}

TEST_F(HostContainerTest, DragChecksEveryArgumentBeforeMoving) {
  ASSERT_EQ(add(1, 0, point(1, 1)), 1);
  ASSERT_EQ(add(2, 0, point(4, 1)), 1);
  const constraint::Transform3D shift = translation(2, 3);
  EXPECT_EQ(container->Drag({1, 2}, {0, 0, 0}, shift), 0);
  EXPECT_EQ(container->Drag({1, 9}, {0, 0}, shift), 0);
  constraint::Transform3D bad = shift;
  bad.m[1][3] = std::nan("");
  EXPECT_EQ(container->Drag({1}, {0}, bad), 0);
  EXPECT_TRUE(log.transformed.empty());
  // Empty lists reach the solver with nothing to move.
  container->Drag({}, {}, shift);
  EXPECT_TRUE(log.transformed.empty());

  // The moved geometry alone reaches the host, moved once by the drag; the drag succeeds.
  EXPECT_EQ(container->Drag({1}, {0}, shift), 1);
  ASSERT_FALSE(log.transformed.empty());
  for (const auto& key : log.transformed) EXPECT_EQ(key, std::make_pair(1, 0));
  EXPECT_NEAR(at(1, 0).first.x, 3.0, 1e-9);
  EXPECT_NEAR(at(1, 0).first.y, 4.0, 1e-9);
  EXPECT_EQ(at(2, 0).first.x, 4.0);
}

TEST_F(HostContainerTest, ResetUndoAutoConstrainAndDebugTransmitAnswerOne) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  ASSERT_EQ(add(2, 0, point(0, 1e-9)), 1);
  EXPECT_EQ(container->Reset(), 1);
  EXPECT_EQ(container->Undo(), 1);
  EXPECT_EQ(container->AutoConstrain(0, 0, 2, 0, -1), 1);
  EXPECT_EQ(container->AutoConstrain(1, 0, 2, 0, 0x7FF), 1);
  EXPECT_EQ(container->AutoConstrain(77, 0, 78, 0, 1), 1);
  for (const auto& r : log.auto_constraints) EXPECT_NE(r.id, 0);

  char path[] = "/tmp/zrv_host_xmit_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(container->DebugTransmit(path), 1);
  // The dump file holds the whole model, ended by its end record.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("CLASS VERTEX "), std::string::npos);
  const std::string end = "# end of data \n";
  ASSERT_GE(text.str().size(), end.size());
  EXPECT_EQ(text.str().substr(text.str().size() - end.size()), end);
  unlink(path);
}

// A dump that cannot be written is a failure the host hears of, not a success.
TEST_F(HostContainerTest, DebugTransmitThatCannotWriteAnswersZero) {
  ASSERT_EQ(add(1, 0, point(0, 0)), 1);
  EXPECT_EQ(container->DebugTransmit("/nonexistent-directory/for/sure/dump.xmt"), 0);
  std::ifstream full("/dev/full");
  if (full.good()) {
    EXPECT_EQ(container->DebugTransmit("/dev/full"), 0);
  }
}

}  // namespace
