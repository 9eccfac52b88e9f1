// Flexible splines computed from their interpolation conditions, with a second-derivative or a
// curvature condition among them, built and solved through the ZRV_ functions from moved starts.
// The test reads the solved control points and knots back and evaluates the curve itself (de Boor on
// the control polygon and on its derived polygons): the curve passes through the points its ties
// moved, and its second derivative or its signed curvature at the condition's parameter is the one
// asked for.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

struct Vec {
  double x = 0.0, y = 0.0;
};

// A non-periodic polynomial B-spline as the test reads it back: degree, knots, control points.
struct Polygon {
  int degree = 0;
  std::vector<double> knots;
  std::vector<Vec> points;

  // de Boor at u, the span chosen from the right except at the end of the domain.
  Vec at(double u) const {
    const int p = degree;
    const int n = static_cast<int>(points.size());
    int k = p;
    while (k < n - 1 && u >= knots[static_cast<size_t>(k + 1)]) ++k;
    std::vector<Vec> d(static_cast<size_t>(p + 1));
    for (int j = 0; j <= p; ++j) d[static_cast<size_t>(j)] = points[static_cast<size_t>(j + k - p)];
    for (int r = 1; r <= p; ++r)
      for (int j = p; j >= r; --j) {
        const double lo = knots[static_cast<size_t>(j + k - p)];
        const double hi = knots[static_cast<size_t>(j + 1 + k - r)];
        const double a = hi > lo ? (u - lo) / (hi - lo) : 0.0;
        Vec& q = d[static_cast<size_t>(j)];
        const Vec& e = d[static_cast<size_t>(j - 1)];
        q = {(1.0 - a) * e.x + a * q.x, (1.0 - a) * e.y + a * q.y};
      }
    return d[static_cast<size_t>(p)];
  }
  // The hodograph: a B-spline of one degree less whose points are p (P[i+1] - P[i]) / (u[i+p+1] - u[i+1]).
  Polygon derived() const {
    Polygon out;
    out.degree = degree - 1;
    out.knots.assign(knots.begin() + 1, knots.end() - 1);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const double span = knots[i + static_cast<size_t>(degree) + 1] - knots[i + 1];
      const double f = span > 0.0 ? degree / span : 0.0;
      out.points.push_back({f * (points[i + 1].x - points[i].x), f * (points[i + 1].y - points[i].y)});
    }
    return out;
  }
};

double curvature_of(const Polygon& c, double u) {
  const Polygon d1 = c.derived();
  const Polygon d2 = d1.derived();
  const Vec a = d1.at(u), b = d2.at(u);
  const double len = std::hypot(a.x, a.y);
  return (a.x * b.y - a.y * b.x) / (len * len * len);
}

struct Sketch {
  Sketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr) << g->name;
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }

  // A flexible cubic computed from its conditions: through point nodes drawn at `xy` at the
  // parameters 0, 1, 2, and one more condition of `type` at `t` with target `target`. Null when
  // the record is refused; `bad` receives the record's bad mask.
  ZRV2_g_node* curve(const double (&xy)[6], int type, double t, Vec target, std::uint32_t* bad = nullptr) {
    for (int i = 0; i < 3; ++i) {
      points[i] = app.add_point(xy[2 * i], xy[2 * i + 1], "p" + std::to_string(i));
      point_nodes[i] = add(points[i]);
    }
    // Conditions in parameter order; the extra one stands after the point at its parameter.
    ZRV2_g_node* g_nodes[4] = {};
    double vectors[8] = {};
    double parameters[4] = {};
    int types[4] = {};
    int k = 0;
    for (int i = 0; i < 3; ++i) {
      g_nodes[k] = point_nodes[i];
      vectors[2 * k] = xy[2 * i];
      vectors[2 * k + 1] = xy[2 * i + 1];
      parameters[k] = i;
      types[k++] = ZRV_BS_ITYPE_G_COI;
      if (t >= i && (i == 2 || t < i + 1)) {
        vectors[2 * k] = target.x;
        vectors[2 * k + 1] = target.y;
        parameters[k] = t;
        types[k++] = type;
      }
    }
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
             ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE |
             ZRV_BS_PARAMETERISATION;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    r.degree = 3;
    r.interp_n = 4;
    r.interp_g_nodes = g_nodes;
    r.interp_vectors = vectors;
    r.interp_parameters = parameters;
    r.interp_types = types;
    owner = app.add_point(0, 0, "spline");
    owner->type = ZRV_SPLINE;
    int status = -1;
    node = ZRV_add_spline_g(h, owner, &r, &status);
    if (bad != nullptr) *bad = r.bad_mask;
    if (node != nullptr) nodes.push_back(node);
    return node;
  }
  // Each point is tied to a fixed point at `fixed`.
  void tie(const double (&fixed)[6]) {
    for (int i = 0; i < 3; ++i) {
      FakeGeometry* const f = app.add_point(fixed[2 * i], fixed[2 * i + 1]);
      ZRV2_d_node* const d =
          ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, f, points[i]), add(f, true), point_nodes[i]);
      EXPECT_NE(d, nullptr);
      ties.push_back(d);
    }
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  // The solved spline read back through the enquiry.
  Polygon polygon() {
    Polygon out;
    ZRV_spline_data q{};
    q.mask = ZRV_BS_CP_N | ZRV_BS_DEGREE | ZRV_BS_RATIONALITY;
    EXPECT_EQ(ZRV_enquire_spline(h, node, &q), ZRV_BS_STATUS_OK);
    EXPECT_EQ(q.rationality, ZRV_BS_RATIONALITY_NON_RAT);
    const int n = q.cp_n;
    if (n <= 0 || n > 64) return out;
    std::vector<double> xy(static_cast<size_t>(2 * n)), knots(static_cast<size_t>(n + q.degree + 1));
    ZRV_spline_data a{};
    a.mask = ZRV_BS_CP_VECTORS | ZRV_BS_KNOT_VECTOR;
    a.cp_vectors = xy.data();
    a.knots = knots.data();
    EXPECT_EQ(ZRV_enquire_spline(h, node, &a), ZRV_BS_STATUS_OK);
    out.degree = q.degree;
    out.knots = knots;
    for (int i = 0; i < n; ++i)
      out.points.push_back({xy[static_cast<size_t>(2 * i)], xy[static_cast<size_t>(2 * i + 1)]});
    return out;
  }
  void expect_through(const Polygon& c, const double (&fixed)[6]) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(points[i]->x, fixed[2 * i], kTolerance) << i;
      EXPECT_NEAR(points[i]->y, fixed[2 * i + 1], kTolerance) << i;
      const Vec p = c.at(i);
      EXPECT_NEAR(p.x, fixed[2 * i], kTolerance) << "curve at " << i;
      EXPECT_NEAR(p.y, fixed[2 * i + 1], kTolerance) << "curve at " << i;
    }
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  FakeGeometry* points[3] = {};
  ZRV2_g_node* point_nodes[3] = {};
  FakeGeometry* owner = nullptr;
  ZRV2_g_node* node = nullptr;
  std::vector<ZRV2_d_node*> ties;
};

const double kDrawn[6] = {0.4, -0.3, 2.5, 2.6, 6.5, 0.5};
const double kFixed[6] = {0, 0, 3, 2, 6, 0};

}  // namespace

// A second-derivative condition at the start, inside a span or at the end: the points go to the
// fixed points and the curve's second derivative there is the given vector. Four entries make a
// single cubic span over [0, 2]; at its middle the point and the second derivative both depend on
// P1 + P2 alone, so a second derivative asked for beside the middle point cannot be met, and the
// ties must then not report solved.
TEST(SplineCurvatureConditionSketchTest, SecondDerivativeConditionHoldsAfterTheSolve) {
  const struct {
    double t;
    Vec target;
    bool solvable;
  } cases[] = {{0.0, {1.5, -4.0}, true},
               {0.5, {0.0, 0.0}, true},
               {1.5, {-2.0, -3.0}, true},
               {2.0, {0.5, 2.5}, true},
               {1.0, {-2.0, -3.0}, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE("second derivative at " + std::to_string(k.t));
    Sketch s;
    ASSERT_NE(s.curve(kDrawn, ZRV_BS_ITYPE_DERIV2, k.t, k.target), nullptr);
    s.tie(kFixed);
    s.evaluate();
    if (!k.solvable) {
      for (ZRV2_d_node* d : s.ties) EXPECT_NE(ZRV_status_d(s.h, d), D_SOLVED);
      continue;
    }
    for (ZRV2_d_node* d : s.ties) EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
    const Polygon c = s.polygon();
    ASSERT_EQ(c.points.size(), 4u);
    s.expect_through(c, kFixed);
    const Vec d2 = c.derived().derived().at(k.t);
    EXPECT_NEAR(d2.x, k.target.x, 1e-6);
    EXPECT_NEAR(d2.y, k.target.y, 1e-6);
  }
}

// A curvature condition is refused by the record checks unless the application switched condition
// groups of any make-up on; with the switch on, the curve takes the signed curvature asked for. The
// set-up completes the condition's parameter site with a tangent length held at its value as drawn,
// so a curvature that no curve of that tangent length through the points reaches is not met, and the
// ties must then not report solved (at the end, with the drawn length near 6.7, the reachable
// curvatures lie within about 0.27 of zero).
TEST(SplineCurvatureConditionSketchTest, CurvatureConditionHoldsAfterTheSolve) {
  {
    Sketch s;
    std::uint32_t bad = 0;
    EXPECT_EQ(s.curve(kDrawn, ZRV_BS_ITYPE_CURVATURE, 0.0, {0.2, 0.0}, &bad), nullptr);
    EXPECT_EQ(bad, static_cast<std::uint32_t>(ZRV_BS_INTERP_TYPES));
  }
  const struct {
    double t, kappa;
    bool solvable;
  } cases[] = {{0.0, 0.3, true},   {0.0, -0.15, true}, {0.0, 0.0, true}, {2.0, 0.2, true},
               {2.0, -0.15, true}, {2.0, 0.0, true},   {2.0, 0.5, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE("curvature " + std::to_string(k.kappa) + " at " + std::to_string(k.t));
    Sketch s;
    ZRV2_set_splines_450(s.h, 1);
    ASSERT_NE(s.curve(kDrawn, ZRV_BS_ITYPE_CURVATURE, k.t, {k.kappa, 0.0}), nullptr);
    s.tie(kFixed);
    s.evaluate();
    if (!k.solvable) {
      for (ZRV2_d_node* d : s.ties) EXPECT_NE(ZRV_status_d(s.h, d), D_SOLVED);
      continue;
    }
    for (ZRV2_d_node* d : s.ties) EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
    const Polygon c = s.polygon();
    ASSERT_EQ(c.points.size(), 4u);
    s.expect_through(c, kFixed);
    EXPECT_NEAR(curvature_of(c, k.t), k.kappa, 1e-6);
  }
}

namespace {

// A flexible cubic Bezier on four free control-point nodes with one interpolation condition, which
// a spline defined by its control points keeps as a constraint of the graph. The test reads the
// control points from the application's own points.
struct Bezier {
  Bezier(Sketch& s, const double (&xy)[8], int type, double t, Vec target) {
    ZRV2_g_node* cp[4];
    for (int i = 0; i < 4; ++i) {
      points[i] = s.app.add_point(xy[2 * i], xy[2 * i + 1], "cp" + std::to_string(i));
      cp[i] = nodes[i] = s.add(points[i]);
    }
    double xy_copy[8];
    for (int i = 0; i < 8; ++i) xy_copy[i] = xy[i];
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    double vectors[2] = {target.x, target.y};
    double parameters[1] = {t};
    int types[1] = {type};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE | ZRV_BS_INTERP_N |
             ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy_copy;
    r.cp_g_nodes = cp;
    r.knots = knots;
    r.interp_n = 1;
    r.interp_vectors = vectors;
    r.interp_parameters = parameters;
    r.interp_types = types;
    FakeGeometry* const owner = s.app.add_point(0, 0, "bezier");
    owner->type = ZRV_SPLINE;
    int status = -1;
    node = ZRV_add_spline_g(s.h, owner, &r, &status);
    EXPECT_NE(node, nullptr) << "status " << status << " bad " << r.bad_mask;
    if (node != nullptr) s.nodes.push_back(node);
  }
  Vec p(int i) const { return {points[i]->x, points[i]->y}; }

  FakeGeometry* points[4] = {};
  ZRV2_g_node* nodes[4] = {};
  ZRV2_g_node* node = nullptr;
};

ZRV2_d_node* tie_to_fixed(Sketch& s, FakeGeometry* g, ZRV2_g_node* n, double x, double y) {
  FakeGeometry* const f = s.app.add_point(x, y);
  ZRV2_d_node* const d = ZRV_add_d(s.h, s.app.add_dimension(ZRV_COINCIDENT, 0.0, f, g), s.add(f, true), n);
  EXPECT_NE(d, nullptr);
  return d;
}

const double kPolygon[8] = {0.2, 0.1, 1.1, 2.2, 2.9, 1.7, 4.2, -0.2};

}  // namespace

// Three control points tied to fixed points, the third free: the second-derivative condition at
// 0.5 decides it, C''(0.5) = 3 (P0 - P1 - P2 + P3).
TEST(SplineCurvatureConditionSketchTest, SecondDerivativeConstraintPlacesTheFreeControlPoint) {
  const double fixed[4][2] = {{0, 0}, {1, 2}, {0, 0}, {4, 0}};
  for (const Vec v : {Vec{1.5, -3.0}, Vec{0.0, 0.0}, Vec{-6.0, 2.0}}) {
    SCOPED_TRACE("second derivative (" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")");
    Sketch s;
    Bezier b(s, kPolygon, ZRV_BS_ITYPE_DERIV2, 0.5, v);
    ASSERT_NE(b.node, nullptr);
    std::vector<ZRV2_d_node*> ties;
    for (int i : {0, 1, 3}) ties.push_back(tie_to_fixed(s, b.points[i], b.nodes[i], fixed[i][0], fixed[i][1]));
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    for (ZRV2_d_node* d : ties) EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
    for (int i : {0, 1, 3}) {
      EXPECT_NEAR(b.p(i).x, fixed[i][0], kTolerance) << i;
      EXPECT_NEAR(b.p(i).y, fixed[i][1], kTolerance) << i;
    }
    const Vec p0 = b.p(0), p1 = b.p(1), p2 = b.p(2), p3 = b.p(3);
    EXPECT_NEAR(3.0 * (p0.x - p1.x - p2.x + p3.x), v.x, 1e-6);
    EXPECT_NEAR(3.0 * (p0.y - p1.y - p2.y + p3.y), v.y, 1e-6);
  }
}

// Three control points tied, the third held on a fixed line x = 2: the curvature condition at the
// start decides where on the line, kappa(0) = 2 (d x (P2 - P1)) / (3 |d|^3) with d = P1 - P0.
TEST(SplineCurvatureConditionSketchTest, CurvatureConstraintPlacesTheFreeControlPointOnItsLine) {
  const double fixed[4][2] = {{0, 0}, {1, 1}, {0, 0}, {4, 0}};
  for (const double kappa : {0.2, -0.4, 0.0}) {
    SCOPED_TRACE("curvature " + std::to_string(kappa));
    Sketch s;
    ZRV2_set_splines_450(s.h, 1);
    Bezier b(s, kPolygon, ZRV_BS_ITYPE_CURVATURE, 0.0, {kappa, 0.0});
    ASSERT_NE(b.node, nullptr);
    for (int i : {0, 1, 3}) tie_to_fixed(s, b.points[i], b.nodes[i], fixed[i][0], fixed[i][1]);
    FakeGeometry* const line = s.app.add_line(2, 0, 0, 1, "x = 2");
    ZRV2_d_node* const on =
        ZRV_add_d(s.h, s.app.add_dimension(ZRV_COINCIDENT, 0.0, b.points[2], line), b.nodes[2], s.add(line, true));
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(s.h, on), D_SOLVED);
    const Vec p0 = b.p(0), p1 = b.p(1), p2 = b.p(2);
    EXPECT_NEAR(p2.x, 2.0, kTolerance);
    const Vec d{p1.x - p0.x, p1.y - p0.y};
    const double len = std::hypot(d.x, d.y);
    const double measured = 2.0 * (d.x * (p2.y - p1.y) - d.y * (p2.x - p1.x)) / (3.0 * len * len * len);
    EXPECT_NEAR(measured, kappa, 1e-6);
  }
}
