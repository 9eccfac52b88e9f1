#pragma once
// Ends of the pieces of a curve parameter's range: plain value bounds, curve range limits (parametric,
// periodic, ellipse) and curve discontinuities. A bound answers its parameter as reached from below
// and from above, whether a value lies on it, and hands itself to a bound action by double dispatch.
// Curve bounds evaluate their curve lazily into records they own. Bounds are owned by their handler.

#include <cstddef>

#include "foundation/linalg/noncopyable.h"
#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_bound_action;
class ZRV2_discontinuity;
class ZRV2_row_help_parameter;

// A curve evaluation: parameter, point and the first two derivatives.
struct ZRV2_curve_point {
  ZRV2_curve_point() = default;
  // Evaluates the geometry at the parameter (derivatives beyond `derivatives` stay zero).
  ZRV2_curve_point(ZRV2_geometry* geometry, double parameter, int transformed, int derivatives);

  double parameter = 0.0;
  ZRV2_vector_2d point;
  ZRV2_vector_2d d1;
  ZRV2_vector_2d d2;
};

// Maps a record through the curve's current motion: the point by the whole transform, both
// derivatives by its rotation. Nothing when the transform is the identity.
void zrv2_map_curve_point(ZRV2_curve_point& record, ZRV2_geometry* curve);

// Bound states used by the bound actions.
enum ZRV2_bound_state : int {
  ZRV2_BOUND_FREE = 0,
  ZRV2_BOUND_BLOCKED = 1,   // nothing beyond it, or a limit already reported
  ZRV2_BOUND_ON = 2,        // an iterate was placed exactly on it
  ZRV2_BOUND_CROSSING = 3,  // being crossed
};

class ZRV2_bound : private Tarnis::zrv2::utility::v1::noncopyable {
 public:
  virtual ~ZRV2_bound() = default;
  virtual double value_below() = 0;  // end of the piece below
  virtual void set_value_below(double x) = 0;
  virtual double value_above() = 0;  // start of the piece above
  virtual void set_value_above(double x) = 0;
  virtual int is_at(double x, double tol) = 0;
  virtual ZRV2_discontinuity* as_discontinuity() { return nullptr; }
  virtual void accept(ZRV2_bound_action& action, double res, double eps);

  int state() const { return state_; }
  void set_state(int state) { state_ = state; }

 protected:
  ZRV2_bound() = default;
  int state_ = 0;
};

// A plain value limit.
class ZRV2_function_bound : public ZRV2_bound {
 public:
  explicit ZRV2_function_bound(double value) : value_(value) {}
  double value_below() override { return value_; }
  void set_value_below(double x) override { value_ = x; }
  double value_above() override { return value_; }
  void set_value_above(double x) override { value_ = x; }
  int is_at(double x, double tol) override;
  void accept(ZRV2_bound_action& action, double res, double eps) override;

 private:
  double value_;
};

// A bound of a curve: the curve is not owned; index is -1 for range limits.
class ZRV2_curve_bound : public ZRV2_bound {
 public:
  void accept(ZRV2_bound_action& action, double res, double eps) override;
  // Evaluates the curve at the bound (side 0 below, 1 above) once.
  virtual void evaluate_limit(int side) = 0;
  // Evaluates that side and makes it current (curve limits have one side).
  virtual void select_side(int side) = 0;
  // Frees the evaluation records.
  virtual void release_evaluation(int keep_side) = 0;
  // The current side's record; mapped through the geometry's motion (the curve's when null) when a
  // transformed result is asked and the solve phase is not 0.
  virtual void current_point(ZRV2_curve_point& out, ZRV2_geometry* geometry, int transformed) = 0;

  ZRV2_geometry* curve() const { return curve_; }
  int index() const { return index_; }

 protected:
  ZRV2_curve_bound(ZRV2_geometry* curve, int index) : curve_(curve), index_(index) {}
  ZRV2_geometry* curve_;
  int index_;
};

// The end of a curve's range at a fixed value.
class ZRV2_curve_limit : public ZRV2_curve_bound {
 public:
  ZRV2_curve_limit(ZRV2_geometry* curve, double value) : ZRV2_curve_bound(curve, -1), value_(value) {}
  ~ZRV2_curve_limit() override;
  double value_below() override { return value_; }
  void set_value_below(double x) override { value_ = x; }
  double value_above() override { return value_; }
  void set_value_above(double x) override { value_ = x; }
  // Periodic ranges compare after wrapping, with values near the upper end read as the lower end.
  int is_at(double x, double tol) override;
  void evaluate_limit(int side) override;
  void select_side(int) override {}
  void release_evaluation(int keep_side) override;
  void current_point(ZRV2_curve_point& out, ZRV2_geometry* geometry, int transformed) override;
  const ZRV2_curve_point* record() const { return record_; }

 protected:
  double value_;
  ZRV2_curve_point* record_ = nullptr;  // owned; null until evaluated
};

class ZRV2_parametric_limit : public ZRV2_curve_limit {
 public:
  using ZRV2_curve_limit::ZRV2_curve_limit;
  void accept(ZRV2_bound_action& action, double res, double eps) override;
};

// A seam of a periodic range; image is the parameter of the bound it is identified with.
class ZRV2_periodic_limit : public ZRV2_curve_limit {
 public:
  ZRV2_periodic_limit(ZRV2_geometry* curve, double value, int upper)
      : ZRV2_curve_limit(curve, value), upper_(upper), image_(value) {}
  void accept(ZRV2_bound_action& action, double res, double eps) override;
  // image + period (upper limit) or image - period (lower limit).
  double image_beyond();
  // value_below - period (upper limit) or value_above + period (lower limit).
  double wrapped_value();
  double image() const { return image_; }
  void set_image(double image) { image_ = image; }
  int upper() const { return upper_; }

 private:
  int upper_;
  double image_;
};

// 0 / 2 pi style limit of an ellipse; current_point evaluates the ellipse directly.
class ZRV2_ellipse_limit : public ZRV2_curve_limit {
 public:
  using ZRV2_curve_limit::ZRV2_curve_limit;
  void accept(ZRV2_bound_action& action, double res, double eps) override;
  void current_point(ZRV2_curve_point& out, ZRV2_geometry* geometry, int transformed) override;
};

// Discontinuity kinds (0 until classified).
enum ZRV2_discontinuity_kind : int {
  ZRV2_DISCON_UNCLASSIFIED = 0,
  ZRV2_DISCON_SMOOTH = 1,
  ZRV2_DISCON_CORNER = 2,
  ZRV2_DISCON_AT_START = 3,
  ZRV2_DISCON_AT_END = 4,
};

// Discontinuity `index` of a curve. Its side records are read from the curve on first need; the
// help-parameter records sitting on or watching it register here and are told when it ends.
class ZRV2_discontinuity : public ZRV2_curve_bound {
 public:
  ZRV2_discontinuity(ZRV2_geometry* curve, int index) : ZRV2_curve_bound(curve, index) {}
  ~ZRV2_discontinuity() override;

  double value_below() override;
  void set_value_below(double x) override;
  double value_above() override;
  void set_value_above(double x) override;
  int is_at(double x, double tol) override;
  ZRV2_discontinuity* as_discontinuity() override { return this; }
  // Classifies first, then smooth and range-end kinds visit as discontinuity, corners as corner.
  void accept(ZRV2_bound_action& action, double res, double eps) override;
  void evaluate_limit(int side) override;
  void select_side(int side) override;
  void release_evaluation(int keep_side) override;
  void current_point(ZRV2_curve_point& out, ZRV2_geometry* geometry, int transformed) override;

  // The kind, classifying it first when 0.
  int kind(double res, double eps);
  int stored_kind() const { return kind_; }
  int nearly_smooth() const { return nearly_smooth_; }
  int has_gap();
  double current_parameter();
  int current_side() const { return current_side_; }
  void side_point(int side, ZRV2_curve_point& out, ZRV2_geometry* geometry, int transformed);
  // The side record (evaluated first); null without a curve.
  const ZRV2_curve_point* side_record(int side);

  // Registry of help-parameter records.
  void register_user(ZRV2_row_help_parameter* record);
  // Removes the first occurrence from the newest end and closes the gap; false when absent.
  bool remove_user(ZRV2_row_help_parameter* record);
  std::size_t user_count() const { return user_count_; }
  // Entry i, newest first; null outside the registry.
  ZRV2_row_help_parameter* user_at(std::size_t i) const;

 private:
  ZRV2_curve_point* side_record_checked(int side);

  int kind_ = ZRV2_DISCON_UNCLASSIFIED;
  int nearly_smooth_ = 0;
  // Registry: 128 inline slots filled from the high end, doubling onto the heap beyond them.
  static constexpr std::size_t kInlineUsers = 128;
  ZRV2_row_help_parameter* user_slots_[kInlineUsers];
  ZRV2_row_help_parameter** users_ = user_slots_;
  std::size_t user_count_ = 0;
  std::size_t user_capacity_ = kInlineUsers;
  int current_side_ = 0;
  ZRV2_curve_point* sides_[2] = {nullptr, nullptr};  // owned
};

// 1 when both are given and the geometry is the discontinuity's curve or has it as underlying
// geometry or base curve.
int zrv2_bound_belongs_to(ZRV2_discontinuity* discontinuity, ZRV2_geometry* geometry);
