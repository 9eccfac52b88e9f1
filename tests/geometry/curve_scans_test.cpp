#include "geometry/analysis/curve_scans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/newton/bound_handler.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "help_pairs.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

// A parametric curve answered in closed form: a circle (centre, radius; t in radians) or a straight
// line (point + t direction), bounded or periodic, with optional discontinuity parameters. Records the
// parameters at which its points were evaluated.
class TestCurve : public ZRV2_geometry {
 public:
  TestCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1) {}

  static std::unique_ptr<TestCurve> circle(ZRV2_solve_state* s, ZRV2_manager_globals* c, V centre, double r) {
    auto k = std::make_unique<TestCurve>(s, c);
    k->round_ = true;
    k->a_ = centre;
    k->r_ = r;
    return k;
  }
  static std::unique_ptr<TestCurve> straight(ZRV2_solve_state* s, ZRV2_manager_globals* c, V p, V d) {
    auto k = std::make_unique<TestCurve>(s, c);
    k->a_ = p;
    k->d_ = d;
    return k;
  }
  TestCurve* bounded(double lo, double hi) {
    bounded_ = true;
    lo_ = lo;
    hi_ = hi;
    return this;
  }

  void evaluate(double t, V* p, V* d1, V* d2, int, int) override {
    if (p != nullptr) samples.push_back(t);
    if (round_) {
      const double c = std::cos(t), s = std::sin(t);
      if (p != nullptr) *p = V(a_.x + r_ * c, a_.y + r_ * s);
      if (d1 != nullptr) *d1 = V(-r_ * s, r_ * c);
      if (d2 != nullptr) *d2 = V(-r_ * c, -r_ * s);
    } else {
      if (p != nullptr) *p = V(a_.x + t * d_.x, a_.y + t * d_.y);
      if (d1 != nullptr) *d1 = d_;
      if (d2 != nullptr) *d2 = V(0.0, 0.0);
    }
  }
  bool limits(double& hi, double& lo) override {
    hi = bounded_ ? hi_ : period_;  // one period when unbounded, as an ellipse answers
    lo = bounded_ ? lo_ : 0.0;
    return bounded_;
  }
  bool has_bounds() override { return bounded_; }
  double period() override { return period_; }
  bool is_round() const { return round_; }
  double parameter_tolerance() override { return 1e-9; }
  int discontinuity_count() override { return static_cast<int>(discontinuities.size()); }
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    *out = handler;
    return handler != nullptr ? 1 : 0;
  }
  void discontinuity_data(int i, double* t, V*, V*, V*, int) override { *t = discontinuities[static_cast<size_t>(i)]; }

  // Newton on f(t) = 0 from t with f given with its derivative.
  template <class F>
  double solve(double t, F f) {
    for (int i = 0; i < 50; ++i) {
      double value, slope;
      f(t, value, slope);
      if (std::fabs(slope) < 1e-14) break;
      const double step = value / slope;
      t -= step;
      if (std::fabs(step) < 1e-14) break;
    }
    return t;
  }
  V point(double t) {
    V p;
    evaluate(t, &p, nullptr, nullptr, 1, 2);
    samples.pop_back();
    return p;
  }

  std::vector<double> samples;
  std::vector<double> discontinuities;
  ZRV2_SI_bound_handler* handler = nullptr;  // not owned
  double period_ = 2.0 * kPi;  // a circle traced twice has 4 pi

 private:
  bool round_ = false;
  bool bounded_ = false;
  V a_, d_;
  double r_ = 1.0, lo_ = 0.0, hi_ = 0.0;
};

// Refines with Newton on the test curve in place of the curves' placement members: the foot of a
// point or circle centre (normal), the tangency with a line's direction, the crossing with a line.
class TestScan : public ZRV2_curve_scan {
 public:
  TestScan(ZRV2_geometry* g, TestCurve* k, ZRV2_help_point** first, ZRV2_help_point** second, int count, Mode mode)
      : ZRV2_curve_scan(g, k, first, second, count, mode), g_(g), k_(k), mode_(mode) {}

  int refine(ZRV2_help_point* h1, ZRV2_help_point* h2) override {
    ++refinements;
    const size_t mark = k_->samples.size();  // Newton's evaluations are not scan samples
    const double start = h2->parameter(nullptr, 1);
    starts.push_back(start);
    V q;
    g_->reference_point(q, 1);
    double t;
    if (g_->kind() == LINE) {
      V l;
      g_->line_direction(l, 1);
      const V n(l.y, -l.x);
      t = k_->solve(start, [&](double x, double& f, double& df) {
        V p, d1, d2;
        k_->evaluate(x, &p, &d1, &d2, 1, 2);
        if (mode_ == kIntersection) {
          f = V::dot(V(p.x - q.x, p.y - q.y), n);
          df = V::dot(d1, n);
        } else {
          f = V::cross(l, d1);
          df = V::cross(l, d2);
        }
      });
    } else {
      t = k_->solve(start, [&](double x, double& f, double& df) {
        V p, d1, d2;
        k_->evaluate(x, &p, &d1, &d2, 1, 2);
        const V e(p.x - q.x, p.y - q.y);
        f = V::dot(e, d1);
        df = V::dot(d1, d1) + V::dot(e, d2);
      });
    }
    if (k_->is_round()) t -= 2.0 * kPi * std::floor(t / (2.0 * kPi));
    k_->samples.resize(mark);
    h2->set_parameter(t);
    const V p = k_->point(t);
    V on_g = q;
    if (g_->kind() == LINE) {
      zrv2_project_point_to_line(on_g, p, g_);
    } else if (g_->kind() == CIRCLE) {
      zrv2_project_point_to_circle(on_g, p, g_);
    }
    h1->set_position(on_g, g_->solve_state);
    return 1;
  }

  int refinements = 0;
  std::vector<double> starts;  // the curve parameter each refinement started from

 private:
  ZRV2_geometry* g_;
  TestCurve* k_;
  Mode mode_;
};

class CurveScanTest : public GeometryFixture {
 protected:
  std::unique_ptr<ZRV2_geometry> point(double x, double y) { return ZRV2_point::construct_at(V(x, y), &state, ctx()); }
  std::unique_ptr<ZRV2_geometry> line(double x, double y, double dx, double dy) {
    return ZRV2_line::construct_from_point_direction(V(x, y), V(dx, dy), &state, ctx());
  }
  std::unique_ptr<ZRV2_geometry> circle(double x, double y, double r) {
    return ZRV2_circle::construct_from_centre_radius(V(x, y), r, &state, ctx());
  }
  std::unique_ptr<TestCurve> unit_circle() { return TestCurve::circle(&state, ctx(), V(0, 0), 1.0); }
};

TEST_F(CurveScanTest, StepRules) {
  // Turning step on a unit circle: the first angle (10 degrees) is accepted, h = tan(10 degrees).
  auto k = unit_circle();
  EXPECT_NEAR(k->turning_step(0.5, 1e-3, 1.0), std::tan(0.17453292519943295), 1e-12);
  // A straight curve takes the largest step.
  auto s = TestCurve::straight(&state, ctx(), V(0, 0), V(1, 1));
  EXPECT_DOUBLE_EQ(s->turning_step(0.5, 1e-3, 0.25), 0.25);

  // Line step: a straight curve at 45 degrees to the line has no tangency root: the limit 0.1, or
  // 0.1 |t| beyond |t| = 1.
  auto l = line(0, 0, 1, 0);
  EXPECT_NEAR(zrv2_line_scan_step(s.get(), 0.5, 1e-3, 1.0, l.get()), 0.1, 1e-12);
  EXPECT_NEAR(zrv2_line_scan_step(s.get(), 5.0, 1e-3, 1.0, l.get()), 0.5, 1e-12);
  // Parallel and straight: the step doubles from 2m while below the largest and may pass it once.
  auto flat = TestCurve::straight(&state, ctx(), V(0, 1), V(1, 0));
  EXPECT_NEAR(zrv2_line_scan_step(flat.get(), 0.0, 0.01, 0.1, l.get()), 0.16, 1e-12);
  // Parallel but turning (the top of the unit circle): the smallest step.
  EXPECT_NEAR(zrv2_line_scan_step(k.get(), kPi / 2, 0.01, 0.1, l.get()), 0.01, 1e-12);

  // Crossing step: a distance that grows linearly keeps min(M, 2p); near the upper limit the step is
  // cut to the limit, and within the parameter tolerance of it the answer is 0.
  auto away = TestCurve::straight(&state, ctx(), V(0, 1), V(1, 1));
  away->bounded(0.0, 10.0);
  EXPECT_NEAR(zrv2_intersection_step(l.get(), away.get(), 1.0, 0.2, 0.01, 1.0), 0.4, 1e-12);
  EXPECT_NEAR(zrv2_intersection_step(l.get(), away.get(), 1.0, 0.2, 0.01, 0.3), 0.3, 1e-12);
  EXPECT_NEAR(zrv2_intersection_step(l.get(), away.get(), 9.9, 0.2, 0.01, 1.0), 0.1, 1e-9);
  EXPECT_EQ(zrv2_intersection_step(l.get(), away.get(), 10.0, 0.2, 0.01, 1.0), 0.0);
  // The distance to a circle along a chord through it is far from linear: the step shrinks.
  auto c = circle(5, 1, 1);
  auto chord = TestCurve::straight(&state, ctx(), V(0, 1), V(1, 0));
  EXPECT_LT(zrv2_intersection_step(c.get(), chord.get(), 3.5, 2.0, 0.01, 4.0), 4.0);
}

TEST_F(CurveScanTest, PointAgainstBoundedCircleFindsNearAndFarFootOnce) {
  auto k = unit_circle();
  k->bounded(0.0, 2.0 * kPi);
  auto p = point(3, 0.5);
  Pairs out(6);
  TestScan scan(p.get(), k.get(), out.first.data(), out.second.data(), 6, ZRV2_curve_scan::kDistance);
  const int n = scan.scan_bounded();
  // The feet on the ray through the point and on its opposite; the first and last samples (t = 0 and
  // 2 pi) refine to the near foot again and are not recorded twice.
  ASSERT_EQ(n, 2);
  const double near = std::atan2(0.5, 3.0);
  const auto t = out.parameters(n);
  EXPECT_NEAR(t[0], near, 1e-9);
  EXPECT_NEAR(t[1], near + kPi, 1e-9);
  V q;
  EXPECT_NEAR(out.first[0]->position(q, nullptr, 1).x, 3.0, 1e-12);
  // The bounded walk stays near a thousand samples.
  EXPECT_LT(k->samples.size(), 1100u);

  // The largest number of pairs ends the scan.
  Pairs one(1);
  TestScan first_only(p.get(), k.get(), one.first.data(), one.second.data(), 1, ZRV2_curve_scan::kDistance);
  EXPECT_EQ(first_only.scan_bounded(), 1);
}

TEST_F(CurveScanTest, CircleInTangentModeGivesPairsInTwos) {
  auto k = TestCurve::circle(&state, ctx(), V(4, 0), 1.0);
  k->bounded(0.0, 2.0 * kPi);
  auto c = circle(0, 0, 2);
  Pairs out(8);
  TestScan scan(c.get(), k.get(), out.first.data(), out.second.data(), 8, ZRV2_curve_scan::kTangent);
  const int n = scan.scan_bounded();
  ASSERT_EQ(n, 4);
  // Each touching point comes with its antipode on the circle, at the same curve parameter.
  for (int i = 0; i < n; i += 2) {
    V a, b;
    out.first[static_cast<size_t>(i)]->position(a, nullptr, 1);
    out.first[static_cast<size_t>(i + 1)]->position(b, nullptr, 1);
    expect_near(V(a.x + b.x, a.y + b.y), 0.0, 0.0, 1e-12);
    EXPECT_NEAR(V::length(a), 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(out.second[static_cast<size_t>(i)]->parameter(nullptr, 1),
                     out.second[static_cast<size_t>(i + 1)]->parameter(nullptr, 1));
  }
  const auto t = out.parameters(n);
  EXPECT_NEAR(t[0], 0.0, 1e-9);
  EXPECT_NEAR(t[3], kPi, 1e-9);
}

TEST_F(CurveScanTest, PeriodicScanCoversOnePeriodFromItsStart) {
  auto k = unit_circle();
  auto p = point(0, 3);
  Pairs out(6);
  TestScan scan(p.get(), k.get(), out.first.data(), out.second.data(), 6, ZRV2_curve_scan::kDistance);
  const int n = scan.scan_periodic();
  ASSERT_EQ(n, 2);
  const auto t = out.parameters(n);
  EXPECT_NEAR(t[0], kPi / 2, 1e-9);
  EXPECT_NEAR(t[1], 3 * kPi / 2, 1e-9);
  const auto range = std::minmax_element(k->samples.begin(), k->samples.end());
  EXPECT_NEAR(*range.first, 0.15, 1e-12);
  EXPECT_LE(*range.second, 0.15 + 2.0 * kPi + 1e-12);
}

TEST_F(CurveScanTest, DiscontinuityEndsAStep) {
  auto k = TestCurve::straight(&state, ctx(), V(0, 0), V(1, 0));
  k->bounded(0.0, 10.0);
  k->discontinuities = {3.14159};
  auto p = point(5, 1);
  Pairs out(4);
  TestScan scan(p.get(), k.get(), out.first.data(), out.second.data(), 4, ZRV2_curve_scan::kDistance);
  scan.scan_bounded();
  const auto& s = k->samples;
  const auto at = std::find(s.begin(), s.end(), 3.14159);
  ASSERT_NE(at, s.end());
  // A straight curve is crossed in the point scan's largest turning step (a hundredth of the range);
  // the step after the discontinuity starts a tolerance past it.
  EXPECT_NEAR(*(at + 1) - *at, 0.1 + 1e-9, 1e-12);
  EXPECT_NEAR(*(at - 1) + 0.1, 3.2, 1e-9);
}

// Parallel to the line and straight, the line step doubles from twice the smallest step; a limit
// handler stops the doubling once the step reaches the end of the segment holding t (a corner at 0.5).
TEST_F(CurveScanTest, LineStepStopsDoublingAtTheSegmentEnd) {
  auto k = TestCurve::straight(&state, ctx(), V(0, 0), V(1, 0));
  k->bounded(0.0, 10.0);
  k->discontinuities = {0.5};
  auto l = line(0, 1, 1, 0);
  EXPECT_NEAR(zrv2_line_scan_step(k.get(), 0.3, 0.01, 1.0, l.get()), 1.28, 1e-12);  // no handler
  ZRV2_gen_bound_handler handler(k.get());
  ASSERT_EQ(handler.update_limits(1e-15), 1);
  k->handler = &handler;
  EXPECT_NEAR(zrv2_line_scan_step(k.get(), 0.3, 0.01, 1.0, l.get()), 0.32, 1e-12);
  k->handler = nullptr;
}

// A point's nearest foot lies between the last two samples: the candidate starts at the foot of the
// point on their chord, not at a sample. A line's candidate starts at the sample itself.
TEST_F(CurveScanTest, PointCandidateStartsAtItsFootOnTheChord) {
  auto k = TestCurve::straight(&state, ctx(), V(0, 0), V(1, 0));
  k->bounded(0.0, 10.0);
  auto p = point(0.43, 1);
  Pairs out(4);
  TestScan scan(p.get(), k.get(), out.first.data(), out.second.data(), 4, ZRV2_curve_scan::kDistance);
  scan.scan_bounded();
  // Samples every 0.1: the first and the last sample, and the candidate between 0.4 and 0.5.
  ASSERT_EQ(scan.starts.size(), 3u);
  EXPECT_NEAR(scan.starts[1], 0.43, 1e-12);
}

TEST_F(CurveScanTest, CrossingScanFindsEachCrossingOnce) {
  auto k = unit_circle();
  k->bounded(0.0, 2.0 * kPi);
  auto l = line(0, 0.5, 1, 0);
  Pairs out(6);
  TestScan scan(l.get(), k.get(), out.first.data(), out.second.data(), 6, ZRV2_curve_scan::kIntersection);
  const int n = scan.intersect_bounded();
  ASSERT_EQ(n, 2);
  const auto t = out.parameters(n);
  EXPECT_NEAR(t[0], kPi / 6, 1e-9);
  EXPECT_NEAR(t[1], 5 * kPi / 6, 1e-9);
  // Periodic form: the same crossings.
  auto free_circle = unit_circle();
  Pairs again(6);
  TestScan periodic(l.get(), free_circle.get(), again.first.data(), again.second.data(), 6,
                    ZRV2_curve_scan::kIntersection);
  const int m = periodic.intersect_periodic();
  ASSERT_EQ(m, 2);
  EXPECT_NEAR(again.parameters(m)[0], kPi / 6, 1e-9);
}

// Two circles on the x axis: their normal pairs sit at parameters 0 and pi of each; the refinement
// snaps both parameters there.
class SnapScan : public ZRV2_curve_scan {
 public:
  using ZRV2_curve_scan::ZRV2_curve_scan;
  int refine(ZRV2_help_point* h1, ZRV2_help_point* h2) override {
    for (ZRV2_help_point* h : {h1, h2}) h->set_parameter(kPi * std::round(h->parameter(nullptr, 1) / kPi));
    return 1;
  }
};

TEST_F(CurveScanTest, CurvePairScanRecordsEachPairOnceUpToTheCount) {
  auto a = unit_circle();
  auto b = TestCurve::circle(&state, ctx(), V(3, 0), 1.0);
  Pairs out(8);
  SnapScan scan(a.get(), b.get(), out.first.data(), out.second.data(), 8, ZRV2_curve_scan::kDistance);
  ASSERT_EQ(scan.scan_curve_pair(), 4);
  std::vector<std::pair<double, double>> seen;
  for (int i = 0; i < 4; ++i) {
    seen.emplace_back(out.first[static_cast<size_t>(i)]->parameter(nullptr, 1),
                      out.second[static_cast<size_t>(i)]->parameter(nullptr, 1));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 4);
  Pairs three(3);
  SnapScan capped(a.get(), b.get(), three.first.data(), three.second.data(), 3, ZRV2_curve_scan::kDistance);
  EXPECT_EQ(capped.scan_curve_pair(), 3);
}

TEST_F(CurveScanTest, PublicEntriesAndBadInput) {
  // Through the curve placement members: the point (3, 0) has its two feet on the unit circle at
  // parameters 0 and pi, each recorded once, and the walk ends.
  auto k = unit_circle();
  k->bounded(0.0, 2.0 * kPi);
  auto p = point(3, 0);
  {
    Pairs out(4);
    ASSERT_EQ(p->help_scan_bounded(k.get(), out.first.data(), out.second.data(), 4, 1), 2);
    const std::vector<double> t = out.parameters(2);
    EXPECT_NEAR(t[0], 0.0, 1e-9);
    EXPECT_NEAR(t[1], kPi, 1e-9);
  }
  {
    Pairs out(4);
    EXPECT_EQ(zrv2_help_scan_periodic(p.get(), k.get(), out.first.data(), out.second.data(), 4, 0), 2);
  }
  {
    Pairs out(4);
    EXPECT_EQ(p->compute_help_parameters(k.get(), out.first.data(), out.second.data(), 4, 1), 2);
  }
  Pairs out(4);
  // Null geometry, null arrays, no room.
  EXPECT_EQ(p->help_scan_bounded(nullptr, out.first.data(), out.second.data(), 4, 1), 0);
  EXPECT_EQ(zrv2_help_scan_periodic(p.get(), k.get(), nullptr, nullptr, 4, 1), 0);
  EXPECT_EQ(p->intersect_scan_bounded(k.get(), out.first.data(), out.second.data(), 0), 0);
  EXPECT_EQ(zrv2_intersection_step(nullptr, k.get(), 0.0, 1.0, 0.1, 1.0), 0.0);
  // An empty range ends at once.
  auto empty = TestCurve::straight(&state, ctx(), V(0, 0), V(1, 0));
  empty->bounded(1.0, 1.0);
  Pairs none(2);
  TestScan scan(p.get(), empty.get(), none.first.data(), none.second.data(), 2, ZRV2_curve_scan::kDistance);
  EXPECT_EQ(scan.scan_bounded(), 1);
}

}  // namespace
}  // namespace geometry_test

namespace geometry_test {
namespace {

// Refines as the test scan does, but on a circle traced twice (period 4 pi) answers every refinement
// after the first one turn on (t + 2 pi: the same point and tangent), so the second candidate
// repeats the first at a parameter distance of one turn.
class PeriodOnScan : public TestScan {
 public:
  using TestScan::TestScan;
  int refine(ZRV2_help_point* h1, ZRV2_help_point* h2) override {
    const int ok = TestScan::refine(h1, h2);
    if (refinements > 1) h2->set_parameter(h2->parameter(nullptr, 1) + 2.0 * kPi);
    return ok;
  }
};

// A repeated pair at a parameter distance beyond the current step and short of the range end ends
// the periodic walk there: the samples stop at one turn instead of running on to 0.15 past 4 pi.
TEST_F(CurveScanTest, PeriodicScanNarrowsItsRangeToARepeatedPair) {
  auto k = unit_circle();
  k->period_ = 4.0 * kPi;
  auto p = point(0, 3);
  Pairs out(6);
  PeriodOnScan scan(p.get(), k.get(), out.first.data(), out.second.data(), 6, ZRV2_curve_scan::kDistance);
  const int n = scan.scan_periodic();
  ASSERT_GE(n, 1);
  // The last sample is always refined, so the furthest refinement start is where the walk ended.
  ASSERT_FALSE(scan.starts.empty());
  const double furthest = *std::max_element(scan.starts.begin(), scan.starts.end());
  EXPECT_LE(furthest, 2.0 * kPi + 1e-9);
  EXPECT_GT(furthest, kPi);
}

// Records where each refinement of a curve pair scan starts and refines nothing.
class PairStartScan : public ZRV2_curve_scan {
 public:
  using ZRV2_curve_scan::ZRV2_curve_scan;
  int refine(ZRV2_help_point* h1, ZRV2_help_point* h2) override {
    starts.emplace_back(h1->parameter(nullptr, 1), h2->parameter(nullptr, 1));
    return 0;
  }
  std::vector<std::pair<double, double>> starts;
};

// Against a closed second curve without bounds, the inner distances are seeded across the seam: from
// every point of the segment (-t, 0), -4 <= t <= -2, walked towards the circle, the nearest point of
// the unit circle is its parameter 0, the start of the inner walk, and each outer sample starts a
// refinement there. A bounded second curve is not seeded: only the first and last outer samples
// start at its range start.
TEST_F(CurveScanTest, CurvePairScanSeedsTheInnerWalkAcrossTheSeam) {
  struct Case {
    bool bounded;
    bool middle_starts_at_zero;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.bounded ? "bounded circle" : "closed circle");
    auto segment = TestCurve::straight(&state, ctx(), V(0, 0), V(-1, 0));
    segment->bounded(-4.0, -2.0);
    auto circle = unit_circle();
    if (c.bounded) circle->bounded(0.0, 2.0 * kPi);
    Pairs out(4);
    PairStartScan scan(segment.get(), circle.get(), out.first.data(), out.second.data(), 4,
                       ZRV2_curve_scan::kDistance);
    EXPECT_EQ(scan.scan_curve_pair(), 0);
    int middle_at_zero = 0;
    for (const auto& [u, v] : scan.starts)
      if (u > -4.0 + 1e-9 && u < -2.0 - 1e-9 && v == 0.0) ++middle_at_zero;
    if (c.middle_starts_at_zero) EXPECT_GT(middle_at_zero, 90);
    else EXPECT_EQ(middle_at_zero, 0);
  }
}

}  // namespace
}  // namespace geometry_test
