/*
 * Keeps the links between a row's curve parameter and its discontinuities consistent in both
 * directions: joining a discontinuity registers the record with it, and leaving or destroying the
 * record removes that registration.
 */
#include "numeric/row_help_parameter.h"

#include "foundation/newton/bound.h"

ZRV2_row_help_parameter::~ZRV2_row_help_parameter() {
  detach();
  unwatch();
}

void ZRV2_row_help_parameter::attach(ZRV2_discontinuity* d) {
  if (discontinuity != nullptr) discontinuity->remove_user(this);
  discontinuity = d;
  if (d != nullptr) d->register_user(this);
}

void ZRV2_row_help_parameter::detach() {
  if (discontinuity != nullptr) discontinuity->remove_user(this);
  discontinuity = nullptr;
}

void ZRV2_row_help_parameter::watch(ZRV2_discontinuity* d) {
  watched = d;
  watching = 1;
  if (d != nullptr) d->register_user(this);
}

void ZRV2_row_help_parameter::unwatch() {
  if (watched != nullptr) watched->remove_user(this);
  watched = nullptr;
  watching = 0;
}

// The tests are independent because one discontinuity can fill several roles at once. The
// parameter, side and counter keep their values.
void ZRV2_row_help_parameter::forget(const ZRV2_discontinuity* d) {
  if (discontinuity == d) {
    discontinuity = nullptr;
    placed = 0;  // a hold cannot outlive its discontinuity
  }
  if (watched == d) {
    watched = nullptr;
    watching = 0;
  }
  if (gap_discontinuity == d) gap_discontinuity = nullptr;
}
