// The manager's satisfaction enquiries on models of the fake application: resolution validation,
// the restored context, the model check's reports and the precedence of its answer.

#include "manager/satisfaction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "numeric/equation.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// (status, application pointer) of every satisfied-status report, in arrival order.
std::vector<std::pair<int, void*>> g_reports;
void record_report(int status, void* object) { g_reports.emplace_back(status, object); }

// An application distance whose check this node cannot make until `checkable` is set.
class UncheckableDNode : public ZRV2_d_node {
 public:
  UncheckableDNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, void* pointer)
      : ZRV2_d_node(nullptr, a, b, list, DISTANCE, pointer, 0) {
    refresh_dimension_data();
  }
  int satisfied_status() override { return checkable ? ZRV2_d_node::satisfied_status() : ZRV_SS_UNSUPPORTED_TYPE; }
  bool checkable = false;
};

class SatisfactionTest : public ::testing::Test {
 protected:
  SatisfactionTest() {
    g_reports.clear();
    system = new (memory) ZRV_dimension_system(nullptr);
    app.table().d_satisfied_status = record_report;
    app.table().r_satisfied_status = record_report;
    app.table().e_satisfied_status = record_report;
    app.register_with(system);
  }
  ~SatisfactionTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  ZRV2_manager_globals* ctx() const { return m()->context; }

  ZRV2_g_node* point(double x, double y) { return m()->add_g(app.add_point(x, y), 0); }
  zrv_test::FakeDimension* distance(ZRV2_g_node* a, ZRV2_g_node* b, double value) {
    zrv_test::FakeDimension* f = app.add_dimension(ZRV_DISTANCE, value, fake_of(a), fake_of(b));
    nodes.push_back(m()->add_d(f, a, b, 0));
    return f;
  }
  // The model's only constraint, `wrong` (not satisfied), is held by rigid geometry: the model check
  // leaves it out unless asked to check everything; the single enquiry always tests it.
  void expect_left_out_unless_all_checked(zrv_test::FakeDimension* wrong) {
    EXPECT_EQ(m()->model_satisfied(0, 1e-6, 100.0), ZRV_SS_SATISFIED);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(m()->model_satisfied(1, 1e-6, 100.0), ZRV_SS_NOT_SATISFIED);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].second, wrong);
    EXPECT_EQ(m()->satisfied_d(nodes[0], 1e-6, 100.0), ZRV_SS_NOT_SATISFIED);
  }
  static zrv_test::FakeGeometry* fake_of(ZRV2_g_node* g) {
    return static_cast<zrv_test::FakeGeometry*>(g->application_pointer());
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  std::vector<ZRV2_d_node*> nodes;
};

TEST_F(SatisfactionTest, ResolutionMustLieBetweenSizeToleranceAndATenthOfTheSize) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(100, 0);
  distance(a, b, 100.0);
  ZRV2_d_node* d = nodes[0];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double eps = 2.220446049250313e-15;
  struct Case {
    double resolution, size;
    int status;
  };
  for (const Case& c :
       {Case{1.0, 10.0, ZRV_SS_SATISFIED},  // exactly a tenth passes
        Case{std::nextafter(1.0, 2.0), 10.0, ZRV_SS_INVALID_RESOLUTION}, Case{1e-6, 1000.0, ZRV_SS_SATISFIED},
        Case{1e-14, 1000.0, ZRV_SS_INVALID_RESOLUTION},  // below 5 eps times the box of 100
        Case{2e-12, 500.0, ZRV_SS_SATISFIED}, Case{2e-12, 2e-12 / (2.0 * eps), ZRV_SS_SATISFIED},
        Case{2e-12, 2e-12 / (0.5 * eps), ZRV_SS_INVALID_RESOLUTION},  // below the relative tolerance
        Case{nan, 10.0, ZRV_SS_INVALID_RESOLUTION}, Case{1e-6, nan, ZRV_SS_INVALID_RESOLUTION},
        Case{1e-6, 0.0, ZRV_SS_INVALID_RESOLUTION}, Case{1e-6, -10.0, ZRV_SS_INVALID_RESOLUTION},
        Case{1e-6, inf, ZRV_SS_INVALID_RESOLUTION}}) {
    EXPECT_EQ(m()->satisfied_d(d, c.resolution, c.size), c.status) << c.resolution << " " << c.size;
    EXPECT_EQ(m()->model_satisfied(1, c.resolution, c.size), c.status) << c.resolution << " " << c.size;
  }
  // The size tolerance was recomputed from the box (origin to x = 100).
  EXPECT_DOUBLE_EQ(d->dimension_system()->statistics.solve_state.size_tolerance, 100.0 * 5.0 * 2.220446049250313e-15);
}

TEST_F(SatisfactionTest, EnquiriesPutTheApplicationsResolutionsBack) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  distance(a, b, 5.0);
  const double lin = ctx()->linear_resolution, ang = ctx()->angular_resolution;
  EXPECT_EQ(m()->satisfied_d(nodes[0], 1e-3, 100.0), ZRV_SS_SATISFIED);
  EXPECT_EQ(ctx()->linear_resolution, lin);
  EXPECT_EQ(ctx()->angular_resolution, ang);
  EXPECT_EQ(m()->model_satisfied(0, 1e20, 1.0), ZRV_SS_INVALID_RESOLUTION);
  EXPECT_EQ(ctx()->linear_resolution, lin);
  EXPECT_EQ(ctx()->angular_resolution, ang);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(SatisfactionTest, SingleEnquiryMeasuresTheApplicationsCurrentDataAtTheGivenResolution) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  zrv_test::FakeDimension* f = distance(a, b, 5.0);
  f->value = 5.0004;  // the application changed the value; the enquiry reads it afresh
  EXPECT_EQ(m()->satisfied_d(nodes[0], 1e-3, 100.0), ZRV_SS_SATISFIED);
  EXPECT_EQ(m()->satisfied_d(nodes[0], 1e-4, 100.0), ZRV_SS_NOT_SATISFIED);
  fake_of(b)->x = 3.0004;  // and the geometry as it stands now
  f->value = 5.0;
  EXPECT_EQ(m()->satisfied_d(nodes[0], 1e-4, 100.0), ZRV_SS_NOT_SATISFIED);
  EXPECT_TRUE(g_reports.empty());  // single enquiries report nothing
}

TEST_F(SatisfactionTest, ModelCheckReportsFailuresAndAnswersTheMostSignificant) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_g_node* c = point(10, 0);
  zrv_test::FakeDimension* good = distance(a, b, 5.0);
  zrv_test::FakeDimension* bad = distance(a, c, 7.0);
  zrv_test::FakeDimension* unsupported = app.add_dimension(ZRV_DISTANCE, 1.0, fake_of(b), fake_of(c));
  ASSERT_EQ(b->dimension_system(), c->dimension_system());
  auto* odd = new UncheckableDNode(b, c, &b->dimension_system()->d_list, unsupported);
  EXPECT_EQ(m()->model_satisfied(1, 1e-6, 100.0), ZRV_SS_NOT_SATISFIED);
  const std::vector<std::pair<int, void*>> expected = {{ZRV_SS_NOT_SATISFIED, bad},
                                                       {ZRV_SS_UNSUPPORTED_TYPE, unsupported}};
  EXPECT_EQ(g_reports, expected);
  (void)good;
  // With the bad one mended only the unsupported one is left.
  g_reports.clear();
  bad->value = 10.0;
  EXPECT_EQ(m()->model_satisfied(1, 1e-6, 100.0), ZRV_SS_UNSUPPORTED_TYPE);
  odd->checkable = true;
  unsupported->value = std::sqrt(49.0 + 16.0);
  g_reports.clear();
  EXPECT_EQ(m()->model_satisfied(1, 1e-6, 100.0), ZRV_SS_SATISFIED);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(SatisfactionTest, HelpPointFailureRanksBelowAPlainFailureAndIsReportedFirst) {
  zrv_test::FakeGeometry* circle = app.add_circle(0, 2, 2);
  zrv_test::FakeGeometry* line = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* c = m()->add_g(circle, 0);
  ZRV2_g_node* l = m()->add_g(line, 0);
  // Tangent where it touches at (0, 0), but its help point on the line is 0.5 away from there.
  zrv_test::FakeDimension* tangent = app.add_dimension(ZRV_TANGENT, 0.0, circle, line);
  tangent->has_help_point = true;
  tangent->help_point[0] = 0.5;
  ASSERT_NE(m()->add_d(tangent, c, l, 0), nullptr);
  EXPECT_EQ(m()->model_satisfied(1, 1e-4, 100.0), ZRV_SS_HELP_POINTS_NOT_SATISFIED);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0],
            std::make_pair(static_cast<int>(ZRV_SS_HELP_POINTS_NOT_SATISFIED), static_cast<void*>(tangent)));
  // One plain failure more: it decides the answer, and the help-point node is still reported first.
  g_reports.clear();
  zrv_test::FakeDimension* wrong = distance(point(0, 0), point(3, 4), 6.0);
  EXPECT_EQ(m()->model_satisfied(1, 1e-4, 100.0), ZRV_SS_NOT_SATISFIED);
  const std::vector<std::pair<int, void*>> expected = {{ZRV_SS_HELP_POINTS_NOT_SATISFIED, tangent},
                                                       {ZRV_SS_NOT_SATISFIED, wrong}};
  EXPECT_EQ(g_reports, expected);
}

TEST_F(SatisfactionTest, ConstraintBetweenFixedGeometryIsLeftOutUnlessAllAreChecked) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  zrv_test::FakeDimension* wrong = distance(a, b, 6.0);
  m()->fix(a);
  m()->fix(b);
  expect_left_out_unless_all_checked(wrong);
}

TEST_F(SatisfactionTest, RadiusHeldByAFixedCircleIsLeftOut) {
  zrv_test::FakeGeometry* circle = app.add_circle(0, 0, 2);
  ZRV2_g_node* c = m()->add_g(circle, 0);
  zrv_test::FakeDimension* radius = app.add_dimension(ZRV_RADIUS, 3.0, circle);
  ZRV2_r_node* r = m()->add_r(radius, c);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(m()->satisfied_r(r, 1e-6, 100.0), ZRV_SS_NOT_SATISFIED);
  EXPECT_EQ(m()->model_satisfied(0, 1e-6, 100.0), ZRV_SS_NOT_SATISFIED);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], std::make_pair(static_cast<int>(ZRV_SS_NOT_SATISFIED), static_cast<void*>(radius)));
  m()->fix(c);
  g_reports.clear();
  EXPECT_EQ(m()->model_satisfied(0, 1e-6, 100.0), ZRV_SS_SATISFIED);
  EXPECT_TRUE(g_reports.empty());
  radius->value = 2.0;
  EXPECT_EQ(m()->satisfied_r(r, 1e-6, 100.0), ZRV_SS_SATISFIED);
}

TEST_F(SatisfactionTest, NullOrEmptyInput) {
  EXPECT_EQ(m()->satisfied_d(nullptr, 1e-6, 100.0), ZRV_SS_NOT_CHECKED);
  EXPECT_EQ(m()->satisfied_r(nullptr, 1e-6, 100.0), ZRV_SS_NOT_CHECKED);
  EXPECT_EQ(m()->satisfied_e(nullptr, 1e-6, 100.0), ZRV_SS_NOT_CHECKED);
  // An empty model holds everything; its root system still refuses an unusable resolution.
  EXPECT_EQ(m()->model_satisfied(0, 1e-6, 100.0), ZRV_SS_SATISFIED);
  EXPECT_EQ(m()->model_satisfied(0, 1e20, 1.0), ZRV_SS_INVALID_RESOLUTION);
  EXPECT_TRUE(g_reports.empty());
}

// Patterned constraints through the interface: the pattern step is measured from the instances of
// all constraints of one pattern before they are tested, and put back afterwards.
class PatternSatisfactionTest : public ::testing::Test {
 protected:
  PatternSatisfactionTest() {
    g_reports.clear();
    system = new (memory) ZRV_dimension_system(nullptr);
    app.table().d_satisfied_status = record_report;
    app.enable_dimension_details();
    app.register_with(system);
  }
  ~PatternSatisfactionTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_g_node* add(zrv_test::FakeGeometry* g) { return ZRV_add_g(system, g); }
  // A patterned constraint between two instances, `multiplier` steps apart.
  ZRV2_d_node* patterned(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, int multiplier) {
    zrv_test::FakeDimension* f = app.add_dimension(ZRV_PATTERNED, 0.0, nullptr, nullptr);
    f->multiplier = multiplier;
    return ZRV_add_d3(system, f, a, b, pattern);
  }
  ZRV2_g_node* linear_pattern() {
    ZRV2_g_node* reference = add(app.add_line(0, -3, 1, 0));
    ZRV2_g_node* pattern = ZRV_add_pattern(system, app.add_point(0, 0), reference);
    EXPECT_NE(pattern, nullptr);
    if (pattern != nullptr) {
      EXPECT_EQ(pattern->kind(), LINEAR_PATTERN);
    }
    return pattern;
  }
  static double value_of(ZRV2_g_node* pattern) { return pattern->geometry_object()->pattern_value(1); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

// Steps measured by two constraints must agree within the linear resolution: the first one's step is
// then the pattern's for the check; steps that disagree make every constraint of the pattern fail.
TEST_F(PatternSatisfactionTest, LinearStepsMustAgreeWithinTheResolution) {
  struct Case {
    double second_end;  // x of the second constraint's far instance (the first is 10 apart)
    int expected;
  } cases[] = {{10.00001, ZRV_SS_SATISFIED}, {10.001, ZRV_SS_NOT_SATISFIED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_end);
    g_reports.clear();
    ZRV2_g_node* pattern = linear_pattern();
    ASSERT_NE(pattern, nullptr);
    ZRV2_d_node* d1 = patterned(add(app.add_point(0, 0)), add(app.add_point(10, 0)), pattern, 1);
    ZRV2_d_node* d2 = patterned(add(app.add_point(0, 5)), add(app.add_point(c.second_end, 5)), pattern, 1);
    ASSERT_NE(d1, nullptr);
    ASSERT_NE(d2, nullptr);
    const double before = value_of(pattern);
    EXPECT_EQ(ZRV_model_satisfied(system, 1, 1e-4, 100.0), c.expected);
    EXPECT_EQ(value_of(pattern), before);  // the measured step is not left behind
    EXPECT_EQ(g_reports.size(), c.expected == ZRV_SS_SATISFIED ? 0u : 2u);
    EXPECT_EQ(ZRV_satisfied_d(system, d1, 1e-4, 100.0), c.expected);
    EXPECT_EQ(value_of(pattern), before);
  }
}

// The group measures the step of the first constraint when the others agree within the linear
// resolution, and refuses steps that do not.
TEST_F(PatternSatisfactionTest, GroupMeasuresTheFirstAgreeingStep) {
  struct Case {
    double second_end;
    bool measured;
  } cases[] = {{10.00001, true}, {10.001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_end);
    ZRV2_g_node* pattern = linear_pattern();
    ASSERT_NE(pattern, nullptr);
    ZRV2_d_node* d1 = patterned(add(app.add_point(0, 0)), add(app.add_point(10, 0)), pattern, 1);
    ZRV2_d_node* d2 = patterned(add(app.add_point(0, 5)), add(app.add_point(c.second_end, 5)), pattern, 1);
    ASSERT_NE(d1, nullptr);
    ASSERT_NE(d2, nullptr);
    ZRV2_pattern_constraint_group group(pattern, system->manager->context);
    group.members.push(d1);
    group.members.push(d2);
    ZRV2_resolution_scope scope(system->manager->context, 1e-4, 1e-6);
    double step = 0.0;
    EXPECT_EQ(group.measure_linear(&step), c.measured);
    if (c.measured) {
      EXPECT_NEAR(std::fabs(step), 10.0, 2e-5);
    }
    EXPECT_FALSE(group.measure_linear(nullptr));
    int status = -1;
    EXPECT_TRUE(d1->patterned_status(&status));
    EXPECT_EQ(status, c.measured ? ZRV_SS_SATISFIED : ZRV_SS_NOT_SATISFIED);
  }
}

// Instances that are one and the same line are equal whatever the step: a pattern whose constraints
// all relate identical lines is satisfied (it used to be reported as unmeasurable).
TEST_F(PatternSatisfactionTest, IdenticalInstanceLinesAreSatisfied) {
  ZRV2_g_node* pattern = linear_pattern();
  ASSERT_NE(pattern, nullptr);
  ZRV2_d_node* d = patterned(add(app.add_line(2, 0, 0, 1)), add(app.add_line(2, 7, 0, 1)), pattern, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ZRV_model_satisfied(system, 1, 1e-4, 100.0), ZRV_SS_SATISFIED);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(ZRV_satisfied_d(system, d, 1e-4, 100.0), ZRV_SS_SATISFIED);
}

TEST(SatisfactionListsTest, RecordsByStatusAndIgnoresOtherValues) {
  ZRV2_satisfaction_lists lists;
  int dummy[3];
  auto* n = reinterpret_cast<ZRV2_v_node*>(dummy);  // never dereferenced
  lists.record(n, ZRV_SS_HELP_POINTS_NOT_SATISFIED);
  lists.record(n + 1, ZRV_SS_HELP_POINTS_NOT_SATISFIED);
  lists.record(n, ZRV_SS_INVALID_RESOLUTION);
  lists.record(n, 99);
  lists.record(n, ZRV_SS_NOT_CHECKED);
  EXPECT_EQ(lists.help_points_not_satisfied.count(), 2u);
  EXPECT_EQ(lists.help_points_not_satisfied.at(0), n + 1);  // the last recorded comes first
  EXPECT_EQ(lists.not_checked.count(), 1u);
  EXPECT_TRUE(lists.satisfied.empty());
  EXPECT_TRUE(lists.not_satisfied.empty());
  EXPECT_TRUE(lists.unsupported_type.empty());
}

}  // namespace

namespace {

constexpr double kDegree = 3.141592653589793 / 180.0;

ZRV2_circular_instance instance(double from_degrees, double to_degrees, int multiplier) {
  ZRV2_circular_instance k;
  k.p = ZRV2_vector_2d(std::cos(from_degrees * kDegree), std::sin(from_degrees * kDegree));
  k.q = ZRV2_vector_2d(std::cos(to_degrees * kDegree), std::sin(to_degrees * kDegree));
  k.multiplier = multiplier;
  return k;
}

TEST(CircularStepTest, AgreeingInstancesGiveTheStepAndSense) {
  const double ang = 1e-8;
  double angle = 0.0;
  std::int32_t sense = 0;
  // 30 and 60 degrees apart with multipliers 1 and 2: a step of 30 degrees.
  const ZRV2_circular_instance agree[] = {instance(0, 30, 1), instance(0, 60, 2)};
  ASSERT_TRUE(zrv2_measure_circular_step(agree, 2, 1e-6, ang, &angle, &sense));
  EXPECT_NEAR(angle, 30 * kDegree, 1e-12);
  EXPECT_EQ(sense, 1);
  // 30 and 70 apart: no common angle.
  const ZRV2_circular_instance disagree[] = {instance(0, 30, 1), instance(0, 70, 2)};
  EXPECT_FALSE(zrv2_measure_circular_step(disagree, 2, 1e-6, ang, &angle, &sense));
  // A single usable constraint cannot be measured; an instance at the centre is not usable.
  ZRV2_circular_instance at_centre = instance(0, 60, 2);
  at_centre.q = ZRV2_vector_2d(0.0, 0.0);
  const ZRV2_circular_instance lone[] = {instance(0, 30, 1), at_centre};
  EXPECT_FALSE(zrv2_measure_circular_step(lone, 2, 1e-6, ang, &angle, &sense));
  // A third constraint keeps the agreed value.
  const ZRV2_circular_instance three[] = {instance(0, 30, 1), instance(0, 60, 2), instance(90, 180, 3)};
  ASSERT_TRUE(zrv2_measure_circular_step(three, 3, 1e-6, ang, &angle, &sense));
  EXPECT_NEAR(angle, 30 * kDegree, 1e-12);
}

TEST(CircularStepTest, CandidateSetKeepsSixDistinctValues) {
  ZRV2_angle_candidates k(0.01);
  for (double v : {0.1, 0.105, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}) k.add(v);
  ASSERT_EQ(k.count, 6);
  EXPECT_DOUBLE_EQ(k.values[1], 0.2);  // 0.105 lies within the tolerance of 0.1
  EXPECT_DOUBLE_EQ(k.values[5], 0.6);  // 0.7 finds the set full
}

}  // namespace

// An equal distance compares the distances of its two pairs, each measured on its own between its
// geometries (a circle and a point keep no help points here).
TEST_F(SatisfactionTest, EqualDistanceComparesTheMeasuredDistancesOfItsPairs) {
  const struct {
    double help_x, help_y;  // the help point on the circle (its point nearest the other end is (2, 0))
    double other_y;         // the second pair: (10, 0) and (10, other_y)
    int expected;
  } cases[] = {
      {2.0, 0.0, 3.0, ZRV_SS_SATISFIED},
      {0.0, 2.0, 3.5, ZRV_SS_NOT_SATISFIED},
      {2.0, 0.0, 4.0, ZRV_SS_NOT_SATISFIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.help_x << " " << c.help_y << " " << c.other_y);
    zrv_test::FakeGeometry* circle = app.add_circle(0, 0, 2);
    zrv_test::FakeGeometry* end = app.add_point(5, 0);
    ZRV2_g_node* const a = m()->add_g(circle, 0);
    ZRV2_g_node* const b = m()->add_g(end, 0);
    ZRV2_g_node* const p = point(10, 0);
    ZRV2_g_node* const q = point(10, c.other_y);
    zrv_test::FakeDimension* equal = app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, circle, end);
    equal->has_help_point = true;
    equal->help_point[0] = c.help_x;
    equal->help_point[1] = c.help_y;
    ZRV2_d_node* const d = m()->add_d4(equal, a, b, p, q, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(m()->satisfied_d(d, 1e-4, 100.0), c.expected);
  }
}

namespace {
// The help point the host keeps on the circle of an equal distance (none when `held` is false).
struct EqualDistanceHelp {
  bool held = false;
  double x = 0.0, y = 0.0;
  zrv_test::FakeGeometry* circle = nullptr;
} g_equal_help;

int equal_distance_help_point(double* p, void*, void* g, void*) {
  if (!g_equal_help.held || g != g_equal_help.circle) return 0;
  p[0] = g_equal_help.x;
  p[1] = g_equal_help.y;
  return 1;
}
}  // namespace

// An equal distance whose first pair is a circle and a point, measured where the host's help point on
// the circle puts it; the second pair is two points. The host's dimension value is 0, so a test that
// measured the first pair against the value alone could never find the pairs equal.
TEST(EqualDistanceHelpPointTest, EachPairIsMeasuredAtItsOwnHelpPoints) {
  const struct {
    double help_x, help_y;  // the help point on the circle, centre (0, 0), radius 2; the point is (5, 0)
    double other_y;         // the second pair: (10, 0) and (10, other_y)
    int option;
    int expected;
  } cases[] = {
      // Measured at (2, 0): 3 against 3.
      {2.0, 0.0, 3.0, ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_ON, ZRV_SS_SATISFIED},
      {2.0, 0.0, 4.0, ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_ON, ZRV_SS_NOT_SATISFIED},
      // Measured at the far side (-2, 0): 7, not the closest-point distance 3.
      {-2.0, 0.0, 7.0, ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_ON, ZRV_SS_SATISFIED},
      {-2.0, 0.0, 3.0, ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_ON, ZRV_SS_NOT_SATISFIED},
      // A help point off the point where the pair is measured is reported only while the option is on.
      {0.0, 2.0, 3.0, ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_ON, ZRV_SS_HELP_POINTS_NOT_SATISFIED},
      {0.0, 2.0, 3.0, ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_OFF, ZRV_SS_SATISFIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.help_x << " " << c.help_y << " " << c.other_y << " " << c.option);
    zrv_test::FakeApplication app;
    app.table().equal_distance_dimension_point = equal_distance_help_point;
    alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
    ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    zrv_test::FakeGeometry* const circle = app.add_circle(0, 0, 2);
    zrv_test::FakeGeometry* const end = app.add_point(5, 0);
    zrv_test::FakeGeometry* const p = app.add_point(10, 0);
    zrv_test::FakeGeometry* const q = app.add_point(10, c.other_y);
    g_equal_help = {true, c.help_x, c.help_y, circle};
    ZRV2_g_node* const a = ZRV_add_g(h, circle);
    ZRV2_g_node* const b = ZRV_add_g(h, end);
    ZRV2_g_node* const pn = ZRV_add_g(h, p);
    ZRV2_g_node* const qn = ZRV_add_g(h, q);
    ZRV2_d_node* const d = ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, circle, end), a, b, pn, qn);
    ASSERT_NE(d, nullptr);
    ZRV_set_option(h, c.option);
    EXPECT_EQ(ZRV_satisfied_d(h, d, 1e-4, 100.0), c.expected);
    g_equal_help = {};
    ZRV_delete_dimension_system(h);
  }
}

// ---- Enquiries across partitions, equations, sets and unwinding ----

namespace {

// The positions read from the host so far, over the given geometry.
int position_reads(std::initializer_list<zrv_test::FakeGeometry*> geometry) {
  int reads = 0;
  for (const zrv_test::FakeGeometry* g : geometry) reads += g->queries;
  return reads;
}

}  // namespace

// Every single enquiry refuses a resolution finer than its system's size tolerance or coarser than a
// tenth of the size, and measures nothing then; between the two it answers whether its node holds.
TEST_F(SatisfactionTest, SingleEnquiriesValidateTheResolutionForTheirOwnSystem) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(100, 0);
  distance(a, b, 100.0);
  zrv_test::FakeGeometry* const circle = app.add_circle(50, 0, 2);
  ZRV2_r_node* const r = m()->add_r(app.add_dimension(ZRV_RADIUS, 2.0, circle), m()->add_g(circle, 0));
  ZRV2_e_node* const held = m()->add_e(0.0);
  ZRV2_e_node* const broken = m()->add_e(5.0);
  ASSERT_TRUE(r != nullptr && held != nullptr && broken != nullptr);
  struct Case {
    const char* name;
    std::function<int(double, double)> ask;
    int answer;  // at a usable resolution
  };
  const Case cases[] = {
      {"d", [&](double l, double s) { return m()->satisfied_d(nodes[0], l, s); }, ZRV_SS_SATISFIED},
      {"r", [&](double l, double s) { return m()->satisfied_r(r, l, s); }, ZRV_SS_SATISFIED},
      {"e held", [&](double l, double s) { return m()->satisfied_e(held, l, s); }, ZRV_SS_SATISFIED},
      {"e broken", [&](double l, double s) { return m()->satisfied_e(broken, l, s); }, ZRV_SS_NOT_SATISFIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ask(1e-6, 1000.0), c.answer);
    EXPECT_EQ(c.ask(1.0, 10.0), c.answer);  // a tenth of the size exactly
    const int reads = position_reads({fake_of(a), fake_of(b), circle});
    EXPECT_EQ(c.ask(std::nextafter(1.0, 2.0), 10.0), ZRV_SS_INVALID_RESOLUTION);
    EXPECT_EQ(c.ask(1e-14, 1000.0), ZRV_SS_INVALID_RESOLUTION);  // below the size tolerance
    EXPECT_EQ(position_reads({fake_of(a), fake_of(b), circle}), reads);
  }
  EXPECT_TRUE(g_reports.empty());
}

// The model check validates every system before it measures any: one system too large for the
// resolution refuses the whole check, and no geometry is read afresh.
TEST_F(SatisfactionTest, ModelCheckRefusesWhenAnySystemCannotUseTheResolution) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 4);
  zrv_test::FakeDimension* const near = distance(a, b, 5.0);
  ZRV2_g_node* const c = point(1e9, 0);
  ZRV2_g_node* const d = point(1e9 + 3, 4);
  distance(c, d, 5.0);
  ASSERT_EQ(m()->repartition(), 1);
  ASSERT_NE(a->dimension_system(), c->dimension_system());
  near->value = 6.0;  // a failure the check would report if it ran
  const int reads = position_reads({fake_of(a), fake_of(b), fake_of(c), fake_of(d)});
  // 1e-9 suits the system near the origin (tolerance about 1e-13), not the one at 1e9 (about 1e-5).
  EXPECT_EQ(m()->model_satisfied(1, 1e-9, 1e5), ZRV_SS_INVALID_RESOLUTION);
  EXPECT_EQ(position_reads({fake_of(a), fake_of(b), fake_of(c), fake_of(d)}), reads);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(m()->satisfied_d(nodes[0], 1e-9, 1e5), ZRV_SS_NOT_SATISFIED);  // its own system suits
  EXPECT_EQ(m()->satisfied_d(nodes[1], 1e-9, 1e5), ZRV_SS_INVALID_RESOLUTION);
  // A resolution both systems can use checks both.
  EXPECT_EQ(m()->model_satisfied(1, 1e-4, 1e5), ZRV_SS_NOT_SATISFIED);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].second, near);
}

// Within one status the node recorded last is reported first; equations are recorded after the
// constraints of their system and reported through their own callback.
TEST_F(SatisfactionTest, ModelCheckReportsEachStatusListNewestFirst) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 4);
  distance(a, b, 6.0);
  distance(a, b, 7.0);
  distance(a, b, 5.0);
  zrv_test::FakeGeometry* const token = app.add_point(9, 9);  // the equation's application object
  ZRV2_e_node* const broken = m()->add_e(token, 0.5);
  ASSERT_NE(broken, nullptr);
  // The failing constraints in the order the check meets them.
  std::vector<void*> met;
  a->dimension_system()->d_list.for_each_flat([&](ZRV2_v_node* v) {
    auto* f = static_cast<zrv_test::FakeDimension*>(v->dimension_data()->owner_handle());
    if (f->value != 5.0) met.push_back(f);
  });
  ASSERT_EQ(met.size(), 2u);
  EXPECT_EQ(m()->model_satisfied(1, 1e-6, 100.0), ZRV_SS_NOT_SATISFIED);
  ASSERT_EQ(g_reports.size(), 3u);
  for (const auto& report : g_reports) EXPECT_EQ(report.first, ZRV_SS_NOT_SATISFIED);
  // The equation's system comes first in the list of systems (new systems go before the root), so it
  // is recorded first and reported last.
  EXPECT_EQ(g_reports[0].second, met[1]);
  EXPECT_EQ(g_reports[1].second, met[0]);
  EXPECT_EQ(g_reports[2].second, token);
}

// A constraint between two members of one rigid set is held by the set.
TEST_F(SatisfactionTest, ConstraintInsideARigidSetIsLeftOutUnlessAllAreChecked) {
  zrv_test::FakeGeometry* const frame = app.add_point(0, 0);
  frame->type = ZRV_SET;
  ZRV2_g_node* const set = m()->add_g(frame, 0);
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 4);
  ASSERT_EQ(m()->move_to_set(a, set), 1);
  ASSERT_EQ(m()->move_to_set(b, set), 1);
  expect_left_out_unless_all_checked(distance(a, b, 6.0));
}

namespace {

// A constraint whose test runs out of memory.
class ExhaustedDNode : public ZRV2_d_node {
 public:
  ExhaustedDNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, void* pointer)
      : ZRV2_d_node(nullptr, a, b, list, DISTANCE, pointer, 0) {
    refresh_dimension_data();
  }
  int satisfied_status() override { throw std::bad_alloc(); }
};

}  // namespace

// Memory exhaustion inside a check passes to the caller with the application's resolutions and the
// mark bits back as they were.
TEST_F(SatisfactionTest, ExhaustionInsideACheckRestoresTheContext) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 4);
  zrv_test::FakeDimension* const f = app.add_dimension(ZRV_DISTANCE, 5.0, fake_of(a), fake_of(b));
  auto* const d = new ExhaustedDNode(a, b, &a->dimension_system()->d_list, f);
  const double linear = ctx()->linear_resolution, angular = ctx()->angular_resolution;
  const std::uint32_t pool = ctx()->flag_pool;
  EXPECT_THROW(m()->model_satisfied(1, 1e-3, 100.0), std::bad_alloc);
  EXPECT_EQ(ctx()->linear_resolution, linear);
  EXPECT_EQ(ctx()->angular_resolution, angular);
  EXPECT_EQ(ctx()->flag_pool, pool);
  EXPECT_THROW(m()->satisfied_d(d, 1e-3, 100.0), std::bad_alloc);
  EXPECT_EQ(ctx()->linear_resolution, linear);
  EXPECT_EQ(ctx()->angular_resolution, angular);
  EXPECT_EQ(ctx()->flag_pool, pool);
  EXPECT_TRUE(g_reports.empty());
}
