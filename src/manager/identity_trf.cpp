#include "manager/identity_trf.h"

// Built before any dynamic initialisation runs and destroyed after every object that was built at
// run time: it is only read, and transforms never delete kind 0.
constinit ZRV2_identity_trf ZRV2_identity_trf::shared_;

bool ZRV2_identity_trf::equal_within(const ZRV2_scale_trf_base& other, double tolerance) const {
  return other.kind == kIdentity || other.is_identity_within(tolerance);
}

void ZRV2_identity_trf::to_matrix(double out[4]) const {
  out[0] = 1.0;
  out[1] = 0.0;
  out[2] = 0.0;
  out[3] = 1.0;
}
