// A flexible cubic spline with an always-kept zero second derivative at t = 0.5 and an equal curvature
// with a line whose help parameter on the spline is 0.5: the curvature is zero there already, so the
// spline's curvature member against the line is PRUNED at the parameter rules of the tail, and the
// sketch still solves from a start without the inflection. With the zero second derivative at another
// parameter, with a second derivative that is not zero, or with a condition that only seeds the
// curve, the member stays.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

// Notes, when the parameter rules of the tail have run, the statuses of the spline's curvature
// links to a line.
class CurvatureObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (position == zrv2_tail_position(16) && spline != nullptr) {
      zrv2_walk::for_all_links(spline->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        ZRV2_g_node* const far = zrv2_walk::far_node(link);
        if (d != nullptr && d->kind == CURVATURE && far != nullptr && far->kind() == kGKindLine)
          members.push_back(d->status);
      });
    }
    return zrv_test::PassObserver::rule_ran(position, answer);
  }
  ZRV2_g_node* spline = nullptr;
  std::vector<int> members;  // statuses of the curvature members, once per pass
};

class CurvatureAtConditionsTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_parameters();
    make_system();
    h->manager->root_system->prune_observer = &watcher;
  }
  ~CurvatureAtConditionsTest() override {
    if (h != nullptr) h->manager->root_system->prune_observer = nullptr;
  }

  // A flexible cubic Bezier with one second-derivative condition at `at` of target (dx, dy), an equal curvature with a
  // free line whose help parameter on the spline is 0.5 (free).
  void build(double at, double dx, double dy, int duration = ZRV_BS_IDURATION_ALWAYS) {
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    int types[1] = {ZRV_BS_ITYPE_DERIV2};
    int durations[1] = {duration};
    double parameters[1] = {at};
    double vectors[2] = {dx, dy};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES |
             ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_DURATIONS;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cps;
    r.knots = knots;
    r.interp_n = 1;
    r.interp_types = types;
    r.interp_durations = durations;
    r.interp_parameters = parameters;
    r.interp_vectors = vectors;
    FakeGeometry* const g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    spline = ZRV_add_spline_g(h, g, &r, &status);
    ASSERT_NE(spline, nullptr);
    nodes.push_back(spline);
    watcher.spline = spline;
    FakeGeometry* const l = app.add_line(2.0, 0.5, 1.0, 1.0, "line");
    ZRV2_g_node* const line = add(l);
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_EQUAL_CURVATURE, 0.0, l, g, "same curvature");
    d->has_parameters = true;
    d->parameters[0] = 0.0;
    d->parameters[1] = 0.5;
    same = ZRV_add_d(h, d, line, spline);
    ASSERT_NE(same, nullptr);
    // The help parameter on the spline is a node of its own, left free.
    int token = 0;
    ASSERT_NE(ZRV_parameter_node(h, &token, spline, same), nullptr);
  }
  // The spline's control points after the solve.
  std::vector<double> control_points() {
    std::vector<double> out(8, 0.0);
    ZRV_spline_data q{};
    q.mask = ZRV_BS_CP_N | ZRV_BS_CP_VECTORS;
    q.cp_n = 4;
    q.cp_vectors = out.data();
    EXPECT_EQ(ZRV_enquire_spline(h, spline, &q), ZRV_BS_STATUS_OK);
    return out;
  }

  // Drawn without an inflection at 0.5: P0 + P3 - P1 - P2 = (-0.5, 1.5).
  double cps[8] = {0, 0, 1, 2, 3, -1, 3.5, 0.5};
  CurvatureObserver watcher;
  ZRV2_g_node* spline = nullptr;
  ZRV2_d_node* same = nullptr;
};

TEST_F(CurvatureAtConditionsTest, ZeroSecondDerivativeAtTheHelpParameterPrunesTheCurvatureMember) {
  build(0.5, 0.0, 0.0);
  evaluate();
  ASSERT_FALSE(watcher.members.empty());
  EXPECT_EQ(watcher.members.front(), PRUNED);
  // The inflection is there: C''(0.5) = 3 (P0 + P3 - P1 - P2) = 0.
  const std::vector<double> p = control_points();
  EXPECT_NEAR(p[0] + p[6] - p[2] - p[4], 0.0, 1e-7);
  EXPECT_NEAR(p[1] + p[7] - p[3] - p[5], 0.0, 1e-7);
  // The equal curvature itself reports D_NOT_CONSISTENT_UNKNOWN between a free line and a flexible
  // spline whether or not anything is pruned, so its status is not read here.
}

TEST_F(CurvatureAtConditionsTest, ConditionElsewhereOrNotZeroKeepsTheCurvatureMember) {
  struct Case {
    const char* name;
    double at, dx, dy;
    int duration;
  } const cases[] = {{"zero at 0.25", 0.25, 0.0, 0.0, ZRV_BS_IDURATION_ALWAYS},
                     {"not zero at 0.5", 0.5, 3.0, 0.0, ZRV_BS_IDURATION_ALWAYS},
                     {"zero at 0.5 on refresh only", 0.5, 0.0, 0.0, ZRV_BS_IDURATION_REFRESH_ONLY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.at, c.dx, c.dy, c.duration);
    evaluate();
    ASSERT_FALSE(watcher.members.empty());
    for (const int status : watcher.members) EXPECT_NE(status, PRUNED);
    clear();
    watcher = CurvatureObserver();
    h->manager->root_system->prune_observer = &watcher;
  }
}

}  // namespace
