// Curves whose shape hangs on other geometry in a numerical group: for the freedom analysis they
// join the solved records with the free geometry that drives them (and a group without equations
// is still numbered); after a solve the curves a geometry drives are brought up to date, each once.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "debug/foa_data.h"
#include "debug/foa_freedom_node.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodekinds/queries_fixture.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/straight_curve.h"

namespace {

using numeric_test::StraightCurve;

// A kit-made curve (x(t), y(t)) on [0, 10] whose height follows y = offset + rise * s^2 (3 - 2 s),
// s = t / 10, plus slope * t: with slope 0 its tangent is level at both ends, its ends `offset` and
// `offset + rise` above the x axis.
class ShapedCurve : public ZRV2_geometry {
 public:
  ShapedCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, double offset, double rise, double slope)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), offset_(offset), rise_(rise), slope_(slope) {}
  void evaluate(double t, ZRV2_vector_2d* p, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    const double s = t / 10.0;
    if (p != nullptr) *p = ZRV2_vector_2d(t, offset_ + rise_ * s * s * (3.0 - 2.0 * s) + slope_ * t);
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0, rise_ * 6.0 * s * (1.0 - s) / 10.0 + slope_);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, rise_ * 6.0 * (1.0 - 2.0 * s) / 100.0);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 10.0;
    minimum = 0.0;
    return true;
  }

 private:
  double offset_, rise_, slope_;
};

class FreedomAnalysisRecordsTest : public queries_test::QueriesTest {
 protected:
  FreedomAnalysisRecordsTest() { sub.context = ctx(); }
  ~FreedomAnalysisRecordsTest() override { sub.delete_rows(); }
  ZRV2_g_node* curve() {
    return new ZRV2_g_node(new StraightCurve(dimension_system.counts.state(), ctx()), &list, kGKindParametric,
                           &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  void add_record(ZRV2_g_node* g, bool secondary) {
    auto& records = secondary ? sub.secondary_records : sub.primary_records;
    records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
    records.back()->g_node = g;
    const int i = static_cast<int>(records.size()) - 1;
    sub.init_g_record(records.back().get(), secondary ? ~i : i);
  }
  static std::vector<ZRV2_g_node*> nodes(const std::vector<ZRV2_subdiagram::record_ptr>& records) {
    std::vector<ZRV2_g_node*> out;
    for (const auto& r : records) out.push_back(r->g_node);
    return out;
  }
  ZRV2_g_node* shaped(double offset, double rise, double slope) {
    return new ZRV2_g_node(new ShapedCurve(dimension_system.counts.state(), ctx(), offset, rise, slope), &list,
                           kGKindParametric, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  ZRV2_subdiagram sub;
};

// A referred curve driven by a free point, a fixed point and the group's own point: it becomes a
// solved record, the free driver a referred one after the kept reference, the others nothing.
TEST_F(FreedomAnalysisRecordsTest, DependentShapeCurveJoinsWithItsFreeDrivers) {
  ZRV2_g_node* own = point(0, 0);
  ZRV2_g_node* reference = point(5, 5);
  ZRV2_g_node* k = curve();
  ZRV2_g_node* free_driver = point(1, 0);
  ZRV2_g_node* second_free = point(2, 0);
  ZRV2_g_node* fixed_driver = point(3, 0);
  fixed_driver->fixity = kFixityFixed;
  join(k, free_driver, DEPENDENCE);
  join(k, second_free, SIMPLE_DEPENDENCE);
  join(k, fixed_driver, DEPENDENCE);
  join(k, own, DEPENDENCE);
  // A constraint of another kind, and a dependence the curve does not own, drive nothing.
  join(k, point(4, 0), DISTANCE);
  join(point(6, 0), k, DEPENDENCE);
  ASSERT_TRUE(k->has_dependent_shape());
  ASSERT_FALSE(reference->has_dependent_shape());
  add_record(own, false);
  add_record(k, true);
  add_record(reference, true);

  ZRV2_stack<ZRV2_g_node> dependent;
  dependent.push(k);
  sub.add_dependent_shape_records(dependent);

  EXPECT_EQ(nodes(sub.primary_records), (std::vector<ZRV2_g_node*>{own, k}));
  EXPECT_EQ(sub.primary_records[1]->own_code, 2);
  // The kept reference first, then the drivers, last collected first.
  ASSERT_EQ(sub.secondary_records.size(), 3u);
  EXPECT_EQ(sub.secondary_records[0]->g_node, reference);
  std::vector<ZRV2_g_node*> drivers{sub.secondary_records[1]->g_node, sub.secondary_records[2]->g_node};
  std::sort(drivers.begin(), drivers.end());
  std::vector<ZRV2_g_node*> expected{free_driver, second_free};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(drivers, expected);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sub.secondary_records[static_cast<std::size_t>(i)]->own_code, ~i);
    EXPECT_EQ(sub.linked_record(sub.secondary_records[static_cast<std::size_t>(i)]->g_node),
              sub.secondary_records[static_cast<std::size_t>(i)].get());
  }
  EXPECT_EQ(sub.linked_record(k), sub.primary_records[1].get());
  expect_no_marks();
}

// Only fixed drivers: the curve is solved here and the referred records stay as they were.
TEST_F(FreedomAnalysisRecordsTest, CurveWithFixedDriversAddsNoReference) {
  ZRV2_g_node* k = curve();
  ZRV2_g_node* fixed_driver = point(3, 0);
  fixed_driver->fixity = kFixityFixed;
  join(k, fixed_driver, DEPENDENCE);
  add_record(k, true);
  ZRV2_stack<ZRV2_g_node> dependent;
  dependent.push(k);
  sub.add_dependent_shape_records(dependent);
  EXPECT_EQ(nodes(sub.primary_records), (std::vector<ZRV2_g_node*>{k}));
  EXPECT_EQ(nodes(sub.secondary_records), (std::vector<ZRV2_g_node*>{k}));
  expect_no_marks();
}

// A group with no equations is ready and its matrix is as wide as its columns: a free point's
// freedoms, needed by no row, are set aside (state 3), except one that the point's
// freedom-analysis record lists, which stays a column.
TEST_F(FreedomAnalysisRecordsTest, GroupWithoutEquationsNumbersTheListedFreedoms) {
  struct Case {
    const char* name;
    int listed;  // the freedom index the analysis lists, -1 none
    int columns;
  };
  const Case cases[] = {{"nothing listed", -1, 0}, {"the y freedom listed", 1, 1}};
  for (const Case& c : cases) {
    sub.primary_records.clear();
    ZRV2_g_node* p = point(1, 2);
    ZRV2_foa_freedom_node_list freedoms(&dimension_system.counts, ctx(), nullptr);
    ZRV2_foa_data data(nullptr);
    if (c.listed >= 0) {
      auto* f = new ZRV2_foa_freedom_node(p, &freedoms);
      f->freedom_index = c.listed;
      data.freedoms = new ZRV2_foa_freedom_node*[1]{f};
      data.freedom_count_ = 1;
      p->foa_data = &data;
    }
    add_record(p, false);
    EXPECT_EQ(sub.prepare_freedom_analysis(nullptr), 1) << c.name;
    EXPECT_EQ(sub.freedom_analysis, 1) << c.name;
    EXPECT_EQ(sub.equation_count, 0) << c.name;
    EXPECT_EQ(sub.variable_count, c.columns) << c.name;
    EXPECT_EQ(sub.matrix_size, sub.variable_count) << c.name;
    const auto& record = *sub.primary_records[0];
    ASSERT_EQ(record.freedom_count, 2) << c.name;
    for (int k = 0; k < 2; ++k) {
      const int column = record.columns[static_cast<std::size_t>(k)];
      if (k == c.listed) {
        EXPECT_GE(column, 0) << c.name;
      } else {
        EXPECT_LT(column, 0) << c.name << " " << k;
        EXPECT_EQ(record.states[static_cast<std::size_t>(k)], 3) << c.name << " " << k;
      }
    }
    p->foa_data = nullptr;
    while (freedoms.head != nullptr) static_cast<ZRV2_foa_freedom_node*>(freedoms.head)->erase();
  }
  expect_no_marks();
}

// A chain of curves, each the first end of a dependence on the one before, and a chain closed into
// a loop: updating the last curve brings every driven curve of the chain up to date, each once,
// with or without the caller's visit flag (the first curve of an open chain drives and is not
// driven).
TEST_F(FreedomAnalysisRecordsTest, DrivenCurvesAreUpdatedOnceEachAlongAnyChain) {
  struct Case {
    const char* name;
    int length;
    bool closed;
    bool caller_flag;
  };
  const Case cases[] = {
      {"an open chain", 300, false, true},
      {"a loop, with the caller's flag", 6, true, true},
      {"a loop, without a flag", 6, true, false},
  };
  for (const Case& c : cases) {
    std::vector<ZRV2_g_node*> chain{curve()};
    for (int i = 1; i < c.length; ++i) {
      chain.push_back(curve());
      join(chain.back(), chain[chain.size() - 2], DEPENDENCE);
    }
    if (c.closed) join(chain.front(), chain.back(), DEPENDENCE);
    ZRV2_stack<ZRV2_g_node> visited;
    {
      ZRV2_auto_reset_flag flag(chain.front());
      sub.update_g_node(chain.back(), 0, c.caller_flag ? &flag : nullptr, &visited);
    }
    if (!c.closed) chain.erase(chain.begin());
    ASSERT_EQ(visited.count(), chain.size()) << c.name;
    std::vector<ZRV2_g_node*> seen;
    for (std::size_t i = 0; i < visited.count(); ++i) seen.push_back(visited.at(i));
    std::sort(seen.begin(), seen.end());
    std::vector<ZRV2_g_node*> all = chain;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(seen, all) << c.name;
    expect_no_marks();
  }
}

// The level ends of two curves face each other across a gap along the turned tangent of the first:
// the match measures that gap; tangents that cross, or ends that slide along the tangent, do not
// match.
TEST_F(FreedomAnalysisRecordsTest, EndTangentMatchMeasuresTheGapAcrossFacingEnds) {
  struct Case {
    const char* name;
    double offset, rise, slope;  // the second curve; the first is the x axis
    double a, b;                 // the parameters compared
    bool match;
    double gap;
  };
  const Case cases[] = {
      {"level ends two above", 2.0, 0.0, 0.0, 0.0, 0.0, true, 2.0},
      {"level ends below", -3.0, 0.0, 0.0, 10.0, 10.0, true, -3.0},
      {"the raised end of a shaped curve", 2.0, 1.0, 0.0, 10.0, 10.0, true, 3.0},
      {"a tangent that crosses", 2.0, 0.0, 0.5, 0.0, 0.0, false, 0.0},
      {"an end slid along the tangent", 2.0, 0.0, 0.0, 0.0, 1.0, false, 0.0},
  };
  ZRV2_g_node* axis = shaped(0.0, 0.0, 0.0);
  for (const Case& c : cases) {
    ZRV2_g_node* other = shaped(c.offset, c.rise, c.slope);
    double gap = 99.0;
    EXPECT_EQ(axis->geometry_object()->end_tangent_match(other->geometry_object(), c.a, c.b, &gap), c.match)
        << c.name;
    if (c.match) {
      EXPECT_NEAR(gap, c.gap, 1e-12) << c.name;
    }
  }
}

// A group that is one curve following another end to end (level tangents at both ends, the same gap
// at both) declines the analysis; a gap that changes along the curves, a crossing tangent, a
// constraint on the base other than a coincidence at its ends, or a third primary keeps it.
TEST_F(FreedomAnalysisRecordsTest, FollowingCurveGroupDeclinesTheAnalysis) {
  struct Case {
    const char* name;
    double rise, slope;  // of the following curve, 2 above the base at its start
    bool distance_on_base;
    bool third_primary;
    int declines;
  };
  const Case cases[] = {
      {"the same gap at both ends", 0.0, 0.0, false, false, 1},
      {"a gap that grows", 1.0, 0.0, false, false, 0},
      {"a crossing tangent", 0.0, 0.1, false, false, 0},
      {"a distance on the base", 0.0, 0.0, true, false, 0},
      {"another primary", 0.0, 0.0, false, true, 0},
  };
  for (const Case& c : cases) {
    sub.primary_records.clear();
    sub.secondary_records.clear();
    ZRV2_g_node* base = shaped(0.0, 0.0, 0.0);
    ZRV2_g_node* following = shaped(2.0, c.rise, c.slope);
    join(base, following, DEPENDENCE);
    add_record(base, false);
    add_record(following, false);
    if (c.distance_on_base) {
      ZRV2_g_node* p = point(5.0, -1.0);
      join(p, base, DISTANCE);
      add_record(p, true);
    }
    if (c.third_primary) add_record(point(20.0, 20.0), false);
    EXPECT_EQ(sub.declines_analysis(), c.declines) << c.name;
    expect_no_marks();
  }
}

}  // namespace
