// Two tangencies of a line with a spline that passes through interpolation conditions: they are one
// contact unless each sits nearest a first-derivative condition of its own (not held ALWAYS), in
// which case each tangency answers its own condition and both stay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/duplicate_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

constexpr int kAlways = ZRV_BS_IDURATION_ALWAYS;
constexpr int kRefresh = ZRV_BS_IDURATION_REFRESH_ONLY;
constexpr int kCreation = ZRV_BS_IDURATION_CREATION_ONLY;

// One interpolation condition beside the curve's points: its type, parameter and duration.
struct Condition {
  int type;
  double parameter;
  int duration;
};

class SplineTangencyConditionsTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_parameters();
    make_system();
  }

  // A flexible cubic through (0, 0), (3, 2), (6, 0), (9, 1) at the parameters 0, 1, 2, 3, with the
  // extra conditions after the points. A first derivative is given as (3, 0), a direction as
  // (1, 0), a length as 3, a second derivative as (0, 0).
  ZRV2_g_node* interpolated_spline(const std::vector<Condition>& extra) {
    // The record wants its conditions in parameter order; at one parameter the point comes first.
    std::vector<Condition> all = {{ZRV_BS_ITYPE_COI, 0, kAlways},
                                  {ZRV_BS_ITYPE_COI, 1, kAlways},
                                  {ZRV_BS_ITYPE_COI, 2, kAlways},
                                  {ZRV_BS_ITYPE_COI, 3, kAlways}};
    all.insert(all.end(), extra.begin(), extra.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Condition& a, const Condition& b) { return a.parameter < b.parameter; });
    const double points[4][2] = {{0, 0}, {3, 2}, {6, 0}, {9, 1}};
    std::vector<double> vectors;
    std::vector<double> parameters;
    std::vector<int> types;
    std::vector<int> durations;
    for (const Condition& c : all) {
      const double x = c.type == ZRV_BS_ITYPE_COI ? points[static_cast<int>(c.parameter)][0]
                       : c.type == ZRV_BS_ITYPE_DERIV1 || c.type == ZRV_BS_ITYPE_DERIV1_LEN ? 3.0
                       : c.type == ZRV_BS_ITYPE_DERIV1_DIR                                  ? 1.0
                                                                                            : 0.0;
      const double y = c.type == ZRV_BS_ITYPE_COI ? points[static_cast<int>(c.parameter)][1] : 0.0;
      vectors.insert(vectors.end(), {x, y});
      parameters.push_back(c.parameter);
      types.push_back(c.type);
      durations.push_back(c.duration);
    }
    std::vector<ZRV2_g_node*> g_nodes(types.size(), nullptr);
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
             ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE |
             ZRV_BS_PARAMETERISATION | ZRV_BS_INTERP_DURATIONS;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    r.degree = 3;
    r.interp_n = static_cast<int>(types.size());
    r.interp_g_nodes = g_nodes.data();
    r.interp_vectors = vectors.data();
    r.interp_parameters = parameters.data();
    r.interp_types = types.data();
    r.interp_durations = durations.data();
    return add_spline(&r);
  }

  // A clamped cubic on four control points: no interpolation conditions at all.
  ZRV2_g_node* control_point_spline() {
    std::vector<double> xy = {0, 0, 3, 2, 6, 0, 9, 1};
    std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy.data();
    r.knots = knots.data();
    return add_spline(&r);
  }

  ZRV2_g_node* add_spline(ZRV_spline_data* r) {
    owner = app.add_point(0, 0, "spline");
    owner->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, owner, r, &status);
    EXPECT_NE(node, nullptr) << "status " << status << " bad " << r->bad_mask;
    if (node != nullptr) nodes.push_back(node);
    return node;
  }

  // A tangency of a line with the spline whose help point sits at parameter t on the spline; the
  // spline is the first end when `spline_first`. Answers the tangency's end link at the spline.
  ZRV2_h_node* tangency_at(ZRV2_g_node* spline, double t, bool spline_first) {
    FakeGeometry* const line = app.add_line(0, 5, 1, 0, "line");
    ZRV2_g_node* const nl = add(line);
    FakeDimension* const dimension = spline_first ? app.add_dimension(ZRV_TANGENT, 0.0, owner, line)
                                                  : app.add_dimension(ZRV_TANGENT, 0.0, line, owner);
    dimension->has_parameters = true;
    dimension->parameters[spline_first ? 0 : 1] = t;
    ZRV2_d_node* const d = spline_first ? ZRV_add_d(h, dimension, spline, nl) : ZRV_add_d(h, dimension, nl, spline);
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return nullptr;
    return spline_first ? d->first_link() : d->second_link();
  }

  FakeGeometry* owner = nullptr;
};

}  // namespace

// The table of cases: the conditions beside the points, the two tangency parameters, and whether the
// two tangencies are one contact. The points give conditions at 0, 1, 2 and 3 that are not
// derivatives; a condition at the same parameter as a point ties with it and wins the tie when it is
// a derivative condition of its own.
TEST_F(SplineTangencyConditionsTest, TangenciesAtTheirOwnDerivativeConditionsAreNotOneContact) {
  const auto D1 = ZRV_BS_ITYPE_DERIV1;
  const auto DIR = ZRV_BS_ITYPE_DERIV1_DIR;
  const auto LEN = ZRV_BS_ITYPE_DERIV1_LEN;
  struct Case {
    const char* name;
    std::vector<Condition> extra;
    double ta;
    double tb;
    bool share;
  };
  const Case cases[] = {
      {"both nearest one derivative condition", {{D1, 1.0, kRefresh}, {D1, 2.0, kRefresh}}, 1.0, 1.2, true},
      {"two derivative conditions of their own", {{D1, 1.0, kRefresh}, {D1, 2.0, kCreation}}, 1.0, 2.0, false},
      {"a direction beside its length",
       {{D1, 1.0, kRefresh}, {DIR, 2.0, kRefresh}, {LEN, 2.0, kRefresh}},
       1.1,
       1.9,
       false},
      {"one derivative held always", {{D1, 1.0, kRefresh}, {D1, 2.0, kAlways}}, 1.0, 2.0, true},
      {"both held always", {{D1, 1.0, kAlways}, {D1, 2.0, kAlways}}, 1.0, 2.0, true},
      {"points only", {}, 1.0, 2.0, true},
      {"second derivatives are no tangents",
       {{ZRV_BS_ITYPE_DERIV2, 1.0, kRefresh}, {ZRV_BS_ITYPE_DERIV2, 2.0, kRefresh}},
       1.0,
       2.0,
       true},
      {"one nearest a point", {{D1, 1.0, kRefresh}}, 1.0, 2.0, true},
  };
  for (const Case& c : cases) {
    for (const bool spline_first : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (spline_first ? ", spline first" : ", line first"));
      ZRV2_g_node* const spline = interpolated_spline(c.extra);
      ASSERT_NE(spline, nullptr);
      ZRV2_h_node* const a = tangency_at(spline, c.ta, spline_first);
      ZRV2_h_node* const b = tangency_at(spline, c.tb, !spline_first);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(zrv2_spline_tangencies_share_condition(a, b), c.share);
      EXPECT_EQ(zrv2_spline_tangencies_share_condition(b, a), c.share);
      clear();
    }
  }
}

// Nearness is decided within the curve's parameter tolerance: a derivative condition half a
// tolerance beyond a point still wins the tie at the point's parameter, one three tolerances beyond
// does not, and the point is nearest.
TEST_F(SplineTangencyConditionsTest, TiesWithinTheParameterToleranceGoToTheDerivativeCondition) {
  ZRV2_g_node* const probe = interpolated_spline({});
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(probe->geometry_object(), nullptr);
  const double tolerance = probe->geometry_object()->parameter_tolerance();
  ASSERT_GT(tolerance, 0.0);
  clear();
  for (const double offset : {0.5, 3.0}) {
    SCOPED_TRACE(offset);
    ZRV2_g_node* const spline = interpolated_spline({{ZRV_BS_ITYPE_DERIV1, 1.0 + offset * tolerance, kRefresh},
                                                     {ZRV_BS_ITYPE_DERIV1, 2.0 + offset * tolerance, kRefresh}});
    ASSERT_NE(spline, nullptr);
    ZRV2_h_node* const a = tangency_at(spline, 1.0, false);
    ZRV2_h_node* const b = tangency_at(spline, 2.0, true);
    EXPECT_EQ(zrv2_spline_tangencies_share_condition(a, b), offset > 1.0);
    clear();
  }
}

// Without conditions nothing tells the tangencies apart: they are one contact (the duplicate rule's
// answer stands). Null links answer the same, without a crash.
TEST_F(SplineTangencyConditionsTest, WithoutConditionsTheTangenciesAreOneContact) {
  ZRV2_g_node* const bare = control_point_spline();
  ASSERT_NE(bare, nullptr);
  ZRV2_h_node* const a = tangency_at(bare, 0.2, false);
  ZRV2_h_node* const b = tangency_at(bare, 0.8, true);
  EXPECT_TRUE(zrv2_spline_tangencies_share_condition(a, b));
  EXPECT_TRUE(zrv2_spline_tangencies_share_condition(nullptr, b));
  EXPECT_TRUE(zrv2_spline_tangencies_share_condition(a, nullptr));
}

namespace {

// Linear resolution 0.0001: tangencies a hundred-thousandth of a parameter apart meet the curve at
// one place.
class SplineTangencyPairTest : public zrv_test::PruneSketch {
 protected:
  SplineTangencyPairTest() : zrv_test::PruneSketch(1e-4) {}
  void SetUp() override {
    app.enable_dimension_parameters();
    make_system();
  }
  // The line tangent twice; `released` tangencies are expected to go REDUNDANT.
  void tangent_twice(int second_duration, int released);
};

}  // namespace

// Through the rule loop: a line tangent to the spline twice, with help parameters held at two
// parameters a hundred-thousandth apart (one place within the resolution). When each sits at a
// first-derivative condition of its own, refreshed only, both tangencies stay; when the second
// condition is held ALWAYS they are one contact and one of them goes REDUNDANT. Only the pass's
// decision is checked: this curve, with two derivative conditions so close, does not solve.
void SplineTangencyPairTest::tangent_twice(int second_duration, int released) {
  const double delta = 1e-5;
  const double t[2] = {1.0, 1.0 + delta};
  // Points at 0 .. 3 and a first derivative (3, 0) at t[0] and at t[1].
  std::vector<double> vectors = {0, 0, 3, 2, 3, 0, 3, 0, 6, 0, 9, 1};
  std::vector<double> parameters = {0, 1, t[0], t[1], 2, 3};
  std::vector<int> types = {ZRV_BS_ITYPE_COI,    ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV1,
                            ZRV_BS_ITYPE_DERIV1, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
  std::vector<int> durations = {kAlways, kAlways, kRefresh, second_duration, kAlways, kAlways};
  std::vector<ZRV2_g_node*> g_nodes(types.size(), nullptr);
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
           ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE |
           ZRV_BS_PARAMETERISATION | ZRV_BS_INTERP_DURATIONS;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.dependence = ZRV_BS_DEPENDENCE_INTERP;
  r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
  r.degree = 3;
  r.interp_n = static_cast<int>(types.size());
  r.interp_g_nodes = g_nodes.data();
  r.interp_vectors = vectors.data();
  r.interp_parameters = parameters.data();
  r.interp_types = types.data();
  r.interp_durations = durations.data();
  FakeGeometry* const owner = app.add_point(0, 0, "spline");
  owner->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const spline = ZRV_add_spline_g(h, owner, &r, &status);
  ASSERT_NE(spline, nullptr) << "status " << status << " bad " << r.bad_mask;
  nodes.push_back(spline);
  // The line drawn along the curve's tangent at the contact.
  FakeGeometry* const line = app.add_line(2.5, 2.0, 1.0, 0.0, "line");
  ZRV2_g_node* const nl = add(line);
  ZRV2_d_node* tangencies[2] = {};
  int tokens[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    FakeDimension* const dimension = app.add_dimension(ZRV_TANGENT, 0.0, line, owner);
    dimension->has_parameters = true;
    dimension->parameters[1] = t[i];
    tangencies[i] = ZRV_add_d(h, dimension, nl, spline);
    ASSERT_NE(tangencies[i], nullptr);
    observer.watch(tangencies[i]);
    ZRV2_p_node* const held = ZRV_parameter_node(h, &tokens[i], spline, tangencies[i]);
    ASSERT_NE(held, nullptr);
    ZRV_fix_p(h, held);
  }
  evaluate();
  EXPECT_EQ(
      (observer.status(tangencies[0]) == REDUNDANT ? 1 : 0) + (observer.status(tangencies[1]) == REDUNDANT ? 1 : 0),
      released)
      << "statuses " << observer.status(tangencies[0]) << " " << observer.status(tangencies[1]);
}

TEST_F(SplineTangencyPairTest, BothStayAtTwoDerivativeConditionsOfTheirOwn) { tangent_twice(kRefresh, 0); }
TEST_F(SplineTangencyPairTest, OneGoesWhenTheSecondConditionIsHeldAlways) { tangent_twice(kAlways, 1); }

// Erasing a spline whose derivative conditions carry variables of their own, then evaluating what is
// left: the variables outlive the conditions for a while and must not read them any more.
TEST_F(SplineTangencyPairTest, ErasingTheSplineLeavesNoVariableReadingItsConditions) {
  std::vector<double> vectors = {0, 0, 3, 2, 3, 0, 9, 1};
  std::vector<double> parameters = {0, 1, 1, 3};
  std::vector<int> types = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV1, ZRV_BS_ITYPE_COI};
  std::vector<int> durations = {kAlways, kAlways, kRefresh, kAlways};
  std::vector<ZRV2_g_node*> g_nodes(types.size(), nullptr);
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
           ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE |
           ZRV_BS_PARAMETERISATION | ZRV_BS_INTERP_DURATIONS;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.dependence = ZRV_BS_DEPENDENCE_INTERP;
  r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
  r.degree = 3;
  r.interp_n = static_cast<int>(types.size());
  r.interp_g_nodes = g_nodes.data();
  r.interp_vectors = vectors.data();
  r.interp_parameters = parameters.data();
  r.interp_types = types.data();
  r.interp_durations = durations.data();
  FakeGeometry* const owner = app.add_point(0, 0, "spline");
  owner->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const spline = ZRV_add_spline_g(h, owner, &r, &status);
  ASSERT_NE(spline, nullptr) << "status " << status << " bad " << r.bad_mask;
  FakeGeometry* const point = app.add_point(5.0, 5.0, "p");
  ZRV2_g_node* const np = add(point);
  nodes.push_back(spline);
  evaluate();
  ZRV_erase_g(h, spline);
  nodes.pop_back();
  // Under the address sanitizer a variable that still read its erased condition stops the run here.
  evaluate();
  EXPECT_NE(np, nullptr);
}
