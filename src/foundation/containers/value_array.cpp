/*
 * Frees and refills the spline knot array; both functions ignore a null pointer.
 */
#include "foundation/containers/value_array.h"

void zrv2_knots_reset(ZRV2_knot_array* knots) {
  if (knots == nullptr) return;
  delete[] knots->data;
  knots->data = nullptr;
  knots->count = knots->capacity = 0;
  knots->degree = knots->marker = -1;
}

void zrv2_knots_init(ZRV2_knot_array* knots, int degree, int n) {
  if (knots == nullptr) return;
  // Must precede the assignments below, as it sets the degree to -1.
  zrv2_knots_reset(knots);
  if (n < 0) n = 0;
  knots->data = zrv2_detail::allocate_values<double>(n);
  knots->count = knots->capacity = n;
  knots->degree = degree;
}
