// Stuck sketches holding an offset of a spline, a conic or a parametric curve that the triconnected
// split cuts into pieces: two rigid bodies joined at two points and pinned at one of them, a point of
// one body on the offset of a fixed curve, the offset's distance given. The model is well defined.
// Each is built through the ZRV_ interface from a moved start and measured with the test's own curves
// (the base carried along its normal by the offset's signed distance): every relation must hold, the
// split's markers must have placed the pieces, and every geometry must be reported well defined (or
// fixed) to the application, as the numerical solver alone reports it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_curves.h"
#include "support/plane_points.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

#include "spline_sketch_shape.h"

namespace {

using zrv_test::FakeGeometry;
using namespace zrv_test::plane;

constexpr double kTolerance = 1e-7;

// Six starts: the wrong definedness showed from some starts only.
constexpr Start kStarts[] = {{0.3, 0.0}, {0.8, 2.2}, {1.2, 4.4}, {0.5, 1.1}, {1.0, 3.3}, {0.7, 5.5}};

// The application keeps the side of each offset beside its distance (in `radius`).
std::map<const FakeGeometry*, int>& offset_sides() {
  static std::map<const FakeGeometry*, int> sides;
  return sides;
}
int orientation(void* offset, void*) { return offset_sides()[static_cast<FakeGeometry*>(offset)]; }
double offset_distance(void* offset, void*) { return static_cast<FakeGeometry*>(offset)->radius; }
void update_offset(void* offset, void*, int side, double d, int) {
  static_cast<FakeGeometry*>(offset)->radius = d;
  offset_sides()[static_cast<FakeGeometry*>(offset)] = side;
}

// The offset's signed distance as the application holds it (left negative).
double signed_distance(const FakeGeometry* offset) {
  const int side = offset_sides()[offset];
  return side == ZRV_OFFSET_LEFT || side == ZRV_OFFSET_INSIDE ? -offset->radius : offset->radius;
}

// `base` carried by d along its right-hand normal (T.y, -T.x), the tangent by central differences.
Curve carried(const Curve& base, double d) {
  Curve out = base;
  out.at = [at = base.at, d](double t) {
    const double h = 1e-6;
    const Point a = at(t - h), b = at(t + h), p = at(t);
    return p + d * unit({b.y - a.y, a.x - b.x});
  };
  return out;
}

// The fixed roots, each with the test's own evaluation of it.
enum class Root { spline, conic, parametric };

// A rigid Bezier conic of shape rho on fixed control vectors, and a parabola (x + u, y + u^2) of the
// application with its vertex at kVertex, u in [-4, 4].
const Point kConic[3] = {{0, 0}, {4, 5}, {8, 0}};
constexpr double kRho = 0.4;
const Point kVertex = {1, 2};

Curve root_curve(Root root) {
  Curve c;
  switch (root) {
    case Root::spline:
      c.upper = 3.0;
      c.at = [shape = zrv_sketch_spline::Cubic()](double t) { return Point{shape.point(t, 0), shape.point(t, 1)}; };
      break;
    case Root::conic:
      c.at = [](double t) {
        const double w = kRho / (1.0 - kRho);
        const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t) * w, b2 = t * t;
        return (1.0 / (b0 + b1 + b2)) * (b0 * kConic[0] + b1 * kConic[1] + b2 * kConic[2]);
      };
      break;
    case Root::parametric:
      c.lower = -4.0;
      c.upper = 4.0;
      c.at = [](double u) { return kVertex + Point{u, u * u}; };
      break;
  }
  return c;
}

class SplitOffsetCurveSketch : public ::testing::Test {
 protected:
  ~SplitOffsetCurveSketch() override {
    sketch.reset();
    offset_sides().clear();
  }

  void reopen() {
    sketch.reset();
    offset_sides().clear();
    sketch = std::make_unique<zrv_test::ZrvSketch>();
    zrv_test::install_parabola_callbacks(sketch->app, -4.0, 4.0);
    sketch->app.table().offset_orientation = orientation;
    sketch->app.table().offset_distance = offset_distance;
    sketch->app.table().update_offset_data = update_offset;
    sketch->app.enable_dimension_parameters();
    sketch->app.register_with(sketch->h);
    geometry.clear();
    nodes.clear();
    residuals.clear();
  }
  ZRV_dimension_system* h() const { return sketch->h; }

  int keep(FakeGeometry* g, ZRV2_g_node* n) {
    EXPECT_NE(n, nullptr);
    geometry.push_back(g);
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  }
  int point(Point p) {
    FakeGeometry* const g = sketch->app.add_point(p.x, p.y);
    return keep(g, ZRV_add_g(h(), g));
  }

  // The root curve, added through the interface and fixed.
  int fixed_root(Root root) {
    ZRV2_g_node* n = nullptr;
    FakeGeometry* g = nullptr;
    int status = -1;
    switch (root) {
      case Root::spline: {
        static const zrv_sketch_spline::Cubic shape;
        ZRV_spline_data r{};
        r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
                 ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
        r.rigidity = ZRV_BS_RIGIDITY_RIGID;
        r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
        r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
        r.degree = 3;
        r.cp_n = 6;
        r.cp_vectors = const_cast<double*>(shape.xy.data());
        r.knots = const_cast<double*>(shape.knots.data());
        g = sketch->app.add_point(0, 0, "spline");
        g->type = ZRV_SPLINE;
        n = ZRV_add_spline_g(h(), g, &r, &status);
        break;
      }
      case Root::conic: {
        double xy[6];
        for (int k = 0; k < 3; ++k) {
          xy[2 * k] = kConic[k].x;
          xy[2 * k + 1] = kConic[k].y;
        }
        ZRV_conic_data r{};
        r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_VECTORS | ZRV_CONIC_BEZIER_RHO;
        r.type = ZRV_CONIC_TYPE_BEZIER;
        r.rigidity = ZRV_CONIC_RIGIDITY_RIGID;
        r.rho = kRho;
        r.cp_n = 3;
        r.cp_vectors = xy;
        g = sketch->app.add_point(0, 0, "conic");
        n = ZRV_add_conic_g(h(), g, &r, &status);
        break;
      }
      case Root::parametric:
        g = sketch->app.add_point(kVertex.x, kVertex.y, "parabola");
        g->type = ZRV_PARAMETRIC;
        n = ZRV_add_g(h(), g);
        status = 0;
        break;
    }
    EXPECT_NE(n, nullptr) << "status " << status;
    ZRV_fix(h(), n);
    return keep(g, n);
  }

  // An offset of geometry `base` at `start` on `side`, free to change its distance.
  int offset_of(int base, double start, int side) {
    FakeGeometry* const g = zrv_test::add_offset_geometry(sketch->app, start);
    offset_sides()[g] = side;
    return keep(g, ZRV_add_offset_g(h(), g, nodes[base]));
  }

  void join(int type, int a, int b, double value, std::function<double()> residual) {
    ZRV2_d_node* const d =
        ZRV_add_d(h(), sketch->app.add_dimension(type, value, geometry[a], geometry[b]), nodes[a], nodes[b]);
    ASSERT_NE(d, nullptr);
    residuals.push_back(std::move(residual));
  }
  void bar(int a, int b, double length) {
    join(ZRV_DISTANCE, a, b, length, [this, a, b, length] { return dist(at(a), at(b)) - length; });
  }

  int evaluate() { return ZRV_evaluate(h(), static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  Point at(int i) const { return {geometry[i]->x, geometry[i]->y}; }

  double worst_residual() const {
    double worst = 0.0;
    for (const auto& r : residuals) worst = std::max(worst, std::fabs(r()));
    return worst;
  }
  double markers_placed() const {
    return sketch->h->manager->context->statistic(ZRV2_solve_statistics::n_split_marker_g_nodes);
  }
  // The status the application was last told for each geometry, checked against the enquiry.
  std::vector<int> reported_statuses() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      int last = G_UNKNOWN;
      for (const zrv_test::StatusReport& r : sketch->app.g_statuses)
        if (r.object == geometry[i]) last = r.new_status;
      EXPECT_EQ(last, ZRV_status_g(h(), nodes[i])) << "geometry " << i;
      out.push_back(last);
    }
    return out;
  }

  // Solves the sketch that `build` makes by the numerical solver alone, then as a whole evaluation:
  // the second must go through placed split markers, meet every relation at least as well as the
  // first, and report every geometry well defined or fixed, as the first does.
  void expect_split_solves_well_defined(const std::function<void()>& build) {
    double numerical_worst = 0.0;
    for (const bool all_numerical : {true, false}) {
      SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
      reopen();
      if (all_numerical) ZRV2_set_all_numerical(h(), 1);
      build();
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      const std::vector<int> reported = reported_statuses();
      for (std::size_t i = 0; i < reported.size(); ++i)
        EXPECT_TRUE(reported[i] == G_WELL_DEFINED || reported[i] == G_FIXED)
            << "geometry " << i << " status " << reported[i];
      if (all_numerical) {
        numerical_worst = worst_residual();
        continue;
      }
      for (std::size_t i = 0; i < residuals.size(); ++i)
        EXPECT_NEAR(residuals[i](), 0.0, kTolerance) << "relation " << i;
      EXPECT_LE(worst_residual(), std::max(numerical_worst, kTolerance));
      EXPECT_GT(markers_placed(), 0.0);
    }
  }

  // Solves the sketch that `build` makes by the numerical solver alone, then as a whole evaluation
  // through placed split markers: where the first meets every relation, the second does too; either
  // way every geometry is reported as the first reports it (where there is no solution, the rest of
  // the model that a piece could not be landed on was reported solved). Answers whether the numerical
  // solver met every relation.
  bool expect_split_solves_as_the_numerical_solver(const std::function<void()>& build) {
    std::vector<int> numerical;
    bool solved = false;
    for (const bool all_numerical : {true, false}) {
      SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
      reopen();
      if (all_numerical) ZRV2_set_all_numerical(h(), 1);
      build();
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      if (all_numerical) {
        numerical = reported_statuses();
        solved = worst_residual() < kTolerance;
        continue;
      }
      EXPECT_GT(markers_placed(), 0.0);
      const std::vector<int> reported = reported_statuses();
      if (solved) {
        EXPECT_LT(worst_residual(), kTolerance);
      }
      EXPECT_EQ(reported, numerical);
    }
    return solved;
  }

  std::unique_ptr<zrv_test::ZrvSketch> sketch;
  std::vector<FakeGeometry*> geometry;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<std::function<double()>> residuals;
};

// Two bodies joined at the points a and b: a rigid quadrilateral a, b, x, y (all but the side ab)
// and a rigid triangle u, v, w held at a by the bars a u, a w and at b by b v. Every point meets three
// or more constraints, so node-by-node placement stalls until the split cuts the model at {a, b}. The
// bodies are drawn shifted so that w lies at `w_at` and pinned at a: only the turn about a is left,
// for w to take on the offset.
const Point kA = {0, 0}, kB = {10, 0}, kX = {3, -6}, kY = {8, -7}, kU = {2, 6}, kV = {9, 7}, kW = {-3, 11};

class TwoBodiesOnAnOffset : public SplitOffsetCurveSketch {
 protected:
  void build_bodies_pinned_at_a(Start s, Point w_at) {
    const Point shift = w_at - kW;
    const Point drawn[] = {kA + shift, kB + shift, kX + shift, kY + shift, kU + shift, kV + shift, kW + shift};
    for (int i = 0; i < 7; ++i) point(i == a ? drawn[i] : moved(drawn[i], i, s.amount, s.phase));
    ZRV_fix(h(), nodes[a]);
    const std::pair<int, int> bars[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5},
                                        {5, 6}, {4, 0}, {6, 0}, {5, 1}, {4, 6}};
    for (const auto& [i, j] : bars) bar(i, j, dist(drawn[i], drawn[j]));
  }
  // w at `gap` from the fixed `root` on `side`, the bodies drawn with w there at t0: w on an offset of
  // the root held at `gap`, or, with `apart`, at `apart` from an offset held at the rest of the gap.
  void build(Root root, Start s, double t0, double gap, int side, double apart = 0.0) {
    const Curve base = root_curve(root);
    const double sign = side == ZRV_OFFSET_LEFT ? -1.0 : 1.0;
    build_bodies_pinned_at_a(s, carried(base, sign * gap).at(t0));
    const int k = fixed_root(root);
    const double held = gap - apart;
    const int o = offset_of(k, held + 0.4 * s.amount, side);
    join(ZRV_DISTANCE, o, k, held, [this, o, held] { return std::fabs(signed_distance(geometry[o])) - held; });
    join(apart > 0.0 ? ZRV_DISTANCE : ZRV_COINCIDENT, w, o, apart,
         [this, o, base, apart] { return carried(base, signed_distance(geometry[o])).distance_to(at(w)) - apart; });
  }
  static constexpr int a = 0, b = 1, x = 2, y = 3, u = 4, v = 5, w = 6;
};

// Each root on the side where its offset has no cusp near w, w 0.5 from it.
struct RootCase {
  const char* name;
  Root root;
  double t0;
  int side;
};
constexpr RootCase kRoots[] = {{"fixed rigid spline", Root::spline, 0.6, ZRV_OFFSET_LEFT},
                               {"fixed rigid conic", Root::conic, 0.3, ZRV_OFFSET_LEFT},
                               {"fixed parametric curve", Root::parametric, 0.8, ZRV_OFFSET_RIGHT}};
constexpr double kGap = 0.5;

// w on the offset: from some starts the point on its curve took the mirror root in one solve phase
// only, and the bodies were reported under-defined.
TEST_F(TwoBodiesOnAnOffset, PointOnAnOffsetOfAFixedCurveSolvesWellDefinedThroughTheSplit) {
  for (const RootCase& c : kRoots) {
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(s.amount) + " phase " +
                   std::to_string(s.phase));
      expect_split_solves_well_defined([&] { build(c.root, s, c.t0, kGap, c.side); });
    }
  }
}

// w at 0.2 from an offset held 0.3 from the root, through the split. The side of the offset that w
// keeps follows the start: from some starts w begins between the offset and the root and is held
// there, 0.1 from the root. On that side the circle about a through the drawn w meets the parabola's
// offset twice: the point took the first root in one compute pass and its mirror in the other, and
// the bodies were reported under-defined. It misses the spline's and the conic's offsets there, so
// those models have no solution from such starts, and both solvers say so alike: every geometry not
// consistent (u, off every piece the split could not land, and the offset were reported well defined
// and not changed before).
TEST_F(TwoBodiesOnAnOffset, PointAtADistanceFromAnOffsetOfAFixedCurveSolvesThroughTheSplit) {
  struct DistanceCase {
    RootCase root;
    bool every_start_solves;  // the circle about a meets the curve's offsets on both sides
  };
  const DistanceCase cases[] = {{kRoots[0], false}, {kRoots[1], false}, {kRoots[2], true}};
  for (const DistanceCase& c : cases) {
    bool any = false;
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(c.root.name) + ", start moved by " + std::to_string(s.amount) + " phase " +
                   std::to_string(s.phase));
      const bool solved = expect_split_solves_as_the_numerical_solver(
          [&] { build(c.root.root, s, c.root.t0, kGap, c.root.side, 0.2); });
      any = any || solved;
      if (c.every_start_solves) {
        EXPECT_TRUE(solved);
      }
      if (!solved) continue;
      for (const int status : reported_statuses())
        EXPECT_TRUE(status == G_WELL_DEFINED || status == G_FIXED) << "status " << status;
    }
    EXPECT_TRUE(any) << c.root.name;
  }
}

}  // namespace
