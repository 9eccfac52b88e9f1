// Splines of one definition related by a two-dimensional pattern, each held through a point at one
// curve parameter: once the set-up carries the spline relation by the relations of their defining
// points, a relation between the two held points with the spline relation's multipliers repeats it
// and is released PRUNED, so no PATTERNED constraint carries it any more; one with other multipliers
// says something else and stays. The evaluation runs through the ZRV_ interface from a moved
// instance; the observer looks when the over-definition pass starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prune/prune_fixture.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "zrv/zrv_curves.h"

namespace {

using zrv_test::FakeGeometry;

// Notes, at the first rule of the pass (right after the set-up and the split of the pattern into
// linear patterns), whether the two held points are still joined by a PATTERNED constraint: a
// relation the set-up released stands for none.
class SpokeObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (from != nullptr && seen++ == 0)
      zrv2_walk::for_all_links(from->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d != nullptr && d->as_patterned_d_node() != nullptr && zrv2_walk::far_node(link) == to) joined = true;
      });
    return PassObserver::rule_ran(position, answer);
  }
  ZRV2_g_node* from = nullptr;
  ZRV2_g_node* to = nullptr;
  int seen = 0;
  bool joined = false;
};

class Patt2dSplineConditionSketch : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system(true);
    h->manager->root_system->prune_observer = &spokes;
  }
  // A clamped cubic on four control-point nodes, held through `on_curve` at parameter 0.5.
  ZRV2_g_node* spline(const std::vector<double>& xy, bool fixed, ZRV2_g_node* on_curve, FakeGeometry** owner,
                      const std::string& name) {
    *owner = app.add_point(0, 0, name);
    (*owner)->type = ZRV_SPLINE;
    std::vector<double> points = xy;
    std::vector<ZRV2_g_node*> cps;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
      cps.push_back(add(app.add_point(points[i], points[i + 1], name + std::to_string(i / 2)), fixed));
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV2_g_node* interp_nodes[1] = {on_curve};
    int types[1] = {ZRV_BS_ITYPE_G_COI};
    int durations[1] = {ZRV_BS_IDURATION_ALWAYS};
    double parameters[1] = {0.5};
    double vectors[2] = {0.0, 0.0};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE | ZRV_BS_INTERP_N |
             ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES |
             ZRV_BS_INTERP_DURATIONS;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = points.data();
    r.cp_g_nodes = cps.data();
    r.knots = knots;
    r.interp_n = 1;
    r.interp_g_nodes = interp_nodes;
    r.interp_vectors = vectors;
    r.interp_parameters = parameters;
    r.interp_types = types;
    r.interp_durations = durations;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, *owner, &r, &status);
    EXPECT_NE(node, nullptr) << name << " status " << status;
    if (node != nullptr) nodes.push_back(node);
    return node;
  }
  ZRV2_d_node* relate(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* p, int m,
                      int n) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED_2D, 0.0, a, b);
    d->multiplier2[0] = m;
    d->multiplier2[1] = n;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, na, nb, p);
    EXPECT_NE(node, nullptr);
    return node;
  }

  // A fresh system for the next case of a table.
  void restart() {
    h->manager->root_system->prune_observer = nullptr;
    ZRV_delete_dimension_system(h);
    h = nullptr;
    nodes.clear();
    observer = zrv_test::PassObserver();
    SetUp();
  }

  SpokeObserver spokes;
};

TEST_F(Patt2dSplineConditionSketch, HeldPointRelationOfTheSplineStepIsReleased) {
  struct Case {
    const char* name;
    int m, n;  // multipliers of the held points' relation; the splines' is (1, 0)
    bool pruned;
  };
  const Case cases[] = {
      {"same step as the splines", 1, 0, true},
      {"another step", 2, 0, false},
      {"a step along the other direction", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spokes = SpokeObserver();
    ZRV2_g_node* const first_axis = add(app.add_line(0, 0, 1, 0, "first axis"), true);
    ZRV2_g_node* const second_axis = add(app.add_line(0, 0, 0, 1, "second axis"), true);
    ZRV2_g_node* const p = ZRV_add_pattern_2d(h, nullptr, first_axis, second_axis);
    ASSERT_NE(p, nullptr);
    nodes.push_back(p);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_2D_VALUE_1, 5.0, nullptr), p), nullptr);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_2D_VALUE_2, 3.0, nullptr), p), nullptr);
    FakeGeometry* const pa = app.add_point(5.5, 2.5, "pa");
    FakeGeometry* const pb = app.add_point(10.2, 2.9, "pb");  // moved off its image (10.5, 2.5)
    ZRV2_g_node* const na = add(pa);
    ZRV2_g_node* const nb = add(pb);
    FakeGeometry* a = nullptr;
    FakeGeometry* b = nullptr;
    ZRV2_g_node* const sa = spline({4, 1, 5, 2, 6, 3, 7, 4}, true, na, &a, "a");
    ZRV2_g_node* const sb = spline({9.2, 0.8, 10.1, 2.3, 11.3, 2.8, 11.9, 4.2}, false, nb, &b, "b");
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);
    relate(a, sa, b, sb, p, 1, 0);
    relate(pa, na, pb, nb, p, c.m, c.n);
    spokes.from = na;
    spokes.to = nb;
    evaluate();
    EXPECT_GT(spokes.seen, 0) << "the pass ran";
    EXPECT_EQ(spokes.joined, !c.pruned);
    restart();
  }
}

}  // namespace
