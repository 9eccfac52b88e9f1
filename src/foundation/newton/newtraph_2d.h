#pragma once
// Two-variable Newton-Raphson engine: two curve parameters u and v, each with its own bound handler and
// segment. Steps that would leave a segment are shortened along the Newton direction and handed to
// the bound met (step and update actions). Built on the caller's stack for one solve; allocates only
// its default limits.

#include "foundation/newton/bound_status.h"

class ZRV2_bound;
class ZRV2_discontinuity;
class ZRV2_function_limits;
class ZRV2_geometry;
class ZRV2_manager_globals;
class ZRV2_SI_bound_handler;

// Residuals and Jacobian at (u, v).
struct ZRV2_nr2_eval {
  ZRV2_nr2_eval() = default;
  ZRV2_nr2_eval(double f, double g, double dfdu, double dfdv, double dgdu, double dgdv)
      : F(f), G(g), dFdu(dfdu), dFdv(dfdv), dGdu(dgdu), dGdv(dgdv) {}
  double determinant() const { return dGdv * dFdu - dGdu * dFdv; }
  double squared_residual() const { return F * F + G * G; }

  double F = 0.0;
  double G = 0.0;
  double dFdu = 0.0;
  double dFdv = 0.0;
  double dGdu = 0.0;
  double dGdv = 0.0;
};

// A two-variable problem: F(u, v) = G(u, v) = 0 with its Jacobian.
class ZRV2_SI_newtraph_2D {
 public:
  virtual ~ZRV2_SI_newtraph_2D() = default;
  // Fills the record; 0 when (u, v) cannot be evaluated.
  virtual int evaluate(ZRV2_nr2_eval& record, double u, double v) = 0;
  virtual int bound_handler_u(ZRV2_SI_bound_handler** handler);
  virtual int bound_handler_v(ZRV2_SI_bound_handler** handler);
  // 1 and the largest step of u (v), or 0 when not limited.
  virtual int max_step_u(double, double&) { return 0; }
  virtual int max_step_v(double, double&) { return 0; }
  virtual int is_converged(double F, double G) = 0;
  virtual int is_acceptable(double F, double G) = 0;
  // With v on the given smooth discontinuity, whether the pair converges.
  virtual int converged_at_bound_u(double, ZRV2_discontinuity*) { return 0; }
  // With u on the given smooth discontinuity, whether the pair converges.
  virtual int converged_at_bound_v(ZRV2_discontinuity*, double) { return 0; }
  virtual int converged_at_both_bounds() { return 0; }
  // u on a corner discontinuity: 1 and an adjusted v when the pair is a root.
  virtual int root_at_u_discontinuity(ZRV2_discontinuity*, double&) { return 0; }
  // v on a corner discontinuity: 1 and an adjusted u when the pair is a root.
  virtual int root_at_v_discontinuity(double&, ZRV2_discontinuity*) { return 0; }
  virtual int reserved_operation() { return 0; }  // not used by the engine
  static constexpr double kMinimumStep = 1e-14;   // the default smallest step in either parameter
  virtual double min_step_u() { return kMinimumStep; }
  virtual double min_step_v() { return kMinimumStep; }
  virtual ZRV2_geometry* geometry_u() { return nullptr; }
  virtual ZRV2_geometry* geometry_v() { return nullptr; }
};

class ZRV2_newtraph_2D : public ZRV2_solver_base {
 public:
  static constexpr double kDefaultUpper = 1e10;
  static constexpr double kDefaultLower = -1e10;
  static constexpr int kIterations = 40;

  explicit ZRV2_newtraph_2D(ZRV2_SI_newtraph_2D* problem);
  ~ZRV2_newtraph_2D() override;
  ZRV2_newtraph_2D(const ZRV2_newtraph_2D&) = delete;
  ZRV2_newtraph_2D& operator=(const ZRV2_newtraph_2D&) = delete;

  // 1 and the root pair, or 0 and the last pair; the status holds the code and both parameters.
  int solve(double& uo, double& vo, double u, double v, ZRV2_manager_globals* context);
  int setup_bounds(ZRV2_manager_globals* context) override;

  const ZRV2_bound_status& status() const { return status_; }

 private:
  friend class ZRV2_nr2_step;
  friend class ZRV2_nr2_bounds;
  friend struct ZRV2_newtraph_2D_test_access;  // unit tests place an engine on its bounds by hand

  int check_discontinuity_roots(double u, double v, double& uo, double& vo, ZRV2_manager_globals* context);
  int compute_step(double res, double eps);
  int singular_step(double res, double eps);
  int line_search();
  void scale_step(double k);
  int update_after_step(double res, double eps);
  int evaluate(ZRV2_nr2_eval& record, double u, double v);
  bool iterating() const { return status_.iterating_or_at_limit(); }

  ZRV2_bound* u_lower_ = nullptr;
  ZRV2_bound* u_upper_ = nullptr;
  ZRV2_bound* v_lower_ = nullptr;
  ZRV2_bound* v_upper_ = nullptr;
  ZRV2_bound* pending_u_ = nullptr;
  ZRV2_bound* pending_v_ = nullptr;
  ZRV2_function_limits* default_u_ = nullptr;  // owned
  ZRV2_function_limits* default_v_ = nullptr;  // owned
  ZRV2_SI_newtraph_2D* problem_;               // not owned
  ZRV2_SI_bound_handler* handler_u_ = nullptr;
  ZRV2_SI_bound_handler* handler_v_ = nullptr;
  ZRV2_bound_status status_;
  double du_ = 0.0;
  double dv_ = 0.0;
  double u_ = 0.0;
  double v_ = 0.0;
  ZRV2_nr2_eval record_;
  ZRV2_manager_globals* context_ = nullptr;  // of the running solve
};

// -1 (toward the lower end), +1 (toward the upper end) or 0: which end of its segment a parameter on a
// locally straight piece should move to when the Jacobian is singular.
int zrv2_singular_end_choice(double u, double v, int is_u, ZRV2_geometry* curve, ZRV2_bound* lower, ZRV2_bound* upper,
                             ZRV2_SI_newtraph_2D* problem);

// map_in(map_out(t) + offset), clamped to the curve's limits when bounded (inside := 0 when clamped).
double zrv2_offset_parameter(double t, double offset, ZRV2_geometry* curve, int* inside);
