#include "geometry/analysis/curve_mirror_pair.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// Sample points taken along a curve, and the coarse scan that seeds each projection.
constexpr int kSamples = 17;
constexpr int kScan = 64;
constexpr int kNewtonSteps = 12;

struct Range {
  double lo = 0.0;
  double hi = 0.0;
};

// The finite parameter range of the curve; false without one. Periodic curves report their period
// with a false answer from limits, which serves as well.
bool range_of(ZRV2_geometry* g, Range& r) {
  double maximum = 0.0, minimum = 0.0;
  g->limits(maximum, minimum);
  if (!std::isfinite(maximum) || !std::isfinite(minimum) || !(maximum > minimum)) return false;
  r.lo = minimum;
  r.hi = maximum;
  return true;
}

V point_at(ZRV2_geometry* g, double t) {
  V p;
  g->evaluate(t, &p, nullptr, nullptr, 1, 2);
  return p;
}

// Distance from p to the curve over its range: the best of an even scan, refined by Newton steps on
// (c(t) - p).c'(t) = 0 kept inside the range.
double distance_to_curve(const V& p, ZRV2_geometry* g, const Range& r) {
  double best_t = r.lo;
  double best = V::distance(p, point_at(g, r.lo));
  for (int i = 1; i <= kScan; ++i) {
    const double t = r.lo + (r.hi - r.lo) * i / kScan;
    const double d = V::distance(p, point_at(g, t));
    if (d < best) {
      best = d;
      best_t = t;
    }
  }
  double t = best_t;
  for (int step = 0; step < kNewtonSteps; ++step) {
    V c, d1, d2;
    g->evaluate(t, &c, &d1, &d2, 1, 2);
    const V e(c.x - p.x, c.y - p.y);
    const double f = V::dot(e, d1);
    const double df = V::dot(d1, d1) + V::dot(e, d2);
    if (!(df > 0.0) || !std::isfinite(f)) break;
    double next = t - f / df;
    if (next < r.lo) next = r.lo;
    if (next > r.hi) next = r.hi;
    const double d = V::distance(p, point_at(g, next));
    if (!(d < best)) break;
    best = d;
    t = next;
  }
  return best;
}

// Every sample of `from`, reflected about the axis, lies on `onto` within lin.
bool images_lie_on(ZRV2_geometry* from, const Range& rf, ZRV2_geometry* onto, const Range& ro, ZRV2_geometry* axis,
                   double lin) {
  for (int i = 0; i < kSamples; ++i) {
    const double t = rf.lo + (rf.hi - rf.lo) * i / (kSamples - 1);
    V image;
    zrv2_mirror_point_about_line(image, point_at(from, t), axis);
    const double d = distance_to_curve(image, onto, ro);
    if (!std::isfinite(d) || d > lin) return false;
  }
  return true;
}

double linear_resolution_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }

// The offset vector of curve over base at the start of their ranges; false without limits.
bool start_offset(ZRV2_geometry* base, ZRV2_geometry* curve, V& out) {
  Range rb, rc;
  if (!range_of(base, rb) || !range_of(curve, rc)) return false;
  const V b = point_at(base, rb.lo), c = point_at(curve, rc.lo);
  out = V(c.x - b.x, c.y - b.y);
  return std::isfinite(out.x) && std::isfinite(out.y);
}

using zrv2_kinds::is_line;

}  // namespace

int zrv2_curve_mirror_pair_check(ZRV2_geometry* first, ZRV2_geometry* second, ZRV2_geometry* axis) {
  if (first == nullptr || second == nullptr || !is_line(axis)) return 0;
  Range r1, r2;
  if (!range_of(first, r1) || !range_of(second, r2)) return 0;
  const double lin = linear_resolution_of(first);
  return images_lie_on(first, r1, second, r2, axis, lin) && images_lie_on(second, r2, first, r1, axis, lin) ? 1 : 0;
}

bool zrv2_offset_start_mirrored(ZRV2_geometry* base_x, ZRV2_geometry* x, ZRV2_geometry* base_y, ZRV2_geometry* y,
                                ZRV2_geometry* axis) {
  if (base_x == nullptr || x == nullptr || base_y == nullptr || y == nullptr || !is_line(axis)) return false;
  V ox, oy;
  if (!start_offset(base_x, x, ox) || !start_offset(base_y, y, oy)) return false;
  V mirrored;
  zrv2_mirror_direction_about_line(mirrored, ox, axis);
  return V::dot(oy, mirrored) >= -linear_resolution_of(x);
}

bool zrv2_offsets_mirror_compatible(ZRV2_geometry* base_x, ZRV2_geometry* x, ZRV2_geometry* base_y, ZRV2_geometry* y,
                                    ZRV2_geometry* axis) {
  if (!zrv2_offset_start_mirrored(base_x, x, base_y, y, axis)) return false;
  V ox, oy;
  if (!start_offset(base_x, x, ox) || !start_offset(base_y, y, oy)) return false;
  return std::fabs(V::length(ox) - V::length(oy)) <= linear_resolution_of(x);
}
