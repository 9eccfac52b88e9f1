// The pure-translation test of a transform, used by the pattern-line settling.

#include <cmath>

#include "foundation/values/transform_2d.h"

bool ZRV2_transform_2d::is_pure_translation(double tolerance) const {
  return std::fabs(s) < tolerance && scale_is_identity_within(tolerance);
}
