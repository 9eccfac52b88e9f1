#pragma once
// The spline geometry (kind SPLINE): a polynomial or rational B-spline curve in the plane, open
// (bounded) or periodic, answered from its own B-spline data rather than from the application. The
// geometry node owns the spline; the spline owns its B-spline data, its discontinuity list, five
// regular snapshot records (saved, initial, three phase groups) and the creation snapshot. The
// evaluation override, when set, points into the creation snapshot and is never freed through it.
//
// Conventions: degree p = order - 1; n control points and n + order knots U[0..n+p]; parameter range
// [U[p], U[n]]; control points held as (w x, w y, w); a control point reads as (X / W, Y / W) when
// W > 0, else (0, 0). A periodic spline is the same data marked unbounded, its parameters reduced
// modulo U[n] - U[p].

#include <cstdint>
#include <memory>

#include "foundation/containers/point_array.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/newton/bspline.h"
#include "geometry/curves/parametric.h"

class ZRV2_spline_data_snapshot;

class ZRV2_spline : public ZRV2_parametric {
 public:
  // An empty spline of kind SPLINE bound to its outside owner (internal when internal_flag is 1):
  // no curve until the first set_data, scaling mode 0, scale direction (0, 0), five empty records.
  ZRV2_spline(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context, int internal_flag = 0);
  // Copies: periodicity, rationality, order, control points (through the source's current
  // transform), weights, knots and scaling mode of the source, defined at once with recapture.
  ZRV2_spline(const ZRV2_spline& other);
  ZRV2_spline(const ZRV2_spline& other, ZRV2_solve_state* state);
  ZRV2_spline& operator=(const ZRV2_spline&) = delete;
  ~ZRV2_spline() override;

  // ---- Definition and derived data ----
  // Creates the own curve if missing (else clears it); degree order - 1, the n + order knots, the
  // homogeneous control points (w x, w y, w) (weights null: all 1); then update_derived_data.
  void set_data(int periodic, int rational, int order, int n, const ZRV2_vector_2d* points, const double* weights,
                const double* knots, int recapture);
  // Rational and bounded flags, limits, period and discontinuity list from the active curve; the
  // owner refresh; with recapture a full capture of the five regular records.
  void update_derived_data(int periodic, int rational, int recapture);
  // Replaces all n + order knots of the own curve, keeping degree and control points; limits, period
  // and discontinuities stay as they were. Nothing without a curve or knots.
  void set_knot_vector(const double* knots);
  // remove 0: evaluate the creation snapshot's curve (the snapshot must exist); 1: the own curve
  // again. Then update_derived_data with the flags, no recapture.
  void use_creation_shape(int periodic, int rational, int remove);

  // ---- Services ----
  // Point and derivatives 0..k at u, untransformed, from the lower (side 0) or upper span; entries
  // beyond the degree are (0, 0). False for a null output or k < 0.
  bool evaluate_derivatives(double u, int k, ZRV2_vector_2d* out, int side);
  // Distinct interior knots of the own curve of multiplicity at least p - k + 1, ascending: where
  // derivative k may jump. The count always, the values when `parameters` is given.
  void discontinuities_of_order(int k, int* count, double* parameters);
  // Each homogeneous control point := M (X, Y, W), M row-major 3x3. Flags, limits and
  // discontinuities are left as they are. A null matrix does nothing.
  void apply_matrix(const double* matrix);
  // Value at u of basis function N(i) of the own curve (Cox-de Boor); 0 without a curve.
  double basis_function(int i, double u);
  // One-sided data at discontinuity `index` (counted from 1): side 0 lower, else upper. The lower
  // side of a periodic join is evaluated at U[n]. Outputs may be null.
  void discontinuity_side_data(int index, int side, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* d1,
                               ZRV2_vector_2d* d2, int transformed);

  // ---- Snapshots ----
  // Full capture (with the record's curve rebuilt); structure 1 also keeps periodicity and rationality.
  void capture_snapshot(ZRV2_spline_data_snapshot* record, int structure);
  // Makes (or replaces) the creation snapshot and captures it with structure.
  void create_creation_snapshot();
  // Full capture, without structure, of the saved, initial and three phase records, in this order.
  void capture_all_snapshots();
  void capture_saved_snapshot();
  void capture_initial_snapshot();
  void restore_saved_snapshot();
  void restore_initial_snapshot();
  // Light capture into / restore from the phase record of the current solve phase.
  void save_phase_snapshot();
  void exchange_saved_snapshot();
  void exchange_initial_snapshot();
  void swap_saved_and_initial();
  // The phase record for a solve-phase code: 2 for codes 2, 5, 6; 3 for 7, 8, 9; else 1.
  static int phase_snapshot_number(int phase);

  // Control points of the saved (which 0) or initial (which 1) record; false, out untouched, when
  // that record was never captured.
  virtual bool snapshot_points(int which, ZRV2_small_point_array& out);
  // Writes points into the saved (0) or initial (1) record; false when it was never captured.
  virtual bool store_snapshot_points(int which, const ZRV2_small_point_array& points);
  // Restores the saved record; false when it was never captured.
  virtual bool restore_base_snapshot();
  // ---- candidate checks (post) ----
  // Reloads the control points, knots and weights from the snapshot of the present solve phase;
  // false when there is none.
  virtual bool restore_phase_snapshot();
  // ---- end candidate checks ----

  // ---- Data access ----
  ZRV2_bspline_curve* own_curve() const { return curve_.get(); }
  // The evaluation override when set, else the own curve (null before the first definition).
  ZRV2_bspline_curve* active_curve() const;
  ZRV2_spline_data_snapshot* saved_snapshot() const { return saved_.get(); }
  ZRV2_spline_data_snapshot* initial_snapshot() const { return initial_.get(); }
  ZRV2_spline_data_snapshot* phase_snapshot(int number) const;  // 1-3
  ZRV2_spline_data_snapshot* creation_snapshot() const { return creation_.get(); }
  int scaling_mode() const { return scaling_mode_; }
  // 0 none, 1 scalable, 2 uni-scalable (from ZRV_BS_RIGIDITY_SCALABLE / _UNI_SCALABLE).
  void set_scaling_mode(int mode) { scaling_mode_ = mode; }
  bool periodic() const { return bounded_ == 0; }
  double upper_limit() const { return upper_; }
  double lower_limit() const { return lower_; }
  const Tarnis::zrv2::matrix::v1::vector& discontinuity_list() const { return discontinuities_; }

  // ---- Geometry interface ----
  void bake_transform() override;
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                int side) override;
  // Untransformed point and derivatives of the active curve, left-continuous.
  void evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int side) override;
  ZRV2_vector_2d& curve_direction(ZRV2_vector_2d& out, int transformed) override;
  bool limits(double& maximum, double& minimum) override;
  bool bounded_limits(double& maximum, double& minimum) override;
  bool has_bounds() override;
  double period() override { return period_; }
  int discontinuity_count() override { return discontinuity_count_; }
  // Discontinuity `index` counted from 0 (the geometry interface's numbering): its parameter, the
  // point, and the first derivative of the lower (before) and upper (after) side.
  void discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                          ZRV2_vector_2d* after, int transformed) override;
  ZRV2_vector_2d& scaling_direction(ZRV2_vector_2d& out, int transformed) override;
  // Stores the direction normalised (a zero vector becomes (1, 0)).
  void set_scaling_direction(const ZRV2_vector_2d& direction) override;
  int spline_is_rational() override { return rational_; }
  int spline_order() override;
  int spline_control_point_count() override;
  ZRV2_vector_2d& spline_control_point(ZRV2_vector_2d& out, int index, int transformed) override;
  double spline_weight(int index) override;
  double spline_knot(int index) override;
  void set_spline_control_point(int index, const ZRV2_vector_2d& point) override;
  void set_spline_control_points(const ZRV2_vector_2d* points, int count) override;
  // Every weight from n values, keeping every control point's position.
  void set_spline_weights(const double* weights) override;
  void set_spline_knot(int index, double value) override;
  void transform_spline(const ZRV2_transform_2d& transform) override;
  // 0 unlike, 1 same structure, 2 same structure with reversed knots (with knot_flag).
  int spline_compatibility(ZRV2_geometry* other) override;
  int spline_compatibility(ZRV2_geometry* other, int knot_flag);
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
  void load_from_owner() override;
  ZRV2_vector_2d& spline_scale_direction(ZRV2_vector_2d& out) override;
  ZRV2_vector_2d& spline_scale_direction_current(ZRV2_vector_2d& out) override;
  double parameter_tolerance() override { return parameter_tolerance_; }
  void refresh_parameter_tolerance() override;
  ZRV2_spline* as_spline() override { return this; }
  void cached_evaluate(double, ZRV2_vector_2d*, ZRV2_vector_2d*, ZRV2_vector_2d*) override {}
  void clear_evaluation_cache() override {}

 private:
  void make_records();
  void copy_from(ZRV2_spline& source);
  // Evaluation of `curve` at u up to derivative `order` (0-2) from the left (side 0) or right span;
  // zeros when the curve cannot be evaluated.
  static void evaluate_curve(ZRV2_bspline_curve* curve, double u, int side, ZRV2_vector_2d* point, ZRV2_vector_2d* d1,
                             ZRV2_vector_2d* d2);
  // Maps a point through, and turns derivatives by, the current transform (when asked, in a phase
  // other than 0, and when the transform is not the identity).
  void apply_current_transform(ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed);
  double wrap_parameter(double u, const ZRV2_bspline_curve* curve) const;

  std::int32_t rational_ = 0;                  // the flag given to set_data
  std::unique_ptr<ZRV2_bspline_curve> curve_;  // own B-spline data
  std::int32_t discontinuity_count_ = 0;
  Tarnis::zrv2::matrix::v1::vector discontinuities_;  // ascending parameters
  ZRV2_bspline_curve* override_ = nullptr;            // creation snapshot's curve, not owned
  std::unique_ptr<ZRV2_spline_data_snapshot> saved_;
  std::unique_ptr<ZRV2_spline_data_snapshot> initial_;
  std::unique_ptr<ZRV2_spline_data_snapshot> phase1_;    // phases 0, 1, 3, 4 and others
  std::unique_ptr<ZRV2_spline_data_snapshot> phase2_;    // phases 2, 5, 6
  std::unique_ptr<ZRV2_spline_data_snapshot> phase3_;    // phases 7, 8, 9
  std::unique_ptr<ZRV2_spline_data_snapshot> creation_;  // null until create_creation_snapshot
  ZRV2_vector_2d scale_direction_;                       // unit once set; (0, 0) before
  std::int32_t scaling_mode_ = 0;
  // Parametric part kept by the spline.
  double upper_ = 1.0;
  double lower_ = -1.0;
  std::int32_t bounded_ = 1;
  double period_ = 0.0;
  double parameter_tolerance_ = 0.0;
  ZRV2_vector_2d direction_;          // reference direction of the own data
  ZRV2_bspline_point_array scratch_;  // evaluate_derivatives output; its heap block is kept for reuse
};

// Every control point of a spline, read through spline_control_point with the transform applied
// (read it inside a phase-0 scope for the own points); answers the count. A null geometry gives none.
int zrv2_read_spline_control_points(ZRV2_geometry* spline, ZRV2_small_point_array& out);
// Sets every control point of a spline from the array (the spline updates its evaluation record).
void zrv2_set_spline_control_points(ZRV2_geometry* spline, const ZRV2_small_point_array& points);
