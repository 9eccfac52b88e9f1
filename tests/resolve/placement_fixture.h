/*
 * The fixture's factories build geometry objects, keep ownership of them and hand tests raw
 * pointers, with the address of one shared state and one shared context passed to each object. The
 * curve double stores plain position and size data and runs it through inherited helpers when
 * queried, so a test sees stored data and transform combined. The pattern data double answers from
 * a list that a test fills through set before the code under test asks for counts. The static
 * helpers read geometry back with the transformed flag set to 1.
 */
#pragma once
// Geometry for the closed-form placement tests: a kit context and solve state in phase 1 (so
// queries read the current transform), factories for points, lines, circles, a parametric curve
// double (an ellipse-shaped curve with its own data) and patterns, and pattern data whose step
// counts are given per member pair.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace placement_test {

using V = ZRV2_vector_2d;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kLin = 1e-8;
inline constexpr double kAng = 1e-10;

// An ellipse-shaped curve with its own data: point(t) = c + a cos t u + b sin t u_left, limits 0 to
// 2 pi; every query applies the current transform (radii take the radius changes).
class TestCurve : public ZRV2_geometry {
 public:
  // The direction is stored as given, so it must have unit length for a and b to be the true
  // half-axes in evaluate; the fixture's curve factory ensures this by passing a cosine and sine.
  TestCurve(int kind, const V& centre, const V& direction, double a, double b, ZRV2_solve_state* state,
            ZRV2_manager_globals* context)
      : ZRV2_geometry(kind, nullptr, state, context, 1), centre_(centre), direction_(direction), a_(a), b_(b) {}

  V& reference_point(V& out, int transformed) override {
    // The stored centre is copied out before finish_point works on the copy, so centre_ keeps its
    // original value however often it is queried.
    out = centre_;
    return finish_point(out, transformed);
  }
  V& ellipse_center(V& out, int transformed) override { return reference_point(out, transformed); }
  V& reference_direction(V& out, int transformed) override {
    out = direction_;
    return finish_direction(out, transformed);
  }
  V& ellipse_direction(V& out, int transformed) override { return reference_direction(out, transformed); }
  double ellipse_major_radius(int transformed) override { return finish_size(a_, transformed); }
  double ellipse_minor_radius(int transformed) override {
    double b = b_;
    return wants_transform(transformed) ? add_radius2_change_to(b) : b;
  }
  // The upper limit is the first argument, so swapping the two would reverse the range.
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0 * kPi;
    minimum = 0.0;
    return true;
  }
  // Fills the point alone; the other two vector outputs stay untouched. With centre (1, 2),
  // direction (0, 1), a = 3 and b = 2, left is (-1, 0), so before finish_point t = 0 gives (1, 5)
  // and t = pi/2 gives (-1, 2).
  void evaluate(double t, V* point, V*, V*, int transformed, int) override {
    if (point == nullptr) return;
    const V left(-direction_.y, direction_.x);
    *point = V(centre_.x + a_ * std::cos(t) * direction_.x + b_ * std::sin(t) * left.x,
               centre_.y + a_ * std::cos(t) * direction_.y + b_ * std::sin(t) * left.y);
    finish_point(*point, transformed);
  }

 private:
  V centre_;
  V direction_;
  double a_;
  double b_;
};

// PATTERN data whose step counts are listed per ordered pair; the reversed pair gives minus the count.
class TestPatternData : public ZRV2_dimension_data {
 public:
  explicit TestPatternData(ZRV2_manager_globals* context)
      : ZRV2_dimension_data(nullptr, nullptr, PATTERN, context, nullptr, nullptr) {}
  // Pass underlying geometries here, because lookup unwraps only the pair it is asked about. The
  // first matching entry wins, so setting the same pair again changes nothing.
  void set(ZRV2_geometry* from, ZRV2_geometry* to, int k, int k2 = 0) { entries_.push_back({from, to, k, k2}); }
  void set_half_space(int word) { set_alignment_attribute(word, 1, 0); }

  int pattern_multiplier_between(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_manager_globals*) override {
    // Zero is the answer for an unlisted pair or a null geometry, since lookup then writes
    // nothing.
    int k = 0;
    int k2 = 0;
    lookup(a, b, k, k2);
    return k;
  }
  void pattern_2d_multipliers(ZRV2_geometry* a, ZRV2_geometry* b, int* first, int* second,
                              ZRV2_manager_globals*) override {
    int k = 0;
    int k2 = 0;
    lookup(a, b, k, k2);
    *first = k;
    *second = k2;
  }

 private:
  struct Entry {
    ZRV2_geometry* from;
    ZRV2_geometry* to;
    int k;
    int k2;
  };
  // After set(A, B, 3, 1), asking for (A, B) gives 3 and 1, and asking for (B, A) gives -3 and -1.
  void lookup(ZRV2_geometry* a, ZRV2_geometry* b, int& k, int& k2) const {
    if (a == nullptr || b == nullptr) return;
    a = a->underlying_geometry();
    b = b->underlying_geometry();
    for (const Entry& e : entries_) {
      if (e.from == a && e.to == b) {
        k = e.k;
        k2 = e.k2;
        return;
      }
      if (e.from == b && e.to == a) {
        k = -e.k;
        k2 = -e.k2;
        return;
      }
    }
  }
  std::vector<Entry> entries_;
};

class PlacementFixture : public ::testing::Test {
 protected:
  PlacementFixture() {
    state.phase = 1;
    state.size_tolerance = 1e-9;
  }

  ZRV2_point* point(double x, double y) { return keep(std::make_unique<ZRV2_point>(V(x, y), &state, &context)); }
  ZRV2_line* line(double px, double py, double dx, double dy) {
    // Dividing by the length makes the direction a unit vector: (3, 4) becomes (0.6, 0.8). A zero
    // vector would give NaN components, so callers must pass a non-zero one.
    const double n = std::hypot(dx, dy);
    return keep(std::make_unique<ZRV2_line>(V(px, py), V(dx / n, dy / n), &state, &context));
  }
  ZRV2_circle* circle(double x, double y, double r) {
    return keep(std::make_unique<ZRV2_circle>(V(x, y), r, &state, &context));
  }
  TestCurve* curve(int kind, double x, double y, double angle, double a, double b) {
    return keep(
        std::make_unique<TestCurve>(kind, V(x, y), V(std::cos(angle), std::sin(angle)), a, b, &state, &context));
  }
  ZRV2_circular_pattern* circular(double x, double y, double step, int sense = 1) {
    auto* c = keep(std::make_unique<ZRV2_circular_pattern>(nullptr, V(x, y), &state, &context));
    c->set_pattern_value_data(step);
    c->set_sense(sense);
    return c;
  }
  ZRV2_linear_pattern* linear(double dx, double dy, double step) {
    const double n = std::hypot(dx, dy);
    auto* c = keep(std::make_unique<ZRV2_linear_pattern>(nullptr, V(dx / n, dy / n), &state, &context));
    c->set_pattern_value_data(step);
    return c;
  }

  static V ref_point(ZRV2_geometry* g) {
    V p;
    g->reference_point(p, 1);
    return p;
  }
  static V ref_direction(ZRV2_geometry* g) {
    V d;
    g->reference_direction(d, 1);
    return d;
  }
  static void expect_point(const V& v, double x, double y, double tol = 1e-9) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
  }
  // Whether the point lies on the line geometry (current position).
  static double distance_to_line(ZRV2_geometry* line, const V& p) {
    V q;
    V d;
    line->line_point(q, 1);
    line->line_direction(d, 1);
    // With a unit direction the cross product's size is the perpendicular distance: for q = (0,
    // 0), d = (1, 0) and p = (5, 3) it is 3. The absolute value drops which side p is on.
    return std::fabs(V::cross(V(p.x - q.x, p.y - q.y), d));
  }

  ZRV2_manager_globals context{nullptr, kLin, kAng};
  ZRV2_solve_state state;

 private:
  template <class T>
  T* keep(std::unique_ptr<T> g) {
    // The raw pointer is taken before the move, which leaves g null.
    T* raw = g.get();
    owned_.push_back(std::move(g));
    return raw;
  }
  // Declared after context and state, so it is destroyed before them and the geometries never
  // outlive the objects they point to.
  std::vector<std::unique_ptr<ZRV2_geometry>> owned_;
};

}  // namespace placement_test
