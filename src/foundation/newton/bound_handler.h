#pragma once
// Bound handlers: the owner of the bounds of one curve parameter. A handler tells a Newton engine which
// segment (lower bound, upper bound) holds a value, what the neighbouring segments are, how to bring a
// value back into range and which parameter tolerance applies. Value limits, a curve's range limits,
// periodic and ellipse limits carry one segment; the general handler keeps the chain of end limits and
// discontinuities of a parametric curve. Handlers own their bounds; curves own their handlers.

#include "foundation/newton/bound.h"

class ZRV2_geometry;
class ZRV2_manager_globals;
class ZRV2_gen_bound_handler;

class ZRV2_SI_bound_handler {
 public:
  virtual ~ZRV2_SI_bound_handler() = default;
  virtual ZRV2_gen_bound_handler* as_general() { return nullptr; }
  // 1 when the handler still matches the curve's kind of range and discontinuities.
  virtual int fits_curve() = 0;
  // Reloads the limits from the curve; 1 on success.
  virtual int update_limits(double eps) = 0;
  // Clears the states of the bounds; returns 1.
  virtual int reset() = 0;
  // The whole range; 1 when it is periodic.
  virtual int range(double& hi, double& lo) = 0;
  // The segment holding x, bringing x into range; 1 when x was inside.
  virtual int clamp(ZRV2_bound*& upper, ZRV2_bound*& lower, double& x, ZRV2_manager_globals* context,
                    int make_current) = 0;
  // The current segment; returns 1.
  virtual int bounds(ZRV2_bound*& upper, ZRV2_bound*& lower) = 0;
  // The segment starting (ending) at the given bound; 0 when none.
  virtual int next_bound_above(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound* bound, int make_current) = 0;
  virtual int next_bound_below(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound* bound, int make_current) = 0;
  virtual double tolerance(double eps) = 0;
  virtual void save_segment() = 0;
  virtual void restore_segment() = 0;
  // 2 when x is outside the range, 1 when x + step leaves its segment, else 0.
  virtual int step_status(double x, double step, ZRV2_manager_globals* context) = 0;
};

// One segment between two bounds that a subclass embeds.
class ZRV2_limit_handler : public ZRV2_SI_bound_handler {
 public:
  int fits_curve() override { return 1; }
  int update_limits(double) override { return 1; }
  int reset() override;
  int range(double& hi, double& lo) override;
  // Values beyond a limit by more than the tolerance are put on it (answer 0).
  int clamp(ZRV2_bound*& upper, ZRV2_bound*& lower, double& x, ZRV2_manager_globals* context,
            int make_current) override;
  int bounds(ZRV2_bound*& upper, ZRV2_bound*& lower) override;
  int next_bound_above(ZRV2_bound*&, ZRV2_bound*&, ZRV2_bound*, int) override { return 0; }
  int next_bound_below(ZRV2_bound*&, ZRV2_bound*&, ZRV2_bound*, int) override { return 0; }
  double tolerance(double eps) override { return eps; }
  void save_segment() override {}
  void restore_segment() override {}
  int step_status(double x, double step, ZRV2_manager_globals* context) override;

  ZRV2_bound* upper_bound() const { return upper_; }
  ZRV2_bound* lower_bound() const { return lower_; }

 protected:
  ZRV2_limit_handler() = default;
  ZRV2_bound* upper_ = nullptr;  // not owned by this class
  ZRV2_bound* lower_ = nullptr;
};

// Plain value limits; the engines' default is (1e10, -1e10).
class ZRV2_function_limits : public ZRV2_limit_handler {
 public:
  ZRV2_function_limits(double upper_value, double lower_value);

 private:
  ZRV2_function_bound upper_limit_;
  ZRV2_function_bound lower_limit_;
};

// Range limits of an open curve without discontinuities.
class ZRV2_para_limits : public ZRV2_limit_handler {
 public:
  ZRV2_para_limits(ZRV2_geometry* curve, double upper_value, double lower_value);
  int fits_curve() override;
  int update_limits(double eps) override;
  double tolerance(double eps) override;

 private:
  ZRV2_geometry* curve_;
  ZRV2_parametric_limit upper_limit_;
  ZRV2_parametric_limit lower_limit_;
};

// Seam limits of a closed curve without discontinuities.
class ZRV2_period_limits : public ZRV2_limit_handler {
 public:
  ZRV2_period_limits(ZRV2_geometry* curve, double upper_value, double lower_value);
  int fits_curve() override;
  int update_limits(double eps) override;
  int range(double& hi, double& lo) override;
  // Wraps x by the period into (lower - eps, upper]; always inside.
  int clamp(ZRV2_bound*& upper, ZRV2_bound*& lower, double& x, ZRV2_manager_globals* context,
            int make_current) override;
  int next_bound_above(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound* bound, int make_current) override;
  int next_bound_below(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound* bound, int make_current) override;
  int step_status(double, double, ZRV2_manager_globals*) override { return 0; }

 private:
  ZRV2_geometry* curve_;
  ZRV2_periodic_limit upper_limit_;
  ZRV2_periodic_limit lower_limit_;
};

// Limits of an ellipse parameter at +-10 pi; values are wrapped into [0, 2 pi] unless told not to.
class ZRV2_ellipse_limits : public ZRV2_limit_handler {
 public:
  static constexpr double kUpper = 31.41592653589793;
  static constexpr double kLower = -31.41592653589793;
  ZRV2_ellipse_limits(ZRV2_geometry* ellipse, int no_wrap);
  // Never reports outside.
  int clamp(ZRV2_bound*& upper, ZRV2_bound*& lower, double& x, ZRV2_manager_globals* context,
            int make_current) override;
  int step_status(double, double, ZRV2_manager_globals*) override { return 0; }

 private:
  ZRV2_ellipse_limit upper_limit_;
  ZRV2_ellipse_limit lower_limit_;
  int no_wrap_;
};

// The chain of a parametric curve: entry 0 the lower end limit, entries 1 .. count - 2 the
// discontinuities in parameter order (entry i is discontinuity i), entry count - 1 the upper end limit.
// Valid only after update_limits succeeded.
class ZRV2_gen_bound_handler : public ZRV2_SI_bound_handler {
 public:
  explicit ZRV2_gen_bound_handler(ZRV2_geometry* curve);
  ~ZRV2_gen_bound_handler() override;
  ZRV2_gen_bound_handler(const ZRV2_gen_bound_handler&) = delete;
  ZRV2_gen_bound_handler& operator=(const ZRV2_gen_bound_handler&) = delete;

  ZRV2_gen_bound_handler* as_general() override { return this; }
  int fits_curve() override;
  int update_limits(double eps) override;
  int reset() override;
  int range(double& hi, double& lo) override;
  int clamp(ZRV2_bound*& upper, ZRV2_bound*& lower, double& x, ZRV2_manager_globals* context,
            int make_current) override;
  int bounds(ZRV2_bound*& upper, ZRV2_bound*& lower) override;
  int next_bound_above(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound* bound, int make_current) override;
  int next_bound_below(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound* bound, int make_current) override;
  double tolerance(double eps) override;
  void save_segment() override;
  void restore_segment() override;
  int step_status(double x, double step, ZRV2_manager_globals* context) override;

  // The entry at an index; null outside 0 .. count - 1.
  ZRV2_bound* entry(int i) const;
  // The index of a bound; false (index 0) when absent.
  bool index_of(const ZRV2_bound* bound, int& index) const;
  // The segment index holding x (entries i, i + 1), or -1.
  int find_segment(double x, ZRV2_manager_globals* context);
  double wrap(double x);
  int count() const { return count_; }
  int valid() const { return valid_; }
  int periodic() const { return periodic_; }
  int current_lower() const { return current_lower_; }
  int current_upper() const { return current_upper_; }

 private:
  int check(double x, int d, double tol);
  bool build_end_limits(double eps);
  void delete_bounds();
  bool curve_is_periodic();

  ZRV2_geometry* curve_;
  ZRV2_bound** list_ = nullptr;  // owned, with its bounds
  int count_ = 0;
  int capacity_ = 0;
  int current_lower_ = 0;
  int current_upper_ = 1;
  int saved_lower_ = 0;
  int saved_upper_ = 1;
  int valid_ = 0;
  int periodic_ = 0;
};
