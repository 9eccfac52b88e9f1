// Stuck sketches holding offset curves that the triconnected split cuts into pieces: two rigid bodies
// joined at two points, one of them holding a curve and an offset of it that keeps the body rigid.
// Each is built through the ZRV_ interface from a moved start and measured with the test's own
// geometry (the base curve carried along its normal by the offset's signed distance): every relation
// must hold, the split's markers must have placed the pieces, and the result must be at least as good
// as the numerical solver's for the same sketch, with the same definedness.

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
#include "support/fake_ellipses.h"
#include "support/plane_points.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;
constexpr double kPi = 3.14159265358979323846;

using namespace zrv_test::plane;
constexpr Start kStarts[] = {{0.3, 0.0}, {0.8, 2.2}, {1.2, 4.4}};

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

// The offset's signed distance as the application holds it (left and inside negative).
double signed_distance(const FakeGeometry* offset) {
  const int side = offset_sides()[offset];
  return side == ZRV_OFFSET_LEFT || side == ZRV_OFFSET_INSIDE ? -offset->radius : offset->radius;
}

// A closed curve as the test measures it, read from the application's geometry at each call.
using Curve = std::function<Point(double)>;

// The curve carried by d along its right-hand normal (T.y, -T.x), the tangent by central differences.
Curve carried(const Curve& base, double d) {
  return [base, d](double t) {
    const double h = 1e-6;
    const Point a = base(t - h), b = base(t + h), p = base(t);
    const Point n = unit({b.y - a.y, a.x - b.x});
    return p + d * n;
  };
}

// The smallest distance from p to a curve over [lower, upper] (closed over [0, 2 pi) by default): a
// dense scan refined by golden sections.
double distance_to(const Curve& curve, Point p, double lower = 0.0, double upper = 2.0 * kPi, bool closed = true) {
  const int n = 4000;
  const double span = upper - lower;
  double best_t = lower, best = 1e300;
  for (int i = 0; i <= n; ++i) {
    const double t = lower + span * i / n;
    const double d = dist(curve(t), p);
    if (d < best) {
      best = d;
      best_t = t;
    }
  }
  double lo = best_t - span / n, hi = best_t + span / n;
  if (!closed) {
    lo = std::max(lo, lower);
    hi = std::min(hi, upper);
  }
  const double g = 0.6180339887498949;
  for (int i = 0; i < 200; ++i) {
    const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    if (dist(curve(m1), p) < dist(curve(m2), p)) hi = m2;
    else lo = m1;
  }
  return std::min(best, dist(curve(0.5 * (lo + hi)), p));
}

class SplitOffsetSketch : public ::testing::Test {
 protected:
  ~SplitOffsetSketch() override { clear_tables(); }

  static void clear_tables() {
    zrv_test::ellipse_minor_radii().clear();
    offset_sides().clear();
  }

  // A fresh system for the next solve.
  void reopen() {
    sketch.reset();
    clear_tables();
    sketch = std::make_unique<zrv_test::ZrvSketch>();
    zrv_test::install_ellipse_callbacks(sketch->app);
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

  int add(FakeGeometry* g) {
    ZRV2_g_node* const n = ZRV_add_g(h(), g);
    EXPECT_NE(n, nullptr);
    return keep(g, n);
  }
  int keep(FakeGeometry* g, ZRV2_g_node* n) {
    geometry.push_back(g);
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  }
  int point(Point p) { return add(sketch->app.add_point(p.x, p.y)); }
  int line(Point p, Point q) { return add(sketch->app.add_line(p.x, p.y, q.x - p.x, q.y - p.y)); }
  int circle(Point c, double r) { return add(sketch->app.add_circle(c.x, c.y, r)); }
  // An ellipse about c, its major axis at `angle`, radii a and b.
  int ellipse(Point c, double angle, double a, double b) {
    FakeGeometry* const g = sketch->app.add_line(c.x, c.y, std::cos(angle), std::sin(angle));
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    zrv_test::ellipse_minor_radii()[g] = b;
    return add(g);
  }
  // An offset of geometry `base` at `start` on `side`, free to change its distance.
  int offset_of(int base, double start, int side) {
    FakeGeometry* const g = sketch->app.add_point(0, 0, "offset");
    g->type = ZRV_PARAMETRIC;
    g->radius = start;
    offset_sides()[g] = side;
    ZRV2_g_node* const n = ZRV_add_offset_g(h(), g, nodes[base]);
    EXPECT_NE(n, nullptr);
    return keep(g, n);
  }

  // The test's own curves of the application's geometry (counter-clockwise, t in [0, 2 pi)).
  Curve ellipse_curve(int i) const {
    const FakeGeometry* const g = geometry[i];
    return [g](double t) {
      const double a = g->radius, b = zrv_test::ellipse_minor_radii()[g];
      const Point u = unit({g->dx, g->dy});
      return Point{g->x + a * std::cos(t) * u.x - b * std::sin(t) * u.y,
                   g->y + a * std::cos(t) * u.y + b * std::sin(t) * u.x};
    };
  }
  Curve circle_curve(int i) const {
    const FakeGeometry* const g = geometry[i];
    return [g](double t) { return Point{g->x + g->radius * std::cos(t), g->y + g->radius * std::sin(t)}; };
  }
  // The offset `o` of the curve `base` where the application now holds it.
  Curve offset_curve(const Curve& base, int o) const {
    const FakeGeometry* const g = geometry[o];
    return [base, g](double t) { return carried(base, signed_distance(g))(t); };
  }

  void join(int type, int a, int b, double value, std::function<double()> residual) {
    ZRV2_d_node* const d =
        ZRV_add_d(h(), sketch->app.add_dimension(type, value, geometry[a], geometry[b]), nodes[a], nodes[b]);
    ASSERT_NE(d, nullptr);
    residuals.push_back(std::move(residual));
  }
  void size(int type, int g, double value, std::function<double()> residual) {
    ZRV2_r_node* const r = ZRV_add_r(h(), sketch->app.add_dimension(type, value, geometry[g]), nodes[g]);
    ASSERT_NE(r, nullptr);
    residuals.push_back(std::move(residual));
  }
  void bar(int a, int b, double length) {
    join(ZRV_DISTANCE, a, b, length, [this, a, b, length] { return dist(at(a), at(b)) - length; });
  }
  void on_line(int p, int l) {
    join(ZRV_COINCIDENT, p, l, 0.0, [this, p, l] { return cross(direction(l), at(p) - at(l)); });
  }

  int evaluate() { return ZRV_evaluate(h(), static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  Point at(int i) const { return {geometry[i]->x, geometry[i]->y}; }
  Point direction(int i) const { return unit({geometry[i]->dx, geometry[i]->dy}); }

  double worst_residual() const {
    double worst = 0.0;
    for (const auto& r : residuals) worst = std::max(worst, std::fabs(r()));
    return worst;
  }
  double markers_placed() const {
    return sketch->h->manager->context->statistic(ZRV2_solve_statistics::n_split_marker_g_nodes);
  }
  std::vector<int> statuses() const {
    std::vector<int> out;
    for (ZRV2_g_node* n : nodes) out.push_back(ZRV_status_g(h(), n));
    return out;
  }

  // Solves the sketch that `build` makes twice, first by the numerical solver alone, then as a whole
  // evaluation: the second must go through placed split markers, meet every relation at least as
  // well as the first and report the same definedness (unless `same_status` is off: where the
  // numerical solver alone misreads the sketch, the caller checks the statuses itself).
  void expect_split_solves_as_numerical(const std::function<void()>& build, bool same_status = true) {
    std::vector<int> numerical;
    double numerical_worst = 0.0;
    for (const bool all_numerical : {true, false}) {
      SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
      reopen();
      if (all_numerical) ZRV2_set_all_numerical(h(), 1);
      build();
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      if (all_numerical) {
        numerical = statuses();
        numerical_worst = worst_residual();
        continue;
      }
      for (std::size_t i = 0; i < residuals.size(); ++i)
        EXPECT_NEAR(residuals[i](), 0.0, kTolerance) << "relation " << i;
      EXPECT_LE(worst_residual(), std::max(numerical_worst, kTolerance));
      EXPECT_GT(markers_placed(), 0.0);
      if (same_status) {
        EXPECT_EQ(statuses(), numerical);
      }
    }
  }

  // Solves the sketch that `build` makes by the numerical solver alone and as a whole evaluation: a
  // model the split does not take places no marker and ends as the numerical solver leaves it.
  void expect_split_leaves_it_to_the_numerical_solver(const std::function<void()>& build) {
    std::vector<int> numerical;
    double numerical_worst = 0.0;
    for (const bool all_numerical : {true, false}) {
      SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
      reopen();
      if (all_numerical) ZRV2_set_all_numerical(h(), 1);
      build();
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      if (all_numerical) {
        numerical = statuses();
        numerical_worst = worst_residual();
        continue;
      }
      EXPECT_EQ(markers_placed(), 0.0);
      EXPECT_NEAR(worst_residual(), numerical_worst, kTolerance);
      EXPECT_EQ(statuses(), numerical);
    }
  }

  std::unique_ptr<zrv_test::ZrvSketch> sketch;
  std::vector<FakeGeometry*> geometry;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<std::function<double()>> residuals;
};

// Two bodies joined at the points a and b: a rigid quadrilateral a, b, x, y (all but the side ab)
// and a triangle u, v, w held at a by the bars a u, a w and at b by b v. Every point meets three or
// more constraints, so node-by-node placement stalls until the split cuts the model at {a, b}. Each
// case replaces the bar u w by a curve of the triangle's body and an offset of it, held at a given
// distance from the curve, on which w lies: the triangle stays rigid.
const Point kA = {0, 0}, kB = {10, 0}, kX = {3, -6}, kY = {8, -7}, kU = {2, 6}, kV = {9, 7}, kW = {-3, 11};

class TwoBodiesWithOffsets : public SplitOffsetSketch {
 protected:
  void build_bodies(Start s) {
    const Point drawn[] = {kA, kB, kX, kY, kU, kV, kW};
    for (int i = 0; i < 7; ++i) point(moved(drawn[i], i, s.amount, s.phase));
    const std::pair<int, int> bars[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5}, {5, 6}, {4, 0}, {6, 0}, {5, 1}};
    for (const auto& [i, j] : bars) bar(i, j, dist(drawn[i], drawn[j]));
  }
  // The bodies drawn shifted so that w lies at `w_at`, the triangle keeping its bar u w and a fixed
  // where it was drawn: only the turn about a is left, for w to take on a curve of fixed shape.
  void build_bodies_pinned_at_a(Start s, Point w_at) {
    const Point shift = w_at - kW;
    const Point drawn[] = {kA + shift, kB + shift, kX + shift, kY + shift, kU + shift, kV + shift, kW + shift};
    for (int i = 0; i < 7; ++i) point(i == a ? drawn[i] : moved(drawn[i], i, s.amount, s.phase));
    ZRV_fix(h(), nodes[a]);
    const std::pair<int, int> bars[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5},
                                        {5, 6}, {4, 0}, {6, 0}, {5, 1}, {4, 6}};
    for (const auto& [i, j] : bars) bar(i, j, dist(drawn[i], drawn[j]));
  }
  // The offset `o` held at `value` from its base `base` on its side.
  void offset_held(int o, int base, double value) {
    join(ZRV_DISTANCE, o, base, value, [this, o, value] { return std::fabs(signed_distance(geometry[o])) - value; });
  }
  // A circle of radius 4 concentric with u, its outside offset held at w's gap from it, w on the offset.
  void w_on_an_offset_of_a_circle_about_u(Start s) {
    const double circle_radius = 4.0, circle_gap = dist(kU, kW) - circle_radius;
    const int k = circle(moved(kU, 9, s.amount, s.phase), circle_radius + 0.3 * s.amount);
    join(ZRV_CONCENTRIC, k, u, 0.0, [this, k] { return dist(at(k), at(u)); });
    size(ZRV_RADIUS, k, circle_radius, [this, k, circle_radius] { return geometry[k]->radius - circle_radius; });
    const int o = offset_of(k, circle_gap - 0.4 * s.amount, ZRV_OFFSET_OUTSIDE);
    offset_held(o, k, circle_gap);
    join(ZRV_COINCIDENT, w, o, 0.0, [this, k, o] { return distance_to(offset_curve(circle_curve(k), o), at(w)); });
  }
  static constexpr int a = 0, b = 1, x = 2, y = 3, u = 4, v = 5, w = 6;
};

// The ellipse about u, its major axis along the line u v, radii 5 and 3: w lies outside it.
constexpr double kMajor = 5.0, kMinor = 3.0;

// An outside offset of the ellipse about u holds w: w on the offset held at w's gap from the ellipse,
// or w at a distance from an offset held nearer. The offset and its ellipse stay inside the
// triangle's piece; the marker at {a, b} places that piece on the quadrilateral's.
TEST_F(TwoBodiesWithOffsets, OffsetOfAnEllipseOfOneBodySolvesThroughTheSplit) {
  const Point along = unit(kV - kU);
  const double angle = std::atan2(along.y, along.x);
  double gap = 0.0;
  {
    reopen();
    gap = distance_to(ellipse_curve(ellipse(kU, angle, kMajor, kMinor)), kW);
  }
  struct Case {
    const char* name;
    double held;   // the offset's distance from the ellipse
    bool w_on;     // w on the offset, else at the rest of its gap from it
    bool chained;  // w on an offset of the offset, held at the rest of the gap from it
  };
  for (const Case& c :
       {Case{"w on the offset", gap, true, false}, Case{"w at a distance from the offset", 0.6 * gap, false, false},
        Case{"w on an offset of the offset", 0.6 * gap, true, true}}) {
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(s.amount));
      expect_split_solves_as_numerical([&] {
        build_bodies(s);
        const int l = line(moved(kU, 7, s.amount, s.phase), moved(kV, 8, s.amount, s.phase));
        const int e = ellipse(moved(kU, 9, s.amount, s.phase), angle + 0.1 * s.amount, kMajor + 0.3 * s.amount,
                              kMinor - 0.2 * s.amount);
        on_line(u, l);
        on_line(v, l);
        join(ZRV_CONCENTRIC, e, u, 0.0, [this, e] { return dist(at(e), at(u)); });
        join(ZRV_PARALLEL, e, l, 0.0, [this, e, l] { return cross(direction(e), direction(l)); });
        size(ZRV_MAJOR_RADIUS, e, kMajor, [this, e] { return geometry[e]->radius - kMajor; });
        size(ZRV_MINOR_RADIUS, e, kMinor, [this, e] { return zrv_test::ellipse_minor_radii()[geometry[e]] - kMinor; });
        const int o = offset_of(e, c.held + 0.5 * s.amount, ZRV_OFFSET_OUTSIDE);
        offset_held(o, e, c.held);
        const double rest = gap - c.held;
        if (c.chained) {
          // The application holds the outer offset's distance from its own base, the inner offset.
          const int outer = offset_of(o, rest - 0.3 * s.amount, ZRV_OFFSET_OUTSIDE);
          offset_held(outer, o, rest);
          join(ZRV_COINCIDENT, w, outer, 0.0, [this, e, o, outer] {
            const double total = signed_distance(geometry[o]) + signed_distance(geometry[outer]);
            return distance_to(carried(ellipse_curve(e), total), at(w));
          });
          return;
        }
        join(c.w_on ? ZRV_COINCIDENT : ZRV_DISTANCE, w, o, rest,
             [this, e, o, rest] { return distance_to(offset_curve(ellipse_curve(e), o), at(w)) - rest; });
      });
    }
  }
}

// A fixed ellipse and its outside offset, held 0.5 from it, hold w; the bodies are pinned at a. The
// offset waits with w (a point on it leaves it to be placed with its point), so the offset is in the
// graph the split cuts; the model is well defined and must be reported so.
TEST_F(TwoBodiesWithOffsets, OffsetOfAFixedEllipseHoldingOneBodySolvesThroughTheSplit) {
  const double held = 0.5;
  const Point centre = {3.0, 4.0};
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical([&] {
      build_bodies_pinned_at_a(s, {centre.x, centre.y + kMinor + held});  // w above the ellipse
      const int e = ellipse(centre, 0.0, kMajor, kMinor);
      ZRV_fix(h(), nodes[e]);
      const int o = offset_of(e, held + 0.4 * s.amount, ZRV_OFFSET_OUTSIDE);
      offset_held(o, e, held);
      join(ZRV_COINCIDENT, w, o, 0.0, [this, e, o] { return distance_to(offset_curve(ellipse_curve(e), o), at(w)); });
    });
    for (ZRV2_g_node* n : nodes) {
      EXPECT_TRUE(ZRV_status_g(h(), n) == G_WELL_DEFINED || ZRV_status_g(h(), n) == G_FIXED);
    }
  }
}

// The signed distance of p from the line l along its right-hand normal (T.y, -T.x), the side an
// offset of a line is carried to by a positive distance.
double right_of(const FakeGeometry* l, Point p) {
  return ((p.x - l->x) * l->dy - (p.y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
}

// Offsets of lines and of fixed circles hold w. A line through u and v: in the floating bodies (the
// piece holding the line and its offsets floats between the copies of a and b, its marker lands it)
// w lies on an offset held at w's gap from the line, on an offset of that offset, or at a distance
// from an offset held nearer; the bodies are under-defined (the numerical solver alone reports some
// of these starts over-defined, so the statuses are checked here, not against it). A fixed circle:
// the bodies are pinned at a, the split cuts between a and the circle (both fixed ends), w on an
// offset (or an offset of an offset) of the circle, well defined. Each goes through the split's
// markers and meets every relation at least as well as the numerical solver.
TEST_F(TwoBodiesWithOffsets, OffsetsOfLinesAndFixedCirclesSolveThroughTheSplit) {
  const double line_gap = std::fabs(cross(unit(kV - kU), kW - kU));
  const double held = 0.5, radius = 3.0;
  const Point centre = {3.0, 4.0};
  enum Base { kFreeLine, kFixedCircle };
  struct Case {
    const char* name;
    Base base;
    int chain;        // offsets between the base and w's offset (0 or 1)
    bool w_distance;  // w at a distance from the offset, else on it
  };
  for (const Case& c : {Case{"w on an offset of a free line", kFreeLine, 0, false},
                        Case{"w on an offset of an offset of a free line", kFreeLine, 1, false},
                        Case{"w at a distance from an offset of a free line", kFreeLine, 0, true},
                        Case{"w on an offset of a fixed circle", kFixedCircle, 0, false},
                        Case{"w on an offset of an offset of a fixed circle", kFixedCircle, 1, false}}) {
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(s.amount));
      expect_split_solves_as_numerical([&] {
        int base = 0;
        double gap = 0.0;
        int side = ZRV_OFFSET_OUTSIDE;
        if (c.base == kFreeLine) {
          build_bodies(s);
          base = line(moved(kU, 7, s.amount, s.phase), moved(kV, 8, s.amount, s.phase));
          on_line(u, base);
          on_line(v, base);
          gap = line_gap;
          side = ZRV_OFFSET_LEFT;
        } else {
          build_bodies_pinned_at_a(s, {centre.x, centre.y + radius + held});
          base = circle(centre, radius);
          ZRV_fix(h(), nodes[base]);
          gap = held;
        }
        // The offsets from the base out to w, each held at its share of the gap; w's distance from the
        // last is the rest.
        const double share = c.w_distance ? 0.6 * gap : gap / (c.chain + 1);
        std::vector<int> chain;
        int from = base;
        for (int i = 0; i <= c.chain; ++i) {
          const int o = offset_of(from, share + (i == 0 ? 0.4 : -0.2) * s.amount, side);
          offset_held(o, from, share);
          chain.push_back(o);
          from = o;
        }
        const double rest = gap - share * static_cast<double>(chain.size());
        // w's signed distance past the chain's total, measured from the base the test holds.
        const auto off_chain = [this, base, chain, is_line = c.base == kFreeLine] {
          double total = 0.0;
          for (const int o : chain) total += signed_distance(geometry[o]);
          const FakeGeometry* const g = geometry[base];
          const double across = is_line ? right_of(g, at(w)) : dist(at(w), at(base)) - g->radius;
          return std::fabs(across - total);
        };
        if (c.w_distance) join(ZRV_DISTANCE, w, from, rest, [off_chain, rest] { return off_chain() - rest; });
        else join(ZRV_COINCIDENT, w, from, 0.0, off_chain);
      }, c.base != kFreeLine);
      const int expected = c.base == kFreeLine ? G_UNDER_DEFINED : G_WELL_DEFINED;
      for (ZRV2_g_node* n : nodes) {
        const int status = ZRV_status_g(h(), n);
        EXPECT_TRUE(status == expected || status == G_FIXED) << status;
      }
    }
  }
}

// An offset of a free circle about u holds w in the floating bodies: the circle, its offset and w go
// into the piece cut at {a, v}, whose marker lands it on the quadrilateral's piece. Every relation
// holds and the bodies are under-defined, as the numerical solver alone leaves them. The piece was
// placed with w on the far root (see the next test), its copies of a and v 1.41 apart where the
// quadrilateral's piece needs 11.40, and the farthest start ended not consistent.
TEST_F(TwoBodiesWithOffsets, OffsetsOfFreeCirclesSolveThroughTheSplit) {
  for (const Start s : kStarts) {
    SCOPED_TRACE("offset of a circle, start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical([&] {
      build_bodies(s);
      w_on_an_offset_of_a_circle_about_u(s);
    });
    for (ZRV2_g_node* n : nodes) EXPECT_EQ(ZRV_status_g(h(), n), G_UNDER_DEFINED);
  }
}

// The triangle's body alone: a, u, w held by bars a u, a w and by w on an offset of a circle about u,
// v by bars to u and w. Placed in closed form, w's start on the offset is its foot there; the circle's
// help point carries no angle of the offset, read back 0, and from the farthest start w settled on the
// far root, a across the line u w from where it was drawn (a v came out 1.41, drawn 11.40).
TEST_F(TwoBodiesWithOffsets, PointOnAnOffsetOfAFreeCircleKeepsItsSide) {
  const Point drawn[] = {kA, kB, kX, kY, kU, kV, kW};
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    reopen();
    for (int i = 0; i < 7; ++i) point(moved(drawn[i], i, s.amount, s.phase));
    for (const auto& [i, j] : {std::pair{u, v}, std::pair{v, w}, std::pair{u, a}, std::pair{w, a}})
      bar(i, j, dist(drawn[i], drawn[j]));
    w_on_an_offset_of_a_circle_about_u(s);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    for (std::size_t i = 0; i < residuals.size(); ++i) EXPECT_NEAR(residuals[i](), 0.0, kTolerance) << "relation " << i;
    EXPECT_NEAR(dist(at(a), at(v)), dist(kA, kV), kTolerance);
  }
}

}  // namespace
