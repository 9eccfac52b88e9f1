#pragma once
// The numeric constants the solver fixes to the last digit, each with one name. Code that needs pi, the
// machine epsilon or the relative tolerance of the context record takes it from here, never from a
// literal of its own.

namespace zrv2_numeric {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;

// The double-precision machine epsilon (2^-52).
inline constexpr double kMachineEpsilon = 2.220446049250313e-16;
// Ten machine epsilons: the context record's relative tolerance, and the scale of every relative test.
inline constexpr double kRelativeTolerance = 2.220446049250313e-15;

}  // namespace zrv2_numeric
