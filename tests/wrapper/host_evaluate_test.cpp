// Solving through the host entry: Evaluate on a model never evaluated, circles whose radius the solve
// changes reaching the host, and failure answered for what the solve could not satisfy. Every result
// is measured on the host's own model.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "host_model_fixture.h"
#include "wrapper/constraint_container.h"
#include "wrapper/frustum_callbacks.h"
#include "zrv/host.h"

namespace {

using host_test::FakeHost;
using host_test::HostConstraint;
using host_test::HostGeometry;

constexpr int kPoint = 1, kCircle = 6;
constexpr int kDistance = 1, kRadius = 4;
constexpr double kTolerance = 1e-6;  // well inside the container's linear resolution 1e-4

using host_test::circle;
using host_test::point;
using host_test::translation;

double distance(const constraint::Vector3D& a, const constraint::Vector3D& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

class HostEvaluateTest : public ::testing::Test {
 protected:
  HostEvaluateTest() {
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
  }

  void add(int id, const HostGeometry& g) {
    geometries[{id, 0}] = g;
    ASSERT_EQ(container->AddGeometry(id, 0, g.kind), 1) << id;
  }

  void fixed(int id, double x, double y) {
    add(id, point(x, y));
    ASSERT_EQ(container->FixGeometry(id, 0, kPoint), 1) << id;
  }

  void constrain(int id, int kind, int first_id, int second_id, double value) {
    HostConstraint c;
    c.first_id = first_id;
    c.second_id = second_id;
    c.value = value;
    constraints[id] = c;
    ASSERT_EQ(container->AddConstraint(id, kind, 0), 1) << id;
  }

  const HostGeometry& at(int id) { return geometries[{id, 0}]; }

  std::map<std::pair<int, int>, HostGeometry> geometries;
  std::map<int, HostConstraint> constraints;
  FakeHost::Log log;
  std::unique_ptr<constraint::ConstraintContainer_c> container;
};

// Three free points held by three distances, from starts away from the solution: the first Evaluate
// of the model solves every distance.
TEST_F(HostEvaluateTest, FreshTriangleSolvesOnFirstEvaluate) {
  add(1, point(1.0, 1.0));
  add(2, point(4.5, 1.5));
  add(3, point(2.0, 4.5));
  constrain(10, kDistance, 1, 2, 3.0);
  constrain(11, kDistance, 2, 3, 4.0);
  constrain(12, kDistance, 3, 1, 5.0);

  EXPECT_EQ(container->Evaluate(), 1);
  EXPECT_NEAR(distance(at(1).first, at(2).first), 3.0, kTolerance);
  EXPECT_NEAR(distance(at(2).first, at(3).first), 4.0, kTolerance);
  EXPECT_NEAR(distance(at(3).first, at(1).first), 5.0, kTolerance);
  // A second Evaluate of the solved model keeps it solved.
  EXPECT_EQ(container->Evaluate(), 1);
  EXPECT_NEAR(distance(at(1).first, at(2).first), 3.0, kTolerance);
  EXPECT_NEAR(distance(at(3).first, at(1).first), 5.0, kTolerance);
}

// A circle at distance 5 from two fixed points 8 apart (a distance to a circle is measured to its
// curve) whose radius is dimensioned: the first Evaluate places the centre and the host's circle
// takes the new radius.
TEST_F(HostEvaluateTest, FreshCircleTakesItsCentreAndRadius) {
  fixed(1, 0.0, 0.0);
  fixed(2, 8.0, 0.0);
  add(3, circle(3.0, 2.0, 1.0));
  constrain(10, kDistance, 3, 1, 5.0);
  constrain(11, kDistance, 3, 2, 5.0);
  constrain(12, kRadius, 3, 0, 2.5);

  EXPECT_EQ(container->Evaluate(), 1);
  EXPECT_NEAR(at(3).radius, 2.5, kTolerance);
  EXPECT_NEAR(std::fabs(distance(at(3).centre, at(1).first) - at(3).radius), 5.0, kTolerance);
  EXPECT_NEAR(std::fabs(distance(at(3).centre, at(2).first) - at(3).radius), 5.0, kTolerance);
  EXPECT_NEAR(at(3).centre.x, 4.0, kTolerance);
  EXPECT_NEAR(at(3).centre.y, std::sqrt(7.5 * 7.5 - 4.0 * 4.0), kTolerance) << "on its side of the base";
  EXPECT_EQ(at(1).first.x, 0.0);
  EXPECT_EQ(at(2).first.x, 8.0);
}

// Only the radius changes: the host hears of it through TransformGeometry alone, as a scale about the
// centre that leaves the centre where it was.
TEST_F(HostEvaluateTest, RadiusChangeReachesHostAsScaleAboutCentre) {
  add(1, circle(4.0, -2.0, 1.5));
  constrain(10, kRadius, 1, 0, 6.0);

  EXPECT_EQ(container->Evaluate(), 1);
  EXPECT_NEAR(at(1).radius, 6.0, kTolerance);
  EXPECT_NEAR(at(1).centre.x, 4.0, kTolerance);
  EXPECT_NEAR(at(1).centre.y, -2.0, kTolerance);
  ASSERT_FALSE(log.transforms.empty());
  const constraint::Transform3D& record = log.transforms.back();
  EXPECT_NEAR(record.m[0][0], 4.0, 1e-12);
  EXPECT_NEAR(record.m[1][1], 4.0, 1e-12);
  EXPECT_NEAR(record.m[2][3], 6.0, kTolerance);
}

// The radius record itself: a scale about the centre with the new radius carried alongside; a
// circle without a radius to scale gets the identity rows and the radius alone; other kinds, empty
// objects and radii that are not numbers reach the host not at all.
TEST_F(HostEvaluateTest, RadiusRecordScalesAboutTheCentre) {
  struct Case {
    double cx, cy, old_radius, new_radius, scale;
  };
  for (const Case& c : {Case{2.0, 3.0, 2.0, 5.0, 2.5}, Case{-1.0, 4.0, 3.0, 1.5, 0.5}, Case{1.0, 1.0, 0.0, 2.0, 1.0}}) {
    const constraint::Transform3D t = constraint::RadiusChangeRecord({c.cx, c.cy, 0.0}, c.old_radius, c.new_radius);
    EXPECT_EQ(t.m[0][0], c.scale);
    EXPECT_EQ(t.m[1][1], c.scale);
    EXPECT_EQ(t.m[0][1], 0.0);
    EXPECT_EQ(t.m[1][0], 0.0);
    // The centre is a fixed point of the map.
    EXPECT_NEAR(t.m[0][0] * c.cx + t.m[0][3], c.cx, 1e-12);
    EXPECT_NEAR(t.m[1][1] * c.cy + t.m[1][3], c.cy, 1e-12);
    EXPECT_EQ(t.m[2][3], c.new_radius);
    EXPECT_EQ(t.m[3][3], 1.0);
  }

  constraint::ConstraintContainer_ci* const impl = dynamic_cast<constraint::ConstraintContainer_ci*>(container.get());
  ASSERT_NE(impl, nullptr);
  geometries[{7, 0}] = circle(2.0, 3.0, 2.0);
  std::unique_ptr<constraint::consGeometry_c> round(constraint::CreateGeometryObject(kCircle, impl));
  round->SetId(7);
  constraint::FrustumSetRadius(5.0, round.get());
  EXPECT_NEAR(at(7).radius, 5.0, 1e-12);
  EXPECT_NEAR(at(7).centre.x, 2.0, 1e-12);
  EXPECT_NEAR(at(7).centre.y, 3.0, 1e-12);

  geometries[{8, 0}] = point(1.0, 1.0);
  std::unique_ptr<constraint::consGeometry_c> dot(constraint::CreateGeometryObject(kPoint, impl));
  dot->SetId(8);
  log.transformed.clear();
  constraint::FrustumSetRadius(5.0, dot.get());
  constraint::FrustumSetRadius(5.0, nullptr);
  constraint::FrustumSetRadius(std::nan(""), round.get());
  constraint::FrustumSetRadius(INFINITY, round.get());
  EXPECT_TRUE(log.transformed.empty());
  EXPECT_NEAR(at(7).radius, 5.0, 1e-12);
}

// Sketches the solver cannot satisfy answer failure, whatever was recomputed.
TEST_F(HostEvaluateTest, UnsolvableSketchAnswersFailure) {
  // Three distances that break the triangle inequality.
  add(1, point(0.0, 0.0));
  add(2, point(1.0, 0.5));
  add(3, point(2.0, -0.5));
  constrain(10, kDistance, 1, 2, 1.0);
  constrain(11, kDistance, 2, 3, 1.0);
  constrain(12, kDistance, 3, 1, 5.0);
  EXPECT_EQ(container->Evaluate(), 0);
  EXPECT_EQ(container->Evaluate(), 0) << "the repeat is no more solved";
  // A drag of that sketch cannot solve it either.
  EXPECT_EQ(container->Drag({1}, {0}, translation(0.5, 0.25)), 0);
}

// A point held at distances from two fixed points too far apart for both.
TEST_F(HostEvaluateTest, InconsistentDistancesToFixedPointsAnswerFailure) {
  fixed(1, 0.0, 0.0);
  fixed(2, 20.0, 0.0);
  add(3, point(5.0, 5.0));
  constrain(10, kDistance, 3, 1, 6.0);
  constrain(11, kDistance, 3, 2, 8.0);
  EXPECT_EQ(container->Evaluate(), 0);
}

// A drag of a solvable sketch answers success and keeps the constraint.
TEST_F(HostEvaluateTest, DragOfSolvableSketchSucceeds) {
  fixed(1, 0.0, 0.0);
  add(2, point(3.0, 1.0));
  constrain(10, kDistance, 2, 1, 4.0);
  ASSERT_EQ(container->Evaluate(), 1);
  EXPECT_EQ(container->Drag({2}, {0}, translation(1.0, 2.0)), 1);
  EXPECT_NEAR(distance(at(2).first, at(1).first), 4.0, kTolerance);
}

// Evaluate and Drag answer 1 only for geometry that meets every constraint, whatever the solve
// recomputed: a model left not consistent or over-defined answers 0 on every call, the first and the
// repeat that reuses the first one's resolution. Each answer is held against the host's own model.
TEST_F(HostEvaluateTest, EvaluateAndDragAnswerWhatTheGeometryShows) {
  struct Asked {
    int first, second;
    double value;
  };
  struct Case {
    const char* name;
    bool solvable;
    std::vector<Asked> asked;  // from the free point 3 to the fixed points 1 (0, 0), 2 (10, 0), 4 (5, 10)
  };
  const Case cases[] = {
      {"well defined", true, {{3, 1, 6.0}, {3, 2, 8.0}}},
      {"under-defined", true, {{3, 1, 6.0}}},
      {"not consistent", false, {{3, 1, 3.0}, {3, 2, 4.0}}},
      {"over-defined", false, {{3, 1, 6.0}, {3, 2, 8.0}, {3, 4, 1.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    container.reset();
    geometries.clear();
    constraints.clear();
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
    fixed(1, 0.0, 0.0);
    fixed(2, 10.0, 0.0);
    fixed(4, 5.0, 10.0);
    add(3, point(3.0, 3.0));
    int id = 10;
    for (const Asked& a : c.asked) constrain(id++, kDistance, a.first, a.second, a.value);
    const auto solved = [&] {
      for (const Asked& a : c.asked)
        if (std::fabs(distance(at(a.first).first, at(a.second).first) - a.value) > kTolerance) return false;
      return true;
    };
    for (int call = 0; call < 2; ++call) {
      const int answer = container->Evaluate();
      EXPECT_EQ(answer, solved() ? 1 : 0) << "Evaluate call " << call;
      EXPECT_EQ(answer, c.solvable ? 1 : 0) << "Evaluate call " << call;
    }
    for (int step = 0; step < 2; ++step) {
      const int answer = container->Drag({3}, {0}, translation(0.5, 0.25));
      EXPECT_EQ(answer, solved() ? 1 : 0) << "Drag step " << step;
      EXPECT_EQ(answer, c.solvable ? 1 : 0) << "Drag step " << step;
    }
  }
}

}  // namespace
