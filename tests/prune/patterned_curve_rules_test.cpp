// Patterned splines and conics through the whole evaluation: sketches built through the ZRV_ interface
// on the fake application, the free instance started away from its place. The observer notes, while
// the pass runs, which relations it released and which defining points it joined through the
// pattern. (The solve does not place control-point splines yet, so these sketches check the pass's
// decisions.)

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "nodes/constraints/pattern_star.h"
#include "prune/prune_fixture.h"
#include "sets/pattern_node.h"
#include "splines/ic_node.h"
#include "zrv/zrv_curves.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kPi = 3.141592653589793;

// A PATTERNED constraint stands aside while its star carries the relation: it counts as released
// once a pass released one of its spokes. Pairs of geometries are watched for a path of the
// pattern's relations of the given step; splines for the constraints of their conditions.
class CurveObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    for (auto& [d, status] : relations) {
      if (status == REDUNDANT || status == PRUNED) continue;
      auto* const patterned = static_cast<ZRV2_patterned_d_node*>(d->as_patterned_d_node());
      if (patterned == nullptr || patterned->star == nullptr) continue;
      for (ZRV2_d_node* spoke : {patterned->star->first_spoke, patterned->star->second_spoke})
        if (spoke != nullptr && (spoke->status == REDUNDANT || spoke->status == PRUNED)) status = spoke->status;
    }
    for (auto& pair : pairs)
      if (!pair.joined && pattern->corresponds_under_pattern(pair.a, pair.b, pair.step) != 0) pair.joined = true;
    for (auto& [spline, pruned] : conditions)
      for (int i = 0; i < spline->interp_condition_count(); ++i) {
        ZRV2_ic_node* const c = spline->get_interp_condition(i, 0);
        ZRV2_d_node* const d = c != nullptr ? c->d_node() : nullptr;
        if (d != nullptr && d->status == PRUNED) pruned[i] = true;
      }
    return PassObserver::rule_ran(position, answer);
  }
  bool relation_released(ZRV2_d_node* d) const {
    const auto it = relations.find(d);
    return it != relations.end() && (it->second == REDUNDANT || it->second == PRUNED);
  }
  int pruned_conditions(ZRV2_g_node* spline) const {
    const auto it = conditions.find(spline);
    return it == conditions.end() ? 0 : static_cast<int>(it->second.size());
  }

  struct watched_pair {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    double step;
    bool joined;
  };
  ZRV2_g_node* pattern = nullptr;
  std::vector<watched_pair> pairs;
  std::map<ZRV2_d_node*, int> relations;
  std::map<ZRV2_g_node*, std::map<int, bool>> conditions;
};

// A clamped cubic over [0, 1] on four control points; optional G_COI conditions at given parameters
// and zero second derivatives at both ends.
struct SplineSpec {
  std::vector<double> xy;  // four control points
  std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
  bool fixed = false;
  std::vector<ZRV2_g_node*> on_curve;  // G_COI condition points
  std::vector<double> parameters;      // one per G_COI point
  bool natural_ends = false;
};

class PatternedCurveSketch : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system(true);
    h->manager->root_system->prune_observer = &curves;
  }
  // A pattern along a fixed line through the origin in direction (1, 0), stepping 5, or about a fixed
  // point at the origin turning 60 degrees.
  ZRV2_g_node* make_pattern(bool circular) {
    FakeGeometry* const reference = circular ? app.add_point(0, 0, "centre") : app.add_line(0, 0, 1, 0, "axis");
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, add(reference, true));
    EXPECT_NE(p, nullptr);
    nodes.push_back(p);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, circular ? kPi / 3.0 : 5.0, nullptr), p), nullptr);
    curves.pattern = p;
    return p;
  }
  struct Curve {
    FakeGeometry* owner;
    ZRV2_g_node* node;
    std::vector<ZRV2_g_node*> points;
  };
  Curve spline(const SplineSpec& s, const std::string& name) {
    Curve c{app.add_point(0, 0, name), nullptr, {}};
    c.owner->type = ZRV_SPLINE;
    std::vector<double> xy = s.xy;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
      c.points.push_back(add(app.add_point(xy[i], xy[i + 1], name + std::to_string(i / 2)), s.fixed));
    std::vector<double> knots = s.knots;
    std::vector<ZRV2_g_node*> interp_nodes;
    std::vector<int> types, durations;
    std::vector<double> parameters, vectors;
    for (std::size_t i = 0; i < s.on_curve.size(); ++i) {
      interp_nodes.push_back(s.on_curve[i]);
      types.push_back(ZRV_BS_ITYPE_G_COI);
      parameters.push_back(s.parameters[i]);
    }
    if (s.natural_ends)
      for (double t : {0.0, 1.0}) {
        interp_nodes.push_back(nullptr);
        types.push_back(ZRV_BS_ITYPE_DERIV2);
        parameters.push_back(t);
      }
    durations.assign(types.size(), ZRV_BS_IDURATION_ALWAYS);
    vectors.assign(2 * types.size(), 0.0);
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = static_cast<int>(knots.size() - c.points.size()) - 1;
    r.cp_n = static_cast<int>(c.points.size());
    r.cp_vectors = xy.data();
    r.cp_g_nodes = c.points.data();
    r.knots = knots.data();
    if (!types.empty()) {
      r.mask |= ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS |
                ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_DURATIONS;
      r.interp_n = static_cast<int>(types.size());
      r.interp_g_nodes = interp_nodes.data();
      r.interp_vectors = vectors.data();
      r.interp_parameters = parameters.data();
      r.interp_types = types.data();
      r.interp_durations = durations.data();
    }
    int status = -1;
    c.node = ZRV_add_spline_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << name << " status " << status;
    if (c.node != nullptr) nodes.push_back(c.node);
    return c;
  }
  // A rational quadratic arc on three control-point nodes of the given conic type (fixed-shape conics
  // as parabolas).
  Curve conic(const std::vector<double>& xy, int type, bool fixed, const std::string& name) {
    Curve c{app.add_point(0, 0, name), nullptr, {}};
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
      c.points.push_back(add(app.add_point(xy[i], xy[i + 1], name + std::to_string(i / 2)), fixed));
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES;
    r.type = type;
    r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
    if (type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER) {
      r.mask |= ZRV_CONIC_SHAPE;
      r.shape = ZRV_CONIC_SHAPE_PARABOLA;
    } else {
      r.mask |= ZRV_CONIC_BEZIER_RHO;
      r.rho = 0.3;
    }
    r.cp_n = 3;
    r.cp_g_nodes = c.points.data();
    int status = -1;
    c.node = ZRV_add_conic_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << name << " status " << status;
    if (c.node != nullptr) nodes.push_back(c.node);
    return c;
  }
  ZRV2_d_node* relate(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* p, int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
    d->multiplier = steps;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, na, nb, p);
    EXPECT_NE(node, nullptr);
    if (node != nullptr) curves.relations[node] = -1;
    return node;
  }
  ZRV2_d_node* relate(const Curve& a, const Curve& b, ZRV2_g_node* p, int steps) {
    return relate(a.owner, a.node, b.owner, b.node, p, steps);
  }
  void watch_points(const Curve& a, const Curve& b, double step) {
    for (std::size_t i = 0; i < a.points.size() && i < b.points.size(); ++i)
      curves.pairs.push_back({a.points[i], b.points[i], step, false});
  }
  // A fresh system for the next case of a table.
  void restart() {
    h->manager->root_system->prune_observer = nullptr;
    ZRV_delete_dimension_system(h);
    h = nullptr;
    nodes.clear();
    observer = zrv_test::PassObserver();
    curves = CurveObserver();
    SetUp();
  }
  int joined_pairs() const {
    int n = 0;
    for (const auto& p : curves.pairs) n += p.joined ? 1 : 0;
    return n;
  }

  CurveObserver curves;
};

// The second instance's control points, moved off the pattern's image of the first's.
std::vector<double> moved(const std::vector<double>& xy, bool circular) {
  std::vector<double> out;
  const double c = std::cos(kPi / 3.0), s = std::sin(kPi / 3.0);
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
    const double x = circular ? c * xy[i] - s * xy[i + 1] : xy[i] + 5.0;
    const double y = circular ? s * xy[i] + c * xy[i + 1] : xy[i + 1];
    out.push_back(x + 0.3 * static_cast<double>(i % 3) - 0.2);
    out.push_back(y - 0.25 + 0.1 * static_cast<double>(i));
  }
  return out;
}

const std::vector<double> kFirst = {4, 1, 5, 2, 6, 3, 7, 4};

}  // namespace

// A spline relation carries every control point onto its image: the pass relates the matching
// control points through the pattern and then releases the spline relation itself, which they imply.
// A second spline of another knot vector is of another definition: its points are not related and
// its relation stays.
TEST_F(PatternedCurveSketch, SplineRelationIsCarriedByItsControlPointsAndReleased) {
  struct Case {
    const char* name;
    bool circular;
    bool other_knots;
  };
  const Case cases[] = {
      {"linear pattern", false, false},
      {"circular pattern", true, false},
      {"linear pattern, other knots", false, true},
      {"circular pattern, other knots", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = make_pattern(c.circular);
    SplineSpec first;
    first.xy = kFirst;
    first.fixed = true;
    SplineSpec second;
    second.xy = moved(kFirst, c.circular);
    if (c.other_knots) second.knots = {0, 0, 0, 0, 0.25, 1, 1, 1, 1}, second.xy.insert(second.xy.end(), {9, 9});
    const Curve a = spline(first, "a");
    const Curve b = spline(second, "b");
    ZRV2_d_node* const relation = relate(a, b, p, 1);
    watch_points(a, b, 1.0);
    evaluate();
    if (c.other_knots) {
      EXPECT_FALSE(curves.relation_released(relation));
      EXPECT_EQ(joined_pairs(), 0);
    } else {
      EXPECT_TRUE(curves.relation_released(relation));
      EXPECT_EQ(curves.relations[relation], PRUNED);
      EXPECT_EQ(joined_pairs(), 4);
    }
    restart();
  }
}

// Points held on both splines at one parameter are images of one another by the spline relation: a
// relation of theirs with the spline's step repeats it and is released; one with another step says
// something else (here: something the sketch cannot meet) and stays.
TEST_F(PatternedCurveSketch, ConditionPointRelationOfTheSplineStepIsReleased) {
  for (int steps : {1, 2}) {
    SCOPED_TRACE(steps);
    ZRV2_g_node* const p = make_pattern(false);
    FakeGeometry* const pa = app.add_point(5.5, 2.5, "pa");
    FakeGeometry* const pb = app.add_point(10.2, 2.9, "pb");
    ZRV2_g_node* const na = add(pa);
    ZRV2_g_node* const nb = add(pb);
    SplineSpec first;
    first.xy = kFirst;
    first.fixed = true;
    first.on_curve = {na};
    first.parameters = {0.5};
    SplineSpec second = first;
    second.fixed = false;
    second.xy = moved(kFirst, false);
    second.on_curve = {nb};
    const Curve a = spline(first, "a");
    const Curve b = spline(second, "b");
    ZRV2_d_node* const curve_relation = relate(a, b, p, 1);
    ZRV2_d_node* const point_relation = relate(pa, na, pb, nb, p, steps);
    evaluate();
    EXPECT_EQ(curves.relation_released(point_relation), steps == 1);
    if (steps == 1) {
      EXPECT_EQ(curves.relations[point_relation], PRUNED);
    }
    EXPECT_TRUE(curves.relation_released(curve_relation));
    restart();
  }
}

// Three splines of one pattern, each with zero second derivatives at both ends: the first keeps its
// two end conditions, the images' are carried by the pattern and go. Without the pattern relations
// every spline keeps its own.
TEST_F(PatternedCurveSketch, PatternedSplinesKeepOneNaturalEndConditionPerEnd) {
  for (bool patterned : {true, false}) {
    SCOPED_TRACE(patterned ? "patterned" : "unrelated");
    ZRV2_g_node* const p = make_pattern(false);
    // Straight cubics: zero second derivative at both ends.
    const std::vector<double> straight = {0, 0, 1, 0.5, 2, 1, 3, 1.5};
    SplineSpec first;
    first.xy = straight;
    first.fixed = true;
    first.natural_ends = true;
    SplineSpec next = first;
    next.fixed = false;
    next.xy = moved(straight, false);
    const Curve a = spline(first, "a");
    const Curve b = spline(next, "b");
    for (double& v : next.xy) v += 5.0;
    const Curve c = spline(next, "c");
    for (const Curve* s : {&a, &b, &c}) curves.conditions[s->node];
    if (patterned) {
      relate(a, b, p, 1);
      relate(b, c, p, 1);
    } else {
      // The pattern has instances of its own, so the pattern steps run.
      FakeGeometry* const q0 = app.add_point(0, -3, "q0");
      FakeGeometry* const q1 = app.add_point(5.2, -3.1, "q1");
      relate(q0, add(q0, true), q1, add(q1), p, 1);
    }
    evaluate();
    EXPECT_EQ(curves.pruned_conditions(a.node), 0);
    EXPECT_EQ(curves.pruned_conditions(b.node), patterned ? 2 : 0);
    EXPECT_EQ(curves.pruned_conditions(c.node), patterned ? 2 : 0);
    restart();
  }
}

// Two conics of one form under a pattern: their control points are related one by one and the conic
// relation, which they then carry, goes. A parabola against a free-rho arc is of another form:
// nothing is related and the relation stays.
TEST_F(PatternedCurveSketch, ConicRelationIsCarriedByItsControlPointsWhenTheFormsAgree) {
  const std::vector<double> arc = {4, 1, 5, 3, 6, 1};
  for (int second_type : {ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER}) {
    SCOPED_TRACE(second_type);
    ZRV2_g_node* const p = make_pattern(true);
    const Curve a = conic(arc, ZRV_CONIC_TYPE_BEZIER, true, "a");
    const Curve b = conic(moved(arc, true), second_type, false, "b");
    ZRV2_d_node* const relation = relate(a, b, p, 1);
    watch_points(a, b, 1.0);
    evaluate();
    const bool same_form = second_type == ZRV_CONIC_TYPE_BEZIER;
    EXPECT_EQ(joined_pairs(), same_form ? 3 : 0);
    EXPECT_EQ(curves.relation_released(relation), same_form);
    restart();
  }
}
