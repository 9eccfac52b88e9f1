// Post-solve services of constraint nodes and the measured value of a candidate.

#include "nodes/d_node.h"

#include <cmath>

#include "geometry/objects/geometry.h"
#include "geometry/queries/measure.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

int ZRV2_d_node::measured_value(double* out) {
  if (out == nullptr) return 0;
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if ((d_flags & kIdentity) != 0 && a != nullptr && b != nullptr) {
    const int ka = a->kind();
    const int kb = b->kind();
    const bool points = ka == kGKindPoint && kb == kGKindPoint;
    const bool lines = ka == kGKindLine && kb == kGKindLine;
    if (points || lines) {
      double value = 0.0;
      if (zrv2_measure_distance_or_angle(lines ? 1 : 0, value, a->geometry_object(), b->geometry_object()) == 0)
        return 0;
      *out = value;
      return 1;
    }
  }
  double residual = 0.0;
  if (constraint_error(&residual, 0, 0, 0) == 0 || !std::isfinite(residual)) return 0;
  *out = residual;
  return 1;
}

// A constraint that hands its solving to a kit-made representative (the directed distance that
// replaced a DISTANCE, the tangency of an equal-derivative pair) is as far as its representative
// got. A pruned or redundant one was replaced by the constraints that imply it: its internal status
// follows the related constraints between its ends, or else its ends (derive_released_status), and
// its public status takes what the related constraints or the ends already publish.
void ZRV2_d_node::derive_status_from_replaced() {
  if (ZRV2_d_node* const representative = proxy_representative()) {
    lower_status(representative->status);
    return;
  }
  if (status != PRUNED && status != REDUNDANT) return;
  derive_released_status();
  publish_released_status();
}

int ZRV2_d_node::value_recheck() {
  // Only constraints that carry a value and that the resolution claims done are re-checked; the
  // relations without a value are the consistency check's.
  if (!has_resolved_status() || test_flag(kHeld) || test_flag(kSwitchedOff)) return 0;
  if (variable_link == nullptr && zrv2_is_valued_kind(kind) == 0) return 0;
  if (check_satisfied_in_mode(0, 0, 0) != 0) return 0;
  // Like a failure of the consistency check, the constraint is no longer counted as done, so that a
  // repeated re-check does not find it again.
  lower_status(NOT_CONSISTENT_UNKNOWN);
  if (ZRV2_g_node* const end = first_end_node()) end->mark_not_consistent();
  return 1;
}

// A constraint keeps no per-call working data of its own: the help-point report bit is cleared by
// the output step, and the proxy and held flag are still read by the enquiries after the
// evaluation and are cleared by the next reset.
void ZRV2_d_node::finish_after_evaluation() {}
