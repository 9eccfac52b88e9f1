// The help-parameter snapshot of a spline node: while taken, the curve evaluates from its creation
// shape and the parameters of the help points on it are kept for the restore.

#include "geometry/curves/spline.h"
#include "splines/spline_curve_calls.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/p_node.h"
#include "splines/spline_g_node.h"

namespace {

ZRV2_spline* curve_of(ZRV2_spline_g_node* node) {
  ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr;
  return g != nullptr ? g->as_spline() : nullptr;
}

}  // namespace

// The creation values are read once here and stay fixed, because take() switches the curve to them
// each time. A missing owner or curve gives 0 for both. The entry storage is allocated once at
// full capacity, so take() only overwrites it.
ZRV2_spline_parameter_snapshot::ZRV2_spline_parameter_snapshot(ZRV2_spline_g_node* owner) : spline(owner) {
  entries = new entry[kCapacity];
  ZRV2_geometry* const curve = owner != nullptr ? owner->geometry_object() : nullptr;
  periodic_at_creation = curve != nullptr && !curve->has_bounds() ? 1 : 0;
  rational_at_creation = curve != nullptr ? curve->spline_is_rational() : 0;
}

ZRV2_spline_parameter_snapshot::~ZRV2_spline_parameter_snapshot() { delete[] entries; }

// A second call while the snapshot is active returns 0 and changes nothing, so the periodic and
// rational values needed by restore() are not overwritten with those of the creation shape.
int ZRV2_spline_parameter_snapshot::take() {
  if (active != 0) return 0;
  active = 1;
  ZRV2_geometry* const g = spline != nullptr ? spline->geometry_object() : nullptr;
  // Both values must be read before the switch to the creation shape below, since they describe
  // the curve that restore() goes back to.
  periodic_when_taken = g != nullptr && !g->has_bounds() ? 1 : 0;
  rational_when_taken = g != nullptr ? g->spline_is_rational() : 0;
  if (ZRV2_spline* const curve = curve_of(spline))
    zrv2_curve_use_creation_shape(curve, periodic_at_creation, rational_at_creation, 0);
  count = 0;
  if (spline == nullptr) return 1;
  const ZRV2_solve_state* const state = spline->solve_state();
  zrv2_walk::for_all_links(spline->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const constraint = zrv2_walk::constraint_of(link);
    if (constraint == nullptr || zrv2_not_in_main_d_node_list(constraint) == 0) return;
    ZRV2_help_point* const help = constraint->help_point_object(link);
    // Beyond the capacity the help points are not kept (they keep the parameter they have).
    if (help == nullptr || count >= capacity) return;
    entries[count].help_point = help;
    entries[count].parameter = help->parameter(state, 0);
    ++count;
  });
  return 1;
}

// Works only after take(). The curve gets its own shape back before the help points get their
// parameters, since those parameters were read with the evaluation that take() set aside.
int ZRV2_spline_parameter_snapshot::restore() {
  if (active == 0) return 0;
  active = 0;
  if (ZRV2_spline* const curve = curve_of(spline))
    zrv2_curve_use_creation_shape(curve, periodic_when_taken, rational_when_taken, 1);
  for (int i = 0; i < count; ++i) entries[i].help_point->set_parameter(entries[i].parameter);
  return 1;
}

// Any earlier snapshot is deleted first, so the node owns at most one.
void ZRV2_spline_g_node::create_parameter_snapshot() {
  discard_parameter_snapshot();
  parameter_snapshot = new ZRV2_spline_parameter_snapshot(this);
  if (ZRV2_spline* const curve = curve_of(this)) zrv2_curve_create_creation_snapshot(curve);
}

// The result tells whether a snapshot exists, not whether take() or restore() changed something.
int ZRV2_spline_g_node::toggle_parameter_snapshot(int restore) {
  if (parameter_snapshot == nullptr) return 0;
  if (restore != 0) parameter_snapshot->restore();
  else parameter_snapshot->take();
  return 1;
}

void ZRV2_spline_g_node::discard_parameter_snapshot() {
  delete parameter_snapshot;
  parameter_snapshot = nullptr;
}
