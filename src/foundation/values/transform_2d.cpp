/*
 * Implements a plane motion made of a rotation pair, a translation, two radius changes and a scale
 * held by pointer, which may be uniform or differ by direction. scale_ points either at the shared
 * identity object or at a scale this object owns. Points pass through apply_linear, which scales
 * before it rotates for orthotropic kinds, and then receive the translation; composition and
 * inversion have to respect that order. compose_into is the core that compose, power and the
 * rotate functions build on. Tolerances come from the caller.
 */
#include "foundation/values/transform_2d.h"

#include <cmath>
#include <utility>

#include "foundation/values/scale_trf_base.h"
#include "manager/identity_trf.h"

namespace {
// R^-1 of the transform rotation (c, s): (x, y) -> (c x - s y, s x + c y).
void rotate_back(double c, double s, double& x, double& y) {
  // nx keeps the old x available for the line that computes y.
  const double nx = c * x - s * y;
  y = s * x + c * y;
  x = nx;
}

void rotate_forward(double c, double s, double& x, double& y) {
  const double nx = c * x + s * y;
  y = c * y - s * x;
  x = nx;
}
}  // namespace

// x and y are taken by value, so the rotation works on local copies and only out receives the
// result.
ZRV2_vector_2d& zrv2_rotate_coordinates(ZRV2_vector_2d& out, double x, double y, double c, double s) {
  rotate_forward(c, s, x, y);
  return ZRV2_vector_2d::set(out, x, y);
}

// ---- lifecycle ----

void ZRV2_transform_2d::assign_scale_part(const ZRV2_scale_trf_base* other) {
  if (scale_kind() != 0) {
    // A uniform scale cannot hold a non-uniform orth one: take a copy instead of losing it.
    if (scale_->kind == ZRV2_scale_trf_base::kUniform && other->kind >= ZRV2_scale_trf_base::kOrthotropic &&
        !other->is_uniform()) {
      // The clone is made before replace_scale releases the held scale, and this object then owns
      // it.
      replace_scale(other->clone());
    } else {
      scale_->assign(other);
    }
  } else if (other->kind != 0) {
    // The shared identity object must not be written to, so a first real scale arrives as an owned
    // clone. If other is the identity too, nothing changes.
    scale_ = other->clone();
  }
}

void ZRV2_transform_2d::release_scale() {
  // The shared identity object is never deleted. Pointing scale_ back at it afterwards keeps the
  // pointer valid, so other functions can use scale_ without a null test.
  if (scale_ != ZRV2_identity_trf::instance() && scale_->kind != 0) delete scale_;
  scale_ = ZRV2_identity_trf::instance();
}

// Takes ownership of the given scale; null stands for the identity. Handing in the scale already
// held returns early, since releasing it first would leave scale_ pointing at a deleted object.
void ZRV2_transform_2d::replace_scale(ZRV2_scale_trf_base* scale) {
  if (scale == scale_) return;
  release_scale();
  scale_ = scale ? scale : ZRV2_identity_trf::instance();
}

ZRV2_transform_2d::ZRV2_transform_2d(double radius_change, double radius2_change, double cosine, double sine,
                                     const ZRV2_vector_2d& translation)
    : rc1(radius_change),
      rc2(radius2_change),
      scale_(ZRV2_identity_trf::instance()),
      c(cosine),
      s(sine),
      tx(translation.x),
      ty(translation.y) {}

// Takes over owned_scale, which the caller must not delete afterwards; null selects the shared
// identity. The pair (cosine, sine) is stored as given, without normalising.
ZRV2_transform_2d::ZRV2_transform_2d(double radius_change, double radius2_change, ZRV2_scale_trf_base* owned_scale,
                                     double cosine, double sine, const ZRV2_vector_2d& translation)
    : rc1(radius_change),
      rc2(radius2_change),
      scale_(owned_scale ? owned_scale : ZRV2_identity_trf::instance()),
      c(cosine),
      s(sine),
      tx(translation.x),
      ty(translation.y) {}

ZRV2_transform_2d::ZRV2_transform_2d(const ZRV2_vector_2d& centre, const ZRV2_direction_2d& direction, double k,
                                     double angle, const ZRV2_vector_2d& displacement)
    : scale_(zrv2_new_orth_scale(k, 1.0, direction)), c(std::cos(angle)), s(std::sin(angle)) {
  // Runs the centre through scale and rotation, in the order apply_linear uses for orthotropic
  // kinds, and picks the translation so that the centre lands on centre + displacement. If the
  // centre (1, 0) goes to (2, 0) and the displacement is zero, tx = 1 - 2 = -1 and the centre
  // stays put.
  double x = centre.x;
  double y = centre.y;
  scale_->apply(x, y);
  rotate_forward(c, s, x, y);
  tx = displacement.x + centre.x - x;
  ty = displacement.y + centre.y - y;
}

ZRV2_transform_2d::ZRV2_transform_2d(const double* matrix, double tolerance, const double* radius_change,
                                     const double* radius2_change, const ZRV2_scale_trf_base* scale)
    : scale_(ZRV2_identity_trf::instance()) {
  assign_matrix(matrix, tolerance, radius_change, radius2_change, scale);
}

// ---- matrices ----

void ZRV2_transform_2d::assign_matrix(const double* matrix, double tolerance, const double* radius_change,
                                      const double* radius2_change, const ZRV2_scale_trf_base* scale) {
  // Every part is overwritten here: a null matrix gives the identity motion and null radius
  // changes give 0. set_from_matrix instead leaves the parts it gets no input for unchanged.
  if (matrix != nullptr) {
    c = matrix[0];
    s = matrix[1];
    tx = matrix[2];
    ty = matrix[5];
    // Strips any common length from the pair; the scale comes only from the scale argument, not
    // from the matrix.
    renormalise_within(tolerance);
  } else {
    c = 1.0;
    s = 0.0;
    tx = 0.0;
    ty = 0.0;
  }
  rc1 = radius_change ? *radius_change : 0.0;
  rc2 = radius2_change ? *radius2_change : 0.0;
  assign_scale(scale);
}

bool ZRV2_transform_2d::set_from_matrix(const double* matrix, double angular_tolerance, double normalise_tolerance,
                                        const double* radius_change, const double* radius2_change,
                                        const double* factor) {
  bool rotation = true;
  if (matrix != nullptr) {
    c = matrix[0];
    s = matrix[1];
    tx = matrix[2];
    ty = matrix[5];
    renormalise_within(normalise_tolerance);
    // Checks on the raw entries that the second row matches the first, m4 = m0 and m3 = -m1. A
    // mirror with rows (1, 0) and (0, -1) fails because m4 - m0 = -2, while a uniformly enlarged
    // rotation can pass. The motion has been stored by then even if the answer is false.
    rotation =
        !(std::fabs(matrix[4] - matrix[0]) > angular_tolerance || std::fabs(matrix[1] + matrix[3]) > angular_tolerance);
  }
  if (radius_change) rc1 = *radius_change;
  if (radius2_change) rc2 = *radius2_change;
  if (factor) set_uniform_factor(*factor);
  return rotation;
}

int ZRV2_transform_2d::to_matrix(double* matrix, double angular_tolerance, double linear_tolerance,
                                 double* radius_change_out, double* radius2_change_out, double* factor_out) const {
  if (matrix != nullptr) {
    matrix[0] = c;
    matrix[1] = s;
    matrix[2] = tx;
    matrix[3] = -s;
    matrix[4] = c;
    matrix[5] = ty;
    matrix[6] = 0.0;
    matrix[7] = 0.0;
    matrix[8] = 1.0;
  }
  int bits = 0;
  // is_identity also tests the scale, so a pure scale sets this bit although the matrix holds only
  // rotation and translation.
  if (!is_identity(angular_tolerance, linear_tolerance)) bits |= kMoves;
  // Same limit as in radius_change_negligible: a linear tolerance of 0.01 reports radius changes
  // from 0.002 upwards. As below, a null output pointer also suppresses its bit.
  const double w = 0.2 * linear_tolerance;
  if (radius_change_out != nullptr) {
    *radius_change_out = rc1;
    if (std::fabs(rc1) >= w) bits |= kRadiusChange;
  }
  if (radius2_change_out != nullptr) {
    *radius2_change_out = rc2;
    if (std::fabs(rc2) >= w) bits |= kRadius2Change;
  }
  if (factor_out != nullptr) {
    *factor_out = scale_kind() == 0 ? 1.0 : scale_->first_factor();
    if (scale_kind() != 0 && !scale_->is_identity_within(angular_tolerance)) bits |= kScales;
  }
  return bits;
}

// ---- resets ----

void ZRV2_transform_2d::set_identity() {
  rc1 = rc2 = 0.0;
  c = 1.0;
  s = 0.0;
  tx = ty = 0.0;
  // The scale object is reset in place and kept, not released.
  scale_->set_identity();
}

void ZRV2_transform_2d::set_rotation(double angle) {
  set_identity();
  c = std::cos(angle);
  s = std::sin(angle);
}

void ZRV2_transform_2d::set_rotation_about(const ZRV2_vector_2d& centre, double a, double b, double tolerance) {
  const double px = centre.x;
  const double py = centre.y;
  set_identity();
  const double n2 = a * a + b * b;
  // Compares squared lengths, so the root is taken only for a usable pair. A shorter pair leaves
  // the identity; the tolerance has to be above zero for a zero pair to leave here and not reach
  // the division.
  if (tolerance * tolerance > n2) return;
  const double n = std::sqrt(n2);
  s = a / n;
  c = b / n;
  // t = p - R(p), which makes the centre a fixed point of the motion.
  tx = (1.0 - c) * px - s * py;
  ty = s * px + (1.0 - c) * py;
}

void ZRV2_transform_2d::set_translation(const ZRV2_vector_2d& translation) {
  // Copied first, so the reset below cannot affect the values to be stored.
  const ZRV2_vector_2d t = translation;
  set_identity();
  tx = t.x;
  ty = t.y;
}

void ZRV2_transform_2d::set_scale_direction(const ZRV2_direction_2d& direction) {
  if (scale_kind() != 0) {
    scale_->set_direction(direction);
  } else {
    // The shared identity cannot take a direction of its own, so an owned scale with both factors
    // 1 is created to carry it.
    scale_ = zrv2_new_orth_scale(1.0, 1.0, direction);
  }
}

void ZRV2_transform_2d::set_identity_with_direction(const ZRV2_direction_2d& direction) {
  rc1 = rc2 = 0.0;
  c = 1.0;
  s = 0.0;
  tx = ty = 0.0;
  set_scale_direction(direction);
}

// ---- application ----

ZRV2_vector_2d& ZRV2_transform_2d::displacement_of(ZRV2_vector_2d& out, const ZRV2_vector_2d& point) const {
  ZRV2_vector_2d image = point;
  // The exact form applies the scale however close to the identity it is, as there is no tolerance
  // argument to judge it by.
  apply_exact(image);
  return ZRV2_vector_2d::difference(image, out, point);
}

double ZRV2_transform_2d::rotation_angle(double tolerance) const {
  // A pair of nearly zero length has no meaningful angle, so it counts as no rotation.
  if (std::fabs(s) < tolerance && std::fabs(c) < tolerance) return 0.0;
  return std::atan2(s, c);
}

void ZRV2_transform_2d::apply_linear(double& x, double& y) const {
  // A scale that differs by direction does not commute with a rotation, so for orthotropic kinds
  // the order scale, then rotate is part of what the object means. Swapping it would break
  // compose_into and both inverse functions. For a uniform scale the order makes no mathematical
  // difference.
  if (scale_kind() >= ZRV2_scale_trf_base::kOrthotropic) {
    scale_->apply(x, y);
    rotate_forward(c, s, x, y);
  } else {
    rotate_forward(c, s, x, y);
    if (scale_kind() != 0) scale_->apply(x, y);
  }
}

void ZRV2_transform_2d::apply_to_xy(double& x, double& y, double tolerance) const {
  // A scale within tolerance of the identity is skipped altogether, so results can differ slightly
  // from apply_exact.
  const bool scales = scale_kind() != 0 && !scale_->is_identity_within(tolerance);
  if (scales) {
    apply_linear(x, y);
  } else {
    rotate_forward(c, s, x, y);
  }
  x += tx;
  y += ty;
}

void ZRV2_transform_2d::apply_to_point(ZRV2_vector_2d& point, double tolerance) const {
  apply_to_xy(point.x, point.y, tolerance);
}

void ZRV2_transform_2d::apply_exact(ZRV2_vector_2d& point) const {
  apply_linear(point.x, point.y);
  point.x += tx;
  point.y += ty;
}

void ZRV2_transform_2d::rotate_direction(ZRV2_direction_2d& direction) const {
  double x = direction.x;
  double y = direction.y;
  rotate_forward(c, s, x, y);
  // Renormalised because a direction has unit length and the pair (c, s) may have drifted. Scale
  // and translation play no part.
  zrv2_normalise_pair(x, y);
  direction.x = x;
  direction.y = y;
}

// ---- composition ----

void ZRV2_transform_2d::compose_into(ZRV2_transform_2d& target, double angular_tolerance,
                                     double relative_tolerance) const {
  // Target fields are overwritten while this object's are still being read, so composing with
  // itself needs a copy. power relies on this to square its base.
  if (&target == this) {
    const ZRV2_transform_2d self(*this);
    self.compose_into(target, angular_tolerance, relative_tolerance);
    return;
  }
  ZRV2_transform_2d& b = target;
  // The target's translation is the image of the origin, and mapping it through this transform
  // gives the combined translation.
  apply_to_xy(b.tx, b.ty, relative_tolerance);

  const int kind_a = scale_kind();
  const double cb = b.c;
  const double sb = b.s;
  if (kind_a != 0) {
    if (b.scale_kind() >= ZRV2_scale_trf_base::kOrthotropic) {
      // With this = Ra Sa and target = Rb Sb, the product Ra Sa Rb Sb has to be stored as (Ra Rb)
      // times one scale, which is Rb^-1 Sa Rb Sb. The target's scale is therefore turned by its
      // rotation, multiplied, and turned back.
      b.scale_->rotate_direction(cb, sb);
      b.scale_->multiply_by(*scale_);
      b.scale_->rotate_direction(cb, -sb);
    } else if (kind_a >= ZRV2_scale_trf_base::kOrthotropic) {
      // The target's scale is uniform or absent here, so its single factor can be pulled out: this
      // object's scale is cloned, turned back by the target's rotation and multiplied by that
      // factor.
      const double fb = b.scale_kind() == 0 ? 1.0 : b.scale_->factor();
      ZRV2_scale_trf_base* scale = scale_->clone();
      scale->rotate_direction(cb, -sb);
      scale->scale_by(fb);
      b.replace_scale(scale);
    } else if (b.scale_kind() == 0) {
      b.scale_ = scale_->clone();
    } else {
      b.scale_->multiply_by(*scale_);
    }
  }

  // The rotation angles add. cb and sb are the target's values from before this update.
  const double nc = c * cb - s * sb;
  const double ns = c * sb + s * cb;
  b.c = nc;
  b.s = ns;

  const bool uniform = scale_->is_uniform();
  if (uniform) {
    // In the uniform case the pair is rescaled only once the cosine exceeds one; d equals the
    // length of (b.c, b.s). The other branch checks the length itself.
    if (std::fabs(b.c) > 1.0 + angular_tolerance) {
      const double d = std::fabs(b.c) * std::sqrt(1.0 + b.s * b.s / (b.c * b.c));
      b.c /= d;
      b.s /= d;
    }
    const double fa = kind_a != 0 ? scale_->factor() : 1.0;
    if (kind_a != 0) {
      // The target's radius changes pass through this object's factor before its own are added:
      // factor 2, target rc1 = 3 and own rc1 = 1 give 7.
      b.rc1 *= fa;
      b.rc2 *= fa;
    }
    b.rc1 += rc1;
    b.rc2 += rc2;
  } else {
    b.renormalise_within(relative_tolerance);
  }
}

ZRV2_transform_2d& ZRV2_transform_2d::compose(const ZRV2_transform_2d& a, ZRV2_transform_2d& result,
                                              const ZRV2_transform_2d& b, double angular_tolerance,
                                              double relative_tolerance) {
  // Working on a separate object lets result be the same object as a or b.
  ZRV2_transform_2d composed(b);
  a.compose_into(composed, angular_tolerance, relative_tolerance);
  result = std::move(composed);
  return result;
}

ZRV2_transform_2d& ZRV2_transform_2d::inverse(ZRV2_transform_2d& result, double tolerance) const {
  // Built in a local and moved out at the end, so result may be this object.
  ZRV2_transform_2d r;
  const int kind = scale_kind();
  if (kind == 0) {
    r.rc1 = -rc1;
    r.rc2 = -rc2;
    r.c = c;
    r.s = -s;
    // -t rotated back, written out: the same as rotate_back applied to (-tx, -ty).
    r.tx = -c * tx + s * ty;
    r.ty = -s * tx - c * ty;
  } else if (!scale_->is_non_degenerate(tolerance)) {
    // The identity.
  } else if (kind >= ZRV2_scale_trf_base::kOrthotropic) {
    ZRV2_scale_trf_base* scale = scale_->inverse_clone();
    // The inverse S^-1 R^-1 has to be stored scale first, as R^-1 (R S^-1 R^-1), so the inverted
    // scale is turned by the forward rotation. Applying it to -t and then rotating back gives the
    // translation.
    scale->rotate_direction(c, s);
    double x = -tx;
    double y = -ty;
    scale->apply(x, y);
    rotate_back(c, s, x, y);
    r.scale_ = scale;
    r.c = c;
    r.s = -s;
    r.tx = x;
    r.ty = y;
  } else {
    double x = -tx;
    double y = -ty;
    rotate_back(c, s, x, y);
    r.c = c;
    r.s = -s;
    if (scale_->is_identity_within(tolerance)) {
      r.rc1 = -rc1;
      r.rc2 = -rc2;
      r.tx = x;
      r.ty = y;
    } else {
      // With factor 4, tx = 8, rc1 = 2 and no rotation, the inverse has factor 0.25, tx = -2 and
      // rc1 = -0.5.
      const double f = scale_->factor();
      r.scale_ = zrv2_new_iso_scale(1.0 / f);
      r.tx = x / f;
      r.ty = y / f;
      r.rc1 = -rc1 / f;
      r.rc2 = -rc2 / f;
    }
  }
  result = std::move(r);
  return result;
}

bool ZRV2_transform_2d::set_inverse_of(const ZRV2_transform_2d& source, double tolerance) {
  // Source fields are read after this object's own have been written, so inverting in place goes
  // through a copy.
  if (&source == this) {
    const ZRV2_transform_2d copy(source);
    return set_inverse_of(copy, tolerance);
  }
  const ZRV2_scale_trf_base* other = source.scale_;
  if (!other->is_non_degenerate(tolerance)) {
    // A scale that collapses a direction has no inverse; the caller gets the identity and false.
    set_identity();
    return false;
  }
  const bool orth_source = other->kind >= ZRV2_scale_trf_base::kOrthotropic;
  // With no scale on either side there is nothing to invert, and the shared identity stays in
  // place. Otherwise an owned scale is made sure of first, because set_inverse_of writes into it.
  if (other->kind != 0 || scale_kind() != 0) {
    if (scale_kind() == 0) {
      scale_ = other->clone();
    } else if (scale_->kind == ZRV2_scale_trf_base::kUniform && orth_source && !other->is_uniform()) {
      // A uniform scale cannot hold the inverse of a non-uniform one.
      replace_scale(other->clone());
    }
    scale_->set_inverse_of(other, tolerance);
    // Same turn as in inverse: the stored form scales before rotating, so the inverted scale moves
    // into the rotated frame.
    if (orth_source) scale_->rotate_direction(source.c, source.s);
  }
  double x = -source.tx;
  double y = -source.ty;
  // scale_ already holds the inverse, so it is applied, not divided by, in the order its kind
  // requires.
  if (orth_source) {
    scale_->apply(x, y);
    rotate_back(source.c, source.s, x, y);
  } else {
    rotate_back(source.c, source.s, x, y);
    scale_->apply(x, y);
  }
  c = source.c;
  s = -source.s;
  tx = x;
  ty = y;
  if (other->is_uniform()) {
    // One factor describes the whole scale here, so the radius changes can be negated and divided
    // by it.
    const double inv = 1.0 / other->factor();
    rc1 = -source.rc1 * inv;
    rc2 = -source.rc2 * inv;
  }
  return true;
}

ZRV2_transform_2d& ZRV2_transform_2d::power(ZRV2_transform_2d& result, int k, double angular_tolerance,
                                            double relative_tolerance, double linear_tolerance) const {
  switch (k) {
    case 0:
      result = ZRV2_transform_2d();
      return result;
    case 1:
      result = *this;
      return result;
    case -1:
      return inverse(result, relative_tolerance);
    case 2:
      return compose(*this, result, *this, angular_tolerance, relative_tolerance);
    default:
      break;
  }
  // Without motion only the radius changes can add up, so they are multiplied by k directly and no
  // composition is needed.
  if (is_identity(relative_tolerance, linear_tolerance)) {
    ZRV2_transform_2d r;
    r.add_radius_change(k * rc1, relative_tolerance);
    r.add_radius2_change(k * rc2, relative_tolerance);
    result = std::move(r);
    return result;
  }
  // A moving transform answers its k-fold composition, not the identity: pattern instances beyond the
  // second would otherwise all land on the first. Powers of one transform commute, so square-and-multiply
  // gives that composition.
  ZRV2_transform_2d base;
  if (k > 0) {
    base = *this;
  } else {
    inverse(base, relative_tolerance);
  }
  // Negating after the conversion to unsigned keeps the smallest int valid: for a 32-bit int, k =
  // -2147483648 gives n = 2147483648, while -k would overflow.
  unsigned long long n = k > 0 ? static_cast<unsigned long long>(k) : 0ULL - static_cast<unsigned long long>(k);
  ZRV2_transform_2d acc;
  while (n != 0) {
    // Each set bit of n multiplies in the current square. For k = 5, binary 101, acc takes the
    // base, the base is squared twice, and acc takes the fourth power; k = -3 does the same with
    // the inverse and n = 3.
    if (n & 1ULL) base.compose_into(acc, angular_tolerance, relative_tolerance);
    n >>= 1;
    // Skipped after the last bit, when another square would go unused.
    if (n != 0) base.compose_into(base, angular_tolerance, relative_tolerance);
  }
  result = std::move(acc);
  return result;
}

void ZRV2_transform_2d::set_midway(const ZRV2_transform_2d& a, const ZRV2_transform_2d& b, double renormalise_tolerance,
                                   double angular_tolerance, double linear_tolerance) {
  // c, s and the translation are written before the scales of a and b are read, so a shared object
  // is copied first.
  if (&a == this || &b == this) {
    const ZRV2_transform_2d ca(a);
    const ZRV2_transform_2d cb(b);
    set_midway(ca, cb, renormalise_tolerance, angular_tolerance, linear_tolerance);
    return;
  }
  // An identity operand returns the other transform whole, not averaged. The test ignores radius
  // changes, so those of the identity operand are dropped.
  if (a.is_identity(angular_tolerance, linear_tolerance)) {
    *this = b;
    return;
  }
  if (b.is_identity(angular_tolerance, linear_tolerance)) {
    *this = a;
    return;
  }
  zrv2_midway_rotation(a.c, a.s, b.c, b.s, renormalise_tolerance, c, s);
  tx = (a.tx + b.tx) / 2.0;
  ty = (a.ty + b.ty) / 2.0;
  rc1 = rc2 = 0.0;

  const int kind_a = a.scale_kind();
  const int kind_b = b.scale_kind();
  // Finds the simplest kind of scale able to hold the average: none if both lack a scale, uniform
  // if neither is orthotropic, otherwise orthotropic.
  int needed = ZRV2_scale_trf_base::kOrthotropic;
  if (kind_a == 0 && kind_b == 0) {
    needed = 0;
  } else if (kind_a < ZRV2_scale_trf_base::kOrthotropic && kind_b < ZRV2_scale_trf_base::kOrthotropic) {
    needed = ZRV2_scale_trf_base::kUniform;
  }
  const int have = scale_kind() >= ZRV2_scale_trf_base::kOrthotropic ? ZRV2_scale_trf_base::kOrthotropic : scale_kind();
  // A held scale of the wrong kind is swapped for a fitting one. If no scale is needed but one is
  // held, it stays and receives the average of two identities.
  if (have != needed && !(needed == 0 && have != 0)) {
    replace_scale(ZRV2_scale_trf_base::make_average_target(a.scale_, b.scale_));
  }
  scale_->set_average_of(a.scale_, b.scale_);
}

void ZRV2_transform_2d::rotate_about(const ZRV2_vector_2d& centre, double sine, double cosine, double tolerance,
                                     double angular_tolerance, double relative_tolerance) {
  // The rotation is built apart and then composed after this transform, so the existing
  // translation also turns about the centre.
  ZRV2_transform_2d rotation;
  rotation.set_rotation_about(centre, sine, cosine, tolerance);
  rotation.compose_into(*this, angular_tolerance, relative_tolerance);
}

void ZRV2_transform_2d::rotate_by_angle(double angle, double tolerance, double angular_tolerance,
                                        double relative_tolerance) {
  rotate_about(ZRV2_vector_2d(0.0, 0.0), std::sin(angle), std::cos(angle), tolerance, angular_tolerance,
               relative_tolerance);
}

// ---- tests ----

bool ZRV2_transform_2d::is_identity(double angular_tolerance, double linear_tolerance) const {
  // The cosine test is what rejects a half turn, where s = 0 but |c - 1| = 2. The comparisons are
  // strict, so a zero tolerance never passes. Radius changes are left to is_identity_incl_sizes.
  return angular_tolerance > std::fabs(s) && angular_tolerance > std::fabs(c - 1.0) &&
         linear_tolerance * linear_tolerance > tx * tx + ty * ty &&
         (scale_kind() == 0 || scale_->is_identity_within(angular_tolerance));
}

bool ZRV2_transform_2d::is_identity_with(double linear_a, double angular_a, double angular_b, double linear_b,
                                         int selector) const {
  // The parameter order differs between the two pairs: linear before angular for a, angular before
  // linear for b.
  return selector != 0 ? is_identity(angular_b, linear_b) : is_identity(angular_a, linear_a);
}

bool ZRV2_transform_2d::is_identity_incl_sizes(double angular_tolerance, double linear_tolerance) const {
  return radius_change_negligible(linear_tolerance) && radius2_change_negligible(linear_tolerance) &&
         is_identity(angular_tolerance, linear_tolerance);
}

bool ZRV2_transform_2d::radius_change_negligible(double linear_tolerance) const {
  // A fifth of the linear tolerance, the same limit to_matrix uses for its radius bits.
  return std::fabs(rc1) < 0.2 * linear_tolerance;
}

bool ZRV2_transform_2d::radius2_change_negligible(double linear_tolerance) const {
  return std::fabs(rc2) < 0.2 * linear_tolerance;
}

bool ZRV2_transform_2d::is_translation_only(double angular_a, double angular_b, ZRV2_vector_2d* translation_out,
                                            int selector) const {
  const double tolerance = selector != 0 ? angular_b : angular_a;
  // Filled in before the test, so the caller gets the translation even when the answer is false.
  if (translation_out != nullptr) translation(*translation_out);
  return std::fabs(s) < tolerance && scale_is_identity_within(tolerance);
}

bool ZRV2_transform_2d::is_rotation_free(double tolerance, ZRV2_vector_2d* translation_out) const {
  if (translation_out != nullptr) translation(*translation_out);
  return std::fabs(s) < tolerance && scale_is_identity_within(tolerance);
}

bool ZRV2_transform_2d::scale_is_identity_within(double tolerance) const {
  // Holding no scale counts as the identity; the scale object is asked only when one is held.
  return scale_kind() == 0 || scale_->is_identity_within(tolerance);
}

bool ZRV2_transform_2d::scale_is_uniform_within(double tolerance) const {
  return scale_kind() == 0 || scale_->is_uniform_within(tolerance);
}

bool ZRV2_transform_2d::scale_is_non_degenerate(double tolerance) const {
  return scale_kind() == 0 || scale_->is_non_degenerate(tolerance);
}

void ZRV2_transform_2d::renormalise() {
  const double n = std::sqrt(c * c + s * s);
  if (n == 0.0) return;  // nothing to scale; keeps NaN out of the rotation
  c /= n;
  s /= n;
}

void ZRV2_transform_2d::renormalise_within(double tolerance) {
  const double n = std::sqrt(c * c + s * s);
  // Leaves a pair alone when it is too short to divide by or already close enough to unit length.
  // With tolerance 1e-10, (3, 4) becomes (0.6, 0.8), while (1e-12, 0) stays as it is.
  if (tolerance < n && tolerance < std::fabs(n - 1.0)) {
    c /= n;
    s /= n;
  }
}
