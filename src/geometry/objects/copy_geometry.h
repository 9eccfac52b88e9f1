#pragma once
// A light, always solver-internal proxy for another geometry (its target): it carries transform
// records of its own, so that the solver can move, turn and resize the copy freely while every
// question about the shape is answered from the target's untransformed data. A copy never reports
// to an owner and never writes into its target. The target is never another copy (construction
// follows underlying_geometry to the end of the chain) unless set with set_target_direct.

#include <memory>

#include "geometry/objects/geometry.h"

// Base of the one auxiliary object a copy may own; deleted with the copy.
class ZRV2_copy_auxiliary {
 public:
  virtual ~ZRV2_copy_auxiliary() = default;
};

class ZRV2_copy_geometry : public ZRV2_geometry {
 public:
  // construct_empty: kind 19, no target, no extension copies.
  ZRV2_copy_geometry();
  // construct_copy_of: base data of g, target = g's underlying geometry, owner bits 0.
  explicit ZRV2_copy_geometry(ZRV2_geometry& g);
  ~ZRV2_copy_geometry() override;

  static std::unique_ptr<ZRV2_copy_geometry> construct_copy_of(ZRV2_geometry& g);
  static std::unique_ptr<ZRV2_copy_geometry> construct_empty();

  // Re-targets: solve state and base data from g, target = g's underlying geometry, owner bits 0;
  // the extension copies stay. A null g leaves the copy unchanged.
  void set_target(ZRV2_geometry* g);
  // The same, with g itself as the target even when g is a copy.
  void set_target_direct(ZRV2_geometry* g);

  ZRV2_geometry* target() const { return target_; }
  ZRV2_copy_auxiliary* auxiliary() const { return auxiliary_.get(); }
  void set_auxiliary(std::unique_ptr<ZRV2_copy_auxiliary> object) { auxiliary_ = std::move(object); }

  // Forwarded to the target.
  int reference_kind() const override;
  bool is_internal() const override;
  bool allow_zero_radius() override;
  void set_scaling_direction(const ZRV2_vector_2d& direction) override;
  int pattern_flag() override;
  int pattern_sense() override;
  int normalise_pattern_angle(double& angle) override;
  void clear_evaluation_cache() override;
  double map_parameter_out(double t) override;
  double map_parameter_in(double t) override;
  double normalise_parameter(double t) override;
  int parameter_piece(double t) override;
  int output_offset_result(int group_value, int owner_flag) override;
  ZRV2_transform_2d& relative_transform_value(ZRV2_transform_2d& out, int transformed) override;

  // Target's untransformed value, then the copy's own current transform on request.
  ZRV2_vector_2d& point_position(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& line_point(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& line_direction(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& circle_center(ZRV2_vector_2d& out, int transformed) override;
  double circle_radius(int transformed) override;
  ZRV2_vector_2d& ellipse_center(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& ellipse_direction(ZRV2_vector_2d& out, int transformed) override;
  double ellipse_major_radius(int transformed) override;
  double ellipse_minor_radius(int transformed) override;
  ZRV2_vector_2d& scaling_direction(ZRV2_vector_2d& out, int transformed) override;
  double pattern_value(int transformed) override;
  void patt2d_values(double& first, double& second, int transformed) override;
  ZRV2_vector_2d& pattern_direction(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& pattern_centre(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& spline_control_point(ZRV2_vector_2d& out, int index, int transformed) override;
  // Spline queries answered by the target (0 without one); transform_spline does nothing for a copy.
  int spline_is_rational() override;
  int spline_order() override;
  int spline_control_point_count() override;
  double spline_weight(int index) override;
  double spline_knot(int index) override;
  int spline_compatibility(ZRV2_geometry* other) override;
  // A copied conic answers for its shape as the conic it copies: the marker that lands a piece held on
  // the copy compares the two conics by type, rho and control points.
  int conic_type() override;
  bool conic_has_rho() override;
  int conic_shape() override;
  double conic_rho() override;
  void conic_rho_range(double& lower, double& upper) override;
  int conic_control_point_count() override;
  ZRV2_vector_2d& conic_control_point(ZRV2_vector_2d& out, int index, int transformed) override;
  ZRV2_vector_2d& reference_direction(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;

  // Sizes set through the copy's own record, from the target's untransformed value.
  void set_radius(double r, int move) override;
  void set_pattern_value(double value, int move) override;

  // The copy's own extension links.
  ZRV2_end_extension* min_end_extension() override { return min_extension_; }
  ZRV2_end_extension* max_end_extension() override { return max_extension_; }
  void set_min_end_extension(ZRV2_end_extension* extension) override { min_extension_ = extension; }
  void set_max_end_extension(ZRV2_end_extension* extension) override { max_extension_ = extension; }

  // Curve operations. A copied spline, conic, parametric curve or offset curve is evaluated from the
  // copied curve's untransformed shape (an offset with the copy's own distance) after the copy's own
  // end extensions, with the copy's own move added to points and derivatives (rotated) when the
  // placed curve is asked for; other kinds answer as any geometry does (an ellipse from its forwarded
  // centre, direction and radii). Limits, bounds, period, tolerance, corners, coincidence and the
  // limit handler are the copied geometry's; its direction and corner data take the copy's move.
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                int side) override;
  void third_derivative_estimate(double t, ZRV2_vector_2d& out) override;
  ZRV2_vector_2d& curve_direction(ZRV2_vector_2d& out, int transformed) override;
  void discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                          ZRV2_vector_2d* after, int transformed) override;
  double discontinuity_side_parameter(int index, int side) override;
  bool limits(double& maximum, double& minimum) override;
  bool bounded_limits(double& maximum, double& minimum) override;
  bool has_bounds() override;
  double period() override;
  double parameter_tolerance() override;
  int discontinuity_count() override;
  bool parameters_coincide(double t0, double t1) override;
  int limit_handler(ZRV2_SI_bound_handler** out) override;
  void update_limit_handler() override;
  void refresh_parameter_tolerance() override;

  // Offset queries of a copied offset curve (the geometry defaults otherwise). The distance is the
  // copied offset's own plus the copy's first radius change; the copy's moves stay in its own records
  // and never reach the copied offset.
  int offset_side() override;
  int offset_sign() override;
  double offset_distance(int transformed) override;
  ZRV2_vector_2d& offset_point(ZRV2_vector_2d& out, double t, int transformed) override;
  // Those of the underlying geometry, so that a copy is followed back to the first curve that is not one.
  ZRV2_geometry* original_curve() override;
  ZRV2_geometry* copied_curve() override;

  ZRV2_geometry* base_curve() override;
  ZRV2_geometry* offset_owner() override;
  ZRV2_geometry* underlying_geometry() override;

  // Nothing for a copy.
  void commit_position() override {}
  void load_from_owner() override {}
  void store_relative_transform(const ZRV2_transform_2d&) override {}
  void suspend_evaluation_cache() override {}
  void resume_evaluation_cache() override {}

  // Baking a copy takes the target's records 0-2.
  void bake_transform() override;
  bool sync_from_target() override;
  double scale_factor(int transformed) override;

 private:
  void take_target(ZRV2_geometry* g, bool direct);
  bool has_target() const { return target_ != nullptr && target_ != this; }
  bool target_is_offset() const;
  // The copied geometry is a spline, conic, parametric curve (a copy of one too) or offset curve, whose
  // evaluation the copy forwards.
  bool copies_curve() const;
  // Point mapped and derivatives rotated by the copy's own move when the placed geometry is asked for.
  void place_values(ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed) const;
  ZRV2_vector_2d& own_direction(ZRV2_vector_2d& out, int transformed) const;

  ZRV2_geometry* target_ = nullptr;
  // Owned copies of the target's end-extension records (null when it has none); the setters replace
  // the links without freeing.
  ZRV2_end_extension* min_extension_ = nullptr;
  ZRV2_end_extension* max_extension_ = nullptr;
  std::unique_ptr<ZRV2_copy_auxiliary> auxiliary_;
};
