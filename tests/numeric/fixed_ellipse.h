#pragma once
// An ellipse with fixed data for the kernel tests; the geometry base class evaluates it from these.

#include <cmath>

#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace numeric_test {

struct EllipseShape {
  ZRV2_vector_2d c;  // centre
  double phi, a, b;  // angle of the major direction, major and minor radius
};

class FixedEllipse : public ZRV2_geometry {
 public:
  using V = ZRV2_vector_2d;
  // `internal` 0 makes an application curve (a curve node with help parameters of its own).
  FixedEllipse(ZRV2_solve_state* state, ZRV2_manager_globals* context, const EllipseShape& e, int internal = 1)
      : ZRV2_geometry(ELLIPSE, nullptr, state, context, internal), e_(e), u_(std::cos(e.phi), std::sin(e.phi)) {}
  V& ellipse_center(V& out, int) override { return out = e_.c; }
  V& ellipse_direction(V& out, int) override { return out = u_; }
  double ellipse_major_radius(int) override { return e_.a; }
  double ellipse_minor_radius(int) override { return e_.b; }
  V& reference_point(V& out, int) override { return out = e_.c; }
  V& reference_direction(V& out, int) override { return out = u_; }

 private:
  EllipseShape e_;
  V u_;
};

}  // namespace numeric_test
