#include "resolve/size_tests.h"

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

bool zrv2_is_positive_size(ZRV2_geometry* geometry, double value) {
  if (geometry == nullptr || value != value) return false;
  const double linear = zrv2_linear_resolution(geometry->context);
  if (value >= linear) return true;  // a size of one linear resolution is already positive
  if (value < -linear) return false;
  return geometry->allow_zero_radius();
}
