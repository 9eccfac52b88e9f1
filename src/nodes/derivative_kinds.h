#pragma once
// The constraint kinds that tie a curve's derivative at a point: DERIV1_DIR .. DERIVATIVE2 (41-45) and
// DERIVATIVE1X .. DERIVATIVE2Y (47-50). CP_DEPENDENCE (46) sits between them and is no derivative kind.

#include "zrv/zrv_enums.h"

constexpr bool zrv2_is_derivative_kind(int kind) {
  return (kind >= DERIV1_DIR && kind <= DERIVATIVE2) || (kind >= DERIVATIVE1X && kind <= DERIVATIVE2Y);
}
