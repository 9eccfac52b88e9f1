#pragma once
// The fixture the split sketch tests share: a sketch over its own fake application that knows
// ellipses and the application's parabola, kept geometry with its node, its kind and the curve the
// test measures it by, the relations added between kept geometry, and what the solve reports (the
// placed split markers, every geometry's status). `Kind` is the test's own list of geometry kinds;
// it names at least `point`, `line`, `ellipse` and `curve`. A test class derives from
// SplitCurveSketch<Kind> and keeps what it measures (residuals, the comparison with the numerical
// solver) itself.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "support/fake_ellipses.h"
#include "support/plane_points.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"
#include "support/spline_records.h"

namespace zrv_test::split_sketch {

using plane::Curve;
using plane::Point;

// A cubic Bezier by its control polygon.
using Cubic = std::array<Point, 4>;
inline Point bezier(const Cubic& p, double t) {
  const double s = 1.0 - t;
  const double b[4] = {s * s * s, 3.0 * s * s * t, 3.0 * s * t * t, t * t * t};
  Point q{0.0, 0.0};
  for (std::size_t k = 0; k < 4; ++k) q = q + b[k] * p[k];
  return q;
}

// A point moved by a 3 x 3 matrix as the application receives it.
inline Point apply(const std::array<double, 9>& m, Point p) {
  return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
}

// One relation as the test records it, measured on the application's geometry after the solve.
struct Relation {
  int type;
  double value;
  int a, b;  // geometry indices; b -1 for a size of a
};

template <typename Kind>
class SplitCurveSketch : public ::testing::Test {
 protected:
  ~SplitCurveSketch() override {
    sketch.reset();
    ellipse_minor_radii().clear();
  }

  // A fresh sketch: nothing kept, no relation.
  void reopen() {
    sketch.reset();
    ellipse_minor_radii().clear();
    sketch = std::make_unique<ZrvSketch>();
    install_ellipse_callbacks(sketch->app);
    if (parabolas) install_parabola_callbacks(sketch->app, -4.0, 4.0);
    sketch->app.enable_dimension_parameters();
    sketch->app.register_with(sketch->h);
    kinds.clear();
    geometry.clear();
    nodes.clear();
    curves.clear();
    relations.clear();
  }
  ZRV_dimension_system* h() const { return sketch->h; }

  int add(FakeGeometry* g, Kind kind, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h(), g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h(), n);
    return keep(g, n, kind);
  }
  int keep(FakeGeometry* g, ZRV2_g_node* n, Kind kind) {
    geometry.push_back(g);
    kinds.push_back(kind);
    nodes.push_back(n);
    curves.emplace_back();
    return static_cast<int>(nodes.size()) - 1;
  }
  int point(Point p, bool fixed = false) { return add(sketch->app.add_point(p.x, p.y), Kind::point, fixed); }
  int line(Point p, Point q, bool fixed = false) {
    return add(sketch->app.add_line(p.x, p.y, q.x - p.x, q.y - p.y), Kind::line, fixed);
  }
  // An ellipse about c, its major axis at `angle`, radii a and b.
  int ellipse(Point c, double angle, double a, double b) {
    FakeGeometry* const g = sketch->app.add_line(c.x, c.y, std::cos(angle), std::sin(angle));
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    ellipse_minor_radii()[g] = b;
    const int i = add(g, Kind::ellipse);
    curves[i].upper = 2.0 * std::numbers::pi;
    curves[i].closed = true;
    curves[i].at = [g](double t) {
      const double a = g->radius, b = ellipse_minor_radii()[g];
      const Point u = plane::unit({g->dx, g->dy});
      return Point{g->x + a * std::cos(t) * u.x - b * std::sin(t) * u.y,
                   g->y + a * std::cos(t) * u.y + b * std::sin(t) * u.x};
    };
    return i;
  }
  // The drawn curve `at` of geometry g moved by every transform the application received for g, in
  // order: a curve that keeps its shape, measured where the solver put it.
  std::function<Point(double)> transformed(const FakeGeometry* g, std::function<Point(double)> drawn) const {
    const FakeApplication* const app = &sketch->app;
    return [app, g, drawn](double t) {
      Point p = drawn(t);
      for (const auto& r : app->transforms)
        if (r.geometry == g) p = apply(r.matrix, p);
      return p;
    };
  }
  // A rigid cubic spline on the control vectors `shape` (no control-point nodes).
  int rigid_spline(const Cubic& shape) {
    FakeGeometry* const owner = sketch->app.add_point(0, 0, "spline");
    owner->type = ZRV_SPLINE;
    std::vector<double> xy;
    for (const Point& q : shape) {
      xy.push_back(q.x);
      xy.push_back(q.y);
    }
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r = plain_spline_record(ZRV_BS_RIGIDITY_RIGID, 3, 4, xy.data(), knots);
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h(), owner, &r, &status);
    EXPECT_NE(n, nullptr) << "status " << status;
    const int i = keep(owner, n, Kind::curve);
    curves[i].at = transformed(owner, [shape](double t) { return bezier(shape, t); });
    return i;
  }
  // The application's parabola (x + u, y + u^2) with its vertex at `vertex`, u in [-4, 4].
  int parabola(Point vertex) {
    FakeGeometry* const g = sketch->app.add_point(vertex.x, vertex.y, "parabola");
    g->type = ZRV_PARAMETRIC;
    const int i = add(g, Kind::curve);
    curves[i].lower = -4.0;
    curves[i].upper = 4.0;
    curves[i].at = transformed(g, [vertex](double u) { return Point{vertex.x + u, vertex.y + u * u}; });
    return i;
  }
  // A flexible clamped quadratic spline on the control points `cps`, kept as `kind`, measured as the
  // quadratic Bezier on their current positions.
  int control_point_spline(const int (&cps)[3], Kind kind = Kind::curve) {
    FakeGeometry* const owner = sketch->app.add_point(0, 0, "spline");
    owner->type = ZRV_SPLINE;
    std::vector<double> xy;
    std::vector<ZRV2_g_node*> cp_nodes;
    for (const int c : cps) {
      xy.push_back(geometry[c]->x);
      xy.push_back(geometry[c]->y);
      cp_nodes.push_back(nodes[c]);
    }
    std::vector<double> knots = {0, 0, 0, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = 2;
    r.cp_n = 3;
    r.cp_vectors = xy.data();
    r.cp_g_nodes = cp_nodes.data();
    r.knots = knots.data();
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h(), owner, &r, &status);
    EXPECT_NE(n, nullptr) << "status " << status;
    const int i = keep(owner, n, kind);
    curves[i].at = quadratic(cps);
    return i;
  }
  // A flexible quadratic spline through the points `through` at the parameters 0, 1 and 2, kept as
  // `kind` and measured as the solver reports it (callers check that it passes through its points).
  int interpolated_spline(const int (&through)[3], Kind kind) {
    FakeGeometry* const owner = sketch->app.add_point(0, 0, "interpolated");
    owner->type = ZRV_SPLINE;
    ZRV2_g_node* interp_nodes[3];
    double vectors[6];
    for (int k = 0; k < 3; ++k) {
      interp_nodes[k] = nodes[through[k]];
      vectors[2 * k] = geometry[through[k]]->x;
      vectors[2 * k + 1] = geometry[through[k]]->y;
    }
    double parameters[3] = {0, 1, 2};
    int types[3] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI};
    ZRV_spline_data r = interpolated_spline_record(2, 3, vectors, parameters, types);
    r.mask |= ZRV_BS_INTERP_G_NODES | ZRV_BS_PARAMETERISATION;
    r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    r.interp_g_nodes = interp_nodes;
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h(), owner, &r, &status);
    EXPECT_NE(n, nullptr) << "status " << status;
    const int i = keep(owner, n, kind);
    curves[i].upper = 2.0;
    curves[i].at = spline_read_back(n);
    return i;
  }
  // The curve of the spline at node n as the solver reports it.
  std::function<Point(double)> spline_read_back(ZRV2_g_node* n) const {
    ZRV_dimension_system* const system = h();
    return [system, n](double t) {
      double v[2] = {0, 0};
      EXPECT_EQ(ZRV_spline_evaluator(system, n, t, 0, ZRV_DS_UPPER, v), ZRV_BS_STATUS_OK);
      return Point{v[0], v[1]};
    };
  }
  // The quadratic Bezier on the current positions of `cps`.
  std::function<Point(double)> quadratic(const int (&cps)[3]) const {
    const FakeGeometry* const p0 = geometry[cps[0]];
    const FakeGeometry* const p1 = geometry[cps[1]];
    const FakeGeometry* const p2 = geometry[cps[2]];
    return [p0, p1, p2](double t) {
      const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
      return Point{b0 * p0->x + b1 * p1->x + b2 * p2->x, b0 * p0->y + b1 * p1->y + b2 * p2->y};
    };
  }

  // A relation between a and b; `at`, when a number, is the help parameter on b that the application
  // gives, as a host that knows where its point sits on its curve does (and `at_a`, when a number too,
  // the one on a).
  void join(int type, int a, int b, double value = 0.0, double at = std::nan(""), double at_a = std::nan("")) {
    FakeDimension* const fd = sketch->app.add_dimension(type, value, geometry[a], geometry[b]);
    if (!std::isnan(at)) {
      fd->has_parameters = true;
      fd->parameters[1] = at;
      if (!std::isnan(at_a)) fd->parameters[0] = at_a;
    }
    ZRV2_d_node* const d = ZRV_add_d(h(), fd, nodes[a], nodes[b]);
    ASSERT_NE(d, nullptr);
    last_relation = d;
    relations.push_back({type, value, a, b});
  }
  void size(int type, int g, double value) {
    ZRV2_r_node* const r = ZRV_add_r(h(), sketch->app.add_dimension(type, value, geometry[g]), nodes[g]);
    ASSERT_NE(r, nullptr);
    relations.push_back({type, value, g, -1});
  }

  int evaluate() { return ZRV_evaluate(h(), static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  Point at(int i) const { return {geometry[i]->x, geometry[i]->y}; }
  Point direction(int i) const { return plane::unit({geometry[i]->dx, geometry[i]->dy}); }
  double minor(int i) const { return ellipse_minor_radii()[geometry[i]]; }

  double markers_placed() const {
    return h()->manager->context->statistic(ZRV2_solve_statistics::n_split_marker_g_nodes);
  }
  std::vector<int> statuses() const {
    std::vector<int> out;
    for (ZRV2_g_node* n : nodes) out.push_back(ZRV_status_g(h(), n));
    return out;
  }

  std::unique_ptr<ZrvSketch> sketch;
  std::vector<Kind> kinds;
  std::vector<FakeGeometry*> geometry;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<Curve> curves;
  std::vector<Relation> relations;
  ZRV2_d_node* last_relation = nullptr;  // the constraint the last join added
  bool parabolas = true;                 // whether reopen() gives the application its parabolas
};

}  // namespace zrv_test::split_sketch
