#pragma once
// Periodic wrap of a parameter into the range [lower, upper): the remainder of (value - lower) by the
// period, moved up by one period when it is at or below -tolerance. Values within tolerance below the
// lower end stay there (slightly negative remainders are kept).

double zrv2_wrap_into_range(double value, double tolerance, double upper, double lower);
