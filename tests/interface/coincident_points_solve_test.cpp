// Whole evaluations of sketches in which points are made coincident with each other and are held by
// further constraints (on lines, on circles, at distances): coincident pairs next to fixed lines and
// circles, rectangles and triangles whose corners are pairs of coincident points, one on each side.
// Every case is solved from several moved starts; the test measures the result itself and reads the
// status of every constraint.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// One sketch in a system of its own. Free geometry is created at its designed place and then moved
// by a seeded offset, so every run starts away from the solution; fixed geometry stays where it is
// put. Each constraint added records a residual that the test computes from the final positions.
class Sketch {
 public:
  Sketch(std::uint32_t seed, double amplitude) : random_(seed), amplitude_(amplitude) {
    system_ = new (memory_) ZRV_dimension_system(nullptr);
    app_.register_with(system_);
  }
  ~Sketch() { ZRV_delete_dimension_system(system_); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  FakeGeometry* point(double x, double y) {
    FakeGeometry* const g = app_.add_point(x + offset(), y + offset());
    add(g, false);
    return g;
  }
  FakeGeometry* fixed_point(double x, double y) {
    FakeGeometry* const g = app_.add_point(x, y);
    add(g, true);
    return g;
  }
  // A line through (x, y) at `angle` radians; a free one is shifted and turned from there.
  FakeGeometry* line(double x, double y, double angle) {
    const double turned = angle + 0.15 * offset();
    FakeGeometry* const g = app_.add_line(x + offset(), y + offset(), std::cos(turned), std::sin(turned));
    add(g, false);
    return g;
  }
  FakeGeometry* fixed_line(double x, double y, double angle) {
    FakeGeometry* const g = app_.add_line(x, y, std::cos(angle), std::sin(angle));
    add(g, true);
    return g;
  }
  FakeGeometry* fixed_circle(double x, double y, double radius) {
    FakeGeometry* const g = app_.add_circle(x, y, radius);
    add(g, true);
    return g;
  }

  // COINCIDENT between two points, a point and a line, or a point and a circle.
  void coincident(FakeGeometry* a, FakeGeometry* b) {
    constrain(ZRV_COINCIDENT, 0.0, a, b, [a, b] {
      if (b->type == ZRV_POINT) return std::hypot(a->x - b->x, a->y - b->y);
      if (b->type == ZRV_LINE) return std::fabs(cross(a->x - b->x, a->y - b->y, b->dx, b->dy));
      return std::fabs(std::hypot(a->x - b->x, a->y - b->y) - b->radius);
    });
  }
  // DISTANCE between two points, a point and a line, or two (parallel) lines.
  void distance(FakeGeometry* a, FakeGeometry* b, double value) {
    constrain(ZRV_DISTANCE, value, a, b, [a, b, value] {
      if (a->type == ZRV_POINT && b->type == ZRV_POINT) return std::fabs(std::hypot(a->x - b->x, a->y - b->y) - value);
      FakeGeometry* const l = b->type == ZRV_LINE ? b : a;
      FakeGeometry* const o = l == b ? a : b;
      double measured = std::fabs(cross(o->x - l->x, o->y - l->y, l->dx, l->dy));
      if (o->type == ZRV_LINE) measured += std::fabs(cross(o->dx, o->dy, l->dx, l->dy)) * 1e3;  // must be parallel
      return std::fabs(measured - value);
    });
  }
  void perpendicular(FakeGeometry* a, FakeGeometry* b) {
    constrain(ZRV_PERPENDICULAR, 0.0, a, b, [a, b] { return std::fabs(a->dx * b->dx + a->dy * b->dy); });
  }

  // Evaluates every node; true when the evaluation ran in full.
  bool evaluate() {
    return ZRV_evaluate(system_, static_cast<int>(nodes_.size()), nodes_.data(), ZRV_STANDARD_SOLVE) == ZRV_FULL_EVAL;
  }

  // Every constraint reported solved and measured within the tolerance; every fixed geometry where it
  // was put. Failures name the constraint by its position in the sketch.
  void expect_solved() {
    for (std::size_t i = 0; i < constraints_.size(); ++i) {
      EXPECT_EQ(ZRV_status_d(system_, constraints_[i].node), D_SOLVED) << "constraint " << i;
      EXPECT_LT(constraints_[i].residual(), kTolerance) << "constraint " << i;
    }
    for (const Fixed& f : fixed_) {
      EXPECT_EQ(f.geometry->x, f.x);
      EXPECT_EQ(f.geometry->y, f.y);
      EXPECT_EQ(f.geometry->dx, f.dx);
      EXPECT_EQ(f.geometry->dy, f.dy);
    }
  }

 private:
  struct Constraint {
    ZRV2_d_node* node;
    std::function<double()> residual;
  };
  struct Fixed {
    FakeGeometry* geometry;
    double x, y, dx, dy;
  };

  // A uniform offset in [-amplitude, amplitude] from the seeded generator (mt19937's sequence is
  // fixed by the standard, so the starts are the same everywhere).
  double offset() { return amplitude_ * (2.0 * static_cast<double>(random_()) / 4294967295.0 - 1.0); }

  void add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(system_, g);
    ASSERT_NE(node, nullptr);
    nodes_.push_back(node);
    if (fixed) {
      ZRV_fix(system_, node);
      fixed_.push_back({g, g->x, g->y, g->dx, g->dy});
    }
    nodes_of_.push_back({g, node});
  }
  ZRV2_g_node* node_of(FakeGeometry* g) const {
    for (const auto& [geometry, node] : nodes_of_)
      if (geometry == g) return node;
    return nullptr;
  }
  void constrain(int type, double value, FakeGeometry* a, FakeGeometry* b, std::function<double()> residual) {
    ZRV2_d_node* const d = ZRV_add_d(system_, app_.add_dimension(type, value, a, b), node_of(a), node_of(b));
    ASSERT_NE(d, nullptr);
    constraints_.push_back({d, std::move(residual)});
  }

  zrv_test::FakeApplication app_;
  alignas(ZRV_dimension_system) unsigned char memory_[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system_ = nullptr;
  std::mt19937 random_;
  double amplitude_;
  std::vector<ZRV2_g_node*> nodes_;
  std::vector<std::pair<FakeGeometry*, ZRV2_g_node*>> nodes_of_;
  std::vector<Constraint> constraints_;
  std::vector<Fixed> fixed_;
};

// Two free points made coincident, p at distance 5 from a fixed point A(0, 3), q on the fixed x axis:
// the pair lands at (+-4, 0).
void pair_on_line_and_distance(Sketch& s) {
  FakeGeometry* const axis = s.fixed_line(0, 0, 0);
  FakeGeometry* const a = s.fixed_point(0, 3);
  FakeGeometry* const p = s.point(4, 0);
  FakeGeometry* const q = s.point(4, 0);
  s.coincident(p, q);
  s.coincident(q, axis);
  s.distance(p, a, 5);
}

// The same with both further constraints on one point of the pair.
void pair_one_point_holds_both(Sketch& s) {
  FakeGeometry* const axis = s.fixed_line(0, 0, 0);
  FakeGeometry* const a = s.fixed_point(0, 3);
  FakeGeometry* const p = s.point(4, 0);
  FakeGeometry* const q = s.point(4, 0);
  s.coincident(q, p);
  s.coincident(p, axis);
  s.distance(p, a, 5);
}

// Two free points made coincident, each on a fixed line of its own: the pair lands on the crossing.
void pair_on_two_lines(Sketch& s) {
  FakeGeometry* const horizontal = s.fixed_line(0, 1, 0);
  FakeGeometry* const slanted = s.fixed_line(2, 0, M_PI / 3);
  FakeGeometry* const p = s.point(2 + 1 / std::sqrt(3.0), 1);
  FakeGeometry* const q = s.point(2 + 1 / std::sqrt(3.0), 1);
  s.coincident(p, q);
  s.coincident(p, horizontal);
  s.coincident(q, slanted);
}

// A coincident pair, one point on a fixed circle (centre (0, 0), radius 5), the other on the fixed
// line y = 3: the pair lands at (+-4, 3).
void pair_on_circle_and_line(Sketch& s) {
  FakeGeometry* const circle = s.fixed_circle(0, 0, 5);
  FakeGeometry* const line = s.fixed_line(0, 3, 0);
  FakeGeometry* const p = s.point(4, 3);
  FakeGeometry* const q = s.point(4, 3);
  s.coincident(p, q);
  s.coincident(p, circle);
  s.coincident(q, line);
}

// A coincident pair, one point on a fixed circle, the other at distance 5 from a fixed point B(8, 0).
void pair_on_circle_and_distance(Sketch& s) {
  FakeGeometry* const circle = s.fixed_circle(0, 0, 5);
  FakeGeometry* const b = s.fixed_point(8, 0);
  FakeGeometry* const p = s.point(4, 3);
  FakeGeometry* const q = s.point(4, 3);
  s.coincident(p, q);
  s.coincident(p, circle);
  s.distance(q, b, 5);
}

// A rectangle 5 x 3 of four lines: the bottom one fixed on the x axis, the others free, each pair of
// neighbours perpendicular (the bottom and the left side through the others). Each corner is a pair
// of coincident points, one on each of the two sides that meet there. The left side is at distance
// 1 from a fixed point (-1, 0); width and height are given between the lines, or between corners.
void rectangle(Sketch& s, bool corner_distances) {
  FakeGeometry* const bottom = s.fixed_line(0, 0, 0);
  FakeGeometry* const right = s.line(5, 0, M_PI / 2);
  FakeGeometry* const top = s.line(0, 3, 0);
  FakeGeometry* const left = s.line(0, 0, M_PI / 2);
  FakeGeometry* const sides[4] = {bottom, right, top, left};
  const double corner[4][2] = {{5, 0}, {5, 3}, {0, 3}, {0, 0}};  // where side k meets side k + 1
  FakeGeometry* first[4];
  for (int k = 0; k < 4; ++k) {
    first[k] = s.point(corner[k][0], corner[k][1]);
    FakeGeometry* const second = s.point(corner[k][0], corner[k][1]);
    s.coincident(first[k], second);
    s.coincident(first[k], sides[k]);
    s.coincident(second, sides[(k + 1) % 4]);
  }
  s.perpendicular(bottom, right);
  s.perpendicular(right, top);
  s.perpendicular(top, left);
  s.distance(s.fixed_point(-1, 0), left, 1);
  if (corner_distances) {
    s.distance(first[3], first[0], 5);
    s.distance(first[0], first[1], 3);
  } else {
    s.distance(left, right, 5);
    s.distance(bottom, top, 3);
  }
}

// A 3-4-5 triangle of three lines, the base fixed on the x axis, corners (0, 0), (0, 3) and (4, 0).
// Each corner is a pair of coincident points, one on each side that meets there, or (for `shared`)
// one point on both sides; the sides are given as distances between corners, and the first corner
// is at distance 1 from a fixed point (-1, 0) on the base.
void triangle(Sketch& s, bool shared) {
  FakeGeometry* const base = s.fixed_line(0, 0, 0);
  FakeGeometry* const upright = s.line(0, 0, M_PI / 2);
  FakeGeometry* const slope = s.line(0, 3, std::atan2(-3.0, 4.0));
  FakeGeometry* const sides[3] = {base, upright, slope};
  const double corner[3][2] = {{0, 0}, {0, 3}, {4, 0}};  // where side k - 1 meets side k
  FakeGeometry* points[3];
  for (int k = 0; k < 3; ++k) {
    points[k] = s.point(corner[k][0], corner[k][1]);
    s.coincident(points[k], sides[k]);
    if (shared && k == 0) {
      s.coincident(points[k], sides[2]);
    } else {
      FakeGeometry* const other = s.point(corner[k][0], corner[k][1]);
      s.coincident(points[k], other);
      s.coincident(other, sides[(k + 2) % 3]);
    }
  }
  s.distance(points[0], points[1], 3);
  s.distance(points[1], points[2], 5);
  s.distance(points[2], points[0], 4);
  s.distance(s.fixed_point(-1, 0), points[0], 1);
}

struct Case {
  const char* name;
  std::function<void(Sketch&)> build;
};

void solve_from_moved_starts(const Case& c) {
  for (const double amplitude : {0.2, 0.6}) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed) + ", amplitude " + std::to_string(amplitude));
      Sketch sketch(seed, amplitude);
      c.build(sketch);
      EXPECT_TRUE(sketch.evaluate());
      sketch.expect_solved();
    }
  }
}

const Case kCases[] = {
    {"pair: one on a fixed line, the other at a distance", pair_on_line_and_distance},
    {"pair: one point on a fixed line and at a distance", pair_one_point_holds_both},
    {"pair: each point on a fixed line of its own", pair_on_two_lines},
    {"rectangle: sizes between the lines", [](Sketch& s) { rectangle(s, false); }},
    {"rectangle: sizes between corner points", [](Sketch& s) { rectangle(s, true); }},
    {"triangle: every corner a coincident pair", [](Sketch& s) { triangle(s, false); }},
    {"triangle: one corner a point on both sides", [](Sketch& s) { triangle(s, true); }},
};

const Case kCircleCases[] = {
    {"pair: one on a fixed circle, the other on a fixed line", pair_on_circle_and_line},
    {"pair: one on a fixed circle, the other at a distance", pair_on_circle_and_distance},
};

}  // namespace

// Each sketch is well defined; from every start every constraint holds (measured here) and is
// reported solved, and the fixed geometry stays.
TEST(CoincidentPointsSolveTest, HeldCoincidentPointsSolveFromMovedStarts) {
  for (const Case& c : kCases) solve_from_moved_starts(c);
}

// The same with one point of the pair on a fixed circle.
TEST(CoincidentPointsSolveTest, PairOnAFixedCircleSolvesFromMovedStarts) {
  for (const Case& c : kCircleCases) solve_from_moved_starts(c);
}
