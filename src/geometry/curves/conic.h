#pragma once
// The conic geometry (kind CONIC): a rational quadratic Bezier arc over three control points whose
// middle weight is rho / (1 - rho), with its conic type, shape class, admissible rho range and derived
// data (axis direction, eccentricity, near vertex, near focus, valid while their mask bits are set).
// Five snapshot records keep copies of the control points and rho: 0 and 1 for the conic node, 2-4
// for the solve phases. The geometry node owns the conic; the conic owns its records.

#include <array>
#include <vector>

#include "foundation/containers/point_array.h"
#include "geometry/curves/parametric.h"

class ZRV2_conic : public ZRV2_parametric {
 public:
  // One saved copy of the conic's control points and rho; bound to its conic by the first full capture.
  struct snapshot {
    ZRV2_conic* conic = nullptr;  // null until capture_all_snapshots
    ZRV2_small_point_array points;
    double rho = 0.0;
  };

  // From scratch: BEZIER type, PARABOLA shape, rho range [a, 1 - a] with a the angular resolution, no
  // control points, rho 0.
  ZRV2_conic(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context, int internal_flag);
  // Copy of another conic for the given solve state: shape, range, type, control points and rho (set
  // through set_conic_rho); empty snapshots.
  ZRV2_conic(const ZRV2_conic& other, ZRV2_solve_state* state);
  ~ZRV2_conic() override;

  // ---- Conic slots of the geometry ----
  int conic_type() override { return type_; }
  bool conic_has_rho() override { return type_ < 3; }
  int conic_shape() override { return shape_; }
  // Clamps into the rho range; unless the type is FIXED_SHAPE_BEZIER the shape follows rho.
  void set_conic_rho(double rho) override;
  double conic_rho() override { return rho_; }
  void conic_rho_range(double& lower, double& upper) override;
  int conic_control_point_count() override { return static_cast<int>(points_.size()); }
  ZRV2_vector_2d& conic_control_point(ZRV2_vector_2d& out, int index, int transformed) override;
  void set_conic_control_point(int index, const ZRV2_vector_2d& point) override;
  void bake_transform() override;
  // Recomputes the derived data and its mask; nothing without rho.
  void rebuild_conic() override;
  // Applies the current transform to the control points and the axis direction.
  void transform_conic(const ZRV2_transform_2d& transform) override;
  double conic_value_1() override { return eccentricity_; }
  ZRV2_vector_2d& conic_point_1(ZRV2_vector_2d& out) override;
  ZRV2_vector_2d& conic_point_2(ZRV2_vector_2d& out) override;

  // ---- Curve slots ----
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                int side) override;
  // The Bezier evaluation of the stored data, untransformed; evaluate carries it through the current
  // transform in a solve phase other than 0.
  void evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int side) override;
  ZRV2_vector_2d& curve_direction(ZRV2_vector_2d& out, int transformed) override;
  // [0, 1], widened by enabled end extensions; always true.
  bool limits(double& maximum, double& minimum) override;
  bool bounded_limits(double& maximum, double& minimum) override;
  double period() override { return 0.0; }
  int discontinuity_count() override { return 0; }
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
  // Application-owned conics refresh their parameter tolerance, limit handler and end extensions.
  void load_from_owner() override;

  // ---- Setters used by the conic node ----
  void set_rho_range(double minimum, double maximum);
  // ELLIPSE [x, 0.5 - x], PARABOLA [0.5, 0.5], HYPERBOLA [0.5 + x, 1 - x]; other shapes keep it.
  void set_rho_range_for_shape(int shape, double margin);
  void set_type(int type);
  void set_shape(int shape) { shape_ = shape; }
  // Reallocates the control points (new ones at the origin).
  void set_control_point_count(int count);
  void set_control_points(const ZRV2_vector_2d* points, int count);
  // Point and derivatives up to order n (entries above 2 zero) at x clamped into the limits; false for
  // a null array or n < 0.
  bool evaluate_into_array(double x, int n, ZRV2_vector_2d* out);
  // The valid-data mask (ZRV_CONIC_AXIS_DIRECTION, and ECCENTRICITY | NEAR_VERTEX | NEAR_FOCUS).
  int valid_data_mask() const { return valid_mask_; }

  // ---- Snapshots 0-4 ----
  void capture_all_snapshots();
  void capture_snapshot(int which);
  void capture_phase_snapshot();
  void restore_snapshot(int which);
  // Reloads the conic data from the snapshot of the present solve phase's group (phases 2, 5 and 6;
  // 7 to 9; the others); false when it is not bound.
  virtual bool restore_phase_snapshot();
  void exchange_snapshot(int which);
  void swap_snapshots();
  const snapshot& snapshot_record(int which) const { return snapshots_[which]; }
  snapshot& snapshot_record(int which) { return snapshots_[which]; }
  // The snapshot of a solve phase: 3 for phases 2, 5, 6; 4 for 7, 8, 9; else 2.
  static int phase_snapshot_index(int phase);

  // The control points and rho of the first (which 1) or second (which 2) node snapshot; false, out
  // and rho untouched, when that snapshot is not bound.
  virtual bool bezier_record(int which, ZRV2_small_point_array& out, double& rho);
  // Writes points and rho into the first (1) or second (2) node snapshot; false when it is not bound.
  virtual bool store_bezier_record(int which, const ZRV2_small_point_array& points, double rho);

 private:
  void capture_into(snapshot& record);
  void restore_from(const snapshot& record);

  int type_;
  int shape_;
  double rho_min_;
  double rho_max_;
  double rho_ = 0.0;
  std::vector<ZRV2_vector_2d> points_;  // untransformed control points P0, P1, P2
  ZRV2_vector_2d axis_;                 // axis direction; (1, 0) until computed
  double eccentricity_ = 1.0;
  ZRV2_vector_2d near_vertex_;
  ZRV2_vector_2d near_focus_;
  int valid_mask_ = 0;
  std::array<snapshot, 5> snapshots_;
};

// Point and derivatives of the rational quadratic Bezier arc with end weights 1 and middle weight
// rho / (1 - rho) at x; false and zero outputs when rho lies within `epsilon` of 0 or 1. Any output
// may be null.
bool zrv2_bezier_conic_evaluate(const ZRV2_vector_2d& p0, const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2,
                                double rho, double epsilon, double x, ZRV2_vector_2d* point, ZRV2_vector_2d* d1,
                                ZRV2_vector_2d* d2);

// Every control point of a conic, read through conic_control_point with the transform applied (read it
// inside a phase-0 scope for the own points); answers rho. A null geometry gives no points and 0.
double zrv2_read_conic_control_points(ZRV2_geometry* conic, ZRV2_small_point_array& out);
// Sets every control point, then rho, of a conic from the array.
void zrv2_set_conic_control_points(ZRV2_geometry* conic, const ZRV2_small_point_array& points, double rho);
