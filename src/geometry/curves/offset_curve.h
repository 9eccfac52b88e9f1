#pragma once
// Offset curves: the curve at a signed distance d from a base curve along its right-hand normal
// (T.y, -T.x). OFFSET_PARAMETRIC (16) offsets a parametric curve or spline, OFFSET_ELLIPSE (17) an
// ellipse. An offset may be an offset of an offset (its parent); the base curve is the root of that
// chain, and the stored distance of an offset is its distance from the base curve.

#include "geometry/objects/geometry.h"

class ZRV2_SI_bound_handler;

class ZRV2_offset_curve : public ZRV2_geometry {
 public:
  using ZRV2_geometry::ZRV2_geometry;
  // The geometry part copied from source (with another solve state when given).
  ZRV2_offset_curve(const ZRV2_geometry& source, ZRV2_geometry* base, ZRV2_geometry* parent,
                    ZRV2_solve_state* state = nullptr);
  ZRV2_offset_curve& operator=(const ZRV2_offset_curve&) = delete;

  virtual double total_offset_distance() { return 0.0; }

  // An offset curve follows its base: a commit leaves it and its transform records as they are.
  void bake_transform() override {}
  // The current distance (transformed) becomes `distance` through the radius change of the current
  // record; every offset kind, a kit-made copy of one too, moves its distance this way.
  void move_offset_to(double distance, int move) override;

  int reference_kind() const override { return 3; }
  bool keeps_size() override;
  void position_record(ZRV2_position_record& out, int n) override;
  void adjust_transform(ZRV2_transform_2d& t, int flag) override;
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                int side) override;
  void third_derivative_estimate(double t, ZRV2_vector_2d& out) override;
  void evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int side) override;
  ZRV2_vector_2d& curve_direction(ZRV2_vector_2d& out, int transformed) override;
  bool limits(double& maximum, double& minimum) override;
  bool bounded_limits(double& maximum, double& minimum) override;
  bool has_bounds() override;
  double period() override;
  int discontinuity_count() override;
  double parameter_tolerance() override;
  ZRV2_vector_2d& tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) override;
  ZRV2_geometry* base_curve() override { return base_ != nullptr ? base_ : this; }
  ZRV2_geometry* offset_owner() override { return parent_ != nullptr ? parent_ : this; }
  void set_offset_owner(ZRV2_geometry* parent) override;
  ZRV2_vector_2d& offset_point(ZRV2_vector_2d& out, double t, int transformed) override;

  // The base's values at t (each optional) carried along its normal by d.
  void offset_evaluation(double t, double d, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                         int transformed, int side);

 protected:
  ZRV2_geometry* base_ = nullptr;    // not owned
  ZRV2_geometry* parent_ = nullptr;  // not owned
};

class ZRV2_orig_offset_curve : public ZRV2_offset_curve {
 public:
  using ZRV2_offset_curve::ZRV2_offset_curve;
  // Side and distance copied from source when it is an offset; no extensions, no handler.
  ZRV2_orig_offset_curve(const ZRV2_geometry& source, ZRV2_geometry* base, ZRV2_geometry* parent,
                         ZRV2_solve_state* state = nullptr);
  ~ZRV2_orig_offset_curve() override;

  // Side from the owner, then the extension parameters and the limit handler.
  virtual void refresh_offset_data();
  // Reports the solved side and relative distance to the owner.
  virtual void output_offset_data(int flags, int flag);
  double total_offset_distance() override;

  ZRV2_end_extension* min_end_extension() override { return min_extension_; }
  ZRV2_end_extension* max_end_extension() override { return max_extension_; }
  void set_min_end_extension(ZRV2_end_extension* extension) override;
  void set_max_end_extension(ZRV2_end_extension* extension) override;
  void update_end_extensions() override;
  int refresh_end_extensions() override;
  int output_offset_result(int moved, int flag) override;
  int offset_side() override { return side_; }
  int offset_sign() override { return offset_distance(1) < 0.0 ? -1 : 1; }
  double offset_distance(int transformed) override;
  void set_offset_data(double distance, int side) override;
  void refresh_offset_side() override;
  void load_from_owner() override;
  int limit_handler(ZRV2_SI_bound_handler** out) override;
  void update_limit_handler() override;
  void rebuild_bounds() override;
  void set_regeneration_state(int state) override { regeneration_state_ = state; }
  int regeneration_state() override { return regeneration_state_; }
  bool is_regenerated() override;
  void set_offset_distance_data(double distance) override { distance_ = distance; }
  // Replaces (and frees) the limit handler.
  void set_limit_handler(ZRV2_SI_bound_handler* handler);

 protected:
  // The commit of the kinds that own their distance: the moved distance becomes the stored one.
  void bake_offset_distance();
  // The side codes of the offset's kind for a negative and a non-negative distance.
  virtual int side_below() const { return 0; }
  virtual int side_above() const { return 1; }
  // The most levels of parents a distance read from the owners goes up.
  static constexpr int kChainBudget = 1 << 16;
  // Hands the handler's range to the enabled extensions.
  void adopt_handler_range();

  int side_ = 0;
  double distance_ = 0.0;
  ZRV2_end_extension* min_extension_ = nullptr;     // owned
  ZRV2_end_extension* max_extension_ = nullptr;     // owned
  ZRV2_SI_bound_handler* limit_handler_ = nullptr;  // owned
  int regeneration_state_ = 0;
};

class ZRV2_offset_ellipse : public ZRV2_orig_offset_curve {
 public:
  // A new application-owned offset ellipse without base or parent.
  ZRV2_offset_ellipse(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  using ZRV2_orig_offset_curve::ZRV2_orig_offset_curve;

  // Commits the moved offset distance as the curve's own and clears the transform records.
  void bake_transform() override { bake_offset_distance(); }

  int discontinuity_count() override { return 0; }
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;

 protected:
  int side_below() const override { return 2; }
  int side_above() const override { return 3; }
};

class ZRV2_offset_parametric : public ZRV2_orig_offset_curve {
 public:
  // A new application-owned offset curve without base or parent.
  ZRV2_offset_parametric(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  using ZRV2_orig_offset_curve::ZRV2_orig_offset_curve;

  // Commits the moved offset distance as the curve's own and clears the transform records.
  void bake_transform() override { bake_offset_distance(); }

  void discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                          ZRV2_vector_2d* after, int transformed) override;
  double discontinuity_side_parameter(int index, int side) override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
};

// A kit-internal copy of an offset curve: answers from the copied curve, moved by its own transform.
class ZRV2_copy_offset_curve : public ZRV2_offset_curve {
 public:
  explicit ZRV2_copy_offset_curve(ZRV2_geometry& copied);

  ZRV2_geometry* underlying_geometry() override { return copied_; }
  ZRV2_geometry* base_curve() override { return copied_->base_curve(); }
  ZRV2_geometry* offset_owner() override { return copied_->offset_owner(); }
  void discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                          ZRV2_vector_2d* after, int transformed) override;
  double discontinuity_side_parameter(int index, int side) override;
  int offset_side() override { return copied_->offset_side(); }
  int offset_sign() override { return copied_->offset_sign(); }
  double offset_distance(int transformed) override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;

 private:
  ZRV2_geometry* copied_;  // not owned
};

// The point and derivatives (each optional) at t of an offset's base curve, as the offset reads them: a
// circle as the ellipse with both radii its radius, a line as its point plus t times its direction.
void zrv2_offset_base_values(ZRV2_geometry* base, double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1,
                             ZRV2_vector_2d* d2, int transformed, int side);
// The parameter of the curve nearest `point` among 101 samples of its limits (the first on ties).
double zrv2_nearest_sample_parameter(ZRV2_geometry* curve, const ZRV2_vector_2d& point);
// The offset's distance minus its parent's (both transformed).
double zrv2_relative_offset_distance(ZRV2_geometry* offset);
