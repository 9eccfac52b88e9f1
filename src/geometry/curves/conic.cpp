/*
 * Evaluates a rational quadratic Bezier arc, carries it through transforms, and saves and restores
 * its state. Control points and rho are the primary data; evaluate_base computes from them alone,
 * while evaluate tries the end extensions first and applies the current transform last. Axis,
 * eccentricity, near vertex and near focus are derived by rebuild_conic through a temporary
 * record, and the mask tells which of them hold. Setting points or rho leaves those values and the
 * mask as they were, so rebuild_conic has to run afterwards. Snapshots take part in restoring only
 * once capture_all_snapshots has bound them.
 */
#include "geometry/curves/conic.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/scale_trf_base.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/bezier_conic.h"
#include "geometry/curves/end_extension.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

double relative_tolerance_of(const ZRV2_manager_globals* context) { return zrv2_relative_tolerance(context); }

double angular_resolution_of(const ZRV2_manager_globals* context) { return zrv2_angular_resolution(context); }

// Rotation of a vector by the transform's rotation part, the same turn the transform gives a point
// (x' = c x + s y, y' = c y - s x): tangents and axis turn with the curve they belong to.
void rotate_by(const ZRV2_transform_2d& t, ZRV2_vector_2d& v) { zrv2_rotate_coordinates(v, v.x, v.y, t.c, t.s); }

}  // namespace

bool zrv2_bezier_conic_evaluate(const ZRV2_vector_2d& p0, const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2,
                                double rho, double epsilon, double x, ZRV2_vector_2d* point, ZRV2_vector_2d* d1,
                                ZRV2_vector_2d* d2) {
  // Tested before the division below, which has no finite result at rho = 1.
  if (rho < epsilon || 1.0 - rho < epsilon) {
    if (point != nullptr) ZRV2_vector_2d::set(*point, 0.0, 0.0);
    if (d1 != nullptr) ZRV2_vector_2d::set(*d1, 0.0, 0.0);
    if (d2 != nullptr) ZRV2_vector_2d::set(*d2, 0.0, 0.0);
    return false;
  }
  // Rho 0.5 gives w = 1 and k = 2, so W is 1 for every x and w1 and w2 vanish: the plain
  // polynomial parabola. Rho 0.75 gives w = 3, which pulls the arc towards p1.
  const double w = rho / (1.0 - rho);
  const double k = 2.0 * w;
  const double y = 1.0 - x;
  // Numerator N and weight W with their first two derivatives.
  const double nx = y * y * p0.x + k * x * y * p1.x + x * x * p2.x;
  const double ny = y * y * p0.y + k * x * y * p1.y + x * x * p2.y;
  // With w positive, W stays above zero for x in [0, 1], so the divisions by it are sound there; x
  // itself is not clamped here.
  const double wv = y * y + k * x * y + x * x;
  const double n1x = 2.0 * ((x - 1.0) * p0.x + w * (1.0 - 2.0 * x) * p1.x + x * p2.x);
  const double n1y = 2.0 * ((x - 1.0) * p0.y + w * (1.0 - 2.0 * x) * p1.y + x * p2.y);
  const double w1 = (2.0 * x - 1.0) * (2.0 - k);
  const double n2x = 2.0 * (p0.x - k * p1.x + p2.x);
  const double n2y = 2.0 * (p0.y - k * p1.y + p2.y);
  const double w2 = 4.0 * (1.0 - w);
  const double px = nx / wv;
  const double py = ny / wv;
  if (point != nullptr) ZRV2_vector_2d::set(*point, px, py);
  // C = N / W: C' = (N' - W' C) / W, C'' = (N'' - 2 W' C' - W'' C) / W.
  const double c1x = (n1x - w1 * px) / wv;
  const double c1y = (n1y - w1 * py) / wv;
  if (d1 != nullptr) ZRV2_vector_2d::set(*d1, c1x, c1y);
  if (d2 != nullptr)
    ZRV2_vector_2d::set(*d2, (n2x - 2.0 * w1 * c1x - w2 * px) / wv, (n2y - 2.0 * w1 * c1y - w2 * py) / wv);
  return true;
}

ZRV2_conic::ZRV2_conic(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context_record,
                       int internal_flag)
    : ZRV2_parametric(CONIC, application_handle, state, context_record, internal_flag),
      type_(ZRV_CONIC_TYPE_BEZIER),
      shape_(ZRV_CONIC_SHAPE_PARABOLA) {
  // The angular resolution serves as a margin that keeps rho off 0 and 1. The member rho_ still
  // holds 0, below this range, until set_conic_rho is first called.
  const double a = angular_resolution_of(context_record);
  rho_min_ = a;
  rho_max_ = 1.0 - a;
  ZRV2_vector_2d::set(axis_, 1.0, 0.0);
}

ZRV2_conic::ZRV2_conic(const ZRV2_conic& other, ZRV2_solve_state* state)
    : ZRV2_parametric(other, state),
      type_(other.type_),
      shape_(other.shape_),
      rho_min_(other.rho_min_),
      rho_max_(other.rho_max_),
      points_(other.points_),
      axis_(other.axis_) {
  // Runs in the body because clamping needs the range and type copied above. The axis is copied,
  // but the mask starts at 0, so the copy has no valid derived data until rebuild_conic.
  set_conic_rho(other.rho_);
}

ZRV2_conic::~ZRV2_conic() = default;

void ZRV2_conic::set_conic_rho(double rho) {
  if (std::isnan(rho)) return;
  // std::clamp is undefined when the upper bound lies below the lower, so an inverted range
  // collapses onto its lower end: with [0.3, 0.2] any rho becomes 0.3.
  rho_ = std::clamp(rho, rho_min_, std::max(rho_min_, rho_max_));
  // A fixed-shape conic keeps its stored shape class whatever rho becomes.
  if (type_ == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER) return;
  const double e = relative_tolerance_of(context);
  if (rho_ < 0.5 - e) shape_ = ZRV_CONIC_SHAPE_ELLIPSE;
  else if (rho_ > 0.5 + e) shape_ = ZRV_CONIC_SHAPE_HYPERBOLA;
  else shape_ = ZRV_CONIC_SHAPE_PARABOLA;
}

void ZRV2_conic::conic_rho_range(double& lower, double& upper) {
  lower = rho_min_;
  upper = rho_max_;
}

ZRV2_vector_2d& ZRV2_conic::conic_control_point(ZRV2_vector_2d& out, int index, int transformed) {
  if (index < 0 || index >= conic_control_point_count()) return ZRV2_vector_2d::set(out, 0.0, 0.0);
  out = points_[static_cast<std::size_t>(index)];
  if (wants_transform(transformed)) transform_point(out);
  return out;
}

// An index outside the present points is ignored; the array never grows here, so the count has to
// be set beforehand.
void ZRV2_conic::set_conic_control_point(int index, const ZRV2_vector_2d& point) {
  if (index < 0 || index >= conic_control_point_count()) return;
  points_[static_cast<std::size_t>(index)] = point;
}

// Replaces each stored point by its transformed position. The transforms are reset only after the
// loop, since the reads still depend on them; left in place, they would be applied a second time
// on later reads.
void ZRV2_conic::bake_transform() {
  const int n = conic_control_point_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_vector_2d p;
    conic_control_point(p, i, 1);
    set_conic_control_point(i, p);
  }
  reset_transforms();
  free_move_transforms();
}

void ZRV2_conic::rebuild_conic() {
  if (!conic_has_rho()) return;
  // Cleared before the first step that can fail, so an early return leaves no stale bit set.
  valid_mask_ = 0;
  if (points_.size() != 3) return;
  ZRV2_bezier_conic record;
  record.set_tolerances(relative_tolerance_of(context), zrv2_linear_resolution(context),
                        angular_resolution_of(context));
  record.init(points_.data(), 3, rho_);
  // A failed step keeps the previous derived values; only the mask tells what is valid.
  ZRV2_vector_2d axis;
  // Read into a local because axis_direction writes (1, 0) on failure, which would otherwise
  // overwrite the previous axis.
  if (!record.axis_direction(axis)) return;
  axis_ = axis;
  valid_mask_ |= ZRV_CONIC_AXIS_DIRECTION;
  ZRV2_vector_2d vertex, focus;
  double e = 1.0;
  // The vertex search needs the axis, so the mask can end with the axis bit alone but never with
  // the other three without it.
  if (!record.vertex_focus(axis_, vertex, focus, e)) return;
  near_vertex_ = vertex;
  near_focus_ = focus;
  eccentricity_ = e;
  valid_mask_ |= ZRV_CONIC_ECCENTRICITY | ZRV_CONIC_NEAR_VERTEX | ZRV_CONIC_NEAR_FOCUS;
}

// Each point is turned, then shifted, then scaled, so the translation is scaled too. With c = 0, s
// = 1, tx = 2, ty = 0 and k = 3, the point (1, 0) turns to (0, -1) and ends at (6, -3). The axis
// is a direction and is only turned.
void ZRV2_conic::transform_conic(const ZRV2_transform_2d& transform) {
  const double k = transform.has_no_scale() ? 1.0 : transform.scale_part().first_factor();
  for (ZRV2_vector_2d& p : points_) {
    rotate_by(transform, p);
    p.x = (p.x + transform.tx) * k;
    p.y = (p.y + transform.ty) * k;
  }
  rotate_by(transform, axis_);
}

// Answers the stored vertex whether or not its mask bit is set; callers check valid_data_mask
// first.
ZRV2_vector_2d& ZRV2_conic::conic_point_1(ZRV2_vector_2d& out) {
  out = near_vertex_;
  if (wants_transform(1)) transform_point(out);
  return out;
}

ZRV2_vector_2d& ZRV2_conic::conic_point_2(ZRV2_vector_2d& out) {
  out = near_focus_;
  if (wants_transform(1)) transform_point(out);
  return out;
}

void ZRV2_conic::evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                          int side) {
  // An extension that accepts t receives the transformed flag itself, so its result is returned
  // without passing through the transform below. The minimum end is asked first.
  if (min_extension_ != nullptr && min_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  if (max_extension_ != nullptr && max_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  evaluate_base(t, point, d1, d2, side);
  if (!wants_transform(transformed)) return;
  ZRV2_transform_2d current;
  current_transform(current);
  if (current.is_identity(relative_tolerance_of(context), size_tolerance())) return;
  if (point != nullptr) current.apply_to_point(*point, relative_tolerance_of(context));
  if (d1 != nullptr) rotate_by(current, *d1);
  if (d2 != nullptr) rotate_by(current, *d2);
}

// Anything but exactly three points yields zero outputs. The success flag of the evaluation is
// dropped, so a rho too close to 0 or 1 also shows up only as zeros.
void ZRV2_conic::evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int /*side*/) {
  if (points_.size() != 3) {
    if (point != nullptr) ZRV2_vector_2d::set(*point, 0.0, 0.0);
    if (d1 != nullptr) ZRV2_vector_2d::set(*d1, 0.0, 0.0);
    if (d2 != nullptr) ZRV2_vector_2d::set(*d2, 0.0, 0.0);
    return;
  }
  zrv2_bezier_conic_evaluate(points_[0], points_[1], points_[2], rho_, relative_tolerance_of(context), t, point, d1,
                             d2);
}

ZRV2_vector_2d& ZRV2_conic::curve_direction(ZRV2_vector_2d& out, int transformed) {
  out = axis_;
  if (wants_transform(transformed)) rotate_direction(out);
  ZRV2_vector_2d unit;
  ZRV2_vector_2d::unit(unit, out);
  out = unit;
  return out;
}

bool ZRV2_conic::limits(double& maximum, double& minimum) {
  maximum = 1.0;
  minimum = 0.0;
  // An extension's limit is compared with the answered range [0, 1], not with the stored lower limit
  // (-1 on a new curve), so a minimum-end limit between -1 and 0 widens the range as well.
  zrv2_extended_limits(this, maximum, minimum);
  // Keeps [0, 1] inside the answer whatever the extensions report: a maximum of 0.8 becomes 1, a
  // minimum of 0.2 becomes 0.
  maximum = std::max(maximum, 1.0);
  minimum = std::min(minimum, 0.0);
  return true;
}

bool ZRV2_conic::bounded_limits(double& /*maximum*/, double& /*minimum*/) { return false; }

ZRV2_vector_2d& ZRV2_conic::reference_point(ZRV2_vector_2d& out, int transformed) {
  // At 0.5 the curve passes through rho P1 + (1 - rho) Q, Q being the chord midpoint. For (0, 0),
  // (1, 2), (2, 0) and rho 0.5 that is (1, 1).
  evaluate_base(0.5, &out, nullptr, nullptr, 2);
  if (wants_transform(transformed)) transform_point(out);
  return out;
}

void ZRV2_conic::load_from_owner() {
  if (!has_application_owner()) return;
  refresh_parameter_tolerance();
  update_limit_handler();
  update_end_extensions();
}

// The present rho is not clamped again; the new range takes effect at the next set_conic_rho.
void ZRV2_conic::set_rho_range(double minimum, double maximum) {
  rho_min_ = minimum;
  rho_max_ = maximum;
}

// A margin of 0.01 gives [0.01, 0.49] for an ellipse and [0.51, 0.99] for a hyperbola. The
// parabola ignores the margin and pins rho to 0.5.
void ZRV2_conic::set_rho_range_for_shape(int shape, double margin) {
  switch (shape) {
    case ZRV_CONIC_SHAPE_ELLIPSE:
      set_rho_range(margin, 0.5 - margin);
      break;
    case ZRV_CONIC_SHAPE_PARABOLA:
      set_rho_range(0.5, 0.5);
      break;
    case ZRV_CONIC_SHAPE_HYPERBOLA:
      set_rho_range(0.5 + margin, 1.0 - margin);
      break;
    default:
      break;
  }
}

void ZRV2_conic::set_type(int type) { type_ = type; }

void ZRV2_conic::set_control_point_count(int count) {
  points_.assign(static_cast<std::size_t>(std::max(count, 0)), ZRV2_vector_2d());
}

// A null array keeps the present points, while a negative count empties them. The source must not
// be this conic's own storage, which is reset to the origin before copying.
void ZRV2_conic::set_control_points(const ZRV2_vector_2d* points, int count) {
  if (points == nullptr) return;
  set_control_point_count(count);
  for (int i = 0; i < count; ++i) points_[static_cast<std::size_t>(i)] = points[i];
}

bool ZRV2_conic::evaluate_into_array(double x, int n, ZRV2_vector_2d* out) {
  if (out == nullptr || n < 0) return false;
  // The array needs n + 1 entries, index being derivative order. With n = 4, entries 3 and 4 are
  // zeroed here, before n is cut to 2.
  for (int i = 3; i <= n; ++i) ZRV2_vector_2d::set(out[i], 0.0, 0.0);
  n = std::min(n, 2);
  double maximum = 1.0, minimum = 0.0;
  limits(maximum, minimum);
  // Valid for std::clamp because limits answers a minimum of at most 0 and a maximum of at least
  // 1.
  x = std::clamp(x, minimum, maximum);
  evaluate_base(x, &out[0], n >= 1 ? &out[1] : nullptr, n >= 2 ? &out[2] : nullptr, 2);
  return true;
}

// ---- Snapshots ----

int ZRV2_conic::phase_snapshot_index(int phase) {
  if (phase == 2 || phase == 5 || phase == 6) return 3;
  if (phase >= 7 && phase <= 9) return 4;
  // Catches any other phase value, so the result is always a usable index.
  return 2;
}

void ZRV2_conic::capture_into(snapshot& record) {
  record.rho = conic_rho();
  const int n = conic_control_point_count();
  record.points.resize(n);
  for (int i = 0; i < n; ++i) conic_control_point(record.points[i], i, 1);
}

// Copies only as many points as both sides have and never resizes the conic. Rho is clamped into
// the present range, so a saved 0.7 comes back as 0.5 under [0.5, 0.5].
void ZRV2_conic::restore_from(const snapshot& record) {
  const int n = std::min(record.points.count(), conic_control_point_count());
  for (int i = 0; i < n; ++i) set_conic_control_point(i, record.points[i]);
  set_conic_rho(record.rho);
}

void ZRV2_conic::capture_all_snapshots() {
  for (snapshot& record : snapshots_) {
    // This back pointer marks the record as bound; the single captures fill points and rho but do
    // not set it.
    record.conic = this;
    capture_into(record);
  }
}

void ZRV2_conic::capture_snapshot(int which) {
  if (which == 0 || which == 1) capture_into(snapshots_[static_cast<std::size_t>(which)]);
}

void ZRV2_conic::capture_phase_snapshot() {
  capture_into(snapshots_[static_cast<std::size_t>(phase_snapshot_index(phase()))]);
}

void ZRV2_conic::restore_snapshot(int which) {
  if ((which == 0 || which == 1) && snapshots_[static_cast<std::size_t>(which)].conic != nullptr)
    restore_from(snapshots_[static_cast<std::size_t>(which)]);
}

bool ZRV2_conic::restore_phase_snapshot() {
  const snapshot& record = snapshots_[static_cast<std::size_t>(phase_snapshot_index(phase()))];
  if (record.conic == nullptr) return false;
  restore_from(record);
  return true;
}

void ZRV2_conic::exchange_snapshot(int which) {
  if (which != 0 && which != 1) return;
  snapshot& record = snapshots_[static_cast<std::size_t>(which)];
  if (record.conic == nullptr) return;
  // A full copy is needed because the record is overwritten before the old state is restored. The
  // stored points are taken directly, without the transform that capture_into requests.
  const snapshot old = record;
  record.rho = rho_;
  const int n = conic_control_point_count();
  record.points.resize(n);
  for (int i = 0; i < n; ++i) record.points[i] = points_[static_cast<std::size_t>(i)];
  restore_from(old);
}

// The binding pointers travel with the contents.
void ZRV2_conic::swap_snapshots() { std::swap(snapshots_[0], snapshots_[1]); }

bool ZRV2_conic::bezier_record(int which, ZRV2_small_point_array& out, double& rho) {
  if (which != 1 && which != 2) return false;
  // Here which counts from 1, unlike in capture_snapshot, so 1 means snapshots_[0].
  const snapshot& record = snapshots_[static_cast<std::size_t>(which - 1)];
  if (record.conic == nullptr) return false;
  out.resize(record.points.count());
  for (int i = 0; i < record.points.count(); ++i) out[i] = record.points[i];
  rho = record.rho;
  return true;
}

bool ZRV2_conic::store_bezier_record(int which, const ZRV2_small_point_array& points, double rho) {
  if (which != 1 && which != 2) return false;
  snapshot& record = snapshots_[static_cast<std::size_t>(which - 1)];
  if (record.conic == nullptr) return false;
  record.points.resize(points.count());
  for (int i = 0; i < points.count(); ++i) record.points[i] = points[i];
  // Stored unclamped; the range is applied when the snapshot is restored.
  record.rho = rho;
  return true;
}

double zrv2_read_conic_control_points(ZRV2_geometry* conic, ZRV2_small_point_array& out) {
  out.resize(0);
  if (conic == nullptr) return 0.0;
  const int n = conic->conic_control_point_count();
  if (n > 0) {
    out.resize(n);
    for (int i = 0; i < n; ++i) conic->conic_control_point(out[i], i, 1);
  }
  return conic->conic_rho();
}

void zrv2_set_conic_control_points(ZRV2_geometry* conic, const ZRV2_small_point_array& points, double rho) {
  if (conic == nullptr) return;
  // On a ZRV2_conic, points beyond its present count are dropped, so size it first.
  for (int i = 0; i < points.count(); ++i) conic->set_conic_control_point(i, points[i]);
  conic->set_conic_rho(rho);
}
