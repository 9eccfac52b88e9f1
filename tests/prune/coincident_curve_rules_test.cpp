// Coincident splines through the ZRV_ interface: two rigid cubic splines of one definition made
// coincident are placed one on the other from moved starts, with the COINCIDENT released in favour of
// a control-point identity and a PARALLEL. Two splines of different definitions cannot coincide: the
// pair is reported not resolvable and nothing is released.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "nodes/d_node.h"
#include "prune/coincident_curve_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/prune_fixture.h"
#include "splines/spline_definition.h"
#include "support/spline_records.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

struct Point {
  double x, y;
};
using Polygon = std::vector<Point>;

// The control polygon moved by every transform the application received for g, in order.
Polygon moved(const Polygon& polygon, const std::vector<zrv_test::TransformReport>& reports, const FakeGeometry* g) {
  Polygon out = polygon;
  for (const auto& r : reports) {
    if (r.geometry != g) continue;
    const auto& m = r.matrix;
    for (Point& q : out) q = {m[0] * q.x + m[1] * q.y + m[2], m[3] * q.x + m[4] * q.y + m[5]};
  }
  return out;
}

class CoincidentSplineTest : public zrv_test::PruneSketch {
 protected:
  // A cubic (or quadratic) clamped spline over the polygon, rigid unless told otherwise.
  ZRV2_g_node* add_spline(const Polygon& polygon, FakeGeometry*& g, int rigidity = ZRV_BS_RIGIDITY_RIGID) {
    std::vector<double> xy;
    for (const Point& p : polygon) {
      xy.push_back(p.x);
      xy.push_back(p.y);
    }
    const int n = static_cast<int>(polygon.size());
    const int degree = n - 1;
    std::vector<double> knots(static_cast<std::size_t>(2 * n), 0.0);
    for (int k = n; k < 2 * n; ++k) knots[static_cast<std::size_t>(k)] = 1.0;
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = rigidity;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = degree;
    r.cp_n = n;
    r.cp_vectors = xy.data();
    r.knots = knots.data();
    g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, g, &r, &status);
    if (node != nullptr) nodes.push_back(node);
    return node;
  }
};

const Polygon kFirst{{0.0, 0.0}, {1.0, 1.2}, {2.0, 1.0}, {3.0, 0.0}};

// The same polygon turned by `turn` and moved by (0.4, -0.2).
Polygon moved_copy(const Polygon& p, double turn) {
  Polygon out;
  const double c = std::cos(turn), s = std::sin(turn);
  for (const Point& q : p) out.push_back({c * q.x - s * q.y + 0.4, s * q.x + c * q.y - 0.2});
  return out;
}

void expect_same_polygon(const Polygon& p, const Polygon& q, double tolerance) {
  ASSERT_EQ(p.size(), q.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_NEAR(p[i].x, q[i].x, tolerance) << "control point " << i;
    EXPECT_NEAR(p[i].y, q[i].y, tolerance) << "control point " << i;
  }
}

// Two rigid splines of one definition drawn apart (turned and shifted) and made coincident end on one
// curve. The COINCIDENT is implied by what replaces it, one control-point identity and a PARALLEL
// between the splines, and is released; the second spline's rigid set is then carried onto the
// shared point and turned by the PARALLEL in every compute pass. With one spline fixed the other
// comes onto it; with neither fixed the two still end on one curve.
TEST_F(CoincidentSplineTest, RigidSplinesMadeCoincidentSolve) {
  enum Fixed { kNeitherFixed, kFirstFixed, kSecondFixed };
  struct Case {
    Fixed fixed;
    double turn;
  };
  for (const Case c : {Case{kFirstFixed, 0.3}, Case{kNeitherFixed, 0.3}, Case{kSecondFixed, 0.3},
                       Case{kFirstFixed, -0.9}, Case{kFirstFixed, 2.5}, Case{kNeitherFixed, -2.8}}) {
    SCOPED_TRACE(std::string(c.fixed == kFirstFixed    ? "first fixed"
                             : c.fixed == kSecondFixed ? "second fixed"
                                                       : "neither fixed") +
                 ", drawn turned by " + std::to_string(c.turn));
    FakeGeometry* ga = nullptr;
    FakeGeometry* gb = nullptr;
    ZRV2_g_node* const a = add_spline(kFirst, ga);
    const Polygon drawn = moved_copy(kFirst, c.turn);
    ZRV2_g_node* const b = add_spline(drawn, gb);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    if (c.fixed == kFirstFixed) ZRV_fix(h, a);
    if (c.fixed == kSecondFixed) ZRV_fix(h, b);
    ZRV2_d_node* const same = constrain(ZRV_COINCIDENT, 0.0, ga, a, gb, b);
    ASSERT_NE(same, nullptr);
    app.transforms.clear();
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_GE(observer.changes[zrv2_loop_position(53)], 1);
    EXPECT_EQ(observer.status(same), PRUNED);
    EXPECT_EQ(ZRV_status_d(h, same), D_SOLVED);
    const Polygon fa = moved(kFirst, app.transforms, ga);
    const Polygon fb = moved(drawn, app.transforms, gb);
    if (c.fixed == kFirstFixed) expect_same_polygon(fa, kFirst, 1e-9);
    if (c.fixed == kSecondFixed) expect_same_polygon(fb, drawn, 1e-9);
    expect_same_polygon(fb, fa, 1e-7);
    clear();
  }
}

// Near miss: a cubic and a quadratic spline are of different definitions; the pair is not
// resolvable, nothing is joined and the COINCIDENT is not released.
TEST_F(CoincidentSplineTest, SplinesOfDifferentDefinitionsCannotCoincide) {
  FakeGeometry* ga = nullptr;
  FakeGeometry* gb = nullptr;
  ZRV2_g_node* const a = add_spline(kFirst, ga);
  ZRV2_g_node* const b = add_spline(Polygon{{0.0, 0.0}, {1.5, 1.0}, {3.0, 0.0}}, gb);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ZRV_fix(h, a);
  ZRV2_d_node* const same = constrain(ZRV_COINCIDENT, 0.0, ga, a, gb, b);
  evaluate();
  EXPECT_EQ(observer.changes[zrv2_loop_position(53)], 0);
  EXPECT_FALSE(observer.released(same));
  EXPECT_NE(ZRV_status_d(h, same), D_SOLVED);
}

}  // namespace

// The loop and tail rules on prepared models (no evaluation): which identities, PARALLELs and
// statuses a coincidence of two splines or two conics leaves, read straight after the rule.
namespace {

using zrv_test::PatternModelTest;

class CoincidentCurveStepsTest : public PatternModelTest {
 protected:
  struct Curve {
    ZRV2_g_node* node = nullptr;
    zrv_test::FakeGeometry* owner = nullptr;
    std::vector<ZRV2_g_node*> points;  // the control-point nodes
  };
  // A clamped spline of the given rigidity over control-point nodes (a cubic over four, or a
  // quadratic over three), lifted by `lift`.
  Curve spline(int rigidity, double lift = 0.0, int cp_n = 4) {
    Curve c;
    const double base[4][2] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    for (int i = 0; i < cp_n; ++i) c.points.push_back(point(base[i][0], base[i][1] + lift).node);
    std::vector<double> knots(static_cast<std::size_t>(2 * cp_n), 0.0);
    for (int k = cp_n; k < 2 * cp_n; ++k) knots[static_cast<std::size_t>(k)] = 1.0;
    ZRV_spline_data r = zrv_test::spline_record_over_nodes(rigidity, cp_n - 1, cp_n, c.points.data(), knots.data());
    c.owner = app.add_point(0, 0, "spline");
    c.owner->type = ZRV_SPLINE;
    int status = -1;
    c.node = ZRV_add_spline_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << status;
    if (c.node != nullptr)
      for (int i = 0; i < cp_n; ++i) {
        EXPECT_EQ(c.node->get_control_point_node(i), c.points[i]) << i;
      }
    return c;
  }
  // A Bezier conic over three new point nodes.
  Curve conic(int rigidity, int type = ZRV_CONIC_TYPE_BEZIER, int shape = ZRV_CONIC_SHAPE_PARABOLA, double rho = 0.5,
              double lift = 0.0) {
    Curve c;
    for (const double x : {0.0, 1.0, 2.0}) c.points.push_back(point(x, (x == 1.0 ? 1.0 : 0.0) + lift).node);
    ZRV_conic_data r = zrv_test::bezier_conic_record(rigidity, rho, c.points.data());
    r.type = type;
    r.shape = shape;
    r.mask |= ZRV_CONIC_SHAPE;
    c.owner = app.add_point(0, 0, "conic");
    int status = -1;
    c.node = ZRV_add_conic_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << status;
    return c;
  }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, nullptr, nullptr), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // A fixed point identical to p (p then reaches a fixed geometry through an identity).
  void pin(ZRV2_g_node* p) {
    const Node f = point(9, 9);
    ZRV_fix(h, f.node);
    relate(ZRV_COINCIDENT, p, f.node);
  }
  std::vector<ZRV2_d_node*> internal_of_kind(int kind) {
    std::vector<ZRV2_d_node*> found;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d != nullptr && d->kind == kind) found.push_back(d);
    });
    return found;
  }
  // The indices i whose points of a and b an internal identity joins (an added IDENTICAL of two
  // points is kept as a COINCIDENT).
  std::vector<int> identical_indices(const Curve& a, const Curve& b) {
    std::vector<int> out;
    for (ZRV2_d_node* d : internal_of_kind(COINCIDENT))
      for (std::size_t i = 0; i < a.points.size() && i < b.points.size(); ++i)
        if ((d->first_end_node() == a.points[i] && d->second_end_node() == b.points[i]) ||
            (d->first_end_node() == b.points[i] && d->second_end_node() == a.points[i]))
          out.push_back(static_cast<int>(i));
    return out;
  }
  int splines_step() { return zrv2_prune_coincident_splines(&root()->d_list, &root()->internal_d_list); }
  int conics_step() { return zrv2_prune_coincident_curves(&root()->d_list, &root()->internal_d_list); }
};

// Joining two shape-bound splines: one identity of defining points holds two RIGID curves together,
// two hold SCALABLE ones; a pair already identical counts, so a RIGID pair gets none and a SCALABLE
// pair one more, between another pair. A pair of FLEXIBLE splines gets an identity for every pair of
// defining points not yet identical. A COINCIDENT already PRUNED is not looked at.
TEST_F(CoincidentCurveStepsTest, CoincidentSplinesGetTheIdentitiesTheirShapeNeeds) {
  struct Case {
    const char* name;
    int rigidity;
    bool first_pair_identical, pruned;
    std::vector<int> added;
  };
  const Case cases[] = {
      {"rigid", ZRV_BS_RIGIDITY_RIGID, false, false, {0}},
      {"scalable", ZRV_BS_RIGIDITY_SCALABLE, false, false, {0, 1}},
      {"rigid, first pair identical", ZRV_BS_RIGIDITY_RIGID, true, false, {}},
      {"scalable, first pair identical", ZRV_BS_RIGIDITY_SCALABLE, true, false, {1}},
      {"flexible", ZRV_BS_RIGIDITY_FLEXIBLE, false, false, {0, 1, 2, 3}},
      {"flexible, first pair identical", ZRV_BS_RIGIDITY_FLEXIBLE, true, false, {1, 2, 3}},
      {"coincidence already pruned", ZRV_BS_RIGIDITY_RIGID, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Curve a = spline(c.rigidity);
    const Curve b = spline(c.rigidity, 0.5);
    ZRV2_d_node* const same = relate(ZRV_COINCIDENT, a.node, b.node);
    if (c.first_pair_identical) relate(ZRV_COINCIDENT, a.points[0], b.points[0]);
    ready();
    if (c.pruned) same->status = PRUNED;
    EXPECT_EQ(splines_step(), c.added.empty() ? 0 : 1);
    std::vector<int> added = identical_indices(a, b);
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, c.added);
    EXPECT_NE(same->status, NOT_RESOLVABLE);
    erase_all();
  }
}

// The over-fixing tests, and the loop rule's answer to them: a pair that would be over-fixed by the
// coincidence, or that cannot coincide, is NOT_RESOLVABLE with its sets and the constraint, and gets
// no identity. A pinned point is one made identical to a fixed point.
TEST_F(CoincidentCurveStepsTest, OverFixedSplinesAreNotResolvable) {
  struct Case {
    const char* name;
    int rigidity;
    bool fix_a, fix_b;
    std::vector<int> pins_a, pins_b;
    int over, points_over;
    bool rigid_partner = false;  // B coincides with a RIGID spline as well
  };
  const Case cases[] = {
      {"both fixed", ZRV_BS_RIGIDITY_RIGID, true, true, {0}, {1}, 0, 0},
      {"fixed spline, a point of the other pinned", ZRV_BS_RIGIDITY_RIGID, true, false, {}, {2}, 1, 0},
      {"rigid, two points of one pinned", ZRV_BS_RIGIDITY_RIGID, false, false, {0, 1}, {}, 1, 0},
      {"scalable, two points pinned", ZRV_BS_RIGIDITY_SCALABLE, false, false, {0, 1}, {}, 0, 0},
      {"scalable, three points pinned", ZRV_BS_RIGIDITY_SCALABLE, false, false, {0, 1}, {2}, 1, 0},
      {"flexible, two points pinned", ZRV_BS_RIGIDITY_FLEXIBLE, false, false, {0, 1}, {}, 0, 0},
      {"flexible, one pair pinned on both sides", ZRV_BS_RIGIDITY_FLEXIBLE, false, false, {0}, {0}, 0, 1},
      {"flexible, different pairs pinned", ZRV_BS_RIGIDITY_FLEXIBLE, false, false, {0}, {1}, 0, 0},
      {"flexible, two points pinned, one spline held by a rigid one",
       ZRV_BS_RIGIDITY_FLEXIBLE,
       false,
       false,
       {0, 1},
       {},
       1,
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const set = rigid_set();
    const Curve a = spline(c.rigidity);
    const Curve b = spline(c.rigidity, 0.5);
    ASSERT_EQ(ZRV_move_to_set(h, a.node, set), 1);
    if (c.fix_a) ZRV_fix(h, a.node);
    if (c.fix_b) ZRV_fix(h, b.node);
    for (const int i : c.pins_a) pin(a.points[static_cast<std::size_t>(i)]);
    for (const int i : c.pins_b) pin(b.points[static_cast<std::size_t>(i)]);
    ZRV2_d_node* const same = relate(ZRV_COINCIDENT, a.node, b.node);
    if (c.rigid_partner) relate(ZRV_COINCIDENT, b.node, spline(ZRV_BS_RIGIDITY_RIGID, 1.0).node);
    ready();
    EXPECT_EQ(zrv2_splines_over_fixed(a.node, b.node), c.over);
    EXPECT_EQ(zrv2_spline_points_over_fixed(a.node, b.node), c.points_over);
    splines_step();
    const bool refused = c.over != 0 || c.points_over != 0;
    for (ZRV2_s_node* n : std::vector<ZRV2_s_node*>{a.node, b.node, set, same}) {
      EXPECT_EQ(n->status == NOT_RESOLVABLE, refused);
    }
    if (refused) {
      EXPECT_TRUE(identical_indices(a, b).empty());
    }
    erase_all();
  }
}

// Curves that cannot be one: splines of different definitions (a cubic and a quadratic), and conics
// of fixed shapes that differ or of fixed rho values that differ. Conics that can be one are joined.
TEST_F(CoincidentCurveStepsTest, CurvesThatCannotCoincideAreNotResolvable) {
  {
    SCOPED_TRACE("cubic and quadratic splines");
    const Curve a = spline(ZRV_BS_RIGIDITY_RIGID);
    const Curve b = spline(ZRV_BS_RIGIDITY_RIGID, 0.5, 3);
    ZRV2_d_node* const same = relate(ZRV_COINCIDENT, a.node, b.node);
    ready();
    EXPECT_EQ(splines_step(), 0);
    for (ZRV2_s_node* n : std::vector<ZRV2_s_node*>{a.node, b.node, same}) EXPECT_EQ(n->status, NOT_RESOLVABLE);
    EXPECT_TRUE(internal_of_kind(COINCIDENT).empty());
    erase_all();
  }
  struct Case {
    const char* name;
    int type_a, shape_a;
    double rho_a;
    int type_b, shape_b;
    double rho_b;
    bool compatible;
  };
  const Case cases[] = {
      {"fixed parabola and fixed ellipse", ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_SHAPE_PARABOLA, 0.5,
       ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_SHAPE_ELLIPSE, 0.3, false},
      {"two fixed parabolas", ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_SHAPE_PARABOLA, 0.5,
       ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_SHAPE_PARABOLA, 0.5, true},
      {"fixed rho values apart", ZRV_CONIC_TYPE_FIXED_RHO_BEZIER, ZRV_CONIC_SHAPE_ELLIPSE, 0.3,
       ZRV_CONIC_TYPE_FIXED_RHO_BEZIER, ZRV_CONIC_SHAPE_ELLIPSE, 0.4, false},
      {"free conic and fixed parabola", ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_SHAPE_ELLIPSE, 0.3,
       ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_SHAPE_PARABOLA, 0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Curve a = conic(ZRV_CONIC_RIGIDITY_RIGID, c.type_a, c.shape_a, c.rho_a);
    const Curve b = conic(ZRV_CONIC_RIGIDITY_RIGID, c.type_b, c.shape_b, c.rho_b, 0.5);
    ZRV2_d_node* const same = relate(ZRV_COINCIDENT, a.node, b.node);
    ready();
    EXPECT_EQ(zrv2_coincident_conics_compatible(same), c.compatible);
    EXPECT_EQ(conics_step(), c.compatible ? 1 : 0);
    for (ZRV2_s_node* n : std::vector<ZRV2_s_node*>{a.node, b.node, same}) {
      EXPECT_EQ(n->status == NOT_RESOLVABLE, !c.compatible);
    }
    EXPECT_EQ(identical_indices(a, b), c.compatible ? std::vector<int>{0} : std::vector<int>{});
    erase_all();
  }
}

// Conics as splines: one identity for RIGID, two for SCALABLE, one per control point for FLEXIBLE
// (whose rho values are then tied by one equation).
TEST_F(CoincidentCurveStepsTest, CoincidentConicsGetTheIdentitiesTheirShapeNeeds) {
  struct Case {
    const char* name;
    int rigidity;
    std::vector<int> added;
  };
  const Case cases[] = {
      {"rigid", ZRV_CONIC_RIGIDITY_RIGID, {0}},
      {"scalable", ZRV_CONIC_RIGIDITY_SCALABLE, {0, 1}},
      {"flexible", ZRV_CONIC_RIGIDITY_FLEXIBLE, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Curve a = conic(c.rigidity);
    const Curve b = conic(c.rigidity, ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_SHAPE_PARABOLA, 0.5, 0.5);
    relate(ZRV_COINCIDENT, a.node, b.node);
    // The rho variables are made by the evaluation's set-up.
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    ready();
    const int equations = root()->e_list.count();
    EXPECT_EQ(conics_step(), 1);
    std::vector<int> added = identical_indices(a, b);
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(root()->e_list.count() - equations, c.rigidity == ZRV_CONIC_RIGIDITY_FLEXIBLE ? 1 : 0);
    erase_all();
  }
}

// After the loop: a coincidence carried by identities is released; two RIGID curves keep their
// orientation through an internal PARALLEL, SCALABLE ones need none (their two identities hold it).
// Two fixed curves, and an over-fixed pair, keep their COINCIDENT.
TEST_F(CoincidentCurveStepsTest, TailReleasesCarriedCoincidences) {
  struct Case {
    const char* name;
    bool conics;
    int rigidity;
    bool fix_a, fix_b, pin_b;
    bool pruned, parallel;
  };
  const Case cases[] = {
      {"rigid splines", false, ZRV_BS_RIGIDITY_RIGID, false, false, false, true, true},
      {"scalable splines", false, ZRV_BS_RIGIDITY_SCALABLE, false, false, false, true, false},
      {"rigid spline on a fixed one", false, ZRV_BS_RIGIDITY_RIGID, true, false, false, true, true},
      {"fixed splines", false, ZRV_BS_RIGIDITY_RIGID, true, true, false, false, false},
      {"over-fixed splines", false, ZRV_BS_RIGIDITY_RIGID, true, false, true, false, false},
      {"rigid conics", true, ZRV_CONIC_RIGIDITY_RIGID, false, false, false, true, true},
      {"scalable conics", true, ZRV_CONIC_RIGIDITY_SCALABLE, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Curve a = c.conics ? conic(c.rigidity) : spline(c.rigidity);
    const Curve b = c.conics ? conic(c.rigidity, ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_SHAPE_PARABOLA, 0.5, 0.5)
                             : spline(c.rigidity, 0.5);
    if (c.fix_a) ZRV_fix(h, a.node);
    if (c.fix_b) ZRV_fix(h, b.node);
    if (c.pin_b) pin(b.points[1]);
    ZRV2_d_node* const same = relate(ZRV_COINCIDENT, a.node, b.node);
    ready();
    if (c.conics) {
      conics_step();
    } else {
      splines_step();
    }
    zrv2_prune_coincidence_lists(&root()->d_list, &root()->unknown_list, &root()->internal_d_list, root()->context());
    EXPECT_EQ(same->status == PRUNED, c.pruned);
    const std::vector<ZRV2_d_node*> parallels = internal_of_kind(PARALLEL);
    EXPECT_EQ(parallels.size(), c.parallel ? 1u : 0u);
    if (!parallels.empty()) {
      EXPECT_TRUE((parallels[0]->first_end_node() == a.node && parallels[0]->second_end_node() == b.node));
    }
    erase_all();
  }
}

// Coincident splines that each hold a zero second derivative at both ends of one parameter range
// state the natural ends once: the conditions of the first spline met stay, the later ones go. A
// spline over another range keeps its own. The chain is outer - middle - outer, so the walk meets an
// outer spline first whichever way the list runs.
TEST_F(CoincidentCurveStepsTest, CoincidentSplinesStateTheirNaturalEndsOnce) {
  const auto natural = [&](double end) {
    double xy[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    double knots[8] = {0, 0, 0, 0, end, end, end, end};
    int types[2] = {ZRV_BS_ITYPE_DERIV2, ZRV_BS_ITYPE_DERIV2};
    int durations[2] = {ZRV_BS_IDURATION_ALWAYS, ZRV_BS_IDURATION_ALWAYS};
    double parameters[2] = {0.0, end};
    double vectors[4] = {0, 0, 0, 0};
    ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 3, 4, xy, knots);
    r.mask |= ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS |
              ZRV_BS_INTERP_DURATIONS;
    r.interp_n = 2;
    r.interp_types = types;
    r.interp_durations = durations;
    r.interp_parameters = parameters;
    r.interp_vectors = vectors;
    zrv_test::FakeGeometry* const g = app.add_point(0, 0, "natural spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h, g, &r, &status);
    EXPECT_NE(n, nullptr) << status;
    return n;
  };
  for (const double middle_end : {1.0, 2.0}) {
    SCOPED_TRACE(middle_end == 1.0 ? "one range" : "middle spline over another range");
    ZRV2_g_node* const splines[3] = {natural(1.0), natural(middle_end), natural(1.0)};
    relate(ZRV_COINCIDENT, splines[0], splines[1]);
    relate(ZRV_COINCIDENT, splines[1], splines[2]);
    // The conditions' constraints are made by the evaluation's set-up.
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    ready();
    std::vector<ZRV2_d_node*> ends;
    for (int i = 0; i < 3; ++i) {
      ends.push_back(zrv2_natural_end_condition_at(splines[i], 0.0));
      ends.push_back(zrv2_natural_end_condition_at(splines[i], i == 1 ? middle_end : 1.0));
    }
    for (ZRV2_d_node* d : ends) ASSERT_NE(d, nullptr);
    zrv2_prune_coincidence_lists_spline_groups(&root()->unknown_list, root()->context());
    // Conditions kept per spline (0, 1 or 2).
    int kept[3] = {0, 0, 0};
    for (int i = 0; i < 6; ++i) kept[i / 2] += ends[static_cast<std::size_t>(i)]->status != PRUNED ? 1 : 0;
    EXPECT_EQ(kept[1], middle_end == 1.0 ? 0 : 2);
    EXPECT_EQ(kept[0] + kept[2], 2);
    EXPECT_TRUE(kept[0] == 0 || kept[2] == 0);
    erase_all();
  }
}

// Two FLEXIBLE splines defined by their interpolation conditions through free points: the
// conditions are joined pair by pair (the rule reports the change, and nothing in the next pass, the
// points being one). Splines whose condition types differ cannot be one. Conditions at fixed targets
// pin both splines: joining them would over-fix the pair.
TEST_F(CoincidentCurveStepsTest, InterpolatedSplinesJoinTheirConditions) {
  enum Kind { kSameTypes, kTypeDiffers, kFixedTargets };
  for (const Kind kind : {kSameTypes, kTypeDiffers, kFixedTargets}) {
    SCOPED_TRACE(kind == kSameTypes     ? "same condition types"
                 : kind == kTypeDiffers ? "a type differs"
                                        : "fixed targets");
    const bool joined = kind == kSameTypes;
    double va[6] = {0, 0, 2, 1, 4, 0};
    double vb[6] = {0, 0.5, 2, 1.5, 4, 0.5};
    double t[3] = {0.0, 0.5, 1.0};
    const int on = kind == kFixedTargets ? ZRV_BS_ITYPE_COI : ZRV_BS_ITYPE_G_COI;
    int kinds_a[3] = {on, on, on};
    int kinds_b[3] = {on, kind == kTypeDiffers ? ZRV_BS_ITYPE_COI : on, on};
    ZRV_spline_data records[2] = {zrv_test::interpolated_spline_record(2, 3, va, t, kinds_a),
                                  zrv_test::interpolated_spline_record(2, 3, vb, t, kinds_b)};
    ZRV2_g_node* nodes[2] = {nullptr, nullptr};
    ZRV2_g_node* through[2][3] = {};
    for (int i = 0; i < 2; ++i) {
      const double* const v = i == 0 ? va : vb;
      for (int j = 0; j < 3; ++j) through[i][j] = point(v[2 * j], v[2 * j + 1]).node;
      records[i].mask |= ZRV_BS_INTERP_G_NODES;
      records[i].interp_g_nodes = through[i];
      zrv_test::FakeGeometry* const g = app.add_point(0, 0, "interpolated spline");
      g->type = ZRV_SPLINE;
      int status = -1;
      nodes[i] = ZRV_add_spline_g(h, g, &records[i], &status);
      ASSERT_NE(nodes[i], nullptr) << status;
    }
    ZRV2_d_node* const same = relate(ZRV_COINCIDENT, nodes[0], nodes[1]);
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    ready();
    EXPECT_EQ(kind == kFixedTargets, zrv2_spline_points_over_fixed(nodes[0], nodes[1]) == 1);
    EXPECT_EQ(splines_step(), joined ? 1 : 0);
    EXPECT_EQ(same->status == NOT_RESOLVABLE, !joined);
    EXPECT_EQ(nodes[1]->status == NOT_RESOLVABLE, !joined);
    if (joined) {
      // The next pass of the loop numbers the classes afresh.
      root()->set_next_identity_class(root()->renumber_identity_classes());
      number_classes();
      EXPECT_EQ(splines_step(), 0);
    }
    erase_all();
  }
}

// SCALABLE curves over point nodes made coincident through the interface and solved from a start
// turned, shifted and scaled: the coincidence is carried by two identities of control points, and
// the second curve's control points end on the first's (the first is fixed), measured on the
// application's points.
struct CurveCase {
  const char* name;
  bool conic;
  int rigidity;
  double turn, scale;
  bool from_free = false;  // the COINCIDENT goes from the free curve to the fixed one
};

class CoincidentCurveSolveTest : public zrv_test::PruneSketch {
 protected:
  struct Drawn {
    ZRV2_g_node* node = nullptr;
    FakeGeometry* owner = nullptr;
    std::vector<FakeGeometry*> points;
  };
  Drawn curve(bool conic, int rigidity, const Polygon& polygon) {
    Drawn c;
    std::vector<ZRV2_g_node*> nodes;
    for (const Point& q : polygon) {
      c.points.push_back(app.add_point(q.x, q.y));
      nodes.push_back(add(c.points.back()));
    }
    c.owner = app.add_point(0, 0, conic ? "conic" : "spline");
    int status = -1;
    if (conic) {
      ZRV_conic_data r = zrv_test::bezier_conic_record(rigidity, 0.5, nodes.data());
      c.node = ZRV_add_conic_g(h, c.owner, &r, &status);
    } else {
      const int n = static_cast<int>(polygon.size());
      std::vector<double> knots(static_cast<std::size_t>(2 * n), 0.0);
      for (int k = n; k < 2 * n; ++k) knots[static_cast<std::size_t>(k)] = 1.0;
      c.owner->type = ZRV_SPLINE;
      ZRV_spline_data r = zrv_test::spline_record_over_nodes(rigidity, n - 1, n, nodes.data(), knots.data());
      c.node = ZRV_add_spline_g(h, c.owner, &r, &status);
    }
    EXPECT_NE(c.node, nullptr) << status;
    if (c.node != nullptr) this->nodes.push_back(c.node);
    return c;
  }
  // Each case draws two curves, fixes the first, makes them coincident and solves.
  void solve_each(const std::vector<CurveCase>& cases);
};

void CoincidentCurveSolveTest::solve_each(const std::vector<CurveCase>& cases) {
  const Polygon arch{{0.0, 0.0}, {1.0, 1.5}, {2.5, 0.0}};
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Polygon& first = c.conic ? arch : kFirst;
    Polygon drawn = moved_copy(first, c.turn);
    for (Point& q : drawn) q = {q.x * c.scale, q.y * c.scale};
    const Drawn a = curve(c.conic, c.rigidity, first);
    const Drawn b = curve(c.conic, c.rigidity, drawn);
    ASSERT_TRUE(a.node != nullptr && b.node != nullptr);
    ZRV_fix(h, a.node);
    ZRV2_d_node* const same = c.from_free ? constrain(ZRV_COINCIDENT, 0.0, b.owner, b.node, a.owner, a.node)
                                          : constrain(ZRV_COINCIDENT, 0.0, a.owner, a.node, b.owner, b.node);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(h, same), D_SOLVED);
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_NEAR(a.points[i]->x, first[i].x, 1e-9) << i;
      EXPECT_NEAR(a.points[i]->y, first[i].y, 1e-9) << i;
      EXPECT_NEAR(b.points[i]->x, first[i].x, 1e-7) << i;
      EXPECT_NEAR(b.points[i]->y, first[i].y, 1e-7) << i;
    }
    // The curves go before their control points.
    std::reverse(nodes.begin(), nodes.end());
    clear();
  }
}

TEST_F(CoincidentCurveSolveTest, ShapeBoundCurvesMadeCoincidentSolve) {
  solve_each({
      {"scalable conics", true, ZRV_CONIC_RIGIDITY_SCALABLE, 0.3, 1.3},
      {"scalable conics, drawn half turned", true, ZRV_CONIC_RIGIDITY_SCALABLE, 2.5, 0.7},
      {"scalable splines", false, ZRV_BS_RIGIDITY_SCALABLE, -0.4, 0.8},
  });
}

// RIGID curves over point nodes: one identity of control points and the internal PARALLEL carry the
// coincidence. The PARALLEL holds the fixed curve's set, which is then cut at the curve; its control
// points answer fixed only through the set and must stay in it (cut off with the curve, they were
// placed on their own from it: the spline's points 1-3 landed on its point 0, the free conic was
// left unplaced).
TEST_F(CoincidentCurveSolveTest, RigidCurvesMadeCoincidentSolve) {
  solve_each({
      {"rigid conics", true, ZRV_CONIC_RIGIDITY_RIGID, 0.3, 1.0},
      {"rigid conics, drawn half turned", true, ZRV_CONIC_RIGIDITY_RIGID, 2.5, 1.0},
      {"rigid splines", false, ZRV_BS_RIGIDITY_RIGID, -0.4, 1.0},
      {"rigid splines, drawn half turned", false, ZRV_BS_RIGIDITY_RIGID, 2.8, 1.0},
      {"rigid conics, made coincident from the free one", true, ZRV_CONIC_RIGIDITY_RIGID, 0.3, 1.0, true},
      {"rigid splines, made coincident from the free one", false, ZRV_BS_RIGIDITY_RIGID, -0.4, 1.0, true},
  });
}

}  // namespace
