#pragma once
// The foot-of-perpendicular problem lives with the other curve problems.

#include "geometry/curves/curve_problems.h"
