// Automatic constraining and dimensioning end in work a host can wait for. A box of points, lines
// and circles under a tolerance as large as the box makes nearly every pair a candidate of nearly
// every kind: the run either gets through or stops on its work budget and says so, and every
// proposal it made holds once the application has adopted them all and the model is solved. The
// abort poll stops the search between trials. A curve whose evaluator answers NaN ends each scan
// that samples it at once instead of walking it to the scans' safety limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/auto_box_sketch.h"

namespace {

using zrv_test::AutoBoxSketch;
using zrv_test::FakeGeometry;

constexpr double kHolds = 1e-6;  // a solved relation holds to this

double distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }
double line_distance(const FakeGeometry* l, double x, double y) {
  return std::fabs(l->dx * (y - l->y) - l->dy * (x - l->x));
}

// The error of a relation between a and b at their current positions, measured here; -1 when the
// test does not know the pair.
double relation_error(int type, const FakeGeometry* a, const FakeGeometry* b) {
  if (a->type > b->type) std::swap(a, b);  // ZRV_POINT < ZRV_LINE < ZRV_CIRCLE
  const int pair = a->type * 10 + b->type;
  constexpr int kPP = ZRV_POINT * 10 + ZRV_POINT;
  constexpr int kPL = ZRV_POINT * 10 + ZRV_LINE;
  constexpr int kPC = ZRV_POINT * 10 + ZRV_CIRCLE;
  constexpr int kLL = ZRV_LINE * 10 + ZRV_LINE;
  constexpr int kLC = ZRV_LINE * 10 + ZRV_CIRCLE;
  constexpr int kCC = ZRV_CIRCLE * 10 + ZRV_CIRCLE;
  const double sine = std::fabs(a->dx * b->dy - a->dy * b->dx);
  const double centres = distance(a->x, a->y, b->x, b->y);
  switch (type) {
    case ZRV_COINCIDENT:
      if (pair == kPP) return centres;
      if (pair == kPL) return line_distance(b, a->x, a->y);
      if (pair == kPC) return std::fabs(centres - std::fabs(b->radius));
      if (pair == kLL) return sine + line_distance(a, b->x, b->y);
      if (pair == kCC) return centres + std::fabs(std::fabs(a->radius) - std::fabs(b->radius));
      return -1.0;
    case ZRV_TANGENT:
      if (pair == kLC) return std::fabs(line_distance(a, b->x, b->y) - std::fabs(b->radius));
      if (pair == kCC) {
        const double ra = std::fabs(a->radius);
        const double rb = std::fabs(b->radius);
        return std::min(std::fabs(centres - (ra + rb)), std::fabs(centres - std::fabs(ra - rb)));
      }
      return -1.0;
    case ZRV_PERPENDICULAR:
      return pair == kLL ? std::fabs(a->dx * b->dx + a->dy * b->dy) : -1.0;
    case ZRV_PARALLEL:
      return pair == kLL ? sine : -1.0;
    case ZRV_CONCENTRIC:
      return pair == kPC || pair == kCC ? centres : -1.0;
    case ZRV_EQUAL_RADIUS:
      return pair == kCC ? std::fabs(std::fabs(a->radius) - std::fabs(b->radius)) : -1.0;
    default:
      return -1.0;
  }
}

struct Adopted {
  int type;
  FakeGeometry* a;
  FakeGeometry* b;
};

// The application adopts every proposal and every class (first member with each other member),
// remembering each relation for the test's own check.
void adopt_everything(AutoBoxSketch& s, std::vector<Adopted>& adopted) {
  s.app.on_proposal = [&s, &adopted](const zrv_test::AutoReport& r) {
    if (r.callback != "automatic_constraint") return;
    FakeGeometry* const a = s.geometry(r.nodes[0]);
    FakeGeometry* const b = s.geometry(r.nodes[1]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(ZRV_add_d(s.h, s.app.add_dimension(r.type, 0.0, a, b), r.nodes[0], r.nodes[1]), nullptr);
    adopted.push_back({r.type, a, b});
  };
  s.app.on_class = [&s, &adopted](const zrv_test::ClassReport& c) {
    FakeGeometry* const first = s.geometry(c.nodes[0]);
    for (std::size_t i = 1; i < c.nodes.size(); ++i) {
      FakeGeometry* const other = s.geometry(c.nodes[i]);
      ASSERT_NE(ZRV_add_d(s.h, s.app.add_dimension(c.type, 0.0, first, other), c.nodes[0], c.nodes[i]), nullptr);
      adopted.push_back({c.type, first, other});
    }
  };
}

// Sizes of the box: a run small enough to get through, and the ones the budget cuts short.
class AutoconstrainBoxTest : public ::testing::TestWithParam<int> {};

TEST_P(AutoconstrainBoxTest, ProposalsHoldOnceAdoptedAndTheRunEnds) {
  AutoBoxSketch s;
  s.build(GetParam());
  std::vector<Adopted> adopted;
  adopt_everything(s, adopted);
  const int outcome = s.autoconstrain();
  // Through, or stopped early on the budget: both end the call, neither is an application abort.
  EXPECT_TRUE(outcome == ZRV_AUTOCON_SUCCEEDED || outcome == ZRV_AUTOCON_ABORTED) << outcome;
  EXPECT_FALSE(adopted.empty());
  // Every proposal was drawn within the tolerance...
  for (const Adopted& r : adopted) {
    const double e = relation_error(r.type, r.a, r.b);
    ASSERT_GE(e, 0.0) << "unexpected proposal of type " << r.type << " between " << r.a->type << " and " << r.b->type;
    EXPECT_LT(e, zrv_test::kBoxTolerance + 2.0 * zrv_test::kBoxSize);
  }
  // ...and all of them together can be solved: each holds at the solved positions.
  s.app.on_proposal = nullptr;
  s.app.on_class = nullptr;
  ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  for (const Adopted& r : adopted)
    EXPECT_LT(relation_error(r.type, r.a, r.b), kHolds)
        << "type " << r.type << " between " << r.a->type << " and " << r.b->type;
}

INSTANTIATE_TEST_SUITE_P(Sizes, AutoconstrainBoxTest, ::testing::Values(9, 30));

// A run that the budget cuts short says so; the same sketch with a tolerance that finds little gets
// through.
TEST(AutoconstrainBoxBudget, WideSearchStopsEarlyNarrowOneGetsThrough) {
  AutoBoxSketch wide;
  wide.build(30);
  EXPECT_EQ(wide.autoconstrain(), ZRV_AUTOCON_ABORTED);
  AutoBoxSketch narrow;
  narrow.build(30);
  EXPECT_EQ(narrow.autoconstrain(0x3ff, 1e-3), ZRV_AUTOCON_SUCCEEDED);
}

// The abort poll is asked between the trials of one kind's search, not only between kinds: with one
// kind asked for, the application is polled many times, and one that says stop half-way through
// gets fewer proposals than the whole run makes.
int polls = 0;
int stop_at = 0;  // 0: never
int count_polls(ZRV_dimension_system*) { return ++polls == stop_at ? 1 : 0; }

TEST(AutoconstrainBoxBudget, AbortPollStopsTheSearchBetweenTrials) {
  AutoBoxSketch whole;
  whole.app.table().abort_zrv = count_polls;
  polls = 0;
  stop_at = 0;
  whole.build(12);
  ZRV_set_option(whole.h, ZRV_OP_ABORT_ON);
  EXPECT_EQ(whole.autoconstrain(0x4), ZRV_AUTOCON_SUCCEEDED);  // COINCIDENT only: one kind
  const int all_polls = polls;
  const std::size_t all = whole.app.auto_reports.size();
  ASSERT_GT(all_polls, 8);

  AutoBoxSketch cut;
  cut.app.table().abort_zrv = count_polls;
  polls = 0;
  stop_at = all_polls / 2;
  cut.build(12);
  ZRV_set_option(cut.h, ZRV_OP_ABORT_ON);
  EXPECT_EQ(cut.autoconstrain(0x4), ZRV_AUTOCON_ABORTED);
  EXPECT_EQ(polls, stop_at);  // the stop is sticky: not asked again
  EXPECT_LT(cut.app.auto_reports.size(), all);
}

// A parametric curve whose evaluator answers NaN: every scan that samples it stops at the first
// such answer, so each analysis asks the evaluator a bounded number of times and ends.
TEST(NanCurveAnalyses, ScansStopAtTheFirstNonFiniteAnswer) {
  constexpr long kFewCalls = 20000;  // the scans' own step rules allow about this many per pair
  {
    AutoBoxSketch s;
    zrv_test::build_nan_curve_sketch(s);
    zrv_test::nan_curve_callbacks::calls() = 0;
    const int outcome = s.autoconstrain(0x3ff, 1.0);
    EXPECT_TRUE(outcome == ZRV_AUTOCON_SUCCEEDED || outcome == ZRV_AUTOCON_ABORTED) << outcome;
    EXPECT_LT(zrv_test::nan_curve_callbacks::calls(), kFewCalls);
  }
  {
    AutoBoxSketch s;
    zrv_test::build_nan_curve_sketch(s);
    s.evaluate();
    zrv_test::nan_curve_callbacks::calls() = 0;
    const int outcome = ZRV_autodimension(s.h);
    EXPECT_TRUE(outcome == ZRV_AUTODIM_COMPLETED || outcome == ZRV_AUTODIM_ABORTED ||
                outcome == ZRV_AUTODIM_NOT_EVALUATED)
        << outcome;
    EXPECT_LT(zrv_test::nan_curve_callbacks::calls(), kFewCalls);
  }
}

}  // namespace
