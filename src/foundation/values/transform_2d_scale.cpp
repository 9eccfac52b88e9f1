// Scale-part services of ZRV2_transform_2d: factors, stretches, radius changes and the removal of the
// scale part into the motion and the radius changes.
#include <cmath>

#include "foundation/values/scale_trf_base.h"
#include "foundation/values/simple_transform_2d.h"
#include "foundation/values/transform_2d.h"
#include "manager/identity_trf.h"

// Scaling the finished image multiplies the translation as well as the scale part. With no scale
// part the current factor counts as 1, so setting k gives the same result as multiplying by it.
void ZRV2_transform_2d::scale_about_origin(double k) {
  tx *= k;
  ty *= k;
  if (scale_kind() != 0) {
    scale_->scale_by(k);
  } else {
    set_uniform_factor(k);
  }
}

void ZRV2_transform_2d::scale_about(const ZRV2_vector_2d& point, double k) {
  // The image is scaled about the point: t becomes point + k (t - point). With point.x = 10, k = 2
  // and tx = 3 this gives -10 + 6 = -4, which is 10 + 2 (3 - 10).
  tx = (1.0 - k) * point.x + k * tx;
  ty = (1.0 - k) * point.y + k * ty;
  if (scale_kind() != 0) {
    scale_->scale_by(k);
  } else {
    set_uniform_factor(k);
  }
}

void ZRV2_transform_2d::stretch_about(const ZRV2_vector_2d& point, const ZRV2_direction_2d& direction, double k) {
  // Factor k acts along the direction and 1 across it. The same object first moves the
  // translation, in the frame of the image, and is then turned back by the rotation to join the
  // scale part.
  ZRV2_orth_scale_transform_2d stretch(k, 1.0, direction.x, direction.y);
  double x = tx - point.x;
  double y = ty - point.y;
  stretch.apply(x, y);
  tx = point.x + x;
  ty = point.y + y;
  // The scale part lives in the frame before the rotation.
  stretch.rotate_direction(c, -s);
  if (scale_kind() == 0) {
    scale_ = zrv2_new_orth_scale(stretch);
  } else if (scale_kind() == ZRV2_scale_trf_base::kUniform) {
    // A uniform part cannot hold a one-way stretch: carry its factor over into an orth part.
    const double f = scale_->factor();
    // Both factors are f, so the axis (1, 0) is an arbitrary choice until the stretch is
    // multiplied in. The new part is finished before replace_scale deletes the uniform one.
    ZRV2_orth_scale_transform_2d* orth = new ZRV2_orth_scale_transform_2d(f, f, 1.0, 0.0);
    orth->multiply_by(stretch);
    replace_scale(orth);
  } else {
    scale_->multiply_by(stretch);
  }
}

void ZRV2_transform_2d::set_uniform_factor(double k) {
  if (scale_kind() == 0) {
    // A factor of exactly 1 keeps the shared identity in place, so no object is allocated. A
    // non-uniform orth part falls through both branches and stays unchanged.
    if (k != 1.0) scale_ = zrv2_new_iso_scale(k);
  } else if (scale_->is_uniform()) {
    scale_->set_factor(k);
  }
}

void ZRV2_transform_2d::add_to_factor(double increment) {
  if (scale_kind() != 0) {
    scale_->set_factor(scale_->factor() + increment);
  } else if (increment != 0.0) {
    // Without a scale part the factor counts as 1, so an increment of 0.5 creates an iso part of
    // 1.5. The shared identity itself is not written to.
    scale_ = zrv2_new_iso_scale(1.0 + increment);
  }
}

namespace {
// The size change as it enters a radius change under the scale part; false when it does not enter
// (non-uniform orth part).
bool radius_increment(const ZRV2_scale_trf_base& scale, double v, double tolerance, double& increment) {
  // A degenerate factor is not divided by; the change is then taken as it stands, just as without
  // a scale part.
  if (scale.kind == 0 || !scale.is_non_degenerate(tolerance)) {
    increment = v;
    return true;
  }
  if (!scale.is_uniform()) return false;
  // Radius changes are held in sizes before scaling, so the wanted change is divided by the
  // factor: v = 3 under f = 1.5 is stored as 2, which the scale later turns back into 3.
  increment = v / scale.factor();
  return true;
}
}  // namespace

void ZRV2_transform_2d::add_radius_change(double v, double tolerance) {
  double increment = 0.0;
  if (radius_increment(*scale_, v, tolerance, increment)) rc1 += increment;
}

void ZRV2_transform_2d::add_radius2_change(double v, double tolerance) {
  double increment = 0.0;
  if (radius_increment(*scale_, v, tolerance, increment)) rc2 += increment;
}

void ZRV2_transform_2d::drop_identity_scale(double tolerance) {
  // The kind test leaves the shared identity and an iso part alone, so an iso part of factor 1
  // remains owned after this call.
  if (scale_kind() >= ZRV2_scale_trf_base::kOrthotropic && scale_->is_identity_within(tolerance)) release_scale();
}

bool zrv2_solve_scale_factor(const ZRV2_transform_2d& a, double tolerance, double value, ZRV2_transform_2d& b) {
  // A degenerate part in a ends the call before b is touched.
  if (a.scale_kind() != 0 && !a.scale_part().is_non_degenerate(tolerance)) return false;
  return b.scale_part().solve_factor(a.scale_part(), value);
}

// ---- scale-part helpers ----

void ZRV2_transform_2d::scale_parts(double& first, double& second, ZRV2_direction_2d& direction,
                                    ZRV2_direction_2d& normal) const {
  first = scale_->first_factor();
  second = scale_->second_factor();
  scale_->direction(direction);
  scale_->normal(normal);
}

double zrv2_scale_max_factor(const ZRV2_transform_2d& transform) {
  const int kind = transform.scale_kind();
  if (kind == 0) return 1.0;
  if (kind == ZRV2_scale_trf_base::kUniform) return transform.scale_part().factor();
  return transform.scale_part().max_factor();
}

double zrv2_scale_first_factor(const ZRV2_transform_2d& transform) {
  return transform.scale_kind() == 0 ? 1.0 : transform.scale_part().first_factor();
}

double zrv2_scale_second_factor(const ZRV2_transform_2d& transform) {
  return transform.scale_kind() == 0 ? 1.0 : transform.scale_part().second_factor();
}

void ZRV2_transform_2d::multiply_scale(const ZRV2_scale_trf_base* scale) {
  // Leaving early for an exact identity keeps a transform without a scale part free of an owned
  // object.
  if (scale == nullptr || scale->kind == 0 || scale->is_exact_identity()) return;
  if (scale_kind() == 0) {
    // Cloning leaves the argument with its owner, while this transform owns and later deletes the
    // copy.
    scale_ = scale->clone();
  } else {
    scale_->multiply_by(*scale);
  }
}

void ZRV2_transform_2d::assign_scale(const ZRV2_scale_trf_base* scale) {
  if (scale == scale_) return;
  if (scale_kind() != 0) {
    // An iso part has a single factor and cannot take over two different ones, so the object
    // itself is exchanged for a clone. In the other cases the existing object is kept and only its
    // values change.
    if (scale != nullptr && scale_->kind == ZRV2_scale_trf_base::kUniform &&
        scale->kind >= ZRV2_scale_trf_base::kOrthotropic && !scale->is_uniform()) {
      replace_scale(scale->clone());
    } else {
      scale_->assign(scale);
    }
  } else if (scale != nullptr && scale->kind != 0) {
    scale_ = scale->clone();
  }
}

double ZRV2_transform_2d::size_bound(double reference, double size) const {
  if (scale_kind() == 0) return size;
  return scale_->size_bound(reference, size);
}

bool ZRV2_transform_2d::same_scale_within(const ZRV2_transform_2d& other, double tolerance) const {
  const bool this_identity = scale_is_identity_within(tolerance);
  const bool other_identity = other.scale_is_identity_within(tolerance);
  // Identity is judged by value and not by kind: a missing part matches an owned part of factor 1.
  // When just one side is the identity the answer is false without comparing factors.
  if (this_identity || other_identity) return this_identity && other_identity;
  return scale_->equal_within(*other.scale_, tolerance);
}

double ZRV2_transform_2d::times_factor(double value) const {
  return scale_kind() == 0 ? value : value * scale_->factor();
}

double ZRV2_transform_2d::divided_by_factor(double value) const {
  return scale_kind() == 0 ? value : value / scale_->factor();
}

// ---- removal of the scale part ----

void ZRV2_transform_2d::absorb_scale_at(const ZRV2_vector_2d& point, int flag, double tolerance) {
  if (scale_kind() == 0) return;
  // This branch keeps the rotation pair and picks the translation so that the given point still
  // lands on its scaled image. Other points generally move, because their distances from it are no
  // longer scaled.
  if (flag == 0 || !scale_->is_uniform()) {
    ZRV2_vector_2d image = point;
    apply_exact(image);
    ZRV2_vector_2d rp;
    zrv2_rotate_coordinates(rp, point.x, point.y, c, s);
    tx = image.x - rp.x;
    ty = image.y - rp.y;
  } else {
    const double f = scale_->factor();
    // Going through the angle rebuilds (c, s) as a unit pair; a pair below the tolerance becomes
    // the identity rotation.
    const double angle = rotation_angle(tolerance);
    c = std::cos(angle);
    s = std::sin(angle);
    ZRV2_vector_2d rp;
    zrv2_rotate_coordinates(rp, point.x, point.y, c, s);
    // The scaled image f rp + t must equal rp + t', so t' = t + (f - 1) rp. With f = 2, rp.x = 3
    // and tx = 1 the new tx is 4, and both forms give 7.
    tx += (f - 1.0) * rp.x;
    ty += (f - 1.0) * rp.y;
  }
  // Both radius changes are lost here, so a caller that still needs one must read it first, as
  // absorb_scale_for_circle does.
  rc1 = rc2 = 0.0;
  scale_->set_identity();
}

namespace {
// A radius r under the uniform factor f with the radius change rc (negligible below w).
double absorbed_radius_change(double rc, double f, double r, double w) {
  if (std::fabs(rc) < w) return rc + (f - 1.0) * r;
  // The new change makes r + rc' equal f (r + rc). With r = 10, rc = 2 and f = 1.5 it is 2 + 0.5 *
  // 12 = 8, and 10 + 8 = 18 = 1.5 * 12.
  return rc + (f - 1.0) * (r + rc);
}
}  // namespace

void ZRV2_transform_2d::absorb_scale_for_circle(const ZRV2_vector_2d& centre, double radius, double tolerance) {
  if (scale_kind() == 0) return;
  // The factor and rc1 are read before absorb_scale_at resets both.
  const double f = scale_->factor();
  const double before = rc1;
  absorb_scale_at(centre, 0, tolerance);
  rc1 = absorbed_radius_change(before, f, radius, 0.2 * tolerance);
}

void ZRV2_transform_2d::absorb_scale_for_ellipse(const ZRV2_vector_2d& centre, double major_radius, double minor_radius,
                                                 double tolerance) {
  if (scale_kind() == 0) return;
  const double f = scale_->factor();
  ZRV2_vector_2d rp;
  zrv2_rotate_coordinates(rp, centre.x, centre.y, c, s);
  // The centre keeps its image under the uniform factor f, with the rotation pair left as it is.
  // Unlike absorb_scale_at this does not clear the radius changes, so they can be converted below.
  tx += (f - 1.0) * rp.x;
  ty += (f - 1.0) * rp.y;
  scale_->set_identity();
  const double w = 0.2 * tolerance;
  rc1 = absorbed_radius_change(rc1, f, major_radius, w);
  rc2 = absorbed_radius_change(rc2, f, minor_radius, w);
}

void ZRV2_transform_2d::absorb_scale_for_size(double radius, double tolerance, int flag, double angular_tolerance) {
  if (scale_kind() == 0) return;
  const double f = scale_->factor();
  const double w = 0.2 * tolerance;
  // Same rule as absorbed_radius_change, except that a negligible rc1 is dropped instead of
  // carried along. With radius 10, rc1 = 2 and f = 1.5 the result is 5 + 3 = 8.
  rc1 = std::fabs(rc1) < w ? (f - 1.0) * radius : (f - 1.0) * radius + f * rc1;
  rc2 = 0.0;
  tx = ty = 0.0;
  if (flag != 0) {
    const double angle = rotation_angle(angular_tolerance);
    c = std::cos(angle);
    s = std::sin(angle);
  }
  scale_->set_identity();
}

void ZRV2_transform_2d::absorb_scale_to_size(double radius, double tolerance) {
  if (scale_kind() == 0) return;
  // Flag 0 skips rebuilding the rotation, which is overwritten next. Only rc1 survives this call,
  // but a transform without a scale part returns earlier and keeps its whole motion.
  absorb_scale_for_size(radius, tolerance, 0, tolerance);
  c = 1.0;
  s = 0.0;
  tx = ty = 0.0;
}

void ZRV2_transform_2d::absorb_scale_for_line(const ZRV2_vector_2d& point, const ZRV2_direction_2d& direction, int flag,
                                              double rotation_threshold, double angular_tolerance, double tolerance) {
  if (scale_kind() == 0) return;
  // Where the full transform sends the point and the direction before the scale is dropped.
  ZRV2_vector_2d image = point;
  apply_exact(image);
  double wx = direction.x;
  double wy = direction.y;
  apply_linear(wx, wy);
  zrv2_normalise_pair(wx, wy);

  // The remaining motion still takes the point to image, but a non-uniform scale may have turned
  // the direction, which the rotation below makes up for.
  absorb_scale_at(point, flag, tolerance);

  ZRV2_vector_2d u;
  zrv2_rotate_coordinates(u, direction.x, direction.y, c, s);
  // Sine and cosine of the clockwise turn from u, the direction under the remaining motion, to w,
  // its wanted image. For u = (1, 0) and w = (0, -1) they are 1 and 0, a quarter turn clockwise.
  const double sine = wx * u.y - wy * u.x;
  const double cosine = wx * u.x + wy * u.y;
  if (std::sqrt(sine * sine + cosine * cosine) < rotation_threshold) return;
  // Turning about image leaves the already matched point where it is.
  rotate_about(image, sine, cosine, tolerance, angular_tolerance, tolerance);
}

bool ZRV2_transform_2d::assign_from_simple(const ZRV2_simple_transform_2d* simple) {
  if (simple == nullptr) return false;
  rc1 = simple->rc1;
  rc2 = simple->rc2;
  c = simple->c;
  s = simple->s;
  tx = simple->tx;
  ty = simple->ty;
  if (scale_kind() != 0) {
    // The factor is set even when it is 1, so that an earlier factor does not linger in the owned
    // part.
    if (scale_->is_uniform()) scale_->set_factor(simple->factor);
  } else if (simple->factor != 1.0) {
    scale_ = zrv2_new_iso_scale(simple->factor);
  }
  return true;
}
