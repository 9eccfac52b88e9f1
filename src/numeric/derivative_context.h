#pragma once
// The numerical solver's per-geometry record as the geometry moves read it: the geometry whose
// increments a step carries, the rotation centre that moves with its translations, and the length
// scale that turns angular increments into lengths. The geometry is not owned.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

struct ZRV2_derivative_context {
  ZRV2_geometry* geometry = nullptr;
  ZRV2_vector_2d centre;      // rotation centre z
  double length_scale = 1.0;  // L
  double second_scale = 1.0;  // L2: the scale of a uni-scalable set's stretch increments
  double scale_factor = 1.0;  // accumulated scale factor of a scalable set during the solve
};
