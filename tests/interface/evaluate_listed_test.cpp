// Evaluation with given geometry: naming every geometry is the same request as naming none, and a
// re-evaluation of a model never evaluated solves it as an evaluation does. Each sketch is built
// twice from the same moved start, solved once per way of asking, and the results are compared and
// measured by the test.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

struct PointSpec {
  double x, y;
  bool fixed;
};

struct ConstraintSpec {
  int type;  // ZRV_DISTANCE or ZRV_COINCIDENT
  double value;
  int first, second;  // indices into the points
};

struct SketchSpec {
  std::string name;
  std::vector<PointSpec> points;
  std::vector<ConstraintSpec> constraints;
};

enum class Request { EvaluateNoneListed, EvaluateAllListed, ReEvaluateFresh };

const char* request_name(Request r) {
  switch (r) {
    case Request::EvaluateNoneListed:
      return "evaluate, none listed";
    case Request::EvaluateAllListed:
      return "evaluate, all listed";
    case Request::ReEvaluateFresh:
      return "re-evaluate a fresh model";
  }
  return "";
}

// One sketch in a system of its own.
class Model {
 public:
  explicit Model(const SketchSpec& drawing) {
    handle_ = new (memory_) ZRV_dimension_system(nullptr);
    app_.register_with(handle_);
    for (const PointSpec& p : drawing.points) {
      zrv_test::FakeGeometry* const g = app_.add_point(p.x, p.y);
      ZRV2_g_node* const node = ZRV_add_g(handle_, g);
      if (p.fixed) ZRV_fix(handle_, node);
      points_.push_back(g);
      nodes_.push_back(node);
    }
    for (const ConstraintSpec& c : drawing.constraints) {
      zrv_test::FakeGeometry* const a = points_[static_cast<std::size_t>(c.first)];
      zrv_test::FakeGeometry* const b = points_[static_cast<std::size_t>(c.second)];
      dimensions_.push_back(ZRV_add_d(handle_, app_.add_dimension(c.type, c.value, a, b),
                                      nodes_[static_cast<std::size_t>(c.first)],
                                      nodes_[static_cast<std::size_t>(c.second)]));
    }
  }
  ~Model() { ZRV_delete_dimension_system(handle_); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  bool built() const {
    for (ZRV2_d_node* d : dimensions_)
      if (d == nullptr) return false;
    return true;
  }

  int solve(Request request) {
    const int n = static_cast<int>(nodes_.size());
    switch (request) {
      case Request::EvaluateNoneListed:
        return ZRV_evaluate(handle_, 0, nullptr, ZRV_STANDARD_SOLVE);
      case Request::EvaluateAllListed:
        return ZRV_evaluate(handle_, n, nodes_.data(), ZRV_STANDARD_SOLVE);
      case Request::ReEvaluateFresh:
        return ZRV_re_evaluate(handle_, 0, nullptr, 0, ZRV_STANDARD_SOLVE);
    }
    return -1;
  }

  const zrv_test::FakeGeometry& point(std::size_t i) const { return *points_[i]; }
  std::size_t size() const { return points_.size(); }

 private:
  zrv_test::FakeApplication app_;
  alignas(ZRV_dimension_system) unsigned char memory_[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle_ = nullptr;
  std::vector<zrv_test::FakeGeometry*> points_;
  std::vector<ZRV2_g_node*> nodes_;
  std::vector<ZRV2_d_node*> dimensions_;
};

// Every constraint of the sketch measured on the solved points.
void expect_satisfied(const SketchSpec& drawing, const Model& model) {
  for (const ConstraintSpec& c : drawing.constraints) {
    const zrv_test::FakeGeometry& a = model.point(static_cast<std::size_t>(c.first));
    const zrv_test::FakeGeometry& b = model.point(static_cast<std::size_t>(c.second));
    const double measured = std::hypot(a.x - b.x, a.y - b.y);
    const double wanted = c.type == ZRV_COINCIDENT ? 0.0 : c.value;
    EXPECT_NEAR(measured, wanted, kTolerance) << "points " << c.first << " and " << c.second;
  }
  for (std::size_t i = 0; i < drawing.points.size(); ++i) {
    if (!drawing.points[i].fixed) continue;
    EXPECT_EQ(model.point(i).x, drawing.points[i].x) << "fixed point " << i;
    EXPECT_EQ(model.point(i).y, drawing.points[i].y) << "fixed point " << i;
  }
}

const std::vector<SketchSpec>& sketches() {
  static const std::vector<SketchSpec> all = {
      {"two free coincident points away from the origin",
       {{5.0, 4.0, false}, {6.0, 5.5, false}},
       {{ZRV_COINCIDENT, 0.0, 0, 1}}},
      {"three free coincident points",
       {{-7.0, 3.0, false}, {-6.0, 2.0, false}, {-7.5, 1.0, false}},
       {{ZRV_COINCIDENT, 0.0, 0, 1}, {ZRV_COINCIDENT, 0.0, 1, 2}}},
      {"small free triangle",
       {{1.0, 1.0, false}, {4.5, 1.5, false}, {2.0, 4.5, false}},
       {{ZRV_DISTANCE, 3.0, 0, 1}, {ZRV_DISTANCE, 4.0, 1, 2}, {ZRV_DISTANCE, 5.0, 2, 0}}},
      {"free triangle with a coincident tail",
       {{11.0, 9.0, false}, {14.0, 9.5, false}, {12.0, 13.0, false}, {15.0, 12.0, false}},
       {{ZRV_DISTANCE, 3.0, 0, 1}, {ZRV_DISTANCE, 4.0, 1, 2}, {ZRV_DISTANCE, 5.0, 2, 0}, {ZRV_COINCIDENT, 0.0, 2, 3}}},
      {"point at distances from two fixed points",
       {{0.0, 0.0, true}, {10.0, 0.0, true}, {4.0, 4.0, false}},
       {{ZRV_DISTANCE, 6.0, 2, 0}, {ZRV_DISTANCE, 8.0, 2, 1}}},
  };
  return all;
}

// Naming every geometry asks for what naming none asks for: the same solved positions, every
// constraint held.
TEST(EvaluateListedTest, EveryGeometryListedEqualsNoneListed) {
  for (const SketchSpec& drawing : sketches()) {
    SCOPED_TRACE(drawing.name);
    Model none(drawing);
    Model all(drawing);
    ASSERT_TRUE(none.built());
    ASSERT_TRUE(all.built());
    EXPECT_EQ(none.solve(Request::EvaluateNoneListed), ZRV_FULL_EVAL);
    EXPECT_EQ(all.solve(Request::EvaluateAllListed), ZRV_FULL_EVAL);
    {
      SCOPED_TRACE(request_name(Request::EvaluateNoneListed));
      expect_satisfied(drawing, none);
    }
    {
      SCOPED_TRACE(request_name(Request::EvaluateAllListed));
      expect_satisfied(drawing, all);
    }
    for (std::size_t i = 0; i < none.size(); ++i) {
      EXPECT_NEAR(all.point(i).x, none.point(i).x, kTolerance) << "point " << i;
      EXPECT_NEAR(all.point(i).y, none.point(i).y, kTolerance) << "point " << i;
    }
  }
}

// A re-evaluation of a model that was never evaluated (the two-pass flag off) solves it as an
// evaluation does.
TEST(EvaluateListedTest, ReEvaluationOfFreshModelSolvesLikeEvaluation) {
  for (const SketchSpec& drawing : sketches()) {
    SCOPED_TRACE(drawing.name);
    Model evaluated(drawing);
    Model re_evaluated(drawing);
    ASSERT_TRUE(evaluated.built());
    ASSERT_TRUE(re_evaluated.built());
    EXPECT_EQ(evaluated.solve(Request::EvaluateNoneListed), ZRV_FULL_EVAL);
    EXPECT_EQ(re_evaluated.solve(Request::ReEvaluateFresh), ZRV_FULL_EVAL);
    expect_satisfied(drawing, re_evaluated);
    for (std::size_t i = 0; i < evaluated.size(); ++i) {
      EXPECT_NEAR(re_evaluated.point(i).x, evaluated.point(i).x, kTolerance) << "point " << i;
      EXPECT_NEAR(re_evaluated.point(i).y, evaluated.point(i).y, kTolerance) << "point " << i;
    }
  }
}

}  // namespace
