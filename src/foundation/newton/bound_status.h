#pragma once
// Result record of the Newton engines: the result code, which parameter it refers to, the corner
// discontinuities a solve stopped on, the curves and final parameters. A plain record copied by value
// between callers. ZRV2_solver_base is the common base of the one- and two-variable engines.

#include <cstdint>

class ZRV2_bound;
class ZRV2_discontinuity;
class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_manager_globals;

// Result codes of the engines.
enum ZRV2_newton_code : int {
  ZRV2_NR_NO_BOUNDS = 0,
  ZRV2_NR_STARTED = 1,
  ZRV2_NR_CONVERGED = 2,
  ZRV2_NR_START_ACCEPTABLE = 3,
  ZRV2_NR_FINAL_ACCEPTABLE = 4,
  ZRV2_NR_AT_DISCONTINUITY = 5,
  ZRV2_NR_ITERATING = 6,
  ZRV2_NR_LOWER_1 = 7,
  ZRV2_NR_UPPER_1 = 8,
  ZRV2_NR_LOWER_2 = 9,
  ZRV2_NR_UPPER_2 = 10,
  ZRV2_NR_UPPER_UPPER = 11,
  ZRV2_NR_UPPER_LOWER = 12,
  ZRV2_NR_LOWER_UPPER = 13,
  ZRV2_NR_LOWER_LOWER = 14,
  ZRV2_NR_ITERATION_LIMIT = 15,
  ZRV2_NR_NO_DECREASE = 16,
  ZRV2_NR_FAILED = 17,
  ZRV2_NR_BLOCKED = 18,
};

class ZRV2_bound_status {
 public:
  ZRV2_bound_status() = default;
  // A stand-alone status: state 0, code 1, bounds null, parameters 0, mode 0, flag 1.
  ZRV2_bound_status(ZRV2_dimension_data* data, int curve_count, ZRV2_geometry* geometry1, ZRV2_geometry* geometry2)
      : curve_count(curve_count), geometry1(geometry1), geometry2(geometry2), data(data) {}
  ZRV2_bound_status(const ZRV2_bound_status&) = default;
  ZRV2_bound_status& operator=(const ZRV2_bound_status& other);

  // The corner discontinuity a solve stopped on that belongs to the geometry, else null.
  ZRV2_discontinuity* bound_for(ZRV2_geometry* geometry) const;
  int at_lower_limit(ZRV2_geometry* geometry) const;
  int at_upper_limit(ZRV2_geometry* geometry) const;
  double parameter_for(ZRV2_geometry* geometry) const { return geometry == geometry2 ? parameter2 : parameter1; }
  // The half space of distance-constraint data; -1 otherwise.
  int half_space() const;

  void set_code_state(int new_code, int new_state) {
    code = new_code;
    state = new_state;
  }
  void set_code(int new_code) { code = new_code; }
  void set_bound1(ZRV2_bound* b) { bound1 = b; }
  void set_bound2(ZRV2_bound* b) { bound2 = b; }
  void set_parameters(double p1, double p2) {
    parameter1 = p1;
    parameter2 = p2;
  }
  double second_parameter() const { return parameter2; }
  // Iterating or at a limit (codes 6 to 14).
  bool iterating_or_at_limit() const { return code >= 6 && code <= 14; }

  std::int32_t state = 0;  // two-variable codes 5 and 18: which parameter (1 or 2)
  std::int32_t curve_count = 1;
  std::int32_t code = 1;
  ZRV2_bound* bound1 = nullptr;  // corner discontinuity where code 5 stopped on the first parameter
  ZRV2_bound* bound2 = nullptr;
  ZRV2_geometry* geometry1 = nullptr;
  ZRV2_geometry* geometry2 = nullptr;
  double parameter1 = 0.0;
  double parameter2 = 0.0;
  std::int32_t mode = 0;
  ZRV2_dimension_data* data = nullptr;  // null inside the engines
  std::int32_t flag = 1;
};

// Common base of the Newton engines.
class ZRV2_solver_base {
 public:
  virtual ~ZRV2_solver_base() = default;
  virtual int setup_bounds(ZRV2_manager_globals* context) = 0;
};
