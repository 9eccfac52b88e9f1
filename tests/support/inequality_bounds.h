// The bounds an application gives its inequalities in tests: one process-wide record that a test
// sets before it makes or evaluates an inequality, and the two callbacks that answer from it.
#pragma once

namespace zrv_test {

struct InequalityBounds {
  bool has_min = false;
  double min = 0.0;
  bool has_max = false;
  double max = 0.0;
};

inline InequalityBounds& inequality_bounds() {
  static InequalityBounds bounds;
  return bounds;
}

// The inequality_minimum and inequality_maximum callbacks: 1 and the bound when there is one.
inline int inequality_minimum(double* out, void*) {
  const InequalityBounds& b = inequality_bounds();
  if (b.has_min) *out = b.min;
  return b.has_min ? 1 : 0;
}
inline int inequality_maximum(double* out, void*) {
  const InequalityBounds& b = inequality_bounds();
  if (b.has_max) *out = b.max;
  return b.has_max ? 1 : 0;
}

}  // namespace zrv_test
