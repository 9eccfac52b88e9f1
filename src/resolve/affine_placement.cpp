#include "resolve/affine_placement.h"

#include "resolve/affine_frame.h"

int zrv2_compute_affine_placement(ZRV2_affine_frame& frame, const ZRV2_affine_slot* slots, int code, int value,
                                  int configuration, double linear_resolution, double angular_resolution,
                                  double relative_tolerance) {
  if (slots == nullptr) return -1;
  // The frame takes the two metric entries first and the angle last.
  return frame.compute(slots[1], slots[2], slots[0], code, value, configuration, linear_resolution, angular_resolution,
                       relative_tolerance);
}
