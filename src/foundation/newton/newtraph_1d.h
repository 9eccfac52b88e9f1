#pragma once
// One-variable Newton-Raphson engine on a bounded, possibly periodic curve parameter cut into pieces by
// discontinuities. Steps that reach the end of the current piece are handed to the bound there (step
// and update actions) instead of crossing it blindly; a bracketed method takes over when Newton fails,
// and on request a second root is looked for on the other side of the start value. Built on the
// caller's stack for one solve; allocates only its default limits (once).

#include "foundation/newton/bound_status.h"

class ZRV2_bound;
class ZRV2_discontinuity;
class ZRV2_function_limits;
class ZRV2_geometry;
class ZRV2_manager_globals;
class ZRV2_SI_bound_handler;

// A one-variable problem: residual f(x) and its derivative, with convergence tests.
class ZRV2_SI_newtraph_1D {
 public:
  virtual ~ZRV2_SI_newtraph_1D() = default;
  // Residual and derivative at x; 0 when x cannot be evaluated.
  virtual int evaluate(double& f, double& df, double x) = 0;
  // 1 and the handler of the parameter; 0 (default) when unbounded.
  virtual int bound_handler(ZRV2_SI_bound_handler** handler);
  virtual int is_converged(double f) = 0;
  // Looser test used for fallback results.
  virtual int is_acceptable(double f) = 0;
  // 1 when a smooth discontinuity is itself a root.
  virtual int root_at_bound(ZRV2_discontinuity*) { return 0; }
  // 1 when a corner discontinuity is acceptable as the answer.
  virtual int bound_feasible(ZRV2_discontinuity*, int, int) { return 0; }
  // 1 and the largest allowed step, or 0 when the step is not limited.
  virtual int max_step(double&) { return 0; }
  // May overwrite the flatness threshold t; returns 0 and leaves it by default.
  virtual int flat_threshold(double&, double, double) { return 0; }
  // The curve whose parameter is solved; may be null.
  virtual ZRV2_geometry* geometry() { return nullptr; }
  virtual int samples_sign_changes() { return 1; }
  virtual int polish_allowed() { return 1; }
  virtual void begin_phase(int) {}
  virtual void end_phase(int) {}
};

class ZRV2_newtraph_1D : public ZRV2_solver_base {
 public:
  static constexpr double kDefaultUpper = 1e10;
  static constexpr double kDefaultLower = -1e10;
  static constexpr int kIterations = 40;
  static constexpr double kProbeScale = 0.001;
  static constexpr double kProbeGrowth = 10.0;

  explicit ZRV2_newtraph_1D(ZRV2_SI_newtraph_1D* problem);
  ~ZRV2_newtraph_1D() override;
  ZRV2_newtraph_1D(const ZRV2_newtraph_1D&) = delete;
  ZRV2_newtraph_1D& operator=(const ZRV2_newtraph_1D&) = delete;

  // Mode 0 solves once; 1 tries a second root only when the first solve fails; 2 (or force_both)
  // always looks for a second root and returns the one nearer the start. 1 and the root in out, or 0
  // and the best value; the status holds the code and the parameter.
  int solve(double& out, double x, int force_both, ZRV2_manager_globals* context, int mode);

  int setup_bounds(ZRV2_manager_globals* context) override;
  int iterate(double& out, double x, ZRV2_manager_globals* context);
  int bracketed_fallback(double& out, ZRV2_manager_globals* context);

  const ZRV2_bound_status& status() const { return status_; }
  ZRV2_bound_status& status() { return status_; }
  double probe_scale() const { return h_; }

 private:
  friend class ZRV2_step_action;
  friend class ZRV2_bound_update;

  int compute_step(int i, double res, double eps);
  int line_search(double eps);
  int update_after_step(ZRV2_manager_globals* context);
  void clip_step_to_samples();
  void sample_sign_changes(ZRV2_manager_globals* context);
  int march_to_sign_change(double& t, double f0, double step, ZRV2_manager_globals* context);
  enum Estimate { kVertexStep, kQuadraticRootStep };
  double initial_march_step(double x, Estimate which, ZRV2_manager_globals* context);
  int second_derivative(double x, Estimate which, double& value, ZRV2_manager_globals* context);
  double substitute_derivative(double h, double res, double eps);
  double choose_nearer_root(double x, double r1, double r2, double eps);
  int search_root_side(double& out, double x, ZRV2_manager_globals* context, int dir);
  int check_discontinuity_root(double x, double& out, double res, double eps);
  void record_limit_parameter();
  void polish_root();
  double parameter_tolerance(double eps) const;
  void clear_samples();
  int evaluate(double& f, double& df, double x);

  ZRV2_bound* lower_ = nullptr;                     // lower end of the segment holding the iterate
  ZRV2_bound* upper_ = nullptr;                     // upper end of that segment
  ZRV2_bound* pending_ = nullptr;                   // bound the current step aims at
  ZRV2_function_limits* default_limits_ = nullptr;  // owned; made on first need
  ZRV2_SI_newtraph_1D* problem_;                    // not owned
  ZRV2_SI_bound_handler* handler_ = nullptr;        // the problem's or the default limits
  ZRV2_bound_status status_;
  double step_ = 0.0;
  double x_ = 0.0;
  double f_ = 0.0;
  double df_ = 0.0;
  int flat_ = 0;            // the derivative is not trusted in this iteration
  double h_ = kProbeScale;  // length of a substitute step
  double h_reset_ = kProbeScale;
  double growth_ = kProbeGrowth;
  double sign_below_ = 0.0;  // mode 2: nearest sign changes of f below and above x
  double sign_above_ = 0.0;
  int found_below_ = 0;
  int found_above_ = 0;
  int have_negative_ = 0;
  int have_positive_ = 0;
  double best_negative_[2] = {0.0, 0.0};  // (x, f) of the sample with f < 0 of smallest |f|
  double best_positive_[2] = {0.0, 0.0};
  ZRV2_manager_globals* context_ = nullptr;  // of the running solve
};
