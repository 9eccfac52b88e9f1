#include "manager/identity_trf.h"

ZRV2_identity_trf* ZRV2_identity_trf::instance() {
  // Never destroyed before the last transform: it is only read, and transforms never delete kind 0.
  static ZRV2_identity_trf shared;
  return &shared;
}

bool ZRV2_identity_trf::equal_within(const ZRV2_scale_trf_base& other, double tolerance) const {
  return other.kind == kIdentity || other.is_identity_within(tolerance);
}

void ZRV2_identity_trf::to_matrix(double out[4]) const {
  out[0] = 1.0;
  out[1] = 0.0;
  out[2] = 0.0;
  out[3] = 1.0;
}
