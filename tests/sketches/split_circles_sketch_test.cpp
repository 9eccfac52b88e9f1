// Stuck sketches with circles that the triconnected split cuts into pieces: circles of free size,
// circles held by other circles (tangent, concentric, at a distance, of equal radii), equality groups in a model
// that also holds a circle, and mirror pairs. Each is built through the ZRV_ interface from a moved start and
// measured here: every constraint must hold, the split's markers must have placed the pieces, and
// the definedness reported must be the one the numerical solver reports for the same sketch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

struct Point {
  double x, y;
};

double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

enum class Kind { point, line, circle };

// One constraint as the test records it, measured on the application's geometry after the solve.
struct Relation {
  int type;
  double value;
  int a, b;            // geometry indices; b -1 for a radius
  int c = -1, d = -1;  // the second pair of an equal distance
};

class SplitCirclesSketch : public ::testing::Test {
 protected:
  SplitCirclesSketch() { open(); }
  ~SplitCirclesSketch() override { ZRV_delete_dimension_system(h); }

  void open() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  // A fresh system for the next case.
  void reopen() {
    ZRV_delete_dimension_system(h);
    geometry.clear();
    kinds.clear();
    nodes.clear();
    relations.clear();
    open();
  }

  int point(Point p, bool fixed = false) { return add(app.add_point(p.x, p.y), Kind::point, fixed); }
  int line(Point p, Point q, bool fixed = false) {
    return add(app.add_line(p.x, p.y, q.x - p.x, q.y - p.y), Kind::line, fixed);
  }
  int line_along(Point p, double dx, double dy, bool fixed = false) {
    return add(app.add_line(p.x, p.y, dx, dy), Kind::line, fixed);
  }
  int circle(Point c, double r, bool fixed = false) { return add(app.add_circle(c.x, c.y, r), Kind::circle, fixed); }
  int add(FakeGeometry* g, Kind kind, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    geometry.push_back(g);
    kinds.push_back(kind);
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  }

  void join(int type, int a, int b, double value = 0.0) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, geometry[a], geometry[b]), nodes[a], nodes[b]), nullptr);
    relations.push_back({type, value, a, b});
  }
  void radius(int c, double value) {
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, value, geometry[c]), nodes[c]), nullptr);
    relations.push_back({ZRV_RADIUS, value, c, -1});
  }
  // |ab| = |cd|.
  void equal(int a, int b, int c, int d) {
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, geometry[a], geometry[b]), nodes[a], nodes[b],
                         nodes[c], nodes[d]),
              nullptr);
    relations.push_back({ZRV_EQUAL_DISTANCE, 0.0, a, b, c, d});
  }

  // b the mirror image of a about the line `axis`.
  void symmetric(int a, int b, int axis) {
    ASSERT_NE(
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, geometry[a], geometry[b]), nodes[a], nodes[b], nodes[axis]),
        nullptr);
    relations.push_back({ZRV_SYMMETRIC, 0.0, a, b, axis});
  }

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  Point at(int i) const { return {geometry[i]->x, geometry[i]->y}; }
  double r(int i) const { return geometry[i]->radius; }
  // Signed distance of a point from a line (fake lines keep a unit direction).
  double side(Point p, int l) const {
    return (p.x - geometry[l]->x) * geometry[l]->dy - (p.y - geometry[l]->y) * geometry[l]->dx;
  }
  double cross(int l, int m) const { return geometry[l]->dx * geometry[m]->dy - geometry[l]->dy * geometry[m]->dx; }
  double dot(int l, int m) const { return geometry[l]->dx * geometry[m]->dx + geometry[l]->dy * geometry[m]->dy; }

  // The distance between two geometries as the constraint means it; for two circles the gap along the
  // line of centres, whichever of the outer and inner gaps fits.
  double distance_between(int a, int b, double wanted) const {
    if (kinds[a] == Kind::line) std::swap(a, b);
    if (kinds[a] == Kind::circle && kinds[b] == Kind::point) std::swap(a, b);
    const Point pa = at(a);
    switch (kinds[b]) {
      case Kind::point:
        return dist(pa, at(b));
      case Kind::line:
        return std::fabs(side(pa, b));
      case Kind::circle:
        if (kinds[a] == Kind::point) return std::fabs(dist(pa, at(b)) - r(b));
        {
          const double d = dist(pa, at(b));
          double best = std::fabs(d - r(a) - r(b));
          for (const double gap : {std::fabs(r(a) - r(b)) - d, d - r(a) - r(b)})
            if (std::fabs(std::fabs(gap) - wanted) < std::fabs(best - wanted)) best = std::fabs(gap);
          return best;
        }
    }
    return 0.0;
  }

  // How far a relation is from holding.
  double residual(const Relation& c) const {
    switch (c.type) {
      case ZRV_RADIUS:
        return r(c.a) - c.value;
      case ZRV_DISTANCE:
        return distance_between(c.a, c.b, c.value) - c.value;
      case ZRV_COINCIDENT:
        return distance_between(c.a, c.b, 0.0);
      case ZRV_CONCENTRIC:
        return dist(at(c.a), at(c.b));
      case ZRV_TANGENT: {
        int a = c.a, b = c.b;
        if (kinds[a] == Kind::line) std::swap(a, b);
        if (kinds[b] == Kind::line) return std::fabs(side(at(a), b)) - r(a);
        const double d = dist(at(a), at(b));
        return std::min(std::fabs(d - r(a) - r(b)), std::fabs(d - std::fabs(r(a) - r(b))));
      }
      case ZRV_PARALLEL:
        return cross(c.a, c.b);
      case ZRV_PERPENDICULAR:
        return dot(c.a, c.b);
      case ZRV_EQUAL_RADIUS:
        return r(c.a) - r(c.b);
      case ZRV_EQUAL_DISTANCE:
        return dist(at(c.a), at(c.b)) - dist(at(c.c), at(c.d));
      case ZRV_SYMMETRIC: {
        // The mirror of a about the axis, against b.
        const Point p = at(c.a);
        const double off = side(p, c.c);
        const Point mirror = {p.x - 2.0 * off * geometry[c.c]->dy, p.y + 2.0 * off * geometry[c.c]->dx};
        return dist(mirror, at(c.b));
      }
      default:
        ADD_FAILURE() << "relation type " << c.type << " is not measured";
        return 1.0;
    }
  }

  void expect_every_relation_holds() const {
    for (const Relation& c : relations)
      EXPECT_NEAR(residual(c), 0.0, kTolerance) << "relation " << c.type << " between " << c.a << " and " << c.b;
  }

  ZRV2_manager_globals* ctx() const { return h->manager->context; }
  double statistic(int index) const { return ctx()->statistic(index); }
  // Markers of the split placed pieces.
  double markers_placed() const { return statistic(ZRV2_solve_statistics::n_split_marker_g_nodes); }
  // No numerical subdiagram was solved.
  bool closed_form() const {
    return statistic(ZRV2_solve_statistics::subdiagram_num_calls) == 0.0 &&
           statistic(ZRV2_solve_statistics::max_subdiagram_size) == 0.0;
  }
  std::vector<int> statuses() const {
    std::vector<int> out;
    for (ZRV2_g_node* n : nodes) out.push_back(ZRV_status_g(h, n));
    return out;
  }

  // Solves the sketch that `build` makes twice, first by the numerical solver alone, then as a whole
  // evaluation: both must meet every relation, the second through placed split markers, and both
  // must report the same definedness.
  template <class Build>
  void expect_split_solves_as_numerical(Build&& build, bool closed) {
    std::vector<int> numerical;
    for (const bool all_numerical : {true, false}) {
      SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
      reopen();
      if (all_numerical) ZRV2_set_all_numerical(h, 1);
      build();
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      expect_every_relation_holds();
      if (all_numerical) {
        numerical = statuses();
        continue;
      }
      EXPECT_GT(markers_placed(), 0.0);
      if (closed) {
        EXPECT_TRUE(closed_form());
      }
      EXPECT_EQ(statuses(), numerical);
    }
  }

  // The degrees of freedom left at the solution, counted from the derivatives of the relations by
  // central differences (points and circles only), and the definedness each geometry then has.
  struct Freedoms {
    int total = 0;
    std::vector<int> statuses;
  };
  // The relations as rows that are smooth at the solution: a point on a circle signed, a shared
  // centre by its two coordinates.
  std::vector<double> rows() const {
    std::vector<double> out;
    for (const Relation& c : relations) {
      if (c.type == ZRV_CONCENTRIC) {
        out.push_back(at(c.a).x - at(c.b).x);
        out.push_back(at(c.a).y - at(c.b).y);
      } else if (c.type == ZRV_COINCIDENT && kinds[c.a] == Kind::point && kinds[c.b] == Kind::circle) {
        out.push_back(dist(at(c.a), at(c.b)) - r(c.b));
      } else {
        out.push_back(residual(c));
      }
    }
    return out;
  }
  static int rank(std::vector<std::vector<double>> m, double tolerance) {
    int rank = 0;
    const size_t columns = m.empty() ? 0 : m[0].size();
    for (size_t col = 0; col < columns && rank < static_cast<int>(m.size()); ++col) {
      size_t best = rank;
      for (size_t i = rank; i < m.size(); ++i)
        if (std::fabs(m[i][col]) > std::fabs(m[best][col])) best = i;
      if (std::fabs(m[best][col]) <= tolerance) continue;
      std::swap(m[best], m[rank]);
      for (size_t i = rank + 1; i < m.size(); ++i) {
        const double f = m[i][col] / m[rank][col];
        for (size_t j = col; j < columns; ++j) m[i][j] -= f * m[rank][j];
      }
      ++rank;
    }
    return rank;
  }
  Freedoms count_freedoms() {
    std::vector<double*> coordinates;
    std::vector<int> owner;
    for (size_t g = 0; g < nodes.size(); ++g) {
      if (ZRV_status_g(h, nodes[g]) == G_FIXED) continue;
      EXPECT_NE(kinds[g], Kind::line) << "lines are not counted";
      for (double* q : {&geometry[g]->x, &geometry[g]->y, &geometry[g]->radius}) {
        if (q == &geometry[g]->radius && kinds[g] != Kind::circle) continue;
        coordinates.push_back(q);
        owner.push_back(static_cast<int>(g));
      }
    }
    constexpr double step = 1e-6;
    const size_t n_rows = rows().size();
    std::vector<std::vector<double>> jacobian(n_rows, std::vector<double>(coordinates.size()));
    for (size_t j = 0; j < coordinates.size(); ++j) {
      const double kept = *coordinates[j];
      *coordinates[j] = kept + step;
      const std::vector<double> up = rows();
      *coordinates[j] = kept - step;
      const std::vector<double> down = rows();
      *coordinates[j] = kept;
      for (size_t i = 0; i < n_rows; ++i) jacobian[i][j] = (up[i] - down[i]) / (2.0 * step);
    }
    constexpr double pivot = 1e-5;
    const int held = rank(jacobian, pivot);
    Freedoms out;
    out.total = static_cast<int>(coordinates.size()) - held;
    for (size_t g = 0; g < nodes.size(); ++g) {
      if (ZRV_status_g(h, nodes[g]) == G_FIXED) {
        out.statuses.push_back(G_FIXED);
        continue;
      }
      std::vector<std::vector<double>> more = jacobian;
      for (size_t j = 0; j < coordinates.size(); ++j) {
        if (owner[j] != static_cast<int>(g)) continue;
        more.emplace_back(coordinates.size(), 0.0);
        more.back()[j] = 1.0;
      }
      out.statuses.push_back(rank(more, pivot) == held ? G_WELL_DEFINED : G_UNDER_DEFINED);
    }
    return out;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<FakeGeometry*> geometry;
  std::vector<Kind> kinds;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<Relation> relations;
};

// Every point moved by up to `amount`, differently per point.
Point moved(Point p, int i, double amount, double phase) {
  return {p.x + amount * std::sin(1.7 * i + phase), p.y + amount * std::cos(2.3 * i + phase)};
}

struct Start {
  double amount;
  double phase;
};
constexpr Start kStarts[] = {{0.3, 0.0}, {0.8, 2.2}, {1.2, 4.4}};

// Two bodies joined at the points a and b: a rigid quadrilateral a, b, x, y (all but the side ab)
// and a triangle u, v, w held at a by the bars a u, a w and at b by b v. Every point meets three or
// more constraints, so no point can be placed from two others: the model is only 2-connected at
// {a, b} and node-by-node placement stalls until the split cuts it there. |uv| = |uw|, so a circle
// about u through v can pass through w.
const Point kA = {0, 0}, kB = {10, 0}, kX = {3, -6}, kY = {8, -7}, kU = {2, 6}, kV = {9, 7}, kW = {-3, 11};

class TwoBodiesWithCircles : public SplitCirclesSketch {
 protected:
  // The quadrilateral, the triangle's points and the bars of both bodies but u w, which each case
  // replaces.
  void build_bodies(Start s) {
    const Point drawn[] = {kA, kB, kX, kY, kU, kV, kW};
    for (int i = 0; i < 7; ++i) point(moved(drawn[i], i, s.amount, s.phase));
    const std::pair<int, int> bars[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5},
                                        {5, 6}, {6, 4}, {4, 0}, {6, 0}, {5, 1}};
    for (const auto& [i, j] : bars) {
      if (i == 6 && j == 4) continue;
      join(ZRV_DISTANCE, i, j, dist(drawn[i], drawn[j]));
    }
  }
  // The two bodies joined at b and, in place of a, at a circle of free size about the fixed point a:
  // u lies on the circle and the other bars from a are distances from it. x is fixed when `x_fixed`.
  // Answers the circle.
  int build_about_fixed_centre(Start s, bool x_fixed) {
    const double ring = dist(kA, kU);
    const Point drawn[] = {kA, kB, kX, kY, kU, kV, kW};
    std::vector<int> index = {-1};
    for (int i = 1; i < 7; ++i) {
      const bool fixed = x_fixed && i == 2;
      index.push_back(point(fixed ? drawn[i] : moved(drawn[i], i, s.amount, s.phase), fixed));
    }
    const int m = circle(moved(kA, 7, 0.3 * s.amount, s.phase), ring + 0.2 * s.amount);
    index[0] = m;
    join(ZRV_CONCENTRIC, m, point(kA, true));
    const std::pair<int, int> bars[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5}, {5, 6}, {6, 4}, {6, 0}, {5, 1}};
    for (const auto& [i, j] : bars)
      join(ZRV_DISTANCE, index[i], index[j], dist(drawn[i], drawn[j]) - (i == 0 || j == 0 ? ring : 0.0));
    join(ZRV_COINCIDENT, index[u], m);
    return m;
  }
  static constexpr int u = 4, v = 5, w = 6;
};

// Circles in place of the bar u w, each case a relation between circles or a circle of free size.
// The triangle stays rigid, so the model is as stuck as before and only the split can place it.
enum class Circles {
  free_about_u,
  tangent_inside,
  concentric_at_distance,
  apart_at_distance,
  tangent_free,
  equal_radii_across
};

struct CircleCase {
  const char* name;
  Circles circles;
};

TEST_F(TwoBodiesWithCircles, CirclesInsideAPieceSolveThroughTheSplit) {
  const double uv = dist(kU, kV), uw = dist(kU, kW), wv = dist(kW, kV);
  for (const CircleCase& c :
       {CircleCase{"free circle about u through v and w", Circles::free_about_u},
        CircleCase{"free circle about u inside and tangent to a circle about v", Circles::tangent_inside},
        CircleCase{"free circle through w concentric with a circle about u, at a distance from it",
                   Circles::concentric_at_distance},
        CircleCase{"circles about u and w at a distance", Circles::apart_at_distance},
        CircleCase{"free circle about w through v touching a circle about u", Circles::tangent_free},
        CircleCase{"free circle about w through u, its radius equal to that of a circle about a through x",
                   Circles::equal_radii_across}})
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(s.amount));
      expect_split_solves_as_numerical(
          [&] {
            build_bodies(s);
            const double grow = 0.3 + 0.1 * s.amount;
            switch (c.circles) {
              case Circles::free_about_u: {
                const int k = circle(moved(kU, 7, s.amount, s.phase), uv + grow);
                join(ZRV_CONCENTRIC, k, u);
                join(ZRV_COINCIDENT, v, k);
                join(ZRV_COINCIDENT, w, k);
                break;
              }
              case Circles::tangent_inside: {
                const int k = circle(moved(kU, 7, s.amount, s.phase), uw + grow);
                const int m = circle(moved(kV, 8, s.amount, s.phase), 2.0 * uv - grow);
                join(ZRV_CONCENTRIC, k, u);
                join(ZRV_COINCIDENT, w, k);
                join(ZRV_CONCENTRIC, m, v);
                radius(m, 2.0 * uv);
                join(ZRV_TANGENT, k, m);
                break;
              }
              case Circles::concentric_at_distance: {
                const int k = circle(moved(kU, 7, s.amount, s.phase), 3.0 + grow);
                const int m = circle(moved(kU, 8, s.amount, s.phase), uw - grow);
                join(ZRV_CONCENTRIC, k, u);
                radius(k, 3.0);
                join(ZRV_CONCENTRIC, m, k);
                join(ZRV_COINCIDENT, w, m);
                join(ZRV_DISTANCE, k, m, uw - 3.0);
                break;
              }
              case Circles::apart_at_distance: {
                const int k = circle(moved(kU, 7, s.amount, s.phase), 2.0 + grow);
                const int m = circle(moved(kW, 8, s.amount, s.phase), 1.5 - 0.5 * grow);
                join(ZRV_CONCENTRIC, k, u);
                radius(k, 2.0);
                join(ZRV_CONCENTRIC, m, w);
                radius(m, 1.5);
                join(ZRV_DISTANCE, k, m, uw - 3.5);
                break;
              }
              case Circles::tangent_free: {
                // u inside the circle about w through v, touching it from inside.
                const double inner = wv - uw;
                const int k = circle(moved(kU, 7, s.amount, s.phase), inner + grow);
                const int m = circle(moved(kW, 8, s.amount, s.phase), wv - grow);
                join(ZRV_CONCENTRIC, k, u);
                radius(k, inner);
                join(ZRV_CONCENTRIC, m, w);
                join(ZRV_COINCIDENT, v, m);
                join(ZRV_TANGENT, k, m);
                break;
              }
              case Circles::equal_radii_across: {
                // The size comes from the other body: the circle about a has the given radius |uw|, and
                // the circle about w takes it over across the cut (equal radii make no edge).
                const int k = circle(moved(kA, 7, s.amount, s.phase), uw + grow);
                const int m = circle(moved(kW, 8, s.amount, s.phase), uw - grow);
                join(ZRV_CONCENTRIC, k, 0);
                radius(k, uw);
                join(ZRV_CONCENTRIC, m, w);
                join(ZRV_COINCIDENT, u, m);
                join(ZRV_EQUAL_RADIUS, k, m);
                break;
              }
            }
          },
          true);
    }
}

// The bodies pinned at a, the bar u w kept, drawn shifted so that w lies 3.5 above the centre (3, 4)
// of fixed geometry: only the turn about a is left, for w to take on a free circle concentric with a
// fixed circle of radius 3 or about a fixed point there, its size given by a radius or by its distance
// from the fixed circle. The free circle waits with w, so it is in the graph the split cuts. It must
// not be cut between the fixed point a and itself (its centre-merged group holds the fixed geometry):
// placed so, its piece missed and w ended off the circle while the sketch was reported under-defined.
// The model is well defined and must be reported so, with w on the circle.
TEST_F(TwoBodiesWithCircles, APointOnACircleAboutFixedGeometrySolvesThroughTheSplit) {
  const Point centre = {3.0, 4.0};
  const double fixed_radius = 3.0, held = 0.5, on = fixed_radius + held;
  const Point shift = {centre.x - kW.x, centre.y + on - kW.y};
  const auto shifted = [&](Point p) { return Point{p.x + shift.x, p.y + shift.y}; };
  const std::pair<int, int> bars[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5},
                                      {5, 6}, {4, 0}, {6, 0}, {5, 1}, {4, 6}};
  enum class Held { circle_by_radius, circle_at_distance, point_by_radius };
  struct Case {
    const char* name;
    Held held;
  };
  for (const Case& c : {Case{"concentric with a fixed circle, radius given", Held::circle_by_radius},
                        Case{"concentric with a fixed circle, at a distance from it", Held::circle_at_distance},
                        Case{"about a fixed point, radius given", Held::point_by_radius}}) {
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(s.amount));
      expect_split_solves_as_numerical(
          [&] {
            const Point drawn[] = {kA, kB, kX, kY, kU, kV, kW};
            for (int i = 0; i < 7; ++i)
              point(i == 0 ? shifted(drawn[i]) : moved(shifted(drawn[i]), i, s.amount, s.phase), i == 0);
            for (const auto& [i, j] : bars) join(ZRV_DISTANCE, i, j, dist(drawn[i], drawn[j]));
            const int k = c.held == Held::point_by_radius ? point(centre, true) : circle(centre, fixed_radius, true);
            const int m = circle(moved(centre, 7, 0.3 * s.amount, s.phase), on + 0.4 * s.amount);
            join(ZRV_CONCENTRIC, m, k);
            if (c.held == Held::circle_at_distance) join(ZRV_DISTANCE, k, m, held);
            else radius(m, on);
            join(ZRV_COINCIDENT, w, m);
          },
          false);
      for (ZRV2_g_node* n : nodes) {
        const int status = ZRV_status_g(h, n);
        EXPECT_TRUE(status == G_WELL_DEFINED || status == G_FIXED) << status;
      }
      // w on the free circle, measured from the fixed centre.
      EXPECT_NEAR(dist(at(w), centre), on, kTolerance);
    }
  }
}

// The two bodies joined at b and, in place of a, at a circle of free size about a fixed point: u lies
// on the circle, the other bars from a are distances from it, and x is fixed, so the model is well
// defined. The circle waits with u, and the walk of the split meets its fixed centre through it: the
// cut at the pair {circle, b} is carried by the fixed centre, the first fixed geometry of the
// circle's centre-merged group. Carried by the circle itself, the piece missed its pair and bars
// ended up to 2.3 off, reported not consistent. Every relation must hold, the circle's radius come
// out as |a u|, and every geometry be reported well defined.
TEST_F(TwoBodiesWithCircles, APairAtACircleAboutAFixedPointIsCarriedByTheCentre) {
  const double ring = dist(kA, kU);
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    int m = -1;
    expect_split_solves_as_numerical([&] { m = build_about_fixed_centre(s, true); }, false);
    EXPECT_NEAR(r(m), ring, kTolerance);
    for (ZRV2_g_node* n : nodes) {
      const int status = ZRV_status_g(h, n);
      EXPECT_TRUE(status == G_WELL_DEFINED || status == G_FIXED) << status;
    }
  }
}

// The same two bodies with nothing fixed but the circle's centre: the turn about the centre and the
// circle's size are left, two degrees of freedom. The test counts them itself from the rank of the
// relations' derivatives at the solution: a geometry is well defined when every one of its
// coordinates is held, that is when adding it to the rows does not raise the rank. The cut is carried
// by the fixed centre, and the piece's copy of the circle has its size left free: the circle must be
// reported under-defined, as the numerical solver and the count say, from every start.
TEST_F(TwoBodiesWithCircles, ACircleOfFreeSizeCopiedAcrossTheCutStaysUnderDefined) {
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    int m = -1;
    expect_split_solves_as_numerical([&] { m = build_about_fixed_centre(s, false); }, false);
    const Freedoms counted = count_freedoms();
    EXPECT_EQ(counted.total, 2);
    EXPECT_EQ(statuses(), counted.statuses);
    EXPECT_EQ(ZRV_status_g(h, nodes[m]), G_UNDER_DEFINED);
  }
}

// A symmetry inside a piece: w is the mirror image of v about the line M through u (and the midpoint
// of v w), in place of the bar u w. The triangle stays rigid and the model as stuck as before.
TEST_F(TwoBodiesWithCircles, ASymmetryInsideAPieceSolvesThroughTheSplit) {
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical(
        [&] {
          build_bodies(s);
          const int m = line(moved(kU, 7, 0.5 * s.amount, s.phase), moved({3, 9}, 8, 0.5 * s.amount, s.phase));
          join(ZRV_COINCIDENT, u, m);
          symmetric(v, w, m);
        },
        true);
  }
}

// Two sides of a square of tangents about a fixed circle: Q where the bottom and the right side meet,
// P on the bottom the mirror image of Q about the axis A through the centre, R on the right side the
// mirror image of Q about the axis B through the centre, |PQ| = |QR|. The axes are parallel to the
// sides, so each is a line of a parallel set that the line-set cut sees as a leaf: a cut there must
// not take a star without its axis (or the axis without its star), else the mirror pairs end apart.
// Pieces are placed through the markers; one of them is solved numerically inside.
TEST_F(SplitCirclesSketch, MirroredSquareOfTangentsSolvesThroughTheSplit) {
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical(
        [&] {
          const double e = 0.1 * s.amount;
          const int k = circle({0, 0}, 1, true);
          const int c = point({0.5 * e, -0.3 * e});
          const int horizontal = line_along({0, -5}, 1, 0, true);
          const int bottom = line_along({0, -1.1 - e}, 1, 0.03 + 0.1 * e);
          const int right = line_along({1.1 + e, 0}, 0.04 - 0.1 * e, 1);
          const int xa = line_along({0.3 * e, 0}, 0.05 + e, 1);
          const int xb = line_along({0, 0.1 + e}, 1, -0.04 - e);
          const int p = point({-0.9 - e, -1.1});
          const int q = point({1.1, -0.9 + e});
          const int r = point({0.9 + e, 1.2});
          join(ZRV_CONCENTRIC, c, k);
          join(ZRV_TANGENT, bottom, k);
          join(ZRV_TANGENT, right, k);
          join(ZRV_PARALLEL, bottom, horizontal);
          join(ZRV_PERPENDICULAR, right, bottom);
          for (const auto& [pt, ln] : {std::pair{p, bottom}, {q, bottom}, {q, right}, {r, right}, {c, xa}, {c, xb}})
            join(ZRV_COINCIDENT, pt, ln);
          symmetric(p, q, xa);
          symmetric(q, r, xb);
          equal(p, q, q, r);
        },
        false);
  }
}

// The repeated figure of equal tangent lengths: from two points X and W of the fixed line L, the lines
// M1 and M2 touch a circle of free size at Y and Z with |XY| = |WZ|; the figure is repeated twice as
// large with its sides parallel to the first. The circles' sizes are solved inside their pieces, in
// closed form. From the second compute pass on, a marker's move must stop at geometry the pass has
// not placed yet, else it carries the originals at the cut along (a point of L ends off it).
TEST_F(SplitCirclesSketch, RepeatedFigureOfEqualTangentLengthsSolvesThroughTheSplit) {
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical(
        [&] {
          const int l = line_along({0, 0}, 1, 0, true);
          int first_m1 = -1, first_m2 = -1;
          for (const auto& [cx, size] : {std::pair{0.0, 1.0}, std::pair{20.0, 2.0}}) {
            const double e = 0.05 * s.amount;
            const int x = point({cx - 3 * size + e, 0.4 * e});
            const int w = point({cx + 3 * size - 0.6 * e, -0.4 * e});
            const int m1 = line_along({cx - 3 * size, 0}, 3, 4.1 + e);
            const int m2 = line_along({cx + 3 * size, 0}, -3, 3.9 - e);
            const int k = circle({cx + 0.4 * e, 0.6 * e}, 2.4 * size + e);
            const int y = point({cx - 1.92 * size, 1.44 * size + 0.4 * e});
            const int z = point({cx + 1.92 * size, 1.44 * size - 0.4 * e});
            for (const auto& [p, g] : {std::pair{x, l}, {w, l}, {x, m1}, {y, m1}, {y, k}, {z, k}, {z, m2}, {w, m2}})
              join(ZRV_COINCIDENT, p, g);
            join(ZRV_TANGENT, k, m1);
            join(ZRV_TANGENT, k, m2);
            if (first_m1 >= 0) {
              join(ZRV_PARALLEL, m1, first_m1);
              join(ZRV_PARALLEL, m2, first_m2);
            }
            equal(x, y, w, z);
            first_m1 = m1;
            first_m2 = m2;
          }
        },
        true);
  }
}

// The inscribed rectangle: Q, R, P3 and N on a circle of radius 5 about the fixed point O, Q at 6
// from the fixed F and from R, opposite sides and diagonals pairwise equal. The circle and its fixed
// centre stand at both ends of a candidate pair, which must not be cut (its piece would never be
// placed and the sketch would end over-defined); the pieces are placed through the markers, the
// equal-sided quadrilateral inside its piece numerically.
TEST_F(SplitCirclesSketch, InscribedRectangleWithEqualSidesSolvesThroughTheSplit) {
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    expect_split_solves_as_numerical(
        [&] {
          const int o = point({0, 0}, true);
          const int f = point({3, 10}, true);
          const Point drawn[] = {{3, 4}, {-3, 4}, {-3, -4}, {3, -4}};
          int corner[4];
          for (int i = 0; i < 4; ++i) corner[i] = point(moved(drawn[i], i, 0.4 * s.amount, s.phase));
          const int k = circle({0.1 * s.amount, -0.1}, 4.8);
          radius(k, 5.0);
          join(ZRV_CONCENTRIC, o, k);
          join(ZRV_DISTANCE, corner[0], f, 6.0);
          for (const int c : corner) join(ZRV_COINCIDENT, c, k);
          join(ZRV_DISTANCE, corner[0], corner[1], 6.0);
          equal(corner[0], corner[1], corner[2], corner[3]);
          equal(corner[1], corner[2], corner[0], corner[3]);
          equal(corner[0], corner[2], corner[1], corner[3]);
        },
        false);
  }
}

}  // namespace
