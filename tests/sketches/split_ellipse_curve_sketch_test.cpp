// Stuck sketches in which an ellipse is held by a curve with freedoms of its own: a rigid spline or
// the application's parabola touches the ellipse or keeps a given distance from it, and the split
// cuts the model into pieces; a spline on the control points of a body touching the ellipse is taken
// through the pieces too, and a piece holding such a spline that cannot be placed is not reported
// placed. Each is built through the ZRV_ interface from a moved start
// and measured here with the test's own geometry (the contact of two curves found by a closest-pair
// search of the test's own): every relation must hold, and the result must be at least as good as
// the numerical solver's for the same sketch.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_curves.h"
#include "support/fake_ellipses.h"
#include "support/plane_points.h"
#include "support/split_curve_sketch.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;
using namespace zrv_test::plane;
using namespace zrv_test::split_sketch;

constexpr double kTolerance = 1e-7;
// Touching curves: their tangents at the contact parallel within this sine (the contact is found to
// the square root of the rounding of distances, so the angle there is known less closely).
constexpr double kAngularTolerance = 1e-6;
constexpr double kPi = 3.14159265358979323846;
constexpr Start kStarts[] = {{0.3, 0.0}, {0.8, 2.2}, {1.2, 4.4}};

// The first and second derivatives of a curve by central differences.
Point first_derivative(const std::function<Point(double)>& f, double t) {
  const double h = 1e-5;
  return (0.5 / h) * (f(t + h) - f(t - h));
}
Point second_derivative(const std::function<Point(double)>& f, double t) {
  const double h = 1e-4;
  return (1.0 / (h * h)) * (f(t + h) - 2.0 * f(t) + f(t - h));
}

// Where two curves come closest: the gap between them there, and the sine of the angle between
// their tangents there. Touching curves have both zero; curves that cross have no gap but an angle.
struct Contact {
  double gap;
  double sine;
};

// A curve sampled at fixed steps of its parameter.
struct Samples {
  const Curve* curve;
  double step;
  std::vector<Point> points;

  Samples(const Curve& c, int n) : curve(&c), step((c.upper - c.lower) / n), points(n + 1) {
    for (int i = 0; i <= n; ++i) points[i] = c.at(c.lower + step * i);
  }
  // The parameter of the point of the curve nearest to p: the nearest sample, then golden sections
  // over the steps on either side of it.
  double nearest(Point p) const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
      if (dist(points[i], p) < dist(points[best], p)) best = i;
    return golden(curve->lower + step * best, 1.5, [&](double t) { return dist(curve->at(t), p); });
  }
  // The parameter within `steps` steps of t where f is least (f unimodal there).
  double golden(double t, double steps, const std::function<double(double)>& f) const {
    double lo = t - steps * step, hi = t + steps * step;
    if (!curve->closed) {
      lo = std::max(lo, curve->lower);
      hi = std::min(hi, curve->upper);
    }
    const double g = 0.6180339887498949;
    for (int i = 0; i < 100; ++i) {
      const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
      if (f(m1) < f(m2)) hi = m2;
      else lo = m1;
    }
    return 0.5 * (lo + hi);
  }
};

// The closest pair of the curves e and c: the point of e whose distance from c is least, found among
// samples of e (measured to the samples of c) and refined by golden sections over the steps about it
// (wide enough for the error of measuring to samples), and its nearest point on c.
Contact closest_pair(const Curve& e, const Curve& c) {
  const Samples es(e, 720), cs(c, 800);
  auto gap_at = [&](double s) {
    const Point p = e.at(s);
    return dist(p, c.at(cs.nearest(p)));
  };
  std::size_t best = 0;
  double least = 1e300;
  for (std::size_t i = 0; i < es.points.size(); ++i)
    for (const Point& q : cs.points)
      if (const double d = dist(es.points[i], q); d < least) {
        least = d;
        best = i;
      }
  const double s = es.golden(e.lower + es.step * best, 8.0, gap_at);
  const double t = cs.nearest(e.at(s));
  const Point te = unit(first_derivative(e.at, s)), tc = unit(first_derivative(c.at, t));
  return {dist(e.at(s), c.at(t)), std::fabs(cross(te, tc))};
}

enum class Kind { point, line, ellipse, curve };
enum class Holder { rigid_spline, parabola };

class SplitEllipseCurveSketch : public SplitCurveSketch<Kind> {
 protected:
  // How far a relation is from holding. Two curves touching must meet with parallel tangents (an
  // angle beyond kAngularTolerance counts as the residual, else the gap); two curves at a distance
  // must come no closer than it, and that close.
  double residual(const Relation& c) const {
    int a = c.a, b = c.b;
    const bool two_curves = b >= 0 && kinds[a] != Kind::point && kinds[a] != Kind::line && kinds[b] != Kind::point &&
                            kinds[b] != Kind::line;
    switch (c.type) {
      case ZRV_MAJOR_RADIUS:
        return geometry[a]->radius - c.value;
      case ZRV_MINOR_RADIUS:
        return minor(a) - c.value;
      case ZRV_DISTANCE:
        if (two_curves) return closest_pair(curves[a], curves[b]).gap - c.value;
        return dist(at(a), at(b)) - c.value;
      case ZRV_TANGENT: {
        const Contact k = closest_pair(curves[a], curves[b]);
        return k.sine > kAngularTolerance ? k.sine : k.gap;
      }
      case ZRV_COINCIDENT:
        if (kinds[a] != Kind::point) std::swap(a, b);
        if (kinds[b] == Kind::line) return cross(direction(b), at(a) - at(b));
        if (kinds[b] == Kind::point) return dist(at(a), at(b));
        return curves[b].distance_to(at(a));
      case ZRV_CONCENTRIC:
        return dist(at(a), at(b));
      case ZRV_PARALLEL:
        return cross(direction(a), direction(b));
      default:
        ADD_FAILURE() << "relation type " << c.type << " is not measured";
        return 1.0;
    }
  }
  double worst_residual() const {
    double worst = 0.0;
    for (const Relation& c : relations) worst = std::max(worst, std::fabs(residual(c)));
    return worst;
  }
  void expect_every_relation_holds() const {
    for (const Relation& c : relations)
      EXPECT_NEAR(residual(c), 0.0, kTolerance) << "relation " << c.type << " between " << c.a << " and " << c.b;
  }

  // Solves the sketch that `build` makes twice, first by the numerical solver alone, then as a whole
  // evaluation: the second must go through at least `markers` placed split markers, meet every
  // relation at least as well as the first and report every geometry under defined (nothing is
  // fixed: the sketch keeps its rigid motion).
  void expect_split_solves_as_numerical(const std::function<void()>& build, double markers) {
    numerical_worst = 0.0;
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
      expect_every_relation_holds();
      EXPECT_LE(worst_residual(), std::max(numerical_worst, kTolerance));
      EXPECT_GE(markers_placed(), markers);
      EXPECT_EQ(statuses(), std::vector<int>(nodes.size(), G_UNDER_DEFINED));
    }
  }

  double numerical_worst = 0.0;  // the worst residual the numerical solver alone left
};

// The curve of each holder as drawn, with the parameter where it meets the ellipse and the parameters
// of p, q and b on it.
struct Drawn {
  std::function<Point(double)> at;
  double contact;
  double on[3];
};

const Cubic kCubic = {{{0, 0}, {3, 9}, {10, 10}, {12, 1}}};
const Point kVertex = {5, 1};

Drawn drawn(Holder holder) {
  switch (holder) {
    case Holder::rigid_spline:
      return {[](double t) { return bezier(kCubic, t); }, 0.5, {0.1, 0.3, 0.85}};
    case Holder::parabola:
      return {[](double u) { return kVertex + Point{u, u * u}; }, 1.0, {-3.0, -1.5, 2.5}};
  }
  return {};
}

// Two bodies joined at the points a and b: a rigid quadrilateral a, b, x, y (all bars but a b), and a
// rigid triangle p, q, r tied to a by the bars a p and a r. The triangle holds an ellipse of given
// radii about r, its major axis along the line through p and q, and a curve through p and q (a rigid
// spline or the parabola) on which b lies. The curve touches the ellipse or keeps a distance from
// it, and that settles the curve on the triangle. Every point meets three or more constraints, so
// node-by-node placement stalls until the split cuts the model at a and b; the piece of the
// triangle holds both curves and the relation between them.
class EllipseHeldByACurve : public SplitEllipseCurveSketch {
 protected:
  static constexpr double kMajor = 3.0, kMinor = 1.5;

  // Where the ellipse sits: about `centre`, its major axis at `angle`, meeting the curve at its own
  // parameter `at`.
  struct Site {
    Point centre;
    double angle, at;
  };
  // The ellipse along `axis` that touches the drawn curve at `contact`, or keeps `gap` from it there,
  // on the curve's convex side (its outward normal at the contact points to the side the curve bends
  // to).
  static Site site(const std::function<Point(double)>& drawn_at, double contact, Point axis, double gap) {
    const Point tangent = unit(first_derivative(drawn_at, contact));
    const double bend =
        cross(first_derivative(drawn_at, contact), second_derivative(drawn_at, contact)) > 0 ? 1.0 : -1.0;
    const Point normal = bend * Point{-tangent.y, tangent.x};
    const double angle = std::atan2(axis.y, axis.x);
    const Point local_normal = turned(normal, -angle);
    const double at = std::atan2(kMinor * local_normal.y, kMajor * local_normal.x);
    return {drawn_at(contact) - turned({kMajor * std::cos(at), kMinor * std::sin(at)}, angle) - gap * normal, angle,
            at};
  }

  // The two bodies from the start s, b drawn at bb, p and q at pp and qq, r at the ellipse's centre,
  // and a fourth point w of the triangle's body at distance from r when `ww` is given; the ellipse
  // about r along the line through p and q. Returns the ellipse.
  int build_bodies(Start s, Point pp, Point qq, Point bb, const Site& e_site, const Point* ww) {
    const Point drawn_points[8] = {bb + Point{-6, -7},
                                   bb,
                                   bb + Point{-1, -6},
                                   bb + Point{3, -5},
                                   pp,
                                   qq,
                                   e_site.centre,
                                   ww != nullptr ? *ww : Point{0, 0}};
    for (int i = 0; i < (ww != nullptr ? 8 : 7); ++i) point(moved(drawn_points[i], i, s.amount, s.phase));
    for (const auto& [i, j] : {std::pair{a, x}, {a, y}, {b, x}, {b, y}, {x, y}, {a, p}, {a, r}, {p, q}, {q, r}, {p, r}})
      join(ZRV_DISTANCE, i, j, dist(drawn_points[i], drawn_points[j]));
    if (ww != nullptr) join(ZRV_DISTANCE, r, w, dist(drawn_points[r], drawn_points[w]));
    const int e = ellipse(moved(e_site.centre, 10, s.amount, s.phase), e_site.angle + 0.1 * s.amount,
                          kMajor + 0.3 * s.amount, kMinor - 0.2 * s.amount);
    join(ZRV_CONCENTRIC, e, r);
    const int l = line(moved(pp, 8, s.amount, s.phase), moved(qq, 9, s.amount, s.phase));
    join(ZRV_COINCIDENT, p, l);
    join(ZRV_COINCIDENT, q, l);
    join(ZRV_PARALLEL, e, l);
    size(ZRV_MAJOR_RADIUS, e, kMajor);
    size(ZRV_MINOR_RADIUS, e, kMinor);
    return e;
  }

  // Builds the sketch for `holder` from the start s; `gap` 0 makes the curve touch the ellipse,
  // otherwise it is held at that distance from it.
  void build(Holder holder, double gap, Start s) {
    const Drawn d = drawn(holder);
    const Point pp = d.at(d.on[0]), qq = d.at(d.on[1]), bb = d.at(d.on[2]);
    const Site e_site = site(d.at, d.contact, unit(qq - pp), gap);
    const int e = build_bodies(s, pp, qq, bb, e_site, nullptr);
    int c = -1;
    switch (holder) {
      case Holder::rigid_spline: {
        // Drawn turned a little and shifted off its place.
        Cubic away = kCubic;
        const double turn = 0.05 * s.amount, cs = std::cos(turn), sn = std::sin(turn);
        for (Point& k : away)
          k = Point{cs * k.x - sn * k.y, sn * k.x + cs * k.y} + Point{0.2 * s.amount, -0.1 * s.amount};
        c = rigid_spline(away);
        break;
      }
      case Holder::parabola:
        c = parabola(moved(kVertex, 11, 0.3 * s.amount, s.phase));
        break;
    }
    join(ZRV_COINCIDENT, p, c, 0.0, d.on[0]);
    join(ZRV_COINCIDENT, q, c, 0.0, d.on[1]);
    join(ZRV_COINCIDENT, b, c, 0.0, d.on[2]);
    // The application gives the help parameters where the curves meet as drawn (without them, the
    // rigid spline is not brought to touch the ellipse from the farther starts, by the numerical
    // solver alone either).
    if (gap == 0.0) join(ZRV_TANGENT, e, c, 0.0, d.contact, e_site.at);
    else join(ZRV_DISTANCE, e, c, gap, d.contact, e_site.at);
  }
  static constexpr int a = 0, b = 1, x = 2, y = 3, p = 4, q = 5, r = 6, w = 7;
};

// A rigid spline or the parabola touching the ellipse or held at a distance from it. The rigid
// spline is not started from the farthest start: from there neither the numerical solver nor the
// split brings it onto its points. The rigid spline's sketch places one marker even when the cut at a
// and b is not made, so it must place two.
TEST_F(EllipseHeldByACurve, CurveTouchingOrApartFromTheEllipseSolvesThroughTheSplit) {
  struct Case {
    const char* name;
    Holder holder;
    int starts;
    double markers;
  };
  for (const Case& c :
       {Case{"rigid spline", Holder::rigid_spline, 2, 2.0}, Case{"parabola", Holder::parabola, 3, 1.0}}) {
    for (const double gap : {0.0, 0.8}) {
      for (int k = 0; k < c.starts; ++k) {
        const Start s = kStarts[k];
        SCOPED_TRACE(std::string(c.name) + (gap == 0.0 ? " touching" : " at a distance") + ", start moved by " +
                     std::to_string(s.amount));
        expect_split_solves_as_numerical([&] { build(c.holder, gap, s); }, c.markers);
      }
    }
  }
}

// The same bodies with a spline on the control points p, q and w, w held at a distance from r, so
// that the spline's touching the ellipse (or keeping a distance from it) settles w. The piece of the
// triangle goes to the numerical solver as one group with the spline following its points; measured
// at its start, that group showed the weak direction of w apart from the rest and was turned down,
// so the piece was left unsolved and reported over defined. The numerical solver alone, measuring
// the whole model at its start, did not place the touching spline from the nearest start either.
TEST_F(EllipseHeldByACurve, SplineOnControlPointsTouchingOrApartFromTheEllipseSolvesThroughTheSplit) {
  const Point cps[3] = {{2, 6}, {9, 12}, {14, 4}};
  const double contact = 0.45, at_b = 0.85;
  auto drawn_at = [&](double t) {
    const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
    return b0 * cps[0] + b1 * cps[1] + b2 * cps[2];
  };
  for (const double gap : {0.0, 0.8}) {
    for (const Start s : kStarts) {
      SCOPED_TRACE(std::string(gap == 0.0 ? "touching" : "at a distance") + ", start moved by " +
                   std::to_string(s.amount));
      expect_split_solves_as_numerical(
          [&] {
            const Site e_site = site(drawn_at, contact, unit(cps[1] - cps[0]), gap);
            const int e = build_bodies(s, cps[0], cps[1], drawn_at(at_b), e_site, &cps[2]);
            const int points[3] = {p, q, w};
            const int c = control_point_spline(points);
            join(ZRV_COINCIDENT, b, c);
            if (gap == 0.0) join(ZRV_TANGENT, e, c, 0.0, contact, e_site.at);
            else join(ZRV_DISTANCE, e, c, gap, contact, e_site.at);
          },
          1.0);
      // Touching, the numerical solver alone now places it too (held at a distance, it does not from
      // the middle start, where the split does).
      if (gap == 0.0) {
        EXPECT_LE(numerical_worst, kTolerance) << "numerical solver alone";
      }
    }
  }
}

// The same bodies with a spline through p, q and w at the parameters 0, 1 and 2, w held at a
// distance from r, so that the spline's touching the ellipse (or keeping a distance from it) settles
// w. Measured at its start, the numerical group of such a spline was turned down as possibly
// dependent (w's weak direction), and the model was reported over defined from every start. Now the
// numerical solver places it and the spline passes through its points as the solver reports it
// (touching, not from the middle start). The split leaves the model whole: through the pieces, the
// piece holding both curves did not converge from the middle start in the probe pass, and geometry
// of this floating model was reported well defined.
TEST_F(EllipseHeldByACurve, SplineThroughInterpolationPointsHoldingTheEllipseSolvesWithTheNumericalSolver) {
  const Point through[3] = {{2, 6}, {9, 12}, {14, 4}};
  const double contact = 0.9, at_b = 1.7;
  auto drawn_at = [&](double t) {
    const double l0 = 0.5 * (t - 1) * (t - 2), l1 = -t * (t - 2), l2 = 0.5 * t * (t - 1);
    return l0 * through[0] + l1 * through[1] + l2 * through[2];
  };
  const int points[3] = {p, q, w};
  for (const double gap : {0.0, 0.8}) {
    for (int k = 0; k < 3; ++k) {
      const Start s = kStarts[k];
      SCOPED_TRACE(std::string(gap == 0.0 ? "touching" : "at a distance") + ", start moved by " +
                   std::to_string(s.amount));
      const bool placed = gap != 0.0 || k != 1;
      std::vector<int> numerical;
      for (const bool all_numerical : {true, false}) {
        SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
        reopen();
        if (all_numerical) ZRV2_set_all_numerical(h(), 1);
        const Site e_site = site(drawn_at, contact, unit(through[1] - through[0]), gap);
        const int e = build_bodies(s, through[0], through[1], drawn_at(at_b), e_site, &through[2]);
        const int c = interpolated_spline(points, Kind::curve);
        join(ZRV_COINCIDENT, b, c);
        if (gap == 0.0) join(ZRV_TANGENT, e, c, 0.0, contact, e_site.at);
        else join(ZRV_DISTANCE, e, c, gap, contact, e_site.at);
        EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
        if (placed) {
          expect_every_relation_holds();
          for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(dist(curves[c].at(i), at(points[i])), 0.0, kTolerance) << "interpolation point " << i;
          EXPECT_EQ(statuses(), std::vector<int>(nodes.size(), G_UNDER_DEFINED));
        }
        if (all_numerical) {
          numerical = statuses();
          continue;
        }
        EXPECT_EQ(markers_placed(), 0.0);
        EXPECT_EQ(statuses(), numerical);
      }
    }
  }
}

// Two bodies as above without the ellipse: the quadrilateral a, b, x, y holds a and b 40 apart, and b
// lies on a spline on the control points p, q, r of the triangle, which a holds by the bars a p and
// a r. No point of the spline is that far from a, so the piece of the triangle cannot be placed:
// through the pieces the model must not report its geometry placed (well or under defined), nor
// claim the relation it could not meet.
TEST_F(SplitEllipseCurveSketch, PieceThatCannotBePlacedIsNotReportedPlaced) {
  constexpr int a = 0, b = 1, x = 2, y = 3, p = 4, q = 5, r = 6;
  const Point drawn[7] = {{0, 0}, {40, 0}, {12, -7}, {30, -8}, {2, 6}, {9, 12}, {14, 4}};
  for (const Start s : kStarts) {
    SCOPED_TRACE("start moved by " + std::to_string(s.amount));
    reopen();
    for (int i = 0; i < 7; ++i) point(moved(drawn[i], i, s.amount, s.phase));
    for (const auto& [i, j] : {std::pair{a, x}, {a, y}, {b, x}, {b, y}, {x, y}, {a, p}, {a, r}, {p, q}, {q, r}, {p, r}})
      join(ZRV_DISTANCE, i, j, dist(drawn[i], drawn[j]));
    const int cps[3] = {p, q, r};
    const int c = control_point_spline(cps);
    join(ZRV_COINCIDENT, b, c);
    ZRV2_d_node* const on_spline = last_relation;
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_GT(markers_placed(), 0.0);
    EXPECT_GT(worst_residual(), 1.0);
    const std::vector<int> status = statuses();
    for (const int g : {b, p, q, r, c}) {
      EXPECT_NE(status[g], G_WELL_DEFINED) << "geometry " << g;
      EXPECT_NE(status[g], G_UNDER_DEFINED) << "geometry " << g;
    }
    EXPECT_NE(ZRV_status_d(h(), on_spline), D_SOLVED);
  }
}

// The test's own contact measure tells touching from crossing: two curves that cross have no gap at
// their crossing but an angle there, and curves apart have a gap.
TEST(ClosestPairOfCurves, TellsTouchingFromCrossingAndApart) {
  Curve circle;
  circle.upper = 2.0 * kPi;
  circle.closed = true;
  circle.at = [](double t) { return Point{2.0 * std::cos(t), 2.0 * std::sin(t)}; };
  struct Case {
    const char* name;
    double height;  // of the parabola's vertex
    double gap;
    bool crossing;
  };
  for (const Case& c :
       {Case{"touching", 2.0, 0.0, false}, Case{"apart", 2.5, 0.5, false}, Case{"crossing", 1.0, 0.0, true}}) {
    SCOPED_TRACE(c.name);
    Curve parabola;
    parabola.lower = -3.0;
    parabola.upper = 3.0;
    parabola.at = [h = c.height](double u) { return Point{u, h + 0.1 * u * u}; };
    const Contact k = closest_pair(circle, parabola);
    EXPECT_NEAR(k.gap, c.gap, 1e-7);
    if (c.crossing) EXPECT_GT(k.sine, 0.1);
    else EXPECT_NEAR(k.sine, 0.0, 1e-7);
  }
}

}  // namespace
