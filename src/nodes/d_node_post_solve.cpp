// Post-solve services of constraint nodes and the measured value of a candidate.

#include "nodes/d_node.h"

#include <cmath>

#include "geometry/objects/geometry.h"
#include "geometry/queries/measure.h"
#include "nodes/geometry_node.h"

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

// PROVISIONAL: the record of the kit-made constraints that replaced an application constraint is not
// built; the constraint keeps its own status.
void ZRV2_d_node::derive_status_from_replaced() {}

// PROVISIONAL: the value re-check of the node model is not built; no constraint is found failing it.
int ZRV2_d_node::value_recheck() { return 0; }

// PROVISIONAL: the per-call working data of a constraint is not built; nothing to finish.
void ZRV2_d_node::finish_after_evaluation() {}
