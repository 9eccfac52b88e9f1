// A free circle held by two links to a frame-like curve and to a point, which no closed form places:
// zrv2_place_by_two_links solves the circle and its two links alone numerically, from where the
// circle stands, and the test measures the contact and the rim itself. And the concentric radius of a
// free circle whose first tries fail, with and without a last-chance run to allow its last try.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "numeric/last_chance_subdiag.h"
#include "numeric/placing_subdiagram.h"
#include "numeric/subdiagram.h"
#include "resolve/governing_placement.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "sketches/spline_sketch_shape.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-7;

// The fixed ellipse as the test measures it: centre (1, -0.5), major direction at 30 degrees, radii 4
// and 2.
struct Ellipse {
  double cx = 1.0, cy = -0.5, angle = kPi / 6.0, a = 4.0, b = 2.0;
  double ux() const { return std::cos(angle); }
  double uy() const { return std::sin(angle); }
  double px(double t) const { return cx + a * std::cos(t) * ux() - b * std::sin(t) * uy(); }
  double py(double t) const { return cy + a * std::cos(t) * uy() + b * std::sin(t) * ux(); }
  // The extreme distances from (x, y) to the ellipse (a dense scan refined by golden sections): a
  // circle about (x, y) touches the ellipse when its radius is one of them.
  double nearest(double x, double y, double sign) const {
    const auto f = [&](double t) { return sign * std::hypot(px(t) - x, py(t) - y); };
    const int n = 4000;
    double best_t = 0.0, best = 1e300;
    for (int i = 0; i < n; ++i) {
      const double t = 2.0 * kPi * i / n;
      if (f(t) < best) {
        best = f(t);
        best_t = t;
      }
    }
    double lo = best_t - 2.0 * kPi / n, hi = best_t + 2.0 * kPi / n;
    const double g = 0.6180339887498949;
    for (int i = 0; i < 100; ++i) {
      const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
      if (f(m1) < f(m2)) hi = m2;
      else lo = m1;
    }
    return sign * f(0.5 * (lo + hi));
  }
  // Every local extreme of the distance from (x, y) to the ellipse: the feet of the normals through it.
  std::vector<double> critical_distances(double x, double y) const {
    const auto f = [&](double t) { return std::hypot(px(t) - x, py(t) - y); };
    const int n = 8000;
    const double h = 2.0 * kPi / n;
    std::vector<double> found;
    for (int i = 0; i < n; ++i) {
      const double t = h * i;
      const double a = f(t - h), b = f(t), c = f(t + h);
      const double sign = b <= a && b <= c ? 1.0 : b >= a && b >= c ? -1.0 : 0.0;
      if (sign == 0.0) continue;
      double lo = t - h, hi = t + h;
      const double g = 0.6180339887498949;
      for (int k = 0; k < 100; ++k) {
        const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
        if (sign * f(m1) < sign * f(m2)) hi = m2;
        else lo = m1;
      }
      found.push_back(f(0.5 * (lo + hi)));
    }
    return found;
  }
};

class TwoLinkNumericalPlacement : public ::testing::Test {
 protected:
  TwoLinkNumericalPlacement() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.enable_circle_options();
    app.register_with(h);
    ellipse = app.add_line(shape.cx, shape.cy, shape.ux(), shape.uy());
    ellipse->type = ZRV_ELLIPSE;
    ellipse->radius = shape.a;
    zrv_test::ellipse_minor_radii()[ellipse] = shape.b;
    ellipse_node = fixed(ellipse);
  }
  ~TwoLinkNumericalPlacement() override {
    ZRV_delete_dimension_system(h);
    zrv_test::ellipse_minor_radii().clear();
  }

  ZRV2_g_node* fixed(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  void constrain(int type, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b, ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, 0.0, a, b), na, nb), nullptr);
  }
  // The circle's end link of the constraint of `kind`.
  static ZRV2_h_node* link_of_kind(ZRV2_g_node* g, int kind) {
    ZRV2_h_node* found = nullptr;
    ZRV2_node* const head = g->end_links != nullptr ? g->end_links->head : nullptr;
    for (ZRV2_node* n = head; n != nullptr && found == nullptr;) {
      auto* const link = static_cast<ZRV2_h_node*>(n);
      if (zrv2_walk::constraint_of(link) != nullptr && zrv2_walk::constraint_of(link)->kind == kind) found = link;
      n = n->next;
      if (n == head) break;
    }
    return found;
  }
  static ZRV2_vector_2d centre(ZRV2_g_node* g) {
    ZRV2_vector_2d c;
    g->geometry_object()->reference_point(c, 1);
    return c;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  Ellipse shape;
  zrv_test::FakeGeometry* ellipse = nullptr;
  ZRV2_g_node* ellipse_node = nullptr;
};

}  // namespace

// The circle is started away from every answer, inside a compute phase (outside one the solve's
// moves are not seen), and each call places it through the point and touching the ellipse, with its
// radius free. A subdiagram grown from the resolved node by its own walk holds nothing and leaves the
// circle where it was.
TEST_F(TwoLinkNumericalPlacement, CircleThroughAPointTouchingAnEllipse) {
  zrv_test::FakeGeometry* const p = app.add_point(8.0, 4.0);
  ZRV2_g_node* const np = fixed(p);
  zrv_test::FakeGeometry* const c = app.add_circle(6.0, 1.0, 0.7);
  ZRV2_g_node* const nc = ZRV_add_g(h, c);
  nodes.push_back(nc);
  constrain(ZRV_TANGENT, c, nc, ellipse, ellipse_node);
  constrain(ZRV_COINCIDENT, p, np, c, nc);
  ASSERT_EQ(ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ZRV2_h_node* const tangent = link_of_kind(nc, TANGENT);
  ZRV2_h_node* const through = link_of_kind(nc, COINCIDENT);
  ASSERT_NE(tangent, nullptr);
  ASSERT_NE(through, nullptr);
  ASSERT_TRUE(nc->is_unconstrained_circle());
  const double starts[][3] = {{6.0, 1.0, 0.7}, {9.0, 5.0, 0.3}, {3.0, 5.0, 2.0}, {-4.0, 3.0, 1.0}};
  for (const auto& s : starts) {
    SCOPED_TRACE("start " + std::to_string(s[0]) + ", " + std::to_string(s[1]));
    ZRV2_scoped_phase phase(1, nc->solve_state(), 1);
    ZRV2_geometry* const g = nc->geometry_object();
    g->move_circle_to(ZRV2_vector_2d(s[0], s[1]), s[2], 0);
    ASSERT_GT(std::fabs(std::hypot(centre(nc).x - p->x, centre(nc).y - p->y) - g->circle_radius(1)), 0.1);
    EXPECT_NE(zrv2_place_by_two_links(tangent, through, 0, 0), 0);
    const ZRV2_vector_2d q = centre(nc);
    const double r = g->circle_radius(1);
    EXPECT_GT(r, 0.0);
    EXPECT_NEAR(std::hypot(q.x - p->x, q.y - p->y), r, kTolerance);
    // The ellipse touches the circle from outside, or lies inside it touching its rim.
    const double near = shape.nearest(q.x, q.y, 1.0);
    const double far = shape.nearest(q.x, q.y, -1.0);
    EXPECT_NEAR(std::fmin(std::fabs(near - r), std::fabs(far - r)), 0.0, kTolerance);
  }
}

// A circle centred on a fixed point below a fixed spline's first arch, asked to touch the spline: no
// contact can be found from there, so every try fails. The last unconditional try is made only inside
// a last-chance run; with or without it the answer is 0 and the circle keeps its place and radius.
TEST(ConcentricRadiusLastTry, FailedTriesLeaveTheCircleWhereItWas) {
  zrv_sketch_spline::Cubic shape;
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  app.enable_dimension_parameters();
  app.register_with(h);
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY |
           ZRV_BS_KNOT_VECTOR;
  r.rigidity = ZRV_BS_RIGIDITY_RIGID;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  r.degree = 3;
  r.cp_n = 6;
  r.cp_vectors = shape.xy.data();
  r.knots = shape.knots.data();
  zrv_test::FakeGeometry* const spline = app.add_point(0, 0, "spline");
  spline->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const ns = ZRV_add_spline_g(h, spline, &r, &status);
  ASSERT_NE(ns, nullptr);
  ZRV_fix(h, ns);
  zrv_test::FakeGeometry* const p = app.add_point(-1.0, -2.0);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV_fix(h, np);
  zrv_test::FakeGeometry* const c = app.add_circle(-0.7, -2.2, 0.5);
  ZRV2_g_node* const nc = ZRV_add_g(h, c);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, c, p), nc, np), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, c, spline), nc, ns), nullptr);
  ZRV2_g_node* nodes[] = {ns, np, nc};
  ZRV_evaluate(h, 3, nodes, ZRV_STANDARD_SOLVE);
  ZRV2_h_node* concentric = nullptr;
  ZRV2_h_node* tangent = nullptr;
  ZRV2_node* const head = nc->end_links != nullptr ? nc->end_links->head : nullptr;
  for (ZRV2_node* n = head; n != nullptr;) {
    auto* const link = static_cast<ZRV2_h_node*>(n);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == CONCENTRIC) concentric = link;
    if (d != nullptr && d->kind == TANGENT) tangent = link;
    n = n->next;
    if (n == head) break;
  }
  ASSERT_NE(concentric, nullptr);
  ASSERT_NE(tangent, nullptr);
  {
    ZRV2_subdiagram plain(nc, 0, nc->context, nc->global_data);
    ZRV2_last_chance_subdiag last_chance(nc, nc->context, nc->global_data);
    for (ZRV2_subdiagram* placing :
         {static_cast<ZRV2_subdiagram*>(nullptr), &plain, static_cast<ZRV2_subdiagram*>(&last_chance)}) {
      SCOPED_TRACE(placing == &last_chance ? "last chance" : "no last try");
      ZRV2_scoped_phase phase(1, nc->solve_state(), 1);
      ZRV2_placing_subdiagram_scope scope(placing);
      ZRV2_geometry* const g = nc->geometry_object();
      g->move_circle_to(ZRV2_vector_2d(-1.0, -2.0), 0.5, 0);
      EXPECT_EQ(zrv2_concentric_radius_from(concentric, tangent), 0);
      const ZRV2_vector_2d q = [&] {
        ZRV2_vector_2d v;
        g->reference_point(v, 1);
        return v;
      }();
      EXPECT_NEAR(q.x, -1.0, kTolerance);
      EXPECT_NEAR(q.y, -2.0, kTolerance);
      EXPECT_NEAR(g->circle_radius(1), 0.5, kTolerance);
    }
  }
  EXPECT_EQ(ZRV2_placing_subdiagram_scope::current(), nullptr);
  ZRV_delete_dimension_system(h);
}

// A circle centred on a fixed point inside a fixed ellipse, at a distance 0.4 from it, started with a
// radius far too large: the try with the constraint's own sense and both alternative alignments fail
// from there. Outside a last-chance run the answer is 0; a last-chance run allows the last try, which
// starts where the failed tries left the circle and places it at the distance asked for.
TEST(ConcentricRadiusLastTry, LastChanceRunPlacesTheCircleWithTheLastTry) {
  Ellipse shape;
  shape.angle = 0.5;
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  zrv_test::install_ellipse_callbacks(app);
  app.enable_dimension_parameters();
  app.register_with(h);
  zrv_test::FakeGeometry* const ellipse = app.add_line(shape.cx, shape.cy, shape.ux(), shape.uy());
  ellipse->type = ZRV_ELLIPSE;
  ellipse->radius = shape.a;
  zrv_test::ellipse_minor_radii()[ellipse] = shape.b;
  ZRV2_g_node* const ne = ZRV_add_g(h, ellipse);
  ZRV_fix(h, ne);
  zrv_test::FakeGeometry* const p = app.add_point(0.5, 1.0);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV_fix(h, np);
  zrv_test::FakeGeometry* const c = app.add_circle(0.8, 0.8, 0.5);
  ZRV2_g_node* const nc = ZRV_add_g(h, c);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, c, p), nc, np), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 0.4, c, ellipse), nc, ne), nullptr);
  ZRV2_g_node* nodes[] = {ne, np, nc};
  ZRV_evaluate(h, 3, nodes, ZRV_STANDARD_SOLVE);
  ZRV2_h_node* concentric = nullptr;
  ZRV2_h_node* distance = nullptr;
  ZRV2_node* const head = nc->end_links != nullptr ? nc->end_links->head : nullptr;
  for (ZRV2_node* n = head; n != nullptr;) {
    auto* const link = static_cast<ZRV2_h_node*>(n);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == CONCENTRIC) concentric = link;
    if (d != nullptr && d->kind != CONCENTRIC) distance = link;
    n = n->next;
    if (n == head) break;
  }
  ASSERT_NE(concentric, nullptr);
  ASSERT_NE(distance, nullptr);
  {
    ZRV2_last_chance_subdiag last_chance(nc, nc->context, nc->global_data);
    for (const bool allowed : {false, true}) {
      SCOPED_TRACE(allowed ? "last chance" : "no last try");
      ZRV2_scoped_phase phase(1, nc->solve_state(), 1);
      ZRV2_placing_subdiagram_scope scope(allowed ? &last_chance : nullptr);
      ZRV2_geometry* const g = nc->geometry_object();
      g->move_circle_to(ZRV2_vector_2d(0.5, 1.0), 9.0, 0);
      const int placed = zrv2_concentric_radius_from(concentric, distance);
      if (!allowed) {
        EXPECT_EQ(placed, 0);
        continue;
      }
      EXPECT_NE(placed, 0);
      ZRV2_vector_2d q;
      g->reference_point(q, 1);
      const double r = g->circle_radius(1);
      EXPECT_NEAR(q.x, 0.5, kTolerance);
      EXPECT_NEAR(q.y, 1.0, kTolerance);
      // The circle stands 0.4 from the ellipse along a normal of the ellipse through its centre: r
      // differs by 0.4 from one of the critical distances from the centre to the ellipse.
      double gap = 1e300;
      for (const double d : shape.critical_distances(q.x, q.y)) gap = std::fmin(gap, std::fabs(std::fabs(d - r) - 0.4));
      EXPECT_NEAR(gap, 0.0, kTolerance);
    }
  }
  ZRV_delete_dimension_system(h);
  zrv_test::ellipse_minor_radii().clear();
}
