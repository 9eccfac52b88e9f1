/*
 * Holds the scale arithmetic of a transform in three kinds that can be mixed. The base answers as
 * an identity, and the uniform and orthotropic kinds override what differs. Operations on two
 * scales read the other one through its factor and direction queries, so its class need not be
 * known. Averaging takes two steps: make_average_target picks a kind and direction, then
 * set_average_of fills in the factors.
 */
#include "foundation/values/scale_trf_base.h"

#include <cmath>

#include "manager/identity_trf.h"

namespace {
double squared_length(double x, double y) { return x * x + y * y; }
}  // namespace

// ---- base defaults (the identity column) ----

void ZRV2_scale_trf_base::set_direction(const ZRV2_direction_2d&) {}

void ZRV2_scale_trf_base::rotate_direction(double, double) {}

// Works as a floor under the size: with reference 2, factor 3 and size 5 the exponent is
// log10(60), so the answer is about 60, while a size of 100 comes back unchanged.
double ZRV2_scale_trf_base::size_bound(double reference, double size) const {
  double f = 1.0;
  if (kind == kUniform) {
    f = factor();
  } else if (kind >= kOrthotropic) {
    f = max_factor();
  }
  const double exponent = std::log10(reference) + 1.0 + std::log10(f);
  if (std::log10(size) < exponent) return std::pow(10.0, exponent);
  return size;
}

bool ZRV2_scale_trf_base::solve_factor(const ZRV2_scale_trf_base&, double) { return false; }
bool ZRV2_scale_trf_base::is_identity_within(double) const { return true; }
bool ZRV2_scale_trf_base::is_exact_identity() const { return true; }
bool ZRV2_scale_trf_base::is_uniform_within(double) const { return true; }
bool ZRV2_scale_trf_base::is_uniform() const { return true; }
bool ZRV2_scale_trf_base::is_non_degenerate(double) const { return true; }
bool ZRV2_scale_trf_base::same_direction(const ZRV2_scale_trf_base&) const { return true; }

ZRV2_direction_2d& ZRV2_scale_trf_base::direction(ZRV2_direction_2d& out) const {
  return ZRV2_direction_2d::from_xy(out, 1.0, 0.0, 1);
}

ZRV2_direction_2d& ZRV2_scale_trf_base::normal(ZRV2_direction_2d& out) const {
  return ZRV2_direction_2d::from_xy(out, 0.0, 1.0, 1);
}

void ZRV2_scale_trf_base::to_matrix(double out[4]) const {
  const double f = kind == kIdentity ? 1.0 : factor();
  out[0] = f;
  out[1] = 0.0;
  out[2] = 0.0;
  out[3] = f;
}

double ZRV2_scale_trf_base::factor() const { return 1.0; }
// These three fall back on the virtual factor(), so a kind with one factor overrides that alone
// and answers it along both axes.
double ZRV2_scale_trf_base::max_factor() const { return factor(); }
double ZRV2_scale_trf_base::first_factor() const { return factor(); }
double ZRV2_scale_trf_base::second_factor() const { return factor(); }

ZRV2_scale_trf_base* ZRV2_scale_trf_base::clone() const {
  if (kind == kUniform) return new ZRV2_iso_scale_transform_2d(factor());
  if (kind >= kOrthotropic) {
    ZRV2_direction_2d d;
    direction(d);
    return new ZRV2_orth_scale_transform_2d(first_factor(), second_factor(), d.x, d.y);
  }
  return ZRV2_identity_trf::instance();
}

ZRV2_scale_trf_base* ZRV2_scale_trf_base::inverse_clone() const {
  // The factors must be non-zero: the reciprocals are taken without the is_non_degenerate test
  // that set_inverse_of makes.
  if (kind == kUniform) return new ZRV2_iso_scale_transform_2d(1.0 / factor());
  if (kind >= kOrthotropic) {
    ZRV2_direction_2d d;
    direction(d);
    return new ZRV2_orth_scale_transform_2d(1.0 / first_factor(), 1.0 / second_factor(), d.x, d.y);
  }
  return ZRV2_identity_trf::instance();
}

ZRV2_scale_trf_base* ZRV2_scale_trf_base::make_average_target(const ZRV2_scale_trf_base* a,
                                                              const ZRV2_scale_trf_base* b) {
  const int kind_a = a ? a->kind : kIdentity;
  const int kind_b = b ? b->kind : kIdentity;
  if (kind_a == kIdentity && kind_b == kIdentity) return ZRV2_identity_trf::instance();
  if (kind_a < kOrthotropic && kind_b < kOrthotropic) return new ZRV2_iso_scale_transform_2d(1.0);
  // A uniform scale with an orthotropic one gets the orthotropic target too (no midway is defined
  // for that mix; the orthotropic target can hold either).
  const ZRV2_scale_trf_base* orth = kind_b >= kOrthotropic ? b : a;
  // orth is not null here: at least one kind is orthotropic, and a null scale was given kind 0.
  ZRV2_direction_2d d;
  orth->direction(d);
  return new ZRV2_orth_scale_transform_2d(1.0, 1.0, d.x, d.y);
}

// ---- uniform ----

void ZRV2_iso_scale_transform_2d::assign(const ZRV2_scale_trf_base* other) {
  if (other == nullptr || other->kind == kIdentity) {
    f = 1.0;
    return;
  }
  if (!other->is_uniform()) return;  // a non-uniform orth cannot be held by a uniform scale
  f = other->factor();
}

void ZRV2_iso_scale_transform_2d::set_inverse_of(const ZRV2_scale_trf_base* other, double tolerance) {
  // The tests come before the reciprocal, so a factor smaller than the tolerance gives 1.0 instead
  // of a huge value. An orthotropic scale passes when its two factors nearly agree, and its first
  // is then used.
  if (other == nullptr || !other->is_non_degenerate(tolerance) || !other->is_uniform_within(tolerance)) {
    f = 1.0;
    return;
  }
  f = 1.0 / other->factor();
}

void ZRV2_iso_scale_transform_2d::set_average_of(const ZRV2_scale_trf_base* a, const ZRV2_scale_trf_base* b) {
  // A null scale makes the result 1.0 here, whereas the orthotropic version takes over the other
  // scale.
  if (a != nullptr && b != nullptr && a->is_uniform() && b->is_uniform()) {
    f = (a->factor() + b->factor()) / 2.0;
  } else {
    f = 1.0;
  }
}

bool ZRV2_iso_scale_transform_2d::equal_within(const ZRV2_scale_trf_base& other, double tolerance) const {
  if (!is_uniform_within(tolerance) || !other.is_uniform_within(tolerance)) return false;
  return std::fabs(f - other.factor()) <= tolerance;
}

bool ZRV2_iso_scale_transform_2d::solve_factor(const ZRV2_scale_trf_base& other, double value) {
  // For positive factors this raises f and does not lower it: with f = 2 and another factor of 3,
  // a value of 12 gives f = 4, while a value of 5 changes nothing.
  if (value > f * other.factor()) {
    f = value / other.factor();
    return true;
  }
  return false;
}

// The comparison is strict, so a tolerance of 0 answers false even for f = 1; is_exact_identity
// serves that case.
bool ZRV2_iso_scale_transform_2d::is_identity_within(double tolerance) const { return tolerance > std::fabs(f - 1.0); }

bool ZRV2_iso_scale_transform_2d::is_non_degenerate(double tolerance) const { return tolerance <= std::fabs(f); }

// ---- orthotropic ----

ZRV2_orth_scale_transform_2d::ZRV2_orth_scale_transform_2d(double first, double second, double angle)
    : ZRV2_scale_trf_base(kOrthotropic), f1(first), f2(second), dx(std::cos(angle)), dy(std::sin(angle)) {}

void ZRV2_orth_scale_transform_2d::assign(const ZRV2_scale_trf_base* other) {
  if (other == nullptr) {
    set_identity();
    return;
  }
  ZRV2_direction_2d d;
  other->direction(d);
  set(other->first_factor(), other->second_factor(), d);
}

void ZRV2_orth_scale_transform_2d::set_inverse_of(const ZRV2_scale_trf_base* other, double tolerance) {
  if (other == nullptr || !other->is_non_degenerate(tolerance)) {
    set_identity();
    return;
  }
  ZRV2_direction_2d d;
  other->direction(d);
  set(1.0 / other->first_factor(), 1.0 / other->second_factor(), d);
}

void ZRV2_orth_scale_transform_2d::set_average_of(const ZRV2_scale_trf_base* a, const ZRV2_scale_trf_base* b) {
  if (a == nullptr && b == nullptr) {
    set_identity();
    return;
  }
  if (a == nullptr || b == nullptr) {
    assign(a ? a : b);
    return;
  }
  const double tol = zrv2_scale_tolerance();
  // Two non-uniform scales along different directions leave this one untouched. Past this test dx
  // and dy also stay, so the direction must have been set beforehand, as make_average_target does.
  if (!a->is_uniform_within(tol) && !b->is_uniform_within(tol) && !a->same_direction(*b)) return;
  f1 = (a->first_factor() + b->first_factor()) / 2.0;
  f2 = (a->second_factor() + b->second_factor()) / 2.0;
}

void ZRV2_orth_scale_transform_2d::multiply_by(const ZRV2_scale_trf_base& other) {
  const double tol = zrv2_scale_tolerance();
  // Read before the factors change, because the products may no longer be uniform. A uniform (2,
  // 2) times (3, 1) along (0, 1) becomes (6, 2) and takes over (0, 1); a scale that already had
  // unequal factors keeps its direction.
  const bool was_uniform = is_uniform_within(tol);
  f1 *= other.first_factor();
  f2 *= other.second_factor();
  if (was_uniform && other.kind >= kOrthotropic && !other.is_uniform_within(tol) && !same_direction(other)) {
    ZRV2_direction_2d d;
    other.direction(d);
    dx = d.x;
    dy = d.y;
  }
}

void ZRV2_orth_scale_transform_2d::rotate_direction(double c, double s) {
  // A positive s turns clockwise: c = 0 and s = 1 take (1, 0) to (0, -1).
  double nx = c * dx + s * dy;
  double ny = c * dy - s * dx;
  // Repeated turns would let rounding pull the length away from 1, and apply and to_matrix count
  // on a unit direction.
  if (squared_length(nx, ny) != 1.0) zrv2_normalise_pair(nx, ny);
  dx = nx;
  dy = ny;
}

bool ZRV2_orth_scale_transform_2d::equal_within(const ZRV2_scale_trf_base& other, double tolerance) const {
  // With equal factors the direction has no effect, so it matters only when both scales are
  // non-uniform.
  if (!is_uniform_within(tolerance) && !other.is_uniform_within(tolerance) && !same_direction(other)) return false;
  return std::fabs(f1 - other.first_factor()) <= tolerance && std::fabs(f2 - other.second_factor()) <= tolerance;
}

bool ZRV2_orth_scale_transform_2d::solve_factor(const ZRV2_scale_trf_base& other, double value) {
  if (value > std::fabs(f1 * other.first_factor())) {
    f1 = value / other.first_factor();
    return true;
  }
  return false;
}

bool ZRV2_orth_scale_transform_2d::is_identity_within(double tolerance) const {
  return tolerance > std::fabs(f1 - 1.0) && tolerance > std::fabs(f2 - 1.0);
}

bool ZRV2_orth_scale_transform_2d::is_uniform_within(double tolerance) const { return tolerance > std::fabs(f1 - f2); }

bool ZRV2_orth_scale_transform_2d::is_non_degenerate(double tolerance) const {
  return tolerance <= std::fabs(f1) && tolerance <= std::fabs(f2);
}

bool ZRV2_orth_scale_transform_2d::same_direction(const ZRV2_scale_trf_base& other) const {
  ZRV2_direction_2d d;
  other.direction(d);
  // The tolerance bounds the squared distance, so the directions may lie 1e-5 apart. Opposite ones
  // are 2 apart and count as different.
  return squared_length(dx - d.x, dy - d.y) <= zrv2_scale_tolerance();
}

ZRV2_direction_2d& ZRV2_orth_scale_transform_2d::direction(ZRV2_direction_2d& out) const {
  return ZRV2_direction_2d::from_xy(out, dx, dy, 1);
}

ZRV2_direction_2d& ZRV2_orth_scale_transform_2d::normal(ZRV2_direction_2d& out) const {
  return ZRV2_direction_2d::from_xy(out, -dy, dx, 1);
}

void ZRV2_orth_scale_transform_2d::to_matrix(double out[4]) const {
  // Sum of f1 d d^T and f2 n n^T, hence symmetric. With f1 = 3, f2 = 1 and d = (0.6, 0.8) it is
  // 1.72, 0.96, 0.96, 2.28.
  out[0] = f1 * dx * dx + f2 * dy * dy;
  out[1] = (f1 - f2) * dx * dy;
  out[2] = out[1];
  out[3] = f1 * dy * dy + f2 * dx * dx;
}

void ZRV2_orth_scale_transform_2d::apply(double& x, double& y) const {
  // Both components are taken before x and y are overwritten. With factors 3 and 1 along (0.6,
  // 0.8), the point (1, 0) splits into 0.6 and -0.8 and lands on (1.72, 0.96).
  const double along = x * dx + y * dy;
  const double across = -x * dy + y * dx;
  x = f1 * along * dx - f2 * across * dy;
  y = f1 * along * dy + f2 * across * dx;
}

void ZRV2_orth_scale_transform_2d::apply_inverse(double& x, double& y) const {
  // The same split as in apply, undone by division, so both factors must be non-zero.
  const double along = (x * dx + y * dy) / f1;
  const double across = (-x * dy + y * dx) / f2;
  x = along * dx - across * dy;
  y = along * dy + across * dx;
}

// ---- factories ----

ZRV2_iso_scale_transform_2d* zrv2_new_iso_scale(double factor) { return new ZRV2_iso_scale_transform_2d(factor); }

ZRV2_iso_scale_transform_2d* zrv2_new_iso_scale(const ZRV2_iso_scale_transform_2d& source) {
  return new ZRV2_iso_scale_transform_2d(source);
}

ZRV2_iso_scale_transform_2d* zrv2_new_iso_scale() { return new ZRV2_iso_scale_transform_2d(1.0); }

ZRV2_orth_scale_transform_2d* zrv2_new_orth_scale(double first, double second, const ZRV2_direction_2d& direction) {
  // The components are stored as given, so the direction must already have unit length.
  return new ZRV2_orth_scale_transform_2d(first, second, direction.x, direction.y);
}

ZRV2_orth_scale_transform_2d* zrv2_new_orth_scale(const ZRV2_orth_scale_transform_2d& source) {
  return new ZRV2_orth_scale_transform_2d(source);
}
