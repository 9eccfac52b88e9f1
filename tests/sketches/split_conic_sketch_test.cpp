// Stuck sketches holding conics with freedoms of their own. A flexible conic (its rho solved with the
// rest, or held by its type) or a rigid conic on the points of one body, holding a point of the other
// body, goes through the triconnected split; a conic that would be the cut vertex between two bodies
// is kept whole by the split, and the model is solved whole. Each is built through the ZRV_ interface
// from a moved start and measured here with the test's own geometry: every relation must hold, and
// the result must be at least as good as the numerical solver's alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/plane_points.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;
using namespace zrv_test::plane;

constexpr double kTolerance = 1e-7;
constexpr Start kStarts[] = {{0.3, 0.0}, {0.8, 2.2}, {1.2, 4.4}};

// The rational quadratic Bezier of shape rho on c0, c1, c2 (weight rho / (1 - rho) at c1).
Point conic_at(Point c0, Point c1, Point c2, double rho, double t) {
  const double w = rho / (1.0 - rho);
  const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t) * w, b2 = t * t;
  return (1.0 / (b0 + b1 + b2)) * (b0 * c0 + b1 * c1 + b2 * c2);
}

// A point moved by a 3 x 3 matrix as the application receives it.
Point apply(const std::array<double, 9>& m, Point p) {
  return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
}

enum class Shape { free_rho, fixed_rho, rigid };

const char* name_of(Shape s) {
  switch (s) {
    case Shape::free_rho:
      return "flexible conic, rho free";
    case Shape::fixed_rho:
      return "flexible conic, rho held";
    case Shape::rigid:
      return "rigid conic";
  }
  return "";
}

class SplitConicSketch : public ::testing::Test {
 protected:
  void reopen() {
    sketch.reset();
    sketch = std::make_unique<zrv_test::ZrvSketch>();
    sketch->app.enable_dimension_parameters();
    sketch->app.register_with(sketch->h);
    geometry.clear();
    nodes.clear();
    bars.clear();
    on_curve.clear();
    curves.clear();
    follows.clear();
    rhos.clear();
    any_fixed = false;
  }
  ZRV_dimension_system* h() const { return sketch->h; }

  int keep(FakeGeometry* g, ZRV2_g_node* n) {
    EXPECT_NE(n, nullptr);
    geometry.push_back(g);
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  }
  int point(Point p, bool fixed = false) {
    FakeGeometry* const g = sketch->app.add_point(p.x, p.y);
    const int i = keep(g, ZRV_add_g(h(), g));
    if (fixed) {
      ZRV_fix(h(), nodes[i]);
      any_fixed = true;
    }
    return i;
  }
  void bar(int i, int j, double length) {
    ZRV2_d_node* const d =
        ZRV_add_d(h(), sketch->app.add_dimension(ZRV_DISTANCE, length, geometry[i], geometry[j]), nodes[i], nodes[j]);
    ASSERT_NE(d, nullptr);
    bars.push_back({i, j, length});
  }
  // Point i on curve c; `at` is the help parameter the application gives.
  void on(int i, int c, double at) {
    zrv_test::FakeDimension* const fd = sketch->app.add_dimension(ZRV_COINCIDENT, 0.0, geometry[i], geometry[c]);
    fd->has_parameters = true;
    fd->parameters[1] = at;
    ASSERT_NE(ZRV_add_d(h(), fd, nodes[i], nodes[c]), nullptr);
    on_curve.push_back({i, c});
  }

  ZRV2_g_node* add_conic(FakeGeometry* owner, ZRV_conic_data& r) {
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_conic_g(h(), owner, &r, &status);
    EXPECT_NE(n, nullptr) << "status " << status;
    return n;
  }
  // The rho the solver reports for conic node n.
  double rho_of(ZRV2_g_node* n) const {
    ZRV_conic_data back{};
    back.mask = ZRV_CONIC_BEZIER_RHO;
    EXPECT_EQ(ZRV_enquire_conic(h(), n, &back), 0);
    return back.rho;
  }
  // The solver's own curve of conic node n.
  std::function<Point(double)> evaluator(ZRV2_g_node* n) const {
    ZRV_dimension_system* const system = h();
    return [system, n](double t) {
      double v[2] = {0, 0};
      EXPECT_EQ(ZRV_conic_evaluator(system, n, t, 0, v), ZRV_CONIC_STATUS_OK);
      return Point{v[0], v[1]};
    };
  }

  // A conic on the points `cps` as control points. The test's curve is the conic on their current
  // positions with the rho the solver reports (a held rho must stay `rho`); the solver's own curve
  // must follow it.
  int conic_on_points(const int (&cps)[3], double rho, Shape shape) {
    std::vector<ZRV2_g_node*> cp_nodes;
    for (const int c : cps) cp_nodes.push_back(nodes[c]);
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_BEZIER_RHO;
    r.type = shape == Shape::fixed_rho ? ZRV_CONIC_TYPE_FIXED_RHO_BEZIER : ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = shape == Shape::rigid ? ZRV_CONIC_RIGIDITY_RIGID : ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = rho;
    r.cp_n = 3;
    r.cp_g_nodes = cp_nodes.data();
    FakeGeometry* const owner = sketch->app.add_point(0, 0, "conic");
    ZRV2_g_node* const n = add_conic(owner, r);
    const int i = keep(owner, n);
    const FakeGeometry* const p0 = geometry[cps[0]];
    const FakeGeometry* const p1 = geometry[cps[1]];
    const FakeGeometry* const p2 = geometry[cps[2]];
    const bool held = shape != Shape::free_rho;
    curves[i] = Curve{[this, n, p0, p1, p2, rho, held](double t) {
      const double w = held ? rho : rho_of(n);
      return conic_at({p0->x, p0->y}, {p1->x, p1->y}, {p2->x, p2->y}, w, t);
    }};
    if (held) rhos.push_back({n, rho});
    follows.push_back({i, evaluator(n)});
    return i;
  }
  // A rigid conic of shape rho on the control vectors `shape`, with no control point nodes: the test's
  // curve is the drawn conic moved by every transform the application received for it.
  int rigid_conic(const std::array<Point, 3>& cps, double rho) {
    std::vector<double> xy;
    for (const Point& c : cps) {
      xy.push_back(c.x);
      xy.push_back(c.y);
    }
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_VECTORS | ZRV_CONIC_BEZIER_RHO;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = ZRV_CONIC_RIGIDITY_RIGID;
    r.rho = rho;
    r.cp_n = 3;
    r.cp_vectors = xy.data();
    FakeGeometry* const owner = sketch->app.add_point(0, 0, "conic");
    ZRV2_g_node* const n = add_conic(owner, r);
    const int i = keep(owner, n);
    const zrv_test::FakeApplication* const app = &sketch->app;
    curves[i] = Curve{[app, owner, cps, rho](double t) {
      Point p = conic_at(cps[0], cps[1], cps[2], rho, t);
      for (const auto& m : app->transforms)
        if (m.geometry == owner) p = apply(m.matrix, p);
      return p;
    }};
    rhos.push_back({n, rho});
    follows.push_back({i, evaluator(n)});
    return i;
  }

  int evaluate() { return ZRV_evaluate(h(), static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  Point at(int i) const { return {geometry[i]->x, geometry[i]->y}; }

  // How far the solver's curve lies from the test's own curve.
  double departure(int c, const std::function<Point(double)>& reported) const {
    double worst = 0.0;
    for (int k = 0; k <= 20; ++k) worst = std::max(worst, dist(reported(k / 20.0), curves.at(c).at(k / 20.0)));
    return worst;
  }
  // Every relation's residual, measured on the application's geometry, with what it names.
  std::vector<std::pair<std::string, double>> residuals() const {
    std::vector<std::pair<std::string, double>> out;
    for (const Bar& b : bars)
      out.push_back({"bar " + std::to_string(b.i) + "-" + std::to_string(b.j), dist(at(b.i), at(b.j)) - b.length});
    for (const auto& [i, c] : on_curve)
      out.push_back({"point " + std::to_string(i) + " on curve", curves.at(c).distance_to(at(i))});
    for (const auto& [c, reported] : follows) out.push_back({"curve " + std::to_string(c), departure(c, reported)});
    for (const auto& [n, rho] : rhos) out.push_back({"held rho", rho_of(n) - rho});
    return out;
  }
  double worst_residual() const {
    double worst = 0.0;
    for (const auto& r : residuals()) worst = std::max(worst, std::fabs(r.second));
    return worst;
  }
  double markers_placed() const {
    return h()->manager->context->statistic(ZRV2_solve_statistics::n_split_marker_g_nodes);
  }
  std::vector<int> statuses() const {
    std::vector<int> out;
    for (ZRV2_g_node* n : nodes) out.push_back(ZRV_status_g(h(), n));
    return out;
  }

  // Solves the sketch that `build` makes twice, first by the numerical solver alone, then as a whole
  // evaluation: the second must meet every relation at least as well as the first and report every
  // geometry under defined (nothing is fixed), and it goes through placed split markers when `split`.
  // Otherwise markers are not asserted: the split folds its cut back, and a rigid conic's own set may
  // still place one by its own rule.
  void expect_solves_as_numerical(const std::function<void()>& build, bool split) {
    double numerical_worst = 0.0;
    for (const bool all_numerical : {true, false}) {
      SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
      reopen();
      if (all_numerical) ZRV2_set_all_numerical(h(), 1);
      build();
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      if (all_numerical) {
        numerical_worst = worst_residual();
        continue;
      }
      for (const auto& [what, residual] : residuals()) EXPECT_NEAR(residual, 0.0, kTolerance) << what;
      EXPECT_LE(worst_residual(), std::max(numerical_worst, kTolerance));
      if (split) {
        EXPECT_GT(markers_placed(), 0.0);
      }
      // With fixed geometry the whole evaluation's definedness differs from the numerical solver's
      // alone, with or without the split; it is not asserted there.
      if (!any_fixed) {
        EXPECT_EQ(statuses(), std::vector<int>(nodes.size(), G_UNDER_DEFINED));
      }
    }
  }

  struct Bar {
    int i, j;
    double length;
  };
  std::unique_ptr<zrv_test::ZrvSketch> sketch;
  std::vector<FakeGeometry*> geometry;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<Bar> bars;
  std::vector<std::pair<int, int>> on_curve;
  std::map<int, Curve> curves;
  std::vector<std::pair<int, std::function<Point(double)>>> follows;
  std::vector<std::pair<ZRV2_g_node*, double>> rhos;
  bool any_fixed = false;
};

// Two bodies joined at the points a and b: a rigid quadrilateral a, b, x, y (all but the side ab) and
// a body of three points p, q, r held at a by the bars a p and a r, and at b by b on a conic whose
// control points are p, q and r. Every point meets three or more constraints, so no point can be
// placed from two others: the model is only 2-connected at {a, b}, and node-by-node placement stalls
// until the split cuts it there.
const Point kA = {0, 0}, kB = {10, 0}, kX = {3, -6}, kY = {8, -7};

class TwoBodiesJoinedByAConic : public SplitConicSketch {
 protected:
  static constexpr int a = 0, b = 1, x = 2, y = 3, p = 4, q = 5, r = 6;
};

// The third control point that puts b on the conic of shape rho on c0, c1 and it at t.
Point third_conic_point(Point c0, Point c1, double rho, double t) {
  const double w = rho / (1.0 - rho);
  const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t) * w, b2 = t * t;
  return (1.0 / b2) * ((b0 + b1 + b2) * kB - b0 * c0 - b1 * c1);
}

// A flexible conic on p, q, r braced by the body's bars, its rho free (b on it then holds the body's
// turn about a and rho together) or held by its type, or a rigid conic that makes p, q and r one body
// by itself: the split cuts at {a, b}, and the pieces are placed onto each other. With a fixed the
// split is rooted at fixed geometry, and the piece holding a flexible conic is moved by its marker
// after it was solved: the solver's own conic must still follow its control points.
TEST_F(TwoBodiesJoinedByAConic, ConicOnPointsOfOneBodyHoldingBSolvesThroughTheSplit) {
  const Point c0 = {2, 6}, c1 = {9, 7};
  const double rho = 0.4, at_b = 0.8;
  const Point drawn[] = {kA, kB, kX, kY, c0, c1, third_conic_point(c0, c1, rho, at_b)};
  for (const bool fixed_a : {false, true}) {
    for (const Shape shape : {Shape::free_rho, Shape::fixed_rho, Shape::rigid}) {
      if (fixed_a && shape == Shape::rigid) continue;
      for (const Start s : kStarts) {
        SCOPED_TRACE(std::string(name_of(shape)) + (fixed_a ? ", a fixed" : "") + ", start moved by " +
                     std::to_string(s.amount));
        expect_solves_as_numerical(
            [&] {
              for (int i = 0; i < 7; ++i) {
                const bool fixed = i == a && fixed_a;
                point(fixed ? drawn[i] : moved(drawn[i], i, s.amount, s.phase), fixed);
              }
              std::vector<std::pair<int, int>> pairs = {{a, x}, {a, y}, {b, x}, {b, y}, {x, y}, {a, p}, {a, r}};
              if (shape != Shape::rigid) pairs.insert(pairs.end(), {{p, q}, {q, r}, {p, r}});
              for (const auto& [i, j] : pairs) bar(i, j, dist(drawn[i], drawn[j]));
              const int cps[3] = {p, q, r};
              // A rho drawn off the one it is held at.
              on(b, conic_on_points(cps, shape == Shape::free_rho ? rho + 0.05 * s.amount : rho, shape), at_b);
            },
            true);
      }
    }
  }
}

// A conic as the cut vertex between two bodies: the split folds such a cut back, and the model solves
// whole, every relation holding. Placed through a split copy of the conic (the fold lifted), the
// rigid case failed from the start moved by 1.2 (the piece holding the conic did not converge and its
// corners ended off it) and the flexible case was reported over-defined from every start.
//
// Two triangles, each with its three bars and its three corners on one rigid conic given by its
// control vectors, and nothing else: every corner meets three constraints, so nothing can be placed
// from placed geometry. The test's conic is the drawn one moved by the transforms the application
// received, and the solver's own conic must follow it.
TEST_F(SplitConicSketch, TwoTrianglesOnARigidConicSolveWhole) {
  const std::array<Point, 3> drawn = {{{0, 0}, {6, 10}, {12, 0}}};
  const double rho = 0.6;
  const double on_conic[6] = {0.05, 0.25, 0.45, 0.6, 0.8, 0.95};
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_solves_as_numerical(
        [&] {
          Point corner[6];
          for (int i = 0; i < 6; ++i) {
            corner[i] = conic_at(drawn[0], drawn[1], drawn[2], rho, on_conic[i]);
            point(moved(corner[i], i, s.amount, s.phase));
          }
          for (const int first : {0, 3})
            for (const auto& [i, j] : {std::pair{0, 1}, {1, 2}, {0, 2}})
              bar(first + i, first + j, dist(corner[first + i], corner[first + j]));
          // The conic drawn shifted off its place.
          std::array<Point, 3> away = drawn;
          for (Point& c : away) c = c + Point{0.2 * s.amount, -0.1 * s.amount};
          const int c = rigid_conic(away, rho);
          for (int i = 0; i < 6; ++i) on(i, c, on_conic[i]);
        },
        false);
  }
}

// A braced triangle whose corners are the control points of a flexible conic (its rho free or held
// by its type), and a second braced triangle with its corners on the conic.
TEST_F(SplitConicSketch, TriangleOnAFlexibleConicOfAnotherTriangleSolvesWhole) {
  const Point cps[3] = {{0, 0}, {6, 10}, {12, 0}};
  const double rho = 0.6;
  const double on_conic[3] = {0.2, 0.5, 0.85};
  for (const Shape shape : {Shape::free_rho, Shape::fixed_rho}) {
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(name_of(shape)) + ", start moved by " + std::to_string(s.amount));
      expect_solves_as_numerical(
          [&] {
            Point corner[6];
            for (int i = 0; i < 6; ++i) {
              corner[i] = i < 3 ? cps[i] : conic_at(cps[0], cps[1], cps[2], rho, on_conic[i - 3]);
              point(moved(corner[i], i, s.amount, s.phase));
            }
            for (const int first : {0, 3})
              for (const auto& [i, j] : {std::pair{0, 1}, {1, 2}, {0, 2}})
                bar(first + i, first + j, dist(corner[first + i], corner[first + j]));
            const int points[3] = {0, 1, 2};
            const int c = conic_on_points(points, shape == Shape::free_rho ? rho + 0.05 * s.amount : rho, shape);
            for (int i = 3; i < 6; ++i) on(i, c, on_conic[i - 3]);
          },
          false);
    }
  }
}

}  // namespace
