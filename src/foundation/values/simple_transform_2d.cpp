/*
 * Builds, applies, chains, inverts and exports plane motions made of a rotation pair, a uniform
 * factor, a translation and two radius changes. The set_ functions overwrite the record, while the
 * scaling, rotating and radius functions modify what it already holds. Chaining goes through
 * compose_into: rotate_by_angle calls rotate_about, which builds a temporary rotation and composes
 * it onto this record. compose_into, set_inverse_of and set_midway copy what they read before
 * writing, so source and destination may be the same record.
 */
#include "foundation/values/simple_transform_2d.h"

#include <cmath>

namespace {
double tolerance_of(int flag) {
  return flag == 0 ? ZRV2_simple_transform_2d::kLooseTolerance : ZRV2_simple_transform_2d::kTolerance;
}

void rotate_forward(double c, double s, double& x, double& y) {
  // The new x waits in nx because the line for y still needs the old x.
  const double nx = c * x + s * y;
  y = c * y - s * x;
  x = nx;
}

// Transpose of rotate_forward, which undoes it for a unit pair: with c = 0, s = 1 the point (1, 0)
// goes forward to (0, -1) and back to (1, 0).
void rotate_back(double c, double s, double& x, double& y) {
  const double nx = c * x - s * y;
  y = s * x + c * y;
  x = nx;
}
}  // namespace

void ZRV2_simple_transform_2d::set_translation(const ZRV2_vector_2d& translation) {
  const ZRV2_vector_2d t = translation;
  set_identity();
  tx = t.x;
  ty = t.y;
}

void ZRV2_simple_transform_2d::set_rotation(double angle) {
  set_identity();
  c = std::cos(angle);
  s = std::sin(angle);
}

int ZRV2_simple_transform_2d::set_rotation_about(const ZRV2_vector_2d& centre, double a, double b) {
  const double px = centre.x;
  const double py = centre.y;
  set_identity();
  const double n = std::sqrt(a * a + b * b);
  // Dividing by so short a length would give an unreliable direction, so the identity set above
  // stands.
  if (n < kShortestPair) return 0;
  s = a / n;
  c = b / n;
  // t = p - R(p) keeps the centre fixed. With a = 3, b = 4 the pair is s = 0.6, c = 0.8; the
  // centre (1, 0) rotates to (0.8, -0.6), and t = (0.2, 0.6) brings it back.
  tx = (1.0 - c) * px - s * py;
  ty = s * px + (1.0 - c) * py;
  return 0;
}

void ZRV2_simple_transform_2d::from_matrix(const double* matrix, const double* radius_change,
                                           const double* radius2_change, const double* factor_value,
                                           bool keep_missing) {
  if (matrix != nullptr) {
    c = matrix[0];
    s = matrix[1];
    tx = matrix[2];
    ty = matrix[5];
    const double n = std::sqrt(c * c + s * s);
    // The length is divided out and not kept: a matrix starting 2, 0 ends with c = 1, and a factor
    // has to come in through factor_value. A pair of nearly zero length is stored as it is, which
    // avoids the division.
    if (std::fabs(n) > kTolerance && std::fabs(n - 1.0) > kTolerance) {
      c /= n;
      s /= n;
    }
  } else if (!keep_missing) {
    c = 1.0;
    s = 0.0;
    tx = ty = 0.0;
  }
  if (radius_change) {
    rc1 = *radius_change;
  } else if (!keep_missing) {
    rc1 = 0.0;
  }
  if (radius2_change) {
    rc2 = *radius2_change;
  } else if (!keep_missing) {
    rc2 = 0.0;
  }
  if (factor_value) {
    factor = *factor_value;
  } else if (!keep_missing) {
    factor = 1.0;
  }
}

void ZRV2_simple_transform_2d::apply_to_point(ZRV2_vector_2d& point) const {
  double x = point.x;
  double y = point.y;
  // The order is rotation, factor, translation, so the translation itself is never scaled here.
  rotate_forward(c, s, x, y);
  if (!(std::fabs(factor - 1.0) < kTolerance)) {
    x *= factor;
    y *= factor;
  }
  point.x = x + tx;
  point.y = y + ty;
}

void ZRV2_simple_transform_2d::rotate_vector(ZRV2_vector_2d& v) const { rotate_forward(c, s, v.x, v.y); }

void ZRV2_simple_transform_2d::rotate_direction(ZRV2_direction_2d& direction) const {
  double x = direction.x;
  double y = direction.y;
  rotate_forward(c, s, x, y);
  zrv2_normalise_pair(x, y);
  direction.x = x;
  direction.y = y;
}

ZRV2_vector_2d& ZRV2_simple_transform_2d::displacement_of(ZRV2_vector_2d& out, const ZRV2_vector_2d& point) const {
  ZRV2_vector_2d image = point;
  apply_to_point(image);
  return ZRV2_vector_2d::difference(image, out, point);
}

void ZRV2_simple_transform_2d::compose_into(ZRV2_simple_transform_2d& target) const {
  const ZRV2_simple_transform_2d a = *this;  // target may be this record
  ZRV2_vector_2d t(target.tx, target.ty);
  // The target sends the origin to its translation, so the image of that point under this record
  // is the translation of the combined motion.
  a.apply_to_point(t);
  target.tx = t.x;
  target.ty = t.y;
  const double cb = target.c;
  const double sb = target.s;
  // Sum formulas for cosine and sine: the two rotation angles add.
  double nc = a.c * cb - a.s * sb;
  double ns = a.c * sb + a.s * cb;
  // Only a cosine beyond one triggers the rescaling; d is the length of (nc, ns) with |nc|
  // factored out. Smaller drift stays in the pair.
  if (std::fabs(nc) > 1.0 + kTolerance) {
    const double d = std::fabs(nc) * std::sqrt(1.0 + ns * ns / (nc * nc));
    nc /= d;
    ns /= d;
  }
  target.c = nc;
  target.s = ns;
  target.factor *= a.factor;
  target.rc1 += a.rc1;
  target.rc2 += a.rc2;
}

void ZRV2_simple_transform_2d::rotate_about(const ZRV2_vector_2d& centre, double sine, double cosine) {
  ZRV2_simple_transform_2d rotation;
  rotation.set_rotation_about(centre, sine, cosine);
  rotation.compose_into(*this);
}

void ZRV2_simple_transform_2d::rotate_by_angle(double angle) {
  // The centre is the origin, yet tx and ty still turn with the motion. add_rotation_angle differs
  // in that it changes only c and s.
  rotate_about(ZRV2_vector_2d(0.0, 0.0), std::sin(angle), std::cos(angle));
}

void ZRV2_simple_transform_2d::add_rotation_angle(double angle) {
  // Rebuilding the pair from the summed angle also gives it unit length again.
  const double total = rotation_angle() + angle;
  c = std::cos(total);
  s = std::sin(total);
}

double ZRV2_simple_transform_2d::rotation_angle() const {
  if (std::fabs(s) < kTolerance && std::fabs(c) < kTolerance) return 0.0;
  return std::atan2(s, c);
}

void ZRV2_simple_transform_2d::scale_about(const ZRV2_vector_2d& point, double k) {
  // Moves the image towards or away from the point by k. With point.x = 10, k = 2 and tx = 3, the
  // offset -7 becomes -14 and tx = -10 + 6 = -4. The radius changes stay as they are.
  tx = (1.0 - k) * point.x + k * tx;
  ty = (1.0 - k) * point.y + k * ty;
  factor *= k;
}

void ZRV2_simple_transform_2d::scale_about_origin(double k) {
  tx *= k;
  ty *= k;
  factor *= k;
}

bool ZRV2_simple_transform_2d::add_radius_change(double v) {
  const bool one = std::fabs(factor - 1.0) < kTolerance;
  // With factor 2, v = 3 adds 1.5 and the answer is false. The near-zero test keeps the division
  // from blowing up.
  rc1 += (one || std::fabs(factor) < kTolerance) ? v : v / factor;
  return one;
}

bool ZRV2_simple_transform_2d::add_radius2_change(double v) {
  const bool one = std::fabs(factor - 1.0) < kTolerance;
  rc2 += (one || std::fabs(factor) < kTolerance) ? v : v / factor;
  return one;
}

int ZRV2_simple_transform_2d::set_inverse_of(const ZRV2_simple_transform_2d& source) {
  const ZRV2_simple_transform_2d src = source;  // source may be this record
  if (std::fabs(src.factor) < kTolerance && !(std::fabs(src.factor - 1.0) < kTolerance)) {
    set_identity();
    return 0;
  }
  // The inverse translation is -t rotated back and then divided by the factor.
  double x = -src.tx;
  double y = -src.ty;
  rotate_back(src.c, src.s, x, y);
  c = src.c;
  s = -src.s;
  if (std::fabs(src.factor - 1.0) < kTolerance) {
    factor = 1.0 / src.factor;
    tx = x;
    ty = y;
    rc1 = -src.rc1;
    rc2 = -src.rc2;
    return 1;
  }
  // With no rotation, factor 2, tx = 4 and rc1 = 3 become factor 0.5, tx = -2 and rc1 = -1.5; 2x +
  // 4 then maps back to x.
  factor = 1.0 / src.factor;
  tx = x / src.factor;
  ty = y / src.factor;
  rc1 = -src.rc1 / src.factor;
  rc2 = -src.rc2 / src.factor;
  return 1;
}

void ZRV2_simple_transform_2d::set_midway(const ZRV2_simple_transform_2d& a, const ZRV2_simple_transform_2d& b) {
  const ZRV2_simple_transform_2d ca = a;
  const ZRV2_simple_transform_2d cb = b;
  // An operand that is the identity hands over the other record whole, radius changes included.
  // Averaging, which clears the radius changes, happens only when neither is the identity.
  if (ca.is_identity()) {
    *this = cb;
    return;
  }
  if (cb.is_identity()) {
    *this = ca;
    return;
  }
  zrv2_midway_rotation(ca.c, ca.s, cb.c, cb.s, kShortestPair, c, s);
  tx = (ca.tx + cb.tx) / 2.0;
  ty = (ca.ty + cb.ty) / 2.0;
  rc1 = rc2 = 0.0;
  factor = (ca.factor + cb.factor) / 2.0;
}

bool ZRV2_simple_transform_2d::is_identity(int flag) const {
  const double tol = tolerance_of(flag);
  // The flag loosens only the rotation and factor tests; the translation limit stays at a length
  // of 1e-6, compared squared. Radius changes are not looked at.
  return std::fabs(s) < tol && std::fabs(c - 1.0) < tol && std::fabs(factor - 1.0) < tol &&
         tx * tx + ty * ty < kSquaredTranslation;
}

bool ZRV2_simple_transform_2d::is_identity_incl_sizes() const {
  return is_identity() && radius_change_negligible() && radius2_change_negligible();
}

bool ZRV2_simple_transform_2d::is_translation_only(ZRV2_vector_2d* translation_out, int flag) const {
  // Written before the test, so the caller receives the translation whatever the answer is.
  if (translation_out != nullptr) ZRV2_vector_2d::set(*translation_out, tx, ty);
  const double tol = tolerance_of(flag);
  return std::fabs(s) < tol && std::fabs(factor - 1.0) < tol;
}

bool ZRV2_simple_transform_2d::factor_is_one(int flag) const { return std::fabs(factor - 1.0) < tolerance_of(flag); }
bool ZRV2_simple_transform_2d::factor_is_zero(int flag) const { return std::fabs(factor) < tolerance_of(flag); }
bool ZRV2_simple_transform_2d::radius_change_negligible() const { return std::fabs(rc1) < kTolerance; }
bool ZRV2_simple_transform_2d::radius2_change_negligible() const { return std::fabs(rc2) < kTolerance; }

int ZRV2_simple_transform_2d::to_matrix(double* matrix, double* radius_change_out, double* radius2_change_out,
                                        double* factor_out) const {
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
  // The matrix carries no factor, but this bit reacts to it: factor 2 without other motion gives 1
  // | 8 = 9, or just 1 when factor_out is null, because a null output also drops its bit.
  if (!is_identity()) bits |= 1;
  if (radius_change_out != nullptr) {
    *radius_change_out = rc1;
    if (!radius_change_negligible()) bits |= 2;
  }
  if (radius2_change_out != nullptr) {
    *radius2_change_out = rc2;
    if (!radius2_change_negligible()) bits |= 4;
  }
  if (factor_out != nullptr) {
    *factor_out = factor;
    if (!factor_is_one()) bits |= 8;
  }
  return bits;
}
