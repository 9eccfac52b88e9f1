#pragma once
// A one-variable function with its derivative, a bounded Newton solve over it, and the four moon
// functions that place a circular arc on a chord of given length by its segment area or arc length.

// A function of one real variable. evaluate writes the value and/or the derivative to the non-null
// out-parameters and answers false where the function is undefined.
class ZRV2_simple_NR1_function {
 public:
  virtual ~ZRV2_simple_NR1_function() = default;
  virtual bool evaluate(double x, double* value, double* derivative) = 0;
};

// Segment area of a circle on a chord of length 1 whose centre lies x from the chord, minor segment:
// (x^2 + 1/4) atan(1 / 2x) - x / 2 - a. Undefined at x = 0.
class ZRV2_crescent_moon_area_function : public ZRV2_simple_NR1_function {
 public:
  explicit ZRV2_crescent_moon_area_function(double target) : a(target) {}
  bool evaluate(double x, double* value, double* derivative) override;
  double a;
};

// The major segment: (x^2 + 1/4) (pi - atan(1 / 2x)) + x / 2 - a. Undefined at x = 0.
class ZRV2_gibbous_moon_area_function : public ZRV2_simple_NR1_function {
 public:
  explicit ZRV2_gibbous_moon_area_function(double target) : a(target) {}
  bool evaluate(double x, double* value, double* derivative) override;
  double a;
};

// Half angle x of a minor arc of length L on chord c: L sin x - c x.
class ZRV2_crescent_moon_length_function : public ZRV2_simple_NR1_function {
 public:
  ZRV2_crescent_moon_length_function(double chord, double length) : c(chord), L(length) {}
  bool evaluate(double x, double* value, double* derivative) override;
  double c;
  double L;
};

// Half angle x of a major arc: L sin x + (x - pi) c.
class ZRV2_gibbous_moon_length_function : public ZRV2_simple_NR1_function {
 public:
  ZRV2_gibbous_moon_length_function(double chord, double length) : c(chord), L(length) {}
  bool evaluate(double x, double* value, double* derivative) override;
  double c;
  double L;
};

// Newton's method on [lower, upper] (with `slack` beyond either bound before a step is clamped), at
// most 10 iterations.
class ZRV2_simple_NR1_solver {
 public:
  static constexpr int kConverged = 0;
  static constexpr int kAcceptable = 1;
  static constexpr int kFailed = 2;
  static constexpr int kMaxIterations = 10;
  static constexpr int kMaxHalvings = 10;
  static constexpr double kOverflow = 9e99;

  ZRV2_simple_NR1_solver(ZRV2_simple_NR1_function* function_, double lower_, double upper_, double convergence_,
                         double acceptance_, double slack_)
      : function(function_),
        lower(lower_),
        upper(upper_),
        convergence(convergence_),
        acceptance(acceptance_),
        slack(slack_) {}

  // kConverged with *out written when |f| fell below the convergence tolerance; kAcceptable with
  // the last point written when the iterations ended with |f| below the acceptance tolerance;
  // kFailed otherwise (an undefined point, or no acceptable value).
  int solve(double start, double* out);

  ZRV2_simple_NR1_function* function;  // not owned
  double lower;
  double upper;
  double convergence;
  double acceptance;
  double slack;
};
