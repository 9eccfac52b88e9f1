#pragma once
// ZRV2_equation: an application (or profile) equation as the solver holds it: constant term, flag
// byte, offset, equation type and the application's handle. Non-linear values come from the
// application through the equation callbacks.

class ZRV2_manager_globals;

class ZRV2_equation {
 public:
  static constexpr unsigned char kConstantCached = 1;  // `constant` holds the constant term
  static constexpr unsigned char kHandlePresent = 2;   // `handle` is the application's equation
  static constexpr unsigned char kProfileOwned = 4;    // made through the profile interface; reports nothing

  // Equation types.
  static constexpr int kLinear = 0;
  static constexpr int kNonLinear = 1;
  static constexpr int kInequality = 2;

  explicit ZRV2_equation(double constant_term, void* application_handle = nullptr);
  virtual ~ZRV2_equation() = default;
  ZRV2_equation(const ZRV2_equation&) = default;
  ZRV2_equation& operator=(const ZRV2_equation&) = default;

  // The application's value of the equation (its residual) into `out`; 1 on success, 0 when the
  // application fails or the equation is not reported to it.
  // Kit equations of their own kind (the arc-length equation) override it.
  virtual int value(double* out, ZRV2_manager_globals* context) const;
  // The constant term plus the offset: the application's constant when it is not stored here (or
  // the context reads values from outside) and the record has a handle; an internal equation never
  // asks the application.
  double constant_value(ZRV2_manager_globals* context) const;
  // The residual into `out`: 1, or 0 with 1.0 written when the application fails or the equation is
  // internal (so a failing equation never passes for a met one).
  int residual(double* out, ZRV2_manager_globals* context) const;
  double residual_value(ZRV2_manager_globals* context) const;
  // Type 0; then, for an application equation whose constant is not stored, the application's type.
  int refresh_type(ZRV2_manager_globals* context);
  // The application's bounds of an inequality; the callback's status (0 without a handle).
  int maximum(double* out, ZRV2_manager_globals* context) const;
  int minimum(double* out, ZRV2_manager_globals* context) const;
  // (old, new) through e_status when a handle is present, the equation is not profile-owned and the
  // values differ.
  void report_status(int old_status, int new_status, ZRV2_manager_globals* context) const;
  // Stores the handle and sets or clears the handle-present flag.
  void set_handle(void* application_handle);
  bool is_profile_owned() const { return (flags & kProfileOwned) != 0; }
  bool has_handle() const { return (flags & kHandlePresent) != 0; }

  double constant = 0.0;
  unsigned char flags = 0;
  double offset = 0.0;
  int type = kLinear;
  void* handle = nullptr;
};
