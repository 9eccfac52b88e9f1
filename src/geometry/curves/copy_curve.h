#pragma once
// The copy of a parametric curve: the shape of another curve (the copied curve, possibly a copy
// itself) placed by a copy transform from its owner. Every query evaluates the copied curve and maps
// the answer from the copied curve's current reference frame onto the copy's, then by the copy's own
// current transform when the placed geometry is asked for.

#include "foundation/values/transform_2d.h"
#include "geometry/curves/parametric.h"

class ZRV2_copy_parametric : public ZRV2_parametric {
 public:
  // A kit-internal copy of `copied` under `transform`.
  ZRV2_copy_parametric(ZRV2_geometry* copied, const ZRV2_transform_2d& transform, ZRV2_solve_state* state,
                       ZRV2_manager_globals* context);
  // The application's copy: the copied curve is set later, the data are loaded from the owner.
  ZRV2_copy_parametric(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  ZRV2_copy_parametric(const ZRV2_copy_parametric&) = delete;
  ZRV2_copy_parametric& operator=(const ZRV2_copy_parametric&) = delete;

  // The copy transform: the stored one for an improper copy (1), else the map of the copied curve's
  // current reference frame onto the copy's, followed by the copy's own move when transformed (2).
  int compute_copy_transform(ZRV2_transform_2d& out, int transformed);
  bool improper() const { return improper_ != 0; }
  const ZRV2_transform_2d& stored_copy_transform() const { return stored_; }

  int reference_kind() const override { return 3; }
  bool keeps_size() override { return true; }
  void position_record(ZRV2_position_record& out, int n) override;
  void adjust_transform(ZRV2_transform_2d& t, int flag) override;
  void bake_transform() override;
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                int side) override;
  void evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int side) override;
  ZRV2_vector_2d& curve_direction(ZRV2_vector_2d& out, int transformed) override;
  void third_derivative_estimate(double t, ZRV2_vector_2d& out) override;
  bool limits(double& maximum, double& minimum) override;
  bool bounded_limits(double& maximum, double& minimum) override;
  bool has_bounds() override;
  double period() override;
  int discontinuity_count() override;
  void discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                          ZRV2_vector_2d* after, int transformed) override;
  double discontinuity_side_parameter(int index, int side) override;
  ZRV2_vector_2d& tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) override;
  void set_copied_curve(ZRV2_geometry* curve) override { copied_ = curve != this ? curve : nullptr; }
  ZRV2_geometry* original_curve() override;
  // The copied curve when its chain reaches an original; null without one or on a chain that closes on
  // itself, whose queries would otherwise go round it without end.
  ZRV2_geometry* source();
  ZRV2_geometry* copied_curve() override { return copied_ != nullptr ? copied_ : this; }
  bool is_copy_parametric() override { return true; }
  void output_copy_transform() override;
  // The current copy transform (transformed), kept in the copy until the next call.
  ZRV2_transform_2d* copy_transform() override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& reference_direction(ZRV2_vector_2d& out, int transformed) override;
  void load_from_owner() override;
  double parameter_tolerance() override;
  bool has_evaluation_cache() override;
  void suspend_evaluation_cache() override {}
  void resume_evaluation_cache() override {}

 protected:
  // The kind of the original at the end of the chain; PARAMETRIC without a copied curve or on a chain
  // that closes on itself.
  int root_kind() const override;

 private:
  // Point (optional) and vectors carried by the copy transform.
  void map(int transformed, ZRV2_vector_2d* point, ZRV2_vector_2d* a, ZRV2_vector_2d* b, ZRV2_vector_2d* c);
  // Reference frame of the copied curve's base under the stored copy transform.
  void refresh_frame();

  ZRV2_geometry* copied_ = nullptr;  // not owned
  ZRV2_transform_2d stored_;
  ZRV2_vector_2d reference_point_;
  ZRV2_vector_2d reference_direction_{1.0, 0.0};
  int improper_ = 0;
  ZRV2_transform_2d current_;
};
