#pragma once
// The geometry of a parametric curve whose shape belongs to the application (kind PARAMETRIC), and the
// base of the curves that carry end-extension records and limit handlers (the ellipse, the conic, the
// spline and the copy of a curve). The solver keeps the curve's direction, range and period as last
// read from the owner, asks the owner for points and derivatives and moves the curve rigidly by its
// current transform. Each curve owns its parameter map, limit handlers, extension records and
// evaluation cache and destroys them before its geometry part; the geometry node owns the curve.

#include <cstdint>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

class ZRV2_SI_bound_handler;
class ZRV2_parameter_map;
class ZRV2_evaluation_cache;

class ZRV2_parametric : public ZRV2_geometry {
 public:
  // Built with placeholder data (range -1 to 1, direction (1, 0), bounded) until load_from_owner.
  using ZRV2_geometry::ZRV2_geometry;
  // Copies the geometry part, the map, the stored data and the cache; limit handlers and extension
  // records are not copied. The second form attaches the copy to another solve state.
  ZRV2_parametric(const ZRV2_parametric& other);
  ZRV2_parametric(const ZRV2_parametric& other, ZRV2_solve_state* state);
  ~ZRV2_parametric() override;
  ZRV2_parametric& operator=(const ZRV2_parametric&) = delete;

  // Rebuilds the parameter map after the owner regenerated the curve.
  virtual void rebuild_parameter_map();
  // The curve's parameter map and evaluation cache (made on first use).
  ZRV2_parameter_map& parameter_map();
  ZRV2_evaluation_cache& evaluation_cache();

  // ---- The curve proper ----
  int reference_kind() const override { return 3; }
  bool keeps_size() override { return true; }
  // The point at the lower limit and the stored direction under record n (phase 1, 2 or 7 meanwhile).
  void position_record(ZRV2_position_record& out, int n) override;
  // Takes the rotated direction as the stored one and forgets the cached evaluations.
  void commit_position() override;
  // The owner defines the shape, so a commit cannot rewrite it: the transform records stay, folded
  // through the position cache when there is one.
  void bake_transform() override;
  // Extension records first, then (side 0 or 1) the one-sided value at a discontinuity, else the
  // curve proper.
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                int side) override;
  // The owner's answer at the normalised parameter, untransformed, through the evaluation cache (which
  // holds unmapped values at mapped parameters); evaluate() applies the transform.
  void evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int side) override;
  ZRV2_vector_2d& curve_direction(ZRV2_vector_2d& out, int transformed) override;
  // Stored limits (the owner's while the read-from-owner switch is on), enabled extensions replacing
  // their end; true when bounded or an extension record exists.
  bool limits(double& maximum, double& minimum) override;
  bool bounded_limits(double& maximum, double& minimum) override;
  // limits() moved off a discontinuity that starts at an end of a bounded curve.
  bool cached_limits(double& maximum, double& minimum) override;
  bool has_bounds() override;
  double period() override { return period_; }
  int discontinuity_count() override;
  // Discontinuity `index` (0-based): the side-0 parameter and point; `before` and `after` the first
  // derivatives of the lower and the upper piece; mapped by the current transform when in a phase.
  void discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                          ZRV2_vector_2d* after, int transformed) override;
  double discontinuity_side_parameter(int index, int side) override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
  // Direction, range, period and discontinuities from the owner; internal curves keep their data.
  void load_from_owner() override;
  double parameter_tolerance() override { return curve_tolerance_; }
  void refresh_parameter_tolerance() override;
  void update_limit_handler() override;
  void rebuild_bounds() override;
  void set_regeneration_state(int state) override { regeneration_state_ = state; }
  int regeneration_state() override { return regeneration_state_; }
  bool is_regenerated() override;
  bool needs_regeneration() override;
  // The extended handler's range written back into the limits (or the enabled extensions' ends).
  void adopt_handler_range();
  // The 1-based number of the discontinuity that t lies at (within the parameter tolerance of its
  // two side parameters, wrapped on a closed curve), -1 at the start of an extension record, 0 at
  // none. `kind` (optional) gets 1 for a smooth junction, 2 for a corner.
  int discontinuity_at(double t, int* kind);
  // One-sided value at a discontinuity within the tolerance of t; false when t is at none.
  bool evaluate_at_discontinuity(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                 int transformed, int side);

  void third_derivative_estimate(double t, ZRV2_vector_2d& out) override;
  double map_parameter_out(double t) override;
  double map_parameter_in(double t) override;
  double normalise_parameter(double t) override;
  bool has_evaluation_cache() override;
  void cached_evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2) override;
  void cache_evaluation(double t, const ZRV2_vector_2d* point, const ZRV2_vector_2d* d1,
                        const ZRV2_vector_2d* d2) override;
  void clear_evaluation_cache() override;
  void suspend_evaluation_cache() override;
  void resume_evaluation_cache() override;

  ZRV2_end_extension* min_end_extension() override { return min_extension_; }
  ZRV2_end_extension* max_end_extension() override { return max_extension_; }
  // Store a record, freeing the one it replaces (the curve owns its records).
  void set_min_end_extension(ZRV2_end_extension* extension) override;
  void set_max_end_extension(ZRV2_end_extension* extension) override;
  // Re-reads the variable parameters of the existing records, then the parameter tolerance.
  void update_end_extensions() override;
  // Re-reads both records from the owner: the ZRV_PARA_EXT_UPDATE_* bits of both ends.
  int refresh_end_extensions() override;

  // The extended handler while an extension is enabled, else the plain one; 1 when one exists.
  int limit_handler(ZRV2_SI_bound_handler** out) override;
  // Each replaces (and frees) the handler it holds.
  void set_limit_handler(ZRV2_SI_bound_handler* handler);
  void set_extended_limit_handler(ZRV2_SI_bound_handler* handler);

  bool min_extension_enabled() const;
  bool max_extension_enabled() const;
  bool extension_enabled() const { return min_extension_enabled() || max_extension_enabled(); }

 protected:
  ZRV2_end_extension* min_extension_ = nullptr;
  ZRV2_end_extension* max_extension_ = nullptr;
  ZRV2_SI_bound_handler* limit_handler_ = nullptr;           // owned
  ZRV2_SI_bound_handler* extended_limit_handler_ = nullptr;  // owned
  ZRV2_parameter_map* parameter_map_ = nullptr;              // owned
  ZRV2_evaluation_cache* evaluation_cache_ = nullptr;        // owned

  // Stored data of the curve proper as last read from the owner.
  ZRV2_vector_2d stored_direction_{1.0, 0.0};  // unit
  double upper_limit_ = 1.0;
  double lower_limit_ = -1.0;
  std::int32_t bounded_ = 1;  // 0 for a closed (periodic) curve
  double period_ = 0.0;       // written only for closed curves
  // max(upper - lower, |upper|, |lower|) x the relative tolerance; for the placeholder range 2 x eps.
  double curve_tolerance_ = 2.0 * ZRV2_manager_globals::kRelativeTolerance;
  std::int32_t regeneration_state_ = 0;  // 0 = not regenerated

 private:
  // Maps a value read untransformed through the current transform unless that is the identity.
  void place_through_transform(ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2) const;
};

// Takes a curve's evaluation cache out of use for a scope (looking through copies to the curve
// proper) and puts it back at the end.
class ZRV2_evaluation_cache_guard {
 public:
  explicit ZRV2_evaluation_cache_guard(ZRV2_geometry* geometry);
  ~ZRV2_evaluation_cache_guard();
  ZRV2_evaluation_cache_guard(const ZRV2_evaluation_cache_guard&) = delete;
  ZRV2_evaluation_cache_guard& operator=(const ZRV2_evaluation_cache_guard&) = delete;

 private:
  ZRV2_geometry* suspended_ = nullptr;
};

// The parametric curve behind g, or null when g is not one of the curve classes.
ZRV2_parametric* zrv2_as_parametric(ZRV2_geometry* g);
