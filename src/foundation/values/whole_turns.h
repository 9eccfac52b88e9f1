#pragma once
// Angles brought near zero by whole turns. Every place that folds an angle into [-pi, pi] uses this one
// reduction, so none of them loops on a value a host may store (1e300, where subtracting 2 pi changes
// nothing) or on an infinity.

#include <cmath>

#include "foundation/values/numeric_constants.h"

namespace zrv2_numeric {

// Beyond this many whole turns an angle is reduced by a remainder rather than turn by turn.
inline constexpr double kWholeTurnSteps = 64.0;

// `a` brought into [-pi, pi] by whole turns. A drawn angle is a few turns away and keeps the exact
// turn-by-turn arithmetic; anything farther is first reduced by the remainder. An infinity gives NaN
// (no angle is meant), a NaN stays NaN.
inline double reduced_angle(double a) {
  if (!(std::fabs(a) <= kWholeTurnSteps * kTwoPi)) a = std::remainder(a, kTwoPi);
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

}  // namespace zrv2_numeric
