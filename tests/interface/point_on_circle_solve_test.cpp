// Points on circles solved end to end through the ZRV_ functions: a point on a circle is one equation
// (its distance from the centre equals the radius), never a point placed on the centre. Each sketch
// starts from moved positions; the test measures every constraint itself (|p - c| - r, distances,
// tangency) and reads every constraint's status.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-9;

struct Item {
  FakeGeometry* g = nullptr;
  ZRV2_g_node* node = nullptr;
};

double distance_between(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// Signed distance of (x, y) from a line of the fake model (its direction is kept unit).
double distance_from_line(const FakeGeometry* l, double x, double y) { return (x - l->x) * l->dy - (y - l->y) * l->dx; }

// One sketch: geometry added through ZRV_add_g, constraints through ZRV_add_d / ZRV_add_r, each with a
// residual the test computes from the application model after the evaluation.
class Sketch {
 public:
  explicit Sketch(ZRV_dimension_system* h, zrv_test::FakeApplication& app) : h_(h), app_(app) {}

  Item point(double x, double y, bool fixed = false) { return add(app_.add_point(x, y), fixed); }
  Item circle(double cx, double cy, double r, bool fixed = false) { return add(app_.add_circle(cx, cy, r), fixed); }
  Item line(double px, double py, double dx, double dy, bool fixed = true) {
    return add(app_.add_line(px, py, dx, dy), fixed);
  }

  // A point on a circle or a line; the constraint's first end is the point unless curve_first.
  void on(Item p, Item curve, bool curve_first = false) {
    FakeGeometry* const pg = p.g;
    FakeGeometry* const cg = curve.g;
    add_d(ZRV_COINCIDENT, 0.0, curve_first ? curve : p, curve_first ? p : curve, "on", [pg, cg] {
      if (cg->type == ZRV_CIRCLE) return distance_between(pg->x, pg->y, cg->x, cg->y) - cg->radius;
      return distance_from_line(cg, pg->x, pg->y);
    });
  }
  void distance(Item a, Item b, double value) {
    FakeGeometry* const ag = a.g;
    FakeGeometry* const bg = b.g;
    add_d(ZRV_DISTANCE, value, a, b, "distance",
          [ag, bg, value] { return distance_between(ag->x, ag->y, bg->x, bg->y) - value; });
  }
  void concentric(Item c, Item p) {
    FakeGeometry* const cg = c.g;
    FakeGeometry* const pg = p.g;
    add_d(ZRV_CONCENTRIC, 0.0, c, p, "concentric", [cg, pg] { return distance_between(cg->x, cg->y, pg->x, pg->y); });
  }
  void tangent(Item c, Item l) {
    FakeGeometry* const cg = c.g;
    FakeGeometry* const lg = l.g;
    add_d(ZRV_TANGENT, 0.0, c, l, "tangent",
          [cg, lg] { return std::fabs(distance_from_line(lg, cg->x, cg->y)) - cg->radius; });
  }
  // Two circles touching from outside: |c1 - c2| = r1 + r2.
  void touching(Item a, Item b) {
    FakeGeometry* const ag = a.g;
    FakeGeometry* const bg = b.g;
    add_d(ZRV_TANGENT, 0.0, a, b, "touching",
          [ag, bg] { return distance_between(ag->x, ag->y, bg->x, bg->y) - (ag->radius + bg->radius); });
  }
  void radius(Item c, double value) {
    ZRV2_r_node* const r = ZRV_add_r(h_, app_.add_dimension(ZRV_RADIUS, value, c.g), c.node);
    ASSERT_NE(r, nullptr);
    FakeGeometry* const cg = c.g;
    radii_.push_back({r, [cg, value] { return cg->radius - value; }});
  }

  // Evaluates and checks: the evaluation ran, every constraint measures zero and reports solved, and
  // fixed geometry did not move.
  void solve_and_check() {
    std::vector<FakeGeometry> fixed_before;
    for (const Item& f : fixed_) fixed_before.push_back(*f.g);
    // No geometry listed: the whole model is evaluated.
    EXPECT_EQ(ZRV_evaluate(h_, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    for (const Constraint& c : constraints_) {
      SCOPED_TRACE(c.name);
      EXPECT_NEAR(c.residual(), 0.0, kTolerance);
      EXPECT_EQ(ZRV_status_d(h_, c.node), D_SOLVED);
    }
    for (const Radius& r : radii_) {
      EXPECT_NEAR(r.residual(), 0.0, kTolerance);
      EXPECT_EQ(ZRV_status_r(h_, r.node), D_SOLVED);
    }
    for (std::size_t i = 0; i < fixed_.size(); ++i) {
      EXPECT_EQ(fixed_[i].g->x, fixed_before[i].x);
      EXPECT_EQ(fixed_[i].g->y, fixed_before[i].y);
      EXPECT_EQ(fixed_[i].g->radius, fixed_before[i].radius);
    }
  }

 private:
  struct Constraint {
    std::string name;
    ZRV2_d_node* node;
    std::function<double()> residual;
  };
  struct Radius {
    ZRV2_r_node* node;
    std::function<double()> residual;
  };

  Item add(FakeGeometry* g, bool fixed) {
    Item item{g, ZRV_add_g(h_, g)};
    EXPECT_NE(item.node, nullptr);
    if (fixed) {
      ZRV_fix(h_, item.node);
      fixed_.push_back(item);
    }
    return item;
  }

  void add_d(int type, double value, Item a, Item b, const char* name, std::function<double()> residual) {
    ZRV2_d_node* const d = ZRV_add_d(h_, app_.add_dimension(type, value, a.g, b.g), a.node, b.node);
    ASSERT_NE(d, nullptr) << name;
    constraints_.push_back({name + std::to_string(constraints_.size()), d, std::move(residual)});
  }

  ZRV_dimension_system* h_;
  zrv_test::FakeApplication& app_;
  std::vector<Item> fixed_;
  std::vector<Constraint> constraints_;
  std::vector<Radius> radii_;
};

// A dimension system with its own fake application, one per sketch so that sketches do not meet.
class System {
 public:
  System() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~System() { ZRV_delete_dimension_system(h); }
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

// Where a solved geometry must end: the branch that the drawing chose among the solutions.
struct Expect {
  const FakeGeometry* g;
  double x, y;
};

struct Case {
  const char* name;
  // Builds the sketch from moved starts; answers the solved places to check.
  std::function<std::vector<Expect>(Sketch&)> build;
};

// Builds the case in a system of its own, solves it and checks the constraints and the drawn branch.
void solve_case(const Case& c) {
  SCOPED_TRACE(c.name);
  System system;
  Sketch s(system.h, system.app);
  const std::vector<Expect> expected = c.build(s);
  s.solve_and_check();
  for (const Expect& e : expected) {
    EXPECT_NEAR(e.g->x, e.x, kTolerance);
    EXPECT_NEAR(e.g->y, e.y, kTolerance);
  }
}

}  // namespace

TEST(PointOnCircleSolveTest, SketchesWithPointsOnCirclesSolveFromMovedStarts) {
  const Case cases[] = {
      {"point on a fixed circle, nothing else: moved radially onto the circle",
       [](Sketch& s) -> std::vector<Expect> {
         Item c = s.circle(1, 2, 5, true);
         Item p = s.point(7, 9);
         s.on(p, c);
         const double k = 5.0 / std::hypot(6.0, 7.0);
         return {{p.g, 1 + 6 * k, 2 + 7 * k}};
       }},
      {"point on a fixed circle at a distance from a fixed point, upper intersection drawn",
       [](Sketch& s) -> std::vector<Expect> {
         Item c = s.circle(0, 0, 5, true);
         Item q = s.point(8, 0, true);
         Item p = s.point(4.5, 2.2);
         s.on(p, c);
         s.distance(p, q, 5.0);
         return {{p.g, 4, 3}};
       }},
      {"point on a fixed circle at a distance from a fixed point, lower intersection drawn",
       [](Sketch& s) -> std::vector<Expect> {
         Item c = s.circle(0, 0, 5, true);
         Item q = s.point(8, 0, true);
         Item p = s.point(3.5, -3.5);
         s.distance(p, q, 5.0);
         s.on(p, c, true);
         return {{p.g, 4, -3}};
       }},
      {"point on a fixed circle and on a fixed line, right intersection drawn",
       [](Sketch& s) -> std::vector<Expect> {
         Item c = s.circle(0, 0, 5, true);
         Item l = s.line(0, 3, 1, 0);
         Item p = s.point(3.0, 3.5);
         s.on(p, c);
         s.on(p, l);
         return {{p.g, 4, 3}};
       }},
      {"point on a fixed circle and on a fixed line, left intersection drawn",
       [](Sketch& s) -> std::vector<Expect> {
         Item c = s.circle(0, 0, 5, true);
         Item l = s.line(0, 3, 1, 0);
         Item p = s.point(-5.0, 2.0);
         s.on(p, l);
         s.on(p, c);
         return {{p.g, -4, 3}};
       }},
      {"free circle of given radius through two fixed points, centre above drawn",
       [](Sketch& s) -> std::vector<Expect> {
         Item a = s.point(0, 0, true);
         Item b = s.point(8, 0, true);
         Item c = s.circle(3.5, 2.5, 4);
         s.radius(c, 5.0);
         s.on(a, c);
         s.on(b, c);
         return {{c.g, 4, 3}};
       }},
      {"free circle of given radius through two fixed points, centre below drawn",
       [](Sketch& s) -> std::vector<Expect> {
         Item a = s.point(0, 0, true);
         Item b = s.point(8, 0, true);
         Item c = s.circle(5, -4, 6);
         s.on(a, c, true);
         s.on(b, c, true);
         s.radius(c, 5.0);
         return {{c.g, 4, -3}};
       }},
      {"arc about a fixed centre: fixed start, free end at a distance from it",
       [](Sketch& s) -> std::vector<Expect> {
         Item o = s.point(0, 0, true);
         Item a = s.point(5, 0, true);
         Item c = s.circle(0.3, -0.2, 4);
         Item b = s.point(2, 4);
         s.concentric(c, o);
         s.on(a, c);
         s.on(b, c, true);
         s.distance(a, b, 6.0);
         return {{c.g, 0, 0}, {b.g, 1.4, 4.8}};
       }},
      {"arc of given radius tangent to a fixed line at its fixed end, the other end at a distance",
       [](Sketch& s) -> std::vector<Expect> {
         Item l = s.line(0, 0, 1, 0);
         Item e = s.point(2, 0, true);
         Item c = s.circle(2.5, 2.5, 2.5);
         Item b = s.point(5.5, 2.5);
         s.radius(c, 3.0);
         s.tangent(c, l);
         s.on(e, c);
         s.on(b, c);
         s.distance(e, b, 3.0 * std::sqrt(2.0));
         return {{c.g, 2, 3}, {b.g, 5, 3}};
       }},
      {"arc of given radius tangent to a fixed line, fixed start, free end on the line",
       [](Sketch& s) -> std::vector<Expect> {
         Item l = s.line(0, 0, 1, 0);
         Item a = s.point(5, 3, true);
         Item c = s.circle(2.4, 2.6, 2.7);
         Item e = s.point(2.5, 0.4);
         s.radius(c, 3.0);
         s.tangent(c, l);
         s.on(a, c);
         s.on(e, c);
         s.on(e, l);
         return {{c.g, 2, 3}, {e.g, 2, 0}};
       }},
  };
  for (const Case& c : cases) solve_case(c);
}

// A free circle through three fixed points (the circumcircle, three equations on three freedoms);
// one constraint names the circle first. The planner needs a solution code for three points on a
// circle, and the placement reads each point's distance from the curve (0), not from the centre.
TEST(PointOnCircleSolveTest, FreeCircleThroughThreeFixedPoints) {
  solve_case({"free circle through three fixed points", [](Sketch& s) -> std::vector<Expect> {
                Item a = s.point(0, 0, true);
                Item b = s.point(8, 0, true);
                Item d = s.point(0, 6, true);
                Item c = s.circle(3, 2, 4);
                s.on(a, c);
                s.on(b, c, true);
                s.on(d, c);
                return {{c.g, 4, 3}};
              }});
}

// A point on a line and on a circle that the line touches sits where they touch. The two
// coincidences and the tangency are dependent there, so the point's place along the line is fixed
// only to second order by the coincidence residuals; the test measures its distance from the
// touching point itself (the foot of the centre on the line, or the point on the centre line). Each
// sketch is solved as it comes and once more with every group given to the numerical solver.
TEST(PointOnCircleSolveTest, PointOnTwoTangentGeometriesLandsWhereTheyTouch) {
  struct TouchCase {
    const char* name;
    std::function<void(Sketch&, const FakeGeometry*&, const FakeGeometry*&, const FakeGeometry*&, const FakeGeometry*&)>
        build;  // outputs: the point, the circle, the line or second circle, and whether it is a line
  };
  const TouchCase cases[] = {
      {"line through a fixed point tangent to a fixed circle",
       [](Sketch& s, const FakeGeometry*& p, const FakeGeometry*& c, const FakeGeometry*& l, const FakeGeometry*&) {
         Item circle = s.circle(0, 0, 5, true);
         Item q = s.point(10, 0, true);
         Item line = s.line(10, 0, -0.8, 0.6, false);
         Item point = s.point(3.0, 5.0);
         s.on(q, line);
         s.tangent(circle, line);
         s.on(point, line);
         s.on(point, circle);
         p = point.g, c = circle.g, l = line.g;
       }},
      {"circle of given radius tangent to a fixed circle, centre on a fixed line",
       [](Sketch& s, const FakeGeometry*& p, const FakeGeometry*& c, const FakeGeometry*&, const FakeGeometry*& c2) {
         Item fixed = s.circle(0, 0, 2, true);
         Item base = s.line(0, 3, 1, 0);
         Item free = s.circle(4.6, 3.4, 2.5);
         Item point = s.point(1.0, 1.9);
         s.radius(free, 3.0);
         Item centre = s.point(4.6, 3.4);
         s.concentric(free, centre);
         s.on(centre, base);
         s.touching(fixed, free);
         s.on(point, fixed);
         s.on(point, free, true);
         p = point.g, c = fixed.g, c2 = free.g;
       }},
  };
  for (const TouchCase& t : cases)
    for (const int numerical : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << t.name << (numerical != 0 ? ", all numerical" : ""));
      System system;
      ZRV2_set_all_numerical(system.h, numerical);
      Sketch s(system.h, system.app);
      const FakeGeometry *p = nullptr, *c = nullptr, *l = nullptr, *c2 = nullptr;
      t.build(s, p, c, l, c2);
      s.solve_and_check();
      double tx = 0.0, ty = 0.0;
      if (l != nullptr) {
        const double along = (c->x - l->x) * l->dx + (c->y - l->y) * l->dy;
        tx = l->x + along * l->dx;
        ty = l->y + along * l->dy;
      } else {
        const double d = distance_between(c->x, c->y, c2->x, c2->y);
        tx = c->x + (c2->x - c->x) * c->radius / d;
        ty = c->y + (c2->y - c->y) * c->radius / d;
      }
      EXPECT_LT(distance_between(p->x, p->y, tx, ty), kTolerance);
    }
}
