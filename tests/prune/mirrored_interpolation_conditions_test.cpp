// Mirrored splines through interpolation conditions, built through the ZRV_ interface (the pass's
// decisions are read: mirrored interpolated splines are not solved end to end yet). S1 passes
// through the points P1, Pm, P2 with a first-derivative condition at P1; S2 is S1's mirror
// image about the fixed axis Y and passes through Q1, Qm, Q2 with the mirrored derivative. The star pair
// pass of the symmetry rule makes the condition points mirror images pairwise (Q1 of P1, Q2 of P2);
// the derivative conditions carry no geometry and add nothing, and neither spline is marked not
// resolvable. Conditions of other types at one index (in parameter order) make both not resolvable.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "nodes/constraints/symmetry_queries.h"
#include "nodes/geometry_node.h"
#include "prune/symmetry_tail_fixture.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_curves.h"

namespace {

using zrv_test::FakeGeometry;

class MirroredInterpolationConditions : public zrv_test::SymmetrySketch {
 protected:
  // An interpolated cubic through g-node points at t = 0, 0.5 and 1, with a vector condition of
  // `start_type` at t = 0.
  ZRV2_g_node* spline(ZRV2_g_node* first, ZRV2_g_node* middle, ZRV2_g_node* last, int start_type, double dx,
                      double dy) {
    types[0] = ZRV_BS_ITYPE_G_COI;
    types[1] = start_type;
    types[2] = ZRV_BS_ITYPE_G_COI;
    types[3] = ZRV_BS_ITYPE_G_COI;
    g_nodes[0] = first;
    g_nodes[1] = nullptr;
    g_nodes[2] = middle;
    g_nodes[3] = last;
    vectors[2] = dx;
    vectors[3] = dy;
    return add_from_arrays();
  }
  // The interpolated cubic of the conditions now in the arrays below.
  ZRV2_g_node* add_from_arrays() {
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS |
             ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.degree = 3;
    r.interp_n = 4;
    r.interp_vectors = vectors;
    r.interp_g_nodes = g_nodes;
    r.interp_parameters = parameters;
    r.interp_types = types;
    int status = -1;
    FakeGeometry* const g = app.add_point(0, 0, "spline");
    ZRV2_g_node* const node = ZRV_add_spline_g(h, g, &r, &status);
    EXPECT_NE(node, nullptr) << "status " << status;
    if (node != nullptr) nodes.push_back(node);
    spline_geometry.push_back(g);
    return node;
  }
  // P1, Pm, P2 on the left of the axis, Q1, Qm, Q2 near their mirror images.
  void add_points() {
    p1 = add(app.add_point(-4, 0));
    pm = add(app.add_point(-2, 2));
    p2 = add(app.add_point(-1, 3));
    q1 = add(app.add_point(4.3, 0.2));
    qm = add(app.add_point(2.2, 1.8));
    q2 = add(app.add_point(0.8, 3.3));
  }
  ZRV2_g_node *p1 = nullptr, *pm = nullptr, *p2 = nullptr, *q1 = nullptr, *qm = nullptr, *q2 = nullptr;
  double vectors[8] = {};
  double parameters[4] = {0, 0, 0.5, 1};
  int types[4] = {};
  ZRV2_g_node* g_nodes[4] = {};
  std::vector<FakeGeometry*> spline_geometry;
};

// Read after each run of the symmetry rule: the geometries of the conditions at each index (the points the
// splines pass through) are mirror images about Y; the derivative conditions have none.
struct MirrorsAfterSymmetryRule : zrv_test::StarWatcher {
  int rule_ran(int position, int answer) override {
    if (position == zrv2_loop_position(35) && s1 != nullptr) {
      int now = 0;
      without_geometry = 0;
      for (int i = 0; i < 4; ++i) {
        ZRV2_ic_node* const c1 = s1->get_interp_condition(i, 0);
        ZRV2_ic_node* const c2 = s2->get_interp_condition(i, 0);
        ZRV2_g_node* const g1 = c1 != nullptr ? c1->effective_g_node() : nullptr;
        ZRV2_g_node* const g2 = c2 != nullptr ? c2->effective_g_node() : nullptr;
        if (g1 == nullptr || g2 == nullptr) {
          without_geometry += 1;
        } else if (zrv2_has_symmetry_between(g1, g2, y) != 0 || zrv2_has_symmetry_between(g2, g1, y) != 0) {
          ++now;
        }
      }
      if (now > mirrored) mirrored = now;
    }
    return StarWatcher::rule_ran(position, answer);
  }
  ZRV2_g_node *s1 = nullptr, *s2 = nullptr, *y = nullptr;
  int mirrored = -1;
  int without_geometry = 0;
};

TEST_F(MirroredInterpolationConditions, ConditionPointsBecomeMirrorImagesDerivativesAddNothing) {
  MirrorsAfterSymmetryRule watch;
  h->manager->root_system->prune_observer = &watch;
  FakeGeometry* const y = app.add_line(0, 0, 0, 1);
  watch.y = add(y, true);
  add_points();
  watch.s1 = spline(p1, pm, p2, ZRV_BS_ITYPE_DERIV1, 1, 1);
  watch.s2 = spline(q1, qm, q2, ZRV_BS_ITYPE_DERIV1, -1, 1);
  ASSERT_NE(watch.s1, nullptr);
  ASSERT_NE(watch.s2, nullptr);
  mirror(spline_geometry[0], watch.s1, spline_geometry[1], watch.s2, watch.y);
  evaluate();
  EXPECT_EQ(watch.mirrored, 3);
  EXPECT_EQ(watch.without_geometry, 1);
  EXPECT_NE(watch.s1->status, NOT_RESOLVABLE);
  EXPECT_NE(watch.s2->status, NOT_RESOLVABLE);
  h->manager->root_system->prune_observer = nullptr;
}

}  // namespace

namespace {

// Read after the symmetry rule: the status of both splines.
struct StatusAfterSymmetryRule : zrv_test::StarWatcher {
  int rule_ran(int position, int answer) override {
    if (position == zrv2_loop_position(35) && s1 != nullptr) not_resolvable = s1->status == NOT_RESOLVABLE &&
                                                                              s2->status == NOT_RESOLVABLE;
    return StarWatcher::rule_ran(position, answer);
  }
  ZRV2_g_node *s1 = nullptr, *s2 = nullptr;
  bool not_resolvable = false;
};

}  // namespace

// The same conditions, the derivative at the start of S1 but at the end of S2: the splines agree on
// their kinds of condition, but not condition by condition in parameter order, so they cannot be
// mirror images and both are marked not resolvable.
TEST_F(MirroredInterpolationConditions, ConditionsOfOtherTypesAtOneIndexAreNotResolvable) {
  StatusAfterSymmetryRule watch;
  h->manager->root_system->prune_observer = &watch;
  ZRV2_g_node* const y = add(app.add_line(0, 0, 0, 1), true);
  add_points();
  watch.s1 = spline(p1, pm, p2, ZRV_BS_ITYPE_DERIV1, 1, 1);
  // S2: the same record with the derivative moved behind the last point, at parameter 1.
  const int moved_types[4] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_DERIV1};
  ZRV2_g_node* const moved_nodes[4] = {q1, qm, q2, nullptr};
  const double moved_parameters[4] = {0, 0.5, 1, 1};
  std::copy(moved_types, moved_types + 4, types);
  std::copy(moved_nodes, moved_nodes + 4, g_nodes);
  std::copy(moved_parameters, moved_parameters + 4, parameters);
  vectors[6] = -1;
  vectors[7] = 1;
  watch.s2 = add_from_arrays();
  ASSERT_NE(watch.s1, nullptr);
  ASSERT_NE(watch.s2, nullptr);
  mirror(spline_geometry[0], watch.s1, spline_geometry[1], watch.s2, y);
  evaluate();
  EXPECT_TRUE(watch.not_resolvable);
  h->manager->root_system->prune_observer = nullptr;
}
