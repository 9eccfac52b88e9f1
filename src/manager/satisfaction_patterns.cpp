// Circular pattern steps measured from the instances that patterned constraints relate: candidate
// angles of each constraint, narrowed over the group to the ones every constraint admits.

#include <cmath>
#include <initializer_list>

#include "foundation/values/numeric_constants.h"
#include "foundation/values/whole_turns.h"
#include "manager/satisfaction.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_numeric::kTwoPi;
constexpr int kTurnsTried = 3;  // whole-turn shifts -3 ... 3 of each constraint's angle

// atan2 mapped into [0, 2 pi).
double angle_of(const V& v) {
  const double a = std::atan2(v.y, v.x);
  return a < 0.0 ? a + kTwoPi : a;
}

}  // namespace

// Only the first count entries hold values; the rest of the block stays uninitialised, so clear
// need only reset the count.
ZRV2_angle_candidates::ZRV2_angle_candidates(double tolerance_)
    : values(new double[kCapacity]), tolerance(tolerance_) {}

ZRV2_angle_candidates::~ZRV2_angle_candidates() { delete[] values; }

void ZRV2_angle_candidates::add(double value) {
  if (count >= kCapacity) return;
  for (int i = 0; i < count; ++i)
    if (std::fabs(values[i] - value) <= tolerance) return;
  values[count++] = value;
}

void zrv2_circular_candidates(const ZRV2_vector_2d& p, const ZRV2_vector_2d& q, const double* u, const double* t,
                              std::int32_t n, std::int32_t m, double tolerance, ZRV2_angle_candidates* candidates) {
  if (u == nullptr || t == nullptr || candidates == nullptr || n == 0 || m == 0) return;
  const double base_sign = V::cross(q, p) > 0.0 ? 1.0 : -1.0;
  const bool collinear = std::fabs(V::cross(p, q)) < tolerance;
  for (int i : {-1, 1}) {
    for (int j = -kTurnsTried; j <= kTurnsTried; ++j) {
      // Adding 2 pi / n to the step adds one full turn over n steps, so the end position stays the
      // same. With p at 270 degrees, q at 0 and n = 1, u is -270 and j = 1 gives 90.
      const double e = kTwoPi * j / n + i * *u;
      for (int k : {-1, 1}) {
        for (int l = -kTurnsTried; l <= kTurnsTried; ++l) {
          const double f = kTwoPi * l / m + k * *t;
          // Negated so that a NaN difference is rejected too.
          if (!(std::fabs(e - f) <= tolerance)) continue;
          const double magnitude = std::fabs(zrv2_numeric::reduced_angle(e));
          // The sine tells on which side of p the nth step of this magnitude ends; the sign is
          // then chosen so that the steps reach q. With q 90 degrees counterclockwise of p and n =
          // 3, 30 degrees becomes +30 (sine of 90), while 90 becomes -90 (sine of 270).
          const double sign = std::sin(magnitude * n) > 0.0 ? -base_sign : base_sign;
          candidates->add(sign * magnitude);
          // Equal or opposite directions give no turning side, so both senses stay possible.
          if (collinear) candidates->add(-sign * magnitude);
        }
      }
    }
  }
}

// The first usable constraint serves only as the reference, the second supplies the running set,
// and each later one filters it. Values are never averaged, so the answer is one that the second
// constraint produced.
bool zrv2_measure_circular_step(const ZRV2_circular_instance* instances, int count, double linear, double angular,
                                double* angle, std::int32_t* sense) {
  if (instances == nullptr || count <= 0) return false;
  ZRV2_angle_candidates running(angular);
  ZRV2_angle_candidates fresh(angular);
  ZRV2_angle_candidates narrowed(angular);
  bool have_first = false, have_running = false;
  double first_u = 0.0, first_w = 0.0;
  std::int32_t first_n = 0, first_through = 0;
  for (int c = 0; c < count; ++c) {
    const ZRV2_circular_instance& k = instances[c];
    if (V::length(k.p) < linear || V::length(k.q) < linear || k.multiplier == 0) continue;
    const V minus_q(-k.q.x, -k.q.y);
    const double u = (angle_of(k.q) - angle_of(k.p)) / k.multiplier;
    // A line has no direction, so q and -q describe the same line; w is the quotient for the
    // reversed one.
    const double w = (angle_of(minus_q) - angle_of(k.p)) / k.multiplier;
    if (!have_first) {
      have_first = true;
      first_u = u;
      first_w = w;
      first_n = k.multiplier;
      first_through = k.through_centre;
      continue;
    }
    fresh.clear();
    zrv2_circular_candidates(k.p, k.q, &u, &first_u, k.multiplier, first_n, angular, &fresh);
    if (k.through_centre != 0)
      zrv2_circular_candidates(k.p, minus_q, &w, &first_u, k.multiplier, first_n, angular, &fresh);
    if (first_through != 0) {
      zrv2_circular_candidates(k.p, k.q, &u, &first_w, k.multiplier, first_n, angular, &fresh);
      if (k.through_centre != 0)
        zrv2_circular_candidates(k.p, minus_q, &w, &first_w, k.multiplier, first_n, angular, &fresh);
    }
    if (fresh.count == 0) return false;
    if (!have_running) {
      have_running = true;
      for (int i = 0; i < fresh.count; ++i) running.values[i] = fresh.values[i];
      running.count = fresh.count;
      continue;
    }
    // Keep the running values that some new candidate confirms, once per confirming candidate.
    narrowed.clear();
    // These writes bypass add, so the loop's own capacity test keeps them inside the block; the
    // order is kept.
    for (int i = 0; i < running.count; ++i)
      for (int j = 0; j < fresh.count && narrowed.count < ZRV2_angle_candidates::kCapacity; ++j)
        if (std::fabs(fresh.values[j] - running.values[i]) <= angular)
          narrowed.values[narrowed.count++] = running.values[i];
    if (narrowed.count == 0) return false;
    for (int i = 0; i < narrowed.count; ++i) running.values[i] = narrowed.values[i];
    running.count = narrowed.count;
  }
  if (!have_running || running.count == 0) return false;
  // When several values survive, the first is taken; its sign carries the sense, and a zero step
  // reports -1.
  if (angle != nullptr) *angle = std::fabs(running.values[0]);
  if (sense != nullptr) *sense = running.values[0] > 0.0 ? 1 : -1;
  return true;
}
