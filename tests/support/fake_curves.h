// Parametric curves and their offsets for the fake application. A fake geometry of type
// ZRV_PARAMETRIC is the parabola (x + u, y + u^2) with its vertex at the geometry's (x, y), over the
// range given to install_parabola_callbacks(). An offset geometry keeps its distance in `radius` and
// lies to the left of its base's direction (above the parabola at its vertex, inside it), or to the
// right (outside) when install_offset_callbacks() is given ZRV_OFFSET_RIGHT.
//
// Fill the slots before the table is registered (or register it again): the solver keeps its own copy.
#pragma once

#include "support/fake_application.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

namespace fake_curve_callbacks {
struct Range {
  double lower = 0.0;
  double upper = 1.0;
};
inline Range& range() {
  static Range r;
  return r;
}
inline FakeGeometry* fake(void* g) { return static_cast<FakeGeometry*>(g); }
inline int limits(double* upper, double* lower, void*) {
  *lower = range().lower;
  *upper = range().upper;
  return 1;
}
inline void evaluate(double* p, double* d1, double* d2, void* g, double u) {
  const FakeGeometry* const c = fake(g);
  if (p != nullptr) {
    p[0] = c->x + u;
    p[1] = c->y + u * u;
  }
  if (d1 != nullptr) {
    d1[0] = 1.0;
    d1[1] = 2.0 * u;
  }
  if (d2 != nullptr) {
    d2[0] = 0.0;
    d2[1] = 2.0;
  }
}
inline void direction(double* d, void*) {
  d[0] = 1.0;
  d[1] = 0.0;
}
inline int no_discontinuities(void*) { return 0; }
inline int& side() {
  static int s = static_cast<int>(ZRV_OFFSET_LEFT);
  return s;
}
inline int orientation(void*, void*) { return side(); }
inline double distance(void* offset, void*) { return fake(offset)->radius; }
inline void update(void* offset, void*, int, double d, int) { fake(offset)->radius = d; }
}  // namespace fake_curve_callbacks

// The application evaluates its parametric curves as parabolas over [lower, upper].
inline void install_parabola_callbacks(FakeApplication& app, double lower, double upper) {
  fake_curve_callbacks::range() = {lower, upper};
  app.table().parametric_limits = fake_curve_callbacks::limits;
  app.table().parametric_evaluator = fake_curve_callbacks::evaluate;
  app.table().parametric_direction = fake_curve_callbacks::direction;
  app.table().parametric_n_discons = fake_curve_callbacks::no_discontinuities;
}

// The application's V-shaped curve (u, |u|) over [-2, 2], its corner at u = 0: the lower piece comes
// in along (1, -1), the upper one leaves along (1, 1).
namespace v_curve_callbacks {
inline int limits(double* upper, double* lower, void*) {
  *lower = -2.0;
  *upper = 2.0;
  return 1;
}
inline void evaluate(double* p, double* d1, double* d2, void*, double u) {
  if (p != nullptr) {
    p[0] = u;
    p[1] = u < 0.0 ? -u : u;
  }
  if (d1 != nullptr) {
    d1[0] = 1.0;
    d1[1] = u < 0.0 ? -1.0 : 1.0;
  }
  if (d2 != nullptr) d2[0] = d2[1] = 0.0;
}
inline int count(void*) { return 1; }
inline void corner(double* u, double* point, double* first, double* second, void*, int, int side) {
  if (u != nullptr) *u = 0.0;
  if (point != nullptr) point[0] = point[1] = 0.0;
  if (first != nullptr) {
    first[0] = 1.0;
    first[1] = side == 0 ? -1.0 : 1.0;
  }
  if (second != nullptr) second[0] = second[1] = 0.0;
}
}  // namespace v_curve_callbacks

// The application evaluates its parametric curves as the V of v_curve_callbacks.
inline void install_v_curve_callbacks(FakeApplication& app) {
  app.table().parametric_limits = v_curve_callbacks::limits;
  app.table().parametric_evaluator = v_curve_callbacks::evaluate;
  app.table().parametric_direction = fake_curve_callbacks::direction;
  app.table().parametric_n_discons = v_curve_callbacks::count;
  app.table().parametric_discon_data = v_curve_callbacks::corner;
}

// The application answers the offset distance and side of its offset curves and takes new distances.
inline void install_offset_callbacks(FakeApplication& app, int side = static_cast<int>(ZRV_OFFSET_LEFT)) {
  fake_curve_callbacks::side() = side;
  app.table().offset_orientation = fake_curve_callbacks::orientation;
  app.table().offset_distance = fake_curve_callbacks::distance;
  app.table().update_offset_data = fake_curve_callbacks::update;
}

// A geometry for an offset curve at `distance` from its base (give it to ZRV_add_offset_g).
inline FakeGeometry* add_offset_geometry(FakeApplication& app, double distance) {
  FakeGeometry* const g = app.add_point(0, 0);
  g->type = ZRV_PARAMETRIC;
  g->radius = distance;
  return g;
}

}  // namespace zrv_test
