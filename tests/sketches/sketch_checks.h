#pragma once
// Measurements of the sketch tests, made on plain geometry records and independent of the solver:
// each constraint's residual (a length part and an angle part) and whether its branch is the one
// drawn (the side of a line a point or circle lies on, which of the two angles between two lines,
// whether circles touch from outside or inside, whether a point lies inside or outside a circle).
// A line's side is read with its direction turned to agree with the drawn direction, so a solver
// that reverses a line's direction does not count as changing sides.

#include <string>
#include <vector>

#include "sketches/sketch_model.h"

namespace sketch_test {

struct Measure {
  double linear = 0.0;   // length residual (absolute value), model units
  double angular = 0.0;  // angle residual (absolute value), radians
  bool same_branch = true;
  std::string branch;  // what changed sides, when same_branch is false
};

// The residual of `c` with the geometry `now`; the branch is compared with `drawn`.
Measure measure(const Constraint& c, const std::vector<Geo>& now, const std::vector<Geo>& drawn);

// The value a dimension has on the given geometry (length, radius, or the angle in [0, pi) turned
// counter-clockwise from the first line to the second); 0 for kinds without a value.
double measured_value(const Constraint& c, const std::vector<Geo>& geos);

// A readable line for a geometry ("point (1, 2)", "line (0, 0) dir (1, 0)", ...).
std::string describe(const Geo& g);

}  // namespace sketch_test
