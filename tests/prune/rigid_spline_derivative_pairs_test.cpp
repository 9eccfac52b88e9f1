// A rigid spline with an equal direction between two held help parameters on itself: where the
// shape already runs the same way at both, the pair the constraint expands into is PRUNED when the
// spline is wrapped into its set, and the sketch evaluates fully with the spline where it was drawn.
// Where the shape turns between them, the pair stays for the solver. Each member follows the help
// parameter of its own end of the constraint: taking one end's for both would make any pair look
// met.

#include <gtest/gtest.h>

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

// Notes, at every rule of the over-definition pass, the statuses of the spline's direction members.
class MemberObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (spline != nullptr && seen.empty()) {
      zrv2_walk::for_all_links(spline->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d != nullptr && d->kind == DERIV1_DIR && d->first_end == spline && d->first_link() == link)
          seen.push_back(d->status);
      });
    }
    return zrv_test::PassObserver::rule_ran(position, answer);
  }
  ZRV2_g_node* spline = nullptr;
  std::vector<int> seen;  // statuses of the members at the first rule
};

class RigidSplineDerivativePairsTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_parameters();
    make_system();
    h->manager->root_system->prune_observer = &watcher;
  }
  ~RigidSplineDerivativePairsTest() override {
    if (h != nullptr) h->manager->root_system->prune_observer = nullptr;
  }

  // A rigid cubic Bezier over `cps` with an equal direction on itself at help parameters 0.2 and 0.7,
  // both held.
  void build(const double* polygon) {
    for (int i = 0; i < 8; ++i) cps[i] = polygon[i];
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cps;
    r.knots = knots;
    FakeGeometry* const g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    spline = ZRV_add_spline_g(h, g, &r, &status);
    ASSERT_NE(spline, nullptr);
    nodes.push_back(spline);
    watcher.spline = spline;
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_EQUAL_DIRECTION, 0.0, g, g, "same direction");
    d->has_parameters = true;
    d->parameters[0] = 0.2;
    d->parameters[1] = 0.7;
    same = ZRV_add_d(h, d, spline, spline);
    ASSERT_NE(same, nullptr);
    for (int end : {ZRV_CONSTRAINT_END_ONE, ZRV_CONSTRAINT_END_TWO}) {
      ZRV2_p_node* const p = ZRV_parameter_node_at_end(h, &tokens[end == ZRV_CONSTRAINT_END_ONE ? 0 : 1], same, end);
      ASSERT_NE(p, nullptr);
      ZRV_fix_p(h, p);
    }
  }
  std::vector<double> control_points() {
    std::vector<double> out(8, 0.0);
    ZRV_spline_data q{};
    q.mask = ZRV_BS_CP_N | ZRV_BS_CP_VECTORS;
    q.cp_n = 4;
    q.cp_vectors = out.data();
    EXPECT_EQ(ZRV_enquire_spline(h, spline, &q), ZRV_BS_STATUS_OK);
    return out;
  }

  double cps[8] = {};
  int tokens[2] = {0, 0};
  MemberObserver watcher;
  ZRV2_g_node* spline = nullptr;
  ZRV2_d_node* same = nullptr;
};

TEST_F(RigidSplineDerivativePairsTest, PairTheShapeAlreadyMeetsIsPrunedAndTheSketchSolves) {
  const double straight[8] = {0, 0, 1, 0, 2, 0, 4, 0};
  build(straight);
  EXPECT_EQ(evaluate(), ZRV_EVALUATED_FULLY);
  ASSERT_EQ(watcher.seen.size(), 2u);
  for (int status : watcher.seen) EXPECT_EQ(status, PRUNED);
  const std::vector<double> p = control_points();
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(p[i], straight[i], 1e-9) << i;
}

TEST_F(RigidSplineDerivativePairsTest, PairTheShapeDoesNotMeetStays) {
  const double arched[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  build(arched);
  evaluate();
  ASSERT_EQ(watcher.seen.size(), 2u);
  for (int status : watcher.seen) EXPECT_NE(status, PRUNED);
}

}  // namespace
