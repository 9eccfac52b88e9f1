#pragma once
// End-extension records of curves: the continuation of a curve beyond one of its ends (custom, along
// the end tangent, or the end span of a B-spline continued). A curve owns at most one record per end;
// a copy geometry owns copies of its target's records.

class ZRV2_geometry;
struct ZRV2_vector_2d;

class ZRV2_end_extension {
 public:
  // Both parameters 0, enabled, provider flag clear.
  ZRV2_end_extension(ZRV2_geometry* curve, int end, int type, int start_type, int end_type);
  // Every field of source, for another curve.
  ZRV2_end_extension(ZRV2_geometry* curve, const ZRV2_end_extension& source);

  void enable() { enabled_ = 1; }
  void disable() { enabled_ = 0; }
  bool is_enabled() const { return enabled_ != 0; }
  void set_provider_flag(unsigned char flag) { provider_flag_ = flag; }
  unsigned char provider_flag() const { return provider_flag_; }

  bool starts_at_curve_end() const;
  bool has_variable_start() const;
  bool has_variable_end() const;

  void set_end_parameter(double value) { end_parameter_ = value; }
  void set_parameters(double start, double end) {
    start_parameter_ = start;
    end_parameter_ = end;
  }

  // The extension's point and derivatives at t (each output optional) when t lies in the extension or
  // at the junction (side 0 upper piece, 1 lower piece, 2 no junction handling); false otherwise, and
  // for a disabled record or an unknown type.
  bool evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed, int side);
  // Re-reads the variable parameters from the owner; a start at the curve's end follows the curve's
  // own limit.
  void update_parameters();
  // Keeps the start parameter inside the limits of curve (or of its base curve for offset curves).
  void clamp_start_to_curve(ZRV2_geometry* curve);

  ZRV2_geometry* curve() const { return curve_; }
  int end() const { return end_; }
  int type() const { return type_; }
  int start_type() const { return start_type_; }
  int end_type() const { return end_type_; }
  double start_parameter() const { return start_parameter_; }
  double end_parameter() const { return end_parameter_; }

 private:
  friend void zrv2_set_end_extension(ZRV2_end_extension** slot, ZRV2_geometry* curve, int end, int type, int start_type,
                                     int end_type, int provider, double start, double finish);
  // The extension by type, point and both derivatives always written.
  bool evaluate_by_type(double t, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2, int transformed,
                        bool want_second);
  void evaluate_custom(double t, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2, int transformed);
  void evaluate_linear(double t, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2, int transformed);
  bool evaluate_bs_polynomial(double t, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2, int transformed,
                              bool want_second);
  // Point and derivatives carried through the curve's current transform when asked.
  void place(ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2, int transformed) const;
  // The junction rule at the start parameter; false when t is not within tolerance of it.
  bool evaluate_junction(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                         int side);

  ZRV2_geometry* curve_ = nullptr;
  int end_ = 0;
  int type_ = 0;
  int start_type_ = 0;
  int end_type_ = 0;
  double start_parameter_ = 0.0;
  double end_parameter_ = 0.0;
  int enabled_ = 1;
  unsigned char provider_flag_ = 0;
};

// Creates, updates or deletes the record of one end of curve in *slot from the owner's answers; the
// ZRV_PARA_EXT_UPDATE_* bits of the refresh. provider 1 asks the profile provider; keep_on_error keeps
// a record whose data were refused.
int zrv2_refresh_end_extension(ZRV2_end_extension** slot, ZRV2_geometry* curve, int end, int provider,
                               int keep_on_error);
// Stores the given values into *slot (a new record when empty), enabled.
void zrv2_set_end_extension(ZRV2_end_extension** slot, ZRV2_geometry* curve, int end, int type, int start_type,
                            int end_type, int provider, double start, double finish);
// The linear continuation as an array of n + 1 vectors: point, first derivative, then zeros. False when
// the record is disabled or t is not beyond the start.
bool zrv2_evaluate_linear_extension_array(ZRV2_end_extension* extension, double t, int n, ZRV2_vector_2d* out);

// A new record equal to `extension` for the same curve, owned by the caller; null for null.
ZRV2_end_extension* zrv2_copy_end_extension(const ZRV2_end_extension* extension);
// Frees a record; null is ignored.
void zrv2_delete_end_extension(ZRV2_end_extension* extension);

// Replaces a curve's limits by the end parameters of its enabled minimum-end and maximum-end records;
// limits of a curve without enabled records stay as they are.
void zrv2_extended_limits(ZRV2_geometry* curve, double& maximum, double& minimum);

// Disables the enabled records of a curve and re-enables them (see ZRV2_end_extension_guard).
void zrv2_suspend_end_extensions(ZRV2_geometry* curve, int& min_flag, int& max_flag);
void zrv2_restore_end_extensions(ZRV2_geometry* curve, int min_flag, int max_flag);

// Suspends a curve's end extensions for a scope. Nested guards find the records already disabled and
// restore nothing; at the end the records the curve then holds are re-enabled.
class ZRV2_end_extension_guard {
 public:
  explicit ZRV2_end_extension_guard(ZRV2_geometry* curve) : curve_(curve) {
    zrv2_suspend_end_extensions(curve_, min_disabled_, max_disabled_);
  }
  ~ZRV2_end_extension_guard() { zrv2_restore_end_extensions(curve_, min_disabled_, max_disabled_); }
  ZRV2_end_extension_guard(const ZRV2_end_extension_guard&) = delete;
  ZRV2_end_extension_guard& operator=(const ZRV2_end_extension_guard&) = delete;

 private:
  ZRV2_geometry* curve_;
  int min_disabled_ = 0;
  int max_disabled_ = 0;
};

// The smaller of a and b.
int zrv2_min_int(int a, int b);
// n when it is nonzero and below the limit (2 when limit is 0), else that limit.
int zrv2_capped_count(int limit, int n);
