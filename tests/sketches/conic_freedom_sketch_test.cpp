// Curves with freedoms of their own held by fixed geometry, solved through the ZRV_ functions from
// moved starts: a conic whose control points make a rigid body (a flexible conic on a braced
// triangle, or a rigid conic) brought onto a fixed point, and an ellipse of given radii touching a
// rigid spline. The application gives help parameters near where each point sits on its curve, as a
// host that drew the sketch does. The test measures every relation on its own geometry.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_ellipses.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

struct Point {
  double x, y;
};
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(double s, Point a) { return {s * a.x, s * a.y}; }
double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The smallest distance from p to the curve `at` over [lower, upper]: a dense scan refined by golden
// sections.
double distance_to(const std::function<Point(double)>& at, double lower, double upper, Point p) {
  const int n = 4000;
  const double span = upper - lower;
  double best_t = lower, best = 1e300;
  for (int i = 0; i <= n; ++i) {
    const double t = lower + span * i / n;
    const double d = dist(at(t), p);
    if (d < best) {
      best = d;
      best_t = t;
    }
  }
  double lo = std::max(lower, best_t - span / n), hi = std::min(upper, best_t + span / n);
  const double g = 0.6180339887498949;
  for (int i = 0; i < 200; ++i) {
    const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    if (dist(at(m1), p) < dist(at(m2), p)) hi = m2;
    else lo = m1;
  }
  return std::min(best, dist(at(0.5 * (lo + hi)), p));
}

// The conic arc of shape rho on three control points: the rational quadratic with middle weight
// rho / (1 - rho).
Point conic_at(const std::array<Point, 3>& c, double rho, double t) {
  const double w = rho / (1.0 - rho);
  const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t) * w, b2 = t * t;
  return (1.0 / (b0 + b1 + b2)) * (b0 * c[0] + b1 * c[1] + b2 * c[2]);
}

// A cubic Bezier by its control polygon.
using Cubic = std::array<Point, 4>;
Point bezier(const Cubic& p, double t) {
  const double s = 1.0 - t;
  const double b[4] = {s * s * s, 3.0 * s * s * t, 3.0 * s * t * t, t * t * t};
  Point q{0.0, 0.0};
  for (std::size_t k = 0; k < 4; ++k) q = q + b[k] * p[k];
  return q;
}

// Every point moved by up to `amount`, differently per index.
Point moved(Point p, int i, double amount) {
  return {p.x + amount * std::sin(1.7 * i + amount), p.y + amount * std::cos(2.3 * i + amount)};
}
constexpr double kStarts[] = {0.2, 0.5, 0.9};

class ConicFreedomSketch : public ::testing::Test {
 protected:
  ~ConicFreedomSketch() override {
    sketch.reset();
    zrv_test::ellipse_minor_radii().clear();
  }
  // The rigid conic held by fixed points, free or on a braced body (below).
  void expect_rigid_conic_held(bool on_body);
  void reopen() {
    sketch.reset();
    zrv_test::ellipse_minor_radii().clear();
    sketch = std::make_unique<zrv_test::ZrvSketch>();
    zrv_test::install_ellipse_callbacks(sketch->app);
    sketch->app.enable_dimension_parameters();
    sketch->app.register_with(sketch->h);
  }
  ZRV_dimension_system* h() const { return sketch->h; }

  FakeGeometry* point(Point p, bool fixed = false) { return sketch->keep(sketch->app.add_point(p.x, p.y), fixed); }
  ZRV2_g_node* node(FakeGeometry* g) { return sketch->node_of(g); }
  static Point at(const FakeGeometry* g) { return {g->x, g->y}; }

  // A Bezier conic of shape rho on the control points cps.
  ZRV2_g_node* conic(const std::array<FakeGeometry*, 3>& cps, double rho, bool rigid) {
    std::vector<ZRV2_g_node*> cp_nodes;
    for (FakeGeometry* c : cps) cp_nodes.push_back(node(c));
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_BEZIER_RHO;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = rigid ? ZRV_CONIC_RIGIDITY_RIGID : ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = rho;
    r.cp_n = 3;
    r.cp_g_nodes = cp_nodes.data();
    int status = -1;
    FakeGeometry* const owner = sketch->app.add_point(0, 0, "conic");
    ZRV2_g_node* const n = ZRV_add_conic_g(h(), owner, &r, &status);
    EXPECT_NE(n, nullptr) << "status " << status;
    sketch->geometry.push_back(owner);
    sketch->nodes.push_back(n);
    return n;
  }

  // A fixed rigid cubic spline on the control vectors `shape`.
  FakeGeometry* rigid_spline(const Cubic& shape) {
    FakeGeometry* const owner = sketch->app.add_point(0, 0, "spline");
    owner->type = ZRV_SPLINE;
    std::vector<double> xy;
    for (const Point& q : shape) {
      xy.push_back(q.x);
      xy.push_back(q.y);
    }
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy.data();
    r.knots = knots;
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h(), owner, &r, &status);
    EXPECT_NE(n, nullptr) << "status " << status;
    ZRV_fix(h(), n);
    sketch->geometry.push_back(owner);
    sketch->nodes.push_back(n);
    return owner;
  }

  // An ellipse about c, its major axis at `angle`, radii a and b.
  FakeGeometry* ellipse(Point c, double angle, double a, double b) {
    FakeGeometry* const g = sketch->app.add_line(c.x, c.y, std::cos(angle), std::sin(angle));
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    zrv_test::ellipse_minor_radii()[g] = b;
    return sketch->keep(g, false);
  }
  // A relation between a and b with help parameters (NaN: none) on a and on b.
  ZRV2_d_node* join(int type, FakeGeometry* a, FakeGeometry* b, double value = 0.0, double on_a = std::nan(""),
                    double on_b = std::nan("")) {
    zrv_test::FakeDimension* const fd = sketch->app.add_dimension(type, value, a, b);
    if (!std::isnan(on_a) || !std::isnan(on_b)) {
      fd->has_parameters = true;
      fd->parameters[0] = std::isnan(on_a) ? 0.0 : on_a;
      fd->parameters[1] = std::isnan(on_b) ? 0.0 : on_b;
    }
    ZRV2_d_node* const d = ZRV_add_d(h(), fd, node(a), node(b));
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_d_node* join(int type, FakeGeometry* a, ZRV2_g_node* b, double on_b) {
    zrv_test::FakeDimension* const fd = sketch->app.add_dimension(type, 0.0, a, sketch->geometry[index(b)]);
    fd->has_parameters = true;
    fd->parameters[1] = on_b;
    ZRV2_d_node* const d = ZRV_add_d(h(), fd, node(a), b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  std::size_t index(ZRV2_g_node* n) const {
    return static_cast<std::size_t>(std::find(sketch->nodes.begin(), sketch->nodes.end(), n) - sketch->nodes.begin());
  }
  void size(int type, FakeGeometry* g, double value) {
    ZRV2_r_node* const r = ZRV_add_r(h(), sketch->app.add_dimension(type, value, g), node(g));
    EXPECT_NE(r, nullptr);
  }

  int evaluate() { return sketch->evaluate(); }
  int status(FakeGeometry* g) { return ZRV_status_g(h(), node(g)); }

  std::unique_ptr<zrv_test::ZrvSketch> sketch;
};

// A fixed point held on a conic: a flexible conic on free control points or on a triangle braced by
// three distances (its shape rho is a freedom of its own and may change), or a rigid conic (which
// keeps its control points' shape and its rho by itself). The conic must pass through the fixed
// point and follow its control points; the coincidence reports itself solved. With a control point
// also pinned on a second fixed point the rigid sketch is well defined.
struct ConicCase {
  const char* name;
  bool rigid;      // a rigid conic or a flexible one
  bool braced;     // the control points braced by three distances
  bool pinned;     // control point 0 made coincident with a second fixed point
  double rho;      // the conic's shape
  double through;  // where on the drawn conic the fixed point sits
};

TEST_F(ConicFreedomSketch, FixedPointOnAConicWithRigidControlPoints) {
  const std::array<Point, 3> drawn = {{{0, 0}, {2, 3}, {5, 0.5}}};
  const ConicCase cases[] = {
      {"flexible conic on free control points", false, false, false, 0.3, 0.4},
      {"flexible conic on a braced triangle", false, true, false, 0.3, 0.4},
      {"flexible conic, ellipse-like shape", false, true, false, 0.4, 0.7},
      {"flexible conic on a braced triangle, a corner pinned", false, true, true, 0.3, 0.6},
      {"rigid conic", true, false, false, 0.3, 0.4},
      {"rigid hyperbola-like conic", true, false, false, 0.7, 0.3},
      {"rigid conic, a control point pinned", true, false, true, 0.3, 0.6},
  };
  for (const ConicCase& c : cases) {
    // The sketch is drawn with the conic through both targets; the targets are fixed, the control
    // points start moved away from them.
    const Point target = conic_at(drawn, c.rho, c.through);
    const Point pin = drawn[0];
    for (const double amount : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(amount));
      reopen();
      FakeGeometry* const fixed = point(target, true);
      FakeGeometry* const pinned = c.pinned ? point(pin, true) : nullptr;
      std::array<FakeGeometry*, 3> cps{};
      std::array<Point, 3> start{};
      // The whole triangle shifted and turned a little, so it keeps its shape only if the bars hold.
      const double turn = 0.2 * amount;
      for (int i = 0; i < 3; ++i) {
        const Point q = drawn[i] - drawn[1];
        const Point r{std::cos(turn) * q.x - std::sin(turn) * q.y, std::sin(turn) * q.x + std::cos(turn) * q.y};
        start[i] = moved(drawn[1] + r, 0, amount);
        cps[i] = point(start[i]);
      }
      if (c.braced)
        for (int i = 0; i < 3; ++i) join(ZRV_DISTANCE, cps[i], cps[(i + 1) % 3], dist(drawn[i], drawn[(i + 1) % 3]));
      ZRV2_g_node* const k = conic(cps, c.rho, c.rigid);
      ZRV2_d_node* const on = join(ZRV_COINCIDENT, fixed, k, c.through);
      ZRV2_d_node* const at_pin = pinned != nullptr ? join(ZRV_COINCIDENT, pinned, cps[0]) : nullptr;

      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      const std::array<Point, 3> now = {at(cps[0]), at(cps[1]), at(cps[2])};
      for (int i = 0; i < 3 && (c.braced || c.rigid); ++i)
        EXPECT_NEAR(dist(now[i], now[(i + 1) % 3]), dist(drawn[i], drawn[(i + 1) % 3]), kTolerance) << "bar " << i;
      // A Bezier conic's shape rho is a freedom of its own unless the conic is rigid.
      ZRV_conic_data back{};
      back.mask = ZRV_CONIC_BEZIER_RHO;
      EXPECT_EQ(ZRV_enquire_conic(h(), k, &back), 0);
      const double rho = back.rho;
      if (c.rigid) {
        EXPECT_NEAR(rho, c.rho, kTolerance);
      }
      EXPECT_NEAR(distance_to([&](double t) { return conic_at(now, rho, t); }, 0.0, 1.0, target), 0.0, kTolerance);
      if (c.rigid) {
        // The application moves its rigid conic by the transforms it receives: the conic drawn on the
        // start positions must come onto the control points.
        const FakeGeometry* const owner = sketch->geometry[index(k)];
        for (int i = 0; i < 3; ++i) {
          double x = start[i].x, y = start[i].y;
          for (const auto& t : sketch->app.transforms)
            if (t.geometry == owner) zrv_test::apply_matrix(t.matrix.data(), x, y);
          EXPECT_NEAR(dist({x, y}, now[i]), 0.0, kTolerance) << "conic's control point " << i;
        }
      }
      // A flexible conic's shape is the solver's: the conic it reports is the one on the control points.
      for (int s = 0; s <= 10 && !c.rigid; ++s) {
        double v[2] = {0, 0};
        ASSERT_EQ(ZRV_conic_evaluator(h(), k, s / 10.0, 0, v), ZRV_CONIC_STATUS_OK);
        EXPECT_NEAR(dist({v[0], v[1]}, conic_at(now, rho, s / 10.0)), 0.0, kTolerance) << "parameter " << s / 10.0;
      }
      EXPECT_EQ(ZRV_status_d(h(), on), D_SOLVED);
      if (at_pin != nullptr) {
        EXPECT_NEAR(dist(now[0], pin), 0.0, kTolerance);
        EXPECT_EQ(ZRV_status_d(h(), at_pin), D_SOLVED);
      }
      // A pinned flexible conic keeps two freedoms (its turn about the pin and its rho) against one
      // condition; its definedness is not asserted here.
      if (!c.pinned || c.rigid) {
        const int expected = c.pinned ? G_WELL_DEFINED : G_UNDER_DEFINED;
        for (FakeGeometry* cp : cps) EXPECT_EQ(status(cp), expected);
      }
    }
  }
}

// An ellipse of given radii touching a fixed rigid cubic spline: about a fixed centre (it turns until
// it touches), or free with its centre on a fixed line. The application gives the help parameters
// where the two curves touch in the drawing.
struct EllipseCase {
  const char* name;
  bool centre_fixed;  // concentric with a fixed point, else its centre on a fixed line
};

TEST_F(ConicFreedomSketch, EllipseOfGivenRadiiTouchingARigidSpline) {
  const Cubic shape = {{{0, 0}, {3, 6}, {8, 6}, {11, 0}}};
  const double a = 3.0, b = 1.5;
  // The drawing: the ellipse, its major axis at angle0, touches the spline from below at the spline's
  // parameter 0.5 (where the spline's tangent is level) at its own parameter t0. The axis is tilted so
  // that turning the ellipse moves the touching point.
  const double touch = 0.5, angle0 = 0.6;
  const double t0 = std::atan2(b * std::cos(angle0), a * std::sin(angle0));
  const Point foot = bezier(shape, touch);
  const Point arm{a * std::cos(t0), b * std::sin(t0)};
  const Point centre = foot - Point{std::cos(angle0) * arm.x - std::sin(angle0) * arm.y,
                                    std::sin(angle0) * arm.x + std::cos(angle0) * arm.y};
  const EllipseCase cases[] = {{"about a fixed centre", true}, {"centre on a fixed line", false}};
  for (const EllipseCase& c : cases) {
    for (const double amount : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(amount));
      reopen();
      FakeGeometry* const spline = rigid_spline(shape);
      FakeGeometry* const e =
          ellipse(moved(centre, 1, 0.3 * amount), angle0 + 0.4 * amount, a + 0.3 * amount, b - 0.2 * amount);
      size(ZRV_MAJOR_RADIUS, e, a);
      size(ZRV_MINOR_RADIUS, e, b);
      FakeGeometry* anchor = nullptr;
      if (c.centre_fixed) {
        anchor = point(centre, true);
        join(ZRV_CONCENTRIC, e, anchor);
      } else {
        FakeGeometry* const axis = sketch->keep(sketch->app.add_line(centre.x, centre.y, 1.0, 0.0), true);
        anchor = point(moved(centre, 2, 0.3 * amount));
        join(ZRV_COINCIDENT, anchor, axis);
        join(ZRV_CONCENTRIC, e, anchor);
      }
      ZRV2_d_node* const d = join(ZRV_TANGENT, e, spline, 0.0, t0, touch);

      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      EXPECT_NEAR(e->radius, a, kTolerance);
      EXPECT_NEAR(zrv_test::ellipse_minor_radii()[e], b, kTolerance);
      if (c.centre_fixed) {
        EXPECT_NEAR(dist(at(e), centre), 0.0, kTolerance);
      } else {
        EXPECT_NEAR(e->y, centre.y, kTolerance);
      }
      // Touching from outside: the ellipse's own level function (zero on it, positive outside, near a
      // length close to the curve) has its smallest value along the spline at zero.
      const double ea = e->radius, eb = zrv_test::ellipse_minor_radii()[e];
      const double en = std::hypot(e->dx, e->dy);
      const Point u{e->dx / en, e->dy / en};
      const auto level = [&](double s) {
        const Point q = bezier(shape, s) - at(e);
        const double p1 = q.x * u.x + q.y * u.y, p2 = -q.x * u.y + q.y * u.x;
        return (std::sqrt((p1 / ea) * (p1 / ea) + (p2 / eb) * (p2 / eb)) - 1.0) * std::min(ea, eb);
      };
      double best_s = 0.0;
      for (int i = 0; i <= 2000; ++i)
        if (level(i / 2000.0) < level(best_s)) best_s = i / 2000.0;
      double lo = std::max(0.0, best_s - 1e-3), hi = std::min(1.0, best_s + 1e-3);
      for (int i = 0; i < 200; ++i) {
        const double m1 = hi - 0.6180339887498949 * (hi - lo), m2 = lo + 0.6180339887498949 * (hi - lo);
        if (level(m1) < level(m2)) hi = m2;
        else lo = m1;
      }
      EXPECT_NEAR(level(0.5 * (lo + hi)), 0.0, kTolerance);
      EXPECT_EQ(ZRV_status_d(h(), d), D_SOLVED);
      EXPECT_EQ(status(e), c.centre_fixed ? G_WELL_DEFINED : G_UNDER_DEFINED);
    }
  }
}

// A rigid conic placed by fixed geometry alone: free, through three fixed points drawn on it (its
// three freedoms against three conditions), or on the corners of a braced triangle one corner of
// which is fixed, with a fixed point on the conic that stops the turn about that corner. The conic
// must pass through the fixed points, keep its shape and lie on its control points.
void ConicFreedomSketch::expect_rigid_conic_held(bool on_body) {
  const std::array<Point, 3> drawn = {{{0, 0}, {2, 3}, {5, 0.5}}};
  const double rho = 0.3;
  struct Case {
    const char* name;
    bool on_body;  // the control points braced and corner 0 fixed, one point on the conic
  };
  const Case c = on_body ? Case{"rigid conic on a body with a fixed corner", true}
                         : Case{"free rigid conic through three fixed points", false};
  {
    const std::vector<double> on = c.on_body ? std::vector<double>{0.6} : std::vector<double>{0.2, 0.5, 0.8};
    for (const double amount : kStarts) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(amount));
      reopen();
      std::vector<FakeGeometry*> targets;
      for (double t : on) targets.push_back(point(conic_at(drawn, rho, t), true));
      std::array<FakeGeometry*, 3> cps{};
      std::array<Point, 3> start{};
      const double turn = 0.2 * amount;
      for (int i = 0; i < 3; ++i) {
        const Point pivot = c.on_body ? drawn[0] : drawn[1];
        const Point q = drawn[i] - pivot;
        const Point r{std::cos(turn) * q.x - std::sin(turn) * q.y, std::sin(turn) * q.x + std::cos(turn) * q.y};
        start[i] = c.on_body ? pivot + r : moved(pivot + r, 0, amount);
        cps[i] = point(start[i], c.on_body && i == 0);
      }
      if (c.on_body)
        for (int i = 0; i < 3; ++i) join(ZRV_DISTANCE, cps[i], cps[(i + 1) % 3], dist(drawn[i], drawn[(i + 1) % 3]));
      ZRV2_g_node* const k = conic(cps, rho, true);
      std::vector<ZRV2_d_node*> holds;
      for (std::size_t i = 0; i < on.size(); ++i) holds.push_back(join(ZRV_COINCIDENT, targets[i], k, on[i]));

      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      const std::array<Point, 3> now = {at(cps[0]), at(cps[1]), at(cps[2])};
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(dist(now[i], now[(i + 1) % 3]), dist(drawn[i], drawn[(i + 1) % 3]), kTolerance) << "bar " << i;
      for (std::size_t i = 0; i < on.size(); ++i) {
        EXPECT_NEAR(distance_to([&](double t) { return conic_at(now, rho, t); }, 0.0, 1.0, at(targets[i])), 0.0,
                    kTolerance)
            << "target " << i;
        EXPECT_EQ(ZRV_status_d(h(), holds[i]), D_SOLVED) << "target " << i;
      }
      // The application's conic, moved by the transforms it receives, lies on the control points.
      const FakeGeometry* const owner = sketch->geometry[index(k)];
      for (int i = 0; i < 3; ++i) {
        double x = start[i].x, y = start[i].y;
        for (const auto& t : sketch->app.transforms)
          if (t.geometry == owner) zrv_test::apply_matrix(t.matrix.data(), x, y);
        EXPECT_NEAR(dist({x, y}, now[i]), 0.0, kTolerance) << "conic's control point " << i;
      }
      for (int i = c.on_body ? 1 : 0; i < 3; ++i) EXPECT_EQ(status(cps[i]), G_WELL_DEFINED) << "control point " << i;
    }
  }
}

// The free conic, from every start: placed since its placed derivatives turn with its points.
TEST_F(ConicFreedomSketch, RigidConicThroughThreeFixedPoints) { expect_rigid_conic_held(false); }

// The conic on the body: its braces state the rigid shape again and go with the shape's set. They
// used to stay beside it: the control points reported over-defined and the conic ended off the fixed
// point, which reported not changed.
TEST_F(ConicFreedomSketch, RigidConicOnABodyWithAFixedCorner) { expect_rigid_conic_held(true); }

// The braces of a rigid conic's control points on a body with a fixed corner: braces the rigid shape
// meets go with the shape's set and report solved; a brace it does not meet (longer than the drawn
// side) is not taken by the set, so it is reported over-defined rather than dropped unmet.
TEST_F(ConicFreedomSketch, BracesOfARigidConicAreSolvedOnlyWhereTheShapeMeetsThem) {
  const std::array<Point, 3> drawn = {{{0, 0}, {2, 3}, {5, 0.5}}};
  for (const double off : {0.0, 0.3}) {
    SCOPED_TRACE("first brace off by " + std::to_string(off));
    reopen();
    std::array<FakeGeometry*, 3> cps{};
    for (int i = 0; i < 3; ++i) cps[i] = point(drawn[i], i == 0);
    std::array<ZRV2_d_node*, 3> bars{};
    for (int i = 0; i < 3; ++i)
      bars[i] = join(ZRV_DISTANCE, cps[i], cps[(i + 1) % 3], dist(drawn[i], drawn[(i + 1) % 3]) + (i == 0 ? off : 0.0));
    conic(cps, 0.3, true);
    evaluate();
    if (off == 0.0) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(ZRV_status_d(h(), bars[i]), D_SOLVED) << "bar " << i;
    } else {
      EXPECT_EQ(ZRV_status_d(h(), bars[0]), D_OVER_DEFINED);
    }
  }
}

}  // namespace
