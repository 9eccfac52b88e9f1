#pragma once
// Base of the curve geometries that carry a parameter map, a limit handler, end-extension records,
// discontinuity data and an evaluation cache. Each curve owns those parts and destroys them before its
// geometry part; the geometry node owns the curve.

#include "geometry/objects/geometry.h"

class ZRV2_parametric : public ZRV2_geometry {
 public:
  using ZRV2_geometry::ZRV2_geometry;
  ~ZRV2_parametric() override;

  // Rebuilds the parameter map after the owner regenerated the curve.
  virtual void rebuild_parameter_map();
};

// The parametric curve behind g, or null when g is not one of the curve classes.
ZRV2_parametric* zrv2_as_parametric(ZRV2_geometry* g);
