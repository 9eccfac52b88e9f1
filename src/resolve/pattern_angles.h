#pragma once
// Angle helpers of the pattern placements: wrapping, guarded atan2 and the correction that pulls
// k steps of a value onto a whole number of turns.

#include <cstdint>

#include "foundation/values/vector_2d.h"

// 0 when |y| and |x| are both below tol, else atan2(y, x) in [-pi, pi].
double zrv2_angle_pm_pi(double y, double x, double tol);
// 0 when |y| and |x| are both below tol, else atan2(y, x) moved into [0, 2 pi).
double zrv2_angle_2pi_guarded(double y, double x, double tol);
// c = k value / (2 pi); out = ((nearer of floor(c) and ceil(c), ceil on a tie) - c) 2 pi / k;
// answers c - floor(c). k 0 writes 0 and answers 0.
double zrv2_nearest_step_correction(double value, int k, double& out);
// x moved into (-pi, pi] by whole turns.
double zrv2_wrap_pm_pi(double x);
// p < x <= q or q < x <= p.
bool zrv2_between(double p, double q, double x);
std::int32_t zrv2_abs_int(std::int32_t v);
// atan2 of the vector moved into [0, 2 pi).
double zrv2_vector_angle(const ZRV2_vector_2d& v);
double zrv2_direction_angle_2(double y, double x);
